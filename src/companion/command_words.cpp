/*
 * Turns command-line words into settings: whether to colour, whether help is asked for, and a pair
 * of airport indices. The functions share no state, and only parse_airport_pair() refuses its
 * input, ending the run through usage_error().
 */
#include "companion/command_words.h"

#include <cstdlib>

#include "companion/companion_messages.h"
#include "database/primary_airports.h"
#include "plan/tokens.h"
#include "platform/platform.h"

bool colour_wanted(const std::string& when)
{
    if (when == "always")
        return true;
    if (when == "never")
        return false;
    // Every word but "always" and "never" gets here, and an empty NO_COLOR counts as unset.
    const char* no_colour = std::getenv("NO_COLOR");
    return (no_colour == nullptr || *no_colour == '\0') && platform.stream_is_terminal(1);
}

bool asks_for_help(const Words& words)
{
    for (const std::string& word : words) {
        if (word == "--")
            return false;
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

void parse_airport_pair(const char* command, const std::string& word, int* a, int* b)
{
    // The last id is the one being filled. A separator opens another only after a non-empty id, so
    // "abq--atl" still gives ABQ and ATL.
    std::vector<std::string> ids(1);
    for (char c : word) {
        if (!is_separator(c))
            ids.back() += upper_case_letter(c);
        else if (!ids.back().empty())
            ids.emplace_back();
    }
    // A trailing separator leaves an empty id; an empty word ends with none.
    if (ids.back().empty())
        ids.pop_back();
    if (ids.size() != 2)
        usage_error(command, "give a pair of airports as FROM-TO, for example ABQ-ATL, not " + word);
    for (const std::string& id : ids)
        if (find_primary(id.c_str()) < 0)
            usage_error(command, "airport " + id + " is not a primary airport");
    *a = find_primary(ids[0].c_str());
    *b = find_primary(ids[1].c_str());
    if (*a == *b)
        usage_error(command, "the two airports of " + word + " are the same");
}

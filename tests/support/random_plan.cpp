/*
 * Writes the text of a flight plan from random draws. random_plan makes one to four blocks of
 * lines, and its helpers supply names, radials and airports with faults mixed in at fixed
 * percentages; the lines are joined at the end. Every draw advances the same generator, so adding
 * or moving one changes the plan that a given seed yields. misspelt stands apart from this and
 * makes a single slip in one name.
 */
#include "support/random_plan.h"

#include <utility>

#include "database/primary_airports.h"

namespace {

// Uniform over 0 to bound - 1. `bound` must be at least 1, or the distribution has no valid range.
int below(std::mt19937& random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

bool chance(std::mt19937& random, int percent)
{
    return below(random, 100) < percent;
}

std::string lower_cased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Neither the list nor a name in it may be empty, since both sizes bound a draw. The replacing
// letter can equal the old one, so slightly fewer than 8 names in 100 change there.
std::string node_name(std::mt19937& random, const std::vector<std::string>& names)
{
    std::string name = names[static_cast<std::size_t>(below(random, static_cast<int>(names.size())))];
    if (chance(random, 8))
        name[static_cast<std::size_t>(below(random, static_cast<int>(name.size())))] =
            static_cast<char>('A' + below(random, 26));
    if (chance(random, 3))
        name += 'X';
    return name;
}

// One draw picks the kind: of 100, 70 are even from 0 to 358, 15 odd up to 359, 5 from 360 to
// 1059, 4 carry a minus sign, 3 are not a number and 3 are left out.
std::string radial(std::mt19937& random)
{
    int kind = below(random, 100);
    if (kind < 70)
        return std::to_string(below(random, 180) * 2);
    if (kind < 85)
        return std::to_string(below(random, 180) * 2 + 1);
    if (kind < 90)
        return std::to_string(360 + below(random, 700));
    if (kind < 94)
        return "-" + std::to_string(below(random, 360));
    if (kind < 97)
        return "9X";
    return "";
}

std::string airport(std::mt19937& random)
{
    if (chance(random, 3))
        return "XXX";
    return PrimaryAirportTable[below(random, primary_airport_count)];
}

} // namespace

// "a\n" gives "a" and "", and an empty text gives one empty line, so the result is never empty.
std::vector<std::string> physical_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return lines;
        at = end + 1;
    }
}

std::string misspelt(std::mt19937& random, const std::string& name, Slip kind)
{
    int size = static_cast<int>(name.size());
    std::string slipped = name;
    switch (kind) {
    case Slip::swapped: {
        if (size < 2)
            return "";
        // At most size - 2, so that the right-hand neighbour is still inside the name.
        auto at = static_cast<std::size_t>(below(random, size - 1));
        if (name[at] == name[at + 1])
            return "";
        std::swap(slipped[at], slipped[at + 1]);
        return slipped;
    }
    case Slip::wrong_letter: {
        auto at = static_cast<std::size_t>(below(random, size));
        // Drawn again until the letter differs, so this slip is sure to change the name.
        while (slipped[at] == name[at])
            slipped[at] = static_cast<char>('A' + below(random, 26));
        return slipped;
    }
    case Slip::left_out:
        if (size < 2)
            return "";
        slipped.erase(static_cast<std::size_t>(below(random, size)), 1);
        return slipped;
    case Slip::too_many:
        // There are size + 1 places, the end included: for ABQ, index 3 appends the letter.
        slipped.insert(static_cast<std::size_t>(below(random, size + 1)), 1, static_cast<char>('A' + below(random, 26)));
        return slipped;
    }
    return "";
}

std::string random_plan(std::mt19937& random, const std::vector<std::string>& node_names)
{
    std::vector<std::string> lines;
    int blocks = 1 + below(random, 4);
    for (int b = 0; b < blocks; ++b) {
        if (chance(random, 30))
            lines.push_back("; block " + std::to_string(b));
        if (chance(random, 15))
            lines.push_back("");
        if (chance(random, 10))
            lines.push_back("REPORT " + airport(random) + "-" + airport(random));
        // Now and then the ROUTE line is missing: kesp reads the legs as the block above's.
        if (!chance(random, 10)) {
            std::string route = "ROUTE " + airport(random) + (chance(random, 50) ? "-" : " ") + airport(random);
            if (chance(random, 8))
                route += " VIA";
            lines.push_back(route);
        }
        int legs = 1 + below(random, 3);
        for (int l = 0; l < legs; ++l) {
            std::string leg = chance(random, 50) ? "  DIRECT" : "  AIRWAY V" + std::to_string(1 + below(random, 99));
            if (chance(random, 5))
                leg += " NOW";
            // Replaces the whole line, airway number and NOW included; the nodes below it are
            // still written.
            if (chance(random, 3))
                leg = "  DIRCT";
            lines.push_back(leg);
            int nodes = below(random, 100) < 5 ? 0 : 1 + below(random, 5);
            for (int n = 0; n < nodes; ++n) {
                if (chance(random, 10))
                    lines.push_back("    ; between nodes");
                std::string line = "    " + node_name(random, node_names);
                std::string r = radial(random);
                if (!r.empty())
                    line += (chance(random, 10) ? "," : " ") + r;
                if (chance(random, 5))
                    line += " EXTRA";
                lines.push_back(line);
            }
        }
    }
    // Chosen once for the whole plan, so the two kinds of line end are not mixed.
    bool crlf = chance(random, 30);
    std::string text;
    for (std::string& line : lines) {
        if (chance(random, 10))
            line = lower_cased(line);
        text += line + (crlf ? "\r\n" : "\n");
    }
    if (chance(random, 10) && !text.empty())
        text.resize(text.size() - (crlf ? 2 : 1));  // no line end at the end
    return text;
}

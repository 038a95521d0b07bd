/*
 * Builds getopt_long's tables from a list of OptionRule, sorts a command's words into options and
 * operands, and turns option values into range-checked numbers. Failures travel as text:
 * read_command_line() and the number readers return a message, empty on success, and
 * command_line() hands it to usage_error(). getopt_long keeps its place in the global optind, so
 * one command line must be read to its end before another is begun.
 */
#include "companion/cli/command_options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "companion/cli/command_table.h"
#include "companion/cli/edit_distance.h"

namespace {

constexpr int first_long_code = 256;  // getopt_long's answer for rule k is first_long_code + k

std::string with_suggestion(const std::string& message, const std::string& word, const std::vector<std::string>& names)
{
    std::string close = closest_name(word, names);
    return close.empty() ? message : message + "; did you mean " + close + "?";
}

std::vector<std::string> option_names(const std::vector<OptionRule>& rules)
{
    std::vector<std::string> names;
    for (const OptionRule& rule : rules) {
        if (rule.name != nullptr)
            names.push_back(std::string("--") + rule.name);
        if (rule.letter != 0)
            names.push_back(std::string("-") + rule.letter);
    }
    names.push_back("--help");
    return names;
}

std::string rule_name(const OptionRule& rule)
{
    return rule.name != nullptr ? std::string("--") + rule.name : std::string("-") + rule.letter;
}

// What is wrong with the long option `word` that getopt_long refused.
std::string long_option_problem(const std::string& word, const std::vector<OptionRule>& rules)
{
    // The name is cut at the first '=': in --near=5 that stands at 6, so 4 characters from
    // position 2 give near.
    std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
    std::vector<std::string> starting;
    for (const OptionRule& rule : rules) {
        if (rule.name == nullptr)
            continue;
        // A flag's full name can be refused only for the =value attached to it, so this is settled
        // before names are compared by their start.
        if (name == rule.name && !rule.takes_value)
            return "--" + name + " takes no value";
        if (std::strncmp(rule.name, name.c_str(), name.size()) == 0)
            starting.push_back(std::string("--") + rule.name);
    }
    if (std::string("help").compare(0, name.size(), name) == 0 && !name.empty())
        starting.push_back("--help");
    // An empty name, as in --=x, starts every long name, so it is kept out here and reported as
    // unknown.
    if (starting.size() > 1 && !name.empty()) {
        std::string list;
        for (std::size_t k = 0; k < starting.size(); ++k)
            list += (k == 0 ? "" : k + 1 == starting.size() ? " or " : ", ") + starting[k];
        return "option --" + name + " is ambiguous: " + list;
    }
    return with_suggestion("unknown option --" + name, "--" + name, option_names(rules));
}

// Undoes the numbering of the getopt tables: 258 is rule 2 directly, while a letter is searched
// for. -1 means that no rule has it.
int rule_of_code(int code, const std::vector<OptionRule>& rules)
{
    if (code >= first_long_code)
        return code - first_long_code;
    for (std::size_t k = 0; k < rules.size(); ++k)
        if (rules[k].letter != 0 && rules[k].letter == code)
            return static_cast<int>(k);
    return -1;
}

} // namespace

std::string closest_name(const std::string& word, const std::vector<std::string>& names)
{
    std::string best;
    int best_distance = word.size() >= 5 ? 3 : 2;  // under: at most 2 slips in a long word, 1 in a short one
    std::string only_start;
    int starts = 0;
    for (const std::string& name : names) {
        int distance = edit_distance(word, name);
        if (word.size() >= 3 && distance < best_distance) {  // "-x" is no slip of "-o"
            best_distance = distance;
            best = name;
        }
        // A word cut short can be many edits from its name, so starts are counted apart: --ver is
        // 4 edits from --version, too far for a slip, yet starts it.
        if (word.size() >= 2 && name.compare(0, word.size(), word) == 0) {
            ++starts;
            only_start = name;
        }
    }
    if (best.empty() && starts == 1)
        return only_start;
    // A word equal to a name gets no suggestion, which would only offer what was typed.
    return best == word ? "" : best;
}

std::string read_command_line(const Words& words, const std::vector<OptionRule>& rules, bool stop_at_operand,
                              CommandLine* line)
{
    *line = CommandLine{};
    // Options in order, a lone operand answered as code 1; ':' tells a missing value apart.
    std::string letters = stop_at_operand ? "+:h" : "-:h";
    std::vector<option> longs;
    for (std::size_t k = 0; k < rules.size(); ++k) {
        if (rules[k].letter != 0)
            letters += std::string(1, rules[k].letter) + (rules[k].takes_value ? ":" : "");
        // Codes from 256 up lie above every letter, so a long option and a short one cannot be
        // confused in the answer.
        if (rules[k].name != nullptr)
            longs.push_back({rules[k].name, rules[k].takes_value ? required_argument : no_argument, nullptr,
                             first_long_code + static_cast<int>(k)});
    }
    longs.push_back({"help", no_argument, nullptr, 'h'});
    longs.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> copies(words);
    std::vector<char*> argv;
    static char program[] = "kesp-db";
    // getopt_long starts at argv[1], so words[k] is argv[k + 1]; the index sums below depend on
    // this extra entry.
    argv.push_back(program);
    for (std::string& word : copies)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size()) + 1;

    optind = 0;  // a fresh start on every call, in glibc and in MinGW alike
    opterr = 0;
    for (;;) {
        // Taken before the call, which moves optind on: the index of the word about to be scanned,
        // the same one through a cluster such as -abc. Before the first call optind is 0, hence
        // the 1.
        int at = std::max(optind, 1);
        int code = getopt_long(argc, argv.data(), letters.c_str(), longs.data(), nullptr);
        if (code == -1)
            break;
        std::string word = at <= static_cast<int>(words.size()) ? words[static_cast<std::size_t>(at - 1)] : "";
        if (code == 1) {
            line->operands.push_back(optarg);
        } else if (code == 'h') {
            line->help = true;
        } else if (code == ':' && word.compare(0, 2, "--") == 0 && word.find('=') != std::string::npos) {
            return long_option_problem(word, rules);  // MinGW's answer for --flag=value
        } else if (code == ':') {
            int rule = rule_of_code(optopt, rules);
            return (rule >= 0 ? rule_name(rules[static_cast<std::size_t>(rule)]) : word) + " needs a value";
        } else if (code == '?') {
            bool is_long = word.size() > 2 && word[0] == '-' && word[1] == '-';
            if (is_long)
                return long_option_problem(word, rules);
            // The whole word is added when the bad letter is only part of it: -xz with x known
            // gives "unknown option -z (in -xz)".
            std::string letter = optopt > 0 && optopt < first_long_code ? std::string(1, static_cast<char>(optopt)) : "";
            return with_suggestion("unknown option -" + letter + (word != "-" + letter ? " (in " + word + ")" : ""),
                                   word, option_names(rules));
        } else {
            int rule = rule_of_code(code, rules);
            int id = rule >= 0 ? rules[static_cast<std::size_t>(rule)].id : -1;
            line->options.push_back({rule, optarg != nullptr ? optarg : "", id});
        }
    }
    // What the scan left unanswered: the words after --, or with stop_at_operand the first operand
    // and all that follows.
    for (int k = std::max(optind, 1); k < argc; ++k)
        line->operands.push_back(words[static_cast<std::size_t>(k - 1)]);
    optind = 0;
    return "";
}

CommandLine command_line(const char* command, const Words& words, const std::vector<OptionRule>& rules)
{
    CommandLine line;
    std::string problem = read_command_line(words, rules, false, &line);
    if (!problem.empty())
        usage_error(command, problem);
    return line;
}

CommandLine command_line(const Command& command, const Words& words)
{
    return command_line(command.name, words, command.options);
}

int given(const CommandLine& line, int id)
{
    // Counts down so that the last of repeated options wins; testing before the decrement lets the
    // unsigned index reach 0 and an empty list skip the loop.
    for (std::size_t k = line.options.size(); k-- > 0;)
        if (line.options[k].id == id)
            return static_cast<int>(k);
    return -1;
}

std::string read_number(const char* option, const std::string& text, double low, double high, const char* unit,
                        double* value)
{
    char range[96];
    std::snprintf(range, sizeof range, "%s needs a number of %s from %g to %g, not ", option, unit, low, high);
    // strtod would skip leading space, and for empty text would leave end at the terminator, which
    // would pass as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return range + text;
    errno = 0;
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // end stops at the first character not converted, so 12x fails. nan is neither below low nor
    // above high, so isfinite() has to refuse it.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(number) || number < low || number > high)
        return range + text;
    *value = number;
    return "";
}

std::string read_whole_number(const char* option, const std::string& text, long low, long high, const char* unit,
                              long* value)
{
    char range[96];
    std::snprintf(range, sizeof range, "%s needs a whole number of %s from %ld to %ld, not ", option, unit, low,
                  high);
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return range + text;
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // On overflow strtol returns the largest or smallest long, which may lie within low and high,
    // so errno is tested too.
    if (*end != '\0' || errno == ERANGE || number < low || number > high)
        return range + text;
    *value = number;
    return "";
}

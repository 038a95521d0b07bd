// The one reading of kesp-db's command lines: every form a user may type,
// and what is said about a slip.
#include "companion/cli/command_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "companion/safe_text.h"

namespace {

// The options of a command like map: a long option with a value, one without,
// a short one with a value.
const std::vector<OptionRule> rules = {{"plan", 0, true}, {"html", 0, false}, {nullptr, 'o', true},
                                       {"flip-north", 0, false}};

// A line read back as text: "plan=x html o=- | A B", or "?" and what is wrong.
std::string shown(const Words& words, bool stop_at_operand = false)
{
    CommandLine line;
    // An empty return means the words were read and line is filled. Otherwise the return is the
    // message, and shown gives back nothing of line.
    std::string problem = read_command_line(words, rules, stop_at_operand, &line);
    if (!problem.empty())
        return "? " + problem;
    std::string text;
    for (const GivenOption& option : line.options) {
        // Each given option carries the index of its rule, so the text follows the order typed and
        // a repeated option appears twice. Help has no rule here, which is why it comes back as a
        // flag of its own.
        const OptionRule& rule = rules[static_cast<std::size_t>(option.rule)];
        // The name of a rule with only a letter is null and can't become a string, so its letter
        // is printed. The equals sign depends on the rule and not on the value, so an empty value
        // still shows, as in "plan=".
        text += (rule.name != nullptr ? rule.name : std::string(1, rule.letter)) +
                (rule.takes_value ? "=" + option.value : "") + " ";
    }
    // The bar is written even with no options or operands, so a word after it was surely read as
    // an operand. For --html -- -- the first -- ends the options and the second lands behind the
    // bar.
    text += line.help ? "help |" : "|";
    for (const std::string& operand : line.operands)
        text += " " + operand;
    return text;
}

TEST(CommandOptions, ReadsEveryFormOfTheCommandLine)
{
    struct Case {
        Words words;
        const char* read;
        // Set only in the last row: there the operand nodes ends the reading of options, so the
        // second --html is left as a plain word behind the bar.
        bool stop_at_operand = false;
    } cases[] = {
        {{}, "|"},
        {{"--plan", "x.txt"}, "plan=x.txt |"},
        {{"--plan=x.txt"}, "plan=x.txt |"},
        {{"--plan="}, "plan= |"},
        {{"--pl", "x"}, "plan=x |"},  // a start that names one option
        {{"-o", "map.svg"}, "o=map.svg |"},
        {{"-omap.svg"}, "o=map.svg |"},
        {{"-o", "-"}, "o=- |"},
        {{"-o", "--html"}, "o=--html |"},  // a value is the next word, whatever it looks like
        {{"ABQ-ATL", "--html", "LAX-SFO"}, "html | ABQ-ATL LAX-SFO"},
        {{"-"}, "| -"},
        {{"--", "--html", "-o"}, "| --html -o"},
        {{"--html", "--", "--"}, "html | --"},
        {{"-h"}, "help |"},
        {{"x", "--help"}, "help | x"},
        {{"--plan", "a", "--plan", "b"}, "plan=a plan=b |"},
        // kesp-db's own options end at the command.
        {{"--html", "nodes", "--html"}, "html | nodes --html", true},
    };
    // The first row has no words at all, so its label must not index words[0].
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.words, c.stop_at_operand), c.read) << (c.words.empty() ? "" : c.words[0]);
}

// A message names the option without its value, as --plam=x shows. The built-in help competes with
// the rules for shortened names, so --h fits two. A single dash starts a run of letters: in -html
// the h passes as help and t is the first unknown one.
TEST(CommandOptions, SaysWhatIsWrongAndWhatWasMeant)
{
    struct Case {
        Words words;
        const char* problem;
    } cases[] = {
        {{"--plan"}, "--plan needs a value"},
        {{"-o"}, "-o needs a value"},
        {{"--html=yes"}, "--html takes no value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--hmtl"}, "unknown option --hmtl; did you mean --html?"},
        {{"--flip-nrth"}, "unknown option --flip-nrth; did you mean --flip-north?"},
        {{"--plam=x"}, "unknown option --plam; did you mean --plan?"},
        {{"--h"}, "option --h is ambiguous: --html or --help"},
        {{"-x"}, "unknown option -x"},
        {{"-html"}, "unknown option -t (in -html); did you mean --html?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.words), std::string("? ") + c.problem) << c.words[0];
}

TEST(CommandOptions, ClosestNameIsAFewSlipsAwayOrTheOnlyStart)
{
    const std::vector<std::string> commands = {"nodes", "dump", "check", "new", "sample", "compact", "lint",
                                               "map", "suggest", "help"};
    struct Case {
        const char* word;
        // Empty when no name should be offered.
        const char* meant;
    } cases[] = {
        {"nod", "nodes"},      // the start of only one
        {"ndoes", "nodes"},    // two letters swapped
        {"chekc", "check"},
        {"dmup", "dump"},
        {"sugest", "suggest"},
        {"mapp", "map"},
        {"s", ""},             // too short to guess
        {"co", "compact"},
        {"frobnicate", ""},
        {"nodes", ""},         // not a slip
        {"xyz", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closest_name(c.word, commands), c.meant) << c.word;
}

// Both bounds belong to the range: 100 passes and 101 fails. A refusal repeats the text exactly as
// typed, blanks included.
TEST(CommandOptions, NumbersAreCheckedWhole)
{
    struct Case {
        const char* text;
        bool good;
        double value;
    } decimals[] = {
        {"12.5", true, 12.5}, {"0", true, 0},     {"1e2", true, 100}, {"100", true, 100},
        {"nan", false, 0},    {"inf", false, 0},  {"-1", false, 0},    {"101", false, 0},
        {"", false, 0},       {" 5", false, 0},   {"5 ", false, 0},    {"5nm", false, 0},
        {"1e999", false, 0},
    };
    for (const Case& c : decimals) {
        // Starts outside the range, so a reader that accepts the text but stores nothing fails the
        // comparison below.
        double value = -7;
        std::string problem = read_number("--within", c.text, 0, 100, "nm", &value);
        EXPECT_EQ(problem.empty(), c.good) << c.text;
        // Exact comparison is fine here, because 12.5, 0 and 100 have exact binary forms.
        if (c.good)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(problem, std::string("--within needs a number of nm from 0 to 100, not ") + c.text);
    }
    struct WholeCase {
        const char* text;
        bool good;
        // A long may have 32 bits, where 2147483648 is one too many; the twenty-digit row
        // overflows 64 bits too. Both must be refused and not wrapped or clamped.
        long value;
    } wholes[] = {
        {"0", true, 0},          {"65535", true, 65535}, {"65536", false, 0}, {"2147483648", false, 0},
        {"99999999999999999999", false, 0}, {"-1", false, 0}, {"4.5", false, 0}, {"+3", false, 0},
        {"0x10", false, 0},      {"", false, 0},
    };
    for (const WholeCase& c : wholes) {
        long value = -7;
        std::string problem = read_whole_number("--max-gap", c.text, 0, 65535, "nm", &value);
        EXPECT_EQ(problem.empty(), c.good) << c.text;
        if (c.good)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(problem, std::string("--max-gap needs a whole number of nm from 0 to 65535, not ") + c.text);
    }
}

// For people, control bytes and those from 7F up become \x and two upper-case hex digits, while a
// backslash stays single. CSV changes no byte but quotes a field holding a comma, quote, CR or LF
// and doubles its quotes, so A" becomes "A""". For JSON, E9 becomes the two bytes C3 A9.
TEST(SafeText, EachFormKeepsEveryByteItsOwnWay)
{
    struct Case {
        std::string text;
        const char* human;
        const char* csv;
    } cases[] = {
        {"ABQ", "ABQ", "ABQ"},
        {"A,B", "A,B", "\"A,B\""},
        {"A\"", "A\"", "\"A\"\"\""},
        {"A\nB", "A\\x0AB", "\"A\nB\""},
        {"A\rB", "A\\x0DB", "\"A\rB\""},
        {"\x1b[2J", "\\x1B[2J", "\x1b[2J"},
        {"Z\xE9\x7F", "Z\\xE9\\x7F", "Z\xE9\x7F"},
        {"C:\\x", "C:\\x", "C:\\x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The escaped form labels a failure, since the raw text may hold an escape sequence that a
        // terminal would obey.
        EXPECT_EQ(printable(c.text), c.human) << c.human;
        EXPECT_EQ(csv_field(c.text), c.csv) << c.human;
    }
    // Every byte as the character of its value: Latin-1 into UTF-8.
    EXPECT_EQ(json_text("A\xE9\xFF\x01"), "A\xC3\xA9\xC3\xBF\x01");
}

} // namespace

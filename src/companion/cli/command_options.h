#pragma once
// The command line of kesp-db, read one way for every command (getopt_long):
// --opt VALUE and --opt=VALUE, -o FILE and -oFILE, -- ends the options, a
// lone - is an operand (standard input or output where a file is named),
// -h and --help everywhere, and "did you mean" for a word mistyped.

#include <string>
#include <vector>

#include "companion/companion.h"

// What a value or an operand is, for the shell completion to offer: a word
// it cannot guess, a number, a file (a plan: any file but NODES.BIN and
// ROUTES.BIN), a folder, an airport pair, a node of NODES.BIN, a command of
// kesp-db, one of a few words (the rule's `choices`), or nothing at all.
// `unlisted` marks an option that --help and the completion leave out.
enum class ValueKind { word, number, file, plan, folder, pair, node, command, choice, none, unlisted };

// One option a command takes. `id` is what the command finds it by, a value
// of the command's own enum of options (never its place in the list; -1 for
// none); `name` the long name without its dashes ("near"); `letter` its short
// form, or 0; `kind` what its value is, and for a choice, `choices` the words
// it may be, separated by '|'.
struct OptionRule {
    int id;
    const char* name;
    char letter;
    bool takes_value;
    ValueKind kind;
    const char* choices;

    OptionRule(int id_, const char* name_, char letter_, bool takes_value_, ValueKind kind_ = ValueKind::word,
               const char* choices_ = nullptr)
        : id(id_), name(name_), letter(letter_), takes_value(takes_value_), kind(kind_), choices(choices_)
    {
    }
    // An option that no command looks up (the rules of a test).
    OptionRule(const char* name_, char letter_, bool takes_value_, ValueKind kind_ = ValueKind::word,
               const char* choices_ = nullptr)
        : OptionRule(-1, name_, letter_, takes_value_, kind_, choices_)
    {
    }
};

// What a command line held: the options given, in order, each as its index
// in the rules it was read with, its rule's id and its value; the operands,
// in order.
struct GivenOption {
    int rule;
    std::string value;
    int id = -1;
};
struct CommandLine {
    std::vector<GivenOption> options;
    Words operands;
    bool help = false;
};

// Reads `words` against `rules` (-h and --help are always known) into *line.
// With `stop_at_operand`, the first operand and all after it are operands (the
// words of kesp-db before its command). Returns "" or what is wrong, for a
// usage error.
std::string read_command_line(const Words& words, const std::vector<OptionRule>& rules, bool stop_at_operand,
                              CommandLine* line);

// read_command_line(), and a usage error of `command` when it fails.
CommandLine command_line(const char* command, const Words& words, const std::vector<OptionRule>& rules);

// The index in line.options of the last value given for the option whose
// id is `id`, or -1.
int given(const CommandLine& line, int id);

// The one of `names` that `word` is most likely a slip of (a few letters off,
// or the start of only it), or "" when none is close.
std::string closest_name(const std::string& word, const std::vector<std::string>& names);

// The number `text` for `option` into *value: the whole text a decimal number,
// finite, from `low` to `high`. Returns "" or what is wrong.
std::string read_number(const char* option, const std::string& text, double low, double high, const char* unit,
                        double* value);

// A whole number from `low` to `high`, with no overflow. Returns "" or what is wrong.
std::string read_whole_number(const char* option, const std::string& text, long low, long high, const char* unit,
                              long* value);

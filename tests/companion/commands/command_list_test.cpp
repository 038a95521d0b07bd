// kesp-db's table of commands: every entry is one the command line, --help and
// the completion can read, and every option is found by its id.
#include "companion/cli/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// What is wrong with the options `rules` of `owner`, or "".
std::string option_faults(const std::string& owner, const std::vector<OptionRule>& rules)
{
    std::string faults;
    std::set<int> ids;
    std::set<std::string> names;
    for (const OptionRule& rule : rules) {
        // An option with no long name is shown by its letter. The dashes are part of what goes
        // into the set, so a long name and a letter cannot be taken for each other.
        std::string shown = rule.name != nullptr ? std::string("--") + rule.name : std::string("-") + rule.letter;
        // insert().second is false when the id is already in the set. An id below zero counts as a
        // fault too, and is never put in.
        if (rule.id < 0 || !ids.insert(rule.id).second)
            faults += owner + " " + shown + ": no id of its own; ";
        if ((rule.name == nullptr && rule.letter == 0) || !names.insert(shown).second)
            faults += owner + " " + shown + ": no name of its own; ";
        // Both sides are true or false, so the comparison fails in either direction: a choice with
        // no list, or a list on an option of another kind.
        if ((rule.kind == ValueKind::choice) != (rule.choices != nullptr))
            faults += owner + " " + shown + ": choices without a choice, or a choice without them; ";
    }
    return faults;
}

TEST(CommandList, EveryEntryIsWhole)
{
    std::set<std::string> names;
    for (const Command* command : kesp_db_commands()) {
        std::string name = command->name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        // The lookup gives a place in the list, and that place must hold this very entry: the
        // pointers are compared, not the names.
        EXPECT_EQ(kesp_db_commands()[static_cast<std::size_t>(find_command(name))], command) << name;
        EXPECT_LE(name.size(), 10u) << name << ": wider than the column of kesp-db --help";
        EXPECT_NE(command->summary[0], '\0') << name;
        // rfind from position 0 looks at the start only. The space after the name keeps a longer
        // name from passing for this one.
        EXPECT_EQ(std::string(command->usage).rfind("usage: kesp-db " + name + " ", 0), 0u) << name;
        EXPECT_NE(command->run, nullptr) << name;
        EXPECT_EQ(command->operands == ValueKind::choice, command->choices != nullptr) << name;
        EXPECT_EQ(option_faults(name, command->options), "");
    }
    EXPECT_EQ(option_faults("kesp-db", kesp_db_options), "");
    EXPECT_EQ(find_command("bogus"), -1);
    EXPECT_EQ(find_command(""), -1);
}

// Each option, given alone, is the one its id finds, with its value.
TEST(CommandList, EveryOptionIsFoundByItsId)
{
    for (const Command* command : kesp_db_commands()) {
        for (const OptionRule& rule : command->options) {
            Words words = {rule.name != nullptr ? std::string("--") + rule.name : std::string("-") + rule.letter};
            // The same word goes to options of every kind, so reading is expected to take a value
            // without comparing it with the choices.
            if (rule.takes_value)
                words.push_back("VALUE");
            CommandLine line;
            ASSERT_EQ(read_command_line(words, command->options, false, &line), "") << command->name << " " << words[0];
            int at = given(line, rule.id);
            // The words hold one option, so its index in the line is 0. The check has to stop the
            // test here, because options[0] is read next.
            ASSERT_EQ(at, 0) << command->name << " " << words[0];
            EXPECT_EQ(line.options[0].value, rule.takes_value ? "VALUE" : "") << command->name << " " << words[0];
        }
    }
}

} // namespace

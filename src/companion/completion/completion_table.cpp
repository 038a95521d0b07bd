#include "companion/completion/completion_table.h"

#include <cstring>

#include "companion/cli/command_table.h"
#include "database/primary_airports.h"

namespace {

// The scripts' table keeps the order it had before these commands came
// between restore and lint in kesp-db --help: they come last in it, so that
// the scripts print as they always have.
const char* const listed_last[] = {"file", "merge", "git-setup"};

bool is_listed_last(const Command& command)
{
    for (const char* name : listed_last)
        if (std::strcmp(command.name, name) == 0)
            return true;
    return false;
}

// The commands in the order of the scripts' table.
std::vector<const Command*> commands_in_table_order()
{
    std::vector<const Command*> commands;
    for (const Command* command : kesp_db_commands())
        if (!is_listed_last(*command))
            commands.push_back(command);
    for (const char* name : listed_last)
        if (find_command(name) >= 0)
            commands.push_back(kesp_db_commands()[static_cast<std::size_t>(find_command(name))]);
    return commands;
}

std::string kind_word(ValueKind kind, const char* choices)
{
    switch (kind) {
    case ValueKind::word: return "word";
    case ValueKind::number: return "number";
    case ValueKind::file: return "file";
    case ValueKind::plan: return "plan";
    case ValueKind::folder: return "dir";
    case ValueKind::pair: return "pair";
    case ValueKind::node: return "node";
    case ValueKind::command: return "command";
    case ValueKind::choice: return choices;
    case ValueKind::none:
    case ValueKind::unlisted: break;
    }
    return "none";
}

std::string option_entries(const std::vector<OptionRule>& options)
{
    std::string entries;
    for (const OptionRule& rule : options) {
        if (rule.kind == ValueKind::unlisted)
            continue;
        std::string value = rule.takes_value ? ":" + kind_word(rule.kind, rule.choices) : "";
        if (rule.name != nullptr)
            entries += std::string(" --") + rule.name + value;
        if (rule.letter != 0)
            entries += std::string(" -") + rule.letter + value;
    }
    return entries + " -h --help";
}

std::string padded(std::string text, std::size_t width)
{
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text + " ";
}

void replace_all(std::string* text, const std::string& marker, const std::string& by)
{
    for (std::size_t at = text->find(marker); at != std::string::npos; at = text->find(marker, at + by.size()))
        text->replace(at, marker.size(), by);
}

} // namespace

std::vector<std::string> completion_table()
{
    std::vector<std::string> lines;
    for (const Command* command : commands_in_table_order()) {
        std::string operands = kind_word(command->operands, command->choices) + (command->many ? "..." : "");
        lines.push_back(padded(command->name, 11) + padded(operands, 14) + option_entries(command->options).substr(1));
    }
    return lines;
}

std::string completion_global_options()
{
    return option_entries(kesp_db_options).substr(1);
}

std::string completion_airports()
{
    std::string airports;
    for (const char* airport : PrimaryAirportTable)
        airports += (airports.empty() ? "" : " ") + std::string(airport);
    return airports;
}

// The names of `kesp-db nodes --csv`, one a line, that start with the awk
// variable `start` (all when it is not set): the name column found by its
// heading, the fields read as RFC 4180 writes them, and only names that go on a
// command line as they are. In single quotes in every shell: it holds none.
const char* const node_names_awk = R"awk(
    function fields(line, out,    n, i, c, quoted) {
        n = 1; out[1] = ""; quoted = 0
        for (i = 1; i <= length(line); i++) {
            c = substr(line, i, 1)
            if (quoted && c == "\"" && substr(line, i + 1, 1) == "\"") { out[n] = out[n] c; i++ }
            else if (c == "\"") quoted = !quoted
            else if (!quoted && c == ",") out[++n] = ""
            else out[n] = out[n] c
        }
        return n
    }
    { sub(/\r$/, "") }
    NR == 1 { n = fields($0, heading); for (i = 1; i <= n; i++) if (heading[i] == "name") column = i; next }
    column && fields($0, row) >= column && row[column] ~ /^[A-Z0-9_.+-]+$/ &&
        substr(row[column], 1, length(start)) == start { print row[column] }
)awk";

std::string fill_completion_script(const char* script, const char* before, const char* after, const char* between)
{
    std::string table;
    for (const std::string& line : completion_table())
        table += (table.empty() ? "" : between) + std::string(before) + line + after;
    std::string text = script;
    replace_all(&text, "@TABLE@", table);
    replace_all(&text, "@GLOBAL_OPTIONS@", completion_global_options());
    replace_all(&text, "@AIRPORTS@", completion_airports());
    replace_all(&text, "@NODE_NAMES_AWK@", node_names_awk);
    return text;
}

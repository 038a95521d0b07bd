// kesp-db lint: a plan read exactly as kesp reads it (its reader, parser,
// range check and store, in memory), going on after each error, with
// warnings where kesp is silent or misleading. Writes nothing.
#include <algorithm>
#include <cstring>
#include <set>

#include "companion/companion.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "driver/fatal.h"
#include "plan/flight_plan.h"
#include "plan/plan_parser.h"
#include "plan/plan_reader.h"
#include "plan/tokens.h"
#include "plan/vor_range.h"
#include "platform/platform.h"
#include "platform/process_output.h"

namespace {

// The line is counted as kesp's reader counts, a long line once per piece. 0 marks an error that
// came without a number; such errors sort first.
struct Finding {
    std::uint64_t line;
    bool error;
    std::string text;
};

// Thrown by the exit_process of lint_platform() where kesp would end the process, and caught in
// parse_plan(). It unwinds through kesp's own functions, so none of those in between may be
// noexcept.
struct LintStop {};

std::vector<Finding> findings;
std::string captured;  // what kesp's code wrote on the error stream

constexpr int ctrl_z = 0x1A;

void add(std::uint64_t line, bool error, const std::string& text)
{
    findings.push_back({line, error, text});
}

// The text as kesp's text mode sees it: CR before LF dropped, Ctrl-Z ends it.
std::string as_text(const std::string& raw)
{
    std::string text;
    // Only a CR directly before an LF is dropped: CR CR LF keeps its first CR.
    for (std::size_t i = 0; i < raw.size() && raw[i] != ctrl_z; ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text.push_back(raw[i]);
    return text;
}

// Lines that kesp reads in more than one piece, numbered as kesp numbers them.
void check_line_lengths(const std::string& text)
{
    std::uint64_t line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::size_t length = (end == std::string::npos ? text.size() : end + 1) - at;
        // Rounds up to whole pieces of plan_line_size - 1 bytes, the LF counted. Were
        // plan_line_size 82, a line of 81 bytes would make (81 + 80) / 81 = 1 piece and one of 82
        // bytes 2.
        std::uint64_t pieces = (length + plan_line_size - 2) / (plan_line_size - 1);
        if (pieces > 1)
            add(line + 1, false,
                format_message("line longer than %d characters: kesp reads the rest as a line of its own",
                               plan_line_size - 2));
        line += pieces;
        at += length;
    }
}

bool is_keyword_line(const char* line)
{
    // Compares only the start of the line, so a longer word such as AIRWAYS counts too.
    for (const char* keyword : {"ROUTE", "REPORT", "DIRECT", "AIRWAY"})
        if (std::strncmp(line, keyword, std::strlen(keyword)) == 0)
            return true;
    return false;
}

// Radials written so that kesp files something else than the writer may think.
void check_radials(const std::string& raw)
{
    // Runs the shared plan reader to the end of the plan; parse_plan() starts it again from the
    // same bytes.
    start_plan_from_bytes(raw);
    while (const char* line = next_line()) {
        if (is_keyword_line(line))
            continue;
        const char* p = line;
        while (*p != '\0' && !is_separator(*p))
            ++p;
        const char* radial = skip_separators(p);
        std::size_t length = 0;
        while (radial[length] != '\0' && !is_separator(radial[length]))
            ++length;
        std::string digits(radial, length);
        // Anything but one to three digits is left to the parser. The limit also keeps std::stoi
        // from overflowing.
        if (length == 0 || length > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int value = std::stoi(digits);
        // A word found here follows at least one separator, because p stopped on one, so
        // radial[-1] lies inside the line. Both warnings can apply: -091 is reported as the radial
        // 91, then as stored as 90.
        if (radial[-1] == '-' && radial > p)
            add(plan_reader.line_number, false,
                format_message("a dash before a radial is a separator: -%s files as the radial %d", digits.c_str(),
                               value));
        if (value <= 359 && value % 2 == 1)
            add(plan_reader.line_number, false,
                format_message("odd radial %d is stored as %d", value, value - 1));
    }
}

int edit_distance(const std::string& a, const std::string& b)
{
    // One row of the edit distance table, overwritten for each letter of a. diagonal keeps the
    // value up and to the left, which the row itself no longer holds. ABQ to ABO gives 1.
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (closest: A, B)" for a node name that NODES.BIN does not hold.
std::string closest_names(const std::string& name)
{
    std::vector<std::pair<int, std::string>> near;
    // Nodes are numbered from 1 to count, both included.
    for (int k = 1; k <= node_database.count; ++k) {
        int distance = edit_distance(name, node_database.nodes[k].name);
        if (distance <= 2)
            near.push_back({distance, node_database.nodes[k].name});
    }
    std::sort(near.begin(), near.end());
    // A name that stands twice in the node table has the same distance both times, so sorting has
    // put the copies side by side.
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::string text;
    for (std::size_t i = 0; i < near.size() && i < 3; ++i)
        text += (i == 0 ? " (closest: " : ", ") + near[i].second;
    return text.empty() ? text : text + ")";
}

// Turns what kesp's code wrote into findings; warnings without a line of their own take `line`.
void take_captured(std::uint64_t line)
{
    // Moves buffered text into captured, so this must run while lint_platform() is installed.
    flush_output();
    std::size_t at = 0;
    while (at < captured.size()) {
        std::size_t end = captured.find('\n', at);
        if (end == std::string::npos)
            end = captured.size();
        std::string text = captured.substr(at, end - at);
        at = end + 1;
        if (text.empty())
            continue;  // the empty line after "has no AIRWAYs!"
        if (text.rfind("kesp warning: ", 0) == 0) {
            add(line, false, text.substr(14));
            continue;
        }
        if (text.rfind("kesp: ", 0) == 0)
            text = text.substr(6);
        std::uint64_t number = 0;
        if (text.rfind("line ", 0) == 0) {
            std::size_t colon = text.find(": ");
            number = std::stoull(text.substr(5, colon - 5));
            text = text.substr(colon + 2);
        }
        if (text.rfind("node ", 0) == 0 && text.find(" not found in database") != std::string::npos)
            text += closest_names(text.substr(5, text.find(' ', 5) - 5));
        add(number, true, text);
    }
    captured.clear();
}

Platform lint_platform()
{
    Platform table = platform;
    // Captures the error stream and drops the rest, answering true so that the dropped output
    // counts as written.
    table.write_stream = [](int stream, const void* bytes, std::size_t size) {
        // Reports of REPORT lines are not lint's business.
        if (stream == 2)
            captured.append(static_cast<const char*>(bytes), size);
        return true;
    };
    table.exit_process = [](int) { throw LintStop{}; };
    return table;
}

// After an error: on to the next ROUTE or REPORT line, as a user fixing the plan would.
bool skip_to_next_block()
{
    while (const char* line = next_line())
        if (match_keyword("ROUTE", line) != nullptr || match_keyword("REPORT", line) != nullptr) {
            // Hands the line back, so that read_route_header() reads it as the start of the next
            // block.
            push_back();
            return true;
        }
    return false;
}

// Files each route in memory through kesp's own steps. An error arrives as LintStop; its text is
// collected and the outer loop resumes at the next block, with the routes stored so far still in
// place.
void parse_plan(const std::string& raw)
{
    std::set<std::pair<int, int>> filed;
    start_plan_from_bytes(raw);
    for (;;) {
        std::uint64_t route_line = 0;
        try {
            while (read_route_header()) {
                // Kept before parse_legs() reads further lines, since the warnings taken below
                // carry no line of their own.
                route_line = plan_reader.line_number;
                // Smaller index first, so ABQ-ATL and ATL-ABQ count as one pair. The declared type
                // copies the values; with auto, std::minmax would leave references into
                // flight_plan.
                std::pair<int, int> pair = std::minmax(flight_plan.origin, flight_plan.destination);
                parse_legs();
                check_vor_range();
                build_record();
                store_record();
                take_captured(route_line);
                // Reached only after store_record() came back, so a route that failed does not
                // count as filed.
                if (!filed.insert(pair).second)
                    add(route_line, false,
                        format_message("%s-%s is filed more than once in this plan; only the last route stays",
                                       flight_plan.origin_id, flight_plan.destination_id));
            }
            take_captured(route_line);
            return;
        } catch (const LintStop&) {
            take_captured(route_line);
            reset_output();
            try {
                // Reading on can fail as well, hence the inner catch, which ends the lint with
                // what was found.
                if (!skip_to_next_block())
                    return;
            } catch (const LintStop&) {
                take_captured(plan_reader.line_number);
                return;
            }
        }
    }
}

std::string read_plan(const std::string& path)
{
    std::string bytes;
    ReadResult result = read_whole_file(path, &bytes, false);
    if (result == ReadResult::cannot_open)
        companion_fail(2, "can't open flight plan file %s", path.c_str());
    if (result == ReadResult::read_error)
        companion_fail(2, "error reading flight plan file %s", path.c_str());
    return bytes;
}

} // namespace

int lint_command(const Words& words)
{
    if (words.size() != 1)
        usage_error("lint", words.empty() ? "lint needs a plan file" : "unexpected argument " + words[1]);
    const std::string& path = words[0];
    load_nodes();
    load_routes();
    std::string raw = read_plan(path);
    findings.clear();
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        add(1, false, "UTF-8 byte-order mark at the start: kesp reads it as part of the first word");
    check_line_lengths(as_text(raw));
    check_radials(raw);

    // Sends pending output to the real streams before the table is swapped, or it would be
    // captured or dropped.
    flush_output();
    Platform saved = platform;
    platform = lint_platform();
    parse_plan(raw);
    // Flushed before the real table returns, so that leftover report text is dropped and not
    // printed.
    flush_output();
    platform = saved;

    // Findings come from separate passes over the plan; a stable sort keeps those of one line in
    // the order they were found.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    bool errors = false;
    for (const Finding& finding : findings) {
        errors = errors || finding.error;
        print_text(Stream::out, "%s:%llu: %s: %s\n", path.c_str(), static_cast<unsigned long long>(finding.line),
                   finding.error ? "error" : "warning", finding.text.c_str());
    }
    return errors ? 1 : 0;
}

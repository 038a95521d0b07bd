// kesp-db fmt: plans put in the canonical layout, in place (through kesp's
// atomic replace), or from standard input to standard output with "-";
// --check only names the files that would change, --diff shows how.
#include <vector>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/check/check_commands.h"
#include "companion/output_guard.h"
#include "companion/cli/plan_input.h"
#include "platform/platform.h"
#include "companion/check/plan_format.h"
#include "companion/unified_diff.h"
#include "companion/cli/standard_input.h"
#include "files/atomic_replace.h"
#include "output/process_output.h"

namespace {

constexpr const char* fmt_next_step = "fmt takes only plans";

// The plan `path` whole; a plan that cannot be read, or is not a plan, ends the run.
std::string read_plan_to_format(const std::string& path)
{
    const char* shown = path == "-" ? "standard input" : path.c_str();
    // Rewritten in place, it must be a regular file: a FIFO would be waited on, then
    // replaced. --check refuses alike, so that it never says less than fmt would.
    if (path != "-" && platform.file_kind(work_path(path).c_str()) == kind_other)
        companion_fail(2, "%s is not a regular file; fmt rewrites only regular files (- reads standard input)",
                       path.c_str());
    std::string bytes;
    // A NUL byte is refused where it is found: the rest is not read.
    ReadResult result = read_plan(path, &bytes, true);
    if (result == ReadResult::holds_nul)
        refuse_binary_plan(shown, bytes, fmt_next_step);
    if (result == ReadResult::cannot_open)
        companion_fail(2, "can't open flight plan file %s", path.c_str());
    if (result == ReadResult::read_error && path == "-")
        companion_fail(2, "error reading standard input");
    if (result == ReadResult::read_error)
        companion_fail(2, "error reading flight plan file %s", path.c_str());
    if (result == ReadResult::too_large)
        companion_fail(2, "%s is larger than %s, the most a plan may be%s; %s", shown, plan_limit_text().c_str(),
                       path == "-" ? "" : ", so it is left as it is", fmt_next_step);
    refuse_binary_plan(shown, bytes, fmt_next_step);
    return bytes;
}

} // namespace

namespace {

enum Option { check_option, diff_option };

} // namespace

int fmt_command(const Words& words)
{
    CommandLine line = command_line(fmt_entry, words);
    bool check = given(line, check_option) >= 0;
    bool diff = given(line, diff_option) >= 0;
    const std::vector<std::string>& plans = line.operands;
    if (plans.empty())
        usage_error("fmt", "fmt needs a plan file, or - for standard input");
    // Before any plan is rewritten, so that none is when one is refused.
    for (const std::string& path : plans)
        if (path != "-")
            refuse_data_file_output(path, fmt_next_step);
    int status = 0;
    for (const std::string& path : plans) {
        std::string bytes = read_plan_to_format(path);
        if (diff) {
            if (!plan_is_formatted(bytes)) {
                std::string text = unified_diff(path, bytes, format_plan(bytes));
                put_text(Stream::out, text.data(), text.size());
                status = 1;
            }
            continue;
        }
        if (check) {
            if (!plan_is_formatted(bytes)) {
                print_text(Stream::out, "%s\n", path == "-" ? "<standard input>" : path.c_str());
                status = 1;
            }
            continue;
        }
        // Most plans are formatted already: they are looked at once, and not copied.
        if (plan_is_formatted(bytes)) {
            if (path == "-")
                put_text(Stream::out, bytes.data(), bytes.size());
            continue;
        }
        std::string formatted = format_plan(bytes);
        if (path == "-") {
            put_text(Stream::out, formatted.data(), formatted.size());
            continue;
        }
        if (write_output_file(work_path(path), {{formatted.data(), formatted.size()}}) != WriteResult::written)
            companion_fail(2, "can't rewrite %s; it is unchanged", path.c_str());
    }
    return status;
}

const Command fmt_entry = {
    "fmt",
    "put plans in the canonical layout",
    "usage: kesp-db fmt [--check] [--diff] PLAN...\n"
    "\n"
    "Rewrites each PLAN in the canonical layout: keywords and names in upper\n"
    "case, ROUTE and REPORT at column 1, legs indented two spaces, nodes four;\n"
    "comments, blank lines and line ends kept. kesp files the result exactly as\n"
    "the original. - reads standard input and writes standard output.\n"
    "NODES.BIN, ROUTES.BIN, files with NUL bytes and plans over 256 MiB are refused.\n"
    "\n"
    "  --check          change nothing; name the files that would change, and\n"
    "                   end with status 1 when there are any\n"
    "  --diff           change nothing; print what fmt would change as a unified\n"
    "                   diff, and end with status 1 when there is any\n",
    fmt_command,
    ValueKind::plan,
    true,
    {{check_option, "check", 0, false},
     {diff_option, "diff", 0, false}},
    nullptr,
    DataFiles::own,
};

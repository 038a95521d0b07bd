// kesp-db fmt: plans put in the canonical layout, in place (through kesp's
// atomic replace), or from standard input to standard output with "-";
// --check only names the files that would change.
#include <vector>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "platform/platform.h"
#include "companion/check/plan_format.h"
#include "companion/cli/standard_input.h"
#include "platform/atomic_replace.h"
#include "platform/process_output.h"

namespace {

bool read_all_input(std::string* bytes)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        long count = read_standard_input(buffer.data(), buffer.size());
        if (count == 0)
            return true;
        if (count < 0)
            return false;
        bytes->append(buffer.data(), static_cast<std::size_t>(count));
    }
}

} // namespace

const char* const fmt_usage =
    "usage: kesp-db fmt [--check] PLAN...\n"
    "\n"
    "Rewrites each PLAN in the canonical layout: keywords and names in upper\n"
    "case, ROUTE and REPORT at column 1, legs indented two spaces, nodes four;\n"
    "comments, blank lines and line ends kept. kesp files the result exactly as\n"
    "the original. - reads standard input and writes standard output.\n"
    "\n"
    "  --check          change nothing; name the files that would change, and\n"
    "                   end with status 1 when there are any\n";

int fmt_command(const Words& words)
{
    CommandLine line = command_line("fmt", words, {{"check", 0, false}});
    bool check = given(line, 0) >= 0;
    const std::vector<std::string>& plans = line.operands;
    if (plans.empty())
        usage_error("fmt", "fmt needs a plan file, or - for standard input");
    int status = 0;
    for (const std::string& path : plans) {
        std::string bytes;
        if (path == "-") {
            if (!read_all_input(&bytes))
                companion_fail(2, "error reading standard input");
        } else {
            // Rewritten in place, it must be a regular file: a FIFO would be waited on, then replaced.
            if (!check && platform.file_kind(path.c_str()) == kind_other)
                companion_fail(2, "%s is not a regular file; fmt rewrites only regular files (- reads standard input)",
                               path.c_str());
            ReadResult result = read_whole_file(path, &bytes, false);
            if (result == ReadResult::cannot_open)
                companion_fail(2, "can't open flight plan file %s", path.c_str());
            if (result == ReadResult::read_error)
                companion_fail(2, "error reading flight plan file %s", path.c_str());
        }
        std::string formatted = format_plan(bytes);
        if (check) {
            if (formatted != bytes) {
                print_text(Stream::out, "%s\n", path == "-" ? "<standard input>" : path.c_str());
                status = 1;
            }
            continue;
        }
        if (path == "-") {
            put_text(Stream::out, formatted.data(), formatted.size());
            continue;
        }
        if (formatted == bytes)
            continue;
        if (write_output_file(path, {{formatted.data(), formatted.size()}}) != WriteResult::written)
            companion_fail(2, "can't rewrite %s; it is unchanged", path.c_str());
    }
    return status;
}

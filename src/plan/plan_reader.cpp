#include "plan/plan_reader.h"

#include <cstring>

#include "plan/tokens.h"
#include "platform/platform.h"

PlanReader plan_reader;

namespace {

void reset_reader(PlatformFile* file, const char* file_name)
{
    if (plan_reader.text.file != nullptr)
        platform.close_read(plan_reader.text.file);
    start_text_input(plan_reader.text, file, true);
    plan_reader.file_name = file_name;
    plan_reader.line[0] = '\0';
    plan_reader.pushed_back = false;
    plan_reader.line_number = 0;
    plan_reader.physical_line = 0;
    plan_reader.piece_column = 0;
    plan_reader.piece_ends_line = true;
    plan_reader.errors_skip_line = false;
}

// What kesp reads silently otherwise than the writer may think: apart, so
// that kesp's own reading stays small.
[[gnu::noinline]] void note_piece_for_lint()
{
    if (plan_reader.physical_line == 1 && plan_reader.piece_column == 0 &&
        std::strncmp(plan_reader.line, "\xEF\xBB\xBF", 3) == 0)
        report_lint_warning(FindingKind::byte_order_mark,
                            "UTF-8 byte-order mark at the start: kesp reads it as part of the first word", 1,
                            {1, 0, 3}, "", {{"remove the byte-order mark", Applicability::safe, {{{1, 0, 3}, ""}}}});
    // Once a line: a line with no end costs lint no memory.
    if (!plan_reader.piece_ends_line && plan_reader.piece_column == 0)
        report_lint_warning(FindingKind::long_line,
                            format_message("line longer than %d characters: kesp reads the rest as a line of its own",
                                           plan_line_size - 2),
                            plan_reader.line_number + 1,
                            {plan_reader.physical_line, plan_reader.piece_column + plan_line_size - 1,
                             plan_reader.piece_column + plan_line_size - 1});
}

// Apart from the reading, so that its path carries none of this one's weight.
[[noreturn, gnu::noinline, gnu::cold]] void report_read_error()
{
    // Treating it as the end would file a partial plan as a success.
    fatal(FindingKind::plan_read_error,
          format_message("error reading flight plan file %s", plan_reader.file_name.c_str()), 0);
}

// Reads characters up to and including a line feed, at most 127, upper-cased.
// Their number; 0 at the end.
int read_piece()
{
    int length = read_text_piece(plan_reader.text, plan_reader.line, plan_line_size - 1);
    if (length == text_read_error)
        report_read_error();
    plan_reader.line[length] = '\0';
    if (length > 0) {
        if (plan_reader.piece_ends_line) {
            ++plan_reader.physical_line;
            plan_reader.piece_column = 0;
        } else {
            plan_reader.piece_column += static_cast<std::uint32_t>(plan_line_size - 1);
        }
        plan_reader.piece_ends_line = plan_reader.line[length - 1] == '\n' || length < plan_line_size - 1;
        // Only the first piece and long lines have anything to note.
        if (finding_sink.wants_lint_findings && (plan_reader.physical_line == 1 || !plan_reader.piece_ends_line))
            note_piece_for_lint();
    }
    return length;
}

} // namespace

bool open_plan(const char* file_name)
{
    PlatformFile* file = platform.open_for_reading(file_name, false);
    if (file == nullptr)
        return false;
    reset_reader(file, file_name);
    return true;
}

void start_plan_from_bytes(const std::string& bytes)
{
    reset_reader(nullptr, "");
    start_text_from_bytes(plan_reader.text, bytes, true);
}

void close_plan()
{
    start_plan_from_bytes(std::string());
}

const char* read_next_line()
{
    if (plan_reader.pushed_back) {
        plan_reader.pushed_back = false;
        return skip_separators(plan_reader.line);
    }
    for (;;) {
#if defined(__SSE2__) && !defined(KESP_NO_SIMD)
        int first = take_short_line();
        if (first >= 0) {
            const char* p = plan_reader.line + first;
            if (*p == ';' || *p == '\0')
                continue;  // a comment or a blank line
            return p;
        }
#endif
        int length = read_piece();
        if (length == 0)
            return nullptr;
        ++plan_reader.line_number;
        const char* p = skip_separators(plan_reader.line);
        if (*p == ';' || *p == '\n')
            continue;
        // The line feed ends a piece, so it can only be the last character.
        if (plan_reader.line[length - 1] == '\n')
            plan_reader.line[length - 1] = '\0';
        return p;
    }
}

void push_back()
{
    plan_reader.pushed_back = true;
}

PlanSpan whole_line_span()
{
    return plan_span(skip_separators(plan_reader.line), plan_reader.line + std::strlen(plan_reader.line));
}

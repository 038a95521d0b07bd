#include "plan/plan_reader.h"

#include "driver/fatal.h"
#include "plan/tokens.h"
#include "platform/platform.h"

PlanReader plan_reader;

namespace {

// upper_case_letter for every byte, applied as the plan is cut into lines.
struct UpperCaseTable {
    char map[256];
    UpperCaseTable()
    {
        for (int c = 0; c < 256; ++c)
            map[c] = upper_case_letter(static_cast<char>(c));
    }
};
const UpperCaseTable upper_case;

void reset_reader(PlatformFile* file, const char* file_name)
{
    if (plan_reader.text.file != nullptr)
        platform.close_read(plan_reader.text.file);
    start_text_input(plan_reader.text, file);
    plan_reader.file_name = file_name;
    plan_reader.line[0] = '\0';
    plan_reader.pushed_back = false;
    plan_reader.line_number = 0;
}

// Reads characters up to and including a line feed, at most 127, upper-cased.
// Their number; 0 at the end.
int read_piece()
{
    int length = read_text_piece(plan_reader.text, plan_reader.line, plan_line_size - 1, upper_case.map);
    if (length == text_read_error)
        // Treating it as the end would file a partial plan as a success.
        fatal(format_message("error reading flight plan file %s", plan_reader.file_name.c_str()), 0);
    plan_reader.line[length] = '\0';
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
    start_text_from_bytes(plan_reader.text, bytes);
}

const char* next_line()
{
    if (plan_reader.pushed_back) {
        plan_reader.pushed_back = false;
        return skip_separators(plan_reader.line);
    }
    for (;;) {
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

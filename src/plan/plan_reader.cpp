#include "plan/plan_reader.h"

#include "driver/fatal.h"
#include "plan/tokens.h"
#include "platform/platform.h"

PlanReader plan_reader;

namespace {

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

// Reads characters up to and including a line feed, at most 127. false at the end.
bool read_piece()
{
    int length = 0;
    while (length < plan_line_size - 1) {
        int c = next_text_char(plan_reader.text);
        if (c == text_read_error)
            // Treating it as the end would file a partial plan as a success.
            fatal(format_message("error reading flight plan file %s", plan_reader.file_name.c_str()), 0);
        if (c == text_end)
            break;
        plan_reader.line[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    plan_reader.line[length] = '\0';
    return length > 0;
}

void upper_case_line()
{
    for (char* p = plan_reader.line; *p != '\0'; ++p)
        *p = upper_case_letter(*p);
}

void cut_line_feed()
{
    for (char* p = plan_reader.line; *p != '\0'; ++p)
        if (*p == '\n') {
            *p = '\0';
            return;
        }
}

} // namespace

bool open_plan(const char* file_name)
{
    PlatformFile* file = platform.open_for_reading(file_name);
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
        if (!read_piece())
            return nullptr;
        ++plan_reader.line_number;
        upper_case_line();
        const char* p = skip_separators(plan_reader.line);
        if (*p == ';' || *p == '\n')
            continue;
        cut_line_feed();
        return p;
    }
}

void push_back()
{
    plan_reader.pushed_back = true;
}

#include "driver/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

Message format_message(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return Message(text.data());
}

void fatal(const Message& message, int line)
{
    if (line != 0)
        std::fprintf(stderr, "kesp: line %d: %s\n", line, message.c_str());
    else
        std::fprintf(stderr, "kesp: %s\n", message.c_str());
    end_run(1);
}

void usage()
{
    std::fputs("usage: kesp filename\n", stderr);
    std::fputs("       kesp REPORT ID-ID {ID-ID}\n", stderr);
    end_run(255);
}

void file_error(const char* text, int status)
{
    std::fputs(text, stderr);
    end_run(status);
}

#include "driver/fatal.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/process_output.h"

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

EndingVoice ending_voice = {nullptr, nullptr};

void fatal(const Message& message, std::uint64_t line)
{
    if (ending_voice.fatal != nullptr)
        ending_voice.fatal(message, line);
    if (line != 0)
        print_text(Stream::err, "kesp: line %" PRIu64 ": %s\n", line, message.c_str());
    else
        print_text(Stream::err, "kesp: %s\n", message.c_str());
    end_run(1);
}

void usage()
{
    put_text(Stream::err, "usage: kesp filename\n");
    put_text(Stream::err, "       kesp REPORT ID-ID {ID-ID}\n");
    end_run(255);
}

void file_error(const char* text, int status)
{
    if (ending_voice.file_error != nullptr)
        ending_voice.file_error(text, status);
    put_text(Stream::err, text);
    end_run(status);
}

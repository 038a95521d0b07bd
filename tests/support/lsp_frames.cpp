/*
 * Frames one message with its length in bytes, and unframes replies with a fresh reader for each
 * call.
 */
#include "support/lsp_frames.h"

FrameResult take_frame(std::string* buffer, std::string* body)
{
    FrameReader reader{false, 0, 0};
    return take_frame(buffer, body, &reader);
}

std::string frame_message(const Json& message)
{
    std::string body = message_text(message);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

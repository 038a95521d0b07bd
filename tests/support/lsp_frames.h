#pragma once
// Messages framed as a client sends them to the language server, and the
// framed messages it sent taken apart again: what the tests of the server
// feed it and read back.

#include <string>

#include "companion/lsp/json_rpc.h"

// A message with its header, ready to send.
std::string frame_message(const Json& message);

// take_frame for a buffer of well-framed messages (what the server sent).
FrameResult take_frame(std::string* buffer, std::string* body);

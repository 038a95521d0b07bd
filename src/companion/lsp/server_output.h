#pragma once
// What the language server sends: framed messages for the client, in
// LanguageServer::output, and lines of its own log on the error stream.

#include <string>

#include "companion/lsp/json_rpc.h"

struct LanguageServer;

// The server a method of the dispatch table is given.
LanguageServer& as_server(void* server);

// Frames `body`, JSON text, as a message for the client.
void send_body(void* server, std::string body);

void send(void* server, const Json& message);

// A notification for the client.
void notify(LanguageServer& server, const char* method, const Json& params);

// A line of the server's log, when it was started with one.
void log_line(const LanguageServer& server, const std::string& text);

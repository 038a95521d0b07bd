#include "companion/lsp/server_output.h"

#include "companion/lsp/lsp_server.h"
#include "output/process_output.h"

LanguageServer& as_server(void* server)
{
    return *static_cast<LanguageServer*>(server);
}

// The header goes in front of the body where it stands: a large answer is
// not copied once more when nothing else waits to be sent.
void send_body(void* server, std::string body)
{
    std::string& output = as_server(server).output;
    body.insert(0, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    if (output.empty())
        output = std::move(body);
    else
        output += body;
}

void send(void* server, const Json& message)
{
    send_body(server, message_text(message));
}

void notify(LanguageServer& server, const char* method, const Json& params)
{
    send(&server, Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

void log_line(const LanguageServer& server, const std::string& text)
{
    if (server.log) {
        std::string line = "kesp-db lsp: " + text + "\n";
        write_output_now(Stream::err, line.data(), line.size());
    }
}

#include "companion/lsp/json_rpc.h"

#include <cstring>

namespace {

// Header names are compared without regard to case, as in HTTP.
bool same_name(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// The Content-Length of a header block, or -1.
long long content_length(const std::string& headers)
{
    long long length = -1;
    std::size_t at = 0;
    while (at < headers.size()) {
        std::size_t end = headers.find("\r\n", at);
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(at, end - at);
        at = end + 2;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || !same_name(line.substr(0, colon), "content-length"))
            continue;
        std::size_t digit = line.find_first_not_of(" \t", colon + 1);
        if (digit == std::string::npos)
            return -1;
        long long value = 0;
        std::size_t i = digit;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            value = value * 10 + (line[i] - '0');
            if (value > (1LL << 40))
                return -1;
        }
        if (i == digit || line.find_first_not_of(" \t", i) != std::string::npos)
            return -1;
        length = value;
    }
    return length;
}

} // namespace

FrameResult take_frame(std::string* buffer, std::string* body)
{
    std::size_t end = buffer->find("\r\n\r\n");
    if (end == std::string::npos)
        return FrameResult::incomplete;
    long long length = content_length(buffer->substr(0, end));
    if (length < 0) {
        buffer->erase(0, end + 4);
        return FrameResult::bad_header;
    }
    std::size_t total = end + 4 + static_cast<std::size_t>(length);
    if (buffer->size() < total)
        return FrameResult::incomplete;
    body->assign(*buffer, end + 4, static_cast<std::size_t>(length));
    buffer->erase(0, total);
    return FrameResult::message;
}

std::string frame_message(const Json& message)
{
    // Invalid UTF-8 from a document goes out as replacement characters, not as an exception.
    std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Json error_response(const Json& id, int code, const std::string& message)
{
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

void dispatch_message(const Dispatcher& dispatcher, const std::string& body)
{
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        dispatcher.send(dispatcher.server, error_response(nullptr, parse_error, "the message is not JSON"));
        return;
    }
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
        Json id = message.is_object() && message.contains("id") ? message["id"] : Json(nullptr);
        // A response from the client (to a request of ours) needs no answer.
        if (message.is_object() && message.contains("id") && (message.contains("result") || message.contains("error")))
            return;
        dispatcher.send(dispatcher.server, error_response(id, invalid_request, "not a request"));
        return;
    }
    std::string name = message["method"].get<std::string>();
    bool request = message.contains("id");
    Json id = request ? message["id"] : Json(nullptr);
    if (request && !id.is_number_integer() && !id.is_string()) {
        dispatcher.send(dispatcher.server, error_response(nullptr, invalid_request, "a request id is a number or a string"));
        return;
    }
    Json params = message.contains("params") ? message["params"] : Json::object();
    const Method* method = nullptr;
    for (std::size_t i = 0; i < dispatcher.method_count; ++i)
        if (name == dispatcher.methods[i].name)
            method = &dispatcher.methods[i];
    if (int code = dispatcher.refusal(dispatcher.server, name)) {
        if (request)
            dispatcher.send(dispatcher.server,
                            error_response(id, code, code == server_not_initialized ? "the server is not initialized"
                                                                                    : "the server is shut down"));
        return;
    }
    if (method == nullptr) {
        if (request)
            dispatcher.send(dispatcher.server, error_response(id, method_not_found, "unknown method " + name));
        return;
    }
    try {
        Json result = method->run(dispatcher.server, params);
        if (request)
            dispatcher.send(dispatcher.server, Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
    } catch (const RpcError& error) {
        if (request)
            dispatcher.send(dispatcher.server, error_response(id, error.code, error.message));
    } catch (const Json::exception& error) {
        // A field missing or of the wrong type.
        if (request)
            dispatcher.send(dispatcher.server, error_response(id, invalid_params, std::string("bad params: ") + error.what()));
    }
}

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

char lower_case(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The offset of the next "Content-Length" (any case) in `buffer`, or npos.
std::size_t find_content_length(const std::string& buffer)
{
    static const char name[] = "content-length";
    std::size_t size = sizeof name - 1;
    for (std::size_t at = 0; at + size <= buffer.size(); ++at) {
        std::size_t i = 0;
        while (i < size && lower_case(buffer[at + i]) == name[i])
            ++i;
        if (i == size)
            return at;
    }
    return std::string::npos;
}

// Where the header block at the front of `buffer` ends (past its blank
// line), or npos when no blank line is among its first `limit` bytes.
std::size_t header_end(const std::string& buffer, std::size_t limit)
{
    std::size_t at = 0;
    while (at < buffer.size() && at < limit) {
        std::size_t newline = buffer.find('\n', at);
        if (newline == std::string::npos || newline >= limit)
            return std::string::npos;
        if (newline == at || (newline == at + 1 && buffer[at] == '\r'))
            return newline + 1;
        at = newline + 1;
    }
    return std::string::npos;
}

// The Content-Length of a header block, -1 when it has none that is a plain
// decimal number, -2 when it has more than one.
long long content_length(const std::string& headers)
{
    long long length = -1;
    int lengths = 0;
    std::size_t at = 0;
    while (at < headers.size()) {
        std::size_t end = headers.find('\n', at);
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || !same_name(line.substr(0, colon), "content-length"))
            continue;
        if (++lengths > 1)
            return -2;
        std::size_t digit = line.find_first_not_of(" \t", colon + 1);
        if (digit == std::string::npos)
            return -1;
        long long value = 0;
        std::size_t i = digit;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            value = value * 10 + (line[i] - '0');
            if (value > (1LL << 56))
                return -1;
        }
        if (i == digit || line.find_first_not_of(" \t", i) != std::string::npos)
            return -1;
        length = value;
    }
    return length;
}

} // namespace

FrameResult take_frame(std::string* buffer, std::string* body, FrameReader* reader)
{
    for (;;) {
        if (reader->skipping > 0) {
            std::size_t count = buffer->size() < reader->skipping ? buffer->size() : static_cast<std::size_t>(reader->skipping);
            buffer->erase(0, count);
            reader->skipping -= count;
            if (reader->skipping > 0)
                return FrameResult::incomplete;
        }
        if (reader->lost) {
            std::size_t found = find_content_length(*buffer);
            if (found == std::string::npos) {
                // The end may be the start of the name.
                std::size_t keep = sizeof "content-length" - 2;
                if (buffer->size() > keep)
                    buffer->erase(0, buffer->size() - keep);
                return FrameResult::incomplete;
            }
            buffer->erase(0, found);
        }
        std::size_t end = header_end(*buffer, header_limit);
        if (end == std::string::npos && buffer->size() < header_limit)
            return FrameResult::incomplete;
        long long length = end == std::string::npos ? -1 : content_length(buffer->substr(0, end));
        if (length == -2) {
            // Its body is looked through for the next header like any bytes after a bad one.
            buffer->erase(0, end);
            bool reported = reader->lost;
            reader->lost = true;
            if (!reported)
                return FrameResult::two_lengths;
            continue;
        }
        if (length >= 0 && static_cast<std::uint64_t>(length) > message_limit) {
            buffer->erase(0, end);
            reader->lost = false;
            reader->skipping = static_cast<std::uint64_t>(length);
            reader->refused = static_cast<std::uint64_t>(length);
            return FrameResult::too_large;
        }
        if (length >= 0) {
            std::size_t total = end + static_cast<std::size_t>(length);
            if (buffer->size() < total)
                return FrameResult::incomplete;
            body->assign(*buffer, end, static_cast<std::size_t>(length));
            buffer->erase(0, total);
            reader->lost = false;
            return FrameResult::message;
        }
        // Past the start of this block, so that its own Content-Length, if
        // it has a bad one, is not found again.
        buffer->erase(0, 1);
        bool reported = reader->lost;
        reader->lost = true;
        if (!reported)
            return FrameResult::bad_header;
    }
}

std::string message_text(const Json& message)
{
    // Invalid UTF-8 from a document goes out as replacement characters, not as an exception.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json& member(const Json& object, const std::string& path, const char* key)
{
    if (!object.is_object())
        throw RpcError{invalid_params, path + " is not an object"};
    auto found = object.find(key);
    if (found == object.end())
        throw RpcError{invalid_params, path + "." + key + " is missing"};
    return *found;
}

std::string string_member(const Json& object, const std::string& path, const char* key)
{
    const Json& value = member(object, path, key);
    if (!value.is_string())
        throw RpcError{invalid_params, path + "." + key + " is not a string"};
    return value.get<std::string>();
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// The code unit of the \uXXXX escape at `at`, or -1 when there is none.
long escape_unit(const std::string& text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        int digit = hex_value(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

} // namespace

bool mend_lone_surrogates(const std::string& body, std::string* mended)
{
    bool changed = false;
    std::size_t copied = 0;
    for (std::size_t at = body.find('\\'); at != std::string::npos; at = body.find('\\', at)) {
        long unit = escape_unit(body, at);
        if (unit < 0xD800 || unit > 0xDFFF) {
            at += 2;  // an escape of another kind, \\ among them
            continue;
        }
        long next = escape_unit(body, at + 6);
        if (unit < 0xDC00 && next >= 0xDC00 && next <= 0xDFFF) {
            at += 12;
            continue;
        }
        if (!changed)
            mended->clear();
        changed = true;
        mended->append(body, copied, at - copied);
        *mended += "\\ufffd";
        at += 6;
        copied = at;
    }
    if (changed)
        mended->append(body, copied, std::string::npos);
    return changed;
}

Json error_response(const Json& id, int code, const std::string& message)
{
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

namespace {

struct TooDeep {};

// Stops the parse at the first array or object nested deeper than
// nesting_limit, before the value is built: copying or dumping it would
// recurse once per level.
bool within_nesting(int depth, Json::parse_event_t event, Json&)
{
    if (depth >= nesting_limit &&
        (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start))
        throw TooDeep{};
    return true;
}

// The id to answer a message with: null unless it is one a request may have.
Json answer_id(const Json& message)
{
    if (!message.is_object() || !message.contains("id"))
        return nullptr;
    const Json& id = message["id"];
    return id.is_number_integer() || id.is_string() ? id : Json(nullptr);
}

void send_result(const Dispatcher& dispatcher, const Method& method, const Json& id, const Json& params)
{
    if (method.write == nullptr) {
        Json response{{"jsonrpc", "2.0"}, {"id", id}};
        response["result"] = method.run(dispatcher.server, params);
        dispatcher.send(dispatcher.server, message_text(response));
        return;
    }
    // The keys as a dump orders them, the result written in its place.
    std::string response = "{\"id\":" + message_text(id) + ",\"jsonrpc\":\"2.0\",\"result\":";
    method.write(dispatcher.server, params, &response);
    response += '}';
    dispatcher.send(dispatcher.server, std::move(response));
}

} // namespace

void dispatch_message(const Dispatcher& dispatcher, const std::string& body)
{
    auto send = [&](const Json& message) { dispatcher.send(dispatcher.server, message_text(message)); };
    Json message;
    std::string mended;
    try {
        message = Json::parse(mend_lone_surrogates(body, &mended) ? mended : body, within_nesting, false);
    } catch (const TooDeep&) {
        send(error_response(nullptr, parse_error,
                            "the message nests deeper than " + std::to_string(nesting_limit) + " levels"));
        return;
    }
    if (message.is_discarded()) {
        send(error_response(nullptr, parse_error, "the message is not JSON"));
        return;
    }
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
        // A response from the client (to a request of ours) needs no answer.
        if (message.is_object() && message.contains("id") && (message.contains("result") || message.contains("error")))
            return;
        send(error_response(answer_id(message), invalid_request, "not a request"));
        return;
    }
    std::string name = message["method"].get<std::string>();
    bool request = message.contains("id");
    Json id = answer_id(message);
    if (request && id.is_null()) {
        send(error_response(nullptr, invalid_request, "a request id is a number or a string"));
        return;
    }
    if (!message.contains("jsonrpc") || message["jsonrpc"] != "2.0") {
        // A notification cannot be answered; it is dropped.
        if (request)
            send(error_response(id, invalid_request, name + ": not a JSON-RPC 2.0 request (\"jsonrpc\" is not \"2.0\")"));
        return;
    }
    // Params are only ever read where they stand.
    const Json no_params = Json::object();
    const Json& params = message.contains("params") ? message["params"] : no_params;
    const Method* method = nullptr;
    for (std::size_t i = 0; i < dispatcher.method_count; ++i)
        if (name == dispatcher.methods[i].name)
            method = &dispatcher.methods[i];
    if (int code = dispatcher.refusal(dispatcher.server, name)) {
        if (request)
            send(error_response(id, code, code == server_not_initialized ? "the server is not initialized"
                                                                         : "the server is shut down"));
        return;
    }
    if (method == nullptr) {
        if (request)
            send(error_response(id, method_not_found, "unknown method " + name));
        return;
    }
    try {
        if (request) {
            send_result(dispatcher, *method, id, params);
        } else if (method->write != nullptr) {
            std::string ignored;
            method->write(dispatcher.server, params, &ignored);
        } else {
            method->run(dispatcher.server, params);
        }
    } catch (const RpcError& error) {
        if (request)
            send(error_response(id, error.code, error.code == invalid_params ? name + ": " + error.message : error.message));
    } catch (const Json::exception&) {
        // A field of the wrong type that no reader above names.
        if (request)
            send(error_response(id, invalid_params, name + ": the params are not of the form the method takes"));
    }
}

#pragma once
// JSON-RPC 2.0 over a byte stream with Content-Length framing, as the
// language server protocol uses it: messages cut out of what has arrived,
// framed for sending, and dispatched through a table of methods. Nothing here
// knows about plans.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// The protocol's error codes.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
constexpr int server_not_initialized = -32002;

// Thrown by a method to answer with an error.
struct RpcError {
    int code;
    std::string message;
};

enum class FrameResult { message, incomplete, bad_header };

// Takes the first whole message out of `buffer` (what has arrived so far)
// into *body. bad_header: a header block without a usable Content-Length,
// dropped from the buffer.
FrameResult take_frame(std::string* buffer, std::string* body);

// A message with its header, ready to send.
std::string frame_message(const Json& message);

// A method the server answers (a request) or takes (a notification).
struct Method {
    const char* name;
    // Returns the result of a request; for a notification it is dropped.
    Json (*run)(void* server, const Json& params);
};

struct Dispatcher {
    const Method* methods;
    std::size_t method_count;
    void* server;
    // 0 when `method` may run now, else the error code a request gets
    // (notifications are then dropped).
    int (*refusal)(void* server, const std::string& method);
    // Sends one message to the client.
    void (*send)(void* server, const Json& message);
};

// Parses `body` and runs its method, sending the response of a request.
// Malformed JSON gets a parse error; a malformed message an invalid request.
void dispatch_message(const Dispatcher& dispatcher, const std::string& body);

// A response with an error.
Json error_response(const Json& id, int code, const std::string& message);

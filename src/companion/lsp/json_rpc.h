#pragma once
// JSON-RPC 2.0 over a byte stream with Content-Length framing, as the
// language server protocol uses it: messages cut out of what has arrived,
// framed for sending, and dispatched through a table of methods. Nothing here
// knows about plans.

#include <cstddef>
#include <cstdint>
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

// The largest message taken, the longest header block and the deepest
// nesting of arrays and objects in a message. A real message of the
// protocol nests less than ten deep; a deeper one would only be a risk to
// the stack.
constexpr std::uint64_t message_limit = 64ULL << 20;
constexpr std::size_t header_limit = 4096;
constexpr int nesting_limit = 64;

enum class FrameResult { message, incomplete, bad_header, two_lengths, too_large };

// What a reader of one stream keeps between calls of take_frame.
struct FrameReader {
    bool lost;               // after a bad header: looking for the next Content-Length
    std::uint64_t skipping;  // bytes of a refused message still to drop
    std::uint64_t refused;   // the length of the last message refused as too large
};

// Takes the first whole message out of `buffer` (what has arrived so far)
// into *body. Header lines end in CR LF or LF. bad_header: a header block
// without a usable Content-Length (or one longer than header_limit); the
// bytes up to the next Content-Length header are dropped, as they arrive,
// without another bad_header until a message is found. two_lengths: a header
// block with more than one Content-Length, which cannot say where its body
// ends; dropped whole, and then the same. too_large: a length over
// message_limit (in reader->refused); that many bytes are dropped.
FrameResult take_frame(std::string* buffer, std::string* body, FrameReader* reader);

// A message as JSON text (invalid UTF-8 replaced).
std::string message_text(const Json& message);

// A method the server answers (a request) or takes (a notification).
struct Method {
    const char* name;
    // Returns the result of a request; for a notification it is dropped.
    Json (*run)(void* server, const Json& params);
    // Or, when not null (run is then not called), appends the result as
    // JSON text: a result too large to be held as a value.
    void (*write)(void* server, const Json& params, std::string* result);
};

struct Dispatcher {
    const Method* methods;
    std::size_t method_count;
    void* server;
    // 0 when `method` may run now, else the error code a request gets
    // (notifications are then dropped).
    int (*refusal)(void* server, const std::string& method);
    // Sends one message, as JSON text, to the client.
    void (*send)(void* server, std::string message);
};

// Parses `body` and runs its method, sending the response of a request.
// Malformed JSON, or JSON nested deeper than nesting_limit, gets a parse
// error; a malformed message, or one not of JSON-RPC 2.0, an invalid request.
// A lone UTF-16 surrogate escape in a string is taken as U+FFFD, one unit
// too, so that a text holding one keeps the length the client counts.
// Invalid params are answered in the method's name ("textDocument/hover:
// params.position is missing").
void dispatch_message(const Dispatcher& dispatcher, const std::string& body);

// `body` with each lone surrogate escape (\ud800 not followed by a low
// surrogate, or a low one alone) made \ufffd; false, *mended untouched, when
// it has none.
bool mend_lone_surrogates(const std::string& body, std::string* mended);

// The member `key` of `object`, which stands at `path` of the message
// ("params.range"): an invalid-params error that names it when `object` is
// not an object or has no such member.
const Json& member(const Json& object, const std::string& path, const char* key);

// The same, a string.
std::string string_member(const Json& object, const std::string& path, const char* key);

// A response with an error.
Json error_response(const Json& id, int code, const std::string& message);

// The value of a hexadecimal digit, either case; -1 for any other character.
int hex_value(char c);

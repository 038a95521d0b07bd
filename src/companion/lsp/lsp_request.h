#pragma once
// A request on an open document as the server's handlers read it, and the
// places of its answers in the protocol's terms: positions in the client's
// unit, taken as byte columns and given back as positions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "companion/lsp/json_rpc.h"
#include "companion/lsp/plan_features.h"
#include "companion/lsp/text_document.h"

struct LanguageServer;

// A place in a document: its line (from 0) and byte column.
struct BytePlace {
    std::size_t line;
    std::uint32_t column;
};

// A request on an open document, read once: the server, the document, and
// the place or lines it names, in bytes. A handler reads one, calls a
// feature, and turns the feature's records into the protocol's terms with it.
struct Request {
    LanguageServer* server;
    TextDocument* document;
    BytePlace start;  // its "position", or the start of its "range"
    BytePlace end;    // the end of its "range", or the position again
};

enum class Names { document, position, range };

// The range of columns first..end of lines line..end_line as JSON.
Json range_json(const Request& request, std::size_t line, std::size_t first, std::size_t end_line, std::size_t end);

Json text_edit_json(const Request& request, const LineEdit& edit);

// The position at `path` of the params; a negative number is taken as 0, and
// *tolerated set.
TextPosition read_position(const Json& params, const std::string& path, bool* tolerated);

bool before(TextPosition a, TextPosition b);

// Says once a document, in the server's log and the client's, that a
// reversed range or a negative position was taken as the client meant it.
void note_tolerance(LanguageServer& server, TextDocument& document, bool tolerated);

// The request of `params` on its open document, with what it `names`; an
// error answer when the document is not open or a place is malformed.
Request read_request(void* raw, const Json& params, Names names);

#include "companion/lsp/lsp_request.h"

#include "companion/lsp/lsp_server.h"
#include "companion/lsp/server_output.h"

namespace {

Json position_json(const Request& request, std::size_t line, std::size_t column)
{
    TextPosition position = document_position(*request.document, line, column, request.server->encoding);
    return Json{{"line", position.line}, {"character", position.character}};
}

} // namespace

Json range_json(const Request& request, std::size_t line, std::size_t first, std::size_t end_line, std::size_t end)
{
    return Json{{"start", position_json(request, line, first)}, {"end", position_json(request, end_line, end)}};
}

Json text_edit_json(const Request& request, const LineEdit& edit)
{
    return Json{{"range", range_json(request, edit.first_line, edit.first_column, edit.end_line, edit.end_column)},
                {"newText", edit.text}};
}

// The position at `path` of the params; a negative number is taken as 0, and
// *tolerated set.
TextPosition read_position(const Json& params, const std::string& path, bool* tolerated)
{
    const Json* position = &params;
    std::string at = "params";
    for (std::size_t from = 0; from < path.size();) {
        std::size_t dot = path.find('.', from);
        std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        position = &member(*position, at, key.c_str());
        at += "." + key;
        from = dot == std::string::npos ? path.size() : dot + 1;
    }
    auto number = [&](const char* key) -> std::uint64_t {
        const Json& value = member(*position, at, key);
        if (!value.is_number_integer())
            throw RpcError{invalid_params, at + "." + key + " is not a whole number"};
        if (!value.is_number_unsigned())
            *tolerated = true;
        return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
    };
    return {number("line"), number("character")};
}

bool before(TextPosition a, TextPosition b)
{
    return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// The server takes a reversed range as its reverse and a negative number as
// 0, as editors have sent them; it says so once a document, in its log and
// the client's, so that a client's fault is seen without flooding either.
void note_tolerance(LanguageServer& server, TextDocument& document, bool tolerated)
{
    if (!tolerated || document.tolerance_logged)
        return;
    document.tolerance_logged = true;
    std::string text = document.uri +
                       ": a range that ends before it starts is taken reversed, a negative position as 0 "
                       "(the client sent one; others in this document are not logged)";
    log_line(server, text);
    notify(server, "window/logMessage", Json{{"type", 4}, {"message", "kesp-db lsp: " + text}});
}

namespace {

// Line (clamped) and byte column of a position.
BytePlace byte_place(const Request& request, TextPosition place)
{
    const TextDocument& document = *request.document;
    std::size_t line = place.line >= document.line_starts.size() ? document.line_starts.size() - 1
                                                                 : static_cast<std::size_t>(place.line);
    if (place.line >= document.line_starts.size())
        place.character = ~0ULL;
    place.line = line;
    std::size_t offset = document_offset(document, place, request.server->encoding);
    return {line, static_cast<std::uint32_t>(offset - document.line_starts[line])};
}

TextDocument& document_of(LanguageServer& server, const Json& params)
{
    std::string uri = string_member(member(params, "params", "textDocument"), "params.textDocument", "uri");
    auto found = server.documents.find(uri);
    if (found == server.documents.end())
        throw RpcError{invalid_params, "the document " + uri + " is not open"};
    return found->second;
}

} // namespace

// The request of `params` on its open document, with what it `names`; an
// error answer when the document is not open or a place is malformed.
Request read_request(void* raw, const Json& params, Names names)
{
    LanguageServer& server = as_server(raw);
    Request request{&server, &document_of(server, params), {0, 0}, {0, 0}};
    bool tolerated = false;
    if (names == Names::position) {
        request.start = byte_place(request, read_position(params, "position", &tolerated));
        request.end = request.start;
    } else if (names == Names::range) {
        TextPosition start = read_position(params, "range.start", &tolerated);
        TextPosition end = read_position(params, "range.end", &tolerated);
        tolerated = tolerated || before(end, start);
        request.start = byte_place(request, start);
        request.end = byte_place(request, end);
    }
    note_tolerance(server, *request.document, tolerated);
    return request;
}

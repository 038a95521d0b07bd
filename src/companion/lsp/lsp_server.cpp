/*
 * Runs one language server session from raw bytes to framed answers. feed_server cuts messages out
 * of the input and dispatches them through a table of methods; refusal first checks each against
 * the session's state. Handlers read the request, call a plan feature and turn its records into
 * JSON, and what they send gathers in server.output for the caller to write and clear. Opening or
 * changing a plan publishes its diagnostics and keeps the findings under its URI, where
 * code_action later picks them up. start_server has to come first, then the client's initialize;
 * shutdown before exit makes the exit status 0.
 */
#include "companion/lsp/lsp_server.h"

#include "companion/check/conflict_markers.h"
#include "companion/check/plan_format.h"
#include "companion/check/plan_lint.h"
#include "companion/lsp/diagnostic_json.h"
#include "companion/lsp/json_rpc.h"
#include "companion/lsp/lsp_request.h"
#include "companion/lsp/plan_features.h"
#include "companion/lsp/server_output.h"
#include "companion/plan_outline.h"
#include "kesp_version.h"

namespace {

// ---- diagnostics

// Lints `document`'s text block by block where its plan allows (true), or
// else whole, its diagnostics comma-separated in *list.
bool lint_diagnostics(LanguageServer& server, TextDocument& document, std::string* list)
{
    // The routes are set aside before linting, because a lint may file the plan in memory and the
    // copy is what put_back_loaded_routes works from.
    keep_routes(server);
    PlanBlocks& blocks = server.blocks[document.uri];
    std::vector<Finding>& findings = server.findings[document.uri];
    // Conflict markers span blocks: such a plan is linted whole.
    bool conflicts = !conflict_regions(document.text).empty();
    // The block lint is not tried when a whole lint is asked for or markers were found, and when
    // it returns false the whole lint below takes over. After a true return the findings list
    // stays empty, as publish left it, and code_action reads the blocks instead.
    if (!server.whole_plan_lint && !conflicts &&
        lint_blocks(&blocks, document.uri, document.text, &server.loaded_routes, server.encoding))
        return true;
    findings = lint_plan_text(document.text, no_chain_fix);
    // The result goes back into the kept findings, so that code_action works on the same list the
    // client is shown.
    if (conflicts)
        findings = with_conflict_findings(document.text, findings, true);
    // lint_plan_text is not handed loaded_routes, as lint_blocks is, so the mark is set here,
    // before the routes are put back.
    server.loaded_routes.dirty = true;
    put_back_loaded_routes(&server.loaded_routes);
    append_plan_diagnostics(document, findings, document.uri, server.encoding, list);
    return false;
}

// Appends one publishDiagnostics notification for the document to the output. The cases are tried
// in order: a refused text, no database found, a database that failed to load, and else a lint.
// The first three put a single diagnostic into the JSON value; a lint leaves that array empty and
// its diagnostics are spliced in as text.
void publish(LanguageServer& server, TextDocument& document)
{
    const Request request{&server, &document, {0, 0}, {0, 0}};
    Json diagnostics = Json::array();
    // Cleared before any case is chosen: when no lint runs, code_action must not offer fixes for
    // findings of an earlier text.
    server.findings[document.uri].clear();
    // code_action takes a non-empty `placed` to mean that the last lint went by blocks, so a whole
    // lint must not leave old ones here.
    server.blocks[document.uri].placed.clear();
    // Empty when a database was found, else the folders looked in. A refused document skips the
    // search, since there is no text to lint.
    std::string looked = document.refused_size > 0 ? "" : prepare_database(server, document.uri);
    std::string list;
    bool by_blocks = false;
    if (document.refused_size > 0) {
        // Severity 2 is a warning. The text was dropped, so the range is the empty one at the
        // document's start; the size comes from refused_size, which keeps the length of what was
        // refused.
        diagnostics.push_back(Json{{"range", range_json(request, 0, 0, 0, 0)},
                                   {"severity", 2},
                                   {"source", "kesp"},
                                   {"code", finding_code(FindingKind::too_large)},
                                   {"message", "the plan is too large for the editor: " +
                                                   std::to_string(document.refused_size) + " bytes, over " +
                                                   std::to_string(document_limit >> 20) +
                                                   " MiB; kesp-db lint checks it from the command line"}});
    } else if (!looked.empty()) {
        // Severity 3 is information: a plan without data files beside it is no error in the plan.
        // The range covers the first line so that the editor has something to mark.
        diagnostics.push_back(Json{{"range", range_json(request, 0, 0, 0, line_length(document, 0))},
                                   {"severity", 3},
                                   {"source", "kesp"},
                                   {"code", finding_code(FindingKind::no_database)},
                                   {"message", "no NODES.BIN and ROUTES.BIN found: looked in " + looked}});
    } else if (!server.database.nodes || !server.database.routes) {
        // Reached too when the nodes loaded but the routes did not; the problem text is the one
        // load_database kept.
        diagnostics.push_back(Json{{"range", range_json(request, 0, 0, 0, line_length(document, 0))},
                                   {"severity", 1},
                                   {"source", "kesp"},
                                   {"code", finding_code(FindingKind::database)},
                                   {"message", server.database.problem + " (in " + server.database.folder + ")"}});
    } else {
        by_blocks = lint_diagnostics(server, document, &list);
    }
    Json params{{"uri", document.uri}, {"diagnostics", diagnostics}};
    // did_open stores -1 when the client gave no version; the field is then left out.
    if (document.version >= 0)
        params["version"] = document.version;
    Json message{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}};
    // Invalid UTF-8 in the message is replaced, where the default handler would throw. The indent
    // of -1 gives the compact form, without which the search for the empty array below would find
    // nothing.
    std::string frame = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    const PlanBlocks& blocks = server.blocks[document.uri];
    // This has to be the exact number of bytes written later, because the header with the length
    // goes out before them.
    std::size_t size = by_blocks ? block_diagnostics_size(blocks) : list.size();
    // Either the lint found nothing or the diagnostic is already in the array, so the frame goes
    // out as it is. Past this point a lint has run and the array in the frame is empty.
    if (size == 0) {
        send_body(&server, std::move(frame));
        return;
    }
    // The diagnostics go into the empty array of the dump, straight into the output.
    const std::string empty = "\"diagnostics\":[]";
    // The point between the brackets: the pattern is 16 characters long, so a match at 1 gives 16,
    // the place of the closing bracket. The first match is the right one, as the dump sorts its
    // keys and escapes quotes inside strings.
    std::size_t split = frame.find(empty) + empty.size() - 1;
    // The length counts the spliced text as well: a frame of 150 bytes with 400 bytes of
    // diagnostics is announced as 550.
    std::string header = "Content-Length: " + std::to_string(frame.size() + size) + "\r\n\r\n";
    std::string& output = server.output;
    output.reserve(output.size() + header.size() + frame.size() + size);
    output += header;
    output.append(frame, 0, split);
    if (by_blocks)
        write_block_diagnostics(blocks, size, &output);
    else
        output += list;
    // The closing bracket and the rest of the message, starting with the URI.
    output.append(frame, split, std::string::npos);
}

// ---- methods

Json initialize(void* raw, const Json& params)
{
    LanguageServer& server = as_server(raw);
    // The encoding agreed on holds for the whole session, so a second initialize is refused before
    // it can change anything.
    if (server.initialized)
        throw RpcError{invalid_request, "initialize was already received"};
    if (!params.is_object())
        throw RpcError{invalid_params, "initialize takes an object"};
    server.encoding = PositionEncoding::utf16;
    // Each level is tested with contains and is_object first, because operator[] on a const value
    // must not be given a missing key.
    const Json* encodings = nullptr;
    if (params.contains("capabilities") && params["capabilities"].is_object() &&
        params["capabilities"].contains("general") && params["capabilities"]["general"].is_object() &&
        params["capabilities"]["general"].contains("positionEncodings"))
        encodings = &params["capabilities"]["general"]["positionEncodings"];
    // UTF-8 is taken wherever it stands in the client's list, since columns are bytes inside the
    // server; without it the protocol's default, UTF-16, stays.
    if (encodings != nullptr && encodings->is_array())
        for (const Json& encoding : *encodings)
            if (encoding == "utf-8")
                server.encoding = PositionEncoding::utf8;
    if (params.contains("initializationOptions") && params["initializationOptions"].is_object() &&
        params["initializationOptions"].contains("database") && params["initializationOptions"]["database"].is_string())
        server.configured_database = params["initializationOptions"]["database"].get<std::string>();
    // Set after the checks that throw, so a client whose initialize was refused as malformed can
    // send another.
    server.initialized = true;
    // What is offered here has to match the table of methods below. Change kind 2 is incremental:
    // did_change then gets ranges, though it takes whole texts too.
    Json capabilities{
        {"positionEncoding", server.encoding == PositionEncoding::utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"completionProvider", {{"triggerCharacters", Json::array({"-", " "})}}},
        {"hoverProvider", true},
        {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
        {"documentSymbolProvider", true},
        {"foldingRangeProvider", true},
        {"documentFormattingProvider", true},
    };
    return Json{{"capabilities", capabilities}, {"serverInfo", {{"name", "kesp-db"}, {"version", kesp_version}}}};
}

// For notifications that need no work; the null it returns is dropped, as they get no response.
Json ignore(void*, const Json&)
{
    return nullptr;
}

// Ends nothing by itself: from here on refusal turns away what is not exit, and exit_server reads
// the flag for the status.
Json shutdown(void* raw, const Json&)
{
    as_server(raw).shut_down = true;
    return nullptr;
}

// Status 0 needs an earlier shutdown, else it is 1. Setting `exited` stops the loop in
// feed_server, so messages behind this one in the input are not run.
Json exit_server(void* raw, const Json&)
{
    LanguageServer& server = as_server(raw);
    server.exited = true;
    server.exit_status = server.shut_down ? 0 : 1;
    return nullptr;
}

// Gives `document` its new text, or drops the text when it is over the limit.
void keep_text(TextDocument* document, std::string text)
{
    // The length is noted before the text is emptied, as publish reports it. A text of exactly
    // document_limit bytes is still kept, and taking a smaller text sets this back to 0.
    document->refused_size = text.size() > document_limit ? text.size() : 0;
    if (document->refused_size > 0)
        text = std::string();
    set_document_text(document, std::move(text));
}

// Opening a URI that is already open replaces the document kept for it.
Json did_open(void* raw, const Json& params)
{
    LanguageServer& server = as_server(raw);
    const Json& item = member(params, "params", "textDocument");
    TextDocument document{};
    document.uri = string_member(item, "params.textDocument", "uri");
    document.version = item.contains("version") && item["version"].is_number_integer() ? item["version"].get<std::int64_t>() : -1;
    keep_text(&document, string_member(item, "params.textDocument", "text"));
    std::string uri = document.uri;
    // publish is given the stored document, since the local one has been moved from.
    TextDocument& kept = server.documents[uri] = std::move(document);
    publish(server, kept);
    return nullptr;
}

// Applies the changes in their order, each to the text the one before it left, and publishes once
// at the end, so a message with many small edits costs one lint.
Json did_change(void* raw, const Json& params)
{
    Request request = read_request(raw, params, Names::document);
    TextDocument& document = *request.document;
    // Safe to index: read_request has already thrown if the member is missing.
    const Json& item = params["textDocument"];
    if (item.contains("version") && item["version"].is_number_integer())
        document.version = item["version"].get<std::int64_t>();
    const Json& changes = member(params, "params", "contentChanges");
    if (!changes.is_array())
        throw RpcError{invalid_params, "params.contentChanges is not an array"};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Json& change = changes[i];
        std::string path = "params.contentChanges[" + std::to_string(i) + "]";
        std::string text = string_member(change, path, "text");
        // No range means the whole new text. It can also lift a refusal, after which ranged
        // changes later in the same array apply again.
        if (!change.contains("range")) {
            keep_text(&document, std::move(text));
        } else if (document.refused_size == 0) {
            // A change to a text that was dropped cannot be made; it stays refused until the whole text comes again.
            bool tolerated = false;
            TextPosition start = read_position(change, "range.start", &tolerated);
            TextPosition end = read_position(change, "range.end", &tolerated);
            note_tolerance(*request.server, document, tolerated || before(end, start));
            change_document(&document, start, end, text, request.server->encoding);
        }
        // An edit can push a kept text over the limit; it is then dropped like one that arrived
        // too large, and further ranged changes are passed over.
        if (document.text.size() > document_limit)
            keep_text(&document, std::move(document.text));
    }
    publish(*request.server, document);
    return nullptr;
}

// Reads the URI itself rather than through read_request, so closing a document that is not open is
// no error. The empty list sent at the end makes the editor take down the diagnostics it still
// shows.
Json did_close(void* raw, const Json& params)
{
    LanguageServer& server = as_server(raw);
    std::string uri = string_member(member(params, "params", "textDocument"), "params.textDocument", "uri");
    server.documents.erase(uri);
    server.findings.erase(uri);
    server.blocks.erase(uri);
    notify(server, "textDocument/publishDiagnostics", Json{{"uri", uri}, {"diagnostics", Json::array()}});
    return nullptr;
}

// The server holds one database at a time, so open plans that use different folders make it load
// again on the way from one to the next.
void republish_all(LanguageServer& server)
{
    for (auto& entry : server.documents)
        publish(server, entry.second);
}

// Settings without a kesp.database string leave the configured folder as it was. Plans are
// published again either way; the folder matters to those without NODES.BIN beside them.
Json did_change_configuration(void* raw, const Json& params)
{
    LanguageServer& server = as_server(raw);
    const Json& settings = member(params, "params", "settings");
    if (settings.is_object() && settings.contains("kesp") && settings["kesp"].is_object() &&
        settings["kesp"].contains("database") && settings["kesp"]["database"].is_string())
        server.configured_database = settings["kesp"]["database"].get<std::string>();
    republish_all(server);
    return nullptr;
}

// Which files changed is not read: prepare_database compares signatures and reloads when they
// differ.
Json did_change_watched_files(void* raw, const Json&)
{
    republish_all(as_server(raw));
    return nullptr;
}

Json completion(void* raw, const Json& params)
{
    Request request = read_request(raw, params, Names::position);
    const std::string& text = request.document->text;
    // The last message may have concerned a plan in another folder, so the database is made this
    // document's again. The result is ignored: without a database the view says so and completion
    // still runs.
    prepare_database(*request.server, request.document->uri);
    // Indexed by the entry's kind, so the order here must follow that enumeration.
    static const int kinds[] = {14, 12, 21};  // Keyword, Value, Constant
    Json items = Json::array();
    for (const CompletionEntry& entry : plan_completion(text, outline_plan(text), request.start.line,
                                                        request.start.column, database_view(*request.server)))
        items.push_back(Json{{"label", entry.label},
                             {"kind", kinds[static_cast<int>(entry.kind)]},
                             {"detail", entry.detail},
                             {"sortText", entry.sort_text},
                             {"filterText", entry.label}});
    // Tells the client the list is whole, so it may filter it further while the user types without
    // asking again.
    return Json{{"isIncomplete", false}, {"items", items}};
}

Json hover(void* raw, const Json& params)
{
    Request request = read_request(raw, params, Names::position);
    const std::string& text = request.document->text;
    prepare_database(*request.server, request.document->uri);
    Word word{0, 0};
    std::string shown = plan_hover(text, outline_plan(text), request.start.line, request.start.column,
                                   database_view(*request.server), &word);
    // A null result is the protocol's way to say there is nothing to show here.
    if (shown.empty())
        return nullptr;
    return Json{{"contents", {{"kind", "markdown"}, {"value", shown}}},
                {"range", range_json(request, request.start.line, word.first, request.start.line, word.end)}};
}

// Offers fixes for findings of the last publish rather than linting again. They fit the current
// text, because did_change publishes after its edits.
Json code_action(void* raw, const Json& params)
{
    Request request = read_request(raw, params, Names::range);
    LanguageServer& server = *request.server;
    const PlanBlocks& blocks = server.blocks[request.document->uri];
    std::vector<Finding> findings = blocks.placed.empty() ? server.findings[request.document->uri]
                                                          : block_findings(blocks, request.start.line, request.end.line);
    // The database and a copy of the routes are prepared just when a chain fix is wanted, since
    // working one out lints the plan again.
    bool chains = wants_chain_fixes(findings, request.start.line, request.end.line);
    if (chains) {
        prepare_database(server, request.document->uri);
        keep_routes(server);
    }
    std::vector<CodeAction> found = plan_code_actions(request.document->text, findings, request.start.line, request.end.line);
    // The same condition under which keep_routes sets a copy aside; without one there is nothing
    // to put back.
    if (chains && server.database.nodes && server.database.routes) {
        // Its lint filed the plan in memory.
        server.loaded_routes.dirty = true;
        put_back_loaded_routes(&server.loaded_routes);
    }
    Json actions = Json::array();
    for (const CodeAction& action : found) {
        Json edits = Json::array();
        for (const LineEdit& edit : action.edits)
            edits.push_back(text_edit_json(request, edit));
        // diagnostic_json gives text, as publish needs it, so it is parsed back into a value here.
        // The edits are keyed by the document's URI, as a workspace edit expects.
        actions.push_back(Json{{"title", action.title},
                               {"kind", action.kind},
                               {"diagnostics", Json::array({Json::parse(diagnostic_json(*request.document, action.finding,
                                                                                       request.document->uri,
                                                                                       server.encoding))})},
                               {"isPreferred", action.preferred},
                               {"edit", {{"changes", {{request.document->uri, edits}}}}}});
    }
    return actions;
}

// The tab size and other options a client sends are not read; the plan's text alone decides the
// edits.
Json formatting(void* raw, const Json& params)
{
    Request request = read_request(raw, params, Names::document);
    Json edits = Json::array();
    for (const LineEdit& edit : plan_formatting(request.document->text))
        edits.push_back(text_edit_json(request, edit));
    return edits;
}

// The range of lines first..last, whole lines, as JSON text.
void write_range(const Request& request, std::size_t first, std::size_t last, std::string* out)
{
    const TextDocument& document = *request.document;
    TextPosition start = document_position(document, first, 0, request.server->encoding);
    // The range stops at the end of the last line rather than at the start of the next, so it also
    // works for the document's last line.
    TextPosition end = document_position(document, last, line_length(document, last), request.server->encoding);
    *out += "{\"end\":{\"character\":" + std::to_string(end.character) + ",\"line\":" + std::to_string(end.line) +
            "},\"start\":{\"character\":" + std::to_string(start.character) + ",\"line\":" +
            std::to_string(start.line) + "}}";
}

// A DocumentSymbol as JSON text, with its keys in the order a dump puts them.
void write_symbol(const Request& request, const PlanSymbol& symbol, std::string* out)
{
    static const int kinds[] = {2, 2, 12};  // Module, Module, Function
    *out += "{\"children\":[";
    // Children come first because "children" sorts before "kind". The call recurses once per level
    // of nested symbols.
    for (std::size_t i = 0; i < symbol.children.size(); ++i) {
        if (i > 0)
            *out += ',';
        write_symbol(request, symbol.children[i], out);
    }
    *out += "],\"kind\":" + std::to_string(kinds[static_cast<int>(symbol.kind)]) + ",\"name\":";
    *out += message_text(Json(symbol.name));
    *out += ",\"range\":";
    write_range(request, symbol.first_line, symbol.last_line, out);
    *out += ",\"selectionRange\":";
    // The first line alone, which lies inside the full range, as the protocol demands of a
    // selection range.
    write_range(request, symbol.first_line, symbol.first_line, out);
    *out += '}';
}

// The state take_symbol needs between calls, passed through walk_plan_symbols as its untyped
// context. Both pointers are borrowed from document_symbols and live as long as the walk.
struct SymbolWriter {
    const Request* request;
    std::string* out;
    bool first;
};

// Puts the comma before each symbol but the first, so two symbols give "A,B" and none leaves the
// array empty.
void take_symbol(void* context, const PlanSymbol& symbol)
{
    SymbolWriter& writer = *static_cast<SymbolWriter*>(context);
    if (!writer.first)
        *writer.out += ',';
    writer.first = false;
    write_symbol(*writer.request, symbol, writer.out);
}

// Written as text block by block: a plan of many short blocks has an answer
// many times its own size, and a value tree of that answer many times more.
void document_symbols(void* raw, const Json& params, std::string* out)
{
    // Done before anything is written, so a request on a document that is not open throws with
    // *out untouched.
    Request request = read_request(raw, params, Names::document);
    SymbolWriter writer{&request, out, true};
    *out += '[';
    walk_plan_symbols(request.document->text, take_symbol, &writer);
    *out += ']';
}

// Gives lines without columns, so nothing has to be converted to the client's unit and the editor
// folds whole lines.
Json folding_ranges(void* raw, const Json& params)
{
    Request request = read_request(raw, params, Names::document);
    Json folds = Json::array();
    for (const auto& fold : plan_folds(outline_plan(request.document->text)))
        folds.push_back(Json{{"startLine", fold.first}, {"endLine", fold.second}, {"kind", "region"}});
    return folds;
}

// Each row fills either `run` or `write`. feed_server takes the count from the array, so a new
// method needs a row here and, where the client must know of it, a capability in initialize.
const Method methods[] = {
    {"initialize", initialize, nullptr},
    {"initialized", ignore, nullptr},
    {"shutdown", shutdown, nullptr},
    {"exit", exit_server, nullptr},
    {"$/cancelRequest", ignore, nullptr},
    {"$/setTrace", ignore, nullptr},
    {"textDocument/didOpen", did_open, nullptr},
    {"textDocument/didChange", did_change, nullptr},
    {"textDocument/didClose", did_close, nullptr},
    {"textDocument/didSave", ignore, nullptr},
    {"workspace/didChangeConfiguration", did_change_configuration, nullptr},
    {"workspace/didChangeWatchedFiles", did_change_watched_files, nullptr},
    {"textDocument/completion", completion, nullptr},
    {"textDocument/hover", hover, nullptr},
    {"textDocument/codeAction", code_action, nullptr},
    {"textDocument/formatting", formatting, nullptr},
    {"textDocument/documentSymbol", nullptr, document_symbols},
    {"textDocument/foldingRange", folding_ranges, nullptr},
};

// Called with each method before it runs, and logs it first, so that refused ones show in the log
// too. A hover before initialize gets -32002, one after shutdown -32600.
int refusal(void* raw, const std::string& method)
{
    LanguageServer& server = as_server(raw);
    log_line(server, method);
    // Tested before the session's state, so a client can end the server at any time, even without
    // initialize.
    if (method == "exit")
        return 0;
    if (!server.initialized && method != "initialize")
        return server_not_initialized;
    if (server.shut_down)
        return invalid_request;
    return 0;
}

} // namespace

// Must run before the first feed_server. The reset comes first, as it would wipe the fields set
// after it; the exit status starts at 1 and becomes 0 through a shutdown followed by exit.
void start_server(LanguageServer* server, bool log)
{
    *server = LanguageServer{};
    server->exit_status = 1;
    server->log = log;
    server->encoding = PositionEncoding::utf16;
}

namespace {

// A buffer that held a large message gives its memory back once it is empty.
void release(std::string* buffer)
{
    // Clearing a string keeps its capacity, so a copy that fits the contents is swapped in. With
    // under 64 KiB left the copy is cheap: after a 30 MiB message with 200 bytes of the next
    // behind it, those 200 are copied and the large block is freed.
    if (buffer->capacity() > (1u << 20) && buffer->size() < (1u << 16))
        std::string(*buffer).swap(*buffer);
}

// Tells the client twice: a log message for the user, and an error response whose id is null
// because the body holding the real one is dropped unread.
void refuse_message(LanguageServer* server, std::uint64_t length)
{
    std::string text = "a message of " + std::to_string(length) + " bytes is refused: the limit is " +
                       std::to_string(message_limit >> 20) + " MiB; its bytes are skipped";
    log_line(*server, text);
    notify(*server, "window/logMessage", Json{{"type", 1}, {"message", "kesp-db lsp: " + text}});
    send(server, error_response(nullptr, parse_error, text));
}

} // namespace

// Takes bytes in pieces of any size: a message may be spread over several calls, and one call may
// complete several messages. Bytes of an unfinished message wait in server->input for the next
// call.
void feed_server(LanguageServer* server, const char* bytes, std::size_t size)
{
    // The caller has sent and cleared what the last call wrote.
    release(&server->output);
    server->input.append(bytes, size);
    Dispatcher dispatcher{methods, sizeof methods / sizeof methods[0], server, refusal, send_body};
    std::string body;
    // Tested again after each message, since exit may have been the one just run.
    while (!server->exited) {
        FrameResult result = take_frame(&server->input, &body, &server->reader);
        if (result == FrameResult::incomplete)
            break;
        if (result == FrameResult::bad_header) {
            send(server, error_response(nullptr, parse_error,
                                        "a message header without a Content-Length; skipped to the next one"));
            // take_frame remembers in the reader that it is searching for the next header, so
            // going round again does not report the same fault twice.
            continue;
        }
        if (result == FrameResult::two_lengths) {
            std::string text = "a message header with more than one Content-Length; skipped to the next one";
            log_line(*server, text);
            send(server, error_response(nullptr, parse_error, text));
            continue;
        }
        // The refusal is sent at once, while the message may still be arriving; the reader counts
        // down the bytes left to drop over later calls.
        if (result == FrameResult::too_large) {
            refuse_message(server, server->reader.refused);
            continue;
        }
        dispatch_message(dispatcher, body);
    }
    // Done after the loop, when handled messages have been taken out and at most an unfinished one
    // remains.
    release(&server->input);
}

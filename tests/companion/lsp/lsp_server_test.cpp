// The language server driven by hand-built messages: framing, the
// lifecycle, every error code, incremental sync in both position encodings,
// and the features on a sample database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/lsp/json_rpc.h"
#include "companion/lsp/lsp_server.h"
#include "companion/store/sample_database.h"
#include "support/lsp_frames.h"
#include "support/temp_dir.h"

namespace {

// Drives a language server in memory: a test builds JSON-RPC messages, puts a Content-Length
// header before each, feeds the bytes to the server and takes apart the frames it left in its
// output. A Session owns one server, so open documents, the agreed position encoding and whether
// it was shut down carry over from one send to the next, but not between sessions. A session must
// be initialized before a document can be opened, and a document opened before it can be changed
// or asked about. Most tests check the replies; the sync tests also read the server's stored
// documents directly.
std::string framed(const Json& message)
{
    return frame_message(message);
}

// Takes the body as raw text and counts its bytes, so a test can send what no Json value would
// dump, such as broken JSON or the escape of a lone surrogate.
std::string framed_text(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The id comes back in the response, which is how Session::answer finds it. initialize_request
// takes 1, so the tests number their own requests from 2 up.
Json request(int id, const std::string& method, const Json& params = Json::object())
{
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

// Without an id it is a JSON-RPC notification, which gets no response, not even an error. What a
// send of one brings back is therefore only what the server chose to publish or log.
Json notification(const std::string& method, const Json& params = Json::object())
{
    return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

// With utf8 the client offers both encodings, utf-16 first; without it the capabilities stay empty
// and the server has to fall back on the protocol's default, UTF-16. An empty database leaves the
// option out altogether instead of sending an empty path.
Json initialize_request(bool utf8, const std::string& database = "")
{
    Json params{{"capabilities", Json::object()}};
    if (utf8)
        params["capabilities"]["general"]["positionEncodings"] = Json::array({"utf-16", "utf-8"});
    if (!database.empty())
        params["initializationOptions"]["database"] = database;
    return request(1, "initialize", params);
}

// A server fed whole messages; what it sends, message by message.
struct Session {
    LanguageServer server;
    Session() { start_server(&server, false); }

    // Takes any cut of the byte stream: part of a frame brings nothing until a later call
    // completes it, and several frames in one call bring several messages.
    std::vector<Json> feed(const std::string& bytes)
    {
        feed_server(&server, bytes.data(), bytes.size());
        std::vector<Json> messages;
        std::string body;
        // Empties the output after every feed, so a message is returned by the call that caused it
        // and not again by the next. Json::parse throws if the server ever frames something that
        // is not JSON, which fails the test.
        while (take_frame(&server.output, &body) == FrameResult::message)
            messages.push_back(Json::parse(body));
        return messages;
    }
    std::vector<Json> send(const Json& message) { return feed(framed(message)); }

    // The response to the request with `id` among what `message` brings.
    Json answer(const Json& message)
    {
        // The vector returned by send lives until the loop ends, and the match is returned as a
        // copy, so nothing refers to it afterwards. Other messages that came along, such as logs,
        // are dropped here; a test that needs them calls send.
        for (const Json& sent : send(message))
            if (sent.contains("id") && sent["id"] == message["id"])
                return sent;
        // A null Json means no response came. Tests that index into the answer count on there
        // being one.
        return nullptr;
    }
};

TEST(LspLifecycle, InitializeShutdownExit)
{
    // The exit status depends on the order of the last two messages: exit after shutdown gives 0,
    // exit alone gives 1. The first two rows also show that utf-8 is chosen when offered, though
    // listed second.
    struct Case {
        bool utf8_offered;
        const char* encoding;
        bool shutdown_first;
        int status;
    } cases[] = {
        {true, "utf-8", true, 0},
        {false, "utf-16", true, 0},
        {true, "utf-8", false, 1},
    };
    for (const Case& c : cases) {
        Session session;
        Json answer = session.answer(initialize_request(c.utf8_offered));
        EXPECT_EQ(answer["result"]["capabilities"]["positionEncoding"], c.encoding);
        EXPECT_EQ(answer["result"]["serverInfo"]["name"], "kesp-db");
        EXPECT_TRUE(answer["result"]["serverInfo"]["version"].is_string());
        // 2 is the protocol's incremental sync: the client sends ranges with their new text, which
        // the LspSync tests below depend on.
        EXPECT_EQ(answer["result"]["capabilities"]["textDocumentSync"]["change"], 2);
        EXPECT_TRUE(session.send(notification("initialized")).empty());
        if (c.shutdown_first) {
            // Looks for the member and not its value, since the result of a shutdown is null by
            // the protocol and could not be told from a missing one by reading it.
            EXPECT_TRUE(session.answer(request(2, "shutdown")).contains("result"));
        }
        session.send(notification("exit"));
        EXPECT_TRUE(session.server.exited);
        EXPECT_EQ(session.server.exit_status, c.status);
    }
}

TEST(LspLifecycle, MessagesSplitAnywhereAndJoinedAreAllAnswered)
{
    Session session;
    // The second frame starts right after the first body's last byte with nothing between, so the
    // server has to stop at exactly Content-Length bytes.
    std::string bytes = framed(initialize_request(true)) + framed(request(2, "shutdown"));
    std::vector<Json> sent;
    // One byte at a time puts a cut at every possible place, inside the header name, between CR
    // and LF and within the body.
    for (char c : bytes)
        for (const Json& message : session.feed(std::string(1, c)))
            sent.push_back(message);
    // An assertion that stops the test, because the lines after it index both messages.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["id"], 1);
    EXPECT_EQ(sent[1]["id"], 2);
}

// 0 stands for an answer without an error. The protocol's codes are negative, so a comparison with
// one of them then fails with a readable value instead of throwing.
int error_code(const Json& answer)
{
    return answer.contains("error") ? answer["error"]["code"].get<int>() : 0;
}

// One session goes through all the errors in turn, so each step also shows that the error before
// it did not stop the server. The order matters: the first checks need a server not yet
// initialized, and the last ones come after shutdown.
TEST(LspErrors, EachCodeAndTheServerGoesOn)
{
    Session session;
    EXPECT_EQ(error_code(session.answer(request(7, "textDocument/hover"))), server_not_initialized);
    EXPECT_TRUE(session.send(notification("textDocument/didOpen")).empty()) << "notifications before initialize are dropped";
    session.answer(initialize_request(true));

    // The length is right, as {"jsonrpc is 9 bytes, so the frame is complete and it is the JSON
    // inside that breaks off. No id can be read from it, hence the null id in the reply.
    std::vector<Json> sent = session.feed("Content-Length: 9\r\n\r\n{\"jsonrpc");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(error_code(sent[0]), parse_error);
    EXPECT_TRUE(sent[0]["id"].is_null());
    // A header block that ends without any Content-Length leaves the size of the body unknown. It
    // is reported at once, without waiting for more bytes.
    sent = session.feed("Content-Type: text/plain\r\n\r\n");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(error_code(sent[0]), parse_error);

    EXPECT_EQ(error_code(session.answer(request(3, "textDocument/unknownThing"))), method_not_found);
    // Unlike the unknown request just before, an unknown notification must be met with silence. So
    // must the cancelling of request 3, which has been answered already.
    EXPECT_TRUE(session.send(notification("$/unknownNotification")).empty());
    EXPECT_TRUE(session.send(notification("$/cancelRequest", {{"id", 3}})).empty());

    // Opened so that the last row below names a document that is there and lacks nothing but its
    // position.
    session.send(notification("textDocument/didOpen", {{"textDocument", {{"uri", "untitled:open"}, {"text", "x"}}}}));
    // The message names the method and the full path to the first thing wrong, so the rows go from
    // a missing object through a wrong type to a document that was never opened.
    struct BadParams {
        const char* method;
        Json params;
        const char* message;
    } bad[] = {
        {"textDocument/hover", Json::object(), "textDocument/hover: params.textDocument is missing"},
        {"textDocument/hover", {{"textDocument", {{"uri", 5}}}, {"position", {{"line", 0}, {"character", 0}}}},
         "textDocument/hover: params.textDocument.uri is not a string"},
        {"textDocument/completion",
         {{"textDocument", {{"uri", "file:///not/open.txt"}}}, {"position", {{"line", 0}, {"character", 0}}}},
         "textDocument/completion: the document file:///not/open.txt is not open"},
        {"textDocument/formatting", {{"textDocument", "text"}}, "textDocument/formatting: params.textDocument is not an object"},
        {"textDocument/hover", {{"textDocument", {{"uri", "untitled:open"}}}},
         "textDocument/hover: params.position is missing"},
    };
    // Counts up so that each answer is matched to its own row.
    int id = 10;
    for (const BadParams& b : bad) {
        Json answer = session.answer(request(id++, b.method, b.params));
        EXPECT_EQ(error_code(answer), invalid_params) << b.params.dump();
        EXPECT_EQ(answer["error"]["message"], b.message) << b.params.dump();
    }

    // A second initialize is refused, and after shutdown so is a hover that would have been taken
    // before. Both get invalid_request and not server_not_initialized, since the server was
    // initialized.
    EXPECT_EQ(error_code(session.answer(initialize_request(true))), invalid_request);
    session.answer(request(30, "shutdown"));
    EXPECT_EQ(error_code(session.answer(request(31, "textDocument/hover"))), invalid_request);
}

// What the server sent, one word a message: a notification's method, an
// error's code (after "id:" when it has an id), or "id:result".
std::string summary(const std::vector<Json>& sent)
{
    std::string words;
    for (const Json& message : sent) {
        // A null id is left out as well as a missing one, so a parse error shows as a bare -32700,
        // while an unknown method asked with id 7 shows as 7:-32601.
        std::string id = message.contains("id") && !message["id"].is_null() ? message["id"].dump() + ":" : "";
        std::string word = message.contains("method")  ? message["method"].get<std::string>()
                           : message.contains("error") ? id + std::to_string(error_code(message))
                                                       : id + "result";
        words += (words.empty() ? "" : " ") + word;
    }
    return words;
}

// Gives depth opening brackets and as many closing ones, so the result is well-formed JSON when
// before and after are: nested("{\"a\":", 2, "}") is {"a":[[]]}. Built as text, it needs no deep
// Json value on the test's side.
std::string nested(const std::string& before, int depth, const std::string& after)
{
    return before + std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']') +
           after;
}

// Bytes no client should send, each followed by a well-framed shutdown (id
// 90) and exit: the answers to the attack and, unless it was a refused
// length whose bytes are still being skipped, the shutdown's.
TEST(LspAttacks, EachIsAnsweredAndTheNextMessageToo)
{
    // A valid request for a method that does not exist. Where the server reads its body whole the
    // answer is 7:-32601, so that word in a row tells that the framing was understood.
    const std::string unknown = R"({"jsonrpc":"2.0","id":7,"method":"$/unknown"})";
    // Exactly one byte more than a message may have, matching the length announced in the last
    // row. Once all of it is skipped the server is back at a frame boundary and answers the
    // shutdown.
    std::string refused_body(static_cast<std::size_t>(message_limit) + 1, 'x');
    // The nesting rows count the message's own object as one level: 63 brackets make 64 and are
    // taken, 64 make 65 and are refused. In the row with two lengths the block is refused as a
    // whole, even though the first one is right. In the row with the bad ranges each didChange
    // still publishes diagnostics, but only the first one logs.
    struct Attack {
        const char* what;
        std::string bytes;
        const char* answers;
    } attacks[] = {
        {"params nested 100,000 deep", framed_text(nested(R"({"jsonrpc":"2.0","id":8,"method":"$/unknown","params":)", 100000, "}")),
         "-32700 90:result"},
        {"an id nested 50,000 deep", framed_text(nested(R"({"jsonrpc":"2.0","method":"$/unknown","id":)", 50000, "}")),
         "-32700 90:result"},
        {"nested 65 deep with the message", framed_text(nested(R"({"jsonrpc":"2.0","id":8,"method":"$/unknown","params":)", 64, "}")),
         "-32700 90:result"},
        {"nested 64 deep with the message is taken",
         framed_text(nested(R"({"jsonrpc":"2.0","id":8,"method":"$/unknown","params":)", 63, "}")), "8:-32601 90:result"},
        {"a negative length", "Content-Length: -5\r\n\r\n{}", "-32700 90:result"},
        {"a length that is not a number", "Content-Length: 1e3\r\n\r\n" + unknown, "-32700 90:result"},
        {"LF-only line ends without a length", "Content-Type: x\n\n", "-32700 90:result"},
        {"LF-only line ends", "Content-Length: " + std::to_string(unknown.size()) + "\n\n" + unknown, "7:-32601 90:result"},
        {"a length two bytes short", "Content-Length: 2\r\n\r\n" + unknown, "-32700 -32700 90:result"},
        {"two lengths in one header block, the right one first",
         "Content-Length: " + std::to_string(unknown.size()) + "\r\nContent-Length: 2\r\n\r\n" + unknown, "-32700 90:result"},
        {"a request of JSON-RPC 1.0", framed_text(R"({"jsonrpc":"1.0","id":7,"method":"$/unknown"})"), "7:-32600 90:result"},
        {"a reversed range and a negative position, logged once",
         framed(notification("textDocument/didOpen", {{"textDocument", {{"uri", "untitled:p"}, {"text", "ab\ncd\n"}}}})) +
             framed(notification("textDocument/didChange",
                                 {{"textDocument", {{"uri", "untitled:p"}}},
                                  {"contentChanges", Json::array({{{"range", {{"start", {{"line", 1}, {"character", 1}}},
                                                                              {"end", {{"line", 0}, {"character", 1}}}}},
                                                                   {"text", "x"}}})}})) +
             framed(notification("textDocument/didChange",
                                 {{"textDocument", {{"uri", "untitled:p"}}},
                                  {"contentChanges", Json::array({{{"range", {{"start", {{"line", 0}, {"character", -3}}},
                                                                              {"end", {{"line", 0}, {"character", 0}}}}},
                                                                   {"text", "y"}}})}})),
         "textDocument/publishDiagnostics window/logMessage textDocument/publishDiagnostics textDocument/publishDiagnostics 90:result"},
        {"a bad length among other headers", "Content-Type: x\r\nContent-Length: -1\r\nX: y\r\n\r\n{}" + unknown,
         "-32700 90:result"},
        {"a header line that never ends", "X-Filler: " + std::string(100000, 'a'), "-32700 90:result"},
        {"a length of a terabyte", "Content-Length: 1099511627776\r\n\r\n{}", "window/logMessage -32700"},
        {"a length one over the limit, its bytes skipped", "Content-Length: " + std::to_string(message_limit + 1) + "\r\n\r\n" + refused_body,
         "window/logMessage -32700 90:result"},
    };
    // If the server lost its place in the stream, these two would be read as part of something
    // else and 90:result would be missing from the summary.
    const std::string after = framed(request(90, "shutdown")) + framed(notification("exit"));
    for (const Attack& attack : attacks) {
        std::string bytes = attack.bytes + after;
        // Whole, and in pieces that cut every header.
        for (std::size_t piece : {bytes.size(), bytes.size() < 300000 ? std::size_t{5} : std::size_t{1} << 16}) {
            // A new session for each pass, because the shutdown and exit at the end of the bytes
            // leave the server of no further use.
            Session session;
            // The reply to initialize is left out of sent, so the expected words begin with the
            // answers to the row's own bytes.
            session.answer(initialize_request(true));
            std::vector<Json> sent;
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                for (const Json& message : session.feed(bytes.substr(at, piece)))
                    sent.push_back(message);
            EXPECT_EQ(summary(sent), attack.answers) << attack.what << ", in pieces of " << piece;
            // The server has exited exactly where the shutdown was answered. In the terabyte row
            // the shutdown and exit are swallowed as part of the announced body, so it is still
            // waiting.
            EXPECT_EQ(session.server.exited, std::string(attack.answers).find("90:") != std::string::npos) << attack.what;
            // What stays buffered has to be small even while a refused body streams through or a
            // header line goes on without end; otherwise a client could make the input grow
            // without bound.
            EXPECT_LT(session.server.input.size(), header_limit) << attack.what << ": bytes held";
        }
    }
}

// The characters in range count bytes when utf8 is set and UTF-16 units when not. text may hold
// bytes that are not UTF-8, since the test puts it into the server directly.
struct SyncCase {
    bool utf8;
    std::string text;
    Json range;  // of the change
    std::string inserted;
    std::string result;
    std::string changes = "";  // when not empty, the contentChanges as JSON text instead
};

// Lines and characters count from 0 and the end is not included: range(1, 2, 1, 8) on "  DIRECT"
// covers the six letters of DIRECT.
Json range(int line, int character, int end_line, int end_character)
{
    return Json{{"start", {{"line", line}, {"character", character}}},
                {"end", {{"line", end_line}, {"character", end_character}}}};
}

TEST(LspSync, IncrementalChangesInEitherEncodingClampAndKeepBytes)
{
    // "é" is 2 bytes and 1 UTF-16 unit; "𝄞" 4 bytes and 2 units.
    const std::string clef = "\xF0\x9D\x84\x9E";
    SyncCase cases[] = {
        {true, "ROUTE ABQ-PHX\n  DIRECT\n", range(1, 2, 1, 8), "AIRWAY V1", "ROUTE ABQ-PHX\n  AIRWAY V1\n"},
        {false, "; \xC3\xA9" + clef + "x\n", range(0, 5, 0, 6), "y", "; \xC3\xA9" + clef + "y\n"},
        {true, "; \xC3\xA9" + clef + "x\n", range(0, 8, 0, 9), "y", "; \xC3\xA9" + clef + "y\n"},
        {true, "A\r\nB\r\n", range(0, 99, 0, 99), "Z", "AZ\r\nB\r\n"},       // past the line's end
        {true, "A\nB", range(9, 0, 9, 0), "!", "A\nB!"},                     // past the last line
        {true, "A\nB\nC\n", range(0, 1, 2, 0), "", "AC\n"},                  // across lines
        {true, std::string("N\0L\x80\n", 5), range(0, 1, 0, 2), "u", "NuL\x80\n"},  // a NUL and a byte above 127
        // A lone surrogate is one unit, kept as U+FFFD; the change after it lands where the editor put it.
        {false, "ab\n", nullptr, "", "a\xEF\xBF\xBD" "c\n",
         R"([{"range":{"start":{"line":0,"character":1},"end":{"line":0,"character":1}},"text":"\ud800"},)"
         R"({"range":{"start":{"line":0,"character":2},"end":{"line":0,"character":3}},"text":"c"}])"},
    };
    for (const SyncCase& c : cases) {
        Session session;
        session.answer(initialize_request(c.utf8));
        std::string uri = "untitled:plan";
        // Bytes that are not UTF-8 cannot travel in JSON, so the NUL case opens with what JSON can carry.
        std::string opened = c.text;
        for (char& byte : opened)
            if (static_cast<unsigned char>(byte) == 0x80)
                byte = 'x';
        session.send(notification("textDocument/didOpen",
                                  {{"textDocument", {{"uri", uri}, {"languageId", "kesp"}, {"version", 1}, {"text", opened}}}}));
        session.server.documents[uri].text = c.text;  // the bytes as they stand
        // The line index was built from the text that was opened. It has to be built again after
        // the text is replaced by hand, or positions would be resolved against the old lines.
        index_lines(&session.server.documents[uri]);
        std::string changes = c.changes.empty() ? Json::array({{{"range", c.range}, {"text", c.inserted}}}).dump() : c.changes;
        std::vector<Json> sent = session.feed(framed_text(
            R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri +
            R"(","version":2},"contentChanges":)" + changes + "}}"));
        EXPECT_EQ(session.server.documents[uri].text, c.result) << c.range.dump();
        // One didChange brings one set of diagnostics however many changes it lists, and it
        // carries the version of that didChange.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["method"], "textDocument/publishDiagnostics");
        EXPECT_EQ(sent[0]["params"]["version"], 2);
    }
}

TEST(LspSync, WholeTextChangeAndACloseClearsDiagnostics)
{
    Session session;
    session.answer(initialize_request(true));
    std::string uri = "untitled:plan";
    session.send(notification("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", "x"}}}}));
    // A change without a range replaces the whole text.
    session.send(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                         {"contentChanges", Json::array({{{"text", "ROUTE"}}})}}));
    EXPECT_EQ(session.server.documents[uri].text, "ROUTE");
    std::vector<Json> sent = session.send(notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
    ASSERT_EQ(sent.size(), 1u);
    // An empty list is published on close because the client keeps showing the last list it was
    // sent for a document.
    EXPECT_TRUE(sent[0]["params"]["diagnostics"].empty());
    // count looks without adding an entry, which [] on a standard map would do.
    EXPECT_EQ(session.server.documents.count(uri), 0u);
}

TEST(LspSync, ATenMegabyteDocumentWithBytesAbove127AndNuls)
{
    Session session;
    session.answer(initialize_request(false));
    // The NUL is added as a char because a string literal would end there. One line is 100 bytes:
    // 8 for the start with its two é, 1 for the NUL, 90 x and the line feed.
    std::string line = std::string("; \xC3\xA9t\xC3\xA9 ") + '\0' + std::string(90, 'x') + "\n";
    std::string text;
    while (text.size() < 10 * 1024 * 1024)
        text += line;
    std::string uri = "untitled:big";
    session.send(notification("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}));
    // The text stops growing at 10485800 bytes, which is 104858 lines, so the last one is 104857.
    // Changing it makes the server find a line at the far end of the document.
    std::size_t last = text.size() / line.size() - 1;
    session.send(notification("textDocument/didChange",
                              {{"textDocument", {{"uri", uri}, {"version", 2}}},
                               {"contentChanges", Json::array({{{"range", range(static_cast<int>(last), 2, static_cast<int>(last), 3)},
                                                                {"text", "E"}}})}}));
    // Earlier lines are untouched, so the changed line still starts at last * line.size(). Six
    // bytes are compared: the é of two bytes has become one E, and the second é is still whole.
    EXPECT_EQ(session.server.documents[uri].text.substr(last * line.size(), 6), "; Et\xC3\xA9") << "é, one UTF-16 unit, replaced";
    Json folds = session.answer(request(3, "textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}}));
    EXPECT_TRUE(folds["result"].empty());
    Json edits = session.answer(request(4, "textDocument/formatting", {{"textDocument", {{"uri", uri}}}}));
    EXPECT_TRUE(edits["result"].empty()) << "comments stay as they are";
}

TEST(LspSync, APlanOverTheLimitIsNotKeptAndADiagnosticSaysSo)
{
    Session session;
    session.answer(initialize_request(true));
    std::string uri = "untitled:huge";
    // One byte over the limit. Semicolons make it a single comment line, which needs no escaping
    // inside JSON.
    std::string huge(document_limit + 1, ';');
    auto edit = [&](int version, const Json& change) {
        return framed(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                                              {"contentChanges", Json::array({change})}}));
    };
    // The huge ones written out, not dumped: a slow build takes long over 16 MiB.
    std::string head = R"({"jsonrpc":"2.0","method":"textDocument/)";
    // The steps run in order on one document, and each starts from what the one before left. A
    // refused text is dropped and only its size kept, so the range change of step 2 has nothing to
    // apply to and the refusal stands until a whole text arrives. Step 3 is exactly at the limit
    // and is kept; inserting one byte in step 4 brings it back to huge.size().
    struct Step {
        const char* what;
        std::string message;
        std::size_t refused_size;  // 0: kept
    } steps[] = {
        {"opened over the limit",
         framed_text(head + R"(didOpen","params":{"textDocument":{"uri":")" + uri + R"(","version":1,"text":")" + huge + "\"}}}"),
         huge.size()},
        {"a change to the dropped text cannot be made", edit(2, {{"range", range(0, 0, 0, 0)}, {"text", "x"}}), huge.size()},
        {"the whole text again, at the limit",
         framed_text(head + R"(didChange","params":{"textDocument":{"uri":")" + uri +
                     R"(","version":3},"contentChanges":[{"text":")" + huge.substr(1) + "\"}]}}"),
         0},
        {"a change that brings it over", edit(4, {{"range", range(0, 0, 0, 0)}, {"text", "R"}}), huge.size()},
    };
    for (const Step& step : steps) {
        // Stays null if nothing is published, and its size is then 0, so the assertion for a
        // refused step also catches a missing publication.
        Json diagnostics;
        for (const Json& sent : session.feed(step.message))
            if (sent.value("method", "") == "textDocument/publishDiagnostics")
                diagnostics = sent["params"]["diagnostics"];
        const TextDocument& document = session.server.documents[uri];
        EXPECT_EQ(document.text.empty(), step.refused_size > 0) << step.what;
        EXPECT_EQ(document.refused_size, step.refused_size) << step.what;
        if (step.refused_size > 0) {
            ASSERT_EQ(diagnostics.size(), 1u) << step.what;
            EXPECT_EQ(diagnostics[0]["code"], "too-large");
            EXPECT_EQ(diagnostics[0]["message"], "the plan is too large for the editor: " +
                                                     std::to_string(step.refused_size) +
                                                     " bytes, over 16 MiB; kesp-db lint checks it from the command line");
        } else {
            for (const Json& diagnostic : diagnostics)
                EXPECT_NE(diagnostic["code"], "too-large") << step.what;
        }
    }
    Json symbols = session.answer(request(5, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}));
    EXPECT_EQ(symbols["result"], Json::array()) << "the features see an empty plan";
}

// A plan beside the sample database, opened in a session.
struct SampleFolder {
    TempDir folder;
    SampleFolder()
    {
        SampleDatabase sample = make_sample_database();
        write_file(folder.file("NODES.BIN"), sample.nodes);
        write_file(folder.file("ROUTES.BIN"), sample.routes);
    }
    std::string uri() const { return "file://" + folder.path() + "/plan.txt"; }
};

// Returns the diagnostics published for the opened plan, or null when none were. A plan without
// findings gives an empty list instead, so the two can be told apart.
Json open_plan(Session& session, const std::string& uri, const std::string& text)
{
    for (const Json& sent : session.send(notification(
             "textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}})))
        if (sent.value("method", "") == "textDocument/publishDiagnostics")
            return sent["params"]["diagnostics"];
    return nullptr;
}

TEST(LspDatabase, WithoutOneAnInformationOnLineOneSaysWhereItLooked)
{
    TempDir empty;
    Session session;
    // Neither folder holds a database, so both places the server tries, the plan's own folder and
    // the configured one, have to be named in the message.
    session.answer(initialize_request(true, empty.path() + "/elsewhere"));
    Json diagnostics = open_plan(session, "file://" + empty.path() + "/plan.txt", "ROUTE ABQ-PHX\n");
    ASSERT_EQ(diagnostics.size(), 1u);
    // Severity 3 is Information in the protocol and 1 is Error: having no database is only told,
    // while the damaged one in the next test is an error.
    EXPECT_EQ(diagnostics[0]["severity"], 3);
    EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 0);
    std::string message = diagnostics[0]["message"];
    EXPECT_NE(message.find(empty.path() + " (beside the plan)"), std::string::npos) << message;
    EXPECT_NE(message.find(empty.path() + "/elsewhere"), std::string::npos) << message;
    // Formatting needs no database.
    Json edits = session.answer(request(5, "textDocument/formatting",
                                        {{"textDocument", {{"uri", "file://" + empty.path() + "/plan.txt"}}},
                                         {"options", {{"tabSize", 2}, {"insertSpaces", true}}}}))["result"];
    EXPECT_TRUE(edits.empty());
}

TEST(LspDatabase, ADamagedRoutesFileIsADiagnosticAndFoundAgainWhenRepaired)
{
    SampleFolder sample;
    // Overwrites the good file before the server first looks, leaving NODES.BIN intact.
    write_file(sample.folder.file("ROUTES.BIN"), "short");
    Session session;
    session.answer(initialize_request(true));
    Json diagnostics = open_plan(session, sample.uri(), "ROUTE ABQ-PHX\n");
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0]["severity"], 1);
    EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("ROUTES.BIN"), std::string::npos)
        << diagnostics[0]["message"];
    // The file is repaired while the plan stays open. The next change alone must make the server
    // read it again, without a new didOpen or a restart.
    write_file(sample.folder.file("ROUTES.BIN"), make_sample_database().routes);
    std::vector<Json> sent = session.send(notification(
        "textDocument/didChange", {{"textDocument", {{"uri", sample.uri()}, {"version", 2}}},
                                   {"contentChanges", Json::array({{{"text", "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 10\n"}}})}}));
    ASSERT_EQ(sent.size(), 1u);
    for (const Json& diagnostic : sent[0]["params"]["diagnostics"])
        EXPECT_NE(diagnostic["code"], "database") << diagnostic.dump();
}

TEST(LspFeatures, DiagnosticsAreLintsFindingsWithTheirTokenRanges)
{
    SampleFolder sample;
    Session session;
    session.answer(initialize_request(true));
    Json diagnostics = open_plan(session, sample.uri(), "ROUTE ABQ-PHX\n  DIRECT\n    QQQQ 10\n");
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_EQ(diagnostics[0]["source"], "kesp");
    // Exactly the word QQQQ, after the four spaces of a node line, and not the whole line.
    EXPECT_EQ(diagnostics[0]["range"], range(2, 4, 2, 8));
    EXPECT_EQ(diagnostics[0]["severity"], 1);
}

TEST(LspFeatures, CompletionHoverSymbolsFolds)
{
    SampleFolder sample;
    Session session;
    session.answer(initialize_request(true));
    std::string plan = "ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n    \n  AIRWAY V185\n    SDYT 238\n";
    open_plan(session, sample.uri(), plan);
    auto at = [&](int id, const char* method, int line, int character) {
        return session.answer(request(id, method, {{"textDocument", {{"uri", sample.uri()}}},
                                                    {"position", {{"line", line}, {"character", character}}}}))["result"];
    };
    Json items = at(2, "textDocument/completion", 3, 4)["items"];
    // The keywords offered on a node line are four, so more than 4 entries means that nodes are
    // among them. The letter a at the start of sortText puts those in range before the others in
    // the client's list.
    ASSERT_GT(items.size(), 4u);
    EXPECT_NE(items[0]["detail"].get<std::string>().find("in range"), std::string::npos) << items[0].dump();
    EXPECT_EQ(items[0]["sortText"].get<std::string>()[0], 'a');

    Json airports = at(3, "textDocument/completion", 0, 10)["items"];
    EXPECT_EQ(airports.size(), 25u) << "after ABQ-, the other 25";

    Json hover = at(4, "textDocument/hover", 2, 5);
    ASSERT_TRUE(hover.is_object());
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find("range"), std::string::npos);
    EXPECT_EQ(hover["range"], range(2, 4, 2, 7));
    Json radial = at(5, "textDocument/hover", 5, 10);
    EXPECT_NE(radial["contents"]["value"].get<std::string>().find("stored as 238"), std::string::npos);
    EXPECT_TRUE(at(6, "textDocument/hover", 900, 900).is_null()) << "a position past the end clamps";

    Json symbols = session.answer(request(7, "textDocument/documentSymbol", {{"textDocument", {{"uri", sample.uri()}}}}))["result"];
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0]["name"], "ROUTE ABQ-PHX");
    ASSERT_EQ(symbols[0]["children"].size(), 2u);
    EXPECT_EQ(symbols[0]["children"][1]["name"], "AIRWAY V185");
    Json folds = session.answer(request(8, "textDocument/foldingRange", {{"textDocument", {{"uri", sample.uri()}}}}))["result"];
    // The legs are children in the symbols but get no folds of their own: the single fold runs
    // from the ROUTE line to the last node.
    ASSERT_EQ(folds.size(), 1u);
    EXPECT_EQ(folds[0]["startLine"], 0);
    EXPECT_EQ(folds[0]["endLine"], 5);
}

} // namespace

namespace {

// The markers of a merge: one diagnostic a conflict, with "keep ours" and
// "keep theirs" as its quick fixes, and none for kesp's errors on the marker lines.
TEST(LspFeatures, AConflictIsOneDiagnosticWithKeepOursAndKeepTheirs)
{
    SampleFolder sample;
    Session session;
    session.answer(initialize_request(true));
    const std::string side = "ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n";
    const std::string text = "; merged\n<<<<<<< ours ABQ-PHX\n" + side + "=======\n" + side +
                             ">>>>>>> theirs ABQ-PHX\n";
    Json diagnostics = open_plan(session, sample.uri(), text);
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["code"], "merge-conflict");
    EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 1);
    // An empty range on the marker's line is enough to be offered the actions. The diagnostics go
    // back in the context, as an editor sends them.
    Json actions = session.answer(request(
        7, "textDocument/codeAction",
        {{"textDocument", {{"uri", sample.uri()}}},
         {"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}},
         {"context", {{"diagnostics", diagnostics}}}}))["result"];
    std::vector<std::string> titles;
    for (const Json& action : actions)
        titles.push_back(action["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"keep ours", "keep theirs"})) << actions.dump();
}

} // namespace

// The language server's diagnostics are kesp-db lint's findings: each plan of
// a corpus, faulty ones included, is opened in the server beside a database
// and linted by the real kesp-db in the same folder; both must give the same
// findings at the same places, with the same texts, severities and codes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "companion/lsp/json_rpc.h"
#include "companion/lsp/lsp_server.h"
#include "support/fixtures.h"
#include "support/lsp_frames.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// One finding as both sides can say it: 0-based line, byte columns.
struct Place {
    int line;
    // Columns count bytes from 0, and the end column is one past the last byte covered, so a
    // finding on a whole line of 9 bytes runs from 0 to 9.
    int first;
    int end;
    int severity;  // LSP's: 1 error, 2 warning
    std::string code;
    std::string message;
};

// EXPECT_EQ on two vectors of Place compares element by element through this operator, so both
// sides must also list their findings in the same order. A field added to Place has to be added
// here too, or a difference in it would pass unnoticed.
bool operator==(const Place& a, const Place& b)
{
    return a.line == b.line && a.first == b.first && a.end == b.end && a.severity == b.severity &&
           a.code == b.code && a.message == b.message;
}

// GoogleTest prints a Place through this operator when a comparison fails. It is found by
// argument-dependent lookup, so it has to stay in the namespace of Place.
std::ostream& operator<<(std::ostream& out, const Place& p)
{
    return out << p.line << ':' << p.first << '-' << p.end << " sev " << p.severity << " [" << p.code << "] "
               << p.message;
}

// The byte length of line `line` (from 0) of `text`, without its CR LF or LF.
int line_length(const std::string& text, int line)
{
    std::size_t at = 0;
    // Each step moves just past one line feed; a text with fewer lines leaves npos, which ends the
    // walk early.
    for (int l = 0; l < line && at != std::string::npos; ++l) {
        at = text.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    // A line beyond the last counts as 0 bytes long. After a final line feed, the position equals
    // text.size() and passes this test, and the code below gives 0 as well.
    if (at == std::string::npos || at > text.size())
        return 0;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    // The first condition keeps the look back inside this line: for an empty first line, end is 0
    // and end - 1 would wrap round. In "; plan\r\n" the line feed is at 7, the carriage return is
    // dropped, and the length is 6.
    if (end > at && text[end - 1] == '\r')
        --end;
    return static_cast<int>(end - at);
}

// What `kesp-db lint --format=json plan.txt` says, one JSON object a line,
// in the server's terms: a finding with no token covers its whole line.
std::vector<Place> lint_places(const std::string& folder, const std::string& text, int* status)
{
    // The program runs inside the folder, since plan.txt is named relative to it; the caller must
    // have written the plan there first, with the same text as it passes here.
    RunResult linted = run_program(built_program("kesp-db"), {"lint", "--format=json", "plan.txt"}, folder);
    *status = linted.status;
    std::vector<Place> places;
    std::istringstream lines(linted.out);
    std::string line;
    while (std::getline(lines, line)) {
        Json finding = Json::parse(line);
        int at = std::max(0, finding["line"].get<int>() - 1);
        int first = finding["column"].get<int>() - 1;
        int end = finding["end_column"].get<int>() - 1;
        // Both columns at 1 in the output mean that no token was named. The range is widened to
        // the line's length, because the server's range for such a finding is expected to cover
        // the line; on an empty line it stays 0 to 0.
        if (first == 0 && end == 0)
            end = line_length(text, at);
        places.push_back({at, first, end, finding["severity"] == "error" ? 1 : 2, finding["code"].get<std::string>(),
                          finding["message"].get<std::string>()});
    }
    return places;
}

Json message(const std::string& method, const Json& params, int id = 0)
{
    Json json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    // An id of 0 stands for a notification, which in JSON-RPC carries no id and gets no reply.
    if (id != 0)
        json["id"] = id;
    return json;
}

// The diagnostics the server publishes when the plan is opened; UTF-8
// positions, so that its columns are lint's byte columns.
std::vector<Place> server_places(const std::string& folder, const std::string& text)
{
    // A new server for each plan keeps documents and settings of one case out of the next. The
    // three messages go in as one run of bytes, initialize first, as the protocol requires.
    LanguageServer server;
    start_server(&server, false);
    std::string bytes =
        frame_message(message("initialize",
                              {{"capabilities", {{"general", {{"positionEncodings", Json::array({"utf-8"})}}}}}}, 1)) +
        frame_message(message("initialized", Json::object())) +
        frame_message(message("textDocument/didOpen",
                              {{"textDocument",
                                {{"uri", "file://" + folder + "/plan.txt"}, {"languageId", "kesp"}, {"version", 1},
                                 {"text", text}}}}));
    feed_server(&server, bytes.data(), bytes.size());
    std::vector<Place> places;
    std::string body;
    int published = 0;
    // The reply to initialize comes out of the same output; it has no method, so the default empty
    // string makes the loop pass over it.
    while (take_frame(&server.output, &body) == FrameResult::message) {
        Json sent = Json::parse(body);
        if (sent.value("method", "") != "textDocument/publishDiagnostics")
            continue;
        ++published;
        for (const Json& d : sent["params"]["diagnostics"]) {
            EXPECT_EQ(d["source"], "kesp");
            const Json& range = d["range"];
            // Place keeps one line number, so a range ending on another line would lose that fact
            // in the comparison; it is checked here instead.
            EXPECT_EQ(range["start"]["line"], range["end"]["line"]) << "a finding stays on its line";
            places.push_back({range["start"]["line"].get<int>(), range["start"]["character"].get<int>(),
                              range["end"]["character"].get<int>(), d["severity"].get<int>(),
                              d["code"].get<std::string>(), d["message"].get<std::string>()});
        }
    }
    // With no publish at all, the empty list would still equal lint's for a plan without findings,
    // so the count is checked as well.
    EXPECT_EQ(published, 1);
    return places;
}

// The codes of `places`, in order, space-separated.
std::string codes_of(const std::vector<Place>& places)
{
    std::string codes;
    for (const Place& place : places)
        codes += (codes.empty() ? "" : " ") + place.code;
    return codes;
}

// Each plan is checked twice: lint's codes against the expected list, so that both sides agreeing
// on too little still fails, then the server's findings against lint's in every field.
TEST(LspAgreesWithLint, OnACorpusOfPlans)
{
    // The comment line is 141 bytes before its line feed; in the node line, 130 spaces put the
    // semicolon at byte column 135.
    const std::string long_comment = ";" + std::string(140, 'x') + "\n";
    const std::string long_node_line = "TCC 2" + std::string(130, ' ') + "; far out\n";
    struct Case {
        const char* what;
        std::string plan;
        const char* codes;  // what lint finds, so that the corpus covers what it says it does
    } cases[] = {
        {"a clean plan", "; a comment\nROUTE ABQ ATL\n  DIRECT\n    TCC 2\n    ZUN 4\n  AIRWAY V12\n    ABQ 90\n", ""},
        {"unknown nodes, one with closest names (as its notes)", "ROUTE ABQ ATL\nDIRECT\nTCX 2\nNOPE 2\n",
         "unknown-node unknown-node"},
        {"bad radials", "ROUTE ABQ ATL\nDIRECT\nTCC 360\nTCC 3\nTCC 9X\nTCC 1000\nTCC\nABQ-91\nABQ -91\n",
         "radial-out-of-range odd-radial invalid-radial token-too-long missing-token dash-before-radial odd-radial "
         "dash-before-radial odd-radial"},
        {"range gaps", "ROUTE ABQ ATL\nDIRECT\nABQ 2\nFAR 4\nZUN 6\n", "out-of-vor-range out-of-vor-range"},
        {"ignored words on each kind of line",
         "ROUTE ABQ ATL VIA\nDIRECT ZUN 2\nTCC 2 ZUN\nAIRWAY V1 X\nABQ 4\nREPORT ABQ ATL NOW\n",
         "ignored-words ignored-words ignored-words ignored-words ignored-words"},
        {"long lines, one read by kesp as a line of its own", long_comment + long_node_line + "ROUTE ABQ ATL\nDIRECT\n" + long_node_line,
         "long-line expected-route-or-report long-line long-line"},
        {"CR LF line ends", "; plan\r\nROUTE ABQ ATL\r\nDIRECT\r\nTCC 3\r\nNOPE 2\r\nROUTE ABQ TCC\r\n",
         "odd-radial unknown-node destination-not-primary no-legs"},
        {"a byte-order mark that makes a comment a word", "\xEF\xBB\xBF; plan\nROUTE ABQ ATL\nDIRECT\nTCC 3\n",
         "byte-order-mark expected-route-or-report odd-radial"},
        {"a byte-order mark before ROUTE", "\xEF\xBB\xBFROUTE ABQ ATL\nDIRECT\nTCC 2\n",
         "byte-order-mark expected-route-or-report"},
        {"several errors in one block", "ROUTE ABQ ATL\nDIRECT\nNOPE 2\nTCC 360\nTCC 4\nTCC 1000\nFAR 6\n",
         "unknown-node radial-out-of-range token-too-long out-of-vor-range"},
        {"header errors, each costing only its line",
         "ROUTE ABQ\nDIRECT\nNOPE 2\nROUTE ABQ XXX\nROUTE ABQ ABQ\nROUTE BOS\nROUTE ABQ ATL\nAIRWAY\nAIRWAY TOOLONG\n"
         "DIRECT\nPLAIN 2\n",
         "missing-token unknown-node destination-not-primary no-legs same-airport no-legs missing-token no-legs "
         "missing-token leg-without-nodes token-too-long unknown-node unknown-node"},
        {"REPORT lines", "REPORT ABQ ATL\nREPORT ABQ ORD\nREPORT ABQ XXX\nREPORT ABQ ABQ\nREPORT ABQ\nREPORT ABQ ATL NOW\n",
         "unknown-airport same-airport missing-token ignored-words"},
        {"a leg with no nodes, and a pair filed twice",
         "ROUTE ABQ ATL\nDIRECT\nROUTE ABQ ATL\nDIRECT\nTCC 2\nROUTE ATL ABQ\nDIRECT\nZUN 2\n",
         "leg-without-nodes filed-twice"},
        {"no line end at the end", "ROUTE ABQ ATL\nDIRECT\nNOPE 2", "unknown-node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        write_file(folder.file("plan.txt"), c.plan);
        // The exit status is not compared; it is shown when the codes differ, to help tell a
        // failed run from a wrong finding.
        int status = 0;
        std::vector<Place> linted = lint_places(folder.path(), c.plan, &status);
        EXPECT_EQ(codes_of(linted), c.codes) << "lint status " << status;
        EXPECT_EQ(server_places(folder.path(), c.plan), linted);
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), full_routes_bin()) << "neither side files the plan";
    }
}

} // namespace

// Every edit a tool proposes keeps what the user wrote: over random plans,
// each fix that lint or the language server offers changes only lines of its
// own block (and for a chain only node lines), removes the finding it fixes,
// brings no new error, and leaves what kesp files for every other pair as it
// was (a safe fix: everything kesp files and says). fmt files alike and is
// idempotent.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "companion/lsp/json_rpc.h"
#include "companion/lsp/lsp_server.h"
#include "companion/check/plan_format.h"
#include "companion/check/plan_lint.h"
#include "companion/store/sample_database.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_store.h"
#include "plan/plan_reader.h"
#include "support/fixtures.h"
#include "support/lsp_frames.h"
#include "support/memory_platform.h"
#include "support/sample_filing.h"
#include "support/random_plan.h"
#include "support/temp_dir.h"

namespace {

constexpr int plans_checked = plans_to_check(300, 30);

enum class Kind { blank, comment, route, report, leg, node };

// How kesp reads a line, by its first word.
Kind kind_of(const std::string& line)
{
    std::size_t at = line.find_first_not_of(" \t,-\r");
    if (at == std::string::npos)
        return Kind::blank;
    if (line[at] == ';')
        return Kind::comment;
    std::string word;
    for (std::size_t i = at; i < line.size() && line.find_first_of(" \t,-\r", i) != i; ++i)
        word += static_cast<char>(line[i] >= 'a' && line[i] <= 'z' ? line[i] - 'a' + 'A' : line[i]);
    if (word.rfind("ROUTE", 0) == 0)
        return Kind::route;
    if (word.rfind("REPORT", 0) == 0)
        return Kind::report;
    if (word == "DIRECT" || word.rfind("AIRWAY", 0) == 0)
        return Kind::leg;
    return Kind::node;
}

// The block each line (from 0) belongs to: how many ROUTE and REPORT lines stand at or before it.
std::vector<int> blocks_of(const std::vector<std::string>& lines)
{
    std::vector<int> blocks;
    int block = 0;
    for (const std::string& line : lines) {
        Kind kind = kind_of(line);
        block += kind == Kind::route || kind == Kind::report;
        blocks.push_back(block);
    }
    return blocks;
}

// One replacement, from (line, column) to (end line, end column); lines from 0.
struct Edit {
    std::size_t line;
    std::size_t column;
    std::size_t end_line;
    std::size_t end_column;
    std::string text;
};

struct Proposed {
    std::string source;  // "lint" or "server"
    std::string code;
    std::string message;
    std::size_t line;  // of the finding, from 0
    bool safe;
    std::string title;
    std::vector<Edit> edits;
};

std::size_t offset_of(const std::vector<std::string>& lines, std::size_t line, std::size_t column)
{
    std::size_t at = 0;
    for (std::size_t l = 0; l < line && l < lines.size(); ++l)
        at += lines[l].size() + 1;
    return at + column;
}

// The text with the edits applied; "" and *ok false when they overlap or leave the text.
std::string applied(const std::string& text, std::vector<Edit> edits, bool* ok)
{
    std::vector<std::string> lines = physical_lines(text);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const Edit& edit : edits)
        ranges.push_back({offset_of(lines, edit.line, edit.column), offset_of(lines, edit.end_line, edit.end_column)});
    std::vector<std::size_t> order(edits.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ranges[a] < ranges[b]; });
    *ok = true;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto& range = ranges[order[k]];
        if (range.first > range.second || range.second > text.size())
            *ok = false;
        if (k > 0 && ranges[order[k - 1]].second > range.first)
            *ok = false;
    }
    if (!*ok)
        return "";
    std::string result = text;
    for (auto k = order.rbegin(); k != order.rend(); ++k)
        result.replace(ranges[*k].first, ranges[*k].second - ranges[*k].first, edits[*k].text);
    return result;
}

std::vector<Proposed> lint_fixes(const std::string& plan)
{
    load_sample();
    std::vector<Proposed> proposed;
    for (const Finding& finding : lint_plan_text(plan)) {
        // Each finding is of its kind's severity, and no fix is surer than its kind says.
        const FindingKindEntry& kind = finding_kind(finding.kind);
        EXPECT_EQ(finding.severity, kind.severity) << kind.code << " in\n" << plan;
        for (const Fix& fix : finding.fixes) {
            EXPECT_NE(fix.applicability, Applicability::none) << kind.code << ": " << fix.title;
            EXPECT_LE(fix.applicability, kind.fixes) << kind.code << ": " << fix.title << " in\n" << plan;
            Proposed p{"lint", finding_code(finding.kind), finding.message, finding.span.line == 0 ? 0 : finding.span.line - 1,
                       fix.applicability == Applicability::safe, fix.title, {}};
            for (const TextEdit& edit : fix.edits) {
                std::size_t line = edit.span.line - 1;
                p.edits.push_back({line, edit.span.first_column, edit.end_line == 0 ? line : edit.end_line - 1,
                                   edit.span.end_column, edit.replacement});
            }
            proposed.push_back(p);
        }
    }
    return proposed;
}

Json message(const std::string& method, const Json& params, int id = 0)
{
    Json json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    if (id != 0)
        json["id"] = id;
    return json;
}

// Every code action the server offers over the whole plan, in UTF-8 positions.
std::vector<Proposed> server_fixes(const std::string& folder, const std::string& plan)
{
    std::string uri = "file://" + folder + "/plan.txt";
    std::size_t last_line = physical_lines(plan).size();
    LanguageServer server;
    start_server(&server, false);
    std::string bytes =
        frame_message(message("initialize",
                              {{"capabilities", {{"general", {{"positionEncodings", Json::array({"utf-8"})}}}}}}, 1)) +
        frame_message(message("initialized", Json::object())) +
        frame_message(message("textDocument/didOpen",
                              {{"textDocument", {{"uri", uri}, {"languageId", "kesp"}, {"version", 1}, {"text", plan}}}})) +
        frame_message(message("textDocument/codeAction",
                              {{"textDocument", {{"uri", uri}}},
                               {"range", {{"start", {{"line", 0}, {"character", 0}}},
                                          {"end", {{"line", last_line}, {"character", 0}}}}},
                               {"context", {{"diagnostics", Json::array()}}}},
                              2));
    feed_server(&server, bytes.data(), bytes.size());
    std::vector<Proposed> proposed;
    std::string body;
    while (take_frame(&server.output, &body) == FrameResult::message) {
        Json sent = Json::parse(body);
        if (!sent.contains("id") || sent["id"] != 2)
            continue;
        for (const Json& action : sent["result"]) {
            Proposed p{"server", "", "", 0, action.value("isPreferred", false), action["title"], {}};
            if (action.contains("diagnostics") && !action["diagnostics"].empty()) {
                const Json& d = action["diagnostics"][0];
                p.code = d.value("code", "");
                p.message = d.value("message", "");
                p.line = d["range"]["start"]["line"];
            }
            for (const Json& edit : action["edit"]["changes"][uri]) {
                const Json& range = edit["range"];
                p.edits.push_back({range["start"]["line"], range["start"]["character"], range["end"]["line"],
                                   range["end"]["character"], edit["newText"]});
            }
            proposed.push_back(p);
        }
    }
    return proposed;
}

// (code, message) of each finding, errors alone when `errors_only`.
// An error's message without the pair of its flight ("leg 2 of flight ABQ-XXX
// has no nodes!"): lint reads on after a bad pair, and a fix that mends the
// pair renames the errors of its block, which stay the same errors.
std::string without_pair(const std::string& message)
{
    std::size_t at = message.find("flight ");
    if (at == std::string::npos)
        return message;
    std::size_t end = message.find(' ', at + 7);
    return message.substr(0, at + 7) + "?" + (end == std::string::npos ? "" : message.substr(end));
}

// An error's own words, kesp's: where lint names a likely cause first, a fix
// elsewhere may settle it or unsettle it, and the error stays the same.
std::string kesp_words(const Finding& finding)
{
    if (finding.kesp_words_at == 0)
        return finding.message;
    return finding.message.substr(finding.kesp_words_at, finding.message.size() - finding.kesp_words_at - 1);
}

std::multiset<std::pair<std::string, std::string>> findings_of(const std::string& plan, bool errors_only)
{
    load_sample();
    std::multiset<std::pair<std::string, std::string>> found;
    for (const Finding& finding : lint_plan_text(plan, no_chain_fix))
        if (!errors_only || finding.severity == Severity::error)
            found.insert({finding_code(finding.kind), errors_only ? without_pair(kesp_words(finding)) : finding.message});
    return found;
}

// The pair on the ROUTE line that opens `block`, or (-1, -1).
std::pair<int, int> pair_of_block(const std::vector<std::string>& lines, const std::vector<int>& blocks, int block)
{
    for (std::size_t l = 0; l < lines.size(); ++l)
        if (blocks[l] == block && kind_of(lines[l]) == Kind::route) {
            std::string upper = lines[l];
            for (char& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            std::size_t at = upper.find("ROUTE") + 5;
            std::string words[2];
            for (std::string& word : words) {
                at = upper.find_first_not_of(" \t,-", at);
                if (at == std::string::npos)
                    return {-1, -1};
                std::size_t end = upper.find_first_of(" \t,-\r", at);
                word = upper.substr(at, end - at);
                at = end;
            }
            return {find_primary(words[0].c_str()), find_primary(words[1].c_str())};
        }
    return {-1, -1};
}

// What one proposed fix may and may not do to `plan`; a failure says why.
void check_fix(const std::string& plan, const Proposed& fix, int* chains)
{
    SCOPED_TRACE(fix.source + " fix \"" + fix.title + "\" for [" + fix.code + "] " + fix.message + "\nplan:\n" + plan);
    std::vector<std::string> lines = physical_lines(plan);
    std::vector<int> blocks = blocks_of(lines);
    bool ok = false;
    std::string fixed = applied(plan, fix.edits, &ok);
    ASSERT_TRUE(ok) << "edits inside the plan, none overlapping";
    bool chain = fix.code == "out-of-vor-range";
    *chains += chain;
    int block = blocks[std::min(fix.line, lines.size() - 1)];
    for (const Edit& edit : fix.edits) {
        std::size_t last = edit.end_column == 0 && edit.end_line > edit.line ? edit.end_line - 1 : edit.end_line;
        bool insertion = edit.line == edit.end_line && edit.column == edit.end_column;
        for (std::size_t l = edit.line; !insertion && l <= last && l < lines.size(); ++l) {
            EXPECT_EQ(blocks[l], block) << "line " << l + 1 << " is another block's";
            Kind kind = kind_of(lines[l]);
            EXPECT_NE(kind, Kind::comment) << "line " << l + 1 << " is a comment";
            EXPECT_NE(kind, Kind::blank) << "line " << l + 1 << " is blank";
            if (chain) {
                EXPECT_EQ(kind, Kind::node) << "a chain takes node lines only: line " << l + 1;
            }
        }
        if (!chain)
            continue;
        for (const std::string& added : physical_lines(edit.text)) {
            if (!added.empty()) {
                EXPECT_EQ(kind_of(added), Kind::node) << "a chain adds node lines only: " << added;
            }
        }
    }
    auto before = findings_of(plan, false);
    auto after = findings_of(fixed, false);
    EXPECT_LT(after.count({fix.code, fix.message}), before.count({fix.code, fix.message})) << "its finding is gone";
    // An error the fixed one hid on its own line (kesp reads a line up to its
    // first error) was there all along; any other is new.
    auto errors_before = findings_of(plan, true);
    load_sample();
    for (const Finding& finding : lint_plan_text(fixed, no_chain_fix)) {
        if (finding.severity != Severity::error || errors_before.count({finding_code(finding.kind), without_pair(kesp_words(finding))}) > 0)
            continue;
        bool hidden_on_its_line = !chain && finding.span.line == fix.line + 1;
        EXPECT_TRUE(hidden_on_its_line) << "new error: " << finding.message << "\nfixed:\n" << fixed;
    }

    Filing filed_before = file_with_kesp(plan);
    Filing filed_after = file_with_kesp(fixed);
    if (fix.safe) {
        EXPECT_EQ(filed_after.status, filed_before.status);
        EXPECT_EQ(filed_after.out, filed_before.out);
        EXPECT_EQ(filed_after.err, filed_before.err);
        EXPECT_EQ(filed_after.routes, filed_before.routes) << "a safe fix keeps what kesp files";
        return;
    }
    if (filed_before.status != 0)
        return;
    ASSERT_EQ(filed_after.status, 0) << filed_after.err;
    std::pair<int, int> own = pair_of_block(lines, blocks, block);
    auto pairs_before = stored_pairs(filed_before.routes);
    auto pairs_after = stored_pairs(filed_after.routes);
    for (const auto& stored : pairs_before) {
        const std::pair<int, int>& pair = stored.first;
        bool own_pair = pair == own || pair == std::make_pair(own.second, own.first);
        if (!own_pair) {
            EXPECT_EQ(pairs_after[pair], stored.second) << "pair " << pair.first << "-" << pair.second;
        }
    }
}

TEST(EditProperty, EveryFixLintOrTheServerOffersOnRandomPlans)
{
    std::vector<std::string> names = sample_names();
    TempDir folder;
    write_file(folder.file("NODES.BIN"), sample().nodes);
    write_file(folder.file("ROUTES.BIN"), sample().routes);
    std::mt19937 random(20261225);
    int fixes = 0;
    int chains = 0;
    const int plans = plans_checked;
    for (int trial = 0; trial < plans; ++trial) {
        std::string plan = random_plan(random, names);
        std::vector<Proposed> proposed = lint_fixes(plan);
        std::vector<Proposed> offered = server_fixes(folder.path(), plan);
        EXPECT_EQ(offered.size(), proposed.size()) << "the server offers lint's fixes:\n" << plan;
        proposed.insert(proposed.end(), offered.begin(), offered.end());
        for (const Proposed& fix : proposed) {
            ++fixes;
            check_fix(plan, fix, &chains);
            if (HasFailure())
                return;
        }
    }
    // The generator reaches what it is for.
    EXPECT_GT(fixes, plans);
    EXPECT_GT(chains, plans / 30);
    std::printf("%d plans, %d fixes checked, %d of them chains\n", plans, fixes, chains);
}

// The chain bridges one run of stretches out of range inside its leg: the
// run's two end nodes keep their lines, the node lines between them go, the
// comment among them stays, and the chain comes in with the plan's line ends.
TEST(EditProperty, AChainTakesOnlyTheNodeLinesBetweenTheEndsOfItsRun)
{
    load_sample();
    const std::string plan = "ROUTE LAX-SFO\r\n  DIRECT\r\n    ZDV 320\r\n  AIRWAY J42\r\n    ABQ 2\r\n"
                             "    ; keep me\r\n    ATL 2\r\n    LZZ 308\r\n  AIRWAY J5\r\n    PRF 246\r\n";
    std::vector<Proposed> fixes = lint_fixes(plan);
    std::vector<std::string> fixed;
    for (const Proposed& fix : fixes) {
        if (fix.code != "out-of-vor-range")
            continue;
        EXPECT_FALSE(fix.safe);
        bool ok = false;
        fixed.push_back(applied(plan, fix.edits, &ok));
        EXPECT_TRUE(ok);
    }
    // ZDV to ABQ crosses from one leg to the next: no chain is offered for it;
    // ABQ-ATL and ATL-LZZ are one run, and both findings offer its chain.
    const std::string bridged = "ROUTE LAX-SFO\r\n  DIRECT\r\n    ZDV 320\r\n  AIRWAY J42\r\n    ABQ 2\r\n"
                                "    ; keep me\r\n    ASJ 278\r\n    ZFY 280\r\n    ED 288\r\n    LZZ 308\r\n"
                                "  AIRWAY J5\r\n    PRF 246\r\n";
    EXPECT_EQ(fixed, (std::vector<std::string>{bridged, bridged}));
    // A run that starts and ends at the same node has no chain.
    for (const Proposed& fix : lint_fixes("ROUTE LAS-SEA\nDIRECT\nLAS 34\nZDV 320\nLAS 34\n"))
        EXPECT_NE(fix.code, "out-of-vor-range") << fix.title;
}

TEST(EditProperty, FmtFilesAlikeAndIsIdempotentOnRandomPlans)
{
    std::vector<std::string> names = sample_names();
    std::mt19937 random(1225);
    for (int trial = 0; trial < 500; ++trial) {
        std::string plan = random_plan(random, names);
        std::string formatted = format_plan(plan);
        SCOPED_TRACE("plan:\n" + plan + "\nformatted:\n" + formatted);
        EXPECT_EQ(format_plan(formatted), formatted) << "idempotent";
        EXPECT_EQ(plan_is_formatted(plan), formatted == plan);
        EXPECT_TRUE(plan_is_formatted(formatted));
        Filing before = file_with_kesp(plan);
        Filing after = file_with_kesp(formatted);
        EXPECT_EQ(after.status, before.status);
        EXPECT_EQ(after.out, before.out);
        EXPECT_EQ(after.err, before.err);
        EXPECT_EQ(after.routes, before.routes);
        if (HasFailure())
            return;
    }
}

} // namespace

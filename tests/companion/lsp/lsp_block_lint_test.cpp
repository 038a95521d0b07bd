// The language server lints a changed plan block by block: after every
// change, what it publishes is byte for byte what a fresh server publishes
// for the same text from one lint of the whole plan, with the same quick
// fixes. Over random plans and random changes anywhere (blocks split and
// joined, ROUTE and REPORT lines made and unmade, long lines, CR LF), on
// databases with routes, without, with damaged entries, with a shared
// record (where the server lints the whole plan), and one a few bytes short
// of full (where a filing fits by what the blocks above filed).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "companion/lsp/json_rpc.h"
#include "companion/lsp/lsp_server.h"
#include "companion/store/sample_database.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_store.h"
#include "support/fixtures.h"
#include "support/lsp_frames.h"
#include "support/random_plan.h"
#include "support/temp_dir.h"

namespace {

Json message(const std::string& method, const Json& params, int id = 0)
{
    Json json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    if (id != 0)
        json["id"] = id;
    return json;
}

// A server fed whole messages; the bodies it sends.
struct Session {
    LanguageServer server;
    Session(bool utf8, bool whole)
    {
        start_server(&server, false);
        server.whole_plan_lint = whole;
        Json capabilities = Json::object();
        if (utf8)
            capabilities["general"]["positionEncodings"] = Json::array({"utf-8"});
        send(message("initialize", {{"capabilities", capabilities}}, 1));
    }
    std::vector<std::string> send(const Json& json)
    {
        std::string bytes = frame_message(json);
        feed_server(&server, bytes.data(), bytes.size());
        std::vector<std::string> bodies;
        std::string body;
        while (take_frame(&server.output, &body) == FrameResult::message)
            bodies.push_back(body);
        return bodies;
    }
};

Json open_message(const std::string& uri, const std::string& text, std::int64_t version)
{
    return message("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "kesp"}, {"version", version}, {"text", text}}}});
}

Json actions_message(const std::string& uri, int first, int last)
{
    return message("textDocument/codeAction",
                   {{"textDocument", {{"uri", uri}}},
                    {"range", {{"start", {{"line", first}, {"character", 0}}}, {"end", {{"line", last}, {"character", 0}}}}},
                    {"context", {{"diagnostics", Json::array()}}}},
                   9);
}

// ROUTES.BIN with the entries of some pairs (ATL-BOS among them) pointing past the data.
std::string with_damaged_pairs(std::string routes)
{
    for (int a = 0; a < 26; ++a)
        for (int b = 0; b < 26; ++b)
            if (a != b && (a + b) % 3 == 0) {
                std::size_t at = 2 * (26 * static_cast<std::size_t>(a) + static_cast<std::size_t>(b));
                routes[at] = static_cast<char>(0xF0);
                routes[at + 1] = static_cast<char>(0xFF);
            }
    return routes;
}

// What a fresh server linting whole publishes for `text`, and its answer to `actions`.
std::vector<std::string> fresh_answers(bool utf8, const std::string& uri, const std::string& text,
                                       std::int64_t version, const Json& actions)
{
    Session fresh(utf8, true);
    std::vector<std::string> answers = fresh.send(open_message(uri, text, version));
    for (const std::string& answer : fresh.send(actions))
        answers.push_back(answer);
    return answers;
}

// Where two lists of answers first differ, told briefly: a publish is long.
std::string first_difference(const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    if (got.size() != expected.size())
        return std::to_string(got.size()) + " answers, not " + std::to_string(expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (got[k] == expected[k])
            continue;
        Json a = Json::parse(got[k]);
        Json b = Json::parse(expected[k]);
        const Json& listed = a.contains("params") ? a["params"]["diagnostics"] : a["result"];
        const Json& wanted = b.contains("params") ? b["params"]["diagnostics"] : b["result"];
        if (!listed.is_array() || !wanted.is_array())
            return "answer " + std::to_string(k) + ": " + got[k].substr(0, 300) + "\n not " + expected[k].substr(0, 300);
        for (std::size_t i = 0; i < std::max(listed.size(), wanted.size()); ++i)
            if (i >= listed.size() || i >= wanted.size() || listed[i] != wanted[i])
                return "answer " + std::to_string(k) + " item " + std::to_string(i) + ": " +
                       (i < listed.size() ? listed[i].dump() : "none") + "\n not " +
                       (i < wanted.size() ? wanted[i].dump() : "none");
        return "answer " + std::to_string(k) + " differs in its bytes only";
    }
    return "";
}

const char* const insertions[] = {
    "X", "Q", "2", " ", "-", ",", ";", "\n", "\r\n", "\r", "é", "ROUTE ", "REPORT ", "ROUTE ABQ ATL\n",
    "ROUTE ATL-ABQ\n  DIRECT\n    TCC 2\n", "REPORT ABQ ATL\n", "  DIRECT\n", "  AIRWAY V12\n", "    TCC 3\n",
    "    NOPE 2\n", "\n\n", "\x1A",
};

// A random change of `text`: its range and new text, as a client sends it.
Json random_change(std::mt19937& random, const std::string& text)
{
    auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    int line = below(lines);
    int character = below(12) == 0 ? below(200) : below(12);
    int end_line = line;
    int end_character = character;
    int kind = below(10);
    if (kind < 3) {
        end_character = character + 1 + below(4);  // a few characters replaced or deleted
    } else if (kind < 5) {
        end_line = line + 1 + below(6);  // lines deleted or joined
        end_character = below(6);
    }
    std::string inserted;
    if (kind != 4) {
        int pick = below(static_cast<int>(sizeof insertions / sizeof insertions[0]));
        inserted = insertions[pick];
        if (std::string(inserted) == "\x1A" && below(4) != 0)
            inserted = "Z";  // now and then only: it ends the plan
        if (below(15) == 0)
            inserted = std::string(static_cast<std::size_t>(120 + below(20)), 'x');  // a long line
        if (below(60) == 0)
            inserted = "ROUTE ABQ ATL" + std::string(static_cast<std::size_t>(120 + below(20)), ' ') + "VIA\n";
    }
    return Json{{"range", {{"start", {{"line", line}, {"character", character}}},
                           {"end", {{"line", end_line}, {"character", end_character}}}}},
                {"text", inserted}};
}

// A block kesp files, on a pair of four airports (so that pairs come again),
// now and then with a REPORT line of such a pair after it.
std::string filed_block(std::mt19937& random, const std::vector<std::string>& names)
{
    auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const char* const airports[] = {"ABQ", "ATL", "BOS", "CLE"};
    int a = below(4);
    int b = (a + 1 + below(3)) % 4;
    std::string block = std::string("ROUTE ") + airports[a] + (below(2) == 0 ? "-" : " ") + airports[b] + "\n  DIRECT\n";
    for (int n = 0, nodes = 1 + below(3); n < nodes; ++n)
        block += "    " + names[static_cast<std::size_t>(below(static_cast<int>(names.size())))] + " " +
                 std::to_string(2 * below(180)) + "\n";
    if (below(2) == 0)
        block += std::string("REPORT ") + airports[below(4)] + "-" + airports[below(4)] + "\n";
    return block;
}

struct Setting {
    const char* what;
    std::string routes;  // ROUTES.BIN
};

// ROUTES.BIN whose first pair's entries point at the second pair's record too.
std::string with_a_shared_record(std::string routes)
{
    routes[2 * 1] = routes[2 * 2];
    routes[2 * 1 + 1] = routes[2 * 2 + 1];
    routes[2 * 26] = routes[2 * 2];
    routes[2 * 26 + 1] = routes[2 * 2 + 1];
    return routes;
}

// ROUTES.BIN a few bytes short of full, as a simulator's is: a long route
// for every pair but those among ABQ, ATL, BOS and CLE (which filed_block
// files), so that a filing fits or not by what was filed and replaced above it.
std::string nearly_full_routes_bin()
{
    const char* const open[] = {"ABQ", "ATL", "BOS", "CLE"};
    auto is_open = [&](int k) { return std::find(std::begin(open), std::end(open), std::string(PrimaryAirportTable[k])) != std::end(open); };
    std::vector<StoredRoute> routes;
    long left = max_route_data - 8;
    int pairs = 325 - 6;
    for (int a = 0; a < 26; ++a)
        for (int b = a + 1; b < 26; ++b) {
            if (is_open(a) && is_open(b))
                continue;
            // A record of one leg is 12 bytes and 6 a node.
            std::size_t nodes = static_cast<std::size_t>((left / pairs-- - 12) / 6);
            std::vector<std::pair<std::string, int>> legs(nodes, {"ABQ", 45});
            routes.push_back({PrimaryAirportTable[a], PrimaryAirportTable[b],
                              route_record(PrimaryAirportTable[a], PrimaryAirportTable[b], {{"V1", legs}})});
            left -= static_cast<long>(routes.back().record.size());
        }
    return routes_bin(routes);
}

// The codes of the diagnostics of a publish, space-separated.
std::string codes_of(const std::string& publish)
{
    std::string codes;
    Json parsed = Json::parse(publish);
    for (const Json& diagnostic : parsed["params"]["diagnostics"])
        codes += (codes.empty() ? "" : " ") + diagnostic["code"].get<std::string>();
    return codes;
}

// What one block says depends on the blocks above it: after a change
// elsewhere, each case publishes what a fresh server publishes.
TEST(LspBlockLint, WhatCrossesBlocksStaysAfterAChange)
{
    struct Case {
        const char* what;
        std::string plan;
        int line;              // the change: `text` at the start of this line (from 0)
        std::string text;
        const char* codes;     // after the change, so that each case covers what it says
        bool damaged;          // on ROUTES.BIN with damaged entries, else on one with no routes
    } cases[] = {
        {"a REPORT of the pair filed below it, after a filing in memory",
         "REPORT ABQ ATL\nROUTE ABQ ATL\n  DIRECT\n    TCC 2\n", 4, "; end\n", "no-route-stored", false},
        {"a REPORT of the pair filed in the block above",
         "ROUTE ABQ ATL\n  DIRECT\n    TCC 2\nROUTE BOS ATL\n  DIRECT\n    TCC 2\nREPORT ATL ABQ NOW\n", 5,
         "    ZUN 3\n", "odd-radial ignored-words", false},
        {"a pair filed twice, the second block changed",
         "ROUTE ABQ ATL\n  DIRECT\n    TCC 2\nROUTE ATL-ABQ\n  DIRECT\n    ZUN 2\n", 5, "    TCC 3\n",
         "filed-twice odd-radial", false},
        {"a pair filed twice, the first block changed so that it files no more",
         "ROUTE ABQ ATL\n  DIRECT\n    TCC 2\nROUTE ATL-ABQ\n  DIRECT\n    ZUN 2\n", 2, "    NOPE 2\n",
         "unknown-node", false},
        {"a damaged route replaced twice: only the first filing says so",
         "ROUTE ATL BOS\n  DIRECT\n    TCC 2\nROUTE BOS ATL\n  DIRECT\n    ZUN 2\n", 5, "    ZUN 4\n",
         "replaced-damaged-route filed-twice", true},
        {"an error that skips to the next ROUTE line",
         "ROUTE ABQ XXX\n  DIRECT\n    TCC 2\nROUTE ABQ ATL\n  DIRECT\n    TCC 2\n", 5, "    ZUN 3\n",
         "destination-not-primary odd-radial", false},
        {"legs before any ROUTE line", "  DIRECT\n    TCC 2\nROUTE ABQ ATL\n  DIRECT\n    TCC 2\n", 4, "; x\n",
         "expected-route-or-report", false},
        {"a long ROUTE line",
         "ROUTE ABQ ATL\n  DIRECT\n    TCC 2\nROUTE ABQ BOS" + std::string(130, ' ') + "VIA\n  DIRECT\n    TCC 2\n", 5,
         "    ZUN 3\n", "long-line no-legs", false},
        {"a Ctrl-Z ends the plan", "ROUTE ABQ ATL\n  DIRECT\n    TCC 2\n\x1AROUTE ABQ BOS\n  DIRECT\n    NOPE 2\n", 2,
         "    ZUN 3\n", "odd-radial", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), c.damaged ? with_damaged_pairs(full_routes_bin()) : std::string(1352, '\0'));
        std::string uri = "file://" + folder.path() + "/plan.txt";
        Session session(true, false);
        session.send(open_message(uri, c.plan, 1));
        Json change{{"range", {{"start", {{"line", c.line}, {"character", 0}}}, {"end", {{"line", c.line}, {"character", 0}}}}},
                    {"text", c.text}};
        std::vector<std::string> sent = session.send(message(
            "textDocument/didChange",
            {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", Json::array({change})}}));
        Session fresh(true, false);
        std::vector<std::string> expected = fresh.send(open_message(uri, session.server.documents[uri].text, 2));
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_EQ(sent[0], expected[0]);
        EXPECT_EQ(codes_of(expected[0]), c.codes) << expected[0];
    }
}

TEST(LspBlockLint, EveryPublishIsTheWholePlansOnRandomChanges)
{
    SampleDatabase sample = make_sample_database();
    std::vector<std::string> names;
    for (int k = 1; k <= node_database.count; ++k)
        if (find_node(node_at(k).name) == k)
            names.push_back(node_at(k).name);
    const Setting settings[] = {
        {"the sample's routes", sample.routes},
        {"no routes", std::string(1352, '\0')},
        {"damaged entries", with_damaged_pairs(sample.routes)},
        {"a record two pairs share", with_a_shared_record(sample.routes)},
        {"a ROUTES.BIN a few bytes short of full", nearly_full_routes_bin()},
    };
    std::mt19937 random(2027);
    int compared = 0;
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.what);
        TempDir folder;
        write_file(folder.file("NODES.BIN"), sample.nodes);
        write_file(folder.file("ROUTES.BIN"), setting.routes);
        std::string uri = "file://" + folder.path() + "/plan.txt";
        for (int trial = 0; trial < 8; ++trial) {
            bool utf8 = trial % 2 == 0;
            std::string plan;
            for (int part = 0, parts = 2 + static_cast<int>(random() % 6); part < parts; ++part)
                plan += random() % 2 == 0 ? random_plan(random, names) : filed_block(random, names);
            Session session(utf8, false);
            std::int64_t version = 1;
            std::vector<std::string> sent = session.send(open_message(uri, plan, version));
            for (int step = 0; step < 30; ++step) {
                // A change in UTF-8 units can cut a character; JSON cannot carry what is left of
                // it, and the fresh server gets the text as JSON: the whole text again, as a client sends it.
                std::string sendable = Json::parse(message_text(Json(session.server.documents[uri].text))).get<std::string>();
                if (sendable != session.server.documents[uri].text)
                    sent = session.send(message("textDocument/didChange",
                                                {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                                 {"contentChanges", Json::array({{{"text", sendable}}})}}));
                const std::string& text = session.server.documents[uri].text;
                TextDocument indexed = session.server.documents[uri];
                index_lines(&indexed);
                ASSERT_EQ(session.server.documents[uri].line_starts, indexed.line_starts) << "lines found again after the change";
                SCOPED_TRACE("trial " + std::to_string(trial) + " step " + std::to_string(step) + ", text:\n" + text);
                int lines = 1;
                for (char c : text)
                    lines += c == '\n';
                int first = static_cast<int>(random() % static_cast<unsigned>(lines));
                Json actions = actions_message(uri, first, first + static_cast<int>(random() % 4));
                for (const std::string& answer : session.send(actions))
                    sent.push_back(answer);
                std::vector<std::string> expected = fresh_answers(utf8, uri, text, version, actions);
                ASSERT_EQ(first_difference(sent, expected), "");
                ++compared;
                const PlanBlocks& blocks = session.server.blocks[uri];
                EXPECT_LE(blocks.cache.size(), blocks.placed.size()) << "the cache holds only the plan's blocks";
                Json change = random_change(random, text);
                sent = session.send(message("textDocument/didChange",
                                            {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                             {"contentChanges", Json::array({change})}}));
            }
        }
    }
    EXPECT_EQ(compared, 5 * 8 * 30);
}

} // namespace

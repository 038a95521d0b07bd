// The language server on the full-database plan, in-process: diagnostics
// after a one-character change against a whole-plan lint_plan_text of the
// same text (fixes made, no chain searched: what the server does) and
// against a kesp-db lint run, completion on an empty node line, and the peak
// resident memory after 10 and after 1000 changes; against a ROUTES.BIN with
// a route for every pair (routes-full.bin), then an empty one. Prints
// figures; fails nothing.
//   lsp_bench WORK-FOLDER KESP-DB   (the folder make_workload filled)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "companion/lsp/json_rpc.h"
#include "companion/lsp/lsp_server.h"
#include "companion/check/plan_lint.h"
#include "database/node_database.h"
#include "database/route_store.h"
#include "support/lsp_frames.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long peak_rss_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void send(LanguageServer& server, const Json& message)
{
    std::string bytes = frame_message(message);
    feed_server(&server, bytes.data(), bytes.size());
    server.output.clear();
}

// The first line of `text` that is a node line ("    NAME RADIAL"), from 0.
std::size_t first_node_line(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    for (std::size_t number = 0; std::getline(lines, line); ++number)
        if (line.rfind("    ", 0) == 0 && line.size() > 4 && line[4] != ' ')
            return number;
    return 0;
}

// One run with ROUTES.BIN as `routes` has it, on a server of its own.
void run(LanguageServer& server, const std::string& folder, const char* kesp_db, const std::string& routes_bytes,
         const char* setting)
{
    {
        std::ofstream routes(folder + "/ROUTES.BIN", std::ios::binary);
        routes << routes_bytes;
    }
    std::ifstream file(folder + "/plan.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string uri = "file://" + folder + "/plan.txt";
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));

    // kesp-db lint as a user runs it.
    std::vector<double> lint_runs;
    std::string command = "cd '" + folder + "' && '" + kesp_db + "' lint plan.txt > /dev/null 2>&1";
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        if (std::system(command.c_str()) < 0)
            std::exit(1);
        lint_runs.push_back(milliseconds_since(start));
    }

    start_server(&server, false);
    send(server, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                  {"params", {{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}}}});
    send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}});

    std::vector<double> in_process_lint;
    for (int round = 0; round < 11; ++round) {
        auto start = Clock::now();
        std::vector<Finding> findings = lint_plan_text(server.documents[uri].text, no_chain_fix);
        in_process_lint.push_back(milliseconds_since(start));
    }

    // One character of a node name changed and changed back, each a change.
    std::size_t line = first_node_line(text);
    const char* letters[] = {"Q", "X"};
    std::vector<double> changes;
    long rss_after_10 = 0;
    for (int round = 0; round < 1000; ++round) {
        Json change{{"range", {{"start", {{"line", line}, {"character", 4}}}, {"end", {{"line", line}, {"character", 5}}}}},
                    {"text", letters[round % 2]}};
        auto start = Clock::now();
        send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                      {"params", {{"textDocument", {{"uri", uri}, {"version", round + 2}}},
                                  {"contentChanges", Json::array({change})}}}});
        changes.push_back(milliseconds_since(start));
        if (round == 9)
            rss_after_10 = peak_rss_kb();
    }
    long rss_after_1000 = peak_rss_kb();

    // Completion on an empty node line after the first node.
    Json insert{{"range", {{"start", {{"line", line + 1}, {"character", 0}}}, {"end", {{"line", line + 1}, {"character", 0}}}}},
                {"text", "    \n"}};
    send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                  {"params", {{"textDocument", {{"uri", uri}, {"version", 2000}}}, {"contentChanges", Json::array({insert})}}}});
    std::vector<double> completions;
    for (int round = 0; round < 51; ++round) {
        auto start = Clock::now();
        send(server, {{"jsonrpc", "2.0"}, {"id", round + 10}, {"method", "textDocument/completion"},
                      {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line + 1}, {"character", 4}}}}}});
        completions.push_back(milliseconds_since(start));
    }

    std::printf("%s; plan: %zu lines, %d nodes\n", setting, lines, node_database.count);
    std::printf("kesp-db lint plan.txt (process):        %8.2f ms\n", median(lint_runs));
    std::printf("whole-plan lint, no chains (in-process): %8.2f ms\n", median(in_process_lint));
    std::printf("diagnostics after a 1-character change:  %8.2f ms  (%.2f x kesp-db lint)\n", median(changes),
                median(changes) / median(lint_runs));
    std::printf("completion on an empty node line:        %8.2f ms\n", median(completions));
    std::printf("peak RSS after 10 changes: %ld kB, after 1000: %ld kB (%+.1f %%)\n", rss_after_10, rss_after_1000,
                100.0 * static_cast<double>(rss_after_1000 - rss_after_10) / static_cast<double>(rss_after_10));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lsp_bench WORK-FOLDER KESP-DB\n");
        return 2;
    }
    std::string folder = argv[1];
    // A route for every pair (the plan filed: routes-full.bin), as a
    // simulator ships it, and no routes yet.
    std::ifstream file(folder + "/routes-full.bin", std::ios::binary);
    std::string full((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (full.size() <= 1352) {
        std::fprintf(stderr, "lsp_bench: no routes-full.bin in %s\n", folder.c_str());
        return 2;
    }
    static LanguageServer servers[2];
    run(servers[0], folder, argv[2], full, "a ROUTES.BIN with every route");
    std::printf("\n");
    run(servers[1], folder, argv[2], std::string(1352, '\0'), "an empty ROUTES.BIN");
    return 0;
}

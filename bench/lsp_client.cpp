// The language server as an editor meets it: `kesp-db lsp` started with
// pipes on its standard input and output, the full-database plan opened,
// then one-character edits spread over the whole plan (each node line's
// first letter changed, and changed back by the next edit), each edit's
// publishDiagnostics read whole before the next is sent. Prints the time
// from an edit to its diagnostics against a kesp-db lint run of the same
// text, and the server's resident memory after 1,000 and 10,000 edits; for
// the plan with LF and with CR LF line ends, each against a ROUTES.BIN with
// a route for every pair (routes-full.bin) and against an empty one.
// Fails nothing.
//   lsp_client WORK-FOLDER KESP-DB [EDITS]   (the folder make_workload filled)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Server {
    pid_t pid;
    int to;    // its standard input
    int from;  // its standard output
    std::string received;  // bytes read and not yet taken as a message
};

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double part)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(part * static_cast<double>(values.size() - 1))];
}

[[noreturn]] void give_up(const char* why)
{
    std::fprintf(stderr, "lsp_client: %s\n", why);
    std::exit(2);
}

Server start(const std::string& folder, const char* kesp_db)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        give_up("can't make pipes");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        execl(kesp_db, kesp_db, "lsp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    return {pid, in[1], out[0], {}};
}

void send(Server& server, const Json& message)
{
    std::string body = message.dump();
    std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t wrote = write(server.to, bytes.data() + sent, bytes.size() - sent);
        if (wrote <= 0)
            give_up("the server stopped reading");
        sent += static_cast<std::size_t>(wrote);
    }
}

// The body of the next message from the server, read whole.
std::string receive(Server& server)
{
    static char chunk[1 << 16];
    for (;;) {
        std::size_t head_end = server.received.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            std::size_t field = server.received.find("Content-Length: ");
            if (field == std::string::npos || field > head_end)
                give_up("a message without Content-Length");
            std::size_t size = std::strtoul(server.received.c_str() + field + 16, nullptr, 10);
            if (server.received.size() >= head_end + 4 + size) {
                std::string body = server.received.substr(head_end + 4, size);
                server.received.erase(0, head_end + 4 + size);
                return body;
            }
        }
        ssize_t got = read(server.from, chunk, sizeof chunk);
        if (got <= 0)
            give_up("the server closed its output");
        server.received.append(chunk, static_cast<std::size_t>(got));
    }
}

// Reads messages up to the diagnostics of `version`; their size in bytes.
std::size_t await_diagnostics(Server& server, int version)
{
    const std::string tag = "\"version\":" + std::to_string(version);
    for (;;) {
        std::string body = receive(server);
        if (body.find("textDocument/publishDiagnostics") == std::string::npos)
            continue;
        // The document's version is the last field of the params.
        std::size_t at = body.rfind("\"version\":");
        if (at != std::string::npos && body.compare(at, tag.size(), tag) == 0 &&
            (body[at + tag.size()] == '}' || body[at + tag.size()] == ','))
            return body.size();
    }
}

// Resident and peak resident memory of `pid` in kB, from /proc.
std::pair<long, long> memory_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long rss = 0, peak = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::atol(line.c_str() + 6);
    }
    return {rss, peak};
}

// The numbers of the plan's node lines ("    NAME RADIAL"), from 0.
std::vector<int> node_lines(const std::string& text)
{
    std::vector<int> lines;
    int number = 0;
    for (std::size_t at = 0; at < text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end - at > 4 && text.compare(at, 4, "    ") == 0 && text[at + 4] != ' ')
            lines.push_back(number);
        at = end + 1;
    }
    return lines;
}

// One run: ROUTES.BIN as `routes` has it, `plan` opened and edited `edits` times.
void run(const std::string& folder, const char* kesp_db, const std::string& plan, const std::string& routes,
         const char* setting, int edits)
{
    {
        std::ofstream file(folder + "/ROUTES.BIN", std::ios::binary);
        file << routes;
    }
    std::ifstream file(folder + "/" + plan, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string uri = "file://" + folder + "/" + plan;
    std::vector<int> nodes = node_lines(text);
    if (nodes.empty())
        give_up("the plan has no node lines");

    std::vector<double> lint_runs;
    std::string command = "cd '" + folder + "' && '" + kesp_db + "' lint " + plan + " > /dev/null 2>&1";
    for (int round = 0; round < 5; ++round) {
        auto started = Clock::now();
        if (std::system(command.c_str()) < 0)
            give_up("can't run kesp-db lint");
        lint_runs.push_back(milliseconds_since(started));
    }

    Server server = start(folder, kesp_db);
    send(server, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                  {"params", {{"processId", getpid()},
                              {"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}}}});
    while (receive(server).find("\"id\":1") == std::string::npos) {
    }
    send(server, {{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
    auto opened = Clock::now();
    send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", uri}, {"languageId", "kesp-plan"}, {"version", 1},
                                                {"text", text}}}}}});
    std::size_t first_publish = await_diagnostics(server, 1);
    double open_ms = milliseconds_since(opened);
    std::pair<long, long> after_open = memory_kb(server.pid);

    // Pairs of edits walk the node lines with a stride prime to their count,
    // so that consecutive pairs land far apart and all lines are reached.
    std::size_t stride = nodes.size() / 7 * 2 + 1;
    while (std::gcd(stride, nodes.size()) != 1)
        ++stride;
    std::vector<std::size_t> line_starts{0};
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        line_starts.push_back(at + 1);
    std::vector<double> times;
    std::pair<long, long> after_1000{0, 0};
    std::size_t largest = first_publish;
    for (int edit = 0; edit < edits; ++edit) {
        std::size_t pair = static_cast<std::size_t>(edit / 2);
        int line = nodes[pair * stride % nodes.size()];
        std::size_t start = line_starts[static_cast<std::size_t>(line)];
        std::string letter = edit % 2 == 0 ? "Q" : text.substr(start + 4, 1);
        Json change{{"range", {{"start", {{"line", line}, {"character", 4}}}, {"end", {{"line", line}, {"character", 5}}}}},
                    {"text", letter}};
        auto started = Clock::now();
        send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                      {"params", {{"textDocument", {{"uri", uri}, {"version", edit + 2}}},
                                  {"contentChanges", Json::array({change})}}}});
        largest = std::max(largest, await_diagnostics(server, edit + 2));
        times.push_back(milliseconds_since(started));
        if (edit + 1 == 1000)
            after_1000 = memory_kb(server.pid);
    }
    std::pair<long, long> at_end = memory_kb(server.pid);

    send(server, {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
    while (receive(server).find("\"id\":2") == std::string::npos) {
    }
    send(server, {{"jsonrpc", "2.0"}, {"method", "exit"}});
    close(server.to);
    int status = 0;
    waitpid(server.pid, &status, 0);

    double lint_ms = percentile(lint_runs, 0.5);
    double median_ms = percentile(times, 0.5);
    std::printf("over stdio, %s, %s: plan of %zu bytes, %zu node lines, %d edits spread over them\n", setting,
                plan.c_str(), text.size(), nodes.size(), edits);
    std::printf("kesp-db lint %s (process):         %8.2f ms\n", plan.c_str(), lint_ms);
    std::printf("open to first diagnostics:               %8.2f ms (%zu bytes)\n", open_ms, first_publish);
    std::printf("edit to its diagnostics, median:         %8.2f ms  (%.2f x kesp-db lint)\n", median_ms,
                median_ms / lint_ms);
    std::printf("edit to its diagnostics, 90th, 99th percentile: %7.2f ms, %.2f ms, largest publish %zu bytes\n",
                percentile(times, 0.9), percentile(times, 0.99), largest);
    std::printf("server RSS after open: %ld kB", after_open.first);
    if (edits >= 1000)
        std::printf(", after 1,000 edits: %ld kB", after_1000.first);
    std::printf(", after %d: %ld kB (peak %ld kB)\n", edits, at_end.first, at_end.second);
    std::printf("server exit status: %d\n\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

std::string file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: lsp_client WORK-FOLDER KESP-DB [EDITS]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    std::string folder = argv[1];
    int edits = argc == 4 ? std::max(2, std::atoi(argv[3])) : 10000;
    // A database with no routes yet, and one with a route for every pair
    // (routes-full.bin: the plan filed), as a simulator ships it.
    std::string full = file_bytes(folder + "/routes-full.bin");
    if (full.size() <= 1352)
        give_up("no routes-full.bin in the work folder");
    const std::string empty(1352, '\0');
    for (const char* plan : {"plan.txt", "plan-crlf.txt"}) {
        run(folder, argv[2], plan, full, "a ROUTES.BIN with every route", edits);
        run(folder, argv[2], plan, empty, "an empty ROUTES.BIN", edits);
    }
    return 0;
}

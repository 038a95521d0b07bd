// The work of the page's lint (src/web/web_entry.cpp, kesp_web_lint), done
// natively in one process: the database loaded, the plan linted with its
// fixes but no chain searched, and each finding's JSON line written (into
// memory). The fair native figure for the worker's lint; kesp-db lint
// --format=json searches every chain fix, and a process has its start.
//   web_lint_native WORK-FOLDER ROUNDS   (the folder make_workload filled)
// Prints the median in ms, then the count of findings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "companion/check/lint_json.h"
#include "companion/check/plan_lint.h"
#include "database/node_database.h"
#include "database/route_store.h"
#include "plan/plan_reader.h"
#include "diagnostics/finding.h"

namespace {

struct Lines {
    std::string bytes;
    int findings;
};

void write_line(const Finding& finding, void* context)
{
    Lines& lines = *static_cast<Lines*>(context);
    append_lint_json_line(lines.bytes, "plan.txt", finding);
    ++lines.findings;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_lint_native WORK-FOLDER ROUNDS\n");
        return 2;
    }
    std::string folder = argv[1];
    int rounds = std::atoi(argv[2]);
    std::ifstream file(folder + "/plan.txt", std::ios::binary);
    std::string plan((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<double> times;
    Lines lines{};
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        lines = Lines{};
        auto start = std::chrono::steady_clock::now();
        load_nodes(folder);
        load_routes(folder);
        start_plan_from_bytes(plan);
        lint_started_plan(write_line, &lines, true, no_chain_fix);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f %d\n", times[times.size() / 2], lines.findings);
    return 0;
}

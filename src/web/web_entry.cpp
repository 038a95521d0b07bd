// The browser build's entry: the page's calls into kesp and kesp-db. Each
// run takes the files the page put in (memory_files), runs kesp or a kesp-db
// command on them exactly as the programs do, streams what they print to the
// page as they print it, and leaves the files as the run left them for the
// page to take out. Between runs nothing of a run is kept: the end of a run,
// however it comes, unwinds to the run scope (run_scoped), which resets the
// modules' state and puts the platform and the finding sink back.
//
// Calls (C names, for the page's glue in web/src/kesp_core.js):
//   kesp_web_put_file(name, bytes, size)   a file of the next runs
//   kesp_web_remove_files()                no files
//   kesp_web_file(name)                    a file's bytes after a run (the result buffer); -1: none
//   kesp_web_run(words)                    kesp or kesp-db with words (one per line); the status
//   kesp_web_complete(text, size, line, column)  completion at a place, JSON
//   kesp_web_hover(text, size, line, column)     hover at a place, JSON
//   kesp_web_lint(name, bytes, size, first, last)  kesp-db lint --format=json's lines for a plan in the editor
//   kesp_web_interrupt_at(n)               the next run is interrupted at its n-th file operation
#include <cstring>
#include <string>
#include <vector>

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include "companion/check/lint_json.h"
#include "companion/check/plan_lint.h"
#include "companion/cli/kesp_db.h"
#include "companion/companion.h"
#include "companion/plan_outline.h"
#include "companion/lsp/plan_features.h"
#include "companion/store/node_table.h"
#include "database/data_file_names.h"
#include "database/node_database.h"
#include "database/route_store.h"
#include "diagnostics/run_scope.h"
#include "driver/run.h"
#include "plan/plan_reader.h"
#include "diagnostics/finding.h"
#include "platform/platform.h"
#include "output/process_output.h"
#include "platform/memory_platform.h"

// The page's handler of what a run prints, chunk by chunk (1 standard output, 2 the error stream).
EM_JS(void, kesp_web_output, (int stream, const char* bytes, std::size_t size), {
    Module.onOutput(stream, HEAPU8.subarray(bytes, bytes + size));
});

namespace {


std::string result;

// The database as completion and hover see it, loaded from the files since the last run.
bool database_loaded = false;
bool nodes_loaded = false;
bool routes_loaded = false;
std::vector<std::string> frequency;

bool to_page(int stream, const void* bytes, std::size_t size)
{
    kesp_web_output(stream, static_cast<const char*>(bytes), size);
    return true;
}

// The platform of every run: the files in memory, what is printed to the page.
Platform page_platform()
{
    Platform table = real_platform();
    table.write_stream = to_page;
    return table;
}

// "-o -" is standard output, which the page reads; any other "-" would be standard input.
bool asks_for_standard_input(const std::vector<std::string>& words)
{
    for (std::size_t k = 2; k < words.size(); ++k)
        if (words[k] == "-" && words[k - 1] != "-o")
            return true;
    return false;
}

// The page's own part of a run's start: the operations are counted afresh,
// and what completion and hover loaded is loaded again after the run.
void start_run()
{
    memory_operations = 0;
    database_loaded = false;
}

// An interrupt the page asked for is for one run only.
void end_of_run()
{
    memory_interrupting_operation = 0;
}

int run_words(const std::vector<std::string>& words)
{
    start_run();
    int status = 2;
    if (!words.empty() && words[0] == "kesp") {
        status = run_kesp(std::vector<std::string>(words.begin() + 1, words.end()), page_platform());
    } else if (asks_for_standard_input(words)) {
        status = run_scoped(page_platform(), kesp_db_finding_sink(), reset_companion_run_state,
                            [&] { usage_error(words[1].c_str(), "a page has no standard input: give a file"); });
    } else {
        status = run_companion(std::vector<std::string>(words.begin() + (words.empty() ? 0 : 1), words.end()),
                               page_platform());
    }
    end_of_run();
    return status;
}

// Loads the database for completion and hover; what cannot be loaded is not offered.
void load_database()
{
    if (database_loaded)
        return;
    start_run();
    // What cannot be loaded is said by the runs; here it is only not offered.
    Platform quiet = page_platform();
    quiet.write_stream = [](int, const void*, std::size_t) { return true; };
    nodes_loaded = false;
    routes_loaded = false;
    frequency.clear();
    run_scoped(quiet, kesp_finding_sink(), reset_companion_run_state, [&] {
        std::vector<NodeEntry> table = read_node_table("");
        load_nodes("");
        nodes_loaded = true;
        frequency.assign(static_cast<std::size_t>(node_database.count) + 1, "");
        for (const NodeEntry& entry : table)
            if (entry.index <= node_database.count)
                frequency[static_cast<std::size_t>(entry.index)] = entry.frequency;
        load_routes("");
        routes_loaded = true;
    });
    if (!nodes_loaded)
        node_database.count = 0;
    end_of_run();
    database_loaded = true;
}

const char* kind_name(CompletionKind kind)
{
    switch (kind) {
    case CompletionKind::keyword:
        return "keyword";
    case CompletionKind::airport:
        return "airport";
    case CompletionKind::node:
        return "node";
    }
    return "";
}

const char* answer(const nlohmann::json& json)
{
    result = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return result.c_str();
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kesp_web_put_file(const char* name, const char* bytes, std::size_t size)
{
    memory_files[name].assign(bytes, size);
    database_loaded = false;
}

EMSCRIPTEN_KEEPALIVE void kesp_web_remove_files()
{
    memory_files.clear();
    database_loaded = false;
}

// The bytes of file `name` in the result buffer; their count, -1 when there is no such file.
EMSCRIPTEN_KEEPALIVE long kesp_web_file(const char* name)
{
    auto found = memory_files.find(name);
    if (found == memory_files.end())
        return -1;
    result = found->second;
    return static_cast<long>(result.size());
}

EMSCRIPTEN_KEEPALIVE const char* kesp_web_result()
{
    return result.data();
}

EMSCRIPTEN_KEEPALIVE long kesp_web_result_size()
{
    return static_cast<long>(result.size());
}

// The status of kesp (words[0] "kesp") or kesp-db (words[0] "kesp-db") run with the words, one a line.
EMSCRIPTEN_KEEPALIVE int kesp_web_run(const char* words)
{
    std::vector<std::string> list;
    std::string all = words;
    std::size_t at = 0;
    while (at <= all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        list.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return run_words(list);
}

// The lines kesp-db lint --format=json writes for the plan `bytes` as file
// `name`, streamed to the page as they are made, but with the chain fixes of
// lines first..last (from 1) only: a chain search costs far more than the
// lint of its block, and as the plan is typed one is wanted only where the
// user asks for the fixes. The status lint would end with.
EMSCRIPTEN_KEEPALIVE int kesp_web_lint(const char* name, const char* bytes, std::size_t size, unsigned first,
                                       unsigned last)
{
    struct Lint {
        std::string name;
        bool errors;
    } lint{name, false};
    start_run();
    int status = run_scoped(page_platform(), kesp_db_finding_sink(), reset_companion_run_state, [&] {
        load_nodes("");
        load_routes("");
        start_plan_from_bytes(std::string(bytes, size));
        lint_started_plan(
            [](const Finding& finding, void* context) {
                Lint& lint = *static_cast<Lint*>(context);
                lint.errors = lint.errors || finding.severity == Severity::error;
                print_lint_json_line(lint.name, finding);
            },
            &lint, true, {first, last});
        end_run(lint.errors ? 1 : 0);
    });
    end_of_run();
    return status;
}

EMSCRIPTEN_KEEPALIVE void kesp_web_interrupt_at(int operation)
{
    memory_interrupting_operation = operation;
}

// The completion at (line from 0, byte column) of the plan `bytes`: [{label, detail, sort, kind}].
EMSCRIPTEN_KEEPALIVE const char* kesp_web_complete(const char* bytes, std::size_t size, unsigned line, unsigned column)
{
    load_database();
    std::string text(bytes, size);
    nlohmann::json entries = nlohmann::json::array();
    for (const CompletionEntry& entry :
         plan_completion(text, outline_plan(text), line, column, {nodes_loaded, routes_loaded, &frequency}))
        entries.push_back(
            {{"label", entry.label}, {"detail", entry.detail}, {"sort", entry.sort_text}, {"kind", kind_name(entry.kind)}});
    return answer(entries);
}

// The hover at (line from 0, byte column): {markdown, first, end} (byte columns of the word), or null.
EMSCRIPTEN_KEEPALIVE const char* kesp_web_hover(const char* bytes, std::size_t size, unsigned line, unsigned column)
{
    load_database();
    std::string text(bytes, size);
    Word word{0, 0};
    std::string shown =
        plan_hover(text, outline_plan(text), line, column, {nodes_loaded, routes_loaded, &frequency}, &word);
    if (shown.empty())
        return answer(nullptr);
    return answer({{"markdown", shown}, {"first", word.first}, {"end", word.end}});
}

} // extern "C"

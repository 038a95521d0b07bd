// kesp-db lint: what kesp would say of plans, every error and warning at its
// place, with the fixes that have an obvious repair. Writes nothing, unless
// --fix applies the safe fixes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/check/check_commands.h"
#include "companion/output_guard.h"
#include "companion/cli/plan_input.h"
#include "companion/check/conflict_markers.h"
#include "companion/check/finding_codes.h"
#include "companion/check/fix_apply.h"
#include "companion/check/lint_json.h"
#include "companion/check/lint_text.h"
#include "companion/unified_diff.h"
#include "companion/check/plan_lint.h"
#include "database/node_database.h"
#include "database/route_store.h"
#include "plan/plan_reader.h"
#include "files/atomic_replace.h"
#include "diagnostics/finding.h"
#include "platform/platform.h"
#include "output/process_output.h"

namespace {

enum Option { format_option, fix_option, color_option, explain_option, diff_option, unsafe_fixes_option };

struct LintOptions {
    std::vector<std::string> plans;
    bool json = false;
    bool fix = false;
    bool diff = false;    // --diff: what --fix would write, as a diff, and nothing written
    bool unsafe = false;  // --unsafe-fixes: also the first fix that needs a look
    bool colour = false;
    bool explaining = false;  // --explain: the code to explain, and nothing linted
    std::string explain;
};

// Colour on a terminal, unless NO_COLOR is set to anything.

LintOptions parse_options(const Words& words)
{
    CommandLine line = command_line(lint_entry, words);
    LintOptions options;
    std::string colour = "auto";
    for (const GivenOption& option : line.options) {
        if (option.id == format_option && option.value != "text" && option.value != "json")
            usage_error("lint", "--format is text or json, not " + option.value);
        if (option.id == format_option)
            options.json = option.value == "json";
        if (option.id == color_option && option.value != "auto" && option.value != "always" && option.value != "never")
            usage_error("lint", "--color is auto, always or never, not " + option.value);
        if (option.id == color_option)
            colour = option.value;
        options.fix = options.fix || option.id == fix_option;
        options.diff = options.diff || option.id == diff_option;
        options.unsafe = options.unsafe || option.id == unsafe_fixes_option;
        if (option.id == explain_option)
            options.explain = option.value;
    }
    options.explaining = given(line, explain_option) >= 0;
    if (options.explaining)
        return options;
    options.colour = !options.json && colour_wanted(colour);
    options.plans = line.operands;
    if (options.plans.empty())
        usage_error("lint", "lint needs a plan file");
    if ((options.diff || options.unsafe) && !options.fix)
        usage_error("lint", std::string(options.diff ? "--diff" : "--unsafe-fixes") + " goes with --fix");
    if (options.fix && options.plans.size() == 1 && options.plans[0] == "-")
        usage_error("lint", "--fix needs a plan file, not standard input");
    return options;
}

struct Printing {
    const std::string* plan;
    bool json;
    bool colour;
    SourceLines source;  // text: the plan's lines, shown under their findings
    TextStyle style;     // text: the parts of each finding's text made once
    TextCounts* counts;
    bool errors;
    bool read_failed;            // the plan could not be read to its end
    std::vector<Finding>* kept;  // --fix: the findings are kept for their fixes
};

void print_finding(const Finding& finding, void* context)
{
    Printing& printing = *static_cast<Printing*>(context);
    printing.errors = printing.errors || finding.severity == Severity::error;
    // An error, as kesp's reader reports it: a million warnings cost no comparison.
    if (finding.severity == Severity::error && finding.kind == FindingKind::plan_read_error)
        printing.read_failed = true;
    if (printing.kept != nullptr) {
        printing.kept->push_back(finding);
        return;
    }
    if (printing.json)
        print_lint_json_line(*printing.plan, finding);
    else
        print_text_finding(printing.style, finding, printing.source, *printing.counts);
}

[[noreturn]] void plan_too_large(const std::string& plan, const char* what_then)
{
    companion_fail(2, "%s is larger than %s, the most a plan may be; %s",
                   plan == "-" ? "standard input" : plan.c_str(), plan_limit_text().c_str(), what_then);
}

// Hands the findings of one plan to `printing`; false when it cannot be read.
// `fixed`: the plan as --fix has just written it, linted from memory.
bool lint_one(const std::string& plan, Printing& printing, const std::string* fixed)
{
    std::string bytes;
    // Conflict markers are looked for first: their findings go in among kesp's.
    std::vector<ConflictRegion> conflicts;
    if (fixed == nullptr && plan != "-" && !plan_file_past_limit(plan))
        conflicts = file_conflict_regions(work_path(plan));
    if (fixed != nullptr) {
        printing.source.bytes = fixed;
        start_plan_from_bytes(*fixed);
    } else if (plan == "-") {
        ReadResult result = read_plan(plan, &bytes);
        if (result == ReadResult::too_large)
            plan_too_large(plan, "lint stopped there");
        if (result != ReadResult::read) {
            print_text(Stream::err, "kesp-db: error reading standard input: %s\n", std::strerror(errno));
            return false;
        }
        printing.source.bytes = printing.json ? nullptr : &bytes;
        start_plan_from_bytes(bytes);
    } else if (plan_file_past_limit(plan)) {
        // Refused from its size, before a byte of it is linted.
        plan_too_large(plan, "nothing was linted");
    } else if (!open_plan_within_limit(plan)) {
        // Read as kesp reads it, piece by piece: a line with no end costs no memory.
        print_text(Stream::err, "kesp-db: can't open flight plan file %s: %s\n", plan.c_str(), std::strerror(errno));
        return false;
    }
    bool counted = printing.source.bytes == nullptr && fixed == nullptr && plan != "-";
    // Each finding's line is read again from the file as it is shown.
    if (counted && !printing.json && platform.file_kind(work_path(plan).c_str()) == kind_regular)
        printing.source.path = work_path(plan);
    if (!printing.json)
        printing.style = text_style(plan, printing.colour);
    if (fixed != nullptr || plan == "-")
        conflicts = conflict_regions(fixed != nullptr ? *fixed : bytes);
    if (conflicts.empty()) {
        lint_started_plan(print_finding, &printing, printing.json);
    } else {
        ConflictFilter filter{&conflicts, print_finding, &printing, printing.json || printing.kept != nullptr};
        lint_started_plan(filter_conflict_finding, &filter, printing.json);
        finish_conflict_filter(filter);
    }
    close_source_lines(printing.source);
    printing.source = SourceLines{};
    bool too_large = counted && stop_counting_plan();
    // Closed at once: Windows would refuse to replace it while it is open.
    start_plan_from_bytes(std::string());
    if (too_large)
        plan_too_large(plan, "lint stopped there");
    return !printing.read_failed;
}

// The routes as loaded: each round of fixes, and each plan fixed, files into
// them afresh, with nothing read again once a plan was rewritten.
RouteStore loaded_routes;

// Applies the safe fixes in rounds (one can uncover others: a byte-order mark
// hides its whole block), in memory, then rewrites the plan once; the count
// applied. *fixed: the plan as written.
int fix_plan(const std::string& plan, const LintOptions& options, std::string* fixed)
{
    // Rewritten in place, it must be a regular file: a FIFO would be waited on, then replaced.
    if (platform.file_kind(work_path(plan).c_str()) == kind_other)
        companion_fail(2, "%s is not a regular file; --fix rewrites only regular files", plan.c_str());
    std::string bytes;
    // A file, even one named "-": standard input cannot be rewritten.
    ReadResult result = read_whole_file(work_path(plan), &bytes, false, plan_input.size_limit, true);
    if (result == ReadResult::too_large)
        plan_too_large(plan, "it is left as it is");
    if (result == ReadResult::holds_nul)
        refuse_binary_plan(plan, bytes, "--fix rewrites only plans");
    if (result != ReadResult::read)
        companion_fail(2, "can't read flight plan file %s: %s", plan.c_str(), std::strerror(errno));
    refuse_binary_plan(plan, bytes, "--fix rewrites only plans");
    const std::string original = options.diff ? bytes : std::string();
    int applied = 0;
    for (int round = 0; round < 4; ++round) {
        std::vector<Finding> findings;
        Printing keeping{&plan, false, false, {}, {}, nullptr, false, false, &findings};
        start_plan_from_bytes(bytes);
        lint_started_plan(print_finding, &keeping, true, options.unsafe ? every_chain_fix : no_chain_fix);
        findings = with_conflict_findings(bytes, findings, true);
        int now = apply_fixes(bytes, findings, options.unsafe, nullptr);
        if (now == 0)
            break;
        applied += now;
        restore_loaded_routes(loaded_routes);
    }
    if (options.diff) {
        std::string diff = unified_diff(plan, original, bytes);
        put_text(Stream::out, diff.data(), diff.size());
    }
    if (applied == 0)
        return 0;
    if (options.diff) {
        *fixed = std::move(bytes);
        return applied;
    }
    if (write_output_file(work_path(plan), {{bytes.data(), bytes.size()}}) != WriteResult::written)
        companion_fail(2, "error writing %s; it is unchanged", plan.c_str());
    // Said at once: whatever fails after this, the plan holds the fixes.
    print_text(Stream::err, "kesp-db: %s: applied %d %sfix%s\n", plan.c_str(), applied, options.unsafe ? "" : "safe ",
               applied == 1 ? "" : "es");
    *fixed = std::move(bytes);
    return applied;
}

} // namespace

namespace {

// `text` broken at blanks into lines of at most 78 characters, each ended.
std::string wrapped(const std::string& text)
{
    std::string lines;
    std::size_t line_start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        if (end - line_start > 78 && at > line_start) {
            lines += text.substr(line_start, at - 1 - line_start) + "\n";
            line_start = at;
        }
        at = end + 1;
    }
    return lines + text.substr(line_start) + "\n";
}

// --explain CODE: the fault, a plan that shows it and its repair; an
// unknown code is a usage error naming the closest.
int explain_code(const std::string& code)
{
    int index = finding_kind_index(code);
    if (index < 0) {
        std::vector<std::string> names;
        for (const FindingKindEntry& known : finding_kinds)
            names.push_back(known.code);
        std::string close = closest_name(code, names);
        usage_error("lint", "no finding has the code " + code +
                                (close.empty() ? "; kesp-db(1) lists the codes" : "; did you mean " + close + "?"));
    }
    FindingKind kind = finding_kinds[index].kind;
    const FindingExplanation& known = finding_explanation(kind);
    std::string text = wrapped(std::string(finding_code(kind)) + ": " + known.explanation + ".") + "\n";
    if (*known.example != '\0') {
        text += "For example:\n\n";
        std::string example = known.example;
        for (std::size_t at = 0; at < example.size();) {
            std::size_t end = example.find('\n', at);
            text += "    " + example.substr(at, end - at) + "\n";
            at = end + 1;
        }
        text += "\n";
    }
    text += wrapped(std::string("Fix: ") + known.fix + ".");
    put_text(Stream::out, text.data(), text.size());
    return 0;
}

} // namespace

int lint_command(const Words& words)
{
    LintOptions options = parse_options(words);
    if (options.explaining)
        return explain_code(options.explain);
    // Before anything is read or written, so that no plan is rewritten when one is refused.
    if (options.fix)
        for (const std::string& plan : options.plans)
            refuse_data_file_output(plan, "--fix rewrites only plans");
    load_nodes(work_folder());
    load_routes(work_folder());
    if (options.fix)
        loaded_routes = route_store;
    int status = 0;
    TextCounts counts;
    for (const std::string& plan : options.plans) {
        std::string fixed;
        bool was_fixed = options.fix && fix_plan(plan, options, &fixed) > 0;
        if (was_fixed)
            restore_loaded_routes(loaded_routes);
        // --diff: the findings of the plan as fixed count for the status, and are not shown.
        std::vector<Finding> unshown;
        Printing printing{&plan, options.json, options.colour, {}, {}, &counts, false, false,
                          options.diff ? &unshown : nullptr};
        if (!lint_one(plan, printing, was_fixed ? &fixed : nullptr))
            status = 2;
        else if (printing.errors && status == 0)
            status = 1;
    }
    if (!options.json && !options.diff) {
        std::string summary = text_summary(counts);
        put_text(Stream::out, summary.data(), summary.size());
    }
    return status;
}

const Command lint_entry = {
    "lint",
    "read a plan as kesp would, and say what is wrong with it",
    "usage: kesp-db lint [--format=text|json] [--color=WHEN] PLAN...\n"
    "       kesp-db lint --fix [--diff] [--unsafe-fixes] PLAN...\n"
    "       kesp-db lint --explain CODE\n"
    "\n"
    "Reads each PLAN exactly as kesp would and writes nothing. Reports every\n"
    "error as PLAN:LINE:COLUMN: error: TEXT [code], the plan's line with the\n"
    "place underlined, and lint's help: the closest names, a chain's command.\n"
    "Where kesp's message points elsewhere, the likely cause is the message.\n"
    "An error costs only its line: lint goes on at the next one it can read,\n"
    "and checks range in a block with errors too. Warns where kesp is silent\n"
    "or misleading; a summary line ends the text, with what --fix and\n"
    "--fix --unsafe-fixes would apply.\n"
    "- reads standard input. Status 0 when kesp would file the plans without\n"
    "error, 1 when not, 2 when a plan cannot be read, or is larger than 256 MiB.\n"
    "\n"
    "  --format=json    one JSON object a line, with each finding's fixes and notes\n"
    "  --color=WHEN     colour the text: auto (on a terminal, unless NO_COLOR is\n"
    "                   set), always or never\n"
    "  --fix            apply the safe fixes in place (even radials, words kesp\n"
    "                   ignores, a dash before a radial, a byte-order mark);\n"
    "                   NODES.BIN, ROUTES.BIN and files with NUL bytes are refused\n"
    "  --diff           with --fix: print what it would write as a unified diff,\n"
    "                   and write nothing\n"
    "  --unsafe-fixes   with --fix: also apply each finding's first fix that needs\n"
    "                   a look (the closest name, in range first; the in-range\n"
    "                   chain), never the ROUTE line it leaves to complete\n"
    "  --explain CODE   say what the finding code CODE (such as unknown-node) means,\n"
    "                   with a plan that shows it and its fix\n",
    lint_command,
    ValueKind::plan,
    true,
    {{format_option, "format", 0, true, ValueKind::choice, "text|json"},
     {fix_option, "fix", 0, false},
     {color_option, "color", 0, true, ValueKind::choice, "auto|always|never"},
     {explain_option, "explain", 0, true, ValueKind::choice, finding_code_choices},
     {diff_option, "diff", 0, false},
     {unsafe_fixes_option, "unsafe-fixes", 0, false}},
    nullptr,
    DataFiles::read,
};

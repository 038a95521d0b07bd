// kesp-db file against kesp itself (the same messages, statuses and bytes;
// --dry-run writes nothing and shows diff's text; restore undoes a filing),
// the three-way merge as a property over random pairs of edits of one base
// (a pair only one side changed is that side's; no conflict is lost; the
// markers file files back to the side kept), and diff's colour and radial marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "companion/check/conflict_markers.h"
#include "companion/check/fix_apply.h"
#include "companion/check/plan_lint.h"
#include "companion/cli/kesp_db.h"
#include "companion/store/route_merge.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_store.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/memory_platform.h"
#include "support/random_plan.h"
#include "support/run_program.h"
#include "support/sample_filing.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The lines of `text` that do not start with `prefix`, and those that do.
std::string lines_without(const std::string& text, const std::string& prefix, std::string* taken = nullptr)
{
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // The end goes one past the newline, so each piece keeps its own newline and a last line
        // without one stays without one. Joined again, the kept lines can be compared with another
        // program's output byte for byte.
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            if (taken != nullptr)
                *taken += line;
        } else {
            kept += line;
        }
        at = end;
    }
    return kept;
}

// The --- and +++ lines without the names of the databases.
std::string unnamed(const std::string& diff)
{
    std::string text;
    for (std::size_t at = 0; at < diff.size();) {
        std::size_t end = diff.find('\n', at);
        end = end == std::string::npos ? diff.size() : end + 1;
        std::string line = diff.substr(at, end - at);
        // Only the first three characters and the text from the last space on are kept, so "---
        // some/folder rest" becomes "--- rest". The space matched in the test guarantees that
        // rfind finds one. Names have to go because the dry run and diff are given different
        // databases to name.
        if (line.compare(0, 4, "--- ") == 0 || line.compare(0, 4, "+++ ") == 0)
            line = line.substr(0, 3) + line.substr(line.rfind(' ')) ;
        text += line;
        at = end;
    }
    return text;
}

// Gives a run its own copy of the sample database. The programs work in the folder they are
// started in and may rewrite ROUTES.BIN there, so runs that must start from the same bytes cannot
// share a folder.
void sample_folder(const std::string& folder)
{
    fs::create_directories(folder);
    write_file(folder + "/NODES.BIN", sample().nodes);
    write_file(folder + "/ROUTES.BIN", sample().routes);
}

std::string example_plan()
{
    return read_file(built_file("example-plan.txt"));
}

// Each plan is run three ways from identical folders: by kesp as the reference, by kesp-db as a
// dry run, and by kesp-db for real. Status, messages and files of the last two are then held
// against the first, and diff run between the untouched and the filed folder gives the text that
// the dry run and the filing should have appended.
TEST(File, FilesAsKespDoesAndDryRunShowsTheDiffWritingNothing)
{
    // A fixed seed, so that a failing random plan comes up again on the next run of the same
    // build.
    std::mt19937 random(35);
    std::vector<std::string> names = sample_names();
    std::vector<std::pair<std::string, std::string>> plans = {
        {"the example", example_plan()},
        {"an airport that is not primary", "ROUTE ABQ-XXX\n  DIRECT\n    PRF 10\n"},
        {"an unknown node", "ROUTE ABQ-PHX\n  DIRECT\n    NOSUCH 10\n"},
        {"a report only", "REPORT PHX-ABQ\n"},
        {"no plan file", ""},
    };
    for (int k = 0; k < 6; ++k)
        plans.push_back({"random plan " + std::to_string(k), random_plan(random, names)});
    // Counts the plans for which kesp itself exits with a status other than 0; the check after the
    // loop needs it.
    int refused = 0;
    for (const auto& plan : plans) {
        TempDir folder;
        std::string kesp_dir = folder.file("kesp"), dry = folder.file("dry"), filed = folder.file("file");
        for (const std::string& dir : {kesp_dir, dry, filed}) {
            sample_folder(dir);
            // The label decides here, not the empty text: this one case leaves plan.txt out
            // altogether, so renaming it in the table would turn it into a test of an empty plan.
            if (plan.first != "no plan file")
                write_file(dir + "/plan.txt", plan.second);
        }
        RunResult kesp = run_program(built_program("kesp"), {"plan.txt"}, kesp_dir);
        refused += kesp.status != 0 ? 1 : 0;
        // Listed before the dry run, so that any file it leaves behind, a backup included, shows
        // as a difference.
        std::vector<std::string> before = names_in(dry);
        RunResult dry_run = run_program(built_program("kesp-db"), {"file", "--dry-run", "plan.txt"}, dry);
        RunResult filing = run_program(built_program("kesp-db"), {"file", "plan.txt"}, filed);
        EXPECT_EQ(dry_run.status, kesp.status) << plan.first << dry_run.err;
        EXPECT_EQ(filing.status, kesp.status) << plan.first << filing.err;
        // kesp's own lines, and kesp-db's after them.
        std::string added;
        // kesp-db marks its own messages with a prefix. With those lines taken out, what remains
        // must be exactly kesp's error output.
        EXPECT_EQ(lines_without(dry_run.err, "kesp-db: "), kesp.err) << plan.first;
        EXPECT_EQ(lines_without(filing.err, "kesp-db: ", &added), kesp.err) << plan.first;
        // These two have to be ASSERTs: further down, substr starts at kesp.out.size(), which
        // throws if the output is shorter than that. Passing here shows that it is at least as
        // long.
        ASSERT_EQ(dry_run.out.substr(0, kesp.out.size()), kesp.out) << plan.first;
        ASSERT_EQ(filing.out.substr(0, kesp.out.size()), kesp.out) << plan.first;
        // Nothing written by a dry run; the filing's bytes are kesp's.
        EXPECT_EQ(names_in(dry), before) << plan.first;
        EXPECT_EQ(read_file(dry + "/ROUTES.BIN"), sample().routes) << plan.first;
        EXPECT_EQ(read_file(filed + "/ROUTES.BIN"), read_file(kesp_dir + "/ROUTES.BIN")) << plan.first;
        // The dry folder still holds the sample routes, as just checked, so it serves as the old
        // database and kesp's folder as the new one.
        RunResult diff = run_program(built_program("kesp-db"), {"diff", dry, kesp_dir}, folder.path());
        RunResult stat = run_program(built_program("kesp-db"), {"diff", "--stat", dry, kesp_dir}, folder.path());
        // After kesp's own output a dry run prints the full diff, while a real filing prints only
        // what diff --stat does.
        EXPECT_EQ(unnamed(dry_run.out.substr(kesp.out.size())), unnamed(diff.out)) << plan.first;
        EXPECT_EQ(filing.out.substr(kesp.out.size()), stat.out) << plan.first;
        // Judged by bytes, not by status: a plan may be accepted and still leave the routes as
        // they were, as a report does. A backup must exist exactly when the bytes changed, and
        // without one there is nothing for restore to undo.
        bool changed = read_file(kesp_dir + "/ROUTES.BIN") != sample().routes;
        EXPECT_EQ(file_exists(filed + "/ROUTES.BIN.bak"), changed) << plan.first;
        if (!changed)
            continue;
        EXPECT_NE(added.find("kept the old ROUTES.BIN as ROUTES.BIN.bak"), std::string::npos) << added;
        // The filing undone.
        RunResult restore = run_program(built_program("kesp-db"), {"restore"}, filed);
        EXPECT_EQ(restore.status, 0) << restore.err;
        EXPECT_EQ(read_file(filed + "/ROUTES.BIN"), sample().routes) << plan.first;
    }
    // At least three of the eleven plans must be refused, or the comparison of statuses and error
    // messages would say little about refusals.
    EXPECT_GE(refused, 3);
}

// Plans in turn, as kesp run on each; one that kesp refuses files none of them.
TEST(File, PlansFileInTurnAndARefusalFilesNone)
{
    const std::string example = example_plan();
    const std::string other = "ROUTE ABQ-PHX\n  DIRECT\n    PRF 10\n";
    TempDir folder;
    sample_folder(folder.file("kesp"));
    sample_folder(folder.file("db"));
    for (const std::string& dir : {folder.file("kesp"), folder.file("db")}) {
        write_file(dir + "/one.txt", example);
        write_file(dir + "/two.txt", other);
        write_file(dir + "/bad.txt", "ROUTE ABQ-XXX\n");
    }
    // The second run starts from the ROUTES.BIN that the first one left, which is what filing both
    // plans in one kesp-db command must amount to.
    ASSERT_EQ(run_program(built_program("kesp"), {"one.txt"}, folder.file("kesp")).status, 0);
    ASSERT_EQ(run_program(built_program("kesp"), {"two.txt"}, folder.file("kesp")).status, 0);
    RunResult both = run_program(built_program("kesp-db"), {"file", "one.txt", "two.txt"}, folder.file("db"));
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(read_file(folder.file("db/ROUTES.BIN")), read_file(folder.file("kesp/ROUTES.BIN")));
    // Taken after the successful filing. The next command names a plan that can be filed ahead of
    // the refused one, and must still leave these bytes alone.
    std::string filed = read_file(folder.file("db/ROUTES.BIN"));
    RunResult refused = run_program(built_program("kesp-db"), {"file", "two.txt", "bad.txt"}, folder.file("db"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("kesp-db: kesp refused bad.txt; nothing was filed"), std::string::npos) << refused.err;
    EXPECT_EQ(read_file(folder.file("db/ROUTES.BIN")), filed);
}

// ---- the merge

// A route of pair (i, j) over the sample's nodes, one of a few variants.
std::string variant_record(int i, int j, int variant, const std::vector<std::string>& names)
{
    // The record depends on nothing but the pair and the variant, so two sides that pick the same
    // variant hold equal routes and do not conflict. For pair (0, 1) and variant 2 the nodes are
    // names 14 and 27 (modulo n), with the numbers 4 and 7.
    std::size_t n = names.size();
    return route_record(PrimaryAirportTable[i], PrimaryAirportTable[j],
                        {{"V" + std::to_string(variant),
                          {{names[static_cast<std::size_t>(variant * 7 + i) % n], 2 * variant},
                           {names[static_cast<std::size_t>(variant * 13 + j) % n], 3 * variant + 1}}}});
}

// A database as the test builds it: each pair's variant (0 none, -1 damaged).
using Routes = std::map<std::pair<int, int>, int>;

std::string routes_file(const Routes& routes, const std::vector<std::string>& names)
{
    // A variant of 0 adds nothing, which is how an edit removes a route. A damaged pair is first
    // stored as variant 1, so that its table entries exist and can be overwritten once the file is
    // built.
    std::vector<StoredRoute> stored;
    for (const auto& route : routes)
        if (route.second > 0)
            stored.push_back({PrimaryAirportTable[route.first.first], PrimaryAirportTable[route.first.second],
                              variant_record(route.first.first, route.first.second, route.second, names)});
        else if (route.second < 0)  // filed, then made damaged below
            stored.push_back({PrimaryAirportTable[route.first.first], PrimaryAirportTable[route.first.second],
                              variant_record(route.first.first, route.first.second, 1, names)});
    std::string file = routes_bin(stored);
    // The table at the start of the file has a two-byte entry for each ordered pair, at i * count
    // + j. Both directions are set to 0xffff, so that the pair is damaged whichever way round it
    // is looked up.
    for (const auto& route : routes)
        if (route.second < 0)
            for (int entry : {route.first.first * primary_airport_count + route.first.second,
                              route.first.second * primary_airport_count + route.first.first})
                file[2 * static_cast<std::size_t>(entry)] = file[2 * static_cast<std::size_t>(entry) + 1] = '\xff';
    return file;
}

// Makes one side of a merge: a copy of the base with up to six random edits. Fewer may take
// effect, since a draw of two equal airports is skipped, a pair can be drawn twice, and an edit
// can pick the variant the base already has.
Routes edited(const Routes& base, std::mt19937& random, bool damage)
{
    Routes side = base;
    std::uniform_int_distribution<int> pair(0, primary_airport_count - 1);
    int edits = std::uniform_int_distribution<int>(0, 6)(random);
    for (int k = 0; k < edits; ++k) {
        int i = pair(random), j = pair(random);
        if (i == j)
            continue;
        int variant = std::uniform_int_distribution<int>(damage ? -1 : 0, 3)(random);
        // The smaller index goes first, as in the base and in contents(). Otherwise one route
        // could sit in the map under two keys.
        side[{std::min(i, j), std::max(i, j)}] = variant;
    }
    return side;
}

// Loads the file into the shared route store and reads every pair back as text, row by row with i
// < j. Callers walk the same double loop with a running k to match texts to pairs, so the order
// here must not change. Each call replaces the routes loaded before it; the returned strings are
// copies and outlive that.
std::vector<std::string> contents(const std::string& routes)
{
    fill_routes(routes);
    std::vector<std::string> all;
    for (int i = 0; i < primary_airport_count; ++i)
        for (int j = i + 1; j < primary_airport_count; ++j)
            all.push_back(pair_content(i, j));
    return all;
}

// The markers text with one side of every conflict kept, by lint's own fixes.
std::string keeping(const std::string& markers, int side)
{
    std::vector<Finding> findings;
    for (const ConflictRegion& region : conflict_regions(markers)) {
        Finding finding = conflict_finding(region, true);
        // Marked before the other fix is erased: with side 1, erasing element 0 moves the kept fix
        // down to index 0, and the old index would no longer point at it.
        finding.fixes[static_cast<std::size_t>(side)].applicability = Applicability::safe;
        finding.fixes.erase(finding.fixes.begin() + (1 - side));
        findings.push_back(finding);
    }
    std::string text = markers;
    apply_fixes(text, findings, false, nullptr);
    return text;
}

TEST(Merge, OneSidedChangesAreTakenAndNoConflictIsLost)
{
    std::mt19937 random(3735);
    std::vector<std::string> names = sample_names();
    set_node_database(sample().nodes);
    int conflicts = 0, taken = 0;
    const int rounds = plans_to_check(300, 40);
    for (int round = 0; round < rounds; ++round) {
        Routes base;
        for (int k = 0; k < 12; ++k) {
            // Stopping i at count - 2 leaves at least one j above it, so every key has i < j.
            // Repeated draws overwrite each other, which makes twelve the most routes a base can
            // have.
            int i = std::uniform_int_distribution<int>(0, primary_airport_count - 2)(random);
            int j = std::uniform_int_distribution<int>(i + 1, primary_airport_count - 1)(random);
            // Every fifth round may also draw -1 or 0, giving a base with damaged or absent pairs.
            // The moduli 5, 3, 7 and 4 differ so that the rounds mix damage in the base, ours and
            // theirs in many combinations.
            base[{i, j}] = std::uniform_int_distribution<int>(round % 5 == 0 ? -1 : 1, 3)(random);
        }
        Routes ours = edited(base, random, round % 3 == 0);
        // In every seventh round both sides made the same edits. Equal changes are no conflict,
        // except where the pair is damaged.
        Routes theirs = round % 7 == 0 ? ours : edited(base, random, round % 4 == 0);
        std::string base_file = routes_file(base, names), ours_file = routes_file(ours, names),
                    theirs_file = routes_file(theirs, names);
        RouteMerge merge = merge_routes(base_file, ours_file, theirs_file);
        ASSERT_FALSE(merge.bytes.empty());
        std::vector<std::string> b = contents(base_file), o = contents(ours_file), t = contents(theirs_file),
                                 m = contents(merge.bytes);
        std::set<std::string> expected;
        std::size_t k = 0;
        for (int i = 0; i < primary_airport_count; ++i)
            for (int j = i + 1; j < primary_airport_count; ++j, ++k) {
                std::string pair = std::string(PrimaryAirportTable[i]) + "-" + PrimaryAirportTable[j];
                // Damage shows as a D after a colon or at the end of the pair's text. Only ours
                // and theirs are looked at: damage in the base alone does not make a conflict,
                // since both sides have replaced it.
                bool damaged = o[k].find(":D") != std::string::npos || o[k].back() == 'D' ||
                               t[k].find(":D") != std::string::npos || t[k].back() == 'D';
                // The expected rule, worked out apart from merge_routes. With base 1, ours 2 and
                // theirs 3 the pair conflicts; with ours 2 and theirs 2, or ours 1 and theirs 0,
                // it does not. A damaged side always conflicts, even if both sides are damaged
                // alike.
                if (damaged || (o[k] != t[k] && o[k] != b[k] && t[k] != b[k])) {
                    expected.insert(pair);
                    EXPECT_EQ(m[k], o[k]) << pair << ": a conflict holds ours";
                } else {
                    // If ours still equals the base, theirs is the answer, whether changed,
                    // removed or the same. Otherwise ours is, because theirs then either equals
                    // the base or made the same change.
                    EXPECT_EQ(m[k], o[k] == b[k] ? t[k] : o[k]) << pair;
                    taken += o[k] != t[k] ? 1 : 0;
                }
            }
        EXPECT_EQ(std::set<std::string>(merge.conflicts.begin(), merge.conflicts.end()), expected) << round;
        conflicts += static_cast<int>(expected.size());
        EXPECT_EQ(conflict_regions(merge.markers).size(), expected.size());
        if (expected.empty())
            continue;
        // lint: one finding a conflict, nothing on its marker lines.
        memory_files = {{"NODES.BIN", sample().nodes}, {"ROUTES.BIN", merge.bytes}};
        std::vector<Finding> findings =
            with_conflict_findings(merge.markers, lint_plan_text(merge.markers, no_chain_fix), true);
        // Lint may report other things about the plan too, so only the findings with the conflict
        // code are counted.
        std::size_t found = 0;
        for (const Finding& finding : findings)
            found += std::string(finding_code(finding.kind)) == "merge-conflict" ? 1 : 0;
        EXPECT_EQ(found, expected.size());
        // Each side kept and filed into the result: every conflict is that side's route where it has one.
        for (int side : {0, 1}) {
            std::string plan = keeping(merge.markers, side);
            ASSERT_TRUE(conflict_regions(plan).empty());
            // Set afresh for each side: the run below files into memory_files, and the second side
            // must start from the merged bytes, not from what the first side filed.
            memory_files = {{"NODES.BIN", sample().nodes}, {"ROUTES.BIN", merge.bytes}, {"plan.txt", plan}};
            ASSERT_EQ(run_in_memory({"kesp", "plan.txt"}), 0) << memory_err << plan;
            std::vector<std::string> resolved = contents(memory_files["ROUTES.BIN"]);
            const std::vector<std::string>& kept = side == 0 ? o : t;
            k = 0;
            for (int i = 0; i < primary_airport_count; ++i)
                for (int j = i + 1; j < primary_airport_count; ++j, ++k) {
                    std::string pair = std::string(PrimaryAirportTable[i]) + "-" + PrimaryAirportTable[j];
                    bool has_route = kept[k].find(":R") != std::string::npos;
                    // A plan can file a route but has nothing to file for a side that removed it
                    // or holds it damaged. Such a pair stays as the merge left it, with ours, even
                    // when theirs is the side kept.
                    if (expected.count(pair) != 0 && has_route) {
                        EXPECT_EQ(resolved[k], kept[k]) << pair << " kept side " << side;
                    } else {
                        EXPECT_EQ(resolved[k], m[k]) << pair << " side " << side;
                    }
                }
        }
    }
    // The edits make both kinds often: a property that held only vacuously would fail here.
    EXPECT_GT(conflicts, rounds / 2);
    // Counts only pairs where the two sides differ and the merge could still choose, so equal
    // pairs cannot make up the number.
    EXPECT_GT(taken, 2 * rounds);
}

TEST(Merge, ARouteFileTooLargeIsRefusedWhole)
{
    std::vector<std::string> names = sample_names();
    // One leg of 33 nodes makes each record long, so that a file holding every pair outgrows what
    // the format can take.
    auto long_record = [&](int i, int j) {
        LegRow leg{"V1", {}};
        for (int n = 0; n < 33; ++n)
            leg.nodes.push_back({names[static_cast<std::size_t>(n)], n});
        return route_record(PrimaryAirportTable[i], PrimaryAirportTable[j], {leg});
    };
    // The pairs are dealt out alternately, so no pair is in both files and, against an empty base,
    // each is a one-sided addition. Nothing conflicts; only the size of the two halves together
    // can cause the refusal, which merge_routes reports by empty bytes.
    std::vector<StoredRoute> first, second;
    int k = 0;
    for (int i = 0; i < primary_airport_count; ++i)
        for (int j = i + 1; j < primary_airport_count; ++j, ++k)
            (k % 2 == 0 ? first : second).push_back({PrimaryAirportTable[i], PrimaryAirportTable[j], long_record(i, j)});
    set_node_database(sample().nodes);
    EXPECT_TRUE(merge_routes(routes_bin({}), routes_bin(first), routes_bin(second)).bytes.empty());
}

// The command: statuses, what it writes and refuses.
TEST(Merge, TheCommandWritesTheResultAndTheMarkersOrNothing)
{
    std::vector<std::string> names = sample_names();
    TempDir folder;
    // Ours changes only the first pair and theirs only the second, so they merge cleanly. The
    // clashing side changes the first pair to variant 3 where ours has 2 and the base 1, which
    // gives exactly one conflict.
    Routes base = {{{0, 1}, 1}, {{0, 2}, 1}};
    Routes ours = {{{0, 1}, 2}, {{0, 2}, 1}};
    Routes theirs = {{{0, 1}, 1}, {{0, 2}, 2}};
    Routes clashing = {{{0, 1}, 3}, {{0, 2}, 1}};
    for (const auto& side : std::vector<std::pair<std::string, Routes>>{
             {"base", base}, {"ours", ours}, {"theirs", theirs}, {"clash", clashing}}) {
        fs::create_directory(folder.file(side.first));
        write_file(folder.file(side.first + "/NODES.BIN"), sample().nodes);
        write_file(folder.file(side.first + "/ROUTES.BIN"), routes_file(side.second, names));
    }
    const std::string kesp_db = built_program("kesp-db");
    RunResult clean = run_program(kesp_db, {"merge", "base", "ours", "theirs", "-o", "clean.bin"}, folder.path());
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_FALSE(file_exists(folder.file("clean.bin.merge.txt")));
    RunResult clash = run_program(kesp_db, {"merge", "base", "ours", "clash", "-o", "out.bin"}, folder.path());
    // Status 1 means merged with conflicts: both the result and the markers file are written.
    // Status 2, further down, means refused.
    EXPECT_EQ(clash.status, 1) << clash.err;
    EXPECT_NE(clash.err.find("1 conflict ("), std::string::npos) << clash.err;
    EXPECT_TRUE(file_exists(folder.file("out.bin.merge.txt")));
    EXPECT_EQ(read_file(folder.file("out.bin")).substr(0, 1352).size(), 1352u);
    // Without -o: into OURS.
    EXPECT_EQ(run_program(kesp_db, {"merge", "base", "ours", "theirs"}, folder.path()).status, 0);
    EXPECT_EQ(contents(read_file(folder.file("ours/ROUTES.BIN"))), contents(read_file(folder.file("clean.bin"))));
    // A node the merged routes use (ours's ABQ-ATL) that THEIRS's NODES.BIN holds otherwise: nothing written.
    const std::string& used = names[14];
    std::string moved = sample().nodes;
    std::size_t at = 0;
    // Node records are 13 bytes with the name in the first five, padded with zero bytes when
    // shorter. The byte after a short name is checked so that a longer name beginning with the
    // same letters does not match.
    for (; at + 13 <= moved.size(); at += 13)
        if (moved.compare(at, used.size(), used) == 0 && (used.size() == 5 || moved[at + used.size()] == '\0'))
            break;
    ASSERT_LT(at, moved.size());
    // Byte 7 lies past the name, so the node is still found under its name but its data differs
    // from ours's.
    moved[at + 7] = static_cast<char>(moved[at + 7] + 1);
    write_file(folder.file("theirs/NODES.BIN"), moved);
    // out.bin still holds the result of the clashing merge, so a refused merge that wrote anything
    // over it would show.
    std::string before = read_file(folder.file("out.bin"));
    RunResult nodes = run_program(kesp_db, {"merge", "base", "ours", "theirs", "-o", "out.bin"}, folder.path());
    EXPECT_EQ(nodes.status, 2);
    EXPECT_NE(nodes.err.find("merge NODES.BIN first"), std::string::npos) << nodes.err;
    EXPECT_EQ(read_file(folder.file("out.bin")), before);
    RunResult usage = run_program(kesp_db, {"merge", "base", "ours"}, folder.path());
    EXPECT_EQ(usage.status, 2);
}

// ---- diff's colour and marked radials

TEST(Diff, ColourAndTheMarkedRadial)
{
    TempDir folder;
    // The numbers given here are half of those printed: 45 comes out as 90 and 46 as 92. The TCC
    // entry is the same on both sides, so only the ABQ line changes.
    const std::string a = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"TCC", 51}}}});
    const std::string b = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 46}, {"TCC", 51}}}});
    for (const auto& side : std::vector<std::pair<std::string, std::string>>{{"a", a}, {"b", b}}) {
        fs::create_directory(folder.file(side.first));
        write_file(folder.file(side.first + "/NODES.BIN"), standard_nodes_bin());
        write_file(folder.file(side.first + "/ROUTES.BIN"), routes_bin({{"ABQ", "ATL", side.second}}));
    }
    const std::string kesp_db = built_program("kesp-db");
    struct Case {
        std::vector<std::string> options;
        std::string line;  // of the changed radial
    } cases[] = {
        {{}, "-    ABQ 90\n+    ABQ 92\n"},
        {{"--color=never"}, "-    ABQ 90\n+    ABQ 92\n"},
        {{"--word-diff"}, "     ABQ [-90-]{+92+}\n"},
        {{"--color=always"}, "\x1b[31m-    ABQ \x1b[7m90\x1b[m\n\x1b[32m+    ABQ \x1b[7m92\x1b[m\n"},
        {{"--color=always", "--word-diff"}, "     ABQ \x1b[31m[-90-]\x1b[m\x1b[32m{+92+}\x1b[m\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"diff", "a", "b"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult run = run_program(kesp_db, args, folder.path());
        // diff exits with 1 when the databases differ, as they do in every case here.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
        // Escape codes must appear exactly when colour was forced. The test looks at the first
        // option only, so a case with --color=always has to list it first.
        EXPECT_EQ(run.out.find('\x1b') != std::string::npos, c.options.size() > 0 && c.options[0] == "--color=always");
    }
    // Status 2 tells a bad option value from the 1 that these two differing databases would
    // otherwise give.
    EXPECT_EQ(run_program(kesp_db, {"diff", "--color=sometimes", "a", "b"}, folder.path()).status, 2);
}

} // namespace

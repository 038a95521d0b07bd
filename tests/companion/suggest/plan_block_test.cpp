// kesp-db suggest --into: the pair's block is replaced (or the new one
// appended) and every other line keeps its bytes; over random plans, kesp
// files every other pair as before.
#include "companion/suggest/plan_block.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "companion/suggest/suggest_command.h"
#include "companion/store/sample_database.h"
#include "database/data_file_names.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_store.h"
#include "diagnostics/run_scope.h"
#include "plan/plan_reader.h"
#include "support/memory_platform.h"
#include "support/sample_filing.h"
#include "support/random_plan.h"

namespace {

// Checks the placing of a suggested route at two levels. The table tests hand small plans straight
// to place_route_block and compare the text, line number and counts it returns. The property test
// runs the whole suggest command on random plans kept in memory_files, first printing the block
// and then writing it into the plan, and compares the result with a model built here from
// words_of, kind_of and names_pair. Runs share memory_files, memory_out and memory_err, so the
// files must be set before a run and its output read before the next run clears it.
const std::vector<std::string> block{"ROUTE ABQ-ATL", "  DIRECT", "    ABQ 42", "    ATL 98"};
// The lines of the block go in without line ends; the ends expected here are those the plan itself
// uses, LF or CR LF.
const std::string new_lf = "ROUTE ABQ-ATL\n  DIRECT\n    ABQ 42\n    ATL 98\n";
const std::string new_crlf = "ROUTE ABQ-ATL\r\n  DIRECT\r\n    ABQ 42\r\n    ATL 98\r\n";

TEST(PlanBlock, ReplacesThePairsLastBlockOrAppends)
{
    struct Case {
        const char* what;
        std::string plan;
        std::string placed;
        std::uint64_t line;
        bool replaced;
        // How many blocks of the pair the plan had in either direction. It can be 2 although just
        // the last one is replaced.
        int held;
    } cases[] = {
        {"a plan of nothing yet", "", new_lf, 1, false, 0},
        {"the pair absent: after a blank line",
         "ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n", "ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n\n" + new_lf, 5, false, 0},
        {"absent, the plan ending in a blank line already", "; only a comment\n\n", "; only a comment\n\n" + new_lf,
         3, false, 0},
        {"absent, no line end at the end", "ROUTE ABQ-PHX\nDIRECT\nPRF 246",
         "ROUTE ABQ-PHX\nDIRECT\nPRF 246\n\n" + new_lf, 5, false, 0},
        {"a REPORT of the pair is no block of it", "REPORT ABQ-ATL\n", "REPORT ABQ-ATL\n\n" + new_lf, 3, false, 0},
        {"a longer word is no airport of it", "ROUTE ABQ ATLX\n", "ROUTE ABQ ATLX\n\n" + new_lf, 3, false, 0},
        {"present once, the comments around it kept and the one inside replaced",
         "; mine\nROUTE ABQ-ATL\n  DIRECT\n    ; inside\n    ZZZ 1\n; the next one's\n\nROUTE ABQ-PHX\n",
         "; mine\n" + new_lf + "; the next one's\n\nROUTE ABQ-PHX\n", 2, true, 1},
        {"the other direction, lower case, separated by blanks",
         "ROUTE atl  abq\nDIRECT\nZZZ 1\nAIRWAY V1\nYYY 2\nREPORT ATL-ABQ\n", new_lf + "REPORT ATL-ABQ\n", 1, true, 1},
        {"present twice: the last, whose route kesp keeps",
         "ROUTE ABQ-ATL\nDIRECT\nZZZ 1\n\nROUTE ATL-ABQ\nDIRECT\nYYY 2\n",
         "ROUTE ABQ-ATL\nDIRECT\nZZZ 1\n\n" + new_lf, 5, true, 2},
        {"a ROUTE line alone, the keyword run into the pair", "ROUTEABQ,ATL\nROUTE ABQ-PHX\n",
         new_lf + "ROUTE ABQ-PHX\n", 1, true, 1},
        {"CR LF line ends", "; mine\r\nROUTE ABQ-ATL\r\n  DIRECT\r\n    ZZZ 1\r\n\r\n",
         "; mine\r\n" + new_crlf + "\r\n", 2, true, 1},
        {"CR LF, appended", "ROUTE ABQ-PHX\r\nDIRECT\r\nPRF 246", "ROUTE ABQ-PHX\r\nDIRECT\r\nPRF 246\r\n\r\n" + new_crlf,
         5, false, 0},
        {"the block at the end with no line end keeps none", "ROUTE ABQ-ATL\n  DIRECT\n    ZZZ 1",
         new_lf.substr(0, new_lf.size() - 1), 1, true, 1},
        {"legs before any ROUTE line stay", "  DIRECT\n    ZZZ 1\nROUTE ATL ABQ\n", "  DIRECT\n    ZZZ 1\n" + new_lf, 3,
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacedBlock placed = place_route_block(c.plan, find_primary("ABQ"), find_primary("ATL"), block);
        EXPECT_EQ(placed.refused, "");
        EXPECT_EQ(placed.plan, c.placed);
        EXPECT_EQ(placed.line, c.line);
        EXPECT_EQ(placed.replaced, c.replaced);
        EXPECT_EQ(placed.held, c.held);
    }
}

// Where kesp reads the plan otherwise than line by line, nothing is placed.
TEST(PlanBlock, RefusesAPlanThatKespReadsOtherwise)
{
    struct Case {
        std::string plan;
        const char* refused;
    } cases[] = {
        {"ROUTE ABQ-PHX\nDIRECT\nPRF 246\n\x1a", "line 4 holds a Ctrl-Z byte, where kesp stops reading"},
        {"; " + std::string(140, 'x') + "\nROUTE ABQ-ATL\n", "kesp reads line 1 in pieces (it is longer than 127 bytes)"},
    };
    for (const Case& c : cases) {
        PlacedBlock placed = place_route_block(c.plan, find_primary("ABQ"), find_primary("ATL"), block);
        EXPECT_EQ(placed.refused, c.refused);
        // A refusal must leave the returned plan empty, so that no half-made text can be taken for
        // a result.
        EXPECT_EQ(placed.plan, "");
    }
    // A long comment whose rest kesp skips as well is read line by line.
    std::string spaces = "; a" + std::string(130, ' ') + "\n";
    // The line is 3 + 130 = 133 bytes, over the 127 as well, so length alone must not cause a
    // refusal.
    EXPECT_EQ(place_route_block(spaces, find_primary("ABQ"), find_primary("ATL"), block).plan,
              spaces + "\n" + new_lf);
}

constexpr int plans_checked = plans_to_check(1000, 60);

// Runs kesp-db suggest with `words` on memory_files; the status.
int suggest_in_memory(const Words& words)
{
    forget_folder_listing();
    // Cleared so that the caller finds the output of this run alone: the property test takes the
    // block from memory_out after one run and expects it empty after the next.
    memory_out.clear();
    memory_err.clear();
    int status = run_scoped(memory_platform(), finding_sink, nullptr, [&] { end_run(suggest_command(words)); });
    forget_folder_listing();
    return status;
}


std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The words of a line after its first `skip` letters, split at kesp's separators.
std::vector<std::string> words_of(const std::string& line, std::size_t skip = 0)
{
    std::vector<std::string> words;
    std::string word;
    // The loop goes one past the last letter and counts that as a separator, so a word at the end
    // of the line is stored too. Separators in a row give no empty word: "ROUTE atl  abq" with a
    // skip of 5 gives ATL and ABQ. A skip beyond the end gives no words.
    for (std::size_t i = skip; i <= line.size(); ++i) {
        bool separator = i == line.size() || std::string(" \t,-\r").find(line[i]) != std::string::npos;
        if (!separator)
            word += line[i];
        else if (!word.empty())
            words.push_back(upper(word)), word.clear();
    }
    return words;
}

enum class Kind { quiet, route, report, other };  // quiet: blank or a comment

Kind kind_of(const std::string& line)
{
    std::vector<std::string> words = words_of(line);
    // The stored words are never empty, so the first letter can be read once there is a word.
    // Leading blanks are gone by then, which makes an indented comment quiet too.
    if (words.empty() || words[0][0] == ';')
        return Kind::quiet;
    // Just the start of the word is compared, as the keyword may run into the pair: ROUTEABQ is a
    // ROUTE line.
    if (words[0].rfind("ROUTE", 0) == 0)
        return Kind::route;
    return words[0].rfind("REPORT", 0) == 0 ? Kind::report : Kind::other;
}

// Whether a ROUTE line names the pair a-b in either order.
bool names_pair(const std::string& line, const std::string& a, const std::string& b)
{
    // Call this only for a line that kind_of finds to be a route. The skip covers the leading
    // separators and the five letters of ROUTE, so "ROUTEABQ,ATL" still gives ABQ and ATL.
    std::vector<std::string> words = words_of(line, line.find_first_not_of(" \t,-") + 5);
    return words.size() >= 2 && ((words[0] == a && words[1] == b) || (words[0] == b && words[1] == a));
}

TEST(PlanBlockProperty, IntoChangesOnlyThePairsBlockAndKespFilesEveryOtherPairAlike)
{
    std::vector<std::string> names = sample_names();
    // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
    std::mt19937 random(20260124);
    int replaced = 0;
    int appended = 0;
    int filed = 0;
    const int plans = plans_checked;
    for (int trial = 0; trial < plans; ++trial) {
        std::string plan = random_plan(random, names);
        std::vector<std::string> lines = physical_lines(plan);
        // Half the time a pair the plan names, else any.
        std::vector<std::string> named;
        for (const std::string& line : lines)
            if (kind_of(line) == Kind::route) {
                std::vector<std::string> words = words_of(line, line.find_first_not_of(" \t,-") + 5);
                // Taken only if both words are primary airports and differ, so that the pair is
                // one that can be asked for.
                if (words.size() >= 2 && find_primary(words[0].c_str()) >= 0 &&
                    find_primary(words[1].c_str()) >= 0 && words[0] != words[1])
                    named.push_back(words[0] + "-" + words[1]);
            }
        std::string pair;
        if (!named.empty() && random() % 2 == 0) {
            pair = named[random() % named.size()];
        } else {
            int a = static_cast<int>(random() % primary_airport_count);
            // The step from a is 1 to count - 1, so b is never a. With 10 airports and a = 9, b
            // would run from 0 to 8.
            int b = (a + 1 + static_cast<int>(random() % (primary_airport_count - 1))) % primary_airport_count;
            pair = std::string(PrimaryAirportTable[a]) + "-" + PrimaryAirportTable[b];
        }
        // The split counts on three-letter names with one character between them: ABQ-ATL gives
        // ABQ and ATL.
        std::string a = pair.substr(0, 3);
        std::string b = pair.substr(4);
        SCOPED_TRACE("suggest " + pair + " --into, plan:\n" + plan);

        // Assigning the whole map also drops the plan.txt of the trial before.
        memory_files = {{"NODES.BIN", sample().nodes}, {"ROUTES.BIN", sample().routes}};
        int shown = suggest_in_memory({pair});
        std::vector<std::string> printed = physical_lines(memory_out);
        memory_files["plan.txt"] = plan;
        int status = suggest_in_memory({pair, "--into", "plan.txt"});
        std::string result = memory_files["plan.txt"];
        ASSERT_EQ(status, shown) << memory_err;
        if (status != 0) {
            EXPECT_EQ(result, plan) << "a chain out of range is not written";
            continue;
        }
        EXPECT_EQ(memory_out, "");

        // The model: the pair's last ROUTE line, to its last line before the
        // next ROUTE or REPORT line that is not blank or a comment.
        long first = -1;
        // There is no break, so a later ROUTE line of the pair takes over from an earlier one; -1
        // is left if there is none.
        for (std::size_t l = 0; l < lines.size(); ++l)
            if (kind_of(lines[l]) == Kind::route && names_pair(lines[l], a, b))
                first = static_cast<long>(l);
        // The first line alone decides, and only if it has an end: more than one piece means that
        // a line feed was found.
        bool crlf = lines.size() > 1 && !lines[0].empty() && lines[0].back() == '\r';
        std::vector<std::string> expected;
        std::vector<std::string> new_block;
        // Skips what is printed before the ROUTE line, and blank lines after it. The comparison is
        // on lines without their LF, so a CR has to be added by hand.
        for (std::size_t l = 0; l < printed.size(); ++l)
            if (kind_of(printed[l]) == Kind::route || (!new_block.empty() && !printed[l].empty()))
                new_block.push_back(printed[l] + (crlf ? "\r" : ""));
        if (first >= 0) {
            std::size_t last = static_cast<std::size_t>(first);
            // A quiet line moves last only once another line of the block follows it. With ROUTE
            // at 1, DIRECT at 2, a comment at 3, a leg at 4 and a comment at 5, last ends at 4:
            // the comment at 3 is replaced and the one at 5 stays.
            for (std::size_t l = last + 1; l < lines.size(); ++l) {
                Kind kind = kind_of(lines[l]);
                if (kind == Kind::route || kind == Kind::report)
                    break;
                if (kind == Kind::other)
                    last = l;
            }
            expected.assign(lines.begin(), lines.begin() + first);
            expected.insert(expected.end(), new_block.begin(), new_block.end());
            if (last + 1 == lines.size()) {
                if (crlf)  // no line end at the end, where the old block had none
                    expected.back().pop_back();
            } else {
                // In a plan that ends in a line end the rest includes the empty piece after it, so
                // the comparison covers that end too.
                expected.insert(expected.end(), lines.begin() + static_cast<long>(last) + 1, lines.end());
            }
            ++replaced;
        } else {
            std::string eol = crlf ? "\r\n" : "\n";
            std::string text = plan;
            if (!text.empty() && text.back() != '\n')
                text += eol;
            // The text ends in a line feed here, so its last piece is empty and the one before it
            // is the last real line. A blank line is added only if that line has words: after "PRF
            // 246" it is, after an empty line it is not.
            std::vector<std::string> had = physical_lines(text);
            if (!text.empty() && !words_of(had[had.size() - 2]).empty())
                text += eol;
            for (const std::string& line : new_block)
                text += line + "\n";
            expected = physical_lines(text);
            ++appended;
        }
        EXPECT_EQ(physical_lines(result), expected) << "result:\n" << result;

        Filing before = file_with_kesp(plan);
        // A plan that kesp does not file has nothing to compare, but one it filed before must
        // still be filed with the new block.
        if (before.status != 0)
            continue;
        Filing after = file_with_kesp(result);
        ASSERT_EQ(after.status, 0);
        auto pairs_before = stored_pairs(before.routes);
        auto pairs_after = stored_pairs(after.routes);
        int pa = find_primary(a.c_str());
        int pb = find_primary(b.c_str());
        for (const auto& stored : pairs_before)
            if (stored.first != std::make_pair(pa, pb) && stored.first != std::make_pair(pb, pa)) {
                // Looking up a pair that is gone gives an empty value, so a lost route shows up as
                // a difference from the stored one.
                EXPECT_EQ(pairs_after[stored.first], stored.second)
                    << "pair " << PrimaryAirportTable[stored.first.first] << "-"
                    << PrimaryAirportTable[stored.first.second];
            }
        EXPECT_NE(pairs_after[std::make_pair(pa, pb)], "") << "the suggested route is filed";
        ++filed;
        if (HasFailure())
            return;
    }
    // The generator reaches what it is for.
    EXPECT_GT(replaced, plans / 5);
    EXPECT_GT(appended, plans / 5);
    EXPECT_GT(filed, plans / 40);
    std::printf("%d plans: %d blocks replaced, %d appended, %d filed by kesp before and after\n", plans, replaced,
                appended, filed);
}

} // namespace

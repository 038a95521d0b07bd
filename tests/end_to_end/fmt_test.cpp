// kesp-db fmt never changes what kesp files: each plan of a corpus (faulty
// ones included) is filed before and after formatting into the same
// database, and ROUTES.BIN, kesp's messages and its status must match.
#include "end_to_end/kesp_run.h"

namespace {

// Adds kesp-db to the fixture, run in the same folder as kesp so that both see the same plan and
// databases.
class Format : public KespRun {
protected:
    RunResult db(const std::vector<std::string>& arguments)
    {
        return run_program(built_program("kesp-db"), arguments, folder.path());
    }
    struct Filed {
        RunResult run;
        std::string routes;
    };
    // Puts the original ROUTES.BIN back before filing. Both runs of a plan must start from equal
    // bytes, or the second would build on the first and the comparison would mean nothing.
    Filed file_plan(const std::string& text)
    {
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        RunResult run = plan(text);
        return {run, routes()};
    }
};

// Besides good plans there are ones with an unknown node, a radial of 400, a missing radial, a
// line too long for kesp and a byte-order mark. For these the point is that kesp still fails in
// the same way.
const std::string corpus[] = {
    "route abq atl\ndirect\ntcc 2\n",
    "  ROUTE,ABQ,ATL\r\n\tairway v12\r\n   abq-45 extra words\r\n tcc 51\r\n",
    "ROUTE ABQ-ATL\n DIRECT\n  nowhere 10\n",
    "; a comment\nreport abq atl\n\nroute atl-abq\ndirect\nzun 1\n; the end",
    "ROUTE ABQ-ATL\nDIRECT\nTCC 400\n",
    "ROUTEABQ-ATL\nDIRECTX\nTCC 3\n",
    "ROUTE ABQ-ATL\nDIRECT\nTCC 2 " + std::string(130, 'x') + "\nZUN 4\n",
    "\xEF\xBB\xBFROUTE ABQ-ATL\nDIRECT\nTCC 2\n",
    "ROUTE ABQ-ATL\nAIRWAY J1\nTCC 2\nAIRWAY J2\n,ZUN-3\n",
    "ROUTE ABQ ATL\nDIRECT\nTCC 2\nDIRECT\nZUN 4\n",
    "route abq-atl\ndirect\ntcc 2\nroute abq-bos\n  airway v1\n    zun 7 ; why\n",
    "ROUTE ABQ-ATL\nDIRECT\nTCC\n",
};

TEST_F(Format, KespFilesEveryPlanAlikeBeforeAndAfter)
{
    for (const std::string& text : corpus) {
        Filed before = file_plan(text);
        write_file(folder.file("plan.txt"), text);
        RunResult formatted = db({"fmt", "plan.txt"});
        // fmt succeeds on the faulty plans too. Without a formatted file the checks below have
        // nothing to compare, so this one ends the test.
        ASSERT_EQ(formatted.status, 0) << formatted.err;
        std::string layout = read_file(folder.file("plan.txt"));
        Filed after = file_plan(layout);
        EXPECT_EQ(after.run.status, before.run.status) << text;
        EXPECT_EQ(after.run.out, before.run.out) << text;
        // kesp's messages carry line numbers, so equal text also means that fmt kept a faulty line
        // at the number kesp gives it.
        EXPECT_EQ(after.run.err, before.run.err) << text;
        EXPECT_EQ(after.routes, before.routes) << text;

        write_file(folder.file("plan.txt"), layout);
        // fmt must accept its own layout, or each run could change the file again.
        RunResult again = db({"fmt", "--check", "plan.txt"});
        EXPECT_EQ(again.status, 0) << "idempotent: " << layout;
        EXPECT_EQ(again.out, "");
    }
}

TEST_F(Format, CheckNamesTheFilesThatWouldChange)
{
    write_file(folder.file("messy.txt"), "route abq-atl\ndirect\ntcc 2\n");
    write_file(folder.file("tidy.txt"), "ROUTE ABQ-ATL\n  DIRECT\n    TCC 2\n");
    // The tidy file comes first: it must not be named, and it must not stop the check from
    // reaching the second one. Status 1 means that some file would change.
    RunResult check = db({"fmt", "--check", "tidy.txt", "messy.txt"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "messy.txt\n");
    EXPECT_EQ(read_file(folder.file("messy.txt")), "route abq-atl\ndirect\ntcc 2\n") << "--check changes nothing";
    EXPECT_EQ(db({"fmt", "messy.txt"}).status, 0);
    EXPECT_EQ(read_file(folder.file("messy.txt")), "ROUTE ABQ-ATL\n  DIRECT\n    TCC 2\n");
    // plan.txt is not in the list because this test never files a plan.
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN", "messy.txt", "tidy.txt"}))
        << "no temporary file left";
    // Status 2 is for a run that could not do its work, here a file that is not there and below a
    // command with no file at all; it stays distinct from the 1 of --check.
    RunResult missing = db({"fmt", "absent.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "kesp-db: can't open flight plan file absent.txt\n");
    EXPECT_EQ(db({"fmt"}).status, 2);
}

#ifndef _WIN32
// Needs /dev/zero. A device is refused by fmt and fmt --check alike, and lint
// of an endless input stops at the limit instead of running for ever.
TEST_F(Format, EndlessInputsStop)
{
    // The words are the complete kesp-db command line. fmt turns the device down for what it is,
    // while lint reads it up to its limit, hence the two different messages.
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"fmt", "/dev/zero"},
         "kesp-db: /dev/zero is not a regular file; fmt rewrites only regular files (- reads standard input)\n"},
        {{"fmt", "--check", "/dev/zero"},
         "kesp-db: /dev/zero is not a regular file; fmt rewrites only regular files (- reads standard input)\n"},
        {{"lint", "/dev/zero"}, "kesp-db: /dev/zero is larger than 256 MiB, the most a plan may be; lint stopped there\n"},
    };
    for (const Case& c : cases) {
        RunResult run = db(c.words);
        EXPECT_EQ(run.status, 2) << c.words[1];
        EXPECT_EQ(run.err, c.err) << c.words[1];
    }
}
#endif

} // namespace

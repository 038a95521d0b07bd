// The journal of a replacement of several files: its text read back as
// written, whatever the names hold, and what a run does with a journal it
// finds that is not one, or that can no longer be finished.
#include <gtest/gtest.h>

#include "files/atomic_replace.h"
#include "files/replace_journal.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

TEST(ReplaceJournal, ItsTextIsReadBackAsWrittenAndAnythingElseIsRefused)
{
    const std::vector<JournalEntry> entries = {
        {5538, 0x871707faa402e501ull, WriteMode::replace, "NODES.BIN.new-a1B2c3", "NODES.BIN"},
        {0, 0, WriteMode::create_new, "my routes %/ROUTES.BIN.new-zzzzzz", "/abs/\xe9t\xe9\n/ROUTES.BIN"},
    };
    std::vector<JournalEntry> read;
    ASSERT_TRUE(read_journal_text(journal_text(entries), &read));
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k].size, entries[k].size);
        EXPECT_EQ(read[k].checksum, entries[k].checksum);
        EXPECT_EQ(read[k].mode, entries[k].mode);
        EXPECT_EQ(read[k].temporary, entries[k].temporary);
        EXPECT_EQ(read[k].target, entries[k].target);
    }
    const char* const refused[] = {
        "",                                                      // empty
        "kesp-db journal 1\n",                                   // names no file
        "kesp-db journal 2\n1 0000000000000001 replace a b\n",   // another version
        "kesp-db journal 1\n1 0000000000000001 replace a b",     // cut before its line end
        "kesp-db journal 1\n1 0000000000000001 rename a b\n",    // no such mode
        "kesp-db journal 1\n1 0000000000000001 replace a\n",     // no target
        "kesp-db journal 1\n1 0000000000000001 replace a b c\n", // a word too many
        "kesp-db journal 1\n1 0000000000000001 replace a%4 b\n", // an escape cut short
        "kesp-db journal 1\nx 0000000000000001 replace a b\n",   // no size
    };
    for (const char* text : refused)
        EXPECT_FALSE(read_journal_text(text, &read)) << text;
}

// kesp finds a journal before it reads anything: one it cannot finish stops
// it with status 2 and the files as they are; one whose run put every old file back goes.
TEST(ReplaceJournal, AJournalThatCannotBeFinishedStopsKespAndOneTakenBackGoes)
{
    const std::string nodes = standard_nodes_bin();
    const std::string routes = full_routes_bin();
    const std::string other = "new bytes";
    auto entry = [](const std::string& bytes, const char* temporary, const char* target) {
        return JournalEntry{bytes.size(), bytes_checksum(bytes.data(), bytes.size()), WriteMode::replace, temporary,
                            target};
    };
    struct Case {
        const char* what;
        std::string journal;
        int status;
        std::string err;
        bool journal_stays;
    } cases[] = {
        {"not a journal", "my notes\n", 2, "kesp: REPLACE.JOURNAL is not a journal kesp-db wrote; move it away\n", true},
        {"a new file gone beside one in place",
         journal_text({entry(nodes, "NODES.BIN.new-aaaaaa", "NODES.BIN"),
                       entry(other, "ROUTES.BIN.new-bbbbbb", "ROUTES.BIN")}),
         2,
         "kesp: can't finish replacing NODES.BIN and ROUTES.BIN, which an interrupted run began: the new ROUTES.BIN "
         "is gone; see kesp-db check, and remove REPLACE.JOURNAL once the files are as they should be\n",
         true},
        {"every old file put back",
         journal_text({entry(other, "NODES.BIN.new-aaaaaa", "NODES.BIN"),
                       entry(other, "ROUTES.BIN.new-bbbbbb", "ROUTES.BIN")}),
         0, "kesp: an interrupted run had put back the old NODES.BIN and ROUTES.BIN; nothing was changed\n", false},
    };
    for (const Case& c : cases) {
        TempDir folder;
        write_file(folder.file("NODES.BIN"), nodes);
        write_file(folder.file("ROUTES.BIN"), routes);
        write_file(folder.file("REPLACE.JOURNAL"), c.journal);
        RunResult result = run_in_process({"REPORT"}, folder.path(), catching_platform());
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.err, std::string(banner) + c.err) << c.what;
        EXPECT_EQ(read_file(folder.file("NODES.BIN")), nodes) << c.what;
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), routes) << c.what;
        EXPECT_EQ(file_exists(folder.file("REPLACE.JOURNAL")), c.journal_stays) << c.what;
    }
}

#ifndef _WIN32
// Finishing renames only onto what the interrupted run would have replaced:
// a FIFO where ROUTES.BIN was stays, and the run stops; an old file is kept
// under its second name only where no file has that name.
TEST(ReplaceJournal, FinishingReplacesNoFifoAndNoFileUnderTheOldFilesName)
{
    const std::string nodes = standard_nodes_bin();
    const std::string new_routes = full_routes_bin();
    const std::string old_routes = std::string(1352, '\0');
    auto entry = [](const std::string& bytes, const char* temporary, const char* target) {
        return JournalEntry{bytes.size(), bytes_checksum(bytes.data(), bytes.size()), WriteMode::replace, temporary,
                            target};
    };
    {
        TempDir folder;
        write_file(folder.file("NODES.BIN"), nodes);
        ASSERT_EQ(mkfifo(folder.file("ROUTES.BIN").c_str(), 0600), 0);
        write_file(folder.file("ROUTES.BIN.new-bbbbbb"), new_routes);
        write_file(folder.file("REPLACE.JOURNAL"),
                   journal_text({entry(nodes, "NODES.BIN.new-aaaaaa", "NODES.BIN"),
                                 entry(new_routes, "ROUTES.BIN.new-bbbbbb", "ROUTES.BIN")}));
        RunResult result = run_in_process({"REPORT"}, folder.path(), catching_platform());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, std::string(banner) +
                                  "kesp: can't finish replacing NODES.BIN and ROUTES.BIN, which an interrupted run "
                                  "began: ROUTES.BIN is not a regular file; see kesp-db check\n");
        struct stat status;
        ASSERT_EQ(lstat(folder.file("ROUTES.BIN").c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN.new-bbbbbb")), new_routes);
    }
    {
        // Killed after the swap: the old ROUTES.BIN in the temporary name, and
        // someone's file under the second name it would be kept as.
        TempDir folder;
        write_file(folder.file("NODES.BIN"), nodes);
        write_file(folder.file("ROUTES.BIN"), new_routes);
        write_file(folder.file("ROUTES.BIN.new-bbbbbb"), old_routes);
        write_file(folder.file("ROUTES.BIN.old-bbbbbb"), "mine");
        write_file(folder.file("REPLACE.JOURNAL"),
                   journal_text({entry(nodes, "NODES.BIN.new-aaaaaa", "NODES.BIN"),
                                 entry(new_routes, "ROUTES.BIN.new-bbbbbb", "ROUTES.BIN")}));
        RunResult result = run_in_process({"REPORT"}, folder.path(), catching_platform());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN.old-bbbbbb")), "mine");
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN.new-bbbbbb")), old_routes) << "the old routes are gone";
        EXPECT_FALSE(file_exists(folder.file("REPLACE.JOURNAL")));
    }
}
#endif

} // namespace

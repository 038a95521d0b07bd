// kesp-db diff, the backups that new --force, sample --force and compact
// keep, and restore: exact diff output for a table of database pairs, a
// backup and restore that give the old bytes back, a backup that never
// replaces a file kesp-db did not make, and faults that leave every file whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>

#include "companion/cli/kesp_db.h"
#include "companion/store/sample_database.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs kesp-db commands inside the test process and compares their status, captured text and the
// files they leave with exact expectations. The tests build small databases from shared route
// records, write them into a fresh folder and call companion(), which leaves the text of the
// latest run in two globals. Fault tests hand it a Platform table whose callbacks count operations
// in further globals, so a test sets those counters before each run. Snapshots of a whole folder,
// taken before and after, then show whether a refused, failed or interrupted command changed, lost
// or left behind a file.
std::string out;
std::string err;

// Stream 1 goes to `out` and any other number to `err`. Text is appended, since one run may write
// in several pieces, and the true result tells the caller that the bytes were written.
bool keep_streams(int stream, const void* bytes, std::size_t size)
{
    (stream == 1 ? out : err).append(static_cast<const char*>(bytes), size);
    return true;
}

// Runs kesp-db in this process on `table`; what it wrote in `out` and `err`,
// with the folder `dir` written DIR.
int companion(const std::vector<std::string>& args, Platform table = catching_platform(), const std::string& dir = "")
{
    // Set on the by-value copy, so whatever table a test passes has its output captured and the
    // caller's own table stays as it was.
    table.write_stream = keep_streams;
    // Both are emptied first, so they hold the text of this run alone; a test that needs earlier
    // output must copy it before the next call.
    out.clear();
    err.clear();
    int status = run_companion(args, table);
    // Only `err` is rewritten, never `out`. The folder must still exist after the run, because
    // fs::canonical throws for a missing path. Where both spellings are the same, the second pass
    // finds nothing left to replace.
    if (dir.empty())
        return status;
    // As the system names the folder, and with forward slashes (Windows).
    for (const std::string& shown : {fs::canonical(dir).string(), fs::canonical(dir).generic_string()})
        for (std::size_t at = err.find(shown); at != std::string::npos; at = err.find(shown, at))
            err.replace(at, shown.size(), "DIR");
    return status;
}

// Distances here are half of what is printed: 45 comes out as ABQ 90 and 51 as TCC 102 in
// abq_atl_lines.
const std::string abq_atl = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"TCC", 51}}}});
const std::string abq_atl_changed = route_record("ABQ", "ATL", {{"V12", {{"ABQ", 45}, {"ZUN", 20}, {"TCC", 51}}}});
const std::string abq_bos = route_record("ABQ", "BOS", {{"DIRECT", {{"ZUN", 1}}}});
// An index of zeros with no route data after it. Its 1352 bytes are 676 two-byte entries, which is
// 26 times 26.
const std::string no_routes(1352, '\0');

// ROUTES.BIN whose ABQ-ATL entries point past the route data.
std::string damaged_abq_atl()
{
    // Starts from a sound file, so that the index entries are the only damage and the route record
    // itself is still there.
    std::string file = routes_bin({{"ABQ", "ATL", abq_atl}});
    // In a 26 by 26 index, entries 1 and 26 are the mirrored cells, row 0 column 1 and row 1
    // column 0, so both directions of the pair are damaged. Both bytes get 0x7f, which makes the
    // value 0x7f7f in either byte order.
    for (int entry : {1, 26})
        file[2 * static_cast<std::size_t>(entry)] = file[2 * static_cast<std::size_t>(entry) + 1] = '\x7f';
    return file;
}

// Six lines, which is where the 1,6 in the hunk headers and the +6 and -6 of --stat come from. A
// change to this text changes those counts too.
const char* const abq_atl_lines = "; Clearance data for ABQ-ATL\n;\nROUTE ABQ-ATL\n  AIRWAY V12\n    ABQ 90\n    TCC 102\n";

// Puts `mark` before each line, as a diff does: "-" with "a\nb\n" gives "-a\n-b\n". The text must
// end in a newline, since the loop moves on by finding the next one; empty text gives an empty
// string.
std::string each_line(const std::string& mark, const std::string& text)
{
    std::string marked;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        marked += mark + text.substr(at, end + 1 - at);
        at = end + 1;
    }
    return marked;
}

TEST(Diff, EachKindOfDifferenceIsNamedWithItsLines)
{
    // These two files hold the same records in opposite order. The first record starts at byte
    // 1352, right after the index, and the second at 1352 plus the size of the first, which is how
    // the --bytes case works out its offsets.
    const std::string two_routes = routes_bin({{"ABQ", "ATL", abq_atl}, {"ABQ", "BOS", abq_bos}});
    const std::string swapped = routes_bin({{"ABQ", "BOS", abq_bos}, {"ABQ", "ATL", abq_atl}});
    const std::string few_nodes = nodes_bin({{"ABQ", 0, 0, 357}, {"TCC", 300, 400, 357}});
    // Against few_nodes, TCC differs in two fields and ZUN is new, so one comparison gives both a
    // changed and an added line. ABQ is equal in both and must not be reported.
    const std::string moved_nodes = nodes_bin({{"ABQ", 0, 0, 357}, {"TCC", 310, 400, 286}, {"ZUN", 100, 0, 357}});
    // The % holds the place of the word that names the difference. It is at index 9, after the
    // nine characters of "ABQ-ATL: ", and headed() cuts the text around that index, so another
    // route name here would need other numbers there.
    const std::string header = "ABQ-ATL: %\n--- a ABQ-ATL\n+++ b ABQ-ATL\n";
    auto headed = [&](const std::string& what) { return header.substr(0, 9) + what + header.substr(10); };
    // A and B are the two sides of the diff. An empty nodes string stands for the standard
    // NODES.BIN, so a case gives nodes only when they matter. Status 0 means no difference to
    // report and 1 means some; routes that only moved count as a difference only with --bytes.
    struct Case {
        const char* what;
        std::string routes_a, routes_b;
        std::string nodes_a, nodes_b;
        std::vector<std::string> options;
        int status;
        std::string out;
    } cases[] = {
        {"the same database", two_routes, two_routes, "", "", {}, 0, ""},
        {"a route added", no_routes, routes_bin({{"ABQ", "ATL", abq_atl}}), "", "", {}, 1, headed("added") + "@@ -0,0 +1,6 @@\n" + each_line("+", abq_atl_lines)},
        {"a route removed", routes_bin({{"ABQ", "ATL", abq_atl}}), no_routes, "", "", {}, 1,
         headed("removed") + "@@ -1,6 +0,0 @@\n" + each_line("-", abq_atl_lines)},
        {"a route changed", routes_bin({{"ABQ", "ATL", abq_atl}}), routes_bin({{"ABQ", "ATL", abq_atl_changed}}), "",
         "", {}, 1,
         headed("changed") + "@@ -3,4 +3,5 @@\n ROUTE ABQ-ATL\n   AIRWAY V12\n     ABQ 90\n+    ZUN 40\n     TCC 102\n"},
        {"a route damaged", routes_bin({{"ABQ", "ATL", abq_atl}}), damaged_abq_atl(), "", "", {}, 1,
         headed("damaged in B") + "@@ -1,6 +1 @@\n" + each_line("-", abq_atl_lines) +
             "+; ABQ-ATL: the route in ROUTES.BIN is damaged\n"},
        {"routes moved only", two_routes, swapped, "", "", {}, 0, ""},
        {"routes moved only, --bytes", two_routes, swapped, "", "", {"--bytes"}, 1,
         "ABQ-ATL: moved only, same route (at byte 1352 in A, " + std::to_string(1352 + abq_bos.size()) +
             " in B)\nABQ-BOS: moved only, same route (at byte " + std::to_string(1352 + abq_atl.size()) +
             " in A, 1352 in B)\n"},
        {"nodes changed and added, before the routes", no_routes, routes_bin({{"ABQ", "ATL", abq_atl}}), few_nodes,
         moved_nodes, {"--stat"}, 1,
         "node TCC changed: coord_a 300 -> 310, range 357 (50 nm) -> 286 (40 nm)\n"
         "node ZUN added: frequency 115.15, coord_a 100, coord_b 0, range 357 (50 nm)\n"
         "ABQ-ATL: added, +6 -0\n"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        fs::create_directory(folder.file("a"));
        fs::create_directory(folder.file("b"));
        write_file(folder.file("a/NODES.BIN"), c.nodes_a.empty() ? standard_nodes_bin() : c.nodes_a);
        write_file(folder.file("b/NODES.BIN"), c.nodes_b.empty() ? standard_nodes_bin() : c.nodes_b);
        write_file(folder.file("a/ROUTES.BIN"), c.routes_a);
        write_file(folder.file("b/ROUTES.BIN"), c.routes_b);
        // With -C the folders can be named plainly as a and b, which keeps the temporary path out
        // of the expected output.
        std::vector<std::string> args = {"-C", folder.path(), "diff", "a", "b"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(companion(args), c.status) << c.what << ": " << err;
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(err, "") << c.what;
    }
}

// A ROUTES.BIN file named as itself, with the NODES.BIN of its folder or of
// --nodes; one that cannot be read is trouble, status 2.
TEST(Diff, FilesAreReadWithTheNodesBesideThemOrNamed)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("old.bin"), routes_bin({{"ABQ", "ATL", abq_atl}}));
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ABQ", "ATL", abq_atl}}));
    // The second name is a folder, which stands for the ROUTES.BIN in it. Both files hold the same
    // bytes, so the status is 0 although their names differ.
    EXPECT_EQ(companion({"-C", folder.path(), "diff", "old.bin", "."}), 0) << err;
    fs::create_directory(folder.file("lone"));
    // This folder has no NODES.BIN of its own, and the one in its parent must not be used in its
    // place.
    write_file(folder.file("lone/new.bin"), no_routes);
    EXPECT_EQ(companion({"-C", folder.path(), "diff", "--stat", "old.bin", "lone/new.bin"}, catching_platform(),
                        folder.path()),
              2);
    // The folder as the system names it: Windows writes its own separator.
#ifdef _WIN32
    const std::string lone = "DIR\\lone";
#else
    const std::string lone = "DIR/lone";
#endif
    EXPECT_EQ(err, "kesp-db: can't read NODES.BIN in " + lone + ": No such file or directory; name one with --nodes\n");
    // The same comparison as the one that just failed: with the nodes named it goes through, and
    // status 1 now means a difference, not trouble.
    EXPECT_EQ(companion({"-C", folder.path(), "diff", "--stat", "--nodes", "NODES.BIN", "old.bin", "lone/new.bin"}), 1);
    EXPECT_EQ(out, "ABQ-ATL: removed, +0 -6\n");
    // Five bytes, far less than the index needs, so the file is refused as a whole and not read as
    // a database without routes.
    write_file(folder.file("short.bin"), "short");
    EXPECT_EQ(companion({"-C", folder.path(), "diff", "old.bin", "short.bin"}, catching_platform(), folder.path()), 2);
    EXPECT_EQ(err, "kesp-db: short.bin is shorter than the 1352-byte index of ROUTES.BIN\n");
}

// dump --textconv never fails git's diff: what it cannot read is a comment.
TEST(Diff, TextconvPrintsWhatCanBeReadAndNeverFails)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("ROUTES.BIN"), routes_bin({{"ABQ", "ATL", abq_atl}}));
    ASSERT_EQ(companion({"-C", folder.path(), "dump"}), 0);
    // Copied because the next companion() call empties `out`.
    const std::string dumped = out;
    // The same bytes under another name: the output must depend on the content, not on the file
    // being called ROUTES.BIN.
    write_file(folder.file("copy"), routes_bin({{"ABQ", "ATL", abq_atl}}));
    EXPECT_EQ(companion({"-C", folder.path(), "dump", "--textconv", "copy"}), 0);
    EXPECT_EQ(out, dumped);
    write_file(folder.file("short"), "short");
    const std::string heading = "; Every route of ROUTES.BIN, as kesp REPORT prints it\n";
    EXPECT_EQ(companion({"-C", folder.path(), "dump", "--textconv", "short"}), 0);
    EXPECT_EQ(out, heading + "; the file is shorter than the 1352-byte index of ROUTES.BIN: no route can be read\n");
    // Neither the nodes nor the routes can be read here. Each gives its own comment line, the
    // nodes first, and the status is still 0.
    EXPECT_EQ(companion({"-C", folder.path(), "dump", "--nodes", "none", "--textconv", "missing"}), 0);
    EXPECT_EQ(out, heading + "; none cannot be read; the routes do not need it\n; the file cannot be read\n");
    write_file(folder.file("damaged"), damaged_abq_atl());
    EXPECT_EQ(companion({"-C", folder.path(), "dump", "--textconv", "damaged"}), 0);
    // The newlines on both sides make this match a whole line, so the note cannot pass as the tail
    // of another one.
    EXPECT_NE(out.find("\n; ABQ-ATL: the route in ROUTES.BIN is damaged\n"), std::string::npos) << out;
}

// Every writer that replaces a database keeps what it replaced; restore puts
// it back and keeps what it replaced in turn, so that a second restore undoes it.
TEST(Backups, BackupThenRestoreGivesTheOldBytes)
{
    const std::string old_routes = full_routes_bin() + "unused";  // so that compact has work
    for (const char* writer : {"new", "sample", "compact"}) {
        TempDir folder;
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), old_routes);
        std::vector<std::string> args = {"-C", folder.path(), writer};
        if (std::string(writer) != "compact")
            args.push_back("--force");
        ASSERT_EQ(companion(args), 0) << writer << ": " << err;
        // Kept for later: after the first restore these bytes must be the backup, and after the
        // second they must be the database again.
        const std::string written = read_file(folder.file("ROUTES.BIN"));
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN.bak")), old_routes) << writer;
        // Of the three writers only sample replaces NODES.BIN, so only sample may leave a backup
        // of it.
        EXPECT_EQ(file_exists(folder.file("NODES.BIN.bak")), std::string(writer) == "sample") << writer;
        ASSERT_EQ(companion({"-C", folder.path(), "restore"}, catching_platform(), folder.path()), 0) << writer << err;
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), old_routes) << writer;
        EXPECT_EQ(read_file(folder.file("NODES.BIN")), standard_nodes_bin()) << writer;
        // Restore trades places: the old bytes go back and what the writer wrote becomes the
        // backup. That trade is what lets the next restore undo this one.
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN.bak")), written) << writer;
        // No --force is needed, because nothing has touched the files since the first restore.
        ASSERT_EQ(companion({"-C", folder.path(), "restore"}), 0) << writer << err;
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), written) << writer;
    }
}

// Goes through one folder in stages, each resting on the files the last one left: no backup at
// all, a backup made by new, a database changed after that, a forced restore, and a backup changed
// by hand. The order of the stages matters.
TEST(Backups, RestoreRefusesWithoutABackupOrOverAChangedFile)
{
    TempDir folder;
    write_file(folder.file("NODES.BIN"), standard_nodes_bin());
    write_file(folder.file("ROUTES.BIN"), full_routes_bin());
    EXPECT_EQ(companion({"-C", folder.path(), "restore"}, catching_platform(), folder.path()), 1);
    EXPECT_EQ(err, "kesp-db: no backup to restore in DIR (new --force, sample --force and compact keep one)\n");
    ASSERT_EQ(companion({"-C", folder.path(), "new", "--force"}, catching_platform(), folder.path()), 0);
    EXPECT_EQ(err, "kesp-db: kept the old ROUTES.BIN as ROUTES.BIN.bak in DIR; kesp-db restore puts it back\n"
                   "kesp-db: wrote ROUTES.BIN in DIR: an index with no routes\n");
    // Filed into since: restore would lose that.
    const std::string filed = routes_bin({{"ABQ", "ATL", abq_atl}});
    write_file(folder.file("ROUTES.BIN"), filed);
    EXPECT_EQ(companion({"-C", folder.path(), "restore"}, catching_platform(), folder.path()), 1);
    EXPECT_EQ(err, "kesp-db: ROUTES.BIN in DIR changed since the backup was made; --force puts the backup back all "
                   "the same, keeping the file it replaces as the backup\n");
    // The refusal must leave the newly filed routes in place.
    EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), filed);
    EXPECT_EQ(companion({"-C", folder.path(), "restore", "--force"}, catching_platform(), folder.path()), 0);
    EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), full_routes_bin());
    // Even when forced, restore loses nothing: the filed routes it replaces become the backup.
    EXPECT_EQ(read_file(folder.file("ROUTES.BIN.bak")), filed);
    // A backup changed by hand is not put back.
    write_file(folder.file("ROUTES.BIN.bak"), no_routes);
    // --force gets past a changed database but not past a changed backup, whose bytes are no
    // longer the ones kesp-db kept.
    EXPECT_EQ(companion({"-C", folder.path(), "restore", "--force"}, catching_platform(), folder.path()), 1);
    EXPECT_EQ(err, "kesp-db: ROUTES.BIN.bak in DIR changed since kesp-db made it; nothing was restored\n");
    EXPECT_EQ(read_file(folder.file("ROUTES.BIN")), full_routes_bin());
}

// A name where a backup goes that the stamp does not know, unchanged, is
// someone's file: nothing is written, and --no-backup goes ahead without one.
TEST(Backups, ABackupNeverReplacesAFileThatIsNotAnOlderBackup)
{
    // `files` are put in the folder beside a normal database before the writer runs, and `err` is
    // the exact refusal, the same for all three writers.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string err;
    } cases[] = {
        {"a backup without a stamp", {{"ROUTES.BIN.bak", "mine"}},
         "kesp-db: ROUTES.BIN.bak in DIR is not a backup kesp-db made, or changed since; move it away, or give "
         "--no-backup\n"},
        {"any case, by kesp's name rules", {{"routes.bin.BAK", "mine"}},
         "kesp-db: routes.bin.BAK in DIR is not a backup kesp-db made, or changed since; move it away, or give "
         "--no-backup\n"},
        {"a backup changed since", {{"ROUTES.BIN.bak", "mine"},
          {"BACKUP.STAMP", "kesp-db backups 1\nroutes.bin 4 af63bd4c8601b7df 4 af63bd4c8601b7df last\n"}},
         "kesp-db: ROUTES.BIN.bak in DIR is not a backup kesp-db made, or changed since; move it away, or give "
         "--no-backup\n"},
        {"a stamp that is not kesp-db's", {{"BACKUP.STAMP", "my notes\n"}},
         "kesp-db: BACKUP.STAMP in DIR is not kesp-db's stamp of its backups; move it away, or give --no-backup\n"},
    };
    for (const Case& c : cases)
        for (const char* writer : {"new", "sample", "compact"}) {
            TempDir folder;
            // Everything that must survive the refusal. The map keeps its names sorted, and
            // `names`, filled from it below, is compared with the folder listing in that order.
            std::map<std::string, std::string> before = c.files;
            before["NODES.BIN"] = standard_nodes_bin();
            before["ROUTES.BIN"] = full_routes_bin() + "unused";
            for (const auto& file : before)
                write_file(folder.file(file.first), file.second);
            std::vector<std::string> args = {"-C", folder.path(), writer};
            if (std::string(writer) != "compact")
                args.push_back("--force");
            EXPECT_EQ(companion(args, catching_platform(), folder.path()), 1) << c.what << ", " << writer;
            EXPECT_EQ(err, c.err) << c.what << ", " << writer;
            std::vector<std::string> names;
            for (const auto& file : before) {
                names.push_back(file.first);
                EXPECT_EQ(read_file(folder.file(file.first)), file.second) << c.what << ", " << writer;
            }
            // Comparing the full list of names also catches a temporary file or a new stamp left
            // behind by the refused run.
            EXPECT_EQ(names_in(folder.path()), names) << c.what << ", " << writer;
            args.push_back("--no-backup");
            EXPECT_EQ(companion(args), 0) << c.what << ", " << writer << ": " << err;
            // Goes over c.files and not `before`, since the writer has now replaced the database;
            // only the user's own files must still be unchanged.
            for (const auto& file : c.files)
                EXPECT_EQ(read_file(folder.file(file.first)), file.second) << c.what << ", " << writer;
        }
}

#ifndef _WIN32
// A backup name and a data file that are one file through a link: the backup
// would replace the routes it keeps, so nothing is written.
TEST(Backups, ABackupThatIsTheDataFileThroughALinkIsRefused)
{
    // `link` is the name made as a symbolic link and `file` the real file it leads to. Both
    // directions are tried, as either name may be the link.
    struct Case {
        const char* link;
        const char* file;
    } cases[] = {{"ROUTES.BIN", "ROUTES.BIN.bak"}, {"ROUTES.BIN.bak", "ROUTES.BIN"}};
    for (const Case& c : cases)
        for (const char* writer : {"new", "sample", "compact"}) {
            TempDir folder;
            write_file(folder.file("NODES.BIN"), standard_nodes_bin());
            write_file(folder.file(c.file), full_routes_bin() + "unused");
            // The target is a bare name, so it is looked up in the folder that holds the link.
            fs::create_symlink(c.file, folder.file(c.link));
            std::vector<std::string> args = {"-C", folder.path(), writer};
            if (std::string(writer) != "compact")
                args.push_back("--force");
            EXPECT_EQ(companion(args, catching_platform(), folder.path()), 1) << c.link << ", " << writer;
            EXPECT_EQ(err, "kesp-db: ROUTES.BIN.bak and ROUTES.BIN in DIR are one file, through a link: a backup would "
                           "replace what it keeps; make ROUTES.BIN.bak a file of its own, or give --no-backup\n")
                << c.link << ", " << writer;
            EXPECT_EQ(read_file(folder.file(c.file)), full_routes_bin() + "unused") << c.link << ", " << writer;
            EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"NODES.BIN", "ROUTES.BIN", "ROUTES.BIN.bak"}))
                << c.link << ", " << writer;
        }
}
#endif

// Operations counted in the current run. The test sets it back to 0 before each run.
int operations;
// Number of the operation that fails, counted from 1.
int failing_operation;

// Counts as well as asks, so each operation must call it exactly once. With failing_operation 3
// the first two calls give false, the third sets errno and gives true, and later calls give false
// again, so just one operation fails in a run.
bool fails_now()
{
    if (++operations != failing_operation)
        return false;
    errno = EIO;
    return true;
}

// The N-th operation that reads, writes or names a file fails.
Platform failing_nth_operation()
{
    // Each replaced entry reports failure in its own way: a null file, -1, false or a named
    // result. Removing a file is not replaced, so it is neither counted nor made to fail.
    Platform table = catching_platform();
    table.open_for_reading = [](const char* path, bool regular_only) {
        return fails_now() ? nullptr : real_platform().open_for_reading(path, regular_only);
    };
    table.read = [](PlatformFile* file, void* buffer, std::size_t size) {
        return fails_now() ? -1L : real_platform().read(file, buffer, size);
    };
    table.create_temporary = [](const char* target, std::string* temporary_path) {
        return fails_now() ? nullptr : real_platform().create_temporary(target, temporary_path);
    };
    // The failing write really writes half of the bytes, so the program meets a short write with a
    // partly filled file on disk: of 100 bytes, 50 are handed on.
    table.write = [](PlatformFile* file, const void* buffer, std::size_t size) {
        return real_platform().write(file, buffer, fails_now() ? size / 2 : size);
    };
    table.sync = [](PlatformFile* file) { return !fails_now() && real_platform().sync(file); };
    // The real close comes first and happens even when failure is reported, so the file handle is
    // not left open.
    table.close_written = [](PlatformFile* file) {
        bool closed = real_platform().close_written(file);
        return !fails_now() && closed;
    };
    table.replace = [](const char* from, const char* to) { return !fails_now() && real_platform().replace(from, to); };
    table.place_new = [](const char* from, const char* to) {
        return fails_now() ? place_failed : real_platform().place_new(from, to);
    };
    table.exchange = [](const char* a, const char* b) {
        return fails_now() ? exchange_failed : real_platform().exchange(a, b);
    };
    table.add_name = [](const char* existing, const char* name) {
        return !fails_now() && real_platform().add_name(existing, name);
    };
    return table;
}

// A folder as a map from name to bytes. Comparing two such maps finds changed contents, missing
// files and leftover ones in a single check.
std::map<std::string, std::string> files_of(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : names_in(folder))
        files[name] = read_file(folder + "/" + name);
    return files;
}

// Where an older backup stands: a failed write, for each operation in turn,
// leaves the database and the backups exactly as they were.
TEST(Backups, AFailedWriteLeavesTheDatabaseAndTheBackupWhole)
{
    for (const char* writer : {"sample", "new", "compact", "restore"}) {
        TempDir folder;
        write_file(folder.file("NODES.BIN"), standard_nodes_bin());
        write_file(folder.file("ROUTES.BIN"), full_routes_bin());
        ASSERT_EQ(companion({"-C", folder.path(), "sample", "--force"}), 0) << err;
        write_file(folder.file("ROUTES.BIN"), full_routes_bin() + "unused");  // filed into since
        // Taken after the first sample and the later change, so it holds the database, the older
        // backups and the stamp together.
        const std::map<std::string, std::string> before = files_of(folder.path());
        std::vector<std::string> args = {"-C", folder.path(), writer};
        if (std::string(writer) != "compact")
            args.push_back("--force");
        int status = 1;
        // Moves the fault one operation further each time until a run succeeds, which means the
        // fault lies beyond the last operation. If a writer makes 12 operations and each fault
        // stops it, runs 1 to 12 fail and run 13 succeeds. All runs share one folder, which works
        // because a failed run must leave it unchanged. The limit of 200 ends the loop if no run
        // succeeds.
        for (failing_operation = 1; status != 0 && failing_operation < 200; ++failing_operation) {
            operations = 0;
            status = companion(args, failing_nth_operation());
            if (status != 0) {
                EXPECT_EQ(files_of(folder.path()), before) << writer << ", operation " << failing_operation << ": "
                                                           << err;
            }
        }
        ASSERT_EQ(status, 0) << writer;
        // Holds for restore as well, since it keeps the file it replaces as the backup.
        EXPECT_EQ(read_file(folder.file("ROUTES.BIN.bak")), before.at("ROUTES.BIN")) << writer;
    }
}

// Creates the file as usual; at the `interrupting`-th the interrupt arrives.
int creations;
// Which creation brings the interrupt, counted from 1.
int interrupting;

// The interrupt comes after the real file has been made, so a temporary file is already on disk
// and has to be cleaned up.
Platform interrupted_on_create()
{
    Platform table = catching_platform();
    table.create_temporary = [](const char* target, std::string* temporary_path) {
        PlatformFile* file = real_platform().create_temporary(target, temporary_path);
        if (++creations == interrupting)
            simulate_interrupt();
        return file;
    };
    return table;
}

// The parameter is the number of the temporary file at which the interrupt arrives.
class BackupInterruptDeathTest : public testing::TestWithParam<int> {};

// sample --force writes two backups, the stamp and two data files: an
// interrupt at each temporary file leaves what was there, older backups too.
TEST_P(BackupInterruptDeathTest, AnInterruptAtATemporaryFileLeavesEveryFileWhole)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A folder of its own per case: the death test runs the test afresh in a new process.
    std::string folder = death_test_folder("backup-interrupt-" + std::to_string(GetParam()));
    // The new process runs this body again from the top, up to the death check, and so meets the
    // folder its parent has already filled. Clearing it makes both start alike, and the folder's
    // name must be the same in both processes.
    fs::remove_all(folder);
    fs::create_directory(folder);
    write_file(folder + "/NODES.BIN", standard_nodes_bin());
    write_file(folder + "/ROUTES.BIN", full_routes_bin());
    ASSERT_EQ(companion({"-C", folder, "sample", "--force"}), 0) << err;
    write_file(folder + "/ROUTES.BIN", full_routes_bin() + "unused");
    const std::map<std::string, std::string> before = files_of(folder);
    // Runs only in the child process. The parent's counters stay untouched, and it judges the
    // result by the files alone.
    auto interrupted = [&] {
        creations = 0;
        interrupting = GetParam();
        companion({"-C", folder, "sample", "--force"}, interrupted_on_create());
    };
#ifdef _WIN32
    EXPECT_EXIT(interrupted(), testing::ExitedWithCode(static_cast<int>(0xC000013A)), "");
#else
    // The process must die of SIGINT itself; an ordinary exit with some error status would not
    // pass.
    EXPECT_EXIT(interrupted(), testing::KilledBySignal(SIGINT), "");
#endif
    // Checked by the parent once the child is gone, against its own snapshot. The child rebuilt
    // the folder first, so this also needs the set-up to give the same bytes each time.
    EXPECT_EQ(files_of(folder), before);
    fs::remove_all(folder);
}

// The end of Range is left out, so this gives 1 to 5: two backups, one stamp and two data files.
// If sample --force came to create more temporary files, the end would have to rise with them.
INSTANTIATE_TEST_SUITE_P(EachTemporaryFile, BackupInterruptDeathTest, testing::Range(1, 6));

} // namespace

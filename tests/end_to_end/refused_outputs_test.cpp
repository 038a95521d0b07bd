// No kesp-db command writes a file that kesp reads as NODES.BIN or
// ROUTES.BIN, and fmt and lint --fix rewrite only plans: each refusal is
// status 2 with a message naming the file, and every file stays as it was.
#include "end_to_end/kesp_run.h"

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

const std::string plan_text = "route abq-atl\ndirect\ntcc 2\n";

// Every name in the folder and what it reads as (links followed, folders "<folder>").
std::map<std::string, std::string> contents_of(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : names_in(folder)) {
        fs::path path = fs::path(folder) / name;
        contents[name] = fs::is_directory(path) ? "<folder>" : read_file(path.string());
        if (fs::is_symlink(path))
            contents[name] += " <link to " + fs::read_symlink(path).string() + ">";
    }
    return contents;
}

// NUL-free bytes in the shape of a ROUTES.BIN: every entry "no route" (257)
// but ABQ-ATL's, which leads to a record that starts with the pair.
std::string routes_shape_without_nul()
{
    std::string bytes(1352, '\x01');
    int abq = airport_index("ABQ");
    int atl = airport_index("ATL");
    for (int at : {2 * (26 * abq + atl), 2 * (26 * atl + abq)}) {
        bytes[static_cast<std::size_t>(at)] = '\x60';  // 0x0660 = 1632
        bytes[static_cast<std::size_t>(at) + 1] = '\x06';
    }
    bytes += std::string(1632 - 1352, 'x') + "ABQATL" + std::string(40, '\x01');
    return bytes;
}

// NUL-free bytes in the shape of a NODES.BIN: sorted names, packed-decimal frequencies.
std::string nodes_shape_without_nul()
{
    std::string bytes;
    for (const char* name : {"ABQ  ", "TCC  ", "ZUN  "})
        bytes += std::string(name) + "\x12\x34" + std::string(6, '\x01');
    return bytes;
}

struct Refused {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // written into the folder first
    std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
    std::vector<std::string> words;
    std::string err;  // the working folder written DIR
};

class RefusedOutputs : public KespRun {};

TEST_F(RefusedOutputs, NoCommandWritesADataFileOrRewritesAFileThatIsNotAPlan)
{
    const std::string map_step = "give -o another name, or - for standard output\n";
    const std::string fmt_step = "fmt takes only plans\n";
    const std::string fix_step = "--fix rewrites only plans\n";
    const Refused cases[] = {
        {"map -o the data file", {}, {}, {"map", "-o", "ROUTES.BIN"},
         "kesp-db: ROUTES.BIN: kesp takes a file of that name in DIR for its ROUTES.BIN, so it is not written; " +
             map_step},
        // kesp takes the lower-case name first: it would hide ROUTES.BIN.
        {"map -o a name that shadows it", {}, {}, {"map", "-o", "routes.bin"},
         "kesp-db: routes.bin: kesp takes a file of that name in DIR for its ROUTES.BIN, so it is not written; " +
             map_step},
        {"map -o NODES.BIN in another case", {}, {}, {"map", "-onodes.Bin"},
         "kesp-db: nodes.Bin: kesp takes a file of that name in DIR for its NODES.BIN, so it is not written; " +
             map_step},
        {"map -o the data file of another folder", {}, {}, {"map", "-o", "sub/ROUTES.BIN"},
         "kesp-db: sub/ROUTES.BIN: kesp takes a file of that name in sub for its ROUTES.BIN, so it is not written; " +
             map_step},
        {"map to a link that leads to ROUTES.BIN", {}, {{"map.svg", "ROUTES.BIN"}}, {"map"},
         "kesp-db: map.svg: it leads to DIR/ROUTES.BIN, which kesp takes for ROUTES.BIN, so it is not written; " +
             map_step},
        {"map -o the file NODES.BIN leads to", {{"store.dat", standard_nodes_bin()}}, {{"nodes.bin", "store.dat"}},
         {"map", "-o", "store.dat"},
         "kesp-db: store.dat: NODES.BIN in DIR leads to the same file, so it is not written; " + map_step},
        {"fmt of ROUTES.BIN", {}, {}, {"fmt", "ROUTES.BIN"},
         "kesp-db: ROUTES.BIN: kesp takes a file of that name in DIR for its ROUTES.BIN, so it is not written; " +
             fmt_step},
        {"fmt refuses before it rewrites any plan", {{"plan.txt", plan_text}}, {}, {"fmt", "plan.txt", "NODES.BIN"},
         "kesp-db: NODES.BIN: kesp takes a file of that name in DIR for its NODES.BIN, so it is not written; " +
             fmt_step},
        {"lint --fix of a plan named as a data file", {{"routes.bin", "ROUTE ABQ-ATL\nDIRECT\nTCC 3\n"}}, {},
         {"lint", "--fix", "routes.bin"},
         "kesp-db: routes.bin: kesp takes a file of that name in DIR for its ROUTES.BIN, so it is not written; " +
             fix_step},
        {"fmt of a copy of ROUTES.BIN", {{"copy.bin", full_routes_bin()}}, {}, {"fmt", "copy.bin"},
         "kesp-db: copy.bin: it holds a NUL byte (at byte 1), so it is not a plan and is left as it is; " + fmt_step},
        {"fmt --check of a plan with a NUL byte", {{"plan.txt", std::string("ROUTE ABQ-ATL\nDIRECT\nTCC\0 2\n", 25)}},
         {}, {"fmt", "--check", "plan.txt"},
         "kesp-db: plan.txt: it holds a NUL byte (at byte 25), so it is not a plan and is left as it is; " + fmt_step},
        {"fmt of ROUTES.BIN's shape without a NUL", {{"data.txt", routes_shape_without_nul()}}, {},
         {"fmt", "data.txt"},
         "kesp-db: data.txt: it has the size and shape of ROUTES.BIN, so it is not a plan and is left as it is; " +
             fmt_step},
        {"lint --fix of NODES.BIN's shape without a NUL", {{"data.txt", nodes_shape_without_nul()}}, {},
         {"lint", "--fix", "data.txt"},
         "kesp-db: data.txt: it has the size and shape of NODES.BIN, so it is not a plan and is left as it is; " +
             fix_step},
        {"lint --fix of a copy of NODES.BIN", {{"nodes.dat", standard_nodes_bin()}}, {}, {"lint", "--fix", "nodes.dat"},
         "kesp-db: nodes.dat: it holds a NUL byte (at byte 3), so it is not a plan and is left as it is; " + fix_step},
    };
    for (const Refused& c : cases) {
        TempDir place;
        write_file(place.file("NODES.BIN"), standard_nodes_bin());
        write_file(place.file("ROUTES.BIN"), full_routes_bin());
        fs::create_directory(place.file("sub"));
        write_file(place.file("sub/ROUTES.BIN"), full_routes_bin());
        for (const auto& file : c.files)
            write_file(place.file(file.first), file.second);
        std::error_code no_links;  // where the system has none, the link cases stand for nothing
        for (const auto& link : c.links)
            fs::create_symlink(link.second, place.file(link.first), no_links);
        if (no_links)
            continue;
        std::map<std::string, std::string> before = contents_of(place.path());
        RunResult run = run_program(built_program("kesp-db"), c.words, place.path());
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(with_dir(run.err, place.path()), c.err) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(contents_of(place.path()), before) << c.what;
        EXPECT_EQ(contents_of(place.path() + "/sub"), (std::map<std::string, std::string>{{"ROUTES.BIN", full_routes_bin()}}))
            << c.what;
    }
}

// What is refused as not a plan is read, not guessed from the name: plans
// and pictures next to the data files are written as before.
TEST_F(RefusedOutputs, PlansAndPicturesBesideTheDataFilesAreWritten)
{
    write_file(folder.file("routes.txt"), plan_text);
    RunResult formatted = run_program(built_program("kesp-db"), {"fmt", "routes.txt"}, folder.path());
    EXPECT_EQ(formatted.status, 0) << formatted.err;
    EXPECT_EQ(read_file(folder.file("routes.txt")), "ROUTE ABQ-ATL\n  DIRECT\n    TCC 2\n");
    RunResult drawn = run_program(built_program("kesp-db"), {"map", "-o", "routes.bin.svg"}, folder.path());
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(file_exists(folder.file("routes.bin.svg")));
    EXPECT_EQ(routes(), full_routes_bin());
}

} // namespace

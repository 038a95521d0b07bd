// What a run asks of the system: each file read whole, the folder listed once.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/memory_platform.h"

namespace {

int reads;
int listings;

long counted_read(PlatformFile* file, void* buffer, std::size_t size)
{
    ++reads;
    return memory_platform().read(file, buffer, size);
}

bool counted_list(const char* folder, std::vector<std::string>* names)
{
    ++listings;
    return memory_platform().list_directory(folder, names);
}

TEST(SystemCalls, EachFileIsReadWholeAndTheFolderListedOnce)
{
    Platform table = memory_platform();
    table.read = counted_read;
    table.list_directory = counted_list;
    // A plan of several blocks, well under one read block.
    std::string plan;
    for (int i = 0; i < 50; ++i)
        plan += "ROUTE ABQ ATL\nDIRECT\nTCC 2\nABQ 4\nREPORT ABQ ATL\n";
    struct Case {
        std::vector<std::string> words;
        int reads;  // a read that brings the bytes and one that finds the end, per file
    } cases[] = {
        {{"kesp", "plan.txt"}, 6},
        {{"kesp", "REPORT", "ABQ-ATL", "ATL-ABQ"}, 4},
    };
    for (const Case& c : cases) {
        memory_files = {{"NODES.BIN", standard_nodes_bin()}, {"ROUTES.BIN", full_routes_bin()}, {"plan.txt", plan}};
        reads = 0;
        listings = 0;
        ASSERT_EQ(run_in_memory(c.words, table), 0) << c.words[1] << memory_err;
        EXPECT_EQ(reads, c.reads) << c.words[1];
        EXPECT_EQ(listings, 1) << c.words[1];
    }
}

} // namespace

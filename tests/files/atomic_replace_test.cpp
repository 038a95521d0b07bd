// A temporary file is another run's to remove only when its writer is gone:
// the next write of a file removes what dead writers of it left, never the
// file a live writer is still putting in place.
#include <gtest/gtest.h>

#include "files/atomic_replace.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

TEST(AtomicReplace, OnlyTemporaryFilesNoLiveWriterHoldsAreRemovedAsStale)
{
    TempDir folder;
    const std::string target = folder.file("out.svg");
    // A live writer's file, written and closed but not yet in place.
    std::string live;
    PlatformFile* file = platform.create_temporary(target.c_str(), &live);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(platform.close_written(file));
    // What a killed writer left: nobody holds it.
    const std::string dead = target + ".new-Dead01";
    write_file(dead, "stale");
    const std::string other = folder.file("other.svg.new-Dead02");
    write_file(other, "not ours");

    const std::string bytes = "<svg/>";
    ASSERT_EQ(write_output_file(target, {{bytes.data(), bytes.size()}}), WriteResult::written);
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_TRUE(file_exists(live)) << "a live writer's file was taken for a dead one's";
    EXPECT_FALSE(file_exists(dead));
    EXPECT_TRUE(file_exists(other));

    // Once its writer lets go, the file is a leftover like any other.
    platform.let_go(live.c_str());
    ASSERT_EQ(write_output_file(target, {{bytes.data(), bytes.size()}}), WriteResult::written);
    EXPECT_FALSE(file_exists(live));
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"other.svg.new-Dead02", "out.svg"}));
}

} // namespace

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/services/data_folder.h"
#include "support/temp_dir.h"

namespace ink {
namespace {

// A data folder made for the player is theirs alone, however deep it starts, and
// a folder the player made keeps what they gave it.
TEST(DataFolderTest, EveryFolderMadeIsTheOwnersAloneAndOneThatExistsIsLeftAsItIs) {
    TempDir dir("inkguard-folder-");
    ::chmod(dir.str().c_str(), 0755);
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    ASSERT_TRUE(makeOwnerOnlyFolder(dir.str() + "/inkguard/cache/sounds"));
    for (const char* made : {"/inkguard", "/inkguard/cache", "/inkguard/cache/sounds"})
        EXPECT_EQ(modeOf(dir.str() + made), 0700u) << made;
    EXPECT_EQ(modeOf(dir.str()), 0755u);
    dir.write("file", "x");
    EXPECT_FALSE(makeOwnerOnlyFolder(dir.str() + "/file"));
    EXPECT_FALSE(makeOwnerOnlyFolder(dir.str() + "/file/below"));
}

}  // namespace
}  // namespace ink

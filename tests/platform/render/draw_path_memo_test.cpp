/*
 * Covers the memo's round trip through a JSON file, the conditions under which a stored memo still
 * holds, and the detection of a GPU from the names in a device folder. Files and folders are made
 * in temporary directories, and the time is passed in as a number, so results depend neither on
 * the machine's devices nor on its clock.
 */
#include "platform/render/draw_path_memo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace ink {
namespace {

constexpr int64_t kNow = 1'800'000'000;

TEST(DrawPathMemo, IsReadBackAsWrittenAndABrokenOneIsNoMemo) {
    TempDir dir("inkguard-draw-path-");
    const std::string file = dir.str() + "/cache/draw-path.json";
    ASSERT_TRUE(writeDrawPathMemo(file, {"x11", ":0", "opengl: llvmpipe", kNow}));
    auto memo = readDrawPathMemo(file);
    // Stops the test here if nothing was read, since the lines below dereference the memo.
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->videoDriver, "x11");
    EXPECT_EQ(memo->display, ":0");
    EXPECT_EQ(memo->renderer, "opengl: llvmpipe");
    EXPECT_EQ(memo->savedAt, kNow);

    EXPECT_FALSE(readDrawPathMemo(dir.str() + "/none.json"));
    // In order: a cut-off object, an array at the top level, a number where a string belongs, and
    // a missing savedAt. A memo with one bad field is refused whole rather than filled with
    // defaults.
    for (const char* broken : {"{\"videoDriver\": \"x11\"", "[]",
                               "{\"videoDriver\": 1, \"display\": \":0\", "
                               "\"renderer\": \"r\", \"savedAt\": 1}",
                               "{\"videoDriver\": \"x11\", \"display\": \":0\", \"renderer\": \"r\"}"}) {
        SCOPED_TRACE(broken);
        dir.write("broken.json", broken);
        EXPECT_FALSE(readDrawPathMemo(dir.str() + "/broken.json"));
    }
}

struct HoldsCase {
    // Becomes part of the generated test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* videoDriver;
    const char* display;
    int64_t now;
    bool holds;
};

class DrawPathMemoHoldsTest : public ::testing::TestWithParam<HoldsCase> {};

TEST_P(DrawPathMemoHoldsTest, OnlyForTheSameDriverAndDisplayAndNotForLong) {
    const HoldsCase& c = GetParam();
    const DrawPathMemo memo{"x11", ":0", "opengl: llvmpipe", kNow};
    EXPECT_EQ(drawPathMemoHolds(memo, c.videoDriver, c.display, c.now), c.holds);
}

// The limit is exclusive: an age of exactly kDrawPathMemoSeconds no longer holds. A memo saved 60
// seconds in the future is refused too, so a clock set back cannot prolong it.
INSTANTIATE_TEST_SUITE_P(
    DrawPathMemo, DrawPathMemoHoldsTest,
    ::testing::Values(HoldsCase{"same_machine", "x11", ":0", kNow + 60, true},
                      HoldsCase{"another_display", "x11", ":1", kNow + 60, false},
                      HoldsCase{"another_video_driver", "wayland", ":0", kNow + 60, false},
                      HoldsCase{"a_week_later", "x11", ":0", kNow + kDrawPathMemoSeconds, false},
                      HoldsCase{"clock_set_back", "x11", ":0", kNow - 60, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Device folders as a machine shows them: any DRM node or NVIDIA's own device is a GPU.
TEST(DrawPathMemo, AGpuIsADeviceNodeOfItsKind) {
    // A dri entry by itself is not enough: by-path sits in that folder and still counts as no GPU.
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{}, false},
        {{"null", "tty0", "dri/by-path"}, false},
        {{"dri/card0"}, true},
        {{"dri/renderD128"}, true},
        {{"nvidia0", "nvidiactl"}, true},
    };
    for (const auto& [devices, gpu] : cases) {
        TempDir dev("inkguard-dev-");
        std::string listed;
        for (const char* d : devices) {
            // Names such as dri/card0 need their subfolder first; for plain names the parent
            // already exists and nothing changes.
            std::filesystem::create_directories((dev.path / d).parent_path());
            // These are ordinary empty files, so detection has to work from names, not from the
            // device type.
            dev.write(d, "");
            listed += std::string(d) + " ";
        }
        EXPECT_EQ(hasGpuDevice(dev.str()), gpu) << listed;
    }
    EXPECT_FALSE(hasGpuDevice("/no/such/folder"));
}

}  // namespace
}  // namespace ink

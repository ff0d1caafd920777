// Shipped levels played frame by frame through one rasteriser, which keeps what
// stands still between frames: every frame must come out exactly as the same
// frame drawn from nothing. Real levels move, turn, fade and grow their pieces
// in ways a made-up scene may not.
#include <utility>
#include <vector>

#include "app/tool_play.h"
#include "gameplay_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/raster_backend.h"
#include "platform/render/renderer.h"

namespace ink {
namespace {

constexpr int kWidth = 270, kHeight = 480;

class KeptFramesTest : public gametest::GameplayTest, public ::testing::WithParamInterface<int> {
  protected:
    // Draws and compares one frame; false (with the failure reported) when they differ.
    bool frameMatches(const char* when) {
        frame();
        Color clear = buildFrame(engine().scene(), {kWidth, kHeight, 160}, list_);
        keeping_.render(list_, clear, {kept_.data(), kWidth, kHeight, kWidth});
        intoTheLast_.render(list_, clear, {last_.data(), kWidth, kHeight, kWidth}, true);
        RasterRenderBackend{}.render(list_, clear, {fresh_.data(), kWidth, kHeight, kWidth});
        ++frames_;
        for (size_t i = 0; i < kept_.size(); ++i)
            for (auto [drawn, how] :
                 {std::pair{kept_[i], "kept"}, std::pair{last_[i], "into the last frame"}})
                if (drawn != fresh_[i]) {
                    ADD_FAILURE() << when << ", frame " << frames_ << ", " << how << ": pixel " << i % kWidth
                                  << ", " << i / kWidth << " is " << std::hex << drawn << ", drawn anew "
                                  << fresh_[i];
                    return false;
                }
        mostKept_ = std::max(mostKept_, keeping_.keptPieceCount());
        return true;
    }
    void push(InputEvent::Kind kind, Vec2 world) {
        Camera* cam = Camera::firstLiveIn(engine().scene());
        ASSERT_NE(cam, nullptr);
        engine().input.push({kind, cam->worldToScreenPoint(world, engine().screen)});
    }

    RasterRenderBackend keeping_, intoTheLast_;
    DrawList list_;
    std::vector<std::uint32_t> kept_ = std::vector<std::uint32_t>(kWidth * kHeight),
                               last_ = std::vector<std::uint32_t>(kWidth * kHeight),
                               fresh_ = std::vector<std::uint32_t>(kWidth * kHeight);
    int frames_ = 0;
    size_t mostKept_ = 0;
};

TEST_P(KeptFramesTest, EveryFrameOfALevelMatchesOneDrawnAnew) {
    const int level = GetParam();
    std::string error;
    auto strokes =
        readStrokeFile(INKGUARD_RESOURCES_DIR "/solutions/Level" + std::to_string(level) + ".json", &error);
    ASSERT_TRUE(strokes) << error;
    DataParam::LoadInfoLevel();
    ASSERT_TRUE(startLevel(level - 1));
    ASSERT_TRUE(runUntilPlay());
    for (int i = 0; i < 10; ++i)
        if (!frameMatches("waiting")) return;
    for (const RecordedStroke& s : *strokes) {
        push(InputEvent::Kind::PointerDown, s.points.front());
        for (Vec2 p : s.points) {
            push(InputEvent::Kind::PointerMove, p);
            if (!frameMatches("drawing")) return;
        }
        push(InputEvent::Kind::PointerUp, s.points.back());
    }
    for (int i = 0; i < 150; ++i)
        if (!frameMatches("playing")) return;
    EXPECT_GT(mostKept_, 10u) << "most of a level stands still most of the time";
}

// The busiest level, fans, portals with a dropper, a circling saw, see-saws and gifts.
INSTANTIATE_TEST_SUITE_P(Levels, KeptFramesTest, ::testing::Values(39, 33, 21, 12, 50),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace ink

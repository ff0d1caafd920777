// The gameplay screen after a live resize: at every window size the game allows,
// portrait or landscape, no two controls overlap, each stays on screen, and the
// level's frame stays in view, from the first frame after the change.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/gameplay_fixture.h"
#include "platform/core/json.h"
#include "platform/render/camera.h"
#include "platform/render/window.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace ink {
namespace {

struct WindowSize {
    // Used as the test's suffix, so each must be unique and hold only letters, digits and
    // underscores, as googletest demands.
    const char* name;
    int width, height;
};

// The list varies both shape and scale: width over height runs from 0.25 (360x1440) to 4
// (2560x640), which stresses side-by-side controls at one end and stacked ones at the other.
const WindowSize kSizes[] = {
    {"smallest", 360, 640},        {"narrow", 360, 960},
    {"narrowest_tall", 360, 1440}, {"phone_narrow", 443, 960},
    {"default", 540, 960},         {"wide_phone", 600, 960},
    {"tablet", 768, 1024},         {"square", 1024, 1024},
    {"laptop", 1280, 720},         {"monitor", 1920, 1080},
    {"large", 2560, 1440},         {"letterbox", 2560, 640},
    {"tall_monitor", 1440, 2560},  {"portrait_monitor", 1080, 1920},
};

struct NamedRect {
    std::string name;
    UiRect rect;  // screen pixels
};

// Takes the first rectangle by value, so the caller's own is left as it was and the enlarged copy
// is returned.
UiRect unite(UiRect a, const UiRect& b) {
    a.min = {std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)};
    a.max = {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)};
    return a;
}

// Every part of a control (icon, label, badge) counts as the control.
UiRect wholeControl(GameObject& o) {
    // Starts from the control's own rectangle, drawn or not. Below it, only parts with a graphic
    // enlarge the result, so an empty layout holder adds nothing. The object must have a
    // RectTransform.
    UiRect r = o.getComponent<RectTransform>()->screenRect();
    for (RectTransform* part : o.getComponentsInChildren<RectTransform>())
        if (part->gameObject()->getComponent<UiGraphic>()) r = unite(r, part->screenRect());
    return r;
}

// Two rectangles overlap only if they do so on both axes by more than the touch allowance. With
// one ending at x = 100, another starting at 99.5 gives 99.5 + 0.5 < 100, which is false, so they
// merely touch; one starting at 99 overlaps.
bool overlap(const UiRect& a, const UiRect& b) {
    constexpr float kTouch = 0.5f;  // sharing an edge is not overlapping
    return a.min.x + kTouch < b.max.x && b.min.x + kTouch < a.max.x && a.min.y + kTouch < b.max.y &&
           b.min.y + kTouch < a.max.y;
}

// The title fits between the buttons in every language, shrunk at most as far as best fit goes.
void expectTitleFitsInEveryLanguage(Scene& scene) {
    // Writes each language's label into the live title and leaves the last one there, so call it
    // after any check that depends on the real title. A failed ASSERT returns from this function
    // only; the calling test goes on.
    GameObject* title = scene.find("Canvas")->find("GamePlayPanel/TopBar/Level");
    ASSERT_NE(title, nullptr);
    Text* text = title->getComponent<Text>();
    const float room = title->getComponent<RectTransform>()->rect().size().x;
    for (const auto& file : std::filesystem::directory_iterator(INKGUARD_RESOURCES_DIR "/Localization")) {
        auto doc = readJsonFile(file.path().string());
        ASSERT_TRUE(doc && doc->contains("level xx")) << file.path();
        std::string label = (*doc)["level xx"].get<std::string>();
        // Turns a translation such as "Level xx" into "Level 12", a two-digit number. The
        // translation must contain "xx": otherwise find returns npos and replace throws.
        label.replace(label.find("xx"), 2, "12");
        text->text = label;
        // Halving the preferred width allows for best fit shrinking the text to half size. In a
        // title 100 wide, a label preferring 200 still passes and one preferring 201 fails.
        EXPECT_LE(text->preferredSize().x / 2, room) << "\"" << label << "\" does not fit the title";
    }
}

class ScreenFitTest : public gametest::GameplayTest, public ::testing::WithParamInterface<WindowSize> {
  protected:
    // Collects the buttons first, then the two texts, which have to be looked up by path because
    // they are not buttons. Since the function returns a value it cannot use ASSERT; without a
    // panel it records a failure and returns an empty list, which the size check in the test then
    // stops on.
    std::vector<NamedRect> controls() {
        std::vector<NamedRect> out;
        GameObject* canvas = engine().scene().find("Canvas");
        GameObject* panel = canvas ? canvas->find("GamePlayPanel") : nullptr;
        EXPECT_NE(panel, nullptr);
        if (!panel) return out;
        for (Button* b : panel->getComponentsInChildren<Button>())
            out.push_back({b->gameObject()->name, wholeControl(*b->gameObject())});
        for (const char* text : {"TopBar/Level", "Description"})
            if (GameObject* o = panel->find(text)) out.push_back({o->name, wholeControl(*o)});
        return out;
    }
};

TEST_P(ScreenFitTest, AfterALiveResizeNoControlOverlapsAndTheLevelStaysInView) {
    // Play has to be reached at the starting size, so that what follows is a resize of a running
    // level and not a level started at the new size.
    ASSERT_TRUE(startLevel(2));
    ASSERT_TRUE(runUntilPlay());
    const WindowSize size = GetParam();
    // The screen gets the size of the play area computed for the window, not the window's own, and
    // the checks below measure against that.
    PlayArea area = playAreaFor(size.width, size.height);
    engine().screen.width = area.width;
    engine().screen.height = area.height;
    // Exactly one frame runs, so a layout that needed a second one to settle would fail here.
    frame();

    const Screen screen = engine().screen;
    const UiRect onScreen{{0, 0}, {float(screen.width), float(screen.height)}};
    std::vector<NamedRect> all = controls();
    // Without this, a short or empty list would let the loops below pass having compared little or
    // nothing.
    ASSERT_GE(all.size(), 8u) << "six buttons and two texts";
    for (size_t i = 0; i < all.size(); ++i) {
        const UiRect& r = all[i].rect;
        // Half a pixel of slack on each side absorbs rounding in the layout.
        EXPECT_TRUE(r.min.x >= onScreen.min.x - 0.5f && r.min.y >= onScreen.min.y - 0.5f &&
                    r.max.x <= onScreen.max.x + 0.5f && r.max.y <= onScreen.max.y + 0.5f)
            << all[i].name << " runs off the screen";
        // Starting at i + 1 compares each pair once and keeps a control from being compared with
        // itself; eight controls make 28 pairs.
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(overlap(r, all[j].rect)) << all[i].name << " overlaps " << all[j].name;
    }

    expectTitleFitsInEveryLanguage(engine().scene());

    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    // Opposite screen corners taken back to world space give the visible rectangle. The level's
    // frame is taken as centred on the camera, so it is in view when the camera position plus and
    // minus the half size lies inside that rectangle, give or take a thousandth for float error.
    Vec2 low = camera->screenToWorldPoint({0, 0}, screen);
    Vec2 high = camera->screenToWorldPoint({float(screen.width), float(screen.height)}, screen);
    Vec2 eye = camera->gameObject()->position().xy();
    Vec2 half = UIProperties::kLevelFrameHalfSize;
    EXPECT_LE(low.x, eye.x - half.x + 1e-3f);
    EXPECT_GE(high.x, eye.x + half.x - 1e-3f);
    EXPECT_LE(low.y, eye.y - half.y + 1e-3f);
    EXPECT_GE(high.y, eye.y + half.y - 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScreenFitTest, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

class ScreenFollowTest : public gametest::GameplayTest {};

// A window narrowed and widened again shows the world and the interface as before.
TEST_F(ScreenFollowTest, ResizingBackRestoresTheFirstView) {
    // Set before the level starts, so the first view is already built for this size.
    engine().screen = {540, 960, 96};
    ASSERT_TRUE(startLevel(2));
    ASSERT_TRUE(runUntilPlay());
    expectTitleFitsInEveryLanguage(engine().scene());

    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    const float size = camera->orthographicSize;
    const float match = game().canvasScaler->matchWidthOrHeight;
    const Vec3 eye = camera->gameObject()->position();
    // The detour visits ratios of 0.25 and 0.75, either side of the starting 0.5625, with a frame
    // at each so the change takes effect. The last entry must equal the starting screen, or the
    // comparisons below mean nothing.
    for (Screen s : {Screen{360, 1440, 96}, Screen{480, 640, 96}, Screen{540, 960, 96}}) {
        engine().screen = s;
        frame();
    }
    // A view adjusted step by step from its previous values, not worked out from the current
    // screen, could drift and fail here.
    EXPECT_FLOAT_EQ(camera->orthographicSize, size);
    EXPECT_FLOAT_EQ(game().canvasScaler->matchWidthOrHeight, match);
    EXPECT_EQ(camera->gameObject()->position(), eye);
}

}  // namespace
}  // namespace ink

/*
 * Follows a scene on its way to pixels: buildFrame turns its drawables into an ordered DrawList,
 * and an OffscreenTarget or SDL backend draws that list, after which the tests read pixels back.
 * The RenderTest fixture loads the project settings, registers the platform components and gives
 * each test its own Engine. Marker triangles reveal the draw order without any drawing. The later
 * tests need no scene: they drive draw lists, offscreen targets, text and PNG loading directly.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/demo_components.h"
#include "build_paths.h"
#include "platform/core/project_settings.h"
#include "platform/platform_components.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_renderer.h"
#include "platform/render/texture.h"

namespace ink {
namespace {

// Draws one triangle whose red channel says who drew it.
struct Marker : Drawable {
    float id = 0;
    bool overlay = false;
    bool screenSpace() const override { return overlay; }
    // Emits exactly three vertices, all in the id's colour, which is what lets drawOrder read one
    // id from each triple.
    void draw(DrawList& out, const RenderView&) override {
        const DrawVertex v[3] = {
            {{0, 0}, {id, 0, 0, 1}, {}}, {{1, 0}, {id, 0, 0, 1}, {}}, {{0, 1}, {id, 0, 0, 1}, {}}};
        out.triangles(v);
    }
};

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings are a shared instance, loaded again before each test. If loading fails,
        // GoogleTest skips the test body.
        ASSERT_TRUE(ProjectSettings::instance().load(INKGUARD_RESOURCES_DIR "/ProjectSettings.json"));
        registerPlatformComponents();
    }
    Marker* marker(const char* name, float id, const char* layer, int order, GameObject* parent = nullptr) {
        GameObject* o = engine.scene().createObject(name, parent);
        auto* m = o->addComponent<Marker>();
        m->id = id;
        m->sortingLayer = layer;
        m->orderInLayer = order;
        return m;
    }
    // Builds the list without rendering it and reads the ids in list order. One item may hold
    // several triangles, so the inner loop steps through its vertices three at a time.
    std::vector<float> drawOrder() {
        DrawList list;
        buildFrame(engine.scene(), engine.screen, list);
        std::vector<float> ids;
        for (auto& item : list.items())
            for (size_t i = 0; i < item.vertices.size(); i += 3) ids.push_back(item.vertices[i].color.r);
        return ids;
    }
    Engine engine;
};

TEST_F(RenderTest, DrawOrderIsSortingLayerThenOrderThenHierarchyWithOverlaysLast) {
    // Without a camera the world markers would be missing from the list, as the next test shows.
    engine.scene().createObject("Camera")->addComponent<Camera>();
    // Has the lowest order and sits in the same layer as the marker expected first, so only its
    // overlay flag can put it last.
    marker("overlay", 0.9f, "Background", -100)->overlay = true;
    marker("on top", 0.7f, "UI", 0);
    marker("a", 0.3f, "Objects", 0);
    marker("first in layer", 0.2f, "Objects", -1);
    // Its order of 5 is the highest here, yet it is expected first: the layer is compared before
    // the order.
    marker("background", 0.1f, "Background", 5);
    GameObject* parent = engine.scene().createObject("parent");
    // Enabled in the other order than they sit in the hierarchy: the hierarchy decides.
    Marker* early = marker("child 0", 0.4f, "Objects", 0, parent);
    early->gameObject()->setActive(false);
    marker("child 1", 0.5f, "Objects", 0, parent);
    early->gameObject()->setActive(true);
    // A disabled component must leave no triangle, so 0.6 is absent from the expected list.
    marker("hidden", 0.6f, "Objects", 0)->setEnabled(false);

    EXPECT_EQ(drawOrder(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.7f, 0.9f}));
}

TEST_F(RenderTest, WithoutACameraOnlyOverlaysAreDrawn) {
    marker("world", 0.1f, "Default", 0);
    marker("overlay", 0.2f, "UI", 0)->overlay = true;
    EXPECT_EQ(drawOrder(), (std::vector<float>{0.2f}));
}

// Distinct colours on a coarse grid, and the share of the most common one.
std::pair<size_t, double> colourSpread(const OffscreenTarget& target, int width, int height) {
    std::map<std::tuple<int, int, int>, int> counts;
    // Counts the grid points actually visited: 540 by 960 at every third pixel gives 180 times
    // 320, or 57,600. Both sizes must be above zero, or the share below would be 0 / 0.
    int samples = 0;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3, ++samples) {
            Color c = target.pixel(x, y);
            // Colours are cut to whole steps of 0 to 255, so tiny float differences do not count
            // as new colours.
            ++counts[{static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)}];
        }
    int most = 0;
    for (auto& [colour, n] : counts) most = std::max(most, n);
    return {counts.size(), static_cast<double>(most) / samples};
}

TEST_F(RenderTest, DemoSceneRendersOffscreenWithManyColours) {
    registerDemoComponents();
    ASSERT_TRUE(engine.loadSceneNow("Demo"));
    engine.frame(1.0f / 60);
    OffscreenTarget target(540, 960);
    ASSERT_TRUE(target.valid());
    target.render(engine.scene());
    auto [distinct, commonest] = colourSpread(target, 540, 960);
    EXPECT_GT(distinct, 100u) << "art, text and a line, each anti-aliased";
    EXPECT_LT(commonest, 0.9) << "not one flat colour";
}

// A GPU window draws the same list through SDL, pieces whose vertices are placed
// only when drawn included: here SDL's own software renderer stands in for the GPU.
TEST_F(RenderTest, TheSdlBackendDrawsTheArtOurRasteriserDraws) {
    engine.scene().createObject("Camera")->addComponent<Camera>()->orthographicSize = 1;
    auto* sprite = engine.scene().createObject("Rock")->addComponent<SpriteRenderer>();
    sprite->sprite = "Art/Rock";
    constexpr int kSize = 64;
    DrawList list;
    // The background colour comes from buildFrame and goes to both renderers, so the pixels around
    // the rock can be compared too.
    const Color clear = buildFrame(engine.scene(), {kSize, kSize, 160}, list);
    // Without an item that refers to a placed mesh, the test would not reach the path it is meant
    // to check.
    ASSERT_TRUE(std::any_of(list.items().begin(), list.items().end(),
                            [](const DrawItem& i) { return i.placed.mesh != nullptr; }));

    // The software renderer draws straight into this surface's memory, where the loop below reads
    // the result.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SdlRenderBackend(renderer).render(list, clear);
    // SDL queues draw calls, so the queue has to be flushed before the pixels are read.
    SDL_RenderPresent(renderer);
    OffscreenTarget ours(kSize, kSize);
    ours.render(list, clear);
    int alike = 0, drawn = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Uint8 r, g, b;
            // The pitch is in bytes, while the pointer steps over 4-byte pixels, hence the
            // division.
            SDL_GetRGB(static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x],
                       surface->format, &r, &g, &b);
            const Color mine = ours.pixel(x, y);
            // A pixel counts as drawn when its red is more than 0.1 from the background's.
            drawn += std::abs(mine.r - clear.r) > 0.1f;
            // The tolerance of 0.05 on each channel is about 12 of 255 levels, enough for small
            // rounding differences between the two renderers.
            alike += std::abs(r / 255.0f - mine.r) < 0.05f && std::abs(g / 255.0f - mine.g) < 0.05f &&
                     std::abs(b / 255.0f - mine.b) < 0.05f;
        }
    // Two empty pictures would agree perfectly, so more than 409 of the 4096 pixels must show the
    // rock.
    EXPECT_GT(drawn, kSize * kSize / 10) << "the rock covers a good part of the frame";
    // At least 3892 pixels have to agree, which leaves room for 204 along the edges.
    EXPECT_GT(alike, kSize * kSize * 95 / 100) << "both draw it alike, but for edge pixels";
    // The renderer draws into the surface, so it is destroyed first.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

TEST_F(RenderTest, ScreenshotToolWritesThePngOfTheLastFrame) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("inkguard_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string png = (dir / "demo.png").string();
    std::string cmd = std::string(INKGUARD_BINARY) +
                      " --headless --scene Demo --seconds 0.2 --width 270 --height 480 --screenshot " + png;
    // Runs the real program as a child process; a result of zero means that it ran and reported
    // success.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(png, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Decoding the file shows that it is a whole picture, and the size check below ties it to the
    // width and height asked for.
    TextureId shot = loadTexturePng(bytes.str());
    ASSERT_NE(shot, 0);
    EXPECT_EQ(textureSize(shot), (Vec2{270, 480}));
    releaseTexture(shot);
    // A scene that does not exist must end in a failing exit code. The error text is expected
    // here, so it is kept out of the test output.
    EXPECT_NE(std::system((std::string(INKGUARD_BINARY) + " --headless --scene NoSuchScene --screenshot " +
                           png + " 2>/dev/null")
                              .c_str()),
              0);
    std::filesystem::remove_all(dir);
}

TEST_F(RenderTest, BackendClipsAndDrawsTextItKeepsOnlyWhileUsed) {
    OffscreenTarget target(200, 100);
    ASSERT_TRUE(target.valid());
    DrawList list;
    Color ink{0.1f, 0.1f, 0.2f, 1};
    list.pushClip({0, 0, 100, 100});
    // The triangles cover all 200 by 100 pixels, so the clip alone keeps them out of the right
    // half, where the text goes after the clip is popped.
    const DrawVertex everywhere[6] = {{{0, 0}, ink, {}}, {{200, 0}, ink, {}},   {{200, 100}, ink, {}},
                                      {{0, 0}, ink, {}}, {{200, 100}, ink, {}}, {{0, 100}, ink, {}}};
    list.triangles(everywhere);
    list.popClip();
    TextStyle style;
    style.sizePx = 40;
    style.color = ink;
    list.text("Ink", {100, 0, 100, 100}, style);
    target.render(list, {1, 1, 1, 1});

    EXPECT_LT(target.pixel(50, 50).r, 0.2f) << "inside the clip";
    int darkOnRight = 0;
    // Counts dark pixels among the 10,000 on the right. Missing text would leave about none, and a
    // leaking clip would darken them all; text alone falls between 100 and 5,000.
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x) darkOnRight += target.pixel(x, y).r < 0.5f;
    EXPECT_GT(darkOnRight, 100) << "the clip stops the triangles, and the text shows";
    EXPECT_LT(darkOnRight, 100 * 100 / 2);

    DrawList empty;
    // The text is absent from these 100 frames, and the last one must show nothing but the
    // background.
    for (int i = 0; i < 100; ++i) target.render(empty, {1, 1, 1, 1});
    EXPECT_EQ(target.pixel(50, 50), (Color{1, 1, 1, 1}));
}

// The paper is kept as a picture between frames: it must look exactly as drawn
// directly, and a change to it must show in the very next frame.
TEST(StaticLayerTest, AKeptBackgroundDrawsAsDirectAndFollowsItsChanges) {
    OffscreenTarget kept(64, 64), direct(64, 64);
    ASSERT_TRUE(kept.valid() && direct.valid());
    auto quad = [](DrawList& list, float x0, float x1, Color c) {
        const DrawVertex v[6] = {{{x0, 0}, c, {}}, {{x1, 0}, c, {}},  {{x1, 64}, c, {}},
                                 {{x0, 0}, c, {}}, {{x1, 64}, c, {}}, {{x0, 64}, c, {}}};
        list.triangles(v);
    };
    const Color clear{0.2f, 0.2f, 0.2f, 1};
    // Red comes twice so that the second frame can reuse the kept picture. The half-clear green
    // then changes both colour and alpha, so an old picture or a wrong blend with the background
    // would show.
    for (Color paper : {Color{1, 0, 0, 1}, Color{1, 0, 0, 1}, Color{0, 1, 0, 0.5f}}) {
        DrawList withLayer, plain;
        withLayer.beginStatic();
        quad(withLayer, 0, 40, paper);
        withLayer.endStatic();
        quad(withLayer, 30, 50, {0, 0, 1, 0.5f});
        quad(plain, 0, 40, paper);
        quad(plain, 30, 50, {0, 0, 1, 0.5f});
        kept.render(withLayer, clear);
        direct.render(plain, clear);
        // The four columns meet paper alone, paper under blue, blue alone and bare background.
        for (int x : {5, 35, 45, 60}) {
            Color a = kept.pixel(x, 32), b = direct.pixel(x, 32);
            // The tolerance is smaller than one colour step of 1 / 255, about 0.004.
            EXPECT_NEAR(a.r, b.r, 1e-3f) << "x " << x;
            EXPECT_NEAR(a.g, b.g, 1e-3f) << "x " << x;
            EXPECT_NEAR(a.b, b.b, 1e-3f) << "x " << x;
        }
    }
}

// Pictures drawn over a clear background (the app icon) keep it clear where
// nothing is drawn, and come out premultiplied where something is.
TEST(DrawListTest, ACoverOfTheScreenDropsWhatItHidesButKeepsTheClipsStillOpen) {
    DrawList list;
    const Color ink{0, 0, 0, 1};
    const DrawVertex tri[3] = {{{0, 0}, ink, {}}, {{9, 0}, ink, {}}, {{0, 9}, ink, {}}};
    list.beginStatic();
    list.triangles(tri);
    list.endStatic();
    // This clip is still open when the screen is covered, so it must survive: dropping it would
    // leave the last popClip without a partner and let the later text escape its box.
    list.pushClip({1, 2, 30, 40});
    list.text("hidden", {0, 0, 50, 20}, {});
    // Opened and closed before the cover, so this pair can go together with the triangles inside
    // it.
    list.pushClip({5, 5, 5, 5});
    list.triangles(tri);
    list.popClip();
    list.coverScreen();
    list.text("shown", {0, 0, 50, 20}, {});
    list.popClip();
    const auto& items = list.items();
    // What remains is the outer push, the text added after the cover and the outer pop.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, DrawItem::Kind::PushClip);
    EXPECT_EQ(items[0].box.x, 1);
    EXPECT_EQ(items[0].box.h, 40);
    EXPECT_EQ(items[1].text, "shown");
    EXPECT_EQ(items[2].kind, DrawItem::Kind::PopClip);
}

TEST(OffscreenTest, AClearBackgroundStaysClear) {
    OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.valid());
    DrawList list;
    const Color half{1, 0, 0, 0.5f};
    const DrawVertex v[3] = {{{0, 0}, half, {}}, {{4, 0}, half, {}}, {{0, 4}, half, {}}};
    list.triangles(v);
    target.render(list, {0, 0, 0, 0});
    EXPECT_EQ(target.pixel(7, 7), (Color{0, 0, 0, 0}));
    // The centre of this pixel is at 1.5, 1.5; its sum of 3 is below the triangle's leg of 4, so
    // it is fully inside.
    Color drawn = target.pixel(1, 1);
    EXPECT_NEAR(drawn.a, 0.5f, 0.01f);
    // Full red at half alpha is stored as 1 times 0.5. Straight colour would read 1 here.
    EXPECT_NEAR(drawn.r, 0.5f, 0.01f);
}

TEST(TextTest, MeasureBreaksLinesAtTheWidthAndBoldIsWider) {
    TextStyle style;
    style.sizePx = 30;
    const std::string text = "Keep every inkling safe from the saw";
    // With no width given the text stays on one line, and that size is the yardstick for the
    // checks below.
    Vec2 one = measureText(text, style);
    Vec2 wrapped = measureText(text, style, one.x / 2);
    EXPECT_GT(one.x, 200);
    EXPECT_LE(wrapped.x, one.x / 2);
    // Half the width needs at least two lines; the 1 leaves room for rounding of the line height.
    EXPECT_GE(wrapped.y, 2 * one.y - 1);
    style.wrap = false;
    // With wrapping off the width limit has no effect, so the size must equal the single line
    // exactly.
    EXPECT_EQ(measureText(text, style, one.x / 2), one);
    style.bold = true;
    EXPECT_GT(measureText(text, style).x, one.x);
    EXPECT_GT(measureText("Mức 12 — Уровень", style).x, 0) << "Vietnamese and Cyrillic";
}

// Fonts are shared between sizes and outlines, so a picture must depend on its style
// alone, never on what was drawn or measured just before it.
TEST(TextTest, APictureDependsOnlyOnItsStyleNotOnWhatCameBefore) {
    // Packs the width, the height and then the pixels into one vector, so a plain comparison
    // covers both size and content. If no surface comes back the vector is empty.
    auto picture = [](float sizePx, float outlinePx) {
        TextStyle style;
        style.sizePx = sizePx;
        style.bold = true;
        style.outlinePx = outlinePx;
        std::vector<std::uint32_t> pixels;
        if (SDL_Surface* s = rasterizeText("Level 3\nSkip", style, 0)) {
            SDL_LockSurface(s);
            pixels.push_back(static_cast<std::uint32_t>(s->w));
            pixels.push_back(static_cast<std::uint32_t>(s->h));
            for (int y = 0; y < s->h; ++y) {
                // Rows are found by the pitch, which can be larger than the visible width, and
                // just the visible pixels are copied, so padding bytes cannot make two equal
                // pictures differ.
                auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
                pixels.insert(pixels.end(), row, row + s->w);
            }
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
        return pixels;
    };
    const auto first = picture(40, 3);
    ASSERT_FALSE(first.empty());
    // The same size without an outline, so a leftover outline from the first picture would show
    // when this one is repeated.
    const auto plainFirst = picture(40, 0);
    const auto other = picture(55, 2);
    TextStyle measured;
    measured.sizePx = 17;
    measured.bold = true;
    // Measures at a third size, so that any font state left behind differs from what the repeated
    // pictures need.
    measureText("between", measured);
    EXPECT_EQ(picture(40, 3), first);
    EXPECT_EQ(picture(40, 0), plainFirst);
    EXPECT_EQ(picture(55, 2), other);
    // Shows that the comparison can tell pictures apart at all.
    EXPECT_NE(other, first);
    // Element 0 is the width, which the lambda stores first.
    EXPECT_GT(other[0], first[0]) << "a bigger size draws a wider picture";
}

TEST(TextureTest, OnlyPngBytesOfASaneSizeLoad) {
    // The explicit length is needed because the bytes contain zeros, at which a plain C string
    // would end. The same goes for the next one.
    std::string hugeHeader(
        "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
    std::string truncated("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);
    // Covers text that is no picture, no bytes at all, a header claiming a huge size and a header
    // cut short. Each must yield id 0.
    for (const std::string& bytes :
         {std::string("<html>not found</html>"), std::string(), hugeHeader, truncated})
        EXPECT_EQ(loadTexturePng(bytes), 0) << bytes.size() << " bytes";
    // An id that was not handed out here reports a zero size.
    EXPECT_EQ(textureSize(12345), Vec2{});
}

}  // namespace
}  // namespace ink

/*
 * Checks that the raster backend's ways of saving work leave the picture unchanged to the last
 * bit. Each test builds one DrawList per frame, renders it through several backends into separate
 * buffers and compares the buffers pixel by pixel. The backends and buffers outlive the frame
 * loop, because what they carry from one frame to the next is what is being tested. Band counts,
 * kept pieces and damage are checked too, so that a test cannot pass with the shortcut unused.
 */
#include "platform/render/raster_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/render/smooth_mesh.h"

namespace ink {
namespace {

constexpr int kSize = 48;

// A see-through square of art, 10 units a side, kept like an art mesh.
const SmoothMesh& square(Color c) {
    // Owns the meshes until the program ends. Each sits behind its own pointer, so the references
    // handed out stay valid when the vector grows.
    static std::vector<std::unique_ptr<SmoothMesh>> made;
    auto mesh = std::make_unique<SmoothMesh>();
    const Vec2 outline[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    fillPolygon(*mesh, outline, [c](Vec2) { return c; });
    weld(*mesh);
    keep(*mesh);
    return *made.emplace_back(std::move(mesh));
}

void place(DrawList& out, const SmoothMesh& mesh, Vec2 at, float turn = 0) {
    // The scale stays 1, so a mesh unit is a pixel and the square covers 10 by 10 pixels from the
    // given place when not turned.
    Affine toPixels = Affine::fromTRS({at.x, at.y, 0}, {0, 0, turn}, {1, 1, 1});
    drawSmoothMesh(out, mesh, toPixels);
}

struct FramesCase {
    const char* name;
    std::function<void(DrawList&, int frame)> draw;
    // GoogleTest finds this by argument lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }
};

// Frames drawn by one backend that keeps what stands still must come out exactly
// as a new backend draws each of them, which keeps nothing: into a new picture
// each frame, and into one that keeps the last frame (a window), where only what
// changed is drawn again.
class StillLayerTest : public ::testing::TestWithParam<FramesCase> {};

TEST_P(StillLayerTest, EveryFrameMatchesOneDrawnFromNothing) {
    RasterRenderBackend keeping, intoTheLast;
    std::vector<std::uint32_t> kept(kSize * kSize), last(kSize * kSize), fresh(kSize * kSize);
    size_t mostKept = 0, leastDamage = kSize * kSize;
    for (int frame = 0; frame < 14; ++frame) {
        DrawList list;
        GetParam().draw(list, frame);
        // Frames 11 to 13 change the background alone in some cases, so whatever was kept must not
        // bring the old colour back.
        const Color clear = frame < 11 ? Color{0.9f, 0.9f, 0.8f, 1} : Color{0.2f, 0.3f, 0.4f, 1};
        // Opaque green is put in before each frame so that a pixel the backend fails to write
        // shows up. The last buffer is not refilled, since its old content is what the next render
        // builds on.
        std::fill(kept.begin(), kept.end(), 0xFF00FF00u);
        keeping.render(list, clear, {kept.data(), kSize, kSize, kSize});
        intoTheLast.render(list, clear, {last.data(), kSize, kSize, kSize}, true);
        // A temporary backend has no earlier frame to draw on, which makes its picture the
        // reference.
        RasterRenderBackend{}.render(list, clear, {fresh.data(), kSize, kSize, kSize});
        mostKept = std::max(mostKept, keeping.keptPieceCount());
        size_t damage = 0;
        // Adds up the area of the redrawn boxes: one from 2, 20 to 12, 30 adds 100 of the 2304
        // pixels. Overlapping boxes count twice, so the sum can only overstate the damage.
        for (const PixelBox& b : intoTheLast.damage())
            damage += static_cast<size_t>((b.x1 - b.x0) * (b.y1 - b.y0));
        leastDamage = std::min(leastDamage, damage);
        for (int i = 0; i < kSize * kSize; ++i) {
            ASSERT_EQ(kept[i], fresh[i]) << "frame " << frame << ", pixel " << i % kSize << ", " << i / kSize;
            ASSERT_EQ(last[i], fresh[i])
                << "into the last frame: frame " << frame << ", pixel " << i % kSize << ", " << i / kSize;
        }
    }
    EXPECT_GT(mostKept, 0u) << "the case must keep something to show anything";
    EXPECT_LT(leastDamage, static_cast<size_t>(kSize * kSize)) << "some frame redraws less than the whole";
}

// All three share alpha 0.6, so where they overlap the colour depends on the order, and a piece
// blended twice or left out changes pixels.
const SmoothMesh& red = square({1, 0, 0, 0.6f});
const SmoothMesh& green = square({0, 0.8f, 0, 0.6f});
const SmoothMesh& blue = square({0, 0, 1, 0.6f});

// Fills the top 30 rows, 48 pixels wide, between beginStatic and endStatic, so the list marks it
// as a still background.
void paper(DrawList& out, Color c) {
    out.beginStatic();
    const DrawVertex v[6] = {{{0, 0}, c, {}}, {{48, 0}, c, {}},  {{48, 30}, c, {}},
                             {{0, 0}, c, {}}, {{48, 30}, c, {}}, {{0, 30}, c, {}}};
    out.triangles(v);
    out.endStatic();
}

// Each entry draws frames 0 to 13 from the frame number alone. To pass, a new entry must let the
// backend keep at least one piece and have at least one frame that redraws less than the whole
// picture.
const FramesCase kFrames[] = {
    {"StandingPiecesOverlap",
     [](DrawList& out, int) {
         place(out, red, {5, 5});
         place(out, green, {10, 8}, 20);
     }},
    {"AMovingPieceSlidesUnderAStandingOne",
     [](DrawList& out, int f) {
         // Red moves 2.5 pixels a frame and is drawn before green, so it passes beneath: its right
         // edge enters green's square at frame 4, and its left edge has left it by frame 12.
         place(out, red, {2.0f + 2.5f * f, 20});
         place(out, green, {20, 18});
         place(out, blue, {30, 2});
     }},
    {"AStandingPieceStartsMovingThenStopsElsewhere",
     [](DrawList& out, int f) {
         // Stands at x 1 up to frame 4, steps through 7, 13 and 19, then rests at 25 from frame 8
         // on.
         place(out, red, {std::clamp(f - 4, 0, 4) * 6.0f + 1, 10});
         place(out, green, {14, 14});
     }},
    {"PiecesComeAndGo",
     [](DrawList& out, int f) {
         // Red is missing in frames 2, 7 and 12. Blue first appears in frame 7, so one piece goes
         // in the very frame another comes.
         if (f % 5 != 2) place(out, red, {4, 4});
         place(out, green, {9, 9});
         if (f > 6) place(out, blue, {12, 3});
     }},
    {"PiecesTradePlacesInTheOrder",
     [](DrawList& out, int f) {
         // From frame 7 the two places hold each other's mesh, so a kept piece recognised by its
         // place alone would show the wrong colour.
         const SmoothMesh* first = f < 7 ? &red : &green;
         const SmoothMesh* second = f < 7 ? &green : &red;
         place(out, *first, {10, 10});
         place(out, *second, {14, 12});
     }},
    {"TextAndPaperBetweenPieces",
     [](DrawList& out, int f) {
         // The paper changes at frame 9 and the text at frame 6, so each change has to be noticed
         // by itself.
         paper(out, f < 9 ? Color{0.7f, 0.9f, 1, 1} : Color{1, 0.9f, 0.7f, 1});
         place(out, red, {2, 2});
         TextStyle style;
         style.sizePx = 14;
         out.text(f < 6 ? "Ab" : "Cd", {0, 20, 48, 20}, style);
         place(out, green, {6, 22});
         place(out, blue, {30, 30});
     }},
    {"ManyPiecesMoveAtOnce",
     [](DrawList& out, int f) {
         for (int i = 0; i < 12; ++i)
             place(out, i % 2 ? red : blue, {static_cast<float>(i * 3), (f / 4 % 2) * 5.0f + i});
     }},
    {"LooseTrianglesComeAndGo",
     [](DrawList& out, int f) {
         place(out, red, {3, 3});
         place(out, green, {20.0f + f % 2, 20});
         if (f >= 4 && f < 7) {
             const Color c{0.1f, 0.1f, 0.1f, 0.8f};
             const DrawVertex v[3] = {{{0, 40}, c, {}}, {{30, 40}, c, {}}, {{0, 47}, c, {}}};
             out.triangles(v);
         }
     }},
    {"LooseTrianglesStandChangeInPlaceAndABrokenOneComesAndGoes",
     [](DrawList& out, int f) {
         place(out, red, {1.0f + 1.5f * f, 34});
         // At frame 9 the colour changes while the corners stay, so comparing positions alone
         // would miss it.
         const Color c = f < 9 ? Color{0.2f, 0.1f, 0.6f, 0.7f} : Color{0.9f, 0.5f, 0.1f, 0.7f};
         const DrawVertex v[3] = {{{4, 4}, c, {}}, {{30, 8}, c, {}}, {{8, 24}, c, {}}};
         out.triangles(v);
         place(out, green, {34, 2});
         if (f == 5 || f == 6) {
             // Corners that are not finite give no usable bounds, yet the frames with this
             // triangle, and the one after it goes, must still match.
             const DrawVertex broken[3] = {{{NAN, 4}, c, {}}, {{40, INFINITY}, c, {}}, {{10, 30}, c, {}}};
             out.triangles(broken);
         }
     }},
    {"AClipEndsWhatIsKept",
     [](DrawList& out, int f) {
         place(out, red, {3, 3});
         out.pushClip({0, 0, 20, 48});
         place(out, green, {10, 10});
         out.popClip();
         // Blue cycles through x 14, 15 and 16, so the area over the clipped green is redrawn
         // while red, placed before the clip, stands still.
         place(out, blue, {14.0f + f % 3, 12});
     }},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, StillLayerTest, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame with much to draw is shared among threads, each drawing a band of
// rows: it must come out exactly as one thread draws it, into a new picture and
// into one that keeps the last frame. A backend told that such frames are fast
// enough (a paced window) keeps them to one thread.
TEST(RasterBackendTest, AFrameSharedAmongThreadsIsTheFrameOneThreadDraws) {
    constexpr int kWidth = 160, kHeight = 240;
    RasterRenderBackend alone(0), shared(3), aloneIntoTheLast(0), sharedIntoTheLast(3), paced(3);
    // Built with the same 3 as the shared backend, so the single band expected of it below comes
    // from this setting.
    paced.shareFramesSlowerThan(60);
    std::vector<std::uint32_t> a(kWidth * kHeight), b(a.size()), c(a.size()), d(a.size()), e(a.size());
    size_t fewestBands = SIZE_MAX;
    for (int frame = 0; frame < 8; ++frame) {
        DrawList list;
        paper(list, {0.9f, 0.95f, 1, 1});
        // The two remainders scatter 300 pieces over the picture. Even ones move down 1.5 pixels
        // and turn each frame, odd ones stand still, so kept and moving pieces are mixed in the
        // order.
        for (int i = 0; i < 300; ++i) {
            const bool moves = i % 2 == 0;
            const Vec2 at{static_cast<float>(i * 37 % 150),
                          static_cast<float>(i * 53 % 230) + (moves ? frame * 1.5f : 0)};
            // The clip stays open for pieces 120 to 200, which makes 81 of them, and spans rows 40
            // to 160, so it can reach across bands.
            if (i == 120) list.pushClip({20, 40, 100, 120});
            place(list,
                  i % 3 == 1   ? red
                  : i % 3 == 2 ? green
                               : blue,
                  at, moves ? frame * 7.0f + i : i * 11.0f);
            if (i == 200) list.popClip();
        }
        TextStyle style;
        style.sizePx = 18;
        list.text(frame < 4 ? "Ink" : "Guard", {0, 100, kWidth, 40}, style);
        const Color clear{0.9f, 0.9f, 0.8f, 1};
        alone.render(list, clear, {a.data(), kWidth, kHeight, kWidth});
        shared.render(list, clear, {b.data(), kWidth, kHeight, kWidth});
        aloneIntoTheLast.render(list, clear, {c.data(), kWidth, kHeight, kWidth}, true);
        // Compared with the single-threaded picture that also builds on its last frame, so both
        // sides of that comparison work the same way.
        sharedIntoTheLast.render(list, clear, {d.data(), kWidth, kHeight, kWidth}, true);
        paced.render(list, clear, {e.data(), kWidth, kHeight, kWidth});
        EXPECT_EQ(paced.lastBandCount(), 1u) << "frame " << frame;
        // The minimum is kept because a single frame drawn in one band would prove nothing about
        // sharing.
        fewestBands = std::min(fewestBands, shared.lastBandCount());
        EXPECT_EQ(alone.lastBandCount(), 1u);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(e[i], a[i]) << "paced: frame " << frame << ", pixel " << i % kWidth << ", "
                                  << i / kWidth;
            ASSERT_EQ(b[i], a[i]) << "frame " << frame << ", pixel " << i % kWidth << ", " << i / kWidth;
            ASSERT_EQ(d[i], c[i]) << "into the last frame: frame " << frame << ", pixel " << i % kWidth
                                  << ", " << i / kWidth;
        }
    }
    EXPECT_GT(fewestBands, 1u) << "every frame must be busy enough to be shared";
}

}  // namespace
}  // namespace ink

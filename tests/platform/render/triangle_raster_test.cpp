#include "platform/render/triangle_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ink {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
// Past each row's end, pixels that must never be written.
constexpr std::uint32_t kGuard = 0x12345678u;

// A target with a guard column on the right of every row.
struct Canvas {
    int width, height, stride;
    std::vector<std::uint32_t> pixels;
    TriangleRaster raster;

    Canvas(int w, int h, std::uint32_t background)
        : width(w), height(h), stride(w + 3), pixels(static_cast<size_t>(stride) * h, kGuard) {
        raster.setTarget({pixels.data(), width, height, stride});
        raster.clear(background);
    }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
    bool guardsIntact() const {
        for (int y = 0; y < height; ++y)
            for (int x = width; x < stride; ++x)
                if (at(x, y) != kGuard) return false;
        return true;
    }
};

RasterVertex corner(float x, float y, std::uint32_t argb, float u = 0, float v = 0) {
    return {x,
            y,
            u,
            v,
            static_cast<std::uint8_t>(argb >> 16),
            static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb),
            static_cast<std::uint8_t>(argb >> 24)};
}

// Two triangles over the box, the colour of each corner given (top left, top right, bottom right, bottom
// left).
std::vector<RasterVertex> quad(float x0, float y0, float x1, float y1, std::uint32_t tl, std::uint32_t tr,
                               std::uint32_t br, std::uint32_t bl) {
    return {corner(x0, y0, tl, 0, 0), corner(x1, y0, tr, 1, 0), corner(x1, y1, br, 1, 1),
            corner(x0, y0, tl, 0, 0), corner(x1, y1, br, 1, 1), corner(x0, y1, bl, 0, 1)};
}

void expectNear(std::uint32_t actual, std::uint32_t expected, int tolerance, const std::string& what) {
    for (int shift : {24, 16, 8, 0}) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_LE(std::abs(a - e), tolerance)
            << what << ": channel at bit " << shift << " is " << a << ", expected " << e;
    }
}

struct CoverCase {
    const char* name;
    std::uint32_t background;
    std::uint32_t left, right;  // colours of the quad's left and right corners
    int x;                      // the pixel looked at, on row 8
    std::uint32_t expected;
};

class CoveredPixelTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoveredPixelTest, HasTheBlendedColour) {
    const CoverCase& c = GetParam();
    Canvas canvas(64, 16, c.background);
    auto v = quad(0, 0, 64, 16, c.left, c.right, c.right, c.left);
    canvas.raster.triangles(v);
    expectNear(canvas.at(c.x, 8), c.expected, 1, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    TriangleRaster, CoveredPixelTest,
    ::testing::Values(CoverCase{"opaque", kWhite, 0xFFC86432u, 0xFFC86432u, 20, 0xFFC86432u},
                      // 200, 100, 50 at alpha 128: 128 / 255 of the colour, 127 / 255 of the white.
                      CoverCase{"half_alpha_over_white", kWhite, 0x80C86432u, 0x80C86432u, 20, 0xFFE3B198u},
                      CoverCase{"half_alpha_over_black", kBlack, 0x80C86432u, 0x80C86432u, 20, 0xFF643219u},
                      // The fringe fades from opaque white at x 0 to clear at x 64; centre 31.5 is at 129.
                      CoverCase{"fringe_over_black", kBlack, kWhite, 0x00FFFFFFu, 31, 0xFF818181u},
                      CoverCase{"fringe_outer_edge", kBlack, kWhite, 0x00FFFFFFu, 63, 0xFF020202u},
                      // Over a clear target the result is premultiplied, as pictures are kept.
                      CoverCase{"half_alpha_over_clear", 0, 0x80C86432u, 0x80C86432u, 20, 0x80643219u}),
    [](const auto& info) { return std::string(info.param.name); });

// A rectangle cut into many triangles at awkward angles, blended at half alpha:
// any gap shows the background, any pixel drawn twice shows a double blend.
TEST(TriangleRasterTest, SharedEdgesCoverEachPixelOnce) {
    Canvas canvas(72, 56, kBlack);
    const float x0 = 2.3f, y0 = 1.7f, x1 = 69.6f, y1 = 53.2f;
    constexpr int kCells = 7;
    std::function<std::pair<float, float>(int, int)> point = [&](int i, int j) {
        float x = x0 + (x1 - x0) * static_cast<float>(i) / kCells;
        float y = y0 + (y1 - y0) * static_cast<float>(j) / kCells;
        // Inner points wander, so the edges run at many slopes, and sit on pixel centres, so
        // edges and corners pass exactly through some.
        if (i > 0 && i < kCells && j > 0 && j < kCells) {
            x = std::floor(x + ((i * 7 + j * 3) % 5 - 2) * 0.61f) + 0.5f;
            y = std::floor(y + ((i * 3 + j * 5) % 5 - 2) * 0.5f) + 0.5f;
            if ((i + j) % 3 == 0) x = point(i, 0).first;  // some columns of straight vertical edges
        }
        return std::pair{x, y};
    };
    std::vector<RasterVertex> v;
    std::vector<int> indices;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            auto [x, y] = point(i, j);
            v.push_back(corner(x, y, 0x80FFFFFFu));
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
            // Both windings and both diagonals.
            if ((i + j) % 2)
                indices.insert(indices.end(), {a, b, d, a, d, c});
            else
                indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    canvas.raster.triangles(v, indices);
    const std::uint32_t once = 0xFF808080u;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool inside = cx > x0 && cx < x1 && cy > y0 && cy < y1;
            ASSERT_EQ(canvas.at(x, y), inside ? once : kBlack) << "pixel " << x << ", " << y;
        }
}

struct ClipCase {
    const char* name;
    PixelBox clip;
};

class ClipTest : public ::testing::TestWithParam<ClipCase> {};

// A triangle far larger than the target fills exactly the clip, whichever borders it cuts.
TEST_P(ClipTest, NothingOutsideTheClipChanges) {
    const ClipCase& c = GetParam();
    Canvas canvas(40, 30, kBlack);
    canvas.raster.setClip(c.clip);
    const RasterVertex big[3] = {corner(-500, -400, kWhite), corner(900, -300, kWhite),
                                 corner(-200, 800, kWhite)};
    canvas.raster.triangles(big);
    const PixelBox expected{std::max(c.clip.x0, 0), std::max(c.clip.y0, 0), std::min(c.clip.x1, 40),
                            std::min(c.clip.y1, 30)};
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            bool in = x >= expected.x0 && x < expected.x1 && y >= expected.y0 && y < expected.y1;
            ASSERT_EQ(canvas.at(x, y), in ? kWhite : kBlack) << c.name << " at " << x << ", " << y;
        }
    EXPECT_TRUE(canvas.guardsIntact()) << "nothing written past a row's end";
}

INSTANTIATE_TEST_SUITE_P(TriangleRaster, ClipTest,
                         ::testing::Values(ClipCase{"whole_target", {0, 0, 40, 30}},
                                           ClipCase{"beyond_every_border", {-10, -10, 90, 90}},
                                           ClipCase{"left", {12, 0, 40, 30}},
                                           ClipCase{"right", {0, 0, 25, 30}}, ClipCase{"top", {0, 9, 40, 30}},
                                           ClipCase{"bottom", {0, 0, 40, 17}},
                                           ClipCase{"inner_box", {5, 6, 7, 8}},
                                           ClipCase{"empty", {20, 20, 20, 25}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriangleRasterTest, TrianglesPartlyOffTheTargetKeepTheirShape) {
    Canvas canvas(20, 20, kBlack);
    // Right half of a quad hanging off the left border, and one off the bottom right corner.
    auto left = quad(-10, 2, 5, 6, kWhite, kWhite, kWhite, kWhite);
    auto corner_ = quad(15, 15, 40, 40, kWhite, kWhite, kWhite, kWhite);
    canvas.raster.triangles(left);
    canvas.raster.triangles(corner_);
    EXPECT_EQ(canvas.at(0, 3), kWhite);
    EXPECT_EQ(canvas.at(4, 5), kWhite);
    EXPECT_EQ(canvas.at(5, 3), kBlack);
    EXPECT_EQ(canvas.at(0, 6), kBlack);
    EXPECT_EQ(canvas.at(19, 19), kWhite);
    EXPECT_EQ(canvas.at(14, 19), kBlack);
    EXPECT_TRUE(canvas.guardsIntact());
}

// A 2 x 2 picture stretched over 8 x 8 pixels: corners keep their texels,
// the middle blends all four, and the tint scales colour and alpha.
TEST(TriangleRasterTest, TexturedQuadSamplesBilinearlyAndIsTinted) {
    const std::uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, premultiplied(0x80FFFFFFu)};
    const RasterPicture picture{texels, 2, 2};
    Canvas canvas(8, 8, kBlack);
    auto v = quad(0, 0, 8, 8, kWhite, kWhite, kWhite, kWhite);
    canvas.raster.triangles(v, {}, &picture);
    EXPECT_EQ(canvas.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.at(7, 0), 0xFF00FF00u);
    EXPECT_EQ(canvas.at(0, 7), 0xFF0000FFu);
    expectNear(canvas.at(7, 7), 0xFF808080u, 1, "half-clear white over black");
    // Centre 4.5, 4.5 is at texel 0.625, 0.625 of the way across.
    const std::uint32_t r = 0xFF * 3 * 3 / 64, g = 0xFF * 5 * 3 / 64, b = 0xFF * 3 * 5 / 64;
    const std::uint32_t w = 0x80 * 25 / 64;
    expectNear(canvas.at(4, 4), 0xFF000000u | (r + w) << 16 | (g + w) << 8 | (b + w), 2, "blended middle");

    Canvas tinted(8, 8, kBlack);
    auto dim = quad(0, 0, 8, 8, 0x80FF0000u, 0x80FF0000u, 0x80FF0000u, 0x80FF0000u);
    tinted.raster.triangles(dim, {}, &picture);
    expectNear(tinted.at(0, 0), 0xFF800000u, 1, "red at half alpha");
    expectNear(tinted.at(7, 0), kBlack, 0, "green tinted red is black");
}

TEST(TriangleRasterTest, BlitCopiesPixelForPixelWithItsAlphaInsideTheClip) {
    const std::uint32_t texels[4] = {0xFFFFFFFFu, 0, premultiplied(0x80FF0000u), 0xFF00FF00u};
    Canvas canvas(6, 6, kBlack);
    canvas.raster.setClip({0, 0, 6, 5});
    canvas.raster.blit({texels, 2, 2}, 4, 3, 128);
    expectNear(canvas.at(4, 3), 0xFF808080u, 1, "white at half");
    EXPECT_EQ(canvas.at(5, 3), kBlack) << "clear texels leave the target";
    expectNear(canvas.at(4, 4), 0xFF400000u, 1, "half red at half");
    canvas.raster.resetClip();
    canvas.raster.blit({texels, 2, 2}, 5, 5);
    EXPECT_EQ(canvas.at(5, 5), kWhite);
    EXPECT_TRUE(canvas.guardsIntact());
}

}  // namespace
}  // namespace ink

#include "platform/render/triangle_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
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

// The definition the rasteriser implements, slowly and pixel by pixel: corners
// snap to 1/256 pixel; a pixel is covered when its centre is inside all three
// edges, or exactly on one that is a top or a left edge; its straight colour is
// the corners' weighted by the centre's barycentric weights and rounded, then
// premultiplied and blended over the target. The rasteriser steps its colours
// in 16.16 fixed point, so a channel whose exact value lies within that
// stepping's error of a rounding boundary may land on either side.
class ReferenceTriangle {
  public:
    ReferenceTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) : v_{a, b, c} {
        for (int i = 0; i < 3; ++i)
            x_[i] = std::llround(v_[i].x * 256.0), y_[i] = std::llround(v_[i].y * 256.0);
        area_ = (x_[1] - x_[0]) * (y_[2] - y_[0]) - (y_[1] - y_[0]) * (x_[2] - x_[0]);
        if (area_ < 0) {
            std::swap(v_[1], v_[2]), std::swap(x_[1], x_[2]), std::swap(y_[1], y_[2]);
            area_ = -area_;
        }
        const double w = (std::max({x_[0], x_[1], x_[2]}) - std::min({x_[0], x_[1], x_[2]})) / 256.0;
        const double h = (std::max({y_[0], y_[1], y_[2]}) - std::min({y_[0], y_[1], y_[2]})) / 256.0;
        margin_ = (3 + w + h) / 65536;
    }

    struct Pixel {
        bool covered = false;
        std::uint32_t argb = 0;  // blended over the background
        int tolerance = 0;       // per channel
    };

    Pixel at(int px, int py, std::uint32_t background) const {
        Pixel p{false, background, 0};
        if (area_ == 0) return p;
        const long long sx = px * 256LL + 128, sy = py * 256LL + 128;
        long long weight[3];
        for (int i = 0; i < 3; ++i) {
            const int a = (i + 1) % 3, b = (i + 2) % 3;
            const long long dx = x_[b] - x_[a], dy = y_[b] - y_[a];
            weight[i] = dx * (sy - y_[a]) - dy * (sx - x_[a]);
            const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
            if (weight[i] < 0 || (weight[i] == 0 && !topLeft)) return p;
        }
        p.covered = true;
        bool uncertain = false;
        auto channel = [&](auto corner) {
            long long n = 0;  // twice the weighted sum, half a level up: the whole part rounds
            for (int i = 0; i < 3; ++i) n += weight[i] * (2 * corner(v_[i]) + 1);
            const long long d = 2 * area_;
            const double fraction = static_cast<double>(n % d) / static_cast<double>(d);
            uncertain |= fraction < margin_ || fraction > 1 - margin_;
            return static_cast<std::uint32_t>(n / d);
        };
        const std::uint32_t a = channel([](const RasterVertex& v) { return v.a; });
        const std::uint32_t r = channel([](const RasterVertex& v) { return v.r; });
        const std::uint32_t g = channel([](const RasterVertex& v) { return v.g; });
        const std::uint32_t b = channel([](const RasterVertex& v) { return v.b; });
        auto times = [](std::uint32_t c, std::uint32_t f) { return (c * f + 127) / 255; };
        const std::uint32_t src[4] = {a, times(r, a), times(g, a), times(b, a)};
        std::uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            const int shift = 24 - 8 * k;
            out |= (src[k] + times((background >> shift) & 0xFF, 255 - a)) << shift;
        }
        p.argb = out;
        p.tolerance = uncertain ? 2 : 0;
        return p;
    }

  private:
    RasterVertex v_[3];
    long long x_[3], y_[3], area_;
    double margin_;
};

// A background of every kind of premultiplied pixel, so that any blending slip shows.
std::uint32_t backgroundAt(int x, int y) {
    const std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    return premultiplied((h % 3 == 0 ? 0xFF000000u : (h * 2654435761u) & 0xFF000000u) | (h & 0x00FFFFFFu));
}

// One triangle drawn alone over the background, every pixel of the canvas
// checked against the definition; the reason for the first difference, if any.
std::optional<std::string> differenceFromReference(const RasterVertex (&t)[3], std::optional<PixelBox> clip) {
    constexpr int kSize = 48;
    Canvas canvas(kSize, kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            canvas.pixels[static_cast<size_t>(y) * canvas.stride + x] = backgroundAt(x, y);
    if (clip) canvas.raster.setClip(*clip);
    canvas.raster.triangles(t);
    const PixelBox box = clip.value_or(PixelBox{0, 0, kSize, kSize});
    const ReferenceTriangle reference(t[0], t[1], t[2]);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool inClip = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            ReferenceTriangle::Pixel want = reference.at(x, y, backgroundAt(x, y));
            if (!inClip) want = {false, backgroundAt(x, y), 0};
            const std::uint32_t got = canvas.at(x, y);
            for (int shift : {24, 16, 8, 0}) {
                const int a = static_cast<int>((got >> shift) & 0xFF),
                          e = static_cast<int>((want.argb >> shift) & 0xFF);
                if (std::abs(a - e) > want.tolerance) {
                    std::ostringstream why;
                    why << "pixel " << x << ", " << y << (want.covered ? " (covered)" : " (not covered)")
                        << std::hex << " is " << got << ", expected " << want.argb << " for the triangle";
                    for (const RasterVertex& v : t)
                        why << std::dec << " (" << v.x << ", " << v.y << std::hex << " #"
                            << packArgb(v.r, v.g, v.b, v.a) << ")";
                    return why.str();
                }
            }
        }
    if (!canvas.guardsIntact()) return "written past a row's end";
    return std::nullopt;
}

struct ShapeCase {
    const char* name;
    RasterVertex corners[3];
    std::optional<PixelBox> clip;
};

class MatchesTheDefinitionTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MatchesTheDefinitionTest, PixelForPixel) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(differenceFromReference(c.corners, c.clip), std::nullopt) << c.name;
}

constexpr std::uint32_t kInk = 0xFF2A3B4Cu, kClearInk = 0x002A3B4Cu;

INSTANTIATE_TEST_SUITE_P(
    TriangleRaster, MatchesTheDefinitionTest,
    ::testing::Values(
        // Covers only the centre 3.5, 3.5: 4.5, 3.5 lies on its right edge.
        ShapeCase{"one_pixel", {corner(3, 3, kInk), corner(5, 3, kInk), corner(3, 5, kClearInk)}, {}},
        ShapeCase{"one_pixel_clipped_away",
                  {corner(3, 3, kInk), corner(5, 3, kInk), corner(3, 5, kInk)},
                  PixelBox{4, 0, 48, 48}},
        ShapeCase{"one_row", {corner(2, 5, kInk), corner(14, 5, kInk), corner(2, 6, kClearInk)}, {}},
        ShapeCase{"one_column", {corner(5, 2, kClearInk), corner(6, 2, kInk), corner(5, 14, kInk)}, {}},
        ShapeCase{"no_centre_inside", {corner(3, 3, kInk), corner(4, 3, kInk), corner(3, 4, kInk)}, {}},
        // The one-pixel anti-aliased band along an outline: one colour, alpha fading outwards.
        ShapeCase{"fringe", {corner(1, 10, kInk), corner(40, 14, kInk), corner(1, 11, kClearInk)}, {}},
        ShapeCase{"fringe_outer_half",
                  {corner(40, 14, kInk), corner(40, 15, kClearInk), corner(1, 11, kClearInk)},
                  {}},
        ShapeCase{"fringe_clipped",
                  {corner(1, 10, kInk), corner(40, 14, kInk), corner(1, 11, kClearInk)},
                  PixelBox{7, 11, 30, 13}},
        ShapeCase{"fringe_steep", {corner(20, 1, kInk), corner(21, 1, kClearInk), corner(24, 46, kInk)}, {}},
        ShapeCase{"fringe_partly_clear",
                  {corner(2, 2, 0x802A3B4Cu), corner(30, 9, 0x10FFFFFFu), corner(6, 20, 0xFF2A3B4Cu)},
                  {}},
        // Corners and edges through pixel centres: the top-left rule decides.
        ShapeCase{"centres_on_edges",
                  {corner(2.5f, 2.5f, 0x80FF8000u), corner(12.5f, 2.5f, 0x80FF8000u),
                   corner(2.5f, 12.5f, 0x80FF8000u)},
                  {}},
        ShapeCase{"centres_on_flat_bottom",
                  {corner(6.5f, 1.5f, kInk), corner(12.5f, 9.5f, kInk), corner(0.5f, 9.5f, kInk)},
                  {}},
        // The middle corner on a centre: its row belongs to both short edges.
        ShapeCase{"middle_corner_on_a_centre_left",
                  {corner(20, 2, kInk), corner(4.5f, 20.5f, kInk), corner(30, 40, kClearInk)},
                  {}},
        ShapeCase{"middle_corner_on_a_centre_right",
                  {corner(20, 2, kInk), corner(36.5f, 20.5f, kInk), corner(10, 40, kClearInk)},
                  {}},
        ShapeCase{"centres_on_flat_top",
                  {corner(2.5f, 4.5f, kInk), corner(30.5f, 4.5f, kInk), corner(9, 30, kInk)},
                  {}},
        ShapeCase{"sliver_one_pixel_a_row",
                  {corner(1, 1, kInk), corner(2, 1, kInk), corner(30, 45, kClearInk)},
                  {}},
        ShapeCase{"shaded",
                  {corner(1, 1, 0xFFFF0000u), corner(40, 5, 0x8000FF00u), corner(9, 44, 0x200000FFu)},
                  {}},
        ShapeCase{"shaded_opaque",
                  {corner(1, 1, 0xFFFF0000u), corner(40, 5, 0xFF00FF00u), corner(9, 44, 0xFF0000FFu)},
                  {}},
        ShapeCase{"flat_blended_off_the_target",
                  {corner(-20, 30, 0x80FF8000u), corner(30, -9, 0x80FF8000u), corner(60, 60, 0x80FF8000u)},
                  {}},
        ShapeCase{
            "subpixel_corners",
            {corner(3.3f, 4.7f, kInk), corner(17.91f, 5.02f, 0x40FF00FFu), corner(8.125f, 19.6f, kClearInk)},
            PixelBox{5, 5, 16, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// What a random triangle of the kinds the game draws looks like: mostly small, on
// whole pixels (as the backend hands them over), some thin and long, some with
// corners between pixels or on their centres.
struct RandomTriangles {
    std::mt19937 random;
    explicit RandomTriangles(unsigned seed) : random(seed) {}

    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    float coordinate(int base) {
        switch (below(4)) {
            case 0:
                return static_cast<float>(base) + 0.5f;
            case 1:
                return static_cast<float>(base) + static_cast<float>(below(256)) / 256;
            default:
                return static_cast<float>(base);
        }
    }
    std::uint32_t colour() { return static_cast<std::uint32_t>(random()); }

    void next(RasterVertex (&t)[3]) {
        const int reach = below(5) == 0 ? 46 : 1 + below(8);
        const int x0 = below(48) - 2, y0 = below(48) - 2;
        std::uint32_t c[3];
        switch (below(5)) {
            case 0:  // an opaque fill
                c[0] = c[1] = c[2] = colour() | 0xFF000000u;
                break;
            case 1:  // a blended fill
                c[0] = c[1] = c[2] = colour();
                break;
            case 2: {  // a fringe: one colour, alpha fading
                const std::uint32_t rgb = colour() & 0x00FFFFFFu;
                for (std::uint32_t& k : c) k = rgb | (below(2) ? 0xFF000000u : colour() & 0xFF000000u);
                c[below(3)] = rgb;
                break;
            }
            case 3:  // opaque shading
                for (std::uint32_t& k : c) k = colour() | 0xFF000000u;
                break;
            default:
                for (std::uint32_t& k : c) k = colour();
        }
        for (int i = 0; i < 3; ++i)
            t[i] = corner(coordinate(x0 + below(2 * reach + 1) - reach),
                          coordinate(y0 + below(2 * reach + 1) - reach), c[i]);
    }
};

TEST(TriangleRasterTest, RandomSmallTrianglesMatchTheDefinition) {
    for (unsigned seed : {1u, 2u, 3u}) {
        RandomTriangles triangles(seed);
        for (int i = 0; i < 1500; ++i) {
            RasterVertex t[3];
            triangles.next(t);
            std::optional<PixelBox> clip;
            if (triangles.below(4) == 0)
                clip = PixelBox{triangles.below(24), triangles.below(24), 24 + triangles.below(24),
                                24 + triangles.below(24)};
            auto difference = differenceFromReference(t, clip);
            ASSERT_EQ(difference, std::nullopt) << "seed " << seed << ", triangle " << i;
        }
    }
}

// Meshes share vertices between triangles, and a batch checks and snaps each
// vertex once for all of them: an indexed batch must draw exactly what its
// triangles draw one by one, whatever the vertices are shared with, including a
// vertex out of reach or not a number and indices past the vertices.
TEST(TriangleRasterTest, IndexedBatchDrawsWhatItsTrianglesDrawOneByOne) {
    const std::uint32_t texels[4] = {0xFFFF0000u, premultiplied(0x8000FF00u), 0xFF0000FFu, 0};
    const RasterPicture picture{texels, 2, 2};
    for (const RasterPicture* pic : {static_cast<const RasterPicture*>(nullptr), &picture}) {
        RandomTriangles random(pic ? 23 : 17);
        // Few colours, so that some triangles come out flat or as fringes.
        const std::uint32_t colours[] = {kInk, kClearInk, 0x802A3B4Cu, 0xFFFFFFFFu, 0x40C08020u};
        std::vector<RasterVertex> pool;
        for (int i = 0; i < 60; ++i) {
            const int x = random.below(40), y = random.below(40);
            pool.push_back(corner(random.coordinate(x), random.coordinate(y), colours[random.below(5)],
                                  static_cast<float>(random.below(3)) / 2,
                                  static_cast<float>(random.below(3)) / 2));
        }
        pool[7].x = std::nanf("");
        pool[11].y = 1e9f;
        std::vector<int> indices;
        for (int t = 0; t < 400; ++t) {
            // Neighbours in the pool, as a mesh's triangles are.
            const int base = random.below(52);
            for (int k = 0; k < 3; ++k) indices.push_back(base + random.below(8));
        }
        indices.insert(indices.end(), {3, 4, 60, -1, 5, 6, 7, 8, 9, 10, 11, 12});

        Canvas batch(48, 48, 0), alone(48, 48, 0);
        for (Canvas* c : {&batch, &alone})
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x)
                    c->pixels[static_cast<size_t>(y) * c->stride + x] = backgroundAt(x, y);
        batch.raster.triangles(pool, indices, pic);
        for (size_t i = 0; i + 3 <= indices.size(); i += 3) {
            const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            const int count = static_cast<int>(pool.size());
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            const RasterVertex t[3] = {pool[a], pool[b], pool[c]};
            alone.raster.triangles(t, {}, pic);
        }
        EXPECT_EQ(batch.pixels, alone.pixels) << (pic ? "textured" : "coloured");
    }
}

// Every frame and screenshot the game's art was checked on came from these exact
// pixels: thousands of random triangles of every kind, some through a picture,
// piled onto one canvas, must hash as they always have, to the last bit.
TEST(TriangleRasterTest, RandomTrianglesKeepTheirExactPixels) {
    std::uint32_t texels[9];
    for (int i = 0; i < 9; ++i)
        texels[i] = premultiplied(0x9F000000u * static_cast<std::uint32_t>(i % 2) + 0x60000000u +
                                  0x1F3B57u * static_cast<std::uint32_t>(i));
    const RasterPicture picture{texels, 3, 3};
    Canvas canvas(48, 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            canvas.pixels[static_cast<size_t>(y) * canvas.stride + x] = backgroundAt(x, y);
    RandomTriangles triangles(11);
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < 4000; ++i) {
        RasterVertex t[3];
        triangles.next(t);
        for (RasterVertex& v : t)
            v.u = static_cast<float>(triangles.below(300)) / 200,
            v.v = static_cast<float>(triangles.below(300)) / 200;
        if (triangles.below(6) == 0)
            canvas.raster.setClip({triangles.below(24), triangles.below(24), 24 + triangles.below(24),
                                   24 + triangles.below(24)});
        else
            canvas.raster.resetClip();
        canvas.raster.triangles(t, {}, triangles.below(5) == 0 ? &picture : nullptr);
        // After every triangle, so that none is hidden by a later one.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) hash = (hash ^ canvas.at(x, y)) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 13087052925924544191ull);
    EXPECT_TRUE(canvas.guardsIntact());
}

// Frames are drawn by several threads at once, each in its own band of rows: a
// picture drawn band by band, in bands of any height, must be exactly the
// picture drawn whole, and no band may write a row outside it.
TEST(TriangleRasterTest, APictureDrawnBandByBandIsThePictureDrawnWhole) {
    std::uint32_t texels[9];
    for (int i = 0; i < 9; ++i)
        texels[i] = premultiplied(0x70000000u + 0x2F3B57u * static_cast<std::uint32_t>(i));
    const RasterPicture picture{texels, 3, 3};
    std::vector<std::uint32_t> source(48 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) source[static_cast<size_t>(y) * 48 + x] = backgroundAt(x, y);

    // What is drawn: a copy, random triangles (some through the picture, some
    // clipped), a fill and a blit, in one order.
    RandomTriangles random(29);
    struct Step {
        RasterVertex t[3];
        std::optional<PixelBox> clip;
        bool textured;
    };
    std::vector<Step> steps(1200);
    for (Step& s : steps) {
        random.next(s.t);
        for (RasterVertex& v : s.t)
            v.u = static_cast<float>(random.below(300)) / 200,
            v.v = static_cast<float>(random.below(300)) / 200;
        if (random.below(5) == 0)
            s.clip =
                PixelBox{random.below(24), random.below(24), 24 + random.below(24), 24 + random.below(24)};
        s.textured = random.below(4) == 0;
    }
    // Big shaded triangles over many bands: a gradient stepped down to a band's
    // first row must round as one stepped down from the clip's.
    for (int i = 0; i < 40; ++i) {
        Step big{{}, std::nullopt, i % 4 == 0};
        for (RasterVertex& v : big.t)
            v = corner(static_cast<float>(random.below(6000)) / 100 - 6,
                       static_cast<float>(random.below(6000)) / 100 - 6, random.colour(),
                       static_cast<float>(random.below(100)) / 99,
                       static_cast<float>(random.below(100)) / 99);
        steps.push_back(big);
    }
    auto draw = [&](Canvas& c) {
        c.raster.copyFrom(source.data());
        for (const Step& s : steps) {
            if (s.clip)
                c.raster.setClip(*s.clip);
            else
                c.raster.resetClip();
            c.raster.triangles(s.t, {}, s.textured ? &picture : nullptr);
        }
        c.raster.setClip({3, 5, 40, 37});
        c.raster.fill({0, 20, 30, 26}, 0xFF102030u);
        c.raster.blit(picture, 10, 9, 200);
        c.raster.resetClip();
    };
    Canvas whole(48, 48, kBlack);
    draw(whole);

    for (const std::vector<int>& heights :
         std::vector<std::vector<int>>{{48}, {1, 47}, {7, 13, 2, 26}, {5}, {16}}) {
        Canvas banded(48, 48, kWhite);
        int row = 0;
        for (size_t i = 0; row < 48; ++i) {
            const int end = std::min(48, row + heights[i % heights.size()]);
            banded.raster.setBand(row, end);
            const std::vector<std::uint32_t> before = banded.pixels;
            draw(banded);
            for (int y = 0; y < 48; ++y) {
                if (y >= row && y < end) continue;
                for (int x = 0; x < 48; ++x)
                    ASSERT_EQ(banded.at(x, y), before[static_cast<size_t>(y) * banded.stride + x])
                        << "row " << y << " outside the band " << row << ".." << end;
            }
            row = end;
        }
        EXPECT_EQ(banded.pixels, whole.pixels) << "bands of " << heights.front() << " rows first";
    }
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

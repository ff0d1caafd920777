#include "platform/render/triangle_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace ink {

namespace {

// Vertices snap to 1/256 pixel.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixels = 1 << kSubpixelBits;
// Pixels are sampled at their centres.
constexpr std::int64_t kSampleOffset = kSubpixels / 2;
// Triangles reaching farther than this (pixels) are dropped: it keeps every edge
// product far inside 64 bits, and nothing the game draws goes near it.
constexpr float kFarthest = 1 << 15;

constexpr std::uint32_t kLowBytes = 0x00FF00FF;
// In a bounding box narrower and lower than this (subpixels) every weighted sum of
// corner values is exact in double precision, so a channel alike at all corners
// comes out as itself at every sample.
constexpr std::int64_t kExactlyWeighed = std::int64_t{1} << 20;

// x / 255, rounded, for x up to 255 * 255.
inline std::uint32_t div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Every channel of `p` times f / 255, rounded as div255 does, two channels per multiply.
inline std::uint32_t scaled(std::uint32_t p, std::uint32_t f) {
    std::uint32_t rb = (p & kLowBytes) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kLowBytes)) >> 8) & kLowBytes;
    std::uint32_t ag = ((p >> 8) & kLowBytes) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & kLowBytes)) & ~kLowBytes;
    return rb | ag;
}

// scaled() on two pixels packed in one word, four channels to a multiply.
inline std::uint64_t scaledPair(std::uint64_t p, std::uint64_t f) {
    constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull, kHalf = 0x0080008000800080ull;
    std::uint64_t rb = (p & kLow) * f + kHalf;
    rb = ((rb + ((rb >> 8) & kLow)) >> 8) & kLow;
    std::uint64_t ag = ((p >> 8) & kLow) * f + kHalf;
    ag = (ag + ((ag >> 8) & kLow)) & ~kLow;
    return rb | ag;
}

// A premultiplied pixel over the target's.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
    const std::uint32_t a = src >> 24;
    if (a == 255) return src;
    return src + scaled(dst, 255 - a);
}

// Between two pixels, f of 256 of the way to b.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    std::uint32_t rb = (((a & kLowBytes) * g + (b & kLowBytes) * f) >> 8) & kLowBytes;
    std::uint32_t ag = (((a >> 8) & kLowBytes) * g + ((b >> 8) & kLowBytes) * f) & ~kLowBytes;
    return rb | ag;
}

// The first pixel whose centre is at or after `s` (subpixels), and the last at or before it.
inline std::int64_t firstCentreFrom(std::int64_t s) {
    return -((kSampleOffset - s) >> kSubpixelBits);
}
inline std::int64_t lastCentreTo(std::int64_t s) {
    return (s - kSampleOffset) >> kSubpixelBits;
}

// Rounded to the nearest whole number; the library's lround is a call, and far slower.
inline std::int64_t nearest(double v) {
    return static_cast<std::int64_t>(v + std::copysign(0.5, v));
}

// One edge's function over the pixel centres of the bounding box: its value at the
// row's first centre, and its steps one pixel right and one row down. A pixel is
// inside while value + bias >= 0; the bias leaves pixels exactly on an edge to the
// triangle for which it is a top or a left edge.
struct Edge {
    std::int64_t value, stepX, stepY, bias;
};

inline Edge edgeFunction(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                         std::int64_t cy) {
    const std::int64_t dx = bx - ax, dy = by - ay;
    // The winding is clockwise on screen (y down): a top edge runs right, a left edge up.
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    return {dx * (cy - ay) - dy * (cx - ax), -dy * kSubpixels, dx * kSubpixels, topLeft ? 0 : -1};
}

// n / d rounded down, and what is left over (0 <= left < d), for d > 0.
struct Quotient {
    std::int64_t whole, left;
};
inline Quotient floorDivide(std::int64_t n, std::int64_t d) {
    Quotient q{n / d, n % d};
    if (q.left < 0) --q.whole, q.left += d;
    return q;
}

// Where a row's run of inside samples begins against one edge that is not flat,
// counted from the box's left for an edge whose value grows to the right and from
// its right for one whose value falls; followed from row to row exactly, with a
// whole number of columns and a remainder, as a line is drawn.
class RunBound {
  public:
    // Never bounds a run.
    RunBound() = default;
    // From `firstRow` rows below the box's top; `rows`: whether it is followed past that row.
    RunBound(const Edge& e, std::int64_t last, std::int64_t firstRow, bool rows)
        : step_(e.stepX < 0 ? -e.stepX : e.stepX) {
        // The edge's value at the bound's first column is step_ times columns
        // past its crossing, plus what is left.
        const Quotient start =
            floorDivide(e.value + e.bias + e.stepY * firstRow + (e.stepX < 0 ? e.stepX * last : 0), step_);
        column_ = -start.whole, inside_ = start.left;
        if (rows) {
            const Quotient down = floorDivide(e.stepY, step_);
            rowColumns_ = down.whole, rowLeft_ = down.left;
        }
    }

    // The current row's first column inside the edge, counted from the bound's
    // side, possibly outside the box; then on to the next row.
    std::int64_t next() {
        const std::int64_t found = column_;
        inside_ += rowLeft_, column_ -= rowColumns_;
        const bool carry = inside_ >= step_;  // a select, not a branch: it flips unpredictably
        inside_ -= carry ? step_ : 0, column_ -= carry;
        return found;
    }

  private:
    std::int64_t step_ = 1;    // the edge's change over one column towards the box's other side
    std::int64_t column_ = 0;  // the first column inside
    std::int64_t inside_ = 0;  // the edge's value there, bias included: 0 <= inside_ < step_
    std::int64_t rowColumns_ = 0, rowLeft_ = 0;  // the edge's change over one row, in columns and left over
};

// A value that changes linearly over the triangle, in 16.16 fixed point: its
// value at the bounding box's first sample and its steps one pixel right and one
// row down. Off the triangle it may run far out of range, so rows keep 64 bits;
// along a covered run it stays in range.
struct Gradient {
    std::int64_t row = 0, stepX = 0, stepY = 0;

    std::int64_t at(std::int64_t column) const { return row + stepX * column; }
    void nextRow() { row += stepY; }
};

// A colour gradient's level at a covered sample. No clamp is needed there: the
// exact value is the corners' levels weighed by weights from 0 to 1, so within
// 0.5 .. 255.5, and each fixed-point step strays from it by at most half a unit,
// under half a level over the fewer than 65536 steps into any box of a target
// under 32768 pixels a side.
inline std::uint32_t channel(std::int64_t fixed) {
    return static_cast<std::uint32_t>(fixed >> 16);
}

// Premultiplied picture texel at 16.16 texel coordinates (centres at whole
// numbers), blended between its four neighbours, the border repeated.
inline std::uint32_t sample(const RasterPicture& p, std::int64_t u, std::int64_t v) {
    const std::int64_t x = u >> 16, y = v >> 16, w = p.width - 1, h = p.height - 1;
    const auto fx = static_cast<std::uint32_t>((u >> 8) & 0xFF),
               fy = static_cast<std::uint32_t>((v >> 8) & 0xFF);
    const auto x0 = std::clamp<std::int64_t>(x, 0, w), x1 = std::clamp<std::int64_t>(x + 1, 0, w);
    const auto y0 = std::clamp<std::int64_t>(y, 0, h), y1 = std::clamp<std::int64_t>(y + 1, 0, h);
    const std::uint32_t* r0 = p.pixels + static_cast<std::ptrdiff_t>(y0) * p.width;
    const std::uint32_t* r1 = p.pixels + static_cast<std::ptrdiff_t>(y1) * p.width;
    return mix(mix(r0[x0], r0[x1], fx), mix(r1[x0], r1[x1], fx), fy);
}

// A premultiplied texel tinted by a straight colour.
inline std::uint32_t tinted(std::uint32_t texel, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                            std::uint32_t a) {
    if ((r & g & b) == 255) return a == 255 ? texel : scaled(texel, a);
    return (div255((texel >> 24) * a) << 24) | (div255(((texel >> 16) & 0xFF) * div255(r * a)) << 16) |
           (div255(((texel >> 8) & 0xFF) * div255(g * a)) << 8) | div255((texel & 0xFF) * div255(b * a));
}

inline std::uint32_t premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    return (argb & 0xFF000000u) | (scaled(argb, a) & 0x00FFFFFFu);
}

// What colours a triangle's pixels, one kind per shading: `run` colours `count`
// pixels from column `lo` of the box's current row, `nextRow` steps down a row.
struct OpaqueFill {
    std::uint32_t pixel;
    void run(std::uint32_t* first, std::int64_t, std::int64_t count) const {
        std::fill_n(first, count, pixel);
    }
    void nextRow() {}
};

struct BlendedFill {
    std::uint32_t pixel;  // premultiplied, never opaque
    void run(std::uint32_t* first, std::int64_t, std::int64_t count) const {
        const std::uint32_t keep = 255 - (pixel >> 24);
        // Two pixels at a time: a channel's sum never carries into the next.
        const std::uint64_t pair = pixel * 0x0000000100000001ull;
        std::int64_t i = 0;
        for (; i + 2 <= count; i += 2) {
            std::uint64_t two;
            std::memcpy(&two, first + i, sizeof two);
            two = pair + scaledPair(two, keep);
            std::memcpy(first + i, &two, sizeof two);
        }
        if (i < count) first[i] = pixel + scaled(first[i], keep);
    }
    void nextRow() {}
};

// One colour whose alpha varies: the anti-aliased fringe along every outline.
struct Fading {
    std::uint32_t opaque;  // the colour at full alpha
    Gradient alpha;
    void run(std::uint32_t* first, std::int64_t lo, std::int64_t count) const {
        // Premultiplying a straight colour is scaling its opaque form by its alpha.
        std::int64_t a = alpha.at(lo);
        for (std::int64_t i = 0; i < count; ++i, a += alpha.stepX)
            if (const std::uint32_t pa = channel(a)) first[i] = over(first[i], scaled(opaque, pa));
    }
    void nextRow() { alpha.nextRow(); }
};

// Colours vary, opaque throughout: written, not blended.
struct OpaqueShading {
    Gradient red, green, blue;
    void run(std::uint32_t* first, std::int64_t lo, std::int64_t count) const {
        std::int64_t r = red.at(lo), g = green.at(lo), b = blue.at(lo);
        for (std::int64_t i = 0; i < count; ++i) {
            // Each level is already in place in its gradient's bits 16 to 23.
            first[i] =
                0xFF000000u | static_cast<std::uint32_t>((r & 0xFF0000) | ((g >> 8) & 0xFF00) | (b >> 16));
            r += red.stepX, g += green.stepX, b += blue.stepX;
        }
    }
    void nextRow() { red.nextRow(), green.nextRow(), blue.nextRow(); }
};

// Colours and alpha vary.
struct Shading {
    Gradient red, green, blue, alpha;
    void run(std::uint32_t* first, std::int64_t lo, std::int64_t count) const {
        std::int64_t r = red.at(lo), g = green.at(lo), b = blue.at(lo), a = alpha.at(lo);
        for (std::int64_t i = 0; i < count; ++i) {
            if (const std::uint32_t pa = channel(a))
                first[i] = over(
                    first[i], premultiply((pa << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b)));
            r += red.stepX, g += green.stepX, b += blue.stepX, a += alpha.stepX;
        }
    }
    void nextRow() { red.nextRow(), green.nextRow(), blue.nextRow(), alpha.nextRow(); }
};

// A picture's texels tinted by the corners' colour: `tint` when all corners
// have the same, else the colour's gradients.
struct Texturing {
    const RasterPicture& picture;
    const RasterVertex* tint;
    Gradient u, v;
    Shading colour;
    void run(std::uint32_t* first, std::int64_t lo, std::int64_t count) const {
        std::int64_t r = colour.red.at(lo), g = colour.green.at(lo), b = colour.blue.at(lo),
                     a = colour.alpha.at(lo);
        std::int64_t tu = u.at(lo), tv = v.at(lo);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint32_t texel = sample(picture, tu, tv);
            const std::uint32_t src = tint ? tinted(texel, tint->r, tint->g, tint->b, tint->a)
                                           : tinted(texel, channel(r), channel(g), channel(b), channel(a));
            if (src != 0) first[i] = over(first[i], src);
            tu += u.stepX, tv += v.stepX;
            r += colour.red.stepX, g += colour.green.stepX, b += colour.blue.stepX, a += colour.alpha.stepX;
        }
    }
    void nextRow() { u.nextRow(), v.nextRow(), colour.nextRow(); }
};

// A triangle's samples: its edges over the pixel centres of its box, the box's
// first pixel in the target, and its corners' heights for splitting it in halves.
struct Coverage {
    Edge edges[3];
    std::int64_t y[3];
    std::uint32_t* row;
    std::ptrdiff_t stride;
    int firstRow, rows;
    std::int64_t last;  // the box's last column, counted from its left
};

// A narrow box's rows, walked sample by sample: cheaper than setting up bounds.
// A row's inside samples are one run (the triangle is convex), so they are
// marked a bit a column and the run read off the bits, without branching on them.
template <int kColumns, class Span>
void walkRuns(const Coverage& c, Span& span) {
    const Edge(&e)[3] = c.edges;
    std::int64_t w0 = e[0].value + e[0].bias, w1 = e[1].value + e[1].bias, w2 = e[2].value + e[2].bias;
    std::uint32_t* row = c.row;
    for (int rows = c.rows; rows > 0; --rows, row += c.stride) {
        unsigned inside = 0;
        std::int64_t v0 = w0, v1 = w1, v2 = w2;
        for (int column = 0; column < kColumns; ++column) {
            inside |= static_cast<unsigned>((v0 | v1 | v2) >= 0) << column;
            v0 += e[0].stepX, v1 += e[1].stepX, v2 += e[2].stepX;
        }
        // Blending waits on the pixels of the rows ahead; the first two were fetched during the setup.
        if (rows > 2) __builtin_prefetch(row + 2 * c.stride, 1);
        if (inside) {
            const int lo = std::countr_zero(inside);
            span.run(row + lo, lo, std::bit_width(inside) - lo);
        }
        span.nextRow();
        w0 += e[0].stepY, w1 += e[1].stepY, w2 += e[2].stepY;
    }
}

// A wide box's rows in two halves, above and below the middle corner: in each,
// a row's run lies between a bound from the left and one from the right. The long
// edge, from the top corner to the bottom one, bounds both halves, the two short
// edges one each. Samples of a half are inside the other short edge anyway, except
// for the middle corner's own, where both short edges meet and agree.
template <class Span>
void boundRuns(const Coverage& c, Span& span) {
    // Corners from top to bottom: edge i faces corner i.
    int top = 0, middle = 1, bottom = 2;
    if (c.y[top] > c.y[middle]) std::swap(top, middle);
    if (c.y[middle] > c.y[bottom]) std::swap(middle, bottom);
    if (c.y[top] > c.y[middle]) std::swap(top, middle);
    // Rows through the middle corner go below it: the short edges lie on the same side, so they
    // agree on the corner's own sample, unless the upper one is flat and has no rows of its own.
    const std::int64_t split = firstCentreFrom(c.y[middle]);
    const int upperRows = static_cast<int>(std::clamp<std::int64_t>(split - c.firstRow, 0, c.rows));
    const int lowerRows = c.rows - upperRows;
    const Edge &longEdge = c.edges[middle], &upperEdge = c.edges[bottom], &lowerEdge = c.edges[top];

    const bool followed = c.rows > 1;
    const bool longFromLeft = longEdge.stepX > 0;
    std::uint32_t* row = c.row;
    RunBound left, right;
    auto drawRows = [&](int rows) {
        for (; rows > 0; --rows, row += c.stride) {
            const std::int64_t lo = std::max<std::int64_t>(0, left.next());
            const std::int64_t hi = c.last - std::max<std::int64_t>(0, right.next());
            // The next row's run starts near this one's, and blending waits on its pixels.
            if (rows > 1) __builtin_prefetch(row + c.stride + std::min(lo, c.last), 1);
            if (lo <= hi) span.run(row + lo, lo, hi - lo + 1);
            span.nextRow();
        }
    };
    // A flat short edge has no rows of its own.
    const RunBound longBound(longEdge, c.last, 0, followed);
    const RunBound upper = upperRows > 0 ? RunBound(upperEdge, c.last, 0, followed) : RunBound();
    if (longFromLeft)
        left = longBound, right = upper;
    else
        left = upper, right = longBound;
    drawRows(upperRows);
    if (lowerRows <= 0) return;
    const RunBound lower(lowerEdge, c.last, upperRows, followed);
    if (longFromLeft)
        right = lower;
    else
        left = lower;
    drawRows(lowerRows);
}

template <class Span>
void drawRuns(const Coverage& c, Span span) {
    // Boxes up to six pixels wide are walked, each width by its own loop unrolled over its columns.
    switch (c.last) {
        case 0:
            return walkRuns<1>(c, span);
        case 1:
            return walkRuns<2>(c, span);
        case 2:
            return walkRuns<3>(c, span);
        case 3:
            return walkRuns<4>(c, span);
        case 4:
            return walkRuns<5>(c, span);
        case 5:
            return walkRuns<6>(c, span);
        default:
            return boundRuns(c, span);
    }
}

// The edges' values and steps in double precision with the triangle's inverse area:
// what every channel's gradient is weighed from. Gradients start on the clip's first
// row of the box and are stepped down exactly to the band's, so that where a band
// begins never changes how a value rounds.
struct Weighing {
    double value[3], stepX[3], stepY[3];
    double inverseArea;
    std::int64_t rowsAbove;  // rows of the box above the band

    Weighing(const Edge (&e)[3], double inverseArea, std::int64_t rowsAbove)
        : inverseArea(inverseArea), rowsAbove(rowsAbove) {
        for (int i = 0; i < 3; ++i)
            value[i] = static_cast<double>(e[i].value - e[i].stepY * rowsAbove),
            stepX[i] = static_cast<double>(e[i].stepX), stepY[i] = static_cast<double>(e[i].stepY);
    }
    // A value given at the three corners.
    Gradient operator()(double a, double b, double c) const {
        auto fixed = [&](const double(&e)[3]) {
            return nearest((e[0] * a + e[1] * b + e[2] * c) * inverseArea * 65536.0);
        };
        const std::int64_t down = fixed(stepY);
        return {fixed(value) + down * rowsAbove, fixed(stepX), down};
    }
};

}  // namespace

std::uint32_t premultiplied(std::uint32_t argb) {
    return premultiply(argb);
}

void TriangleRaster::setTarget(PixelTarget target) {
    target_ = target;
    resetClip();
    setBand(0, target.height);
}

void TriangleRaster::setBand(int firstRow, int endRow) {
    bandFirst_ = std::clamp(firstRow, 0, target_.height);
    bandEnd_ = std::clamp(endRow, bandFirst_, target_.height);
}

void TriangleRaster::resetClip() {
    clip_ = {0, 0, target_.width, target_.height};
}

void TriangleRaster::setClip(PixelBox box) {
    clip_ = {std::clamp(box.x0, 0, target_.width), std::clamp(box.y0, 0, target_.height),
             std::clamp(box.x1, 0, target_.width), std::clamp(box.y1, 0, target_.height)};
}

void TriangleRaster::clear(std::uint32_t argb) {
    if (!target_.pixels) return;
    std::uint32_t* const band = target_.pixels + static_cast<std::ptrdiff_t>(bandFirst_) * target_.stride;
    if (target_.stride == target_.width) {
        std::fill_n(band, static_cast<std::size_t>(target_.width) * (bandEnd_ - bandFirst_), argb);
        return;
    }
    for (int y = bandFirst_; y < bandEnd_; ++y)
        std::fill_n(target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.stride, target_.width, argb);
}

void TriangleRaster::fill(PixelBox box, std::uint32_t argb) {
    const int x0 = std::max(box.x0, clip_.x0), x1 = std::min(box.x1, clip_.x1);
    const int y0 = std::max({box.y0, clip_.y0, bandFirst_}), y1 = std::min({box.y1, clip_.y1, bandEnd_});
    if (!target_.pixels || x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
        std::fill_n(target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.stride + x0, x1 - x0, argb);
}

void TriangleRaster::copyFrom(const std::uint32_t* source) {
    if (!target_.pixels || !source) return;
    const auto row = static_cast<std::size_t>(target_.width);
    const std::ptrdiff_t first = bandFirst_;
    if (target_.stride == target_.width) {
        std::memcpy(target_.pixels + first * target_.stride, source + first * row,
                    row * (bandEnd_ - bandFirst_) * sizeof(std::uint32_t));
        return;
    }
    for (std::ptrdiff_t y = bandFirst_; y < bandEnd_; ++y)
        std::memcpy(target_.pixels + y * target_.stride, source + y * row, row * sizeof(std::uint32_t));
}

TriangleRaster::SnappedVertex TriangleRaster::snapped(const RasterVertex& v) {
    const bool near = std::fabs(v.x) < kFarthest && std::fabs(v.y) < kFarthest;  // and no NaN
    const double x = near ? v.x : 0.0, y = near ? v.y : 0.0;
    return {static_cast<std::int32_t>(nearest(x * static_cast<double>(kSubpixels))),
            static_cast<std::int32_t>(nearest(y * static_cast<double>(kSubpixels))),
            packArgb(v.r, v.g, v.b, v.a), near};
}

void TriangleRaster::snap(std::span<const RasterVertex> vertices, std::vector<SnappedVertex>& out) {
    out.resize(vertices.size());
    std::transform(vertices.begin(), vertices.end(), out.begin(), snapped);
}

void TriangleRaster::triangles(std::span<const RasterVertex> vertices, std::span<const int> indices,
                               const RasterPicture* picture) {
    // A mesh shares each vertex between triangles: each is checked and snapped once.
    snap(vertices, snapped_);
    snappedTriangles(vertices, snapped_, indices, picture);
}

void TriangleRaster::snappedTriangles(std::span<const RasterVertex> vertices,
                                      std::span<const SnappedVertex> snapped, std::span<const int> indices,
                                      const RasterPicture* picture) {
    if (!target_.pixels || clip_.x0 >= clip_.x1 || clip_.y0 >= clip_.y1 || bandFirst_ >= bandEnd_) return;
    if (picture && (!picture->pixels || picture->width <= 0 || picture->height <= 0)) return;
    if (snapped.size() != vertices.size()) return;
    // Drawn in bands, most triangles lie wholly in other bands: they are passed over here.
    const std::int64_t firstCentre = (std::int64_t{bandFirst_} << kSubpixelBits) + kSampleOffset;
    const std::int64_t lastCentre = (std::int64_t{bandEnd_ - 1} << kSubpixelBits) + kSampleOffset;
    auto draw = [&](std::size_t a, std::size_t b, std::size_t c) {
        const SnappedVertex &s0 = snapped[a], &s1 = snapped[b], &s2 = snapped[c];
        if (std::max({s0.y, s1.y, s2.y}) < firstCentre || std::min({s0.y, s1.y, s2.y}) > lastCentre) return;
        triangle({&s0, &s1, &s2}, {&vertices[a], &vertices[b], &vertices[c]}, picture);
    };
    if (indices.empty()) {
        for (std::size_t i = 0; i + 3 <= vertices.size(); i += 3) draw(i, i + 1, i + 2);
        return;
    }
    const auto count = static_cast<std::size_t>(vertices.size());
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
        const auto a = static_cast<std::size_t>(indices[i]), b = static_cast<std::size_t>(indices[i + 1]),
                   c = static_cast<std::size_t>(indices[i + 2]);
        if (a < count && b < count && c < count) draw(a, b, c);
    }
}

void TriangleRaster::triangle(Corners<SnappedVertex> corners, Corners<RasterVertex> vertices,
                              const RasterPicture* picture) {
    const SnappedVertex *s0 = corners[0], *s1 = corners[1], *s2 = corners[2];
    if (!(s0->near && s1->near && s2->near)) return;
    if (!picture && ((s0->argb | s1->argb | s2->argb) >> 24) == 0) return;
    std::int64_t area = (std::int64_t{s1->x} - s0->x) * (std::int64_t{s2->y} - s0->y) -
                        (std::int64_t{s1->y} - s0->y) * (std::int64_t{s2->x} - s0->x);
    if (area == 0) return;
    // Windings alternate unpredictably from one triangle to the next: selects, not a branch.
    const bool flip = area < 0;
    const SnappedVertex *t1 = flip ? s2 : s1, *t2 = flip ? s1 : s2;
    const RasterVertex *v1 = flip ? vertices[2] : vertices[1], *v2 = flip ? vertices[1] : vertices[2];
    s1 = t1, s2 = t2, vertices[1] = v1, vertices[2] = v2;
    area = flip ? -area : area;
    // Its latency hides behind the box and edges, though fills never use it.
    const double inverseArea = 1.0 / static_cast<double>(area);
    const std::int64_t x[3] = {s0->x, s1->x, s2->x}, y[3] = {s0->y, s1->y, s2->y};

    // The pixels whose samples the triangle's box holds, inside the clip.
    const std::int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    const std::int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    const int px0 = static_cast<int>(std::max<std::int64_t>(clip_.x0, firstCentreFrom(minX)));
    const int px1 = static_cast<int>(std::min<std::int64_t>(clip_.x1 - 1, lastCentreTo(maxX)));
    const int py0 = static_cast<int>(std::max<std::int64_t>(clip_.y0, firstCentreFrom(minY)));
    // A flat bottom edge is neither a top nor a left one: centres on it are outside.
    const bool flatBottom = (y[0] == maxY) + (y[1] == maxY) + (y[2] == maxY) == 2;
    const int py1 = static_cast<int>(std::min<std::int64_t>(clip_.y1 - 1, lastCentreTo(maxY - flatBottom)));
    // The rows of the band.
    const int firstRow = std::max(py0, bandFirst_), lastRow = std::min(py1, bandEnd_ - 1);
    if (px0 > px1 || firstRow > lastRow) return;

    std::uint32_t* const first =
        target_.pixels + static_cast<std::ptrdiff_t>(firstRow) * target_.stride + px0;
    // The first rows' pixels arrive while the edges and gradients are set up.
    __builtin_prefetch(first, 1);
    if (lastRow > firstRow) __builtin_prefetch(first + target_.stride, 1);
    const std::int64_t cx = px0 * kSubpixels + kSampleOffset, cy = firstRow * kSubpixels + kSampleOffset;
    // Edge i faces corner i, so its value over the area is that corner's weight.
    const Coverage coverage{
        {edgeFunction(x[1], y[1], x[2], y[2], cx, cy), edgeFunction(x[2], y[2], x[0], y[0], cx, cy),
         edgeFunction(x[0], y[0], x[1], y[1], cx, cy)},
        {y[0], y[1], y[2]},
        first,
        target_.stride,
        firstRow,
        lastRow - firstRow + 1,
        px1 - px0};
    auto draw = [&](auto span) { drawRuns(coverage, span); };

    const std::uint32_t k0 = s0->argb, k1 = s1->argb, k2 = s2->argb;
    const bool flat = k0 == k1 && k0 == k2;
    if (flat && !picture) {
        const std::uint32_t pixel = premultiply(k0);
        return (k0 >> 24) == 255 ? draw(OpaqueFill{pixel}) : draw(BlendedFill{pixel});
    }
    const Weighing weighed(coverage.edges, inverseArea, firstRow - py0);
    // The channel at bit `shift` of the packed colours, half a level up so that taking the whole
    // part rounds.
    auto channel = [&](int shift) {
        auto level = [shift](std::uint32_t k) { return static_cast<double>((k >> shift) & 0xFF) + 0.5; };
        return weighed(level(k0), level(k1), level(k2));
    };
    constexpr int kRed = 16, kGreen = 8, kBlue = 0, kAlpha = 24;
    if (picture) {
        const RasterVertex &c0 = *vertices[0], &c1 = *vertices[1], &c2 = *vertices[2];
        // Texel centres sit at whole numbers.
        const double pw = picture->width, ph = picture->height;
        Texturing t{*picture,
                    flat ? &c0 : nullptr,
                    weighed(c0.u * pw - 0.5, c1.u * pw - 0.5, c2.u * pw - 0.5),
                    weighed(c0.v * ph - 0.5, c1.v * ph - 0.5, c2.v * ph - 0.5),
                    {}};
        if (!flat) t.colour = {channel(kRed), channel(kGreen), channel(kBlue), channel(kAlpha)};
        return draw(t);
    }
    const bool exact = maxX - minX < kExactlyWeighed && maxY - minY < kExactlyWeighed;
    if (exact && (((k0 ^ k1) | (k0 ^ k2)) & 0x00FFFFFFu) == 0)
        return draw(Fading{0xFF000000u | k0, channel(kAlpha)});
    if ((k0 & k1 & k2) >> 24 == 255)
        return draw(OpaqueShading{channel(kRed), channel(kGreen), channel(kBlue)});
    draw(Shading{channel(kRed), channel(kGreen), channel(kBlue), channel(kAlpha)});
}

void TriangleRaster::blit(const RasterPicture& picture, int x, int y, std::uint8_t alpha) {
    if (!target_.pixels || !picture.pixels || alpha == 0) return;
    const int x0 = std::max(x, clip_.x0), x1 = std::min(x + picture.width, clip_.x1);
    const int y0 = std::max({y, clip_.y0, bandFirst_}),
              y1 = std::min({y + picture.height, clip_.y1, bandEnd_});
    for (int py = y0; py < y1; ++py) {
        const std::uint32_t* src = picture.pixels + static_cast<std::ptrdiff_t>(py - y) * picture.width - x;
        std::uint32_t* dst = target_.pixels + static_cast<std::ptrdiff_t>(py) * target_.stride;
        for (int px = x0; px < x1; ++px) {
            std::uint32_t p = src[px];
            if (p == 0) continue;
            if (alpha != 255) p = scaled(p, alpha);
            dst[px] = over(dst[px], p);
        }
    }
}

}  // namespace ink

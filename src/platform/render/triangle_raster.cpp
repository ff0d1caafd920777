#include "platform/render/triangle_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
// Bounding boxes narrower than this (pixels) are walked sample by sample.
constexpr std::int64_t kWalkedWidth = 12;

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

inline std::int64_t floorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
inline std::int64_t ceilDiv(std::int64_t n, std::int64_t d) {  // d > 0
    return -floorDiv(-n, d);
}

// Rounded to the nearest whole number; the library's lround is a call, and far slower.
inline std::int64_t nearest(double v) {
    return static_cast<std::int64_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

// One edge's function over the pixel centres of the bounding box: its value at the
// row's first centre, and its steps one pixel right and one row down. A pixel is
// inside while value + bias >= 0; the bias leaves pixels exactly on an edge to the
// triangle for which it is a top or a left edge.
struct Edge {
    std::int64_t value, stepX, stepY, bias;
    double inverseStepX = 0;  // for a first guess at where the edge crosses a row, made exact after
};

inline Edge edgeFunction(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                         std::int64_t cy) {
    const std::int64_t dx = bx - ax, dy = by - ay;
    // The winding is clockwise on screen (y down): a top edge runs right, a left edge up.
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    return {dx * (cy - ay) - dy * (cx - ax), -dy * kSubpixels, dx * kSubpixels, topLeft ? 0 : -1};
}

// A value that changes linearly over the triangle, in 16.16 fixed point: its
// value at the bounding box's first sample and its steps one pixel right and one
// row down. Off the triangle it may run far out of range, so rows keep 64 bits;
// along a covered run it stays in range.
struct Gradient {
    std::int64_t row = 0, stepX = 0, stepY = 0;

    void setUp(double a, double b, double c, const Edge* e, double inverseArea) {
        auto fixed = [&](double weighted) { return nearest(weighted * inverseArea * 65536.0); };
        row = fixed(static_cast<double>(e[0].value) * a + static_cast<double>(e[1].value) * b +
                    static_cast<double>(e[2].value) * c);
        stepX = fixed(static_cast<double>(e[0].stepX) * a + static_cast<double>(e[1].stepX) * b +
                      static_cast<double>(e[2].stepX) * c);
        stepY = fixed(static_cast<double>(e[0].stepY) * a + static_cast<double>(e[1].stepY) * b +
                      static_cast<double>(e[2].stepY) * c);
    }
    std::int64_t at(std::int64_t column) const { return row + stepX * column; }
    void nextRow() { row += stepY; }
};

inline std::uint32_t channel(std::int64_t fixed) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(fixed, 0, 255 << 16) >> 16);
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

}  // namespace

std::uint32_t premultiplied(std::uint32_t argb) {
    return premultiply(argb);
}

void TriangleRaster::setTarget(PixelTarget target) {
    target_ = target;
    resetClip();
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
    if (target_.stride == target_.width) {
        std::fill_n(target_.pixels, static_cast<std::size_t>(target_.width) * target_.height, argb);
        return;
    }
    for (int y = 0; y < target_.height; ++y)
        std::fill_n(target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.stride, target_.width, argb);
}

void TriangleRaster::fill(PixelBox box, std::uint32_t argb) {
    const int x0 = std::max(box.x0, clip_.x0), x1 = std::min(box.x1, clip_.x1);
    const int y0 = std::max(box.y0, clip_.y0), y1 = std::min(box.y1, clip_.y1);
    if (!target_.pixels || x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
        std::fill_n(target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.stride + x0, x1 - x0, argb);
}

void TriangleRaster::copyFrom(const std::uint32_t* source) {
    if (!target_.pixels || !source) return;
    const auto row = static_cast<std::size_t>(target_.width);
    if (target_.stride == target_.width) {
        std::memcpy(target_.pixels, source, row * target_.height * sizeof(std::uint32_t));
        return;
    }
    for (int y = 0; y < target_.height; ++y)
        std::memcpy(target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.stride, source + y * row,
                    row * sizeof(std::uint32_t));
}

void TriangleRaster::triangles(std::span<const RasterVertex> vertices, std::span<const int> indices,
                               const RasterPicture* picture) {
    if (!target_.pixels || clip_.x0 >= clip_.x1 || clip_.y0 >= clip_.y1) return;
    if (picture && (!picture->pixels || picture->width <= 0 || picture->height <= 0)) return;
    if (indices.empty()) {
        for (std::size_t i = 0; i + 3 <= vertices.size(); i += 3)
            triangle(vertices[i], vertices[i + 1], vertices[i + 2], picture);
        return;
    }
    const auto count = static_cast<std::size_t>(vertices.size());
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
        const auto a = static_cast<std::size_t>(indices[i]), b = static_cast<std::size_t>(indices[i + 1]),
                   c = static_cast<std::size_t>(indices[i + 2]);
        if (a < count && b < count && c < count) triangle(vertices[a], vertices[b], vertices[c], picture);
    }
}

void TriangleRaster::triangle(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc,
                              const RasterPicture* picture) {
    if (!picture && (va.a | vb.a | vc.a) == 0) return;
    for (float f : {va.x, va.y, vb.x, vb.y, vc.x, vc.y})
        if (!(std::fabs(f) < kFarthest)) return;  // also NaN
    const RasterVertex* v[3] = {&va, &vb, &vc};
    std::int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = nearest(v[i]->x * static_cast<double>(kSubpixels));
        y[i] = nearest(v[i]->y * static_cast<double>(kSubpixels));
    }
    std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]), std::swap(x[1], x[2]), std::swap(y[1], y[2]);
        area = -area;
    }

    // The pixels whose samples the triangle's box holds, inside the clip.
    const std::int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    const std::int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    const int px0 =
        static_cast<int>(std::max<std::int64_t>(clip_.x0, ceilDiv(minX - kSampleOffset, kSubpixels)));
    const int px1 =
        static_cast<int>(std::min<std::int64_t>(clip_.x1 - 1, floorDiv(maxX - kSampleOffset, kSubpixels)));
    const int py0 =
        static_cast<int>(std::max<std::int64_t>(clip_.y0, ceilDiv(minY - kSampleOffset, kSubpixels)));
    const int py1 =
        static_cast<int>(std::min<std::int64_t>(clip_.y1 - 1, floorDiv(maxY - kSampleOffset, kSubpixels)));
    if (px0 > px1 || py0 > py1) return;

    const std::int64_t cx = px0 * kSubpixels + kSampleOffset, cy = py0 * kSubpixels + kSampleOffset;
    // Edge i faces corner i, so its value over the area is that corner's weight.
    Edge e[3] = {edgeFunction(x[1], y[1], x[2], y[2], cx, cy), edgeFunction(x[2], y[2], x[0], y[0], cx, cy),
                 edgeFunction(x[0], y[0], x[1], y[1], cx, cy)};
    const std::int64_t lastColumn = px1 - px0;
    const bool walked = lastColumn < kWalkedWidth;
    if (!walked)
        for (Edge& edge : e)
            if (edge.stepX != 0) edge.inverseStepX = 1.0 / static_cast<double>(edge.stepX);

    const RasterVertex &c0 = *v[0], &c1 = *v[1], &c2 = *v[2];
    const bool flat = c0.r == c1.r && c0.r == c2.r && c0.g == c1.g && c0.g == c2.g && c0.b == c1.b &&
                      c0.b == c2.b && c0.a == c1.a && c0.a == c2.a;
    Gradient red, green, blue, alpha, u, w;
    const double inverseArea = flat && !picture ? 0 : 1.0 / static_cast<double>(area);
    if (!flat) {
        // Half a level up, so that taking the whole part rounds.
        red.setUp(c0.r + 0.5, c1.r + 0.5, c2.r + 0.5, e, inverseArea);
        green.setUp(c0.g + 0.5, c1.g + 0.5, c2.g + 0.5, e, inverseArea);
        blue.setUp(c0.b + 0.5, c1.b + 0.5, c2.b + 0.5, e, inverseArea);
        alpha.setUp(c0.a + 0.5, c1.a + 0.5, c2.a + 0.5, e, inverseArea);
    }
    if (picture) {
        // Texel centres sit at whole numbers.
        const double pw = picture->width, ph = picture->height;
        u.setUp(c0.u * pw - 0.5, c1.u * pw - 0.5, c2.u * pw - 0.5, e, inverseArea);
        w.setUp(c0.v * ph - 0.5, c1.v * ph - 0.5, c2.v * ph - 0.5, e, inverseArea);
    }
    const std::uint32_t flatPixel = premultiplied(packArgb(c0.r, c0.g, c0.b, c0.a));
    const bool opaqueFill = flat && !picture && c0.a == 255;
    // Shaded but opaque throughout (gradients): written, not blended.
    const bool opaqueShading = !flat && !picture && (c0.a & c1.a & c2.a) == 255;

    for (int py = py0; py <= py1; ++py) {
        // The run of samples inside all three edges: a narrow box is walked, a wide
        // one solved for the run's ends.
        std::int64_t lo = 0, hi = lastColumn;
        if (walked) {
            std::int64_t w0 = e[0].value + e[0].bias, w1 = e[1].value + e[1].bias,
                         w2 = e[2].value + e[2].bias;
            lo = lastColumn + 1, hi = -1;
            for (std::int64_t k = 0; k <= lastColumn; ++k) {
                if ((w0 | w1 | w2) >= 0) {
                    lo = std::min(lo, k);
                    hi = k;
                } else if (hi >= 0) {
                    break;  // a triangle's run has no holes
                }
                w0 += e[0].stepX, w1 += e[1].stepX, w2 += e[2].stepX;
            }
        } else
            for (const Edge& edge : e) {
                // Inside from column k on (or up to it): guessed in floating point, then
                // stepped to the exact column, so neighbours agree to the pixel.
                const std::int64_t value = edge.value + edge.bias;
                auto inside = [&](std::int64_t k) { return value + edge.stepX * k >= 0; };
                if (edge.stepX > 0) {
                    if (value >= 0) continue;
                    std::int64_t k =
                        static_cast<std::int64_t>(static_cast<double>(-value) * edge.inverseStepX);
                    while (!inside(k)) ++k;
                    while (k > 0 && inside(k - 1)) --k;
                    lo = std::max(lo, k);
                } else if (edge.stepX < 0) {
                    if (value < 0) {
                        hi = -1;
                        break;
                    }
                    if (inside(hi)) continue;
                    std::int64_t k =
                        static_cast<std::int64_t>(static_cast<double>(value) * -edge.inverseStepX);
                    while (inside(k + 1)) ++k;
                    while (!inside(k)) --k;
                    hi = std::min(hi, k);
                } else if (value < 0) {
                    hi = -1;
                    break;
                }
            }
        for (Edge& edge : e) edge.value += edge.stepY;
        if (lo <= hi) {
            std::uint32_t* first =
                target_.pixels + static_cast<std::ptrdiff_t>(py) * target_.stride + px0 + lo;
            const std::int64_t count = hi - lo + 1;
            if (opaqueFill) {
                std::fill_n(first, count, flatPixel);
            } else if (flat && !picture) {
                for (std::int64_t i = 0; i < count; ++i) first[i] = over(first[i], flatPixel);
            } else if (opaqueShading) {
                std::int64_t r = red.at(lo), g = green.at(lo), b = blue.at(lo);
                for (std::int64_t i = 0; i < count; ++i) {
                    first[i] = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
                    r += red.stepX, g += green.stepX, b += blue.stepX;
                }
            } else if (!picture) {
                std::int64_t r = red.at(lo), g = green.at(lo), b = blue.at(lo), a = alpha.at(lo);
                for (std::int64_t i = 0; i < count; ++i) {
                    const std::uint32_t pa = channel(a);
                    if (pa != 0)
                        first[i] = over(first[i], premultiply((pa << 24) | (channel(r) << 16) |
                                                              (channel(g) << 8) | channel(b)));
                    r += red.stepX, g += green.stepX, b += blue.stepX, a += alpha.stepX;
                }
            } else {
                std::int64_t r = red.at(lo), g = green.at(lo), b = blue.at(lo), a = alpha.at(lo);
                std::int64_t tu = u.at(lo), tv = w.at(lo);
                for (std::int64_t i = 0; i < count; ++i) {
                    const std::uint32_t texel = sample(*picture, tu, tv);
                    const std::uint32_t src =
                        flat ? tinted(texel, c0.r, c0.g, c0.b, c0.a)
                             : tinted(texel, channel(r), channel(g), channel(b), channel(a));
                    if (src != 0) first[i] = over(first[i], src);
                    tu += u.stepX, tv += w.stepX;
                    r += red.stepX, g += green.stepX, b += blue.stepX, a += alpha.stepX;
                }
            }
        }
        if (!flat) red.nextRow(), green.nextRow(), blue.nextRow(), alpha.nextRow();
        if (picture) u.nextRow(), w.nextRow();
    }
}

void TriangleRaster::blit(const RasterPicture& picture, int x, int y, std::uint8_t alpha) {
    if (!target_.pixels || !picture.pixels || alpha == 0) return;
    const int x0 = std::max(x, clip_.x0), x1 = std::min(x + picture.width, clip_.x1);
    const int y0 = std::max(y, clip_.y0), y1 = std::min(y + picture.height, clip_.y1);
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

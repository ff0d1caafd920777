// Our own triangle rasteriser for frames drawn on the CPU: edge functions in
// fixed point over 32-bit ARGB pixels (0xAARRGGBB), per-vertex colour with
// straight alpha, textured triangles and 1:1 blits from premultiplied pictures,
// one clip rectangle. Pixels are sampled at one point each with the top-left
// rule, so triangles that share an edge cover each of its pixels exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ink {

// Pixels to draw into; `stride` counts pixels from one row to the next.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
};

// A picture of premultiplied ARGB pixels, rows packed.
struct RasterPicture {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
};

struct RasterVertex {
    float x = 0, y = 0;                       // pixels, origin top left
    float u = 0, v = 0;                       // picture coordinates 0..1, for textured triangles
    std::uint8_t r = 0, g = 0, b = 0, a = 0;  // straight alpha
};

// Half-open pixel rectangle.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Straight-alpha bytes packed as ARGB.
constexpr std::uint32_t packArgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}
// Straight ARGB to premultiplied, as pictures are kept.
std::uint32_t premultiplied(std::uint32_t argb);

class TriangleRaster {
  public:
    // Also resets the clip and the band to the whole target.
    void setTarget(PixelTarget target);
    const PixelTarget& target() const { return target_; }
    // Clipped to the target; an empty box draws nothing.
    void setClip(PixelBox box);
    void resetClip();
    // Only rows from `firstRow` up to `endRow` are written, by everything below.
    // Triangles are still set up as over the whole clip, so a picture drawn band
    // by band (by several threads at once) has exactly the pixels of one drawn whole.
    void setBand(int firstRow, int endRow);
    int bandFirstRow() const { return bandFirst_; }
    int bandEndRow() const { return bandEnd_; }

    // Every pixel of the target in the band (the clip is ignored) to `argb`.
    void clear(std::uint32_t argb);
    // A box filled with one colour, without blending.
    void fill(PixelBox box, std::uint32_t argb);
    // Rows of `source` (the target's size, packed) copied over the target in the band.
    void copyFrom(const std::uint32_t* source);

    // Every three vertices, or every three indices into them, make a triangle,
    // blended over the target; with a picture its texels (sampled bilinearly)
    // are tinted by the vertex colour.
    void triangles(std::span<const RasterVertex> vertices, std::span<const int> indices = {},
                   const RasterPicture* picture = nullptr);

    // A vertex's corner in subpixels and its colour packed, as every triangle sharing it needs them.
    struct SnappedVertex {
        std::int32_t x, y;
        std::uint32_t argb;
        bool near;  // within the rasteriser's reach
    };
    // A batch's vertices checked and snapped once, for drawing it in several bands.
    static void snap(std::span<const RasterVertex> vertices, std::vector<SnappedVertex>& out);
    // triangles() of vertices and what snap() made of them.
    void snappedTriangles(std::span<const RasterVertex> vertices, std::span<const SnappedVertex> snapped,
                          std::span<const int> indices, const RasterPicture* picture);
    // The picture with its top left at x, y, pixel for pixel, its alpha scaled by `alpha`.
    void blit(const RasterPicture& picture, int x, int y, std::uint8_t alpha = 255);

  private:
    static SnappedVertex snapped(const RasterVertex& v);
    template <class T>
    using Corners = std::array<const T*, 3>;
    void triangle(Corners<SnappedVertex> corners, Corners<RasterVertex> vertices,
                  const RasterPicture* picture);
    PixelTarget target_;
    PixelBox clip_;
    int bandFirst_ = 0, bandEnd_ = 0;
    std::vector<SnappedVertex> snapped_;  // the current batch's vertices
};

}  // namespace ink

// Draws DrawLists on the CPU with our own TriangleRaster into 32-bit ARGB
// pixels: the offscreen target, and the window whenever the renderer it was
// given rasterises in software anyway. Keeps the paper layer as pixels while it
// stays the same, and the pixels of pictures and of text (by text and style;
// dropped after a second unused).
#pragma once

#include <memory>

#include "platform/render/draw_list.h"
#include "platform/render/triangle_raster.h"

namespace ink {

class RasterRenderBackend {
  public:
    RasterRenderBackend();
    ~RasterRenderBackend();
    RasterRenderBackend(const RasterRenderBackend&) = delete;
    RasterRenderBackend& operator=(const RasterRenderBackend&) = delete;

    // Clears `target` to `clear` (opaque) and draws the list over it.
    void render(const DrawList& list, Color clear, PixelTarget target);
    size_t cachedTextCount() const;

  private:
    bool copyStaticLayer(std::span<const DrawItem>& items, std::uint32_t clear);
    void drawItems(std::span<const DrawItem> items);
    struct Caches;
    std::unique_ptr<Caches> caches_;
};

}  // namespace ink

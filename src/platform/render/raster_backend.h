// Draws DrawLists on the CPU with our own TriangleRaster into 32-bit ARGB
// pixels: the offscreen target, and the window whenever the renderer it was
// given rasterises in software anyway. Keeps as pixels the paper layer and, over
// it, the pieces that stand still, while they stay the same; and the pixels of
// pictures and of text (by text and style; dropped after a second unused).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/triangle_raster.h"

namespace ink {

class RasterRenderBackend {
  public:
    RasterRenderBackend();
    ~RasterRenderBackend();
    RasterRenderBackend(const RasterRenderBackend&) = delete;
    RasterRenderBackend& operator=(const RasterRenderBackend&) = delete;

    // Clears `target` to `clear` (opaque) and draws the list over it. A target that
    // keeps its pixels between frames (a window's surface) is told so: a frame
    // into the same pixels as the last then redraws only where anything changed.
    void render(const DrawList& list, Color clear, PixelTarget target, bool targetKeepsPixels = false);
    // Where the last frame changed the target: all of it unless it kept its pixels.
    std::span<const PixelBox> damage() const;
    size_t cachedTextCount() const;
    // Pieces of the last frame that were drawn from the kept layer.
    size_t keptPieceCount() const;

  private:
    enum class Pass { All, Still, Rest };
    const std::uint32_t* paperLayer(std::span<const DrawItem>& items, std::uint32_t clear);
    void chooseStillPieces(std::span<const DrawItem> items);
    // True when it was drawn anew whole; else the places it changed are added to `changed`.
    bool updateStillLayer(std::span<const DrawItem> items, const std::uint32_t* paper, std::uint32_t clear,
                          uint64_t beneath, std::vector<PixelBox>& changed);
    bool redrawOnlyChanges(const PixelTarget& target, const std::uint32_t* base, std::uint32_t clear);
    struct PlacedText {
        RasterPicture picture;
        PixelBox box;
        uint64_t key;  // the picture's
    };
    PlacedText placedText(const DrawItem& item);
    std::optional<RasterPicture> picture(TextureId id);
    // A triangles or text item.
    void drawItem(const DrawItem& item);
    void drawItems(std::span<const DrawItem> items, Pass pass);
    struct Caches;
    std::unique_ptr<Caches> caches_;
};

}  // namespace ink

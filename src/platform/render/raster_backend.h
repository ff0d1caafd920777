// Draws DrawLists on the CPU with our own TriangleRaster into 32-bit ARGB
// pixels: the offscreen target, and the window whenever the renderer it was
// given rasterises in software anyway. Keeps as pixels the paper layer and, over
// it, the pieces that stand still, while they stay the same; and the pixels of
// pictures and of text (by text and style; dropped after a second unused). What
// moves over the kept layer is drawn, when there is much of it, in bands of rows
// by a few threads at once.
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
    // Frames with much to draw are shared with `helpers` threads; by default, as
    // many as this machine's cores allow. Every count draws the same pixels.
    explicit RasterRenderBackend(int helpers = -1);
    ~RasterRenderBackend();
    RasterRenderBackend(const RasterRenderBackend&) = delete;
    RasterRenderBackend& operator=(const RasterRenderBackend&) = delete;

    // Clears `target` to `clear` (opaque) and draws the list over it. A target that
    // keeps its pixels between frames (a window's surface) is told so: a frame
    // into the same pixels as the last then redraws only where anything changed.
    void render(const DrawList& list, Color clear, PixelTarget target, bool targetKeepsPixels = false);
    // A frame whose share over the still layer one thread draws faster than this
    // is not shared: a window paced at its frame rate gains nothing from drawing
    // faster, and sharing costs the threads' time. At 0 (offscreen targets, drawn as
    // fast as they can be) every busy frame is shared.
    void shareFramesSlowerThan(double seconds);
    // Where the last frame changed the target: all of it unless it kept its pixels.
    std::span<const PixelBox> damage() const;
    size_t cachedTextCount() const;
    // Pieces of the last frame that were drawn from the kept layer.
    size_t keptPieceCount() const;
    // Bands of rows the last frame was drawn in, over the kept layer: 1 when one thread drew it.
    size_t lastBandCount() const;

  private:
    enum class Pass { All, Still, Rest };
    const std::uint32_t* paperLayer(std::span<const DrawItem>& items, std::uint32_t clear);
    void chooseStillPieces(std::span<const DrawItem> items);
    // True when it was drawn anew whole; else the places it changed are added to `changed`.
    bool updateStillLayer(std::span<const DrawItem> items, const std::uint32_t* paper, std::uint32_t clear,
                          uint64_t beneath, std::vector<PixelBox>& changed);
    bool changesSinceLastFrame(const PixelTarget& target);
    struct Band {
        int firstRow, endRow;
        float cost;
    };
    struct Batch {
        size_t item;  // index among the items after the static run
        size_t triangles;
    };
    void chooseBands(int height, int count);
    void paintFrame(std::span<const DrawItem> items, const PixelTarget& target,
                    const std::vector<PixelBox>* places, const std::uint32_t* base, std::uint32_t clear);
    struct PlacedText {
        RasterPicture picture;
        PixelBox box;
        uint64_t key;  // the picture's
    };
    PlacedText placedText(const DrawItem& item);
    std::optional<RasterPicture> picture(TextureId id);
    // What a triangles or text item draws with from the caches; only the calling thread looks.
    struct ItemPixels {
        RasterPicture picture;  // a text's, or a textured batch's
        PixelBox box;           // where a text goes
        std::uint8_t alpha = 255;
        bool drawn = false;  // false for a clear text or a picture that is gone
    };
    ItemPixels itemPixels(const DrawItem& item);
    struct Painter;
    // A batch's vertices as the rasteriser takes them, made once a frame for every band it reaches.
    struct PreparedBatch {
        std::vector<RasterVertex> vertices;
        std::vector<TriangleRaster::SnappedVertex> snapped;
    };
    // A triangles item's batch, placed through `placed` into `out`.
    static const PreparedBatch& prepare(const DrawItem& item, std::vector<DrawVertex>& placed,
                                        PreparedBatch& out);
    static void paintItem(Painter& p, const DrawItem& item, const ItemPixels& pixels,
                          const PreparedBatch& batch);
    void drawItems(Painter& p, std::span<const DrawItem> items, Pass pass);
    struct Caches;
    std::unique_ptr<Caches> caches_;
};

}  // namespace ink

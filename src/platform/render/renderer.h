// The render pass and its backend. Every enabled Drawable of a scene goes into
// one DrawList each frame, sorted by sorting layer, order in layer and hierarchy
// order: the world through the main camera first, then the screen-space
// overlays in pixels. A GPU window draws the list through its SDL_Renderer;
// frames in memory and windows on a software rasteriser draw it with our own
// (raster_backend.h).
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/draw_list.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace ink {

class RasterRenderBackend;

// Fills `out` with the frame of `scene` on `screen` (nothing of the scene changes)
// and returns the colour to clear to: the camera's background. Its pieces may
// point at meshes the scene owns: draw it before the scene changes, or place
// them (DrawList::placeMeshes) to keep it longer.
Color buildFrame(const Scene& scene, const Screen& screen, DrawList& out);

// Draws DrawLists with SDL_RenderGeometry on a GPU renderer, keeping the textures
// of pictures and of text (by text and style; dropped after a second unused).
class SdlRenderBackend {
  public:
    explicit SdlRenderBackend(SDL_Renderer* renderer);
    ~SdlRenderBackend();
    SdlRenderBackend(const SdlRenderBackend&) = delete;
    SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

    // Clears and draws; the caller presents.
    void render(const DrawList& list, Color clear);
    size_t cachedTextCount() const;

  private:
    void drawItems(std::span<const DrawItem> items);
    struct Caches;
    SDL_Renderer* renderer_;
    std::unique_ptr<Caches> caches_;
};

// Frames drawn into memory (ARGB) with our own rasteriser.
class OffscreenTarget {
  public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool valid() const { return backend_ != nullptr; }
    Screen screen() const { return {width_, height_, 160}; }
    void render(const Scene& scene);
    void render(const DrawList& list, Color clear);
    // Pixel at x, y (origin top left) of the last frame.
    Color pixel(int x, int y) const;
    // False with the reason in `error`.
    bool savePng(const std::string& path, std::string* error = nullptr) const;

  private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<RasterRenderBackend> backend_;
    DrawList list_;
};

// Camera, SpriteRenderer, LineRenderer and TextRenderer.
void registerRenderComponents();

}  // namespace ink

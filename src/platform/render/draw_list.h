// What everything visible hands to the screen each frame: triangles and text in
// screen pixels (origin top left, y down), in draw order. Renderer components
// fill one DrawList per frame; a backend (SDL window or offscreen) draws it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

struct DrawVertex {
    Vec2 position;  // pixels
    Color color;    // straight (not premultiplied) alpha
    Vec2 uv;        // texture coordinates 0..1, when the batch has a texture
};

// A picture loaded from PNG bytes (downloaded icons); 0 is none.
using TextureId = int;

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Start is the left or the top of the box, End the right or the bottom.
enum class TextAlign { Start, Center, End };
std::span<const char* const> enumNames(TextAlign);

struct TextStyle {
    float sizePx = 24;
    Color color{0, 0, 0, 1};
    TextAlign horizontal = TextAlign::Center;
    TextAlign vertical = TextAlign::Center;
    bool bold = false;
    bool wrap = true;  // break lines at the box width (a box of width 0 never wraps)
    float outlinePx = 0;
    Color outlineColor{0, 0, 0, 1};
};

struct SmoothMesh;

// A kept mesh as a piece draws it: how it goes into pixels (see smooth_mesh.h).
struct PlacedMesh {
    const SmoothMesh* mesh = nullptr;
    Affine toPixels;
    Color tint;
    float featherPx = 1;
};

// StaticBegin and StaticEnd bracket what is drawn first and seldom changes (the
// paper): a backend may keep it as a picture and redraw it only when it changes.
// A piece is one mesh drawn by one call, never merged with others: its key names
// what it draws (equal keys, equal pixels) and its bounds hold every pixel it
// touches, so a backend can keep pieces that stand still. A piece of a kept mesh
// may come without vertices, to be placed only if it is drawn (pieceVertices()).
struct DrawItem {
    enum class Kind { Triangles, Text, PushClip, PopClip, StaticBegin, StaticEnd };
    Kind kind = Kind::Triangles;
    std::vector<DrawVertex> vertices;  // triangles: every three vertices make one, unless indexed
    std::vector<int> indices;          // when set, every three name a triangle's vertices
    TextureId texture = 0;
    std::string text;  // UTF-8
    PixelRect box;     // text box, or clip rectangle
    TextStyle style;
    std::uint64_t key = 0;  // pieces only; 0 for a batch of loose triangles
    PixelRect bounds;       // pieces only
    PlacedMesh placed;      // a piece whose vertices are still to be made from its mesh
    bool piece() const { return key != 0; }
};

// What a batch of triangles draws, as one number mixed into `seed`: equal
// vertices and indices, equal number.
std::uint64_t trianglesKey(std::span<const DrawVertex> vertices, std::span<const int> indices,
                           std::uint64_t seed);

class DrawList {
  public:
    void triangles(std::span<const DrawVertex> vertices, TextureId texture = 0);
    // Room for `count` vertices (a multiple of three) at the end of the list, to fill in place.
    DrawVertex* appendTriangles(size_t count, TextureId texture = 0);
    // Room for `count` vertices that `indices` (into those, from 0) make into triangles.
    DrawVertex* appendIndexed(size_t count, std::span<const int> indices, TextureId texture = 0);
    void indexedTriangles(std::span<const DrawVertex> vertices, std::span<const int> indices);
    // A new piece, to fill in place; `key` is made non-zero.
    DrawItem& piece(std::uint64_t key);
    // Lists drawn straight by a backend leave kept meshes unplaced; others (for
    // code that reads the vertices) place everything.
    void deferKeptMeshes(bool on) { deferKeptMeshes_ = on; }
    bool defersKeptMeshes() const { return deferKeptMeshes_; }
    // Gives every unplaced piece its vertices, so the list no longer needs its meshes.
    void placeMeshes();
    void text(std::string utf8, PixelRect box, const TextStyle& style);
    void pushClip(PixelRect rect);
    void popClip();
    void beginStatic();
    void endStatic();
    // What comes next covers the whole screen opaquely (a full-screen ad): all that
    // was drawn so far is hidden, so it is dropped, but for the clips still open.
    void coverScreen();
    // Empties the list but keeps its vertex buffers for the next frame.
    void clear();
    const std::vector<DrawItem>& items() const { return items_; }
    // Unplaced pieces count their mesh's vertices.
    size_t vertexCount() const;

  private:
    DrawItem& newItem(DrawItem::Kind kind);
    bool extendsBatch(TextureId texture) const;
    std::vector<DrawItem> items_;
    std::vector<std::vector<DrawVertex>> spare_;  // emptied buffers with their capacity
    std::vector<std::vector<int>> spareIndices_;
    bool deferKeptMeshes_ = false;
};

// How the world maps to the screen this frame.
struct RenderView {
    Affine worldToPixels;  // world units to pixels (y down)
    float pixelsPerUnit = 1;
    int width = 0, height = 0;
};

// Base of everything drawn: world renderers in sorting layer and order, and
// screen-space overlays (canvases) after the world. While enabled a drawable is
// on the render pass's list, so a subclass that overrides onEnable or onDisable
// calls Drawable's too.
class Drawable : public Component {
  public:
    ~Drawable() override;

    std::string sortingLayer = "Default";
    int orderInLayer = 0;
    // World drawables get the camera's view; screen-space ones an identity pixel view.
    virtual void draw(DrawList& out, const RenderView& view) = 0;
    virtual bool screenSpace() const { return false; }
    void onEnable() override;
    void onDisable() override;
    static void describe(ComponentFields& f);

    // Every enabled drawable of every scene, in the order they were enabled.
    static const std::vector<Drawable*>& enabledDrawables();

  private:
    bool listed_ = false;
};

// Anything with a colour that fades and colour tracks can drive (sprites, images, texts).
class ColorTarget {
  public:
    virtual ~ColorTarget() = default;
    virtual Color color() const = 0;
    virtual void setColor(Color c) = 0;
};

// The pixel size of laid-out text, lines broken at maxWidth when it is above 0 and
// the style wraps (SDL_ttf with the game's font; works without a window).
Vec2 measureText(const std::string& utf8, const TextStyle& style, float maxWidth = 0);

}  // namespace ink

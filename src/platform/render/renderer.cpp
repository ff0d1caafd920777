/*
 * Turns a scene into an ordered DrawList, then draws such a list either with an SDL renderer or,
 * for offscreen frames, with RasterRenderBackend into a surface. buildFrame sorts the live
 * drawables and has them append their pieces, so the list holds the painting order and the
 * backends play it from front to back of the list. The SDL backend keeps textures for text and
 * pictures from frame to frame and drops stale ones once a frame is drawn. The offscreen target
 * joins both halves: it builds the list, draws it, and lets the pixels be read or saved.
 */
#include "platform/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <span>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/raster_backend.h"
#include "platform/render/smooth_mesh.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_placement.h"
#include "platform/render/text_renderer.h"
#include "platform/render/texture.h"

namespace ink {

// --- the pass ------------------------------------------------------------------

namespace {

// Never returns a negative index: a layer the settings don't know falls back to "Default", and to
// 0 if that is unknown too. buildFrame relies on this when it compares layers.
int sortingLayerIndex(const std::string& name) {
    int index = ProjectSettings::instance().sortingLayer(name);
    if (index >= 0) return index;
    // Lives as long as the process, so a wrong name is logged once and not for each object in each
    // frame.
    static std::set<std::string, std::less<>> reported;
    if (reported.insert(name).second)
        log::error("render: unknown sorting layer \"" + name + "\", drawn in \"Default\"");
    return std::max(0, ProjectSettings::instance().sortingLayer("Default"));
}

// Where objects sit in the hierarchy, worked out afresh each frame.
class HierarchyOrder {
  public:
    explicit HierarchyOrder(const Scene& scene) : scene_(scene) {}

    // Sibling indices from the root down, then the component's index on its object.
    std::vector<int> key(const Drawable& d) {
        // Built from the leaf up and then reversed. For component 2 of an object that is child 1
        // of root 3, the pushes are 2, 1, 3 and the key is {3, 1, 2}.
        std::vector<int> path;
        const GameObject* o = d.gameObject();
        // Starts at 1 to leave room for the component's index beside one entry per object on the
        // way up.
        size_t depth = 1;
        for (const GameObject* up = o; up; up = up->parent()) ++depth;
        path.reserve(depth);
        const auto& comps = o->components();
        for (size_t i = 0; i < comps.size(); ++i)
            if (comps[i].get() == &d) path.push_back(static_cast<int>(i));
        for (; o; o = o->parent()) path.push_back(siblingIndex(o));
        std::reverse(path.begin(), path.end());
        return path;
    }

  private:
    // A short list of siblings is quicker to scan than to index; a long one (a
    // scene of hundreds of roots) is indexed once per frame.
    static constexpr size_t kScannedSiblings = 32;

    // The position of an object among its siblings, where the roots count as siblings of each
    // other. An object missing from a short list gets 0.
    int siblingIndex(const GameObject* o) {
        const auto& list = o->parent() ? o->parent()->children() : scene_.roots();
        if (list.size() <= kScannedSiblings) {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == o) return static_cast<int>(i);
            return 0;
        }
        auto it = index_.find(o);
        if (it != index_.end()) return it->second;
        // The first miss indexes the whole list, so the other siblings are then found at once. One
        // map serves several lists because an object has one parent. The stored positions hold
        // only while the hierarchy stays unchanged, which is why buildFrame makes a new
        // HierarchyOrder each time.
        for (size_t i = 0; i < list.size(); ++i) index_[list[i].get()] = static_cast<int>(i);
        return index_[o];
    }
    const Scene& scene_;
    std::unordered_map<const GameObject*, int> index_;
};

// Holds the sort keys worked out beforehand, so that comparing two entries doesn't climb the
// hierarchy again.
struct PassEntry {
    Drawable* drawable;
    int layer, order;
    std::vector<int> hierarchy;
};

void drawSorted(std::vector<PassEntry>& entries, DrawList& out, const RenderView& view) {
    // Layer decides first, then order in layer, then the hierarchy keys number by number: {3, 1,
    // 2} is drawn before {3, 2, 0} and so lies beneath it. Entries equal in all three keep the
    // order they were collected in.
    std::stable_sort(entries.begin(), entries.end(), [](const PassEntry& a, const PassEntry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.hierarchy < b.hierarchy;
    });
    for (auto& e : entries) e.drawable->draw(out, view);
}

}  // namespace

Color buildFrame(const Scene& scene, const Screen& screen, DrawList& out) {
    out.clear();
    out.deferKeptMeshes(true);
    HierarchyOrder hierarchy(scene);
    std::vector<PassEntry> world, overlay;
    for (Drawable* d : Drawable::enabledDrawables()) {
        // The drawables come from one list for all scenes, so those of other scenes are left out
        // here.
        if (!d->isLive() || d->gameObject()->scene() != &scene) continue;
        (d->screenSpace() ? overlay : world)
            .push_back({d, sortingLayerIndex(d->sortingLayer), d->orderInLayer, hierarchy.key(*d)});
    }
    Camera* camera = Camera::firstLiveIn(scene);
    if (camera) {
        RenderView view = camera->renderView(screen);
        // The background layer is the paper: the backend keeps it as a picture while it stays the same.
        const int background = ProjectSettings::instance().sortingLayer("Background");
        // If the settings have no "Background" layer the index is negative and matches no entry,
        // so everything counts as moving.
        auto firstMoving = std::stable_partition(world.begin(), world.end(),
                                                 [&](const PassEntry& e) { return e.layer == background; });
        // The moving entries must be taken out before the erase below destroys their places in
        // `world`.
        std::vector<PassEntry> moving(std::make_move_iterator(firstMoving),
                                      std::make_move_iterator(world.end()));
        world.erase(firstMoving, world.end());
        if (!world.empty()) {
            // The static run goes into the list ahead of the rest, so the background lies beneath
            // all other world pieces even if its layer has a higher index than theirs.
            out.beginStatic();
            drawSorted(world, out, view);
            out.endStatic();
        }
        drawSorted(moving, out, view);
    }
    // Screen-space pieces get a view with just the screen's size set and no camera. They come
    // last, over the world, and are drawn even when there is no camera.
    RenderView pixels;
    pixels.width = screen.width;
    pixels.height = screen.height;
    drawSorted(overlay, out, pixels);
    // Without a camera the world is not drawn; a dark clear makes that plain.
    return camera ? camera->backgroundColor : Color{0.15f, 0.15f, 0.17f, 1};
}

// --- the SDL backend -----------------------------------------------------------

namespace {

// Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to
// 255.
Uint8 toByte(float v) {
    return static_cast<Uint8>(clamp01(v) * 255 + 0.5f);
}

struct TextureFree {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureFree>;

// An entry without a texture records that the text could not be made into one. It is kept like any
// other, so the attempt isn't repeated each frame.
struct CachedText {
    TexturePtr texture;
    int w = 0, h = 0;
    long long lastUsed = 0;
};

// A text last drawn in frame 100 survives the sweep of frame 160 and goes in that of frame 161,
// where the difference is 61.
constexpr long long kTextKeepFrames = 60;

}  // namespace

// The textures belong to the SDL renderer they were made with, so the backend must be destroyed
// before that renderer. `placed` and `scratch` are kept only to reuse their memory from item to
// item.
struct SdlRenderBackend::Caches {
    std::unordered_map<std::string, CachedText> text;
    std::unordered_map<TextureId, TexturePtr> pictures;
    std::vector<DrawVertex> placed;
    std::vector<SDL_Vertex> scratch;
    // Each entry is already cut to the ones below it, so the last alone is the clip in force.
    std::vector<SDL_Rect> clips;
    long long frame = 0;
};

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer)
    : renderer_(renderer), caches_(std::make_unique<Caches>()) {
    // Pictures are scaled smoothly; the hint is read when a texture is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
}

// Defined here, where Caches is a complete type, as its unique_ptr needs for deletion.
SdlRenderBackend::~SdlRenderBackend() = default;

size_t SdlRenderBackend::cachedTextCount() const {
    return caches_->text.size();
}

// Draws a whole frame but doesn't present it; that is left to the caller.
void SdlRenderBackend::render(const DrawList& list, Color clear) {
    Caches& c = *caches_;
    ++c.frame;
    std::span<const DrawItem> items = list.items();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, toByte(clear.r), toByte(clear.g), toByte(clear.b), 255);
    SDL_RenderClear(renderer_);
    // Geometry without a texture blends by the renderer's mode, while textures carry their own,
    // set when they are made.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    drawItems(items);
    // Both sweeps run after drawing, when the texts of this frame have their `lastUsed` renewed
    // and no texture is still needed by an item.
    std::erase_if(c.text, [&](const auto& e) { return c.frame - e.second.lastUsed > kTextKeepFrames; });
    std::erase_if(c.pictures, [](const auto& e) { return texturePixels(e.first) == nullptr; });
}

void SdlRenderBackend::drawItems(std::span<const DrawItem> items) {
    Caches& c = *caches_;
    c.clips.clear();
    // Uploads a picture at its first use and finds it in the cache afterwards. The cache keeps
    // ownership of the returned texture. A failure isn't stored, so the next item with the same id
    // tries again.
    auto pictureTexture = [&](TextureId id) -> SDL_Texture* {
        auto it = c.pictures.find(id);
        if (it != c.pictures.end()) return it->second.get();
        SDL_Surface* pixels = texturePixels(id);
        if (!pixels) return nullptr;
        TexturePtr t(SDL_CreateTextureFromSurface(renderer_, pixels));
        if (!t) {
            log::error(std::string("render: cannot upload a picture: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
        return c.pictures.emplace(id, std::move(t)).first->second.get();
    };

    for (const DrawItem& item : items) {
        switch (item.kind) {
            case DrawItem::Kind::Triangles: {
                SDL_Texture* texture = nullptr;
                // Texture 0 means plain coloured triangles. An item that names a picture which
                // can't be had is skipped, not drawn untextured.
                if (item.texture != 0 && !(texture = pictureTexture(item.texture))) break;
                std::span<const DrawVertex> vertices = pieceVertices(item, c.placed);
                c.scratch.resize(vertices.size());
                for (size_t i = 0; i < vertices.size(); ++i) {
                    const DrawVertex& v = vertices[i];
                    c.scratch[i] = {
                        {v.position.x, v.position.y},
                        {toByte(v.color.r), toByte(v.color.g), toByte(v.color.b), toByte(v.color.a)},
                        {v.uv.x, v.uv.y}};
                }
                std::span<const int> all = pieceIndices(item);
                // With null indices SDL takes the vertices in order, three to a triangle.
                const int* indices = all.empty() ? nullptr : all.data();
                const int indexCount = static_cast<int>(all.size());
                SDL_RenderGeometry(renderer_, texture, c.scratch.data(), static_cast<int>(c.scratch.size()),
                                   indices, indexCount);
                break;
            }
            case DrawItem::Kind::Text: {
                // Clear text is skipped before the cache is looked up, so it neither makes a
                // texture nor keeps an old one from ageing out.
                if (item.style.color.a <= 0) break;
                std::string key = textKey(item);
                auto it = c.text.find(key);
                if (it == c.text.end()) {
                    CachedText entry;
                    // A wrap width of 0 is passed for text that doesn't wrap.
                    if (SDL_Surface* s =
                            rasterizeText(item.text, item.style, item.style.wrap ? item.box.w : 0)) {
                        entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, s));
                        entry.w = s->w;
                        entry.h = s->h;
                        SDL_FreeSurface(s);
                        if (entry.texture) SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
                    }
                    it = c.text.emplace(std::move(key), std::move(entry)).first;
                }
                CachedText& t = it->second;
                t.lastUsed = c.frame;
                if (!t.texture) break;
                TextCorner corner = textCorner(item, t.w, t.h);
                SDL_Rect at{corner.x, corner.y, t.w, t.h};
                // Set at every draw because the texture outlives the item, and the alpha of its
                // last use would otherwise carry over.
                SDL_SetTextureAlphaMod(t.texture.get(), textAlpha(item));
                SDL_RenderCopy(renderer_, t.texture.get(), nullptr, &at);
                break;
            }
            case DrawItem::Kind::PushClip: {
                SDL_Rect r{static_cast<int>(std::floor(item.box.x)), static_cast<int>(std::floor(item.box.y)),
                           static_cast<int>(std::ceil(item.box.w)), static_cast<int>(std::ceil(item.box.h))};
                // A nested clip can only narrow the outer one: x 80, width 50 inside 0 to 100
                // becomes x 80, width 20. Where they don't meet, the size is set to 0, and clips
                // nested deeper stay empty too.
                if (!c.clips.empty()) {
                    SDL_Rect both;
                    if (!SDL_IntersectRect(&r, &c.clips.back(), &both)) both = {r.x, r.y, 0, 0};
                    r = both;
                }
                c.clips.push_back(r);
                // An empty clip rectangle means no clipping to SDL, so an empty one clips to a point off
                // screen.
                SDL_Rect use = r.w > 0 && r.h > 0 ? r : SDL_Rect{-2, -2, 1, 1};
                SDL_RenderSetClipRect(renderer_, &use);
                break;
            }
            case DrawItem::Kind::StaticBegin:
            case DrawItem::Kind::StaticEnd:
                break;  // a GPU draws the paper about as fast as it would copy a picture of it
            case DrawItem::Kind::PopClip: {
                // The entry uncovered here was intersected when pushed, so it can be put back as
                // it is. A pop with nothing on the stack just leaves clipping off.
                if (!c.clips.empty()) c.clips.pop_back();
                if (c.clips.empty()) {
                    SDL_RenderSetClipRect(renderer_, nullptr);
                } else {
                    SDL_Rect r = c.clips.back();
                    SDL_Rect use = r.w > 0 && r.h > 0 ? r : SDL_Rect{-2, -2, 1, 1};
                    SDL_RenderSetClipRect(renderer_, &use);
                }
                break;
            }
        }
    }
    // A push left without its pop must not clip what is drawn with this renderer next.
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// --- offscreen -----------------------------------------------------------------

OffscreenTarget::OffscreenTarget(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
    // The raster backend writes 32-bit ARGB values, so the surface has to have this very format.
    // If it can't be made, `backend_` stays null and render does nothing.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        log::error(std::string("render: no offscreen surface: ") + SDL_GetError());
        return;
    }
    backend_ = std::make_unique<RasterRenderBackend>();
}

OffscreenTarget::~OffscreenTarget() {
    // The backend goes first, so that it doesn't outlive the pixels it was handed.
    backend_.reset();
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenTarget::render(const Scene& scene) {
    Color clear = buildFrame(scene, screen(), list_);
    render(list_, clear);
}

void OffscreenTarget::render(const DrawList& list, Color clear) {
    if (!backend_) return;
    // SDL's pitch is in bytes and the target wants pixels per row, at 4 bytes each: 400 becomes
    // 100. The surface isn't announced as keeping its pixels, so each frame is drawn in full.
    backend_->render(list, clear,
                     {static_cast<std::uint32_t*>(surface_->pixels), width_, height_, surface_->pitch / 4});
}

// Gives transparent black outside the target or without a surface, so callers needn't check the
// range.
Color OffscreenTarget::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Rows are stepped by the pitch in bytes, since a row may be padded beyond its width. The cast
    // comes before the product so that it is worked out in the wider type.
    auto* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, surface_->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Returns false on failure and writes the reason to `error`, which may be null.
bool OffscreenTarget::savePng(const std::string& path, std::string* error) const {
    if (!surface_) {
        if (error) *error = "no frame to save";
        return false;
    }
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        if (error) *error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

void registerRenderComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<Camera>("Camera");
    r.add<SpriteRenderer>("SpriteRenderer");
    r.add<LineRenderer>("LineRenderer");
    r.add<TextRenderer>("TextRenderer");
}

}  // namespace ink

#include "platform/render/raster_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/text_placement.h"
#include "platform/render/text_renderer.h"
#include "platform/render/texture.h"

namespace ink {

namespace {

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(clamp01(v) * 255 + 0.5f);
}

std::uint32_t toArgb(Color c) {
    return packArgb(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
}

// Premultiplied ARGB pixels of an SDL surface of any format.
struct PremultipliedPicture {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    RasterPicture view() const { return {pixels.data(), width, height}; }
};

PremultipliedPicture premultipliedCopy(SDL_Surface* surface) {
    PremultipliedPicture p;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return p;
    p.width = argb->w, p.height = argb->h;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch);
        std::transform(row, row + p.width, p.pixels.begin() + static_cast<ptrdiff_t>(y) * p.width,
                       premultiplied);
    }
    SDL_FreeSurface(argb);
    return p;
}

struct CachedText {
    PremultipliedPicture picture;
    long long lastUsed = 0;
};

constexpr long long kTextKeepFrames = 60;

// What a run of items draws, as one number: equal runs draw equal pixels.
uint64_t contentHash(std::span<const DrawItem> items) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        uint32_t word;
        size_t i = 0;
        for (; i + 4 <= bytes; i += 4) {
            std::memcpy(&word, p + i, 4);
            h = (h ^ word) * 1099511628211ull;
        }
        for (; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const DrawItem& item : items) {
        mix(&item.kind, sizeof item.kind);
        mix(&item.texture, sizeof item.texture);
        mix(item.vertices.data(), item.vertices.size() * sizeof(DrawVertex));
        mix(item.indices.data(), item.indices.size() * sizeof(int));
        mix(&item.box, sizeof item.box);
        if (item.kind == DrawItem::Kind::Text) {
            std::string key = textKey(item);
            mix(key.data(), key.size());
        }
    }
    return h;
}

// Corners land on whole pixels, as they did on SDL's software renderer, which
// drew every frame and screenshot the game's art was made and checked on.
float onPixelGrid(float v) {
    return std::trunc(v);
}

PixelBox clipBox(const PixelRect& r) {
    const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
    return {x, y, x + static_cast<int>(std::ceil(r.w)), y + static_cast<int>(std::ceil(r.h))};
}

PixelBox intersection(const PixelBox& a, const PixelBox& b) {
    PixelBox r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.x0 >= r.x1 || r.y0 >= r.y1) r = {};
    return r;
}

}  // namespace

struct RasterRenderBackend::Caches {
    TriangleRaster raster;
    std::unordered_map<std::string, CachedText> text;
    std::unordered_map<TextureId, PremultipliedPicture> pictures;
    std::vector<RasterVertex> scratch;
    std::vector<PixelBox> clips;
    long long frame = 0;
    // The leading static run, drawn over the clear colour, and what it was drawn from.
    std::vector<std::uint32_t> staticPixels;
    int staticWidth = 0, staticHeight = 0;
    uint64_t staticKey = 0;
};

RasterRenderBackend::RasterRenderBackend() : caches_(std::make_unique<Caches>()) {}

RasterRenderBackend::~RasterRenderBackend() = default;

size_t RasterRenderBackend::cachedTextCount() const {
    return caches_->text.size();
}

void RasterRenderBackend::render(const DrawList& list, Color clear, PixelTarget target) {
    Caches& c = *caches_;
    ++c.frame;
    c.raster.setTarget(target);
    std::span<const DrawItem> items = list.items();
    const std::uint32_t clearPixel = premultiplied(toArgb(clear));
    if (!copyStaticLayer(items, clearPixel)) {
        c.raster.clear(clearPixel);
        c.staticPixels.clear();
    }
    drawItems(items);
    std::erase_if(c.text, [&](const auto& e) { return c.frame - e.second.lastUsed > kTextKeepFrames; });
    std::erase_if(c.pictures, [](const auto& e) { return texturePixels(e.first) == nullptr; });
}

// A leading static run is drawn once, over the clear colour, into pixels of the
// target's size; while the run stays the same the frame starts with one copy of
// those instead of a clear and the run's triangles.
bool RasterRenderBackend::copyStaticLayer(std::span<const DrawItem>& items, std::uint32_t clear) {
    if (items.empty() || items.front().kind != DrawItem::Kind::StaticBegin) return false;
    auto end = std::find_if(items.begin(), items.end(),
                            [](const DrawItem& i) { return i.kind == DrawItem::Kind::StaticEnd; });
    if (end == items.end()) return false;
    Caches& c = *caches_;
    const PixelTarget target = c.raster.target();
    std::span<const DrawItem> layer(items.begin() + 1, end);
    const uint64_t key = (contentHash(layer) ^ clear) * 1099511628211ull;
    if (c.staticPixels.empty() || c.staticWidth != target.width || c.staticHeight != target.height ||
        c.staticKey != key) {
        c.staticPixels.resize(static_cast<size_t>(target.width) * target.height);
        c.staticWidth = target.width, c.staticHeight = target.height, c.staticKey = key;
        c.raster.setTarget({c.staticPixels.data(), target.width, target.height, target.width});
        c.raster.clear(clear);
        drawItems(layer);
        c.raster.setTarget(target);
    }
    c.raster.copyFrom(c.staticPixels.data());
    items = {end + 1, items.end()};
    return true;
}

void RasterRenderBackend::drawItems(std::span<const DrawItem> items) {
    Caches& c = *caches_;
    c.clips.clear();
    c.raster.resetClip();
    const PixelTarget target = c.raster.target();
    const PixelBox whole{0, 0, target.width, target.height};
    auto picture = [&](TextureId id) -> const PremultipliedPicture* {
        auto it = c.pictures.find(id);
        if (it != c.pictures.end()) return &it->second;
        SDL_Surface* pixels = texturePixels(id);
        if (!pixels) return nullptr;
        return &c.pictures.emplace(id, premultipliedCopy(pixels)).first->second;
    };

    for (const DrawItem& item : items) {
        switch (item.kind) {
            case DrawItem::Kind::Triangles: {
                const PremultipliedPicture* pic = nullptr;
                if (item.texture != 0 && !(pic = picture(item.texture))) break;
                c.scratch.resize(item.vertices.size());
                std::transform(item.vertices.begin(), item.vertices.end(), c.scratch.begin(),
                               [](const DrawVertex& v) {
                                   return RasterVertex{onPixelGrid(v.position.x),
                                                       onPixelGrid(v.position.y),
                                                       v.uv.x,
                                                       v.uv.y,
                                                       toByte(v.color.r),
                                                       toByte(v.color.g),
                                                       toByte(v.color.b),
                                                       toByte(v.color.a)};
                               });
                RasterPicture view;
                if (pic) view = pic->view();
                c.raster.triangles(c.scratch, item.indices, pic ? &view : nullptr);
                break;
            }
            case DrawItem::Kind::Text: {
                if (item.style.color.a <= 0) break;
                std::string key = textKey(item);
                auto it = c.text.find(key);
                if (it == c.text.end()) {
                    CachedText entry;
                    if (SDL_Surface* s =
                            rasterizeText(item.text, item.style, item.style.wrap ? item.box.w : 0)) {
                        entry.picture = premultipliedCopy(s);
                        SDL_FreeSurface(s);
                    }
                    it = c.text.emplace(std::move(key), std::move(entry)).first;
                }
                CachedText& t = it->second;
                t.lastUsed = c.frame;
                if (t.picture.pixels.empty()) break;
                TextCorner at = textCorner(item, t.picture.width, t.picture.height);
                c.raster.blit(t.picture.view(), at.x, at.y, textAlpha(item));
                break;
            }
            case DrawItem::Kind::PushClip: {
                PixelBox box = intersection(clipBox(item.box), c.clips.empty() ? whole : c.clips.back());
                c.clips.push_back(box);
                c.raster.setClip(box);
                break;
            }
            case DrawItem::Kind::PopClip:
                if (!c.clips.empty()) c.clips.pop_back();
                c.raster.setClip(c.clips.empty() ? whole : c.clips.back());
                break;
            case DrawItem::Kind::StaticBegin:
            case DrawItem::Kind::StaticEnd:
                break;  // only a leading run is kept, by render()
        }
    }
    c.raster.resetClip();
}

}  // namespace ink

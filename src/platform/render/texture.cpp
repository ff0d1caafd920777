/*
 * Decodes PNG bytes into RGBA surfaces held in one process-wide store and hands out numeric ids
 * for them. Loading checks the header, decodes, converts and only then takes an id, so a failure
 * leaves the store untouched. Size queries and drawing go through the same lookup, which makes an
 * unknown or released id harmless: it has no size and draws nothing.
 */
#include "platform/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <map>

#include "platform/core/log.h"

namespace ink {

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct TextureStore {
    std::map<TextureId, SurfacePtr> pictures;
    // Counting starts at 1 because 0 is what a failed load returns.
    TextureId next = 1;  // ids are never reused, so a stale id finds nothing
};

TextureStore& store() {
    static TextureStore s;
    return s;
}

unsigned readBigEndian32(const unsigned char* p) {
    // Each byte is widened to unsigned first, as shifting a promoted int by 24 could reach its
    // sign bit. Bytes 0, 0, 1, 0 give 256.
    return (unsigned{p[0]} << 24) | (unsigned{p[1]} << 16) | (unsigned{p[2]} << 8) | unsigned{p[3]};
}

}  // namespace

TextureId loadTexturePng(std::string_view bytes) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size sits in the first chunk; checking it first keeps a bomb from being decoded at all.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 8) != 0 || bytes.substr(12, 4) != "IHDR") {
        log::error("texture: the bytes are not a PNG image (" + std::to_string(bytes.size()) + " bytes)");
        return 0;
    }
    auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned w = readBigEndian32(header + 16), h = readBigEndian32(header + 20);
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
        log::error("texture: PNG of " + std::to_string(w) + " x " + std::to_string(h) + " refused (at most " +
                   std::to_string(kMaxTextureSide) + " per side)");
        return 0;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 has SDL_image close the stream, also on failure. The stream reads `bytes` in place, so
    // decoding must end before this function returns.
    SurfacePtr decoded(rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr);
    if (!decoded) {
        log::error(std::string("texture: cannot decode the PNG: ") + IMG_GetError());
        return 0;
    }
    // One format for all pictures, whatever the PNG held, so readers of the pixels need handle no
    // other.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        log::error(std::string("texture: cannot convert the PNG: ") + SDL_GetError());
        return 0;
    }
    TextureId id = store().next++;
    store().pictures.emplace(id, std::move(rgba));
    return id;
}

// The store keeps ownership: the pointer is valid until the id is released and must not be freed
// by the caller.
SDL_Surface* texturePixels(TextureId id) {
    auto it = store().pictures.find(id);
    return it == store().pictures.end() ? nullptr : it->second.get();
}

Vec2 textureSize(TextureId id) {
    SDL_Surface* s = texturePixels(id);
    return s ? Vec2{static_cast<float>(s->w), static_cast<float>(s->h)} : Vec2{};
}

void releaseTexture(TextureId id) {
    store().pictures.erase(id);
}

void drawTexture(DrawList& out, TextureId id, const Affine& toPixels, Vec2 min, Vec2 max, Color tint) {
    if (!texturePixels(id)) return;
    Vec2 p00 = toPixels.apply(Vec2{min.x, min.y}), p10 = toPixels.apply(Vec2{max.x, min.y});
    Vec2 p11 = toPixels.apply(Vec2{max.x, max.y}), p01 = toPixels.apply(Vec2{min.x, max.y});
    // Texture rows run top down while local y runs up.
    const DrawVertex quad[6] = {{p00, tint, {0, 1}}, {p10, tint, {1, 1}}, {p11, tint, {1, 0}},
                                {p00, tint, {0, 1}}, {p11, tint, {1, 0}}, {p01, tint, {0, 0}}};
    out.triangles(quad, id);
}

}  // namespace ink

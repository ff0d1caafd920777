/*
 * Draws the icon's vector art into a square offscreen target, reads it back pixel by pixel as
 * plain RGBA bytes, and can write such a picture to a PNG through an SDL surface. Both functions
 * report failure by their result and fill `error` only when the caller passed one.
 */
#include "platform/render/app_icon.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/render/renderer.h"
#include "platform/render/vector_art.h"

namespace ink {

std::optional<IconPicture> renderAppIcon(int sizePx, std::string* error) {
    const VectorArt* art = loadVectorArt(kAppIconArt);
    if (!art) {
        if (error) *error = std::string("no icon art ") + kAppIconArt;
        return std::nullopt;
    }
    OffscreenTarget target(sizePx, sizePx);
    if (!target.valid()) {
        if (error) *error = "no offscreen renderer";
        return std::nullopt;
    }
    const float size = static_cast<float>(sizePx);
    Vec2 extent = art->max - art->min;
    // The longer side fills 94% of the picture, leaving 3% free at each end: art 2 by 1 units at
    // 100 pixels gets scale 47 and is 94 pixels wide. The small floor avoids dividing by zero for
    // art without extent.
    float scale = 0.94f * size / std::max({extent.x, extent.y, 1e-3f});
    Vec2 mid = (art->min + art->max) * 0.5f;
    Affine toPixels;  // y up in the art, down in the picture
    toPixels.m[0][0] = scale;
    toPixels.m[1][1] = -scale;
    // Moves the art's midpoint to the picture's centre; the y term has the opposite sign because y
    // is flipped.
    toPixels.t = {size * 0.5f - mid.x * scale, size * 0.5f + mid.y * scale, 0};
    DrawList list;
    drawVectorArt(list, *art, toPixels);
    target.render(list, {0, 0, 0, 0});
    IconPicture icon;
    icon.size = sizePx;
    icon.rgba.resize(static_cast<size_t>(sizePx) * sizePx * 4);
    // Adding 0.5 rounds to nearest, so 0.5 becomes 128 instead of 127.
    auto byte = [](float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); };
    for (int y = 0; y < sizePx; ++y)
        for (int x = 0; x < sizePx; ++x) {
            Color c = target.pixel(x, y);
            // Drawn over clear, the picture is premultiplied; icons want plain colour.
            if (c.a > 0) c = {c.r / c.a, c.g / c.a, c.b / c.a, c.a};
            std::uint8_t* px = &icon.rgba[(static_cast<size_t>(y) * sizePx + x) * 4];
            px[0] = byte(c.r), px[1] = byte(c.g), px[2] = byte(c.b), px[3] = byte(c.a);
        }
    return icon;
}

bool saveIconPng(const IconPicture& icon, const std::string& path, std::string* error) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, icon.size, icon.size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (error) *error = std::string("no surface: ") + SDL_GetError();
        return false;
    }
    // Copied row by row, since a surface's pitch may be wider than its pixels.
    for (int y = 0; y < icon.size; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                    &icon.rgba[static_cast<size_t>(y) * icon.size * 4], static_cast<size_t>(icon.size) * 4);
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok && error) *error = "cannot write " + path + ": " + IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace ink

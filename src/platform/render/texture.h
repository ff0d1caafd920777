// Pictures from PNG bytes (downloaded icons). They are kept as pixels, so they
// load with or without a window; each render backend uploads a picture the
// first time it is drawn. Main thread only.
#pragma once

#include <string_view>

#include "platform/render/draw_list.h"

struct SDL_Surface;

namespace ink {

// Largest picture accepted, per side: a hostile download must not claim gigabytes.
constexpr int kMaxTextureSide = 4096;

// 0, with the error logged, for bytes that are not a PNG or one too large.
TextureId loadTexturePng(std::string_view bytes);
// Pixels; {0, 0} for an unknown or released picture.
Vec2 textureSize(TextureId id);
void releaseTexture(TextureId id);

// Appends the picture stretched over the rectangle [min, max] of local units (y up).
void drawTexture(DrawList& out, TextureId id, const Affine& toPixels, Vec2 min, Vec2 max, Color tint = {});

// The pixels behind a picture (RGBA), for backends; nullptr once released.
SDL_Surface* texturePixels(TextureId id);

}  // namespace ink

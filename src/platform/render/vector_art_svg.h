// Vector art written out as SVG: the same shapes, fills, gradients and outlines as
// the art file authors them, for pictures that leave the game (the desktop icon).
#pragma once

#include <string>

#include "platform/core/json.h"
#include "platform/render/vector_art.h"

namespace ink {

// `doc` is the art's JSON and `art` what buildVectorArt made of it (its bounds frame
// the picture). The result is a square SVG of `sizePx` pixels with the art centred.
std::string vectorArtToSvg(const Json& doc, const VectorArt& art, int sizePx);

}  // namespace ink

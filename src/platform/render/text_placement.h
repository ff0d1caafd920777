// What makes two text items the same picture, and where that picture goes in
// its box: shared by every backend that keeps laid-out text as pixels.
#pragma once

#include <string>

#include "platform/render/draw_list.h"

namespace ink {

// Everything that changes the pixels of a text, apart from the fill's alpha.
std::string textKey(const DrawItem& item);

// The top left corner of a text picture w x h pixels in the item's box, in whole
// pixels so glyphs stay crisp.
struct TextCorner {
    int x = 0, y = 0;
};
TextCorner textCorner(const DrawItem& item, int w, int h);

// The fill's alpha as a byte: fades reuse the same picture.
unsigned char textAlpha(const DrawItem& item);

}  // namespace ink

// Flat, unsmoothed shapes in screen pixels for the authoring tools' own screens
// (the editor's chrome, the level sheet's grid).
#pragma once

#include "platform/core/math.h"
#include "platform/render/draw_list.h"

namespace ink {

void fillQuad(DrawList& out, Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color);
void fillBox(DrawList& out, PixelRect r, Color color);
// A band of `width` pixels round the outside of `r`.
void outlineBox(DrawList& out, PixelRect r, float width, Color color);
void fillSegment(DrawList& out, Vec2 a, Vec2 b, float width, Color color);
void fillDisc(DrawList& out, Vec2 centre, float radius, Color color);

}  // namespace ink

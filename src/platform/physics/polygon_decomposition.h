// Splits a polygon outline (concave allowed) into convex pieces that fit the
// physics engine's polygon limit. Drawn strokes give thin, long, self-touching
// and even self-crossing outlines, so every step tolerates bad input.
#pragma once

#include <span>
#include <vector>

#include "platform/core/math.h"

namespace ink {

constexpr int kMaxConvexPieceVertices = 8;

using ConvexPiece = std::vector<Vec2>;

// Counter-clockwise convex pieces of 3 to 8 vertices covering the outline;
// empty when the outline encloses no area. Never fails on odd input.
std::vector<ConvexPiece> decomposePolygon(std::span<const Vec2> outline);

// Twice the signed area (positive when counter-clockwise).
float signedArea2(std::span<const Vec2> points);

// Makes `piece` a usable convex polygon in place: welds points closer than
// `weldDistance`, drops collinear points, orders it counter-clockwise. False
// when it is not convex, has fewer than 3 or more than 8 points, or encloses
// less than `minArea`.
bool tidyConvexPiece(std::vector<Vec2>& piece, float weldDistance, float minArea);

}  // namespace ink

// DrawingManager's stroke body: the stroke object made at a touch's beginning,
// its live collider in chunks of convex pieces along the line, the closed
// outline, and the free body with its mass that a finished stroke becomes.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "data/data_param.h"
#include "drawing/drawing_manager.h"
#include "game/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/core/resources.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/physics/polygon_decomposition.h"
#include "platform/render/line_renderer.h"

namespace ink {

namespace {

// A little above the physics layer's own welding, so no piece it accepts is welded into a box.
constexpr float kPieceWeld = 0.004f;
constexpr float kPieceMinArea = 1e-5f;
// Outline cross-sections closer than this (world units) are merged into one piece.
constexpr float kMinPieceSpan = 0.02f;
// Keeps the convexity checks of a merged piece short.
constexpr size_t kMaxSegmentsPerPiece = 6;

Vec2 unitAt(float angle) {
    return {std::cos(angle), std::sin(angle)};
}

// The outline angle of point a when the stroke goes on to b.
float outlineAngle(Vec2 a, Vec2 b) {
    return std::atan2(a.y - b.y, a.x - b.x) + std::numbers::pi_v<float> / 2;
}

// Box2D's collision assumes clearly convex pieces; one whose vertices barely turn
// can come out of its hull step slightly dented and then miss contacts. Vertices
// within a hair of the straight line through their neighbours are dropped (far
// inside the polygon skin), and every remaining corner must turn by a margin.
constexpr float kStraightSag = 0.002f;
constexpr float kMinTurnSine = 0.02f;

bool tidy(std::vector<Vec2>& piece) {
    for (bool dropped = true; dropped && piece.size() > 3;) {
        dropped = false;
        const size_t n = piece.size();
        for (size_t i = 0; i < n; ++i) {
            Vec2 a = piece[(i + n - 1) % n], b = piece[i], c = piece[(i + 1) % n];
            float chord = length(c - a);
            if (chord > 1e-6f && std::fabs(cross(c - a, b - a)) / chord < kStraightSag) {
                piece.erase(piece.begin() + static_cast<std::ptrdiff_t>(i));
                dropped = true;
                break;
            }
        }
    }
    if (!tidyConvexPiece(piece, kPieceWeld, kPieceMinArea)) return false;
    const size_t n = piece.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2 e1 = piece[i] - piece[(i + n - 1) % n], e2 = piece[(i + 1) % n] - piece[i];
        if (cross(e1, e2) < kMinTurnSine * length(e1) * length(e2)) return false;
    }
    return true;
}

}  // namespace

void DrawingManager::styleLine(LineRenderer& line) const {
    line.useWorldSpace = false;
    line.startColor = colorStart;
    line.endColor = colorEnd;
    line.startWidth = widthStart;
    line.endWidth = widthEnd;
}

float DrawingManager::widthAt(size_t index, size_t count) const {
    float t = count > 1 ? clamp01(static_cast<float>(index) / static_cast<float>(count - 1)) : 0;
    return widthStart + (widthEnd - widthStart) * t;
}

void DrawingManager::addColliderPoint(Vec2 local) {
    newVerticies.push_back(local);
    size_t m = newVerticies.size();

    // The newest point takes the angle of the segment before it; the point before
    // now has a segment of its own.
    if (m >= 2) {
        colliderAngle = outlineAngle(newVerticies[m - 2], newVerticies[m - 1]);
        directions_.resize(m);
        directions_[m - 2] = unitAt(colliderAngle);
        directions_[m - 1] = directions_[m - 2];
    } else {
        directions_.assign(1, unitAt(colliderAngle));
    }

    size_t segments = m - 1;
    if (colliderType == ColliderTypeChoices::Edge_Collider) {
        if (m < 3) return;
        edgeGiven_ = true;
        // Only the chunk holding the new segment changes; on first use chunk 0 takes all.
        rebuildChunk((segments - 1) / kSegmentsPerChunk, false);
        return;
    }
    // Polygon: the new segment, and the one before whose end turned with the new point.
    size_t last = (segments - 1) / kSegmentsPerChunk;
    if (segments >= 2) {
        size_t before = (segments - 2) / kSegmentsPerChunk;
        if (before != last) rebuildChunk(before, false);
    }
    rebuildChunk(last, false);
}

Collider2D* DrawingManager::chunkCollider(size_t chunk) {
    while (chunks_.size() <= chunk) {
        Collider2D* c = nullptr;
        if (chunks_.empty()) {
            c = colliderType == ColliderTypeChoices::Edge_Collider
                    ? static_cast<Collider2D*>(pathEdgeCollider.get())
                    : static_cast<Collider2D*>(pathPolygonCollider.get());
        }
        if (!c && clone) {
            if (colliderType == ColliderTypeChoices::Edge_Collider)
                c = clone->addComponent<EdgeCollider2D>();
            else
                c = clone->addComponent<PolygonCollider2D>();
        }
        if (!c) return nullptr;
        c->setSharedMaterial(material);
        chunks_.emplace_back(c);
    }
    return chunks_[chunk].get();
}

void DrawingManager::rebuildChunk(size_t chunk, bool finalWidths) {
    Collider2D* target = chunkCollider(chunk);
    if (!target) return;
    const size_t m = newVerticies.size() - (finalWidths ? 1 : 0);  // a finished stroke carries its lift point
    if (m < 2) return;
    const size_t segments = m - 1;
    const size_t from = chunk * kSegmentsPerChunk;
    const size_t to = std::min(segments, from + kSegmentsPerChunk);
    if (from >= to) return;

    if (auto* edge = dynamic_cast<EdgeCollider2D*>(target)) {
        edge->setPoints(std::vector<Vec2>(newVerticies.begin() + static_cast<std::ptrdiff_t>(from),
                                          newVerticies.begin() + static_cast<std::ptrdiff_t>(to + 1)));
        edge->setSharedMaterial(material);
        return;
    }
    auto* poly = dynamic_cast<PolygonCollider2D*>(target);
    if (!poly) return;

    // Cross-sections closer together than kMinPieceSpan are merged: a very fine
    // spacing would otherwise give pieces too small for the physics to keep.
    std::vector<size_t> keep{from};
    for (size_t i = from + 1; i < to; ++i)
        if (distance(newVerticies[i], newVerticies[keep.back()]) >= kMinPieceSpan) keep.push_back(i);
    if (keep.size() > 1 && distance(newVerticies[to], newVerticies[keep.back()]) < kMinPieceSpan)
        keep.pop_back();
    keep.push_back(to);
    // The offset direction at point i, across the way to the next point far enough on
    // (the last point: from the one before); the same for both chunks at a boundary.
    auto directionAt = [&](size_t i) {
        for (size_t j = i + 1; j < m; ++j)
            if (distance(newVerticies[j], newVerticies[i]) >= kMinPieceSpan)
                return unitAt(outlineAngle(newVerticies[i], newVerticies[j]));
        for (size_t h = i; h-- > 0;)
            if (distance(newVerticies[h], newVerticies[i]) >= kMinPieceSpan)
                return unitAt(outlineAngle(newVerticies[h], newVerticies[i]));
        return directions_[i];
    };
    std::vector<Vec2> across;
    for (size_t i : keep) across.push_back(directionAt(i));

    // The two outline points of kept cross-section k: v - o on the left, v + o on the right.
    auto side = [&](size_t k, float sign) {
        size_t i = keep[k];
        Vec2 o = across[k] * (widthAt(i, m) * 0.5f);
        return newVerticies[i] + o * sign;
    };
    std::vector<ConvexPiece> pieces;
    std::vector<Vec2> candidate;
    auto band = [&](size_t a, size_t b) {  // the outline between kept cross-sections a and b
        candidate.clear();
        for (size_t k = a; k <= b; ++k) candidate.push_back(side(k, -1));
        for (size_t k = b + 1; k-- > a;) candidate.push_back(side(k, 1));
        return tidy(candidate);
    };
    const size_t last = keep.size() - 1;
    for (size_t k = 0; k < last;) {
        if (!band(k, k + 1)) {
            // A corner too sharp for the band to stay convex: the segment's own
            // rectangle, and a joint piece that spans both cross-sections at its end.
            Vec2 a = newVerticies[keep[k]], b = newVerticies[keep[k + 1]];
            // Square to its own chord, so the rectangle always holds.
            Vec2 u = unitAt(outlineAngle(a, b));
            float wa = widthAt(keep[k], m) * 0.5f, wb = widthAt(keep[k + 1], m) * 0.5f;
            ConvexPiece rect{a - u * wa, b - u * wb, b + u * wb, a + u * wa};
            if (tidy(rect)) pieces.push_back(std::move(rect));
            Vec2 un = across[k + 1];
            ConvexPiece joint{b + u * wb, b + un * wb, b - u * wb, b - un * wb};
            if (tidy(joint)) pieces.push_back(std::move(joint));
            ++k;
            continue;
        }
        ConvexPiece best = candidate;
        size_t end = k + 1;
        // Straight runs share one piece while it stays convex and within the vertex limit.
        while (end < last && end - k < kMaxSegmentsPerPiece && band(k, end + 1)) {
            best = candidate;
            ++end;
        }
        pieces.push_back(std::move(best));
        k = end;
    }
    poly->setConvexPieces(std::move(pieces));
    poly->setSharedMaterial(material);
}

std::vector<Collider2D*> DrawingManager::strokeColliders() const {
    std::vector<Collider2D*> out;
    for (auto& c : chunks_)
        if (c) out.push_back(c.get());
    return out;
}

// --- the outline ---------------------------------------------------------------

void DrawingManager::BuildOutline() {
    newVerticies2.clear();
    const size_t count = newVerticies.size();
    if (count < 3) return;  // two real points at least, plus the trailing one
    const size_t m = count - 1;
    newVerticies2.resize(2 * m);
    for (size_t i = 0; i + 1 < count; ++i) {
        if (i + 2 < count) colliderAngle = outlineAngle(newVerticies[i], newVerticies[i + 1]);
        Vec2 o = unitAt(colliderAngle) * (widthAt(i, m) * 0.5f);
        newVerticies2[m + i] = newVerticies[i] + o;
        newVerticies2[m - 1 - i] = newVerticies[i] - o;
    }
}

// --- the stroke object -----------------------------------------------------------

void DrawingManager::StarPrefab() {
    const GameObject* source = path.get();
    if (!source) {
        const LoadResult& r = resources().loadTemplate("Drawing/path");
        source = r.root;
    }
    if (!source || !mousePointer) {
        log::error("DrawingManager: no stroke template to draw with");
        return;
    }
    Scene& scene = *gameObject()->scene();
    Vec3 at = mousePointer->position();
    GameObject* obj = instantiate(*source, scene, at, {0, 0, 0});
    if (!obj) return;
    previousClone_ = clone;
    previousBody_ = pathRigidbody;
    previousLine_ = pathLineRenderer;
    strokeInk_ = 0;
    obj->setActive(true);
    clone = obj;
    obj->name = "Drawing" + std::to_string(cloneNumber);
    ++cloneNumber;

    pathLineRenderer = obj->getComponent<LineRenderer>();
    pathRigidbody = obj->getComponent<Rigidbody2D>();
    if (pathRigidbody) {
        pathRigidbody->setBodyType(BodyType::Kinematic);
        pathRigidbody->setGravityScale(gravityScale);
    }
    obj->setPosition({0, 0, 0});
    obj->setEulerAngles({0, 0, 0});
    if (pathRigidbody) pathRigidbody->setCenterOfMass({0, 0});
    if (pathLineRenderer) styleLine(*pathLineRenderer);
    newVerticies.clear();
    newVerticies_.clear();
    newVerticies2.clear();
    // DownFunc clears these too; a stroke begun by other code must not inherit the last one's.
    centerOfMassCount = 0;
    centerOfMass = {};
    directions_.clear();
    chunks_.clear();
    edgeGiven_ = false;
    posCount = 0;

    Vec2 first = at.xy() - obj->position().xy();
    if (pathLineRenderer) {
        pathLineRenderer->setPositionCount(1);
        pathLineRenderer->setPosition(0, at);
    }
    newVerticies.push_back(first);
    newVerticies_.push_back(first);
    lastLook_ = first;
    directions_.push_back(unitAt(colliderAngle));

    auto* edge = obj->getComponent<EdgeCollider2D>();
    auto* poly = obj->getComponent<PolygonCollider2D>();
    if (colliderType == ColliderTypeChoices::Edge_Collider) {
        if (poly) scene.destroyImmediate(poly);
        pathPolygonCollider = nullptr;
        pathEdgeCollider = edge;
        if (edge) edge->setPoints(newVerticies);
    } else {
        if (edge) scene.destroyImmediate(edge);
        pathEdgeCollider = nullptr;
        pathPolygonCollider = poly;
        if (poly) poly->setPath(newVerticies);
    }
    stroking_ = true;
}

void DrawingManager::CalculatesPrevCenterOfMassAndMass(float width) {
    const int n = static_cast<int>(width);
    for (int i = 0; i + 1 < n && static_cast<size_t>(i + 1) < newVerticies.size(); ++i) {
        Vec2 a = newVerticies[static_cast<size_t>(i)], b = newVerticies[static_cast<size_t>(i) + 1];
        float s = distance(a, b) * static_cast<float>(massCenterPrecision);
        if (!(s >= 0)) continue;
        int times = static_cast<int>(std::floor(s)) + 1;
        centerOfMass += (a + b) * 0.5f * static_cast<float>(times);
        centerOfMassCount += times;
    }
    if (dynamicMass && newVerticies.size() >= 3 && pathRigidbody)
        pathRigidbody->setMass(pathRigidbody->mass() + static_cast<float>(n));
}

void DrawingManager::EndDrawing() {
    lifting_ = false;
    // A gameplay button took this touch: it is a press, never a stroke.
    if (DataParam::canNotDraw && stroking_) {
        takeBackStroke();
        return;
    }
    scratch(false);
    if (canDraw && stroking_) {
        stroking_ = false;
        if (collider) collider->setIsTrigger(true);
        mouseHit = false;

        Vec2 lift = mousePointer && clone ? mousePointer->position().xy() - clone->position().xy() : Vec2{};
        if (colliderType == ColliderTypeChoices::Edge_Collider) {
            newVerticies.push_back(lift);
            // A two-point stroke never reached the live update; without this it would have no shape at all.
            if (!edgeGiven_ && newVerticies.size() >= 3) {
                rebuildChunk(0, true);
                edgeGiven_ = true;
            }
        } else {
            if (!clone) return;
            newVerticies.push_back(lift);
            if (newVerticies.size() >= 3) {
                BuildOutline();
                // Every piece again with the final widths, which shift all along a tapered stroke.
                size_t m = newVerticies.size() - 1;
                size_t chunkCount = (m - 2) / kSegmentsPerChunk + 1;
                for (size_t c = 0; c < chunkCount; ++c) rebuildChunk(c, true);
            }
        }

        const int count = static_cast<int>(newVerticies.size());
        const int n = count - 1;
        CalculatesPrevCenterOfMassAndMass(static_cast<float>(n));
        if (clone) {
            int drawingLayer = ProjectSettings::instance().layer("Drawing");
            clone->setLayer(drawingLayer >= 0 ? drawingLayer : 14);
        }
        if (pathLineRenderer) {
            std::vector<Vec3> line;
            line.reserve(static_cast<size_t>(std::max(n, 0)));
            for (int i = 0; i < n; ++i) line.push_back(Vec3(newVerticies[static_cast<size_t>(i)], 0));
            pathLineRenderer->setPositions(line);
        }
        if (pathRigidbody) {
            if (dynamicMass)
                pathRigidbody->setMass(pathRigidbody->mass() * massScale);
            else
                pathRigidbody->setMass(massScale);
        }
        bool hasWidth = widthStart != 0 || widthEnd != 0;
        if (centerOfMassCount > 0) {
            centerOfMass = centerOfMass / static_cast<float>(centerOfMassCount);
            if (count >= 3 && hasWidth && pathRigidbody) pathRigidbody->setCenterOfMass(centerOfMass);
            if (showMassCenter && massCenter && clone) {
                Scene& scene = *gameObject()->scene();
                GameObject* marker = instantiate(*massCenter, scene, gameObject()->position(), {0, 0, 0});
                if (marker) {
                    marker->setActive(true);
                    marker->setParent(clone.get(), true);
                    marker->setLocalPosition({centerOfMass.x, centerOfMass.y, 0});
                    massCenterClone = marker;
                }
            }
        }
        if (pathRigidbody) pathRigidbody->setBodyType(BodyType::Dynamic);
        posCount = 0;

        if (count < 3 || !hasWidth) {
            --cloneNumber;
            if (clone) gameObject()->scene()->destroy(clone.get());
        }
    }
    canDraw = true;

    if (!fixedPosition) {
        if (clone && !DataParam::canNotDraw && GameController::instance)
            GameController::instance->EndDrawFunc();
    } else if (pathRigidbody) {
        pathRigidbody->setBodyType(BodyType::Static);
    }
}

}  // namespace ink

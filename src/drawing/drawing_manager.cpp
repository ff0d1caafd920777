#include "drawing/drawing_manager.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "data/data_param.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "platform/physics/polygon_decomposition.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/ui/event_system.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

constexpr const char* kColliderTypeNames[] = {"Polygon_Collider", "Edge_Collider"};
constexpr const char* kOverlapNames[] = {"Follow_The_Edge", "Cut_After_Collision", "None"};

// A little above the physics layer's own welding, so no piece it accepts is welded into a box.
constexpr float kPieceWeld = 0.004f;
constexpr float kPieceMinArea = 1e-5f;
// Outline cross-sections closer than this (world units) are merged into one piece.
constexpr float kMinPieceSpan = 0.02f;
// Keeps the convexity checks of a merged piece short.
constexpr size_t kMaxSegmentsPerPiece = 6;
// The pen falls silent once the finger has rested this long (real seconds).
constexpr double kScratchLinger = 0.15;
// Filled-in samples lie this far beyond the spacing, so each one is accepted.
constexpr float kFillStride = 1.001f;
// After a lift the stroke waits at most this long (game seconds) for the pointer,
// and not at all for a pointer that has come to a stop (units per second).
constexpr double kLiftWait = 0.15;
constexpr float kLiftStuckSpeed = 0.5f;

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

// Where the way from a to b, starting inside the circle round c, leaves it.
std::optional<Vec2> leaveCircle(Vec2 a, Vec2 b, Vec2 c, float r) {
    Vec2 dir = b - a, f = a - c;
    float qa = dot(dir, dir), qb = 2 * dot(f, dir), qc = dot(f, f) - r * r;
    if (qa <= 0 || qc > 0) return std::nullopt;
    float t = (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
    if (!(t >= 0 && t <= 1)) return std::nullopt;
    return a + dir * t;
}

// Looks at the pointer after each whole physics step, the only time it moves.
class PointerStepSampler : public SceneSystem {
  public:
    explicit PointerStepSampler(Scene&) {}
    Ref<DrawingManager> manager;
    void fixedStep(float) override {
        if (manager) manager->sampleAfterStep();
    }
};

}  // namespace

std::span<const char* const> enumNames(DrawingManager::ColliderTypeChoices) {
    return kColliderTypeNames;
}
std::span<const char* const> enumNames(DrawingManager::overlapHandlingChoices) {
    return kOverlapNames;
}

void DrawingManager::describe(ComponentFields& f) {
    f.field("path", &DrawingManager::path)
        .field("massCenter", &DrawingManager::massCenter)
        .field("mousePointer", &DrawingManager::mousePointer)
        .field("layerMask", &DrawingManager::layerMask)
        .field("colorStart", &DrawingManager::colorStart)
        .field("colorEnd", &DrawingManager::colorEnd)
        .field("material", &DrawingManager::material)
        .field("widthStart", &DrawingManager::widthStart)
        .field("widthEnd", &DrawingManager::widthEnd)
        .field("offsetX", &DrawingManager::offsetX)
        .field("offsetY", &DrawingManager::offsetY)
        .field("verticesDistance", &DrawingManager::verticesDistance)
        .field("fixedPosition", &DrawingManager::fixedPosition)
        .field("isPermanent", &DrawingManager::isPermanent)
        .field("lifeTime", &DrawingManager::lifeTime)
        .field("colliderType", &DrawingManager::colliderType)
        .field("showMassCenter", &DrawingManager::showMassCenter)
        .field("massCenterPrecision", &DrawingManager::massCenterPrecision)
        .field("dynamicMass", &DrawingManager::dynamicMass)
        .field("massScale", &DrawingManager::massScale)
        .field("gravityScale", &DrawingManager::gravityScale)
        .field("overlapHandling", &DrawingManager::overlapHandling)
        .field("freezeWhileDrawing", &DrawingManager::freezeWhileDrawing)
        .field("tagCantDraw", &DrawingManager::tagCantDraw)
        .field("lenghLimit", &DrawingManager::lenghLimit)
        .field("useCombinedClick", &DrawingManager::useCombinedClick)
        .field("combinedKey", &DrawingManager::combinedKey);
    f.method("UpFunc", &DrawingManager::UpFunc);
}

// --- start-up and input --------------------------------------------------------

void DrawingManager::start() {
    int onDraw = ProjectSettings::instance().layer("OnDraw");
    if (onDraw >= 0) Physics2D::ignoreLayerCollision(onDraw, onDraw, true);

    if (GameObject* found = gameObject()->scene()->find("MousePointer", true)) mousePointer = found;
    gameObject()->scene()->system<PointerStepSampler>().manager = this;
    if (!mousePointer)
        log::error("DrawingManager: no object \"MousePointer\" in the scene; nothing can be drawn");
    cloneNumber = 0;

    tagsCantdraw.clear();
    for (size_t from = 0;;) {
        size_t comma = tagCantDraw.find(',', from);
        tagsCantdraw.push_back(
            tagCantDraw.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }

    if (path) {
        if (auto* line = path->getComponent<LineRenderer>()) styleLine(*line);
    }

    posCount = 0;
    if (mousePointer) {
        targetJoin = mousePointer->getComponent<TargetJoint2D>();
        collider = mousePointer->getComponent<CircleCollider2D>();
    }
}

void DrawingManager::onDestroy() {
    scratch(false);
}

void DrawingManager::scratch(bool on) {
    if (on) lastGrowth_ = Engine::current().time.realtimeSinceStartup;
    if (!on && !scratching_) return;
    scratching_ = on;
    if (MusicController::instance) MusicController::instance->SoundDrawing(on);
}

std::vector<Collider2D*> DrawingManager::collidersUnder(Vec2 point) const {
    std::vector<Collider2D*> found = Physics2D::overlapPointAll(point, layerMask);
    // The pointer and the stroke it is drawing always lie under the pointer; they never count.
    std::erase_if(found, [&](Collider2D* c) {
        GameObject* o = c->gameObject();
        return (mousePointer && o->isDescendantOf(mousePointer.get())) ||
               (stroking_ && clone && o->isDescendantOf(clone.get()));
    });
    return found;
}

void DrawingManager::refreshHit() {
    if (overlapHandling != overlapHandlingChoices::Cut_After_Collision || !mousePointer) return;
    auto under = collidersUnder(mousePointer->position().xy());
    hit = under.empty() ? nullptr : under.front();
}

void DrawingManager::OnUpdate() {
    Engine& engine = Engine::current();
    Input& input = engine.input;
    Touch first = input.getTouch(0);
    Camera* cam = Camera::main();
    mouse = cam ? cam->screenToWorldPoint(first.position) : first.position;
    temp = mouse + Vec2{offsetX, offsetY};
    if (targetJoin) targetJoin->setTarget(temp);

    refreshHit();
    {
        auto under = collidersUnder(mouse);
        mouseRay = under.empty() ? nullptr : under.front();
    }
    inputFrame_ = engine.time.frameCount;

    if (scratching_ && engine.time.realtimeSinceStartup - lastGrowth_ > kScratchLinger) scratch(false);

    const bool hasTouch = input.touchCount() > 0;
    if (hasTouch) touch = input.getTouch(0);
    if (lifting_) {
        followPointer(false);
        if ((hasTouch && touch.phase == TouchPhase::Began) || liftReached()) EndDrawing();
    }
    if (!hasTouch) {
        // The touch ended while drawing was paused (a pop-up): nothing of it is kept.
        if (touchRole_ == TouchRole::Drawing) takeBackStroke();
        return;
    }
    if (touch.phase == TouchPhase::Began) {
        if (touchRole_ == TouchRole::Drawing) takeBackStroke();
        // A touch on a button or a pop-up is the interface's; it neither draws nor ends drawing.
        touchRole_ = EventSystem::of(*gameObject()->scene()).touchOwnedByInterface() ? TouchRole::Interface
                                                                                     : TouchRole::Drawing;
        if (touchRole_ == TouchRole::Drawing) DownFunc();
        return;
    }
    if (touchRole_ != TouchRole::Drawing) {
        // The interface's touch, or one that began while drawing was paused.
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)
            touchRole_ = TouchRole::None;
        return;
    }
    switch (touch.phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // A resting finger still has the pointer catching up with it.
            followPointer(false);
            break;
        case TouchPhase::Ended:
            touchRole_ = TouchRole::None;
            followPointer(false);
            if (stroking_ && !liftReached()) {
                // A quick stroke lifts ahead of the pointer; it ends where the pointer gets to.
                lifting_ = true;
                liftStarted_ = engine.time.time;
            } else {
                EndDrawing();
            }
            break;
        case TouchPhase::Canceled:
            cancelTouch();
            break;
        case TouchPhase::Began:
            break;
    }
}

void DrawingManager::sampleAfterStep() {
    // Only physics steps move the pointer: each step's travel is sampled here, with
    // long gaps filled in. Not while drawing is paused (no frame handed the input over).
    if (!stroking_ || inputFrame_ < Engine::current().time.frameCount - 1) return;
    refreshHit();
    followPointer(true);
}

void DrawingManager::followPointer(bool fillGaps) {
    fillGaps_ = fillGaps;
    if (lenghLimit == 0 || lineLength < lenghLimit) DragFunc();
    fillGaps_ = false;
    // Travel that was not drawn (no key, no ink) is never filled in later.
    if (mousePointer && clone) lastLook_ = mousePointer->position().xy() - clone->position().xy();
}

bool DrawingManager::liftReached() const {
    if (!mousePointer) return true;
    // Arrived, held up by something solid, or given long enough.
    bool arrived = distance(mousePointer->position().xy(), temp) <= verticesDistance;
    auto* body = mousePointer->getComponent<Rigidbody2D>();
    bool stuck = !body || length(body->velocity()) < kLiftStuckSpeed;
    return arrived || stuck || (lifting_ && Engine::current().time.time - liftStarted_ >= kLiftWait);
}

void DrawingManager::restorePreviousStroke() {
    clone = previousClone_;
    pathRigidbody = previousBody_;
    pathLineRenderer = previousLine_;
}

void DrawingManager::cancelTouch() {
    touchRole_ = TouchRole::None;
    lifting_ = false;
    scratch(false);
    if (collider) collider->setIsTrigger(true);
    mouseHit = false;
    canDraw = true;
    if (!stroking_) return;
    // The unfinished stroke stays where it is, kinematic, and never counts as the current one.
    stroking_ = false;
    restorePreviousStroke();
}

void DrawingManager::takeBackStroke() {
    GameObject* unfinished = stroking_ ? clone.get() : nullptr;
    cancelTouch();
    if (!unfinished) return;
    --cloneNumber;
    lineLength -= strokeInk_;
    strokeInk_ = 0;
    gameObject()->scene()->destroy(unfinished);
}

void DrawingManager::DownFunc() {
    log::error("=== Down Func");
    DataParam::canNotDraw = false;

    // Every collider under the finger is asked, so a forbidden object is found
    // even where it overlaps a larger one.
    std::vector<Collider2D*> under = collidersUnder(mouse);
    for (const std::string& tag : tagsCantdraw) {
        if (tag.empty()) continue;
        for (Collider2D* c : under)
            if (c->gameObject()->tag == tag) canDraw = false;
    }
    if (!canDraw || !mousePointer) return;

    posCam = mouse;
    Vec3 at{posCam.x + offsetX, posCam.y + offsetY, 0};
    if (auto* body = mousePointer->getComponent<Rigidbody2D>()) {
        body->setPosition(at.xy());
        body->setVelocity({});
    }
    mousePointer->setPosition(at);
    if (overlapHandling == overlapHandlingChoices::Follow_The_Edge && collider) collider->setIsTrigger(false);
    mousePointer->setLocalScale({widthEnd, widthEnd, widthEnd});
    StarPrefab();
    centerOfMassCount = 0;
    centerOfMass = {};
}

void DrawingManager::DragFunc() {
    if (useCombinedClick && !Engine::current().input.getKey(combinedKey)) return;
    if (!canDraw) return;
    if (hit) mouseHit = true;
    DrawVisibleLine();
}

// --- sampling and the live collider ----------------------------------------------

void DrawingManager::DrawVisibleLine() {
    // Moves of a touch whose beginning this manager never saw draw nothing.
    if (!stroking_ || !clone || !mousePointer || newVerticies_.empty()) return;
    Vec3 p = mousePointer->position();
    Vec2 at = p.xy() - clone->position().xy();
    Vec2 from = lastLook_;
    for (;;) {
        Vec2 last = newVerticies_.back();
        float d = distance(at, last);
        if (!(d > verticesDistance)) return;
        // A pointer that moved far in one step (a quick stroke) is sampled along its
        // way at the spacing a slow stroke gets, so shape and mass do not depend on speed.
        std::optional<Vec2> along;
        if (fillGaps_ && verticesDistance > 0 && d > 2 * verticesDistance)
            along = leaveCircle(from, at, last, verticesDistance * kFillStride);
        if (!along) {
            acceptSample(at, p.z);
            return;
        }
        acceptSample(*along, p.z);
        from = *along;
        if (lenghLimit > 0 && lineLength >= lenghLimit) return;
    }
}

void DrawingManager::acceptSample(Vec2 local, float z) {
    float d = distance(local, newVerticies_.back());
    lineLength += d;
    strokeInk_ += d;
    ++posCount;
    if (pathLineRenderer) {
        pathLineRenderer->setPositionCount(posCount + 1);
        pathLineRenderer->setPosition(posCount, {local.x, local.y, z});
    }
    newVerticies_.push_back(local);
    scratch(true);
    if (mouseHit) return;
    addColliderPoint(local);
}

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

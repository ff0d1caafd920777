#include "drawing/drawing_manager.h"

#include <cmath>
#include <optional>
#include <string>

#include "data/data_param.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/ui/event_system.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

constexpr const char* kColliderTypeNames[] = {"Polygon_Collider", "Edge_Collider"};
constexpr const char* kOverlapNames[] = {"Follow_The_Edge", "Cut_After_Collision", "None"};

// The pen falls silent once the finger has rested this long (real seconds).
constexpr double kScratchLinger = 0.15;
// A gap of this many spacings in one physics step is filled in; a smaller one is
// the ordinary sampling's.
constexpr float kFillGap = 4;
// Filled-in samples lie this far beyond the spacing, so each one is accepted.
constexpr float kFillStride = 1.001f;
// After a lift the stroke waits at most this long (game seconds) for the pointer,
// and not at all for a pointer that has come to a stop (units per second).
constexpr double kLiftWait = 0.15;
constexpr float kLiftStuckSpeed = 0.5f;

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
            if (quickLift()) {
                // A quick stroke lifts ahead of the pointer: it is sampled where the pointer
                // has got to, and ends once the pointer has caught up with the finger.
                followPointer(false);
                if (!liftReached()) {
                    lifting_ = true;
                    liftStarted_ = engine.time.time;
                    break;
                }
            }
            EndDrawing();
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

bool DrawingManager::quickLift() const {
    if (!stroking_ || !mousePointer || !clone || newVerticies_.empty()) return false;
    Vec2 at = mousePointer->position().xy() - clone->position().xy();
    return distance(at, newVerticies_.back()) > 2 * verticesDistance || !liftReached();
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

// --- sampling -------------------------------------------------------------------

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
        // An ordinary step is left to the frame's own look, which samples as always.
        const bool farOff = verticesDistance > 0 && d > kFillGap * verticesDistance;
        if (fillGaps_ && !farOff) return;
        std::optional<Vec2> along;
        if (fillGaps_) {
            const float r = verticesDistance * kFillStride;
            if (distance(from, last) > r) {
                // Where the pointer stood at the last look, seen but not yet taken.
                acceptSample(from, p.z);
                continue;
            }
            along = leaveCircle(from, at, last, r);
        }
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

}  // namespace ink

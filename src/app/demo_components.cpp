/*
 * Follows the first touch from press to release and turns its path into a line, then into a
 * physics body. DemoPen::update passes each touch phase to begin, extend or finish, which share
 * drawing_ (the open line) and points_ (its kept world points); finish moves the result into
 * strokes_. DemoRows separately feeds a list view with recycled rows.
 */
#include "app/demo_components.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"

namespace ink {

void DemoPen::describe(ComponentFields& f) {
    f.field("width", &DemoPen::width);
    f.field("pointSpacing", &DemoPen::pointSpacing);
    f.field("removeBelow", &DemoPen::removeBelow);
    f.field("maxStrokes", &DemoPen::maxStrokes);
    f.method("Clear", &DemoPen::clear);
}

void DemoPen::update() {
    // Runs ahead of the early returns below, so fallen strokes go even with no touch or camera.
    // References that no longer hold an object leave the list too.
    std::erase_if(strokes_, [this](Ref<GameObject>& s) {
        if (!s) return true;
        if (s->position().y > removeBelow) return false;
        gameObject()->scene()->destroy(s.get());
        return true;
    });

    Input& input = Engine::current().input;
    Camera* camera = Camera::main();
    if (!camera || input.touchCount() == 0) return;
    // Presses on the buttons and the list belong to the interface.
    if (EventSystem::of(*gameObject()->scene()).touchOwnedByInterface()) return;
    Touch touch = input.getTouch(0);
    Vec2 world = camera->screenToWorldPoint(touch.position);
    switch (touch.phase) {
        case TouchPhase::Began:
            begin(world);
            break;
        case TouchPhase::Moved:
            extend(world);
            break;
        // A cancelled touch still keeps what was drawn, exactly like a lifted finger.
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            extend(world);
            finish();
            break;
        default:
            break;
    }
}

void DemoPen::begin(Vec2 world) {
    // A line is still open here when its touch ended without reaching finish, for instance because
    // the interface owned it by then. It is dropped so that only one line is open at a time.
    if (drawing_) gameObject()->scene()->destroy(drawing_->gameObject());
    GameObject* stroke = gameObject()->scene()->createObject("Stroke");
    auto* line = stroke->addComponent<LineRenderer>();
    line->sortingLayer = "Drawing";
    line->startWidth = width;
    line->endWidth = width * 0.8f;
    drawing_ = line;
    points_ = {world};
    line->setPositions(std::vector<Vec3>{{world.x, world.y, 0}});
    if (auto* sound = getComponent<AudioSource>()) sound->play();
}

void DemoPen::extend(Vec2 world) {
    // The distance runs from the last kept point, so small moves add up: with 0.12 spacing and
    // steps of 0.05, the third step (0.15) is kept.
    if (!drawing_ || distance(world, points_.back()) < pointSpacing) return;
    points_.push_back(world);
    drawing_->setPositionCount(static_cast<int>(points_.size()));
    drawing_->setPosition(static_cast<int>(points_.size()) - 1, {world.x, world.y, 0});
}

// The finger lifted: the line becomes a solid body of round-ended segments.
void DemoPen::finish() {
    if (auto* sound = getComponent<AudioSource>()) sound->stop();
    if (!drawing_) return;
    LineRenderer* line = drawing_.get();
    drawing_ = nullptr;
    GameObject* stroke = line->gameObject();
    // A tap leaves a single point, which has no segment to build a body from.
    if (points_.size() < 2) {
        gameObject()->scene()->destroy(stroke);
        return;
    }
    // The first point becomes the object's origin, and line and colliders are stored relative to
    // it.
    Vec2 origin = points_.front();
    stroke->setLocalPosition({origin.x, origin.y, 0});
    std::vector<Vec3> local;
    std::vector<ConvexPiece> pieces;
    float half = width * 0.5f;
    for (size_t i = 0; i < points_.size(); ++i) {
        Vec2 p = points_[i] - origin;
        local.push_back({p.x, p.y, 0});
        auto* joint = stroke->addComponent<CircleCollider2D>();
        joint->setRadius(half);
        joint->setOffset(p);
        if (i == 0) continue;
        Vec2 q = points_[i - 1] - origin;
        Vec2 along = p - q;
        float length = ink::length(along);
        if (length <= 0) continue;
        // The segment's normal, scaled to half the width. With along = (0.5, 0) and half = 0.08,
        // side is (0, 0.08) and the piece is 0.5 by 0.16.
        Vec2 side = Vec2{-along.y, along.x} * (half / length);
        pieces.push_back({q - side, p - side, p + side, q + side});
    }
    // The line must switch to local points, or it would stay behind when the body falls.
    line->useWorldSpace = false;
    line->setPositions(local);
    auto* body = stroke->addComponent<Rigidbody2D>();
    body->setUseAutoMass(true);
    stroke->addComponent<PolygonCollider2D>()->setConvexPieces(std::move(pieces));
    strokes_.push_back(stroke);
    // The limit is at least 1, so the stroke just finished survives a zero or negative maxStrokes.
    while (static_cast<int>(strokes_.size()) > std::max(1, maxStrokes)) {
        if (strokes_.front()) gameObject()->scene()->destroy(strokes_.front().get());
        strokes_.erase(strokes_.begin());
    }
}

// A line still being drawn is not in strokes_ yet and stays.
void DemoPen::clear() {
    for (auto& s : strokes_)
        if (s) gameObject()->scene()->destroy(s.get());
    strokes_.clear();
}

void DemoRows::describe(ComponentFields& f) {
    f.field("rowTemplate", &DemoRows::rowTemplate);
    f.field("count", &DemoRows::count);
    f.field("rowHeight", &DemoRows::rowHeight);
}

void DemoRows::start() {
    if (auto* list = getComponent<ListView>()) {
        list->setDataSource(this);
        list->reloadData();
    }
}

GameObject* DemoRows::cellForIndex(ListView& list, int index) {
    if (!rowTemplate) return nullptr;
    // A dequeued row may have shown another index, so its text is set again each time; index 0
    // reads "Row 1".
    GameObject* row = list.dequeueCell(*rowTemplate);
    if (auto* text = row->getComponentInChildren<Text>(true)) text->text = "Row " + std::to_string(index + 1);
    return row;
}

void registerDemoComponents() {
    auto& registry = ComponentRegistry::instance();
    if (registry.find("DemoPen")) return;
    registry.add<DemoPen>("DemoPen");
    registry.add<DemoRows>("DemoRows");
}

}  // namespace ink

#include "level/result_mark.h"

namespace ink {

void ResultMark::describe(ComponentFields& f) {
    f.field("target", &ResultMark::target).field("offset", &ResultMark::offset);
}

void ResultMark::onEnable() {
    follow();
}

// A target that keeps falling or sliding after the result stays marked.
void ResultMark::lateUpdate() {
    follow();
}

void ResultMark::follow() {
    if (!target) return;
    const Vec3 at = target->position();
    gameObject()->setPosition({at.x + offset.x, at.y + offset.y, gameObject()->position().z});
}

}  // namespace ink

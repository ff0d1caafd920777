/*
 * Adds the animation components to the shared registry under their class names, by which calls
 * such as those in ClipAnimator::invoke find them.
 */
#include "platform/animation/animation_components.h"

#include "platform/animation/clip_animation.h"
#include "platform/animation/skeleton_animation.h"

namespace ink {

void registerAnimationComponents() {
    auto& registry = ComponentRegistry::instance();
    registry.add<ClipAnimator>("ClipAnimator");
    registry.add<SkeletonAnimation>("SkeletonAnimation");
    registry.add<SkeletonGraphic>("SkeletonGraphic");
}

}  // namespace ink

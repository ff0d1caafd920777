// Registers the animation components: ClipAnimator, SkeletonAnimation, SkeletonGraphic.
#pragma once

namespace ink {

void registerAnimationComponents();

}  // namespace ink

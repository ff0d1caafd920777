// Skeleton components: SkeletonAnimation draws an animated skeleton in the
// world (it mirrors with its object), SkeletonGraphic inside a canvas. Both
// load their skeleton when created, start the initial animation, advance their
// AnimationState each frame on scaled time, and pose the bones only when drawn.
#pragma once

#include <memory>
#include <string>

#include "platform/animation/skeleton_state.h"
#include "platform/render/draw_list.h"
#include "platform/ui/canvas.h"

namespace ink {

// What both skeleton components share; Base is the kind of drawable.
template <class Base>
class SkeletonComponent : public Base {
  public:
    std::string skeleton;   // resource path, "Skeletons/Inkling"
    std::string animation;  // started on track 0 when created; "" for the setup pose
    bool loop = true;
    float timeScale = 1;
    bool flipX = false;
    std::string skin;  // colour variant, "" for the authored colours
    float mix = 0.1f;  // seconds of crossfade when an animation replaces another

    AnimationState& state();
    Skeleton& pose();
    const SkeletonData& data();
    // Shorthands for state().
    std::string currentAnimationName() { return state().currentAnimationName(); }
    TrackEntry* setAnimation(int track, const std::string& name, bool loopIt) {
        return state().setAnimation(track, name, loopIt);
    }
    void setSkin(const std::string& name);

    void awake() override { ensureLoaded(); }
    void update() override;

  protected:
    static void describeSkeleton(ComponentFields& f);
    // Poses the bones if anything changed since the last time.
    void refreshPose();
    // skeletonToPixels maps skeleton units to pixels; slot colours are multiplied by tint.
    void drawSlots(DrawList& out, const Affine& skeletonToPixels, Color tint);

  private:
    void ensureLoaded();
    const SkeletonData* data_ = nullptr;
    std::unique_ptr<Skeleton> pose_;
    std::unique_ptr<AnimationState> state_;
    unsigned posedRevision_ = ~0u;
};

class SkeletonAnimation : public SkeletonComponent<Drawable>, public ColorTarget {
  public:
    Color tint{1, 1, 1, 1};

    Color color() const override { return tint; }
    void setColor(Color c) override { tint = c; }
    void draw(DrawList& out, const RenderView& view) override;
    // Where a bone is in the world this frame (the object's position for an unknown bone).
    Vec2 boneWorldPosition(const std::string& bone);
    static void describe(ComponentFields& f);

  private:
    Affine skeletonToObject();
};

// A skeleton in the interface: its origin at the graphic's pivot, `size` canvas
// units per skeleton unit.
class SkeletonGraphic : public SkeletonComponent<UiGraphic> {
  public:
    float size = 1;

    void drawUi(DrawList& out, const UiDrawContext& ctx) override;
    static void describe(ComponentFields& f);
};

extern template class SkeletonComponent<Drawable>;
extern template class SkeletonComponent<UiGraphic>;

}  // namespace ink

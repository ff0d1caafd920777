/*
 * Connects skeleton data, an AnimationState and a Skeleton to the engine's drawables. Updating
 * only advances the state's time; the bones are posed on demand, when something is drawn or pose()
 * is called, and only if the state's revision has moved since the last posing. Drawing then maps
 * each visible slot's art through attachment, bone and skeleton to pixels, with the last step
 * supplied by the world or interface component.
 */
#include "platform/animation/skeleton_animation.h"

#include "platform/core/engine.h"
#include "platform/core/frame_stats.h"
#include "platform/core/log.h"
#include "platform/render/vector_art.h"

namespace ink {

namespace {

Affine toAffine(const BoneMatrix& m) {
    Affine a;
    a.m[0][0] = m.a;
    a.m[0][1] = m.b;
    a.m[1][0] = m.c;
    a.m[1][1] = m.d;
    a.t = {m.tx, m.ty, 0};
    return a;
}

}  // namespace

template <class Base>
void SkeletonComponent<Base>::describeSkeleton(ComponentFields& f) {
    f.field("skeleton", &SkeletonComponent::skeleton);
    f.field("animation", &SkeletonComponent::animation);
    f.field("loop", &SkeletonComponent::loop);
    f.field("timeScale", &SkeletonComponent::timeScale);
    f.field("flipX", &SkeletonComponent::flipX);
    f.field("skin", &SkeletonComponent::skin);
    f.field("mix", &SkeletonComponent::mix);
}

template <class Base>
void SkeletonComponent<Base>::ensureLoaded() {
    // state_ doubles as the loaded flag. The authored fields below are read on this first pass
    // only, so assigning skeleton, animation or mix later does not reload or restart anything.
    if (state_) return;
    data_ = &loadSkeletonData(skeleton);
    pose_ = std::make_unique<Skeleton>(*data_);
    state_ = std::make_unique<AnimationState>(*data_);
    // Set before setAnimation below, so the first track entry is already made under this mix.
    state_->defaultMix = mix;
    if (!skin.empty()) pose_->setSkin(skin);
    if (!animation.empty()) state_->setAnimation(0, animation, loop);
}

template <class Base>
AnimationState& SkeletonComponent<Base>::state() {
    ensureLoaded();
    return *state_;
}

template <class Base>
Skeleton& SkeletonComponent<Base>::pose() {
    ensureLoaded();
    refreshPose();
    return *pose_;
}

template <class Base>
const SkeletonData& SkeletonComponent<Base>::data() {
    ensureLoaded();
    return *data_;
}

template <class Base>
void SkeletonComponent<Base>::setSkin(const std::string& name) {
    ensureLoaded();
    pose_->setSkin(name);
    // Reads the name back because an unknown one is refused: the field then still names the skin
    // in force.
    skin = pose_->skin();
    // Forces the next refreshPose to apply the state again. Skeleton::setSkin has just written
    // setup colours over the pose, and a skin change alone does not move the state's revision.
    posedRevision_ = ~0u;
}

template <class Base>
void SkeletonComponent<Base>::update() {
    FramePhaseScope phase(FramePhase::Animation);
    ensureLoaded();
    state_->update(gameTime().deltaTime * timeScale);
}

template <class Base>
void SkeletonComponent<Base>::refreshPose() {
    if (posedRevision_ == state_->revision()) return;
    posedRevision_ = state_->revision();
    state_->apply(*pose_);
    pose_->updateWorldTransform();
}

template <class Base>
void SkeletonComponent<Base>::drawSlots(DrawList& out, const Affine& skeletonToPixels, Color tint) {
    ensureLoaded();
    // A fully transparent tint skips the posing as well. posedRevision_ then lags behind, and the
    // next visible draw catches up.
    if (tint.a <= 0) return;
    refreshPose();
    const SkeletonPose& p = pose_->pose();
    for (size_t i = 0; i < data_->slots.size(); ++i) {
        const SlotPose& slot = p.slots[i];
        if (slot.attachment < 0 || slot.color.a <= 0) continue;
        const AttachmentData& att = data_->attachments[slot.attachment];
        if (!att.vectorArt) continue;
        BoneMatrix local = BoneMatrix::fromTRS(att.x, att.y, att.rotation, att.scaleX, att.scaleY);
        // Read from right to left: the attachment's own offset applies first, then the bone's
        // world transform.
        BoneMatrix m = pose_->boneWorld(data_->slots[i].bone) * local;
        drawVectorArt(out, *att.vectorArt, skeletonToPixels * toAffine(m), slot.color * tint);
    }
}

// The member bodies are visible only here, so another Base needs its own line here and an extern
// one in the header.
template class SkeletonComponent<Drawable>;
template class SkeletonComponent<UiGraphic>;

// --- in the world --------------------------------------------------------

void SkeletonAnimation::describe(ComponentFields& f) {
    Drawable::describe(f);
    describeSkeleton(f);
    f.field("color", &SkeletonAnimation::tint);
}

Affine SkeletonAnimation::skeletonToObject() {
    float s = data().scale;
    // Mirrors by negating the x scale. With scale 0.01 and flipX set, skeleton x = 100 becomes
    // object x = -1.
    return Affine::fromTRS({}, {}, {flipX ? -s : s, s, 1});
}

void SkeletonAnimation::draw(DrawList& out, const RenderView& view) {
    drawSlots(out, view.worldToPixels * gameObject()->worldMatrix() * skeletonToObject(), tint);
}

Vec2 SkeletonAnimation::boneWorldPosition(const std::string& bone) {
    Affine toWorld = gameObject()->worldMatrix() * skeletonToObject();
    int i = data().findBone(bone);
    if (i < 0) {
        log::error("skeleton " + data().source + ": no bone \"" + bone + "\"");
        return gameObject()->position().xy();
    }
    // pose() brings the bones up to the current animation time, even if nothing has been drawn
    // yet. The bone's origin is simply the translation of its matrix.
    const BoneMatrix& m = pose().boneWorld(i);
    return toWorld.apply(Vec2{m.tx, m.ty});
}

// --- in the interface ----------------------------------------------------

void SkeletonGraphic::describe(ComponentFields& f) {
    UiGraphic::describe(f);
    describeSkeleton(f);
    f.field("size", &SkeletonGraphic::size);
}

void SkeletonGraphic::drawUi(DrawList& out, const UiDrawContext& ctx) {
    // Here size sets the scale on its own; the scale from the skeleton's data is not applied.
    Affine toPixels = ctx.toPixels * Affine::fromTRS({}, {}, {flipX ? -size : size, size, 1});
    if (!ctx.flat) return drawSlots(out, toPixels, color_ * ctx.tint);
    // A shadow: the same shapes in one colour.
    DrawList scratch;
    // Drawn into a scratch list first, so that each vertex colour can pass through ctx.shade
    // before it reaches out. ctx.tint is not multiplied in on this path.
    drawSlots(scratch, toPixels, color_);
    for (auto& item : scratch.items()) {
        std::vector<DrawVertex> vertices = item.vertices;
        for (auto& v : vertices) v.color = ctx.shade(v.color);
        out.indexedTriangles(vertices, item.indices);
    }
}

}  // namespace ink

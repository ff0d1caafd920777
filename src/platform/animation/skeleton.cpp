/*
 * Turns keyframed timelines into bone matrices in two stages. applyAnimation writes local bone and
 * slot values relative to a setup pose, and blendPoses mixes two such poses;
 * Skeleton::updateWorldTransform then chains the local values down the bone tree. The stages are
 * not linked, so boneWorld returns the old matrices after a pose change until updateWorldTransform
 * runs again.
 */
#include "platform/animation/skeleton.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/core/log.h"

namespace ink {

// Scales, then rotates, then moves. With 90 degrees and sx = 2, a is about 0 and c is 2, so the
// point (1, 0) lands at (x, y + 2).
BoneMatrix BoneMatrix::fromTRS(float x, float y, float degrees, float sx, float sy) {
    float r = degrees * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    return {cs * sx, -sn * sy, sn * sx, cs * sy, x, y};
}

// The product applies o first and this map second, hence world = parent * local.
BoneMatrix BoneMatrix::operator*(const BoneMatrix& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,        c * o.a + d * o.c,
            c * o.b + d * o.d, a * o.tx + b * o.ty + tx, c * o.tx + d * o.ty + ty};
}

float BoneMatrix::rotation() const {
    return std::atan2(c, a) * kRadToDeg;
}

namespace {

template <class V>
V lerpValue(const V& a, const V& b, float t) {
    if constexpr (std::is_same_v<V, float>)
        return a + (b - a) * t;
    else
        return lerp(a, b, t);
}

// The value of a timeline at `time`; only called with keys.
template <class V>
V sampleKeys(const std::vector<SkeletonKey<V>>& keys, float time) {
    auto [a, b, f] = segmentAt(keys, time);
    return b ? lerpValue(a->value, b->value, f) : a->value;
}

}  // namespace

// Only channels with keys are written; the others keep what pose already held. Rotation and
// translation add to the setup value, scale multiplies it and colour replaces it: setup rotation
// 30 with a key angle of 15 gives 45.
void applyAnimation(const SkeletonAnimationData& animation, float time, const SkeletonPose& setup,
                    SkeletonPose& pose) {
    for (auto& t : animation.bones) {
        const BonePose& s = setup.bones[t.bone];
        BonePose& p = pose.bones[t.bone];
        if (!t.rotate.empty()) p.rotation = s.rotation + sampleKeys(t.rotate, time);
        if (!t.translate.empty()) {
            Vec2 v = sampleKeys(t.translate, time);
            p.x = s.x + v.x;
            p.y = s.y + v.y;
        }
        if (!t.scale.empty()) {
            Vec2 v = sampleKeys(t.scale, time);
            p.scaleX = s.scaleX * v.x;
            p.scaleY = s.scaleY * v.y;
        }
    }
    for (auto& t : animation.slots) {
        SlotPose& p = pose.slots[t.slot];
        if (!t.color.empty()) p.color = sampleKeys(t.color, time);
        // The time check keeps next from being begin(), so next - 1 is a valid key. With keys at 0
        // and 0.5, time 0.5 already takes the second.
        if (!t.attachment.empty() && time >= t.attachment.front().time) {
            auto next = std::upper_bound(t.attachment.begin(), t.attachment.end(), time,
                                         [](float v, const SkeletonKey<int>& k) { return v < k.time; });
            p.attachment = (next - 1)->value;
        }
    }
}

void blendPoses(const SkeletonPose& from, SkeletonPose& pose, float alpha) {
    for (size_t i = 0; i < pose.bones.size(); ++i) {
        const BonePose& a = from.bones[i];
        BonePose& b = pose.bones[i];
        b = {lerpValue(a.x, b.x, alpha), lerpValue(a.y, b.y, alpha), lerpValue(a.rotation, b.rotation, alpha),
             lerpValue(a.scaleX, b.scaleX, alpha), lerpValue(a.scaleY, b.scaleY, alpha)};
    }
    for (size_t i = 0; i < pose.slots.size(); ++i)
        pose.slots[i].color = lerp(from.slots[i].color, pose.slots[i].color, alpha);
}

// Keeps a pointer to data, which must outlive the skeleton.
Skeleton::Skeleton(const SkeletonData& data) : data_(&data) {
    for (auto& b : data.bones) setup_.bones.push_back({b.x, b.y, b.rotation, b.scaleX, b.scaleY});
    for (auto& s : data.slots) setup_.slots.push_back({s.color, s.attachment});
    pose_ = setup_;
    world_.resize(data.bones.size());
    updateWorldTransform();
}

void Skeleton::setSkin(const std::string& name) {
    const SkinData* skin = nullptr;
    if (!name.empty() && !(skin = data_->findSkin(name))) {
        log::error("skeleton " + data_->source + ": no skin \"" + name + "\"");
        return;
    }
    skin_ = name;
    // Back to the authored colours first, or slots that only the previous skin coloured would keep
    // its colours.
    for (size_t i = 0; i < data_->slots.size(); ++i) setup_.slots[i].color = data_->slots[i].color;
    if (skin)
        for (auto& [slot, color] : skin->slotColors) setup_.slots[slot].color = color;
    // Shown at once, before the next pose update.
    for (size_t i = 0; i < setup_.slots.size(); ++i) pose_.slots[i].color = setup_.slots[i].color;
}

void Skeleton::updateWorldTransform() {
    for (size_t i = 0; i < world_.size(); ++i) {
        const BonePose& p = pose_.bones[i];
        BoneMatrix local = BoneMatrix::fromTRS(p.x, p.y, p.rotation, p.scaleX, p.scaleY);
        // world_[parent] must already be computed in this pass, so parents have to come before
        // their children in data_->bones.
        int parent = data_->bones[i].parent;
        world_[i] = parent < 0 ? local : world_[parent] * local;
    }
}

}  // namespace ink

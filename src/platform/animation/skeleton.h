// Skeleton poses: local bone and slot values that animations write, and one
// posed instance (a Skeleton) with the world transforms of its bones.
#pragma once

#include <string>
#include <vector>

#include "platform/animation/skeleton_data.h"
#include "platform/core/math.h"

namespace ink {

// A 2D affine map: x' = a x + b y + tx, y' = c x + d y + ty.
struct BoneMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static BoneMatrix fromTRS(float x, float y, float degrees, float sx, float sy);
    BoneMatrix operator*(const BoneMatrix& o) const;
    Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    float rotation() const;  // degrees of the x axis
};

struct BonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotPose {
    Color color{1, 1, 1, 1};
    int attachment = -1;
};

// Local values of every bone and slot; animations write these.
struct SkeletonPose {
    std::vector<BonePose> bones;
    std::vector<SlotPose> slots;
};

// Writes an animation at `time` (seconds into it) over `pose`, relative to `setup`.
void applyAnimation(const SkeletonAnimationData& animation, float time, const SkeletonPose& setup,
                    SkeletonPose& pose);
// pose = from + (pose - from) * alpha; attachments follow `pose`.
void blendPoses(const SkeletonPose& from, SkeletonPose& pose, float alpha);

class Skeleton {
  public:
    explicit Skeleton(const SkeletonData& data);

    const SkeletonData& data() const { return *data_; }
    // Selects a colour skin ("" for the authored colours); unknown names are logged and ignored.
    void setSkin(const std::string& name);
    const std::string& skin() const { return skin_; }

    const SkeletonPose& setupPose() const { return setup_; }
    SkeletonPose& pose() { return pose_; }
    const SkeletonPose& pose() const { return pose_; }
    void setToSetupPose() { pose_ = setup_; }

    // Bone transforms in skeleton space, parents first.
    void updateWorldTransform();
    const BoneMatrix& boneWorld(int bone) const { return world_[bone]; }

  private:
    const SkeletonData* data_;
    std::string skin_;
    SkeletonPose setup_;
    SkeletonPose pose_;
    std::vector<BoneMatrix> world_;
};

}  // namespace ink

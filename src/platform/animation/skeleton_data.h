// Skeleton data, our own format (resources/Skeletons/NAME.json): bones in a
// hierarchy with a setup pose, slots in draw order that show vector-art
// attachments, colour skins, and animations that key bones, slots and events.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/easing.h"
#include "platform/core/json.h"
#include "platform/core/math.h"

namespace ink {

class VectorArt;

struct BoneData {
    std::string name;
    int parent = -1;                                           // index of an earlier bone; -1 for a root
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // skeleton units and degrees
};

// Vector art drawn in a bone's space: a resource ("art") or shapes written in
// the skeleton file itself.
struct AttachmentData {
    std::string name;
    std::string art;
    std::shared_ptr<const VectorArt> inlineArt;
    const VectorArt* vectorArt = nullptr;  // whichever of the two, once loaded
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color{1, 1, 1, 1};  // multiplies the attachment
    int attachment = -1;      // shown in the setup pose; -1 for none
};

// A colour variant: slot colours that replace the setup ones.
struct SkinData {
    std::string name;
    std::vector<std::pair<int, Color>> slotColors;
};

template <class V>
struct SkeletonKey {
    float time = 0;
    V value{};
    Ease curve = Ease::Linear;  // shapes the segment that starts here
};

// Values are relative to the setup pose: angles and offsets add, scales multiply.
struct BoneTimeline {
    int bone = 0;
    std::vector<SkeletonKey<float>> rotate;
    std::vector<SkeletonKey<Vec2>> translate;
    std::vector<SkeletonKey<Vec2>> scale;
};

struct SlotTimeline {
    int slot = 0;
    std::vector<SkeletonKey<Color>> color;
    std::vector<SkeletonKey<int>> attachment;  // stepped; -1 hides
};

struct SkeletonEventKey {
    float time = 0;
    std::string name;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;  // seconds
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;
    std::vector<SkeletonEventKey> events;  // by time
};

struct SkeletonData {
    std::string source;  // resource path, for messages
    float scale = 1;     // skeleton units to the object's units
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<AttachmentData> attachments;
    std::vector<SkinData> skins;
    std::vector<SkeletonAnimationData> animations;

    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    int findAttachment(std::string_view name) const;
    const SkinData* findSkin(std::string_view name) const;
    const SkeletonAnimationData* findAnimation(std::string_view name) const;
};

// Builds skeleton data from its JSON form; nullptr with every problem in `errors` ("source: path: what").
std::unique_ptr<SkeletonData> parseSkeletonData(const Json& json, const std::string& source,
                                                std::vector<std::string>& errors);

// "Skeletons/Inkling", cached with its vector art resolved; an empty skeleton
// (errors logged once) when missing or broken, so callers never check.
const SkeletonData& loadSkeletonData(const std::string& resourcePath);

}  // namespace ink

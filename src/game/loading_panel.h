// LoadingPanel: the bar shown while a scene loads behind it. It always runs its
// full time (3.5 s the first time in a run, 1.1 s later) and only then lets the
// scene in; the first one also settles the level catalogue.
// Bg: stretches background art over whatever the camera shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Image;
class Text;
class SpriteRenderer;
class Datacontroller;
class MusicController;
struct SceneLoad;

class LoadingPanel : public Component {
  public:
    static constexpr float kFirstSeconds = 3.5f;
    static constexpr float kLaterSeconds = 1.1f;

    Ref<Image> fillImage;
    std::shared_ptr<SceneLoad> currentLoadingOperation;
    std::string scenes;
    Ref<Datacontroller> dataController;
    Ref<MusicController> musicController;
    static inline bool firstTime = false;
    Ref<Text> countText;

    static void describe(ComponentFields& f);
    void start() override;
    void fixedUpdate() override;

    // The label for a fill amount: "0%" to "100%", halves to the even neighbour.
    static std::string PercentText(float fill);

  private:
    float fill() const;
    void setFill(float value);
    float fill_ = 0;  // kept here too, for a panel without a bar
};

struct BgInfo {
    Ref<SpriteRenderer> spriteRender;
    float scaleTemp = 1;
    static void describe(FieldList<BgInfo>& f);
};

class Bg : public Component {
  public:
    std::vector<BgInfo> info;
    float boundX = 0, boundY = 0, worldScreenHeight = 0, worldScreenWidth = 0, x = 0, y = 0;

    static void describe(ComponentFields& f);
    void start() override;
};

}  // namespace ink

/*
 * Runs a timed progress bar over a scene that loads in the background, and fits background art to
 * the camera's view. LoadingPanel starts the load with activation held back, moves the bar on each
 * fixed step and lets the scene in once the bar is full. The static firstTime sets the pace and
 * leaves the once-per-run work to the first bar that fills. Bg measures and scales its sprites
 * once in start(), so later screen changes do not reach them.
 */
#include "game/loading_panel.h"

#include <algorithm>
#include <cmath>

#include "ads/app_open_ads.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/music_controller.h"

namespace ink {

// --- LoadingPanel --------------------------------------------------------------

void LoadingPanel::describe(ComponentFields& f) {
    f.field("fillImage", &LoadingPanel::fillImage)
        .field("scenes", &LoadingPanel::scenes)
        .field("dataController", &LoadingPanel::dataController)
        .field("musicController", &LoadingPanel::musicController)
        .field("countText", &LoadingPanel::countText);
}

// A fill of 0.125 gives 12.5 and so "12%", while 0.375 gives 37.5 and so "38%".
std::string LoadingPanel::PercentText(float fill) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::to_string(static_cast<int>(std::nearbyint(fill * 100.0f))) + "%";
}

// An existing bar is the source of truth, so a change made to it from elsewhere is carried on by
// the next step.
float LoadingPanel::fill() const {
    return fillImage ? fillImage->fillAmount : fill_;
}

void LoadingPanel::setFill(float value) {
    fill_ = value;
    if (Image* bar = fillImage.get()) bar->fillAmount = value;
    if (Text* label = countText.get()) label->text = PercentText(value);
}

void LoadingPanel::start() {
    // The flag is static, so later panels do not start the opening music again.
    if (!DataParam::opengamebegin) {
        if (!musicController) musicController = MusicController::instance;
        DataParam::opengamebegin = true;
        if (!dataController) dataController = Datacontroller::instance;
        if (MusicController* music = musicController.get()) music->PlaySoundBG(true, 0);
    }
    setFill(0);
    if (scenes.empty()) {
        log::error(gameObject()->name + ": the loading panel names no scene to load");
        return;
    }
    // Holding activation back keeps a quick load from cutting the bar short.
    currentLoadingOperation = Engine::current().loadSceneAsync(scenes);
    if (currentLoadingOperation) currentLoadingOperation->allowSceneActivation = false;
}

void LoadingPanel::fixedUpdate() {
    // firstTime is still false during the first bar, so false means the longer time. With 0.02 s
    // steps that is 175 steps, against 55 later.
    const float seconds = firstTime ? kLaterSeconds : kFirstSeconds;
    float value = fill() + Engine::current().time.fixedDeltaTime / seconds;
    // The sum of the steps lands a hair short of 1 in floats; the bar must still end.
    if (value > 1.0f - 1e-4f) value = 1.0f;
    setFill(std::clamp(value, 0.0f, 1.0f));
    SceneLoad* load = currentLoadingOperation.get();
    // Once activation is allowed this returns early, so the code below runs once per panel.
    if (fill() < 1.0f || !load || load->allowSceneActivation) return;
    load->allowSceneActivation = true;
    if (load->failed) log::error("loading panel: the scene \"" + scenes + "\" could not be loaded");
    if (!firstTime) {
        firstTime = true;
        DataParam::LoadInfoLevel();
        if (Datacontroller* dc = Datacontroller::instance) dc->CalculateListMoreGameBegin();
        AppOpenAdManager::Instance().ShowAdIfAvailable();
    }
}

// --- Bg ------------------------------------------------------------------------

void BgInfo::describe(FieldList<BgInfo>& f) {
    f.field("spriteRender", &BgInfo::spriteRender).field("scaleTemp", &BgInfo::scaleTemp);
}

void Bg::describe(ComponentFields& f) {
    f.field("info", &Bg::info);
}

void Bg::start() {
    Camera* cam = Camera::main();
    const Screen screen = Camera::currentScreen();
    if (!cam || screen.height <= 0) {
        log::error(gameObject()->name + ": no camera or screen to fit the background to");
        return;
    }
    for (BgInfo& entry : info) {
        SpriteRenderer* sprite = entry.spriteRender.get();
        const VectorArt* art = sprite ? sprite->art() : nullptr;
        // An entry without art is passed over and the rest are still fitted.
        if (!art) continue;
        const Vec3 scale = sprite->gameObject()->lossyScale();
        boundX = (art->max.x - art->min.x) * std::fabs(scale.x);
        boundY = (art->max.y - art->min.y) * std::fabs(scale.y);
        // Keeps the divisions below from meeting a zero size.
        if (boundX <= 0 || boundY <= 0) continue;
        // orthographicSize is half the view's height. A size of 5 on a 1080 by 1920 screen gives
        // 10 high and 5.625 wide, so art 2.5 wide gets x = 2.25.
        worldScreenHeight = cam->orthographicSize * 2.0f;
        worldScreenWidth =
            worldScreenHeight / static_cast<float>(screen.height) * static_cast<float>(screen.width);
        x = worldScreenWidth / boundX;
        y = worldScreenHeight / boundY;
        // scaleTemp adjusts the width only.
        sprite->gameObject()->setLocalScale({x * entry.scaleTemp, y, 1});
    }
}

}  // namespace ink

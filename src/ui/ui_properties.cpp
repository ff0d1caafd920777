/*
 * Creates a scene's shared pop-ups on demand and fits the camera and canvas to the shape of the
 * screen. Each Show method goes through ensurePopUp, which loads the panel from its template on
 * first use, stretches it over parentPopUp and leaves it hidden until OpenMe activates it. Closing
 * only deactivates the object, so the same instance serves later openings. Both the pop-ups and
 * the canvas fitting read parentPopUp, so it has to be set before either is used. Translated
 * labels and the no-internet warning are built on the same components.
 */
#include "ui/ui_properties.h"

#include "data/data_param.h"
#include "data/datacontroller.h"
#include "platform/animation/clip_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"
#include "platform/services/device.h"
#include "platform/services/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/hand_tut.h"
#include "ui/manager_level.h"
#include "ui/music_controller.h"
#include "ui/rating_manager.h"
#include "ui/setting_popup.h"

namespace ink {

// --- PopUpProperties -----------------------------------------------------------

void PopUpProperties::describe(ComponentFields& f) {
    // `scale` is left out on purpose: every pop-up gets the same slight enlargement.
    f.field("rect", &PopUpProperties::rect)
        .field("dataController", &PopUpProperties::dataController)
        .field("musicController", &PopUpProperties::musicController)
        .method("OpenMe", static_cast<void (PopUpProperties::*)()>(&PopUpProperties::OpenMe))
        .method("EndEvent", &PopUpProperties::EndEvent)
        .method("CloseMe", &PopUpProperties::CloseMe);
}

// The two controllers are fetched on every call, even with setRect false or when no rectangle is
// found.
void PopUpProperties::SetRect(bool setRect) {
    if (setRect) {
        RectTransform* r = rect.get();
        if (!r) r = getComponent<RectTransform>();
        if (r) {
            r->gameObject()->setLocalScale({scale.x, scale.y, 0});
            // Anchors on the parent's corners with zero offsets make the rectangle follow the
            // parent's size. The centred pivot spreads the 1.005 scale evenly: over a parent 1000
            // units wide the pop-up reaches 2.5 units past each side.
            r->anchorMin = {0, 0};
            r->anchorMax = {1, 1};
            r->pivot = {0.5f, 0.5f};
            r->anchoredPosition = {0, 0};
            r->setOffsetMin({0, 0});
            r->setOffsetMax({0, 0});
            r->gameObject()->setLocalPosition({0, 0, 0});
        } else {
            log::error("pop-up \"" + name() + "\" has no rectangle to stretch over its parent");
        }
    }
    // Replaces whatever the template had in these two fields with the instances now running.
    dataController = Datacontroller::instance;
    musicController = MusicController::instance;
}

void PopUpProperties::OpenMe() {
    GameObject* o = gameObject();
    // Has to be read before setActive, or every opening would look like a repeated one and the
    // animation would never play.
    const bool wasShown = o->activeSelf();
    o->setActive(true);
    // Ease in when it appears; a pop-up asked to open while shown stays as it is.
    if (wasShown) return;
    if (ClipAnimator* anim = getComponent<ClipAnimator>(); anim && anim->hasState(kOpenAnimation))
        anim->play(kOpenAnimation, 0);
}
// The text is dropped here; a pop-up that needs it overrides this overload. The call to the plain
// OpenMe is virtual, so a pop-up that overrides just that one is still opened its own way.
void PopUpProperties::OpenMe(const std::string&) {
    OpenMe();
}
void PopUpProperties::OpenMe(int) {
    OpenMe();
}
// Goes through the virtual CloseMe, so the closing work of a derived pop-up runs here too.
void PopUpProperties::EndEvent() {
    CloseMe();
}
// The object is hidden, not destroyed, so the reference held by UIProperties stays valid and the
// next opening needs no load.
void PopUpProperties::CloseMe() {
    gameObject()->setActive(false);
}
// Stays silent when there is neither an own controller nor a running one.
void PopUpProperties::ClickSound() const {
    if (MusicController* music = musicController ? musicController.get() : MusicController::instance)
        music->SoundClickButton();
}

// --- WarningInterNetPanel ------------------------------------------------------

void WarningInterNetPanel::describe(ComponentFields& f) {
    PopUpProperties::describe(f);
}

void WarningInterNetPanel::CloseMe() {
    PopUpProperties::CloseMe();
    ClickSound();
}

// --- TextNeedTranslate ---------------------------------------------------------

void TextNeedTranslate::describe(ComponentFields& f) {
    f.field("text", &TextNeedTranslate::text)
        .field("textMesh", &TextNeedTranslate::textMesh)
        .field("textMeshNormal", &TextNeedTranslate::textMeshNormal)
        .field("localize", &TextNeedTranslate::localize);
}

// A Localize component takes precedence and receives the term itself. Without one the translation
// is looked up once and written as plain text; with neither component nothing happens.
void TextNeedTranslate::SetTerm(const std::string& term) {
    if (Localize* l = localize.get()) {
        l->setTerm(term);
    } else if (Text* t = text.get()) {
        t->text = localization().term(term);
    }
}

void TextNeedTranslate::SetTermWithNumber(const std::string& term, int number) {
    SetTerm(term);
    Text* t = text.get();
    // The term is already set at this point; only the number has nowhere to go.
    if (!t) return;
    const std::string value = std::to_string(number);
    std::string& s = t->text;
    // The search goes on behind the inserted digits, because the number may be longer or shorter
    // than the placeholder. With "xx of xx" and 12 the first hit is at 0, the next search starts
    // at 2 and finds the second at 6, giving "12 of 12".
    for (size_t at = s.find("xx"); at != std::string::npos; at = s.find("xx", at + value.size()))
        s.replace(at, 2, value);
}

// --- UIProperties --------------------------------------------------------------

namespace {

// Template names below "PopUps/". They also serve as keys in brokenPopUps_ and otherPopUps_, so
// one template must keep one spelling.
constexpr const char* kHelp = "HelpPopUp_0";
constexpr const char* kRemoveAds = "RemoveAdsPopUp_0";
constexpr const char* kSetting = "SettingPopUp_0";
constexpr const char* kSelectLevel = "SelectLevel_0";
constexpr const char* kRating = "Ratingpanel_0";
constexpr const char* kWarning = "WarningInterNetPanel_0";

}  // namespace

// selectLevel, settingPanel and removeAdsPopup are filled at run time only; their
// classes live with their own panels, so they are not listed here.
void UIProperties::describe(ComponentFields& f) {
    f.field("warningInternetPanel", &UIProperties::warningInternetPanel)
        .field("ratePanel", &UIProperties::ratePanel)
        .field("parentPopUp", &UIProperties::parentPopUp)
        .field("typeScreen", &UIProperties::typeScreen)
        .field("cam", &UIProperties::cam)
        .field("canvasScaler", &UIProperties::canvasScaler)
        .field("helpPanel", &UIProperties::helpPanel)
        .method("ShowHelpPanel", &UIProperties::ShowHelpPanel)
        .method("ShowRemoveAdsPanel", &UIProperties::ShowRemoveAdsPanel)
        .method("ShowSettingPanel", &UIProperties::ShowSettingPanel)
        .method("ShowRatePanel", &UIProperties::ShowRatePanel)
        .method("ShowWarningInternetPanel", &UIProperties::ShowWarningInternetPanel);
}

// Returns null when the template does not load or holds no component of type T, so callers test
// the result. The field is written only once the component is found; a failure leaves it empty.
template <class T>
T* UIProperties::ensurePopUp(Ref<T>& field, const char* templateName) {
    if (T* existing = field.get()) return existing;
    // A broken template is reported once per scene, not on every frame that asks for it.
    if (brokenPopUps_.count(templateName)) return nullptr;
    const std::string path = std::string("PopUps/") + templateName;
    const LoadResult& loaded = resources().loadTemplate(path);
    if (!loaded.root) {
        log::error("pop-up \"" + path + "\": " +
                   (loaded.missing || loaded.errors.empty() ? "no such template" : loaded.errors.front()));
        brokenPopUps_.insert(templateName);
        return nullptr;
    }
    GameObject* parent = parentPopUp.get();
    if (!parent)
        log::error(name() + ": no pop-up parent set; \"" + path + "\" is created outside any canvas");
    Scene& scene = *gameObject()->scene();
    GameObject* created = instantiate(*loaded.root, scene, parent);
    if (!created) return nullptr;
    // The root is tried first, so a component there wins over one deeper in the template.
    T* popUp = created->getComponent<T>();
    if (!popUp) popUp = created->getComponentInChildren<T>(true);
    if (!popUp) {
        log::error("pop-up \"" + path + "\" carries no pop-up component of the expected kind; removed");
        brokenPopUps_.insert(templateName);
        // Without its component the object could be neither opened nor closed, so it is taken out
        // of the scene again. Remembering the name keeps later requests from building it anew.
        scene.destroy(created);
        return nullptr;
    }
    field = popUp;
    popUp->SetRect(true);
    // Hidden until asked for, so its first opening eases in like every later one.
    popUp->gameObject()->setActive(false);
    return popUp;
}

// operator[] adds an empty reference on the first request, which ensurePopUp then fills. After a
// failure the empty entry remains, so whoever walks the map must expect null.
PopUpProperties* UIProperties::ensureUntypedPopUp(const char* templateName) {
    return ensurePopUp(otherPopUps_[templateName], templateName);
}

// Classes the screen by width over height and keeps the result in typeScreen. For example, 1080 by
// 2520 is about 0.43 and gives -1, 1080 by 2340 about 0.46 gives 0, 1080 by 1920 about 0.56 gives
// 1, and 1536 by 2048 at 0.75 gives 2.
int UIProperties::CheckScreen() {
    const Screen screen = Camera::currentScreen();
    const float r = static_cast<float>(screen.width) / static_cast<float>(screen.height);
    if (r <= 0.45f)
        typeScreen = -1;
    else if (r <= 0.5f)
        typeScreen = 0;
    else if (r <= 0.6f)
        typeScreen = 1;
    else
        typeScreen = 2;
    return typeScreen;
}

void UIProperties::SetCanvas() {
    cam = Camera::main();
    if (GameObject* parent = parentPopUp.get()) {
        CanvasScaler* scaler = parent->getComponent<CanvasScaler>();
        // The scaler may sit on the pop-up parent or above it. With no parent set, canvasScaler
        // keeps what it held before.
        if (!scaler) scaler = parent->getComponentInParent<CanvasScaler>();
        canvasScaler = scaler;
    }
    if (!cam) log::error(name() + ": no camera to fit to the screen");
    if (!canvasScaler) log::error(name() + ": the pop-up parent has no canvas scaler to fit to the screen");
    const int screen = CheckScreen();
    float size = 0, match = 0;
    // Types -1 and 0, the narrow screens, share one setting. A 1080 by 2340 screen gets 7.7 and
    // 0.2, a 1080 by 1920 one gets 6.4 and 0.5.
    if (screen <= 0) {
        size = 7.7f;
        match = 0.2f;
    } else {
        size = 6.4f;
        match = screen == 1 ? 0.5f : 1.0f;
    }
    if (Camera* c = cam.get()) c->orthographicSize = size;
    if (CanvasScaler* s = canvasScaler.get()) s->matchWidthOrHeight = match;
}

void UIProperties::ShowHelpPanel() {
    if (HelpPanel* p = ensurePopUp(helpPanel, kHelp)) p->OpenMe();
}

// Opened through the base class, since the concrete type is only declared here; the virtual OpenMe
// still reaches an override.
void UIProperties::ShowRemoveAdsPanel() {
    if (PopUpProperties* p = ensureUntypedPopUp(kRemoveAds)) p->OpenMe();
}

void UIProperties::ShowSettingPanel() {
    if (SettingPopUp* p = ensurePopUp(settingPanel, kSetting)) p->OpenMe();
}

void UIProperties::ShowSelectLevel() {
    if (ManagerLevel* p = ensurePopUp(selectLevel, kSelectLevel)) p->gameObject()->setActive(false);
}

// Front means the highest sibling index, which can only be compared between pop-ups under the same
// parent. A pop-up inside a hidden parent does not count. False tells the caller that nothing was
// closed.
bool UIProperties::CloseTopPopUp() {
    std::vector<PopUpProperties*> made = {helpPanel.get(), settingPanel.get(), selectLevel.get(),
                                          ratePanel.get(), warningInternetPanel.get()};
    for (auto& [templateName, popUp] : otherPopUps_) made.push_back(popUp.get());
    PopUpProperties* top = nullptr;
    for (PopUpProperties* p : made) {
        if (!p || !p->gameObject()->activeInHierarchy()) continue;
        if (!top || p->gameObject()->siblingIndex() > top->gameObject()->siblingIndex()) top = p;
    }
    if (top) top->CloseMe();
    return top != nullptr;
}

// The stars are drawn on each call, also when the panel was already open.
void UIProperties::ShowRatePanel() {
    if (RatingManager* p = ensurePopUp(ratePanel, kRating)) {
        p->OpenMe();
        p->DisplayStar();
    }
}

bool UIProperties::CheckInterNet() {
    return !Device::isNetworkReachable();
}

void UIProperties::ShowWarningInternetPanel() {
    if (WarningInterNetPanel* p = ensurePopUp(warningInternetPanel, kWarning)) {
        p->OpenMe();
        // Pop-ups created later would otherwise lie above the warning. As the last sibling it is
        // also the one CloseTopPopUp picks first.
        p->gameObject()->setAsLastSibling();
    }
}

void UIProperties::ActiveRunTimeWarningInternet() {
    if (DataParam::warningInternetRunTime && !Device::isNetworkReachable()) ShowWarningInternetPanel();
}

}  // namespace ink

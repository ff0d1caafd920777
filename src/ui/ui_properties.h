// The panel framework: UIProperties (base of both scene controllers: camera and
// canvas fitting, the shared pop-ups), PopUpProperties (base of every pop-up),
// TextNeedTranslate (a translated label carrying a number) and the no-internet warning.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class Camera;
class CanvasScaler;
class RectTransform;
class Text;
class Localize;
class Datacontroller;
class MusicController;
class ManagerLevel;
class WarningInterNetPanel;
class RatingManager;
class SettingPopUp;
class RemoveAdsPopUp;
class HelpPanel;

class PopUpProperties : public Component {
  public:
    Vec2 scale{1.005f, 1.005f};
    Ref<RectTransform> rect;
    Ref<Datacontroller> dataController;
    Ref<MusicController> musicController;

    // Played by OpenMe when the pop-up appears, if its template has a clip animator with it.
    static constexpr const char* kOpenAnimation = "PopUpOn";

    static void describe(ComponentFields& f);

    void SetRect(bool setRect);
    virtual void OpenMe();
    virtual void OpenMe(const std::string& desText);
    virtual void OpenMe(int index);
    virtual void EndEvent();
    virtual void CloseMe();

  protected:
    // Through the pop-up's own music controller, else the running one.
    void ClickSound() const;
};

class WarningInterNetPanel : public PopUpProperties {
  public:
    static void describe(ComponentFields& f);
    void CloseMe() override;
};

class TextNeedTranslate : public Component {
  public:
    Ref<Text> text;
    Ref<GameObject> textMesh, textMeshNormal;  // alternative labels kept with the object; unused
    Ref<Localize> localize;

    static void describe(ComponentFields& f);
    // Sets the label's term, then replaces "xx" in the translated text with the number.
    void SetTermWithNumber(const std::string& term, int number);
    void SetTerm(const std::string& term);
};

class UIProperties : public Component {
  public:
    Ref<ManagerLevel> selectLevel;
    Ref<WarningInterNetPanel> warningInternetPanel;
    Ref<RatingManager> ratePanel;
    Ref<GameObject> parentPopUp;
    Ref<SettingPopUp> settingPanel;
    int typeScreen = 0;
    Ref<Camera> cam;
    Ref<CanvasScaler> canvasScaler;
    Ref<RemoveAdsPopUp> removeAdsPopup;
    Ref<HelpPanel> helpPanel;

    static void describe(ComponentFields& f);

    void SetCanvas();
    int CheckScreen();
    void ShowHelpPanel();
    void ShowRemoveAdsPanel();
    void ShowSettingPanel();
    void ShowSelectLevel();
    void ShowRatePanel();
    bool CheckInterNet();
    void ShowWarningInternetPanel();
    void ActiveRunTimeWarningInternet();
    // The back key: closes the pop-up in front, if one of this scene's pop-ups is shown.
    bool CloseTopPopUp();

  private:
    // Loads "PopUps/" + name once per scene, under parentPopUp, stretched over it.
    template <class T>
    T* ensurePopUp(Ref<T>& field, const char* templateName);
    // Pop-ups whose own classes this base does not know: kept by template name.
    PopUpProperties* ensureUntypedPopUp(const char* templateName);
    std::map<std::string, Ref<PopUpProperties>> otherPopUps_;
    std::set<std::string, std::less<>> brokenPopUps_;
};

}  // namespace ink

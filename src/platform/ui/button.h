// Controls the player presses. Selectable is the common part: interactable,
// pressed and dimmed looks (applied to the control's whole subtree by the
// canvas) and selection; Button fires its onClick on a release over itself.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/method_call.h"
#include "platform/core/registry.h"

namespace ink {

class Selectable : public Component {
  public:
    bool interactable = true;
    Color pressedTint{0.86f, 0.86f, 0.86f, 1};
    float pressedScale = 0.94f;
    Color disabledTint{0.86f, 0.86f, 0.86f, 1};
    float disabledSaturation = 0.15f;  // dimmed controls lose most of their colour

    static void describe(ComponentFields& f);

    // The look the canvas gives this control's subtree now.
    Color lookTint(bool groupInteractable = true) const;
    float lookScale() const;

    bool isPressed() const { return pressed_; }

    // --- called by the event system
    // Held down (`over` false while the finger has slid off it).
    void setPressed(bool pressed, bool over = true);
    virtual void onPointerDown() {}  // pressed, after it became the selected control
    virtual void onSelect() {}
    virtual void onDeselect() {}
    // Each frame while selected, before the game runs (input fields type here).
    virtual void whileSelected() {}

  private:
    float visualScaleAt(double now) const;
    bool pressed_ = false;
    bool over_ = false;
    float fromScale_ = 1;
    double changedAt_ = -1;
};

class Button : public Selectable {
  public:
    std::vector<MethodCall> onClick;

    static void describe(ComponentFields& f);

    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }
    // Runs the template's calls, then the code listeners (the event system's release does this).
    void click();

  private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace ink

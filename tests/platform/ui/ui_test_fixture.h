// A running engine with a 1080 x 1920 screen and helpers to build interface
// objects in code and to touch the screen.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_components.h"

namespace ink::uitest {

class UiTest : public ::testing::Test {
  protected:
    UiTest() {
        registerUiComponents();
        engine.screen = {1080, 1920, 160};
    }

    Scene& scene() { return engine.scene(); }
    EventSystem& events() { return EventSystem::of(scene()); }

    // A canvas whose units equal the screen's pixels.
    GameObject* makeCanvas() {
        GameObject* o = scene().createObject("Canvas");
        o->addComponent<RectTransform>();
        o->addComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
        o->addComponent<Canvas>();
        return o;
    }

    // A rectangle of `size` centred at `center` (canvas units from the parent's bottom left).
    GameObject* makeRect(GameObject* parent, const std::string& name, Vec2 center, Vec2 size) {
        GameObject* o = scene().createObject(name, parent);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return o;
    }

    Button* makeButton(GameObject* parent, const std::string& name, Vec2 center, Vec2 size = {300, 150}) {
        GameObject* o = makeRect(parent, name, center, size);
        o->addComponent<Image>();
        return o->addComponent<Button>();
    }

    void frame() { engine.frame(1.0f / 60.0f); }
    void down(Vec2 p) { push(InputEvent::Kind::PointerDown, p); }
    void moveTo(Vec2 p) { push(InputEvent::Kind::PointerMove, p); }
    void up(Vec2 p) { push(InputEvent::Kind::PointerUp, p); }
    void key(int k) {
        engine.input.push({InputEvent::Kind::KeyDown, {}, k});
        engine.input.push({InputEvent::Kind::KeyUp, {}, k});
    }
    void tap(Vec2 p) {
        down(p);
        up(p);
    }

    Engine engine;

  private:
    // Each pointer event gets its own frame, as a finger would.
    void push(InputEvent::Kind kind, Vec2 p) {
        engine.input.push({kind, p, 0});
        frame();
    }
};

}  // namespace ink::uitest

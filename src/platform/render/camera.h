// The orthographic camera: what part of the world the screen shows, and the
// conversions between world units and screen pixels (origin bottom left, as
// touches report them). The camera looks from its object's position.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/draw_list.h"

namespace ink {

class Camera : public Component {
  public:
    float orthographicSize = 5;  // half the visible height, world units
    Color backgroundColor{0.96f, 0.94f, 0.89f, 1};

    // The first live camera of the running scene; nullptr when there is none.
    static Camera* main();
    static Camera* firstLiveIn(const Scene& scene);

    // World units per screen; the running engine's screen unless one is given.
    Vec2 worldToScreenPoint(Vec2 world) const { return worldToScreenPoint(world, currentScreen()); }
    Vec2 screenToWorldPoint(Vec2 screen) const { return screenToWorldPoint(screen, currentScreen()); }
    Vec2 worldToScreenPoint(Vec2 world, const Screen& screen) const;
    Vec2 screenToWorldPoint(Vec2 screen, const Screen& on) const;
    float pixelsPerUnit(const Screen& screen) const;
    // World units to draw-list pixels (origin top left, y down).
    RenderView renderView(const Screen& screen) const;

    void onEnable() override;
    void onDisable() override;
    ~Camera() override;
    static void describe(ComponentFields& f);

    // The running engine's screen, or the default one without an engine.
    static Screen currentScreen();

  private:
    bool listed_ = false;
};

}  // namespace ink

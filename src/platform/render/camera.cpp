/*
 * Keeps a list of enabled cameras and converts between world units and pixels from a camera's
 * position and half height. The conversions share pixelsPerUnit, so points, touches and the render
 * view agree on scale. Cameras join and leave the list through onEnable and onDisable, with
 * `listed_` keeping the two in step.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/registry.h"

namespace ink {

namespace {
std::vector<Camera*>& cameras() {
    static std::vector<Camera*> list;
    return list;
}
}  // namespace

Camera* Camera::main() {
    return Engine::exists() ? firstLiveIn(Engine::current().scene()) : nullptr;
}

Camera* Camera::firstLiveIn(const Scene& scene) {
    // Enabling order decides: the earliest enabled live camera of the scene wins.
    for (Camera* c : cameras())
        if (c->isLive() && c->gameObject()->scene() == &scene) return c;
    return nullptr;
}

Screen Camera::currentScreen() {
    return Engine::exists() ? Engine::current().screen : Screen{};
}

float Camera::pixelsPerUnit(const Screen& screen) const {
    // Twice the half height is the visible height: 600 pixels at size 5 give 60 pixels per unit.
    // The floor keeps a zero or negative size from breaking the division.
    return static_cast<float>(screen.height) / (2 * std::max(orthographicSize, 1e-4f));
}

Vec2 Camera::worldToScreenPoint(Vec2 world, const Screen& screen) const {
    Vec2 eye = gameObject()->position().xy();
    Vec2 half{screen.width * 0.5f, screen.height * 0.5f};
    return half + (world - eye) * pixelsPerUnit(screen);
}

Vec2 Camera::screenToWorldPoint(Vec2 point, const Screen& screen) const {
    Vec2 eye = gameObject()->position().xy();
    Vec2 half{screen.width * 0.5f, screen.height * 0.5f};
    return eye + (point - half) / pixelsPerUnit(screen);
}

RenderView Camera::renderView(const Screen& screen) const {
    float ppu = pixelsPerUnit(screen);
    Vec2 eye = gameObject()->position().xy();
    RenderView view;
    view.pixelsPerUnit = ppu;
    view.width = screen.width;
    view.height = screen.height;
    // Screen pixels with y flipped: the draw list's origin is the top left.
    view.worldToPixels.m[0][0] = ppu;
    view.worldToPixels.m[1][1] = -ppu;
    // Puts the camera's position at the middle of the screen; eye.y is added because y is flipped.
    view.worldToPixels.t = {screen.width * 0.5f - eye.x * ppu, screen.height * 0.5f + eye.y * ppu, 0};
    return view;
}

void Camera::onEnable() {
    if (listed_) return;
    cameras().push_back(this);
    listed_ = true;
}

void Camera::onDisable() {
    if (!listed_) return;
    std::erase(cameras(), this);
    listed_ = false;
}

Camera::~Camera() {
    // A camera destroyed while still enabled would leave a dangling pointer in the list.
    if (listed_) std::erase(cameras(), this);
}

void Camera::describe(ComponentFields& f) {
    f.field("orthographicSize", &Camera::orthographicSize);
    f.field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace ink

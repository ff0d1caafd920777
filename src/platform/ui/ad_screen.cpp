/*
 * Puts the ads of two kits on screen and turns touches into closing them. Each frame update()
 * advances both kits, then decides who owns the pointer and whether a press closes the ad; draw()
 * shows the mediation kit's ad, else the app-open card, else the banner. Both take the kits in the
 * same order, so the ad that is seen is the one that closes. Positions come from one layout unit
 * and are shared by drawing and hit testing, and the larger shapes are cached until their size or
 * colour changes.
 */
#include "platform/ui/ad_screen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/vector_art.h"
#include "platform/services/ad_kit.h"

namespace ink {

namespace {

constexpr Color kBackdrop{0.09f, 0.11f, 0.17f, 1};
constexpr Color kCard{0.97f, 0.95f, 0.89f, 1};  // the game's paper
constexpr Color kInk{0.08f, 0.09f, 0.16f, 1};
constexpr Color kAccent{0.98f, 0.55f, 0.24f, 1};
constexpr Color kMuted{1, 1, 1, 0.7f};

// The unit of the layout: the shorter side over the phone's 540 px, so ads keep their
// proportions on any window.
float unitOf(int width, int height) {
    // The tighter of the two sides decides, so the 540 by 960 layout fits: 1080x1920 gives 2, and
    // 1920x1080 gives 1.125 from its height. Below 0.5 the unit stops shrinking to keep text
    // legible.
    return std::max(0.5f, std::min(width / 540.0f, height / 960.0f));
}

std::vector<Vec2> roundedRect(PixelRect r, float radius) {
    // A radius over half a side would make the corner arcs cross, so it is capped; a large one
    // gives a pill shape.
    radius = std::min({radius, r.w / 2, r.h / 2});
    std::vector<Vec2> outline;
    // The order matters: top right, top left, bottom left, bottom right, matching the quarter
    // turns that start at 0, 90, 180 and 270 degrees. Out of order, the outline would cross
    // itself.
    const Vec2 centres[] = {{r.x + r.w - radius, r.y + radius},
                            {r.x + radius, r.y + radius},
                            {r.x + radius, r.y + r.h - radius},
                            {r.x + r.w - radius, r.y + r.h - radius}};
    constexpr int kSteps = 6;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= kSteps; ++i) {
            // Seven points per corner, both ends included. The sine is subtracted below because y
            // grows downward: corner 0 runs from the right edge at 0 degrees to the top edge at
            // 90.
            float a = (corner * 90.0f + 90.0f * i / kSteps) * 3.14159265f / 180.0f;
            outline.push_back(
                {centres[corner].x + radius * std::cos(a), centres[corner].y - radius * std::sin(a)});
        }
    return outline;
}

void fill(SmoothMesh& out, const std::vector<Vec2>& outline, Color color) {
    fillPolygon(out, outline, [color](Vec2) { return color; });
}

void fillRect(SmoothMesh& out, PixelRect r, float radius, Color color) {
    fill(out, roundedRect(r, radius), color);
}

void fillCircle(SmoothMesh& out, Vec2 centre, float radius, Color color) {
    std::vector<Vec2> outline;
    constexpr int kSteps = 28;
    for (int i = 0; i < kSteps; ++i) {
        float a = 2 * 3.14159265f * i / kSteps;
        outline.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    fill(out, outline, color);
}

void label(DrawList& out, const std::string& text, PixelRect box, float size, Color color,
           bool bold = false) {
    TextStyle style;
    style.sizePx = size;
    style.color = color;
    style.bold = bold;
    out.text(text, box, style);
}

// A friendly inkling under a roof of ink, a spiked rock bouncing off it: the game's
// promise in one picture.
void addPromise(SmoothMesh& out, Vec2 centre, float u) {
    std::vector<StrokePoint> line;
    // An arch 260 units wide whose middle stands 70 units above its ends. The stroke's size falls
    // from 10 to 6 units along the way, like a pen lifting.
    for (int i = 0; i <= 20; ++i) {
        float t = i / 20.0f;
        line.push_back(
            {{centre.x - 130 * u + 260 * u * t, centre.y - 20 * u - 70 * u * std::sin(t * 3.14159f)},
             (10 - 4 * t) * u,
             kInk});
    }
    strokePolyline(out, line, {});
    Vec2 body{centre.x, centre.y + 40 * u};
    fillCircle(out, body, 44 * u, {0.62f, 0.88f, 0.76f, 1});
    fillCircle(out, {body.x - 15 * u, body.y - 8 * u}, 11 * u, {1, 1, 1, 1});
    fillCircle(out, {body.x + 15 * u, body.y - 8 * u}, 11 * u, {1, 1, 1, 1});
    // The pupils sit 2 units right and 1 unit down from the centres of the eyes, which gives the
    // face its glance.
    fillCircle(out, {body.x - 13 * u, body.y - 7 * u}, 5.5f * u, kInk);
    fillCircle(out, {body.x + 17 * u, body.y - 7 * u}, 5.5f * u, kInk);
    fillCircle(out, {body.x, body.y + 16 * u}, 5 * u, {0.85f, 0.42f, 0.38f, 1});
    Vec2 rock{centre.x + 70 * u, centre.y - 150 * u};
    std::vector<Vec2> spikes;
    for (int i = 0; i < 16; ++i) {
        float a = 2 * 3.14159265f * i / 16;
        // Sixteen points alternate between radius 32 and 20, which makes eight spikes.
        float r = (i % 2 ? 20.0f : 32.0f) * u;
        spikes.push_back({rock.x + r * std::cos(a), rock.y + r * std::sin(a)});
    }
    fill(out, spikes, {0.86f, 0.27f, 0.2f, 1});
}

}  // namespace

// The house ad's layout, in pixels of a screen of this size.
struct AdScreen::CardLayout {
    // One layout unit in pixels, then the screen's size. They are declared first because the
    // constructor body works out the rectangles from them.
    float u, w, h;
    PixelRect card, play, badge;
    CardLayout(int width, int height)
        : u(unitOf(width, height)), w(static_cast<float>(width)), h(static_cast<float>(height)) {
        // The card sits 30 units above the middle, leaving room below for the reward note. At
        // 540x960 the unit is 1, the card starts at (40, 150) and the play button at (110, 640),
        // 320 wide and 70 high.
        card = {w / 2 - 230 * u, h / 2 - 330 * u, 460 * u, 600 * u};
        play = {card.x + 70 * u, card.y + card.h - 110 * u, card.w - 140 * u, 70 * u};
        badge = {18 * u, 24 * u, 44 * u, 26 * u};
    }
};

// Used for both drawing and hit testing, so the visible button and its touch area stay the same.
// At 540x960 it is 56 pixels square at (466, 18).
PixelRect AdScreen::closeButtonRect(int width, int height) {
    float u = unitOf(width, height);
    float size = 56 * u;  // well over the 9 mm a finger needs on a phone
    return {width - size - 18 * u, 18 * u, size, size};
}

void AdScreen::describe(ComponentFields& f) {
    Drawable::describe(f);
}

void AdScreen::awake() {
    // The first screen to wake claims the role. One that woke while another was serving does not
    // take over later, since the claim is made only here.
    if (!serving_) serving_ = this;
}

void AdScreen::onDestroy() {
    if (serving_ == this) {
        serving_ = nullptr;
        // Once this screen is gone its update() no longer runs to let go of the pointer, so a hold
        // left set would keep the game from getting touches.
        Engine::current().input.pointerHeldByOverlay = false;
    }
}

void AdScreen::update() {
    if (!serving()) return;
    Engine& engine = Engine::current();
    // Unscaled time keeps the countdowns running while the game's clock is slowed or paused.
    double real = engine.time.unscaledDeltaTime;
    AdMediationKit& mediation = AdMediationKit::instance();
    AppOpenAdKit& appOpen = AppOpenAdKit::instance();
    mediation.update(real);
    appOpen.update(real);

    const std::optional<ShownAd>& shown = mediation.shown() ? mediation.shown() : appOpen.shown();
    Input& input = engine.input;
    input.pointerHeldByOverlay = shown.has_value() || closePressed_;
    if (!shown) {
        // The pointer stays held until the touch that closed the ad lifts.
        if (closePressed_ && input.rawTouchCount() == 0) closePressed_ = false;
        input.pointerHeldByOverlay = closePressed_;
        return;
    }
    if (input.rawTouchCount() == 0) return;
    Touch touch = input.rawTouch();
    // Touches count y from the bottom and the rectangles from the top. On a screen 960 high, a
    // touch at y 914 becomes 46, the middle of the close button.
    Vec2 p{touch.position.x, engine.screen.height - touch.position.y};
    auto inside = [p](const PixelRect& r) {
        return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
    };
    // Once the ad may close, its own button ("Continue", "Play free") closes it too.
    bool onClose = inside(closeButtonRect(engine.screen.width, engine.screen.height)) ||
                   inside(CardLayout(engine.screen.width, engine.screen.height).play);
    // Whether a press counts is settled when it begins: one that starts before the ad may close
    // does not close it, even if the wait ends before the finger lifts. The finger must also lift
    // over one of the two buttons, so sliding off cancels.
    if (touch.phase == TouchPhase::Began) closePressed_ = onClose && shown->closable();
    if (touch.phase == TouchPhase::Ended && closePressed_ && onClose) {
        if (mediation.shown())
            mediation.closeShown();
        else
            appOpen.closeShown();
    }
}

void AdScreen::draw(DrawList& out, const RenderView& view) {
    if (!serving()) return;
    // A full-screen ad replaces the banner, which is drawn only when neither kit has an ad up.
    const std::optional<ShownAd>& inline_ = AdMediationKit::instance().shown();
    const std::optional<ShownAd>& card = AppOpenAdKit::instance().shown();
    if (inline_)
        drawFullScreen(out, *inline_, view.width, view.height);
    else if (card)
        drawFullScreen(out, *card, view.width, view.height);
    else
        drawBanner(out, view.width, view.height);
}

// The shapes of an ad screen change only with the screen's size: tessellated once per size.
const SmoothMesh& AdScreen::cardShapes(int width, int height) {
    if (card_.width == width && card_.height == height) return card_.mesh;
    // Starts from an empty mesh, or the shapes of the old size would remain under the new ones.
    // The returned reference holds the new shapes after the next change of size.
    card_ = {width, height, {}, {}};
    CardLayout l(width, height);
    // Filled from back to front, since later shapes cover earlier ones: backdrop, card, picture,
    // play button, badge.
    fillRect(card_.mesh, {0, 0, l.w, l.h}, 0, kBackdrop);
    fillRect(card_.mesh, l.card, 28 * l.u, kCard);
    addPromise(card_.mesh, {l.card.x + l.card.w / 2, l.card.y + 330 * l.u}, l.u);
    fillRect(card_.mesh, l.play, 35 * l.u, kAccent);
    fillRect(card_.mesh, l.badge, 6 * l.u, {1, 1, 1, 0.18f});
    return card_.mesh;
}

void AdScreen::drawFullScreen(DrawList& out, const ShownAd& ad, int width, int height) {
    CardLayout l(width, height);
    const float u = l.u;
    // The backdrop is opaque: what the game drew beneath would only cost time.
    out.coverScreen();
    drawSmoothMesh(out, cardShapes(width, height), Affine{});
    PixelRect close = closeButtonRect(width, height);
    // Kept out of the cached mesh because its opacity changes when the ad becomes closable, from a
    // faint disc to a nearly solid one.
    SmoothMesh button;
    fillCircle(button, {close.x + close.w / 2, close.y + close.h / 2}, close.w / 2,
               {1, 1, 1, ad.closable() ? 0.92f : 0.18f});
    drawSmoothMesh(out, button, Affine{});

    label(out, "Inkguard", {l.card.x, l.card.y + 40 * u, l.card.w, 60 * u}, 46 * u, kInk, true);
    label(out, "Draw one line. Save everyone.", {l.card.x, l.card.y + 100 * u, l.card.w, 40 * u}, 22 * u,
          {0.3f, 0.32f, 0.4f, 1});
    const char* call = ad.format == AdFormat::AppOpen ? "Continue" : "Play free";
    label(out, call, l.play, 28 * u, {1, 1, 1, 1}, true);
    label(out, "Ad", l.badge, 15 * u, kMuted, true);
    if (ad.format == AdFormat::RewardedVideo) {
        // Rounded up, so 4.2 seconds left reads 5 and the count does not show 0 while time
        // remains.
        std::string left = std::to_string(int(std::ceil(ad.secondsLeft())));
        // Three cases in order: the reward is earned, the ad may close but the reward would be
        // lost, or it cannot close yet.
        std::string note = ad.secondsLeft() <= 0 ? "Reward earned"
                           : ad.closable()       ? "Reward in " + left + " s \u00b7 closing now forfeits it"
                                                 : "Reward in " + left + " s";
        label(out, note, {0, l.card.y + l.card.h + 24 * u, l.w, 36 * u}, 22 * u, kMuted, true);
    }
    // The same disc carries the countdown until closing is allowed, then the cross. With
    // closableAfter at 5 and 1.3 seconds elapsed it shows 4.
    if (ad.closable())
        label(out, "\u2715", close, 28 * u, kInk, true);
    else
        label(out, std::to_string(int(std::ceil(ad.closableAfter - ad.elapsed))), close, 24 * u, {1, 1, 1, 1},
              true);
}

void AdScreen::drawBanner(DrawList& out, int width, int height) {
    const BannerState& banner = AdMediationKit::instance().banner();
    if (!banner.visible) return;
    float u = unitOf(width, height);
    float stripH = 40 * u;
    float w = static_cast<float>(width);
    PixelRect strip{0, height - stripH, w, stripH};
    // At 540x960 the strip is the bottom 40 pixels, the inner panel runs from x 90 to 450 and the
    // tag starts at 412. The text box below ends at 406, just short of the tag.
    PixelRect inner{w / 2 - 180 * u, strip.y + 5 * u, 360 * u, stripH - 10 * u};
    PixelRect tag{inner.x + inner.w - 38 * u, inner.y + inner.h / 2 - 9 * u, 30 * u, 18 * u};
    // The colour is baked into the mesh, so it belongs to the cache test beside the size; without
    // it, a recoloured banner would keep its old background.
    Color background{banner.red, banner.green, banner.blue, banner.alpha};
    // Shown through the whole level: tessellated once per screen size and colour.
    if (banner_.width != width || banner_.height != height || banner_.color != background) {
        banner_ = {width, height, background, {}};
        fillRect(banner_.mesh, strip, 0, background);
        fillRect(banner_.mesh, inner, 10 * u, kCard);
        fillCircle(banner_.mesh, {inner.x + 20 * u, inner.y + inner.h / 2}, 10 * u, {0.62f, 0.88f, 0.76f, 1});
        fillRect(banner_.mesh, tag, 5 * u, {0, 0, 0, 0.12f});
    }
    drawSmoothMesh(out, banner_.mesh, Affine{});
    // Text is not part of the cached mesh and is added again on each draw, after the shapes so
    // that it lies on top.
    label(out, "Inkguard \u00b7 new puzzles weekly", {inner.x + 36 * u, inner.y, inner.w - 80 * u, inner.h},
          15 * u, kInk, true);
    label(out, "Ad", tag, 11 * u, {0.3f, 0.3f, 0.35f, 1}, true);
}

}  // namespace ink

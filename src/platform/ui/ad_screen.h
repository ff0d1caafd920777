// AdScreen: what the local ad kits put on screen. It ticks both kits with real
// time, draws a full-screen ad (a house ad for the game with its countdown and, once
// allowed, a close button) or an app-open card over everything, and the banner as a
// strip at the bottom. While a full-screen ad is up it holds the pointer, so no
// touch reaches the game underneath.
#pragma once

#include "platform/render/draw_list.h"
#include "platform/render/smooth_mesh.h"

namespace ink {

struct ShownAd;

class AdScreen : public Drawable {
  public:
    AdScreen() {
        sortingLayer = "UI";
        orderInLayer = 1 << 20;
    }

    bool screenSpace() const override { return true; }
    void awake() override;
    void onDestroy() override;
    void update() override;
    void draw(DrawList& out, const RenderView& view) override;
    static void describe(ComponentFields& f);

    // Where the close button of the ad on screen sits (pixels, origin top left).
    static PixelRect closeButtonRect(int width, int height);

  private:
    void drawFullScreen(DrawList& out, const ShownAd& ad, int width, int height);
    void drawBanner(DrawList& out, int width, int height);
    struct CardLayout;
    const SmoothMesh& cardShapes(int width, int height);
    struct CachedShapes {
        int width = 0, height = 0;
        Color color;
        SmoothMesh mesh;
    };
    CachedShapes card_, banner_;
    bool closePressed_ = false;  // the touch that began on the close button
    // One screen serves the whole run; copies that come with a reloaded scene stay idle.
    static inline AdScreen* serving_ = nullptr;
    bool serving() const { return serving_ == this; }
};

}  // namespace ink

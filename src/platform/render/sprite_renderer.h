// SpriteRenderer: draws a piece of vector art (resources/Art/...) at its
// object's transform, tinted and optionally mirrored.
#pragma once

#include <string>

#include "platform/render/draw_list.h"
#include "platform/render/vector_art.h"

namespace ink {

class SpriteRenderer : public Drawable, public ColorTarget {
  public:
    std::string sprite;  // art resource path, "Art/Rock"; empty draws nothing
    bool flipX = false;
    bool flipY = false;

    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }
    // The art of `sprite`, loaded on first use; nullptr when missing or broken.
    const VectorArt* art();
    void draw(DrawList& out, const RenderView& view) override;
    static void describe(ComponentFields& f);

  private:
    Color color_{1, 1, 1, 1};
    std::string loaded_;
    const VectorArt* art_ = nullptr;
};

}  // namespace ink

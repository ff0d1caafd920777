/*
 * Draws one texture over the component's rectangle with the context's transform and shading, or
 * nothing while its id is 0.
 */
#include "platform/ui/raw_image.h"

#include "platform/render/texture.h"

namespace ink {

void RawImage::describe(ComponentFields& f) {
    UiGraphic::describe(f);
}

void RawImage::drawUi(DrawList& out, const UiDrawContext& ctx) {
    if (!texture) return;
    drawTexture(out, texture, ctx.toPixels, ctx.rect.min, ctx.rect.max, ctx.shade(color_));
}

}  // namespace ink

/*
 * Finds the vector art named by the component's path, keeps the pointer until the path changes,
 * and draws it through the object's world matrix.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/core/registry.h"

namespace ink {

const VectorArt* SpriteRenderer::art() {
    // The path is recorded before loading, so one that fails to load is tried once, not on every
    // draw.
    if (sprite != loaded_) {
        loaded_ = sprite;
        art_ = sprite.empty() ? nullptr : loadVectorArt(sprite);
    }
    return art_;
}

void SpriteRenderer::draw(DrawList& out, const RenderView& view) {
    const VectorArt* a = art();
    if (!a || color_.a <= 0) return;
    Affine flip;
    flip.m[0][0] = flipX ? -1.0f : 1.0f;
    flip.m[1][1] = flipY ? -1.0f : 1.0f;
    drawVectorArt(out, *a, view.worldToPixels * gameObject()->worldMatrix() * flip, color_);
}

void SpriteRenderer::describe(ComponentFields& f) {
    Drawable::describe(f);
    f.field("sprite", &SpriteRenderer::sprite);
    f.field("color", &SpriteRenderer::color_);
    f.field("flipX", &SpriteRenderer::flipX);
    f.field("flipY", &SpriteRenderer::flipY);
}

}  // namespace ink

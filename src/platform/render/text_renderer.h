// Text: the game's font (regular and bold, found by font_finder.h) on SDL_ttf, line
// breaking, measuring and rasterising for the backends, and TextRenderer for text
// placed in the world. Works without a window; the program checks the font at start.
#pragma once

#include <string>
#include <vector>

#include "platform/render/draw_list.h"

struct SDL_Surface;

namespace ink {

// Text at its object's position, in world units; it turns with nothing (always upright).
class TextRenderer : public Drawable, public ColorTarget {
  public:
    std::string text;
    float size = 0.5f;                                // font size, world units
    TextAlign alignment = TextAlign::Center;          // about the object's position, horizontally
    TextAlign verticalAlignment = TextAlign::Center;  // Start puts the text's top at the position
    bool bold = false;
    float width = 0;         // lines break at this width, world units; 0 never breaks
    float outlineWidth = 0;  // world units
    Color outlineColor{0, 0, 0, 1};

    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }
    void draw(DrawList& out, const RenderView& view) override;
    static void describe(ComponentFields& f);

  private:
    Color color_{0.11f, 0.13f, 0.2f, 1};
};

// Lines of `utf8` as they are drawn: broken at newlines and, above 0, at maxWidth pixels.
std::vector<std::string> breakTextLines(const std::string& utf8, const TextStyle& style, float maxWidth);

// The whole pixel sizes a style's text is drawn at: its font and its outline.
int fontPixels(float sizePx);
int outlinePixels(const TextStyle& style);

// The laid-out text as RGBA pixels with full alpha (the backend applies the colour's
// alpha), lines aligned by style.horizontal; the caller frees it. nullptr without a font.
SDL_Surface* rasterizeText(const std::string& utf8, const TextStyle& style, float maxWidth);

}  // namespace ink

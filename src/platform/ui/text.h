// Text: a label laid out in its rectangle (alignment, wrap, bold, outline),
// sized in canvas units so it scales with the interface. Labels are not touch
// targets unless asked, so a label on a button never hides the button.
#pragma once

#include <span>
#include <string>

#include "platform/services/localization.h"
#include "platform/ui/canvas.h"

namespace ink {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
std::span<const char* const> enumNames(TextAnchor);

class Text : public UiGraphic, public TextTarget {
  public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 40;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool wrap = true;
    float outline = 0;  // canvas units; 0 for none
    Color outlineColor{0, 0, 0, 1};
    bool bestFit = false;  // shrink (down to half size) until the text fits its rectangle

    // Drawn at the end of the text, blinking; input fields switch it on while typing.
    bool showCaret = false;

    static void describe(ComponentFields& f);
    void drawUi(DrawList& out, const UiDrawContext& ctx) override;
    // A sibling Localize writes its translation here.
    void setText(const std::string& value) override { text = value; }

    // Size the text needs in canvas units (`maxWidth` 0: one line).
    Vec2 preferredSize(float maxWidth = 0) const;

  private:
    TextStyle styleFor(const UiDrawContext& ctx, float sizePx) const;
    float fittedSizePx(const TextStyle& style, const PixelRect& box);
    // Best-fit results are kept until the text or its box changes.
    std::string fitText_;
    float fitBoxW_ = -1, fitBoxH_ = -1, fitWanted_ = -1, fitResult_ = 0;
};

}  // namespace ink

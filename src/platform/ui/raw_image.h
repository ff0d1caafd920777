// RawImage: a picture that arrived at run time (a downloaded icon) stretched over
// its rectangle and tinted; nothing is drawn without one.
#pragma once

#include "platform/ui/canvas.h"

namespace ink {

class RawImage : public UiGraphic {
  public:
    TextureId texture = 0;

    static void describe(ComponentFields& f);
    void drawUi(DrawList& out, const UiDrawContext& ctx) override;
};

}  // namespace ink

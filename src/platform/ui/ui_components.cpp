/*
 * Adds the interface component types to the shared ComponentRegistry, each under a string equal to
 * its class name. Nothing here runs by itself: registerUiComponents has to be called for the types
 * to be added. A new control needs its header and a line here.
 */
#include "platform/ui/ui_components.h"

#include "platform/ui/ad_screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/list_view.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

namespace ink {

void registerUiComponents() {
    auto& r = ComponentRegistry::instance();
    r.add<RectTransform>("RectTransform");
    r.add<Canvas>("Canvas");
    r.add<CanvasScaler>("CanvasScaler");
    r.add<CanvasGroup>("CanvasGroup");
    r.add<RectMask>("RectMask");
    r.add<Shadow>("Shadow");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<InputField>("InputField");
    r.add<ScrollRect>("ScrollRect");
    r.add<ListView>("ListView");
    r.add<AdScreen>("AdScreen");
    r.add<RawImage>("RawImage");
}

}  // namespace ink

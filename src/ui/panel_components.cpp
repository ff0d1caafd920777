/*
 * Ties UI component types to text names in the shared ComponentRegistry. The strings are
 * independent of the C++ names, so renaming a class does not rename its entry. The function has to
 * run before anything looks these types up by name.
 */
#include "game/game_components.h"
#include "platform/core/registry.h"
#include "ui/manager_level.h"
#include "ui/more_game_panel.h"
#include "ui/music_controller.h"
#include "ui/rating_manager.h"
#include "ui/save_problem_notice.h"
#include "ui/setting_popup.h"
#include "ui/ui_properties.h"

namespace ink {

void registerPanelComponents() {
    // Held by reference so the additions reach the shared registry.
    auto& r = ComponentRegistry::instance();
    r.add<UIProperties>("UIProperties");
    r.add<PopUpProperties>("PopUpProperties");
    r.add<WarningInterNetPanel>("WarningInterNetPanel");
    r.add<TextNeedTranslate>("TextNeedTranslate");
    r.add<RatingManager>("RatingManager");
    r.add<MusicController>("MusicController");
    r.add<SaveProblemNotice>("SaveProblemNotice");
    r.add<SettingPopUp>("SettingPopUp");
    r.add<ManagerLevel>("ManagerLevel");
    r.add<ManagerSlotLevel>("ManagerSlotLevel");
    r.add<SlotLevel>("SlotLevel");
    r.add<MoreGamePanel>("MoreGamePanel");
    r.add<BouderMoreGame>("BouderMoreGame");
}

}  // namespace ink

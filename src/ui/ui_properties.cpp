#include "ui/ui_properties.h"

namespace ink {

void PopUpProperties::describe(ComponentFields&) {}
void PopUpProperties::SetRect(bool) {}
void PopUpProperties::OpenMe() {}
void PopUpProperties::OpenMe(const std::string&) {}
void PopUpProperties::OpenMe(int) {}
void PopUpProperties::EndEvent() {}
void PopUpProperties::CloseMe() {}

void WarningInterNetPanel::describe(ComponentFields&) {}
void WarningInterNetPanel::CloseMe() {}

void TextNeedTranslate::describe(ComponentFields&) {}
void TextNeedTranslate::SetTermWithNumber(const std::string&, int) {}
void TextNeedTranslate::SetTerm(const std::string&) {}

void UIProperties::describe(ComponentFields&) {}
void UIProperties::SetCanvas() {}
int UIProperties::CheckScreen() { return 0; }
void UIProperties::ShowHelpPanel() {}
void UIProperties::ShowRemoveAdsPanel() {}
void UIProperties::ShowSettingPanel() {}
void UIProperties::ShowSelectLevel() {}
void UIProperties::ShowRatePanel() {}
bool UIProperties::CheckInterNet() { return true; }
void UIProperties::ShowWarningInternetPanel() {}
void UIProperties::ActiveRunTimeWarningInternet() {}

}  // namespace ink

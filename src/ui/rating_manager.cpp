#include "ui/rating_manager.h"

namespace ink {

void RatingManager::describe(ComponentFields&) {}
void RatingManager::DisplayStar() {}
void RatingManager::BtnSlectStar(int) {}
void RatingManager::BtnConfirmRate() {}

}  // namespace ink

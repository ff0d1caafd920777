#include "drawing/drawing_manager.h"

namespace ink {

namespace {
constexpr const char* kColliderTypeNames[] = {"Polygon_Collider", "Edge_Collider"};
constexpr const char* kOverlapNames[] = {"Follow_The_Edge", "Cut_After_Collision", "None"};
}  // namespace

std::span<const char* const> enumNames(DrawingManager::ColliderTypeChoices) { return kColliderTypeNames; }
std::span<const char* const> enumNames(DrawingManager::overlapHandlingChoices) { return kOverlapNames; }

void DrawingManager::describe(ComponentFields&) {}
void DrawingManager::start() {}
void DrawingManager::OnUpdate() {}
void DrawingManager::DownFunc() {}
void DrawingManager::DragFunc() {}
void DrawingManager::DrawVisibleLine() {}
void DrawingManager::StarPrefab() {}
void DrawingManager::EndDrawing() {}
void DrawingManager::CalculatesPrevCenterOfMassAndMass(int) {}
void DrawingManager::BuildOutline() {}

}  // namespace ink

// The level select pop-up: ManagerLevel feeds a recycling list of rows,
// ManagerSlotLevel is one row, SlotLevel one numbered tile (locked, current or won).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/list_view.h"
#include "ui/ui_properties.h"

namespace ink {

class Image;
class Text;

// One level of the grid: its 0-based index in decimal.
struct LevelGridEntry {
    std::string someText;
    static void describe(FieldList<LevelGridEntry>& f);
};

class SlotLevel : public Component {
  public:
    Ref<Image> container;
    Ref<Text> text;
    Ref<GameObject> lockLevel;
    int indexLevel = 0;

    static void describe(ComponentFields& f);
    // No entry: a place past the last level, hidden.
    void SetData(const LevelGridEntry* data, const std::vector<std::string>& sps);
    void BtnSelectLevel();
};

class ManagerSlotLevel : public Component {
  public:
    std::vector<Ref<SlotLevel>> slotLevelView;
    int currentLevel = 0;  // kept with the row; nothing reads it

    static void describe(ComponentFields& f);
    void SetData(const std::vector<LevelGridEntry>& data, int startingIndex,
                 const std::vector<std::string>& sps);
};

class ManagerLevel : public PopUpProperties, public ListDataSource {
  public:
    std::vector<LevelGridEntry> _data;
    Ref<ListView> scroller;
    Ref<GameObject> cellViewPrefab;  // a hidden row inside the pop-up, copied per row
    int numberOfCellsPerRow = 3;
    float sizeSlots = 300;
    Ref<GameObject> btnRemoveAds;
    // Tile backgrounds: [0] locked, [1] current, [2] won.
    std::vector<std::string> sps;
    static inline ManagerLevel* selectLv = nullptr;

    // The scroll position snaps to an end when the furthest level is this close to it.
    static constexpr float kSnapTop = 0.93f, kSnapBottom = 0.05f;

    static void describe(ComponentFields& f);
    void start() override;
    void onDestroy() override;

    void LoadData();
    void InitScroll();
    // The vertical position (1 top, 0 bottom) that puts the furthest level in view.
    static float ScrollPositionFor(int hightestLevel, int levelCount);

    int GetNumberOfCells();
    float GetCellViewSize(int dataIndex);
    GameObject* GetCellView(int dataIndex);

    void BtnBack();
    void BtnRemoveAds();

    // The list view's data source.
    int numberOfCells(ListView&) override { return GetNumberOfCells(); }
    float cellSize(ListView&, int index) override { return GetCellViewSize(index); }
    GameObject* cellForIndex(ListView&, int index) override { return GetCellView(index); }
};

}  // namespace ink

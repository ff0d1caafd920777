// Components of the layer's demo scene: a pen that turns a drawn line into a
// falling body, and the rows of its scroll list. Not part of the game.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/ui/list_view.h"

namespace ink {

class LineRenderer;

class DemoPen : public Component {
  public:
    float width = 0.16f;         // world units
    float pointSpacing = 0.12f;  // the line keeps a point once the finger moved this far
    float removeBelow = -9;      // fallen strokes under this height are removed
    int maxStrokes = 8;          // the oldest goes when one more is drawn

    static void describe(ComponentFields& f);
    void update() override;
    // Removes every stroke (the demo's button).
    void clear();

  private:
    void begin(Vec2 world);
    void extend(Vec2 world);
    void finish();

    Ref<LineRenderer> drawing_;
    std::vector<Vec2> points_;
    std::vector<Ref<GameObject>> strokes_;
};

// Numbered rows for the demo's list view, made from a hidden row template.
class DemoRows : public Component, public ListDataSource {
  public:
    Ref<GameObject> rowTemplate;
    int count = 40;
    float rowHeight = 90;  // canvas units

    static void describe(ComponentFields& f);
    void start() override;

    int numberOfCells(ListView&) override { return count; }
    float cellSize(ListView&, int) override { return rowHeight; }
    GameObject* cellForIndex(ListView& list, int index) override;
};

void registerDemoComponents();

}  // namespace ink

// LineRenderer: a polyline drawn like a felt-pen stroke, with round ends and
// joins, width and colour running from start to end along its length. Points
// are in world units, or in the object's space when useWorldSpace is off. The
// mesh is rebuilt only when the points or the look change.
#pragma once

#include <span>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/vector_art.h"

namespace ink {

class LineRenderer : public Drawable {
  public:
    float startWidth = 0.12f;  // world units
    float endWidth = 0.1f;
    Color startColor{0.106f, 0.133f, 0.2f, 1};
    Color endColor{0.106f, 0.133f, 0.2f, 1};
    bool useWorldSpace = true;
    bool loop = false;          // joins the last point back to the first
    int numCapVertices = 8;     // per round end; 0 for flat ends
    int numCornerVertices = 8;  // per half turn of a join

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Growing keeps the points there are and adds points at the origin.
    void setPositionCount(int count);
    Vec3 getPosition(int index) const;
    // Out-of-range indices are ignored.
    void setPosition(int index, Vec3 position);
    void setPositions(std::span<const Vec3> positions);
    const std::vector<Vec3>& positions() const { return positions_; }

    // The triangles of the current line, in the units of its points.
    const SmoothMesh& mesh();
    void draw(DrawList& out, const RenderView& view) override;
    static void describe(ComponentFields& f);

  private:
    struct Look {
        float startWidth, endWidth;
        Color startColor, endColor;
        bool loop;
        int caps, corners;
        bool operator==(const Look&) const = default;
    };
    Look look() const {
        return {startWidth, endWidth, startColor, endColor, loop, numCapVertices, numCornerVertices};
    }

    std::vector<Vec3> positions_;
    SmoothMesh mesh_;
    bool pointsChanged_ = true;
    Look built_{};
};

}  // namespace ink

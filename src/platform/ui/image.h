// Image: vector art (or a plain, optionally rounded rectangle) stretched over
// its rectangle, tinted, and for progress bars and timers cut to a fill amount
// (horizontal, vertical or radial).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/render/vector_art.h"
#include "platform/ui/canvas.h"

namespace ink {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
std::span<const char* const> enumNames(ImageType);
std::span<const char* const> enumNames(FillMethod);

// Where a fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
// Radial360: 0 bottom, 1 right, 2 top, 3 left.
struct FillSpec {
    FillMethod method = FillMethod::Horizontal;
    int origin = 0;
    float amount = 1;
    bool clockwise = true;  // radial only
};

// The part of `mesh` that a fill of `bounds` (in the mesh's units) shows.
SmoothMesh clipToFill(const SmoothMesh& mesh, const UiRect& bounds, const FillSpec& fill);

class Image : public UiGraphic {
  public:
    std::string sprite;  // vector art path ("Art/UI/Star"); empty draws a plain rectangle
    ImageType imageType = ImageType::Simple;  // "type" names the component in templates
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;
    float cornerRadius = 0;  // plain rectangles, canvas units

    static void describe(ComponentFields& f);
    void drawUi(DrawList& out, const UiDrawContext& ctx) override;

    // The art's area inside `rect`: all of it, or centred at the art's aspect.
    UiRect drawnRect(const UiRect& rect) const;

  private:
    const VectorArt* art() const;
    const SmoothMesh& plainShape(const UiRect& rect, float pixelsPerUnit);
    mutable std::string loadedSprite_;
    mutable const VectorArt* art_ = nullptr;
    // The plain rectangle, rebuilt only when its size or corners change, or the pixel
    // scale changes how many points make a corner.
    SmoothMesh shape_;
    UiRect shapeRect_;
    float shapeRadius_ = -1;
    int shapeSteps_ = -1;
    // The shape as cut by the fill, and recoloured for the face and for its shadow.
    DerivedMesh filled_, shaded_, shadow_;
};

}  // namespace ink

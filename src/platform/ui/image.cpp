#include "platform/ui/image.h"

#include <array>
#include <cmath>

#include "platform/core/hash.h"
#include "platform/render/vector_art.h"

namespace ink {

namespace {

constexpr const char* kImageTypes[] = {"Simple", "Filled"};
constexpr const char* kFillMethods[] = {"Horizontal", "Vertical", "Radial360"};

// Keeps the side where dot(normal, u) >= offset, u being the point in the fill's unit square.
struct HalfPlane {
    Vec2 normal;
    float offset;
};

// A mesh vertex with its fringe, as clipping carries it.
struct MeshPoint {
    DrawVertex v;
    Vec2 fringe;
};

MeshPoint mix(const MeshPoint& a, const MeshPoint& b, float t) {
    return {{lerp(a.v.position, b.v.position, t), lerp(a.v.color, b.v.color, t), lerp(a.v.uv, b.v.uv, t)},
            lerp(a.fringe, b.fringe, t)};
}

// A triangle cut by the at most two half planes of a region keeps at most five
// corners: fixed room, so cutting allocates nothing (the countdown bar is cut
// again every frame).
struct Polygon {
    std::array<MeshPoint, 8> corners;
    size_t size = 0;
    void push(const MeshPoint& p) { corners[size++] = p; }
};

// Where a point lies against a half plane: >= 0 is kept.
struct FillFrame {
    Vec2 min, size;
    // The point in the fill's unit square.
    Vec2 unit(Vec2 q) const { return {(q.x - min.x) / size.x, (q.y - min.y) / size.y}; }
    static float unitSide(const HalfPlane& h, Vec2 u) { return dot(h.normal, u) - h.offset; }
    float side(const HalfPlane& h, Vec2 q) const { return unitSide(h, unit(q)); }
};

Polygon clip(const Polygon& in, const HalfPlane& h, const FillFrame& frame) {
    Polygon out;
    for (size_t i = 0; i < in.size; ++i) {
        const MeshPoint& a = in.corners[i];
        const MeshPoint& b = in.corners[(i + 1) % in.size];
        float sa = frame.side(h, a.v.position), sb = frame.side(h, b.v.position);
        if (sa >= 0) out.push(a);
        if ((sa >= 0) != (sb >= 0)) out.push(mix(a, b, sa / (sa - sb)));
    }
    return out;
}

// Convex regions of the unit square that together make the fill.
std::vector<std::vector<HalfPlane>> fillRegions(const FillSpec& f, float a) {
    switch (f.method) {
        case FillMethod::Horizontal:
            return {{f.origin == 1 ? HalfPlane{{1, 0}, 1 - a} : HalfPlane{{-1, 0}, -a}}};
        case FillMethod::Vertical:
            return {{f.origin == 1 ? HalfPlane{{0, 1}, 1 - a} : HalfPlane{{0, -1}, -a}}};
        case FillMethod::Radial360: {
            constexpr float kStart[] = {-90, 0, 90, 180};  // bottom, right, top, left
            float start = kStart[std::clamp(f.origin, 0, 3)];
            float sweep = a * 360;
            float from = f.clockwise ? start - sweep : start;  // counter-clockwise from here
            const Vec2 c{0.5f, 0.5f};
            auto wedge = [&](float b0, float b1) {
                Vec2 d0{std::cos(b0 * kDegToRad), std::sin(b0 * kDegToRad)};
                Vec2 d1{std::cos(b1 * kDegToRad), std::sin(b1 * kDegToRad)};
                Vec2 n0{-d0.y, d0.x}, n1{d1.y, -d1.x};
                return std::vector<HalfPlane>{{n0, dot(n0, c)}, {n1, dot(n1, c)}};
            };
            // A wedge is convex only up to a half turn.
            if (sweep <= 180) return {wedge(from, from + sweep)};
            return {wedge(from, from + 180), wedge(from + 180, from + sweep)};
        }
    }
    return {};
}

}  // namespace

std::span<const char* const> enumNames(ImageType) {
    return kImageTypes;
}
std::span<const char* const> enumNames(FillMethod) {
    return kFillMethods;
}

SmoothMesh clipToFill(const SmoothMesh& mesh, const UiRect& bounds, const FillSpec& fill) {
    float a = clamp01(fill.amount);
    if (a >= 1) return mesh;
    Vec2 size = bounds.size();
    if (a <= 0 || size.x <= 0 || size.y <= 0) return {};
    auto regions = fillRegions(fill, a);
    const bool indexed = !mesh.indices.empty();
    const size_t corners = indexed ? mesh.indices.size() : mesh.vertices.size();
    auto point = [&](size_t corner) {
        const size_t i = indexed ? static_cast<size_t>(mesh.indices[corner]) : corner;
        return MeshPoint{mesh.vertices[i], i < mesh.fringe.size() ? mesh.fringe[i] : Vec2{}};
    };
    const FillFrame frame{bounds.min, size};
    SmoothMesh out;
    out.vertices.reserve(corners);
    out.fringe.reserve(corners);
    // A convex piece as a fan of triangles.
    auto emit = [&](const MeshPoint* p, size_t count) {
        for (size_t i = 1; i + 1 < count; ++i) {
            const Vec2 o = p[0].v.position;
            // Vertices on a cut line come out twice; their slivers draw nothing.
            if (std::fabs(cross(p[i].v.position - o, p[i + 1].v.position - o)) < 1e-6f) continue;
            for (const MeshPoint* q : {&p[0], &p[i], &p[i + 1]}) {
                out.vertices.push_back(q->v);
                out.fringe.push_back(q->fringe);
            }
        }
    };
    for (size_t t = 0; t + 2 < corners; t += 3) {
        const MeshPoint triangle[3] = {point(t), point(t + 1), point(t + 2)};
        // Worked out once for all the cuts: each costs two divisions.
        const Vec2 unit[3] = {frame.unit(triangle[0].v.position), frame.unit(triangle[1].v.position),
                              frame.unit(triangle[2].v.position)};
        for (auto& region : regions) {
            // Most triangles lie wholly on one side of every cut: kept or dropped as they
            // are, without a polygon to cut (the countdown ring is cut again every frame).
            bool inside = true, outside = false;
            for (auto& h : region) {
                int kept = 0;
                for (Vec2 u : unit) kept += FillFrame::unitSide(h, u) >= 0;
                inside = inside && kept == 3;
                outside = outside || kept == 0;
            }
            if (outside) continue;
            if (inside) {
                emit(triangle, 3);
                continue;
            }
            Polygon poly;
            for (const MeshPoint& q : triangle) poly.push(q);
            for (size_t i = 0; i < region.size() && poly.size >= 3; ++i) poly = clip(poly, region[i], frame);
            emit(poly.corners.data(), poly.size);
        }
    }
    return out;
}

void Image::describe(ComponentFields& f) {
    UiGraphic::describe(f);
    f.field("sprite", &Image::sprite);
    f.field("imageType", &Image::imageType);
    f.field("fillMethod", &Image::fillMethod);
    f.field("fillOrigin", &Image::fillOrigin);
    f.field("fillAmount", &Image::fillAmount);
    f.field("fillClockwise", &Image::fillClockwise);
    f.field("preserveAspect", &Image::preserveAspect);
    f.field("cornerRadius", &Image::cornerRadius);
}

const VectorArt* Image::art() const {
    // Loaded once per sprite change; a missing sprite logs once and draws nothing.
    if (sprite != loadedSprite_) {
        loadedSprite_ = sprite;
        art_ = sprite.empty() ? nullptr : loadVectorArt(sprite);
    }
    return art_;
}

UiRect Image::drawnRect(const UiRect& rect) const {
    const VectorArt* a = art();
    if (!preserveAspect || !a) return rect;
    Vec2 artSize = a->max - a->min, size = rect.size();
    if (artSize.x <= 0 || artSize.y <= 0) return rect;
    float k = std::min(size.x / artSize.x, size.y / artSize.y);
    Vec2 half = artSize * (k / 2);
    return {rect.center() - half, rect.center() + half};
}

const SmoothMesh& Image::plainShape(const UiRect& rect, float pixelsPerUnit) {
    Vec2 size = rect.size();
    float radius = std::clamp(cornerRadius, 0.0f, std::min(size.x, size.y) / 2);
    float radiusPx = radius * pixelsPerUnit;
    // Enough corner points that no facet is longer than about three pixels.
    int steps = radiusPx < 1 ? 0 : std::clamp(static_cast<int>(std::ceil(radiusPx * 1.6f / 3)), 2, 24);
    // The scale counts only through the corner points: a pulsing disc keeps its shape
    // over most of its pulse.
    if (rect.min == shapeRect_.min && rect.max == shapeRect_.max && cornerRadius == shapeRadius_ &&
        steps == shapeSteps_)
        return shape_;
    shapeRect_ = rect;
    shapeRadius_ = cornerRadius;
    shapeSteps_ = steps;
    shape_.clear();
    std::vector<Vec2> outline;
    const Vec2 centers[] = {{rect.max.x - radius, rect.min.y + radius},
                            {rect.max.x - radius, rect.max.y - radius},
                            {rect.min.x + radius, rect.max.y - radius},
                            {rect.min.x + radius, rect.min.y + radius}};
    for (int c = 0; c < 4; ++c) {
        if (steps == 0) {
            outline.push_back(centers[c]);
            continue;
        }
        for (int s = 0; s <= steps; ++s) {
            float turn = static_cast<float>(c) + static_cast<float>(s) / static_cast<float>(steps);
            float ang = (-90.0f + 90.0f * turn) * kDegToRad;
            outline.push_back(centers[c] + Vec2{std::cos(ang), std::sin(ang)} * radius);
        }
    }
    fillPolygon(shape_, outline, [](Vec2) { return Color{1, 1, 1, 1}; });
    weld(shape_);
    keep(shape_);
    return shape_;
}

void Image::drawUi(DrawList& out, const UiDrawContext& ctx) {
    const SmoothMesh* mesh = nullptr;
    UiRect meshBounds;
    Affine meshToLocal;  // identity for the plain shape, which is built in local units
    if (const VectorArt* a = art()) {
        Vec2 artSize = a->max - a->min;
        if (artSize.x <= 0 || artSize.y <= 0) return;
        UiRect area = drawnRect(ctx.rect);
        Vec2 k{area.size().x / artSize.x, area.size().y / artSize.y};
        meshToLocal.m[0][0] = k.x;
        meshToLocal.m[1][1] = k.y;
        meshToLocal.t = Vec3(area.min - scaled(a->min, k));
        mesh = &a->meshFor(pixelScale(ctx.toPixels * meshToLocal));
        meshBounds = {a->min, a->max};
    } else if (sprite.empty()) {
        mesh = &plainShape(ctx.rect, ctx.pixelsPerUnit);
        meshBounds = ctx.rect;
    } else {
        return;
    }
    if (imageType == ImageType::Filled) {
        const FillSpec fill{fillMethod, fillOrigin, fillAmount, fillClockwise};
        const float fillFields[] = {static_cast<float>(fill.method), static_cast<float>(fill.origin),
                                    fill.amount, fill.clockwise ? 1.0f : 0.0f};
        const std::uint64_t recipe =
            hashValue(fillFields, hashValue(meshBounds, hashValue(mesh->identity.value)));
        mesh = &filled_.get(recipe, [&](SmoothMesh& cut) { cut = clipToFill(*mesh, meshBounds, fill); });
    }
    Affine toPixels = ctx.toPixels * meshToLocal;
    if (!ctx.flat && ctx.saturation >= 1) {
        drawSmoothMesh(out, *mesh, toPixels, ctx.shade(color_));
        return;
    }
    // Shadows and greyed controls change each vertex's own colour.
    const Color shades[] = {color_, ctx.flat ? *ctx.flat : Color{}, ctx.tint, {ctx.saturation, 0, 0, 0}};
    const SmoothMesh& shaded =
        (ctx.flat ? shadow_ : shaded_)
            .get(hashValue(shades, hashValue(mesh->identity.value)), [&](SmoothMesh& recoloured) {
                recoloured = *mesh;
                for (DrawVertex& v : recoloured.vertices) v.color = ctx.shade(v.color * color_);
            });
    drawSmoothMesh(out, shaded, toPixels);
}

}  // namespace ink

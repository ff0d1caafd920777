// The CPU rasteriser alone, per triangle: the draw list of a real level frame
// (Level 39, the busiest, at the step its solution wins, 540 x 960) turned into
// raster vertices once, as the raster backend does, then only its triangles timed;
// next to synthetic sets of each kind the game draws most: thin anti-aliased
// fringes (one colour, alpha fading), small opaque fills and small blended fills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/tool_play.h"
#include "build_paths.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/render/triangle_raster.h"

namespace ink {
namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kBusiestLevel = 39;

// One triangle batch as the raster backend hands it over.
struct RasterBatch {
    std::vector<RasterVertex> vertices;
    std::vector<int> indices;
    PixelBox clip;
    size_t triangleCount() const { return (indices.empty() ? vertices.size() : indices.size()) / 3; }
};

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(clamp01(v) * 255 + 0.5f);
}

// The untextured triangle batches of a frame, corners on whole pixels and clips
// nested, as the raster backend draws them; the leading static run, which the
// backend keeps as a picture, is left out.
std::vector<RasterBatch> rasterBatches(const DrawList& list) {
    std::vector<RasterBatch> batches;
    std::vector<PixelBox> clips{{0, 0, kWidth, kHeight}};
    bool inStatic = false;
    for (const DrawItem& item : list.items()) {
        switch (item.kind) {
            case DrawItem::Kind::StaticBegin:
                inStatic = true;
                break;
            case DrawItem::Kind::StaticEnd:
                inStatic = false;
                break;
            case DrawItem::Kind::PushClip: {
                const PixelBox& outer = clips.back();
                const int x = static_cast<int>(std::floor(item.box.x)),
                          y = static_cast<int>(std::floor(item.box.y));
                PixelBox box{std::max(x, outer.x0), std::max(y, outer.y0),
                             std::min(x + static_cast<int>(std::ceil(item.box.w)), outer.x1),
                             std::min(y + static_cast<int>(std::ceil(item.box.h)), outer.y1)};
                if (box.x0 >= box.x1 || box.y0 >= box.y1) box = {};
                clips.push_back(box);
                break;
            }
            case DrawItem::Kind::PopClip:
                if (clips.size() > 1) clips.pop_back();
                break;
            case DrawItem::Kind::Triangles: {
                if (inStatic || item.texture != 0) break;
                RasterBatch b{{}, item.indices, clips.back()};
                for (const DrawVertex& v : item.vertices)
                    b.vertices.push_back({std::trunc(v.position.x), std::trunc(v.position.y), v.uv.x, v.uv.y,
                                          toByte(v.color.r), toByte(v.color.g), toByte(v.color.b),
                                          toByte(v.color.a)});
                batches.push_back(std::move(b));
                break;
            }
            case DrawItem::Kind::Text:
                break;
        }
    }
    return batches;
}

// What Level 39 draws at the step its solution wins.
const std::vector<RasterBatch>* levelFrame(std::string& error) {
    static std::vector<RasterBatch> batches;
    static std::string failure;
    static bool made = false;
    if (!made) {
        made = true;
        PlayOptions options;
        options.level = kBusiestLevel;
        auto strokes = readStrokeFile(
            INKGUARD_RESOURCES_DIR "/solutions/Level" + std::to_string(kBusiestLevel) + ".json", &failure);
        if (strokes) {
            options.strokes = *strokes;
            options.atResult = [&](Engine& engine) {
                DrawList list;
                buildFrame(engine.scene(), engine.screen, list);
                list.placeMeshes();  // every piece with its vertices, as drawn afresh
                batches = rasterBatches(list);
            };
            PlayOutcome outcome;
            if (playLevel(options, outcome, failure) == 0 && batches.empty())
                failure = "no frame at the result";
        }
    }
    error = failure;
    return failure.empty() ? &batches : nullptr;
}

void timeBatches(benchmark::State& state, const std::vector<RasterBatch>& batches) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    TriangleRaster raster;
    raster.setTarget({pixels.data(), kWidth, kHeight, kWidth});
    size_t triangles = 0;
    for (const RasterBatch& b : batches) triangles += b.triangleCount();
    for (auto _ : state) {
        for (const RasterBatch& b : batches) {
            raster.setClip(b.clip);
            raster.triangles(b.vertices, b.indices);
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["per_triangle"] =
        benchmark::Counter(static_cast<double>(triangles),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RasteriseLevelFrame(benchmark::State& state) {
    std::string error;
    const std::vector<RasterBatch>* frame = levelFrame(error);
    if (!frame) return state.SkipWithError(error.c_str());
    timeBatches(state, *frame);
    state.SetLabel("Level " + std::to_string(kBusiestLevel) + " at its win");
}
BENCHMARK(BM_RasteriseLevelFrame)->Unit(benchmark::kMicrosecond);

RasterVertex corner(float x, float y, std::uint32_t argb) {
    return {std::trunc(x),
            std::trunc(y),
            0,
            0,
            static_cast<std::uint8_t>(argb >> 16),
            static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb),
            static_cast<std::uint8_t>(argb >> 24)};
}

enum class Synthetic { Fringe, OpaqueFill, BlendedFill };

// Outlines of scattered circles, as shapes are drawn: a fill fan, or the
// one-pixel band around it whose alpha fades from 255 inside to 0 outside.
std::vector<RasterBatch> syntheticSet(Synthetic kind) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0, kWidth), down(0, kHeight), radius(6, 60);
    std::vector<RasterBatch> batches;
    for (int shape = 0; shape < 200; ++shape) {
        const float cx = across(random), cy = down(random), r = radius(random);
        const int segments = std::max(12, static_cast<int>(r * 1.5f));
        RasterBatch b{{}, {}, {0, 0, kWidth, kHeight}};
        const std::uint32_t colour = kind == Synthetic::BlendedFill ? 0x80406080u : 0xFF304050u;
        for (int i = 0; i < segments; ++i) {
            const float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
            auto at = [&](float a, float rr, std::uint32_t c) {
                return corner(cx + rr * std::cos(a), cy + rr * std::sin(a), c);
            };
            if (kind == Synthetic::Fringe) {
                const std::uint32_t clear = colour & 0x00FFFFFFu;
                const RasterVertex i0 = at(a0, r, colour), i1 = at(a1, r, colour), o0 = at(a0, r + 1, clear),
                                   o1 = at(a1, r + 1, clear);
                b.vertices.insert(b.vertices.end(), {i0, o0, o1, i0, o1, i1});
            } else {
                b.vertices.insert(b.vertices.end(),
                                  {corner(cx, cy, colour), at(a0, r, colour), at(a1, r, colour)});
            }
        }
        batches.push_back(std::move(b));
    }
    return batches;
}

void BM_RasteriseSynthetic(benchmark::State& state) {
    const auto kind = static_cast<Synthetic>(state.range(0));
    timeBatches(state, syntheticSet(kind));
    const char* names[] = {"thin fringes", "opaque fills", "blended fills"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_RasteriseSynthetic)
    ->Arg(static_cast<int>(Synthetic::Fringe))
    ->Arg(static_cast<int>(Synthetic::OpaqueFill))
    ->Arg(static_cast<int>(Synthetic::BlendedFill))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink

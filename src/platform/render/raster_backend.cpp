#include "platform/render/raster_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/hash.h"
#include "platform/core/worker_pool.h"
#include "platform/render/smooth_mesh.h"
#include "platform/render/text_placement.h"
#include "platform/render/text_renderer.h"
#include "platform/render/texture.h"

namespace ink {

namespace {

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(clamp01(v) * 255 + 0.5f);
}

std::uint32_t toArgb(Color c) {
    return packArgb(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
}

// Premultiplied ARGB pixels of an SDL surface of any format.
struct PremultipliedPicture {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    RasterPicture view() const { return {pixels.data(), width, height}; }
};

PremultipliedPicture premultipliedCopy(SDL_Surface* surface) {
    PremultipliedPicture p;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return p;
    p.width = argb->w, p.height = argb->h;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch);
        std::transform(row, row + p.width, p.pixels.begin() + static_cast<ptrdiff_t>(y) * p.width,
                       premultiplied);
    }
    SDL_FreeSurface(argb);
    return p;
}

struct CachedText {
    PremultipliedPicture picture;
    long long lastUsed = 0;
};

constexpr long long kTextKeepFrames = 60;

// What a run of items draws, as one number: equal runs draw equal pixels.
uint64_t contentHash(std::span<const DrawItem> items) {
    uint64_t h = kFnvOffset;
    for (const DrawItem& item : items) {
        h = hashValue(item.kind, h);
        h = hashValue(item.texture, h);
        if (item.piece()) {
            h = hashValue(item.key, h);
        } else {
            h = trianglesKey(item.vertices, item.indices, h);
        }
        h = hashValue(item.box, h);
        if (item.kind == DrawItem::Kind::Text) h = fnv1a(textKey(item), h);
    }
    return h;
}

// Corners land on whole pixels, as they did on SDL's software renderer, which
// drew every frame and screenshot the game's art was made and checked on.
float onPixelGrid(float v) {
    return std::trunc(v);
}

PixelBox clipBox(const PixelRect& r) {
    const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
    return {x, y, x + static_cast<int>(std::ceil(r.w)), y + static_cast<int>(std::ceil(r.h))};
}

// Where a piece can touch: corners land on whole pixels, so the box of its bounds
// rounded outwards holds it. Bounds that are not numbers (a body flung to
// infinity) or far off give the whole `screen`.
PixelBox pieceBox(const PixelRect& r, const PixelBox& screen) {
    constexpr float kFar = 1 << 20;
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    if (!(std::fabs(x0) < kFar && std::fabs(y0) < kFar && std::fabs(x1) < kFar && std::fabs(y1) < kFar))
        return screen;
    return {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
            static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))};
}

// The bounds of a batch of loose triangles, and a key naming what it draws, so
// that it stands still or moves like any piece (the frame-stats panel, an icon).
PixelRect looseBounds(const DrawItem& item) {
    Vec2 lo = item.vertices.front().position, hi = lo;
    for (const DrawVertex& v : item.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) return {NAN, NAN, 0, 0};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::uint64_t looseKey(const DrawItem& item) {
    return hashValue(item.texture, trianglesKey(item.vertices, item.indices, kFnvOffset)) | 1;
}

PixelBox intersection(const PixelBox& a, const PixelBox& b) {
    PixelBox r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.x0 >= r.x1 || r.y0 >= r.y1) r = {};
    return r;
}

// Keys, each with a count, sorted by key: made anew every frame, so a sorted list
// rather than a hash map of nodes.
using KeyCounts = std::vector<std::pair<uint64_t, int>>;

// The count of `key`, null without one.
int* countOf(KeyCounts& counts, uint64_t key) {
    auto it = std::lower_bound(counts.begin(), counts.end(), std::pair<uint64_t, int>{key, INT_MIN});
    return it != counts.end() && it->first == key ? &it->second : nullptr;
}

// `keys` counted.
KeyCounts counted(std::vector<uint64_t> keys) {
    std::sort(keys.begin(), keys.end());
    KeyCounts counts;
    for (uint64_t k : keys) {
        if (!counts.empty() && counts.back().first == k)
            ++counts.back().second;
        else
            counts.emplace_back(k, 1);
    }
    return counts;
}

// A piece the same this many frames running joins the still layer.
constexpr int kStillFrames = 3;
// Past this many separate changed places they are taken as one; past half the
// target, the whole is drawn anew.
constexpr size_t kMostRepairs = 8;

// Pixels of the target's size and what was drawn into them.
struct KeptLayer {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    uint64_t key = 0;
    bool holds(const PixelTarget& t, uint64_t k) const {
        return !pixels.empty() && width == t.width && height == t.height && key == k;
    }
    PixelTarget reset(const PixelTarget& t, uint64_t k) {
        pixels.resize(static_cast<size_t>(t.width) * t.height);
        width = t.width, height = t.height, key = k;
        return view();
    }
    PixelTarget view() { return {pixels.data(), width, height, width}; }
};

struct StillPiece {
    uint64_t key;
    PixelBox box;
    size_t item;  // index among this frame's items
};

bool overlap(const PixelBox& a, const PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

long long area(const PixelBox& b) {
    return static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
}

PixelBox unite(const PixelBox& a, const PixelBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Places inside the target that overlap merged into one; past a few left, all into one.
void mergePlaces(std::vector<PixelBox>& places, const PixelBox& target) {
    for (PixelBox& p : places) p = intersection(p, target);
    std::erase_if(places, [](const PixelBox& p) { return area(p) == 0; });
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < places.size() && !merged; ++i)
            for (size_t j = i + 1; j < places.size(); ++j)
                if (overlap(places[i], places[j])) {
                    places[i] = unite(places[i], places[j]);
                    places.erase(places.begin() + static_cast<ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    if (places.size() > kMostRepairs) {
        PixelBox all = places.front();
        for (const PixelBox& p : places) all = unite(all, p);
        places = {all};
    }
}

long long totalArea(const std::vector<PixelBox>& places) {
    long long total = 0;
    for (const PixelBox& p : places) total += area(p);
    return total;
}

// Pixels of `place` in `to` taken back from `from` (packed rows of the target's
// width), or set to `clear` where there is nothing beneath; only rows from
// `firstRow` up to `endRow`.
void putBack(const PixelTarget& to, const std::uint32_t* from, std::uint32_t clear, const PixelBox& place,
             int firstRow = 0, int endRow = INT_MAX) {
    for (int y = std::max(place.y0, firstRow); y < std::min(place.y1, endRow); ++y) {
        std::uint32_t* row = to.pixels + static_cast<ptrdiff_t>(y) * to.stride;
        if (from) {
            const std::uint32_t* source = from + static_cast<ptrdiff_t>(y) * to.width;
            std::copy(source + place.x0, source + place.x1, row + place.x0);
        } else {
            std::fill(row + place.x0, row + place.x1, clear);
        }
    }
}

// The places where two lists of still pieces differ: the boxes of the pieces in
// one and not the other. Sets `whole` when the pieces both hold come in another
// order, which only drawing everything again puts right.
std::vector<PixelBox> changedPlaces(const std::vector<StillPiece>& was, const std::vector<StillPiece>& now,
                                    bool& whole) {
    std::vector<uint64_t> keys;
    for (const StillPiece& p : was) keys.push_back(p.key);
    KeyCounts count = counted(std::move(keys));
    std::vector<PixelBox> places;
    std::vector<uint64_t> kept;
    for (const StillPiece& p : now) {
        int* n = countOf(count, p.key);
        if (n && *n > 0) {
            --*n;
            kept.push_back(p.key);
        } else {
            places.push_back(p.box);
        }
    }
    size_t next = 0;
    for (const StillPiece& p : was) {
        int* n = countOf(count, p.key);
        if (*n > 0) {
            --*n;
            places.push_back(p.box);
        } else if (next < kept.size() && kept[next] == p.key) {
            ++next;
        } else {
            whole = true;
        }
    }
    whole = whole || next != kept.size();
    return places;
}

// A frame drawing fewer triangles than this over the still layer is drawn by one
// thread: sharing it would cost more than it saves. Past it, a thread joins for
// every so many triangles, so that a frame only a little busy wakes few.
constexpr size_t kTrianglesWorthSharing = 800;
constexpr size_t kTrianglesAHelper = 400;
// Threads that draw a frame at most, and the fewest rows in a band.
constexpr int kMostHelpers = 7;
constexpr int kFewestBandRows = 4;

}  // namespace

// What one thread draws with: its rasteriser, over its band of the target, and its scratch.
struct RasterRenderBackend::Painter {
    TriangleRaster raster;
    std::vector<DrawVertex> placed;
    PreparedBatch scratch;
    std::vector<PixelBox> clips;
};

struct RasterRenderBackend::Caches {
    explicit Caches(int helpers) : helpers(helpers), painters(static_cast<size_t>(helpers) + 1) {}
    int helpers;
    double shareSlowerThan = 0;   // seconds
    double secondsATriangle = 0;  // drawing alone, as last measured
    // One a thread; the first paints the layers and all the calling thread draws alone.
    std::vector<Painter> painters;
    std::unique_ptr<WorkerPool> pool;  // made for the first frame worth sharing
    std::unordered_map<std::string, CachedText> text;
    std::unordered_map<TextureId, PremultipliedPicture> pictures;
    long long frame = 0;
    // The leading static run over the clear colour (the paper), and that with the
    // pieces that stand still drawn over it.
    KeptLayer paper, still;
    std::vector<StillPiece> stillPieces, chosen;
    // Frames running that each piece's key has been drawn, this frame's and the last's.
    KeyCounts seen, seenBefore;
    std::vector<char> kept;  // per item after the static run: drawn from the still layer
    // Per item after the static run: where it can touch, and what it draws with
    // from the caches, looked up (texts as the still pieces are chosen) before
    // threads share the drawing.
    std::vector<PixelBox> boxes;
    std::vector<ItemPixels> itemPixels;
    // The batches of triangles not kept, and each item's vertices as the rasteriser takes them.
    std::vector<Batch> batches;
    std::vector<Band> bands;     // this frame's, the costliest first
    std::vector<float> rowCost;  // scratch for choosing them
    // What each row took to draw in the last frame, when it was drawn in bands; else empty.
    std::vector<float> rowSeconds;
    std::vector<PreparedBatch> prepared;
    // Per item, whether what it draws is made, while bands are drawn by several threads.
    std::vector<std::atomic<bool>> ready;
    bool shared = false;  // this frame is drawn by several threads
    // What is drawn over the still layer, this frame and the last, where it is known;
    // and where the last frame went, for a target that keeps its pixels.
    std::vector<PixelBox> rest, restBefore, changed;
    bool keptBefore = false;
    PixelTarget lastTarget;
    uint64_t beneathBefore = 0;  // the paper's key, or the clear colour's
};

RasterRenderBackend::RasterRenderBackend(int helpers)
    : caches_(std::make_unique<Caches>(helpers < 0 ? WorkerPool::helpersForThisMachine(kMostHelpers)
                                                   : helpers)) {}

RasterRenderBackend::~RasterRenderBackend() = default;

size_t RasterRenderBackend::cachedTextCount() const {
    return caches_->text.size();
}

size_t RasterRenderBackend::keptPieceCount() const {
    return caches_->chosen.size();
}

void RasterRenderBackend::shareFramesSlowerThan(double seconds) {
    caches_->shareSlowerThan = seconds;
}

size_t RasterRenderBackend::lastBandCount() const {
    return caches_->bands.size();
}

void RasterRenderBackend::render(const DrawList& list, Color clear, PixelTarget target,
                                 bool targetKeepsPixels) {
    Caches& c = *caches_;
    ++c.frame;
    TriangleRaster& raster = c.painters.front().raster;  // the calling thread's
    raster.setTarget(target);
    std::span<const DrawItem> items = list.items();
    const std::uint32_t clearPixel = premultiplied(toArgb(clear));
    const std::uint32_t* paper = paperLayer(items, clearPixel);
    const uint64_t beneath = paper ? c.paper.key : hashValue(clearPixel);
    chooseStillPieces(items);
    c.changed.clear();
    bool whole = !targetKeepsPixels || beneath != c.beneathBefore;
    c.beneathBefore = beneath;
    const std::uint32_t* base = paper;
    if (!c.chosen.empty()) {
        whole = updateStillLayer(items, paper, clearPixel, beneath, c.changed) || whole;
        base = c.still.pixels.data();
    } else if (c.keptBefore) {
        whole = true;  // what the still layer held leaves the picture
    }
    c.keptBefore = !c.chosen.empty();
    const PixelBox screen{0, 0, target.width, target.height};
    whole = whole || !changesSinceLastFrame(target);
    if (whole) c.changed = {screen};
    c.lastTarget = target;
    c.restBefore = c.rest;
    paintFrame(items, target, whole ? nullptr : &c.changed, base, clearPixel);
    raster.setTarget(target);
    std::erase_if(c.text, [&](const auto& e) { return c.frame - e.second.lastUsed > kTextKeepFrames; });
    std::erase_if(c.pictures, [](const auto& e) { return texturePixels(e.first) == nullptr; });
}

std::span<const PixelBox> RasterRenderBackend::damage() const {
    return caches_->changed;
}

// Into a target that still holds the last frame: what moved then and moves now,
// and what changed in the still layer, is to be put back from beneath and drawn
// again, and the rest of the target stays; those places are added to `changed`.
// False when the whole target must be drawn.
bool RasterRenderBackend::changesSinceLastFrame(const PixelTarget& target) {
    Caches& c = *caches_;
    const PixelTarget& last = c.lastTarget;
    if (last.pixels != target.pixels || last.width != target.width || last.height != target.height ||
        last.stride != target.stride)
        return false;
    std::vector<PixelBox>& places = c.changed;
    places.insert(places.end(), c.restBefore.begin(), c.restBefore.end());
    places.insert(places.end(), c.rest.begin(), c.rest.end());
    const PixelBox screen{0, 0, target.width, target.height};
    mergePlaces(places, screen);
    return 2 * totalArea(places) <= area(screen);
}

// What is not kept, over the still layer (or the paper, or the clear colour) put
// back where the frame changes (everywhere without `places`): in bands of rows
// shared among threads when there is enough to draw.
void RasterRenderBackend::paintFrame(std::span<const DrawItem> items, const PixelTarget& target,
                                     const std::vector<PixelBox>* places, const std::uint32_t* base,
                                     std::uint32_t clear) {
    Caches& c = *caches_;
    if (c.prepared.size() < items.size()) c.prepared.resize(items.size());
    c.batches.clear();
    size_t triangles = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // Texts were looked up when the still pieces were chosen.
        if (c.kept[i] || item.kind != DrawItem::Kind::Triangles) continue;
        c.itemPixels[i] = itemPixels(item);
        if (!c.itemPixels[i].drawn) continue;
        const std::span<const int> indices = pieceIndices(item);
        c.batches.push_back({i, (indices.empty() ? item.vertices.size() : indices.size()) / 3});
        triangles += c.batches.back().triangles;
    }
    c.bands.assign(1, {0, target.height, 0});
    const int helpers = std::min(c.helpers, static_cast<int>(triangles / kTrianglesAHelper));
    const bool slow = static_cast<double>(triangles) * c.secondsATriangle >= c.shareSlowerThan;
    if (triangles >= kTrianglesWorthSharing && helpers > 0 && slow) {
        if (!c.pool) c.pool = std::make_unique<WorkerPool>(c.helpers);
        // A few bands a thread, so that one crowded with pieces is not left to the last.
        chooseBands(target.height, 3 * (helpers + 1));
    }
    const int bands = static_cast<int>(c.bands.size());
    auto paintBand = [&](int band, int worker) {
        const auto start = std::chrono::steady_clock::now();
        Painter& p = c.painters[static_cast<size_t>(worker)];
        const int firstRow = c.bands[static_cast<size_t>(band)].firstRow;
        const int endRow = c.bands[static_cast<size_t>(band)].endRow;
        p.raster.setTarget(target);
        p.raster.setBand(firstRow, endRow);
        if (places) {
            for (const PixelBox& place : *places) putBack(target, base, clear, place, firstRow, endRow);
        } else if (base) {
            p.raster.copyFrom(base);
        } else {
            p.raster.clear(clear);
        }
        drawItems(p, items, Pass::Rest);
        if (!c.shared) return;
        const float perRow = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count() /
                             static_cast<float>(endRow - firstRow);
        std::fill(c.rowSeconds.begin() + firstRow, c.rowSeconds.begin() + endRow, perRow);
    };
    // Each batch's vertices are placed once, for every band it reaches.
    auto prepareBatch = [&](int index, int worker) {
        const size_t i = c.batches[static_cast<size_t>(index)].item;
        prepare(items[i], c.painters[static_cast<size_t>(worker)].placed, c.prepared[i]);
    };
    const int batches = static_cast<int>(c.batches.size());
    c.shared = bands > 1;
    c.rowSeconds.resize(c.shared ? static_cast<size_t>(target.height) : 0);
    if (!c.shared) {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < batches; ++b) prepareBatch(b, 0);
        paintBand(0, 0);
        if (triangles >= kTrianglesWorthSharing)
            c.secondsATriangle =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(triangles);
        return;
    }
    // One job a frame, so that the helpers know how soon the next comes: the
    // batches are its first parts, the biggest first, and a band draws a batch
    // once it is made.
    if (c.ready.size() < items.size()) c.ready = std::vector<std::atomic<bool>>(items.size());
    for (size_t i = 0; i < items.size(); ++i) c.ready[i].store(true, std::memory_order_relaxed);
    for (const Batch& b : c.batches) c.ready[b.item].store(false, std::memory_order_relaxed);
    std::sort(c.batches.begin(), c.batches.end(),
              [](const Batch& a, const Batch& b) { return a.triangles > b.triangles; });
    c.pool->run(
        batches + bands,
        [&](int part, int worker) {
            if (part >= batches) return paintBand(part - batches, worker);
            prepareBatch(part, worker);
            c.ready[c.batches[static_cast<size_t>(part)].item].store(true, std::memory_order_release);
        },
        helpers);
}

// About `count` bands of rows holding about equal work, the costliest first so
// that none is begun last. What a row costs is what drawing it took in the last
// frame drawn in bands, when there was one of this height: frames change little
// from one to the next. Else it is guessed: each batch's triangles spread over its
// rows, and each row's share of putting back what is beneath.
void RasterRenderBackend::chooseBands(int height, int count) {
    Caches& c = *caches_;
    std::vector<float>& cost = c.rowCost;
    if (c.rowSeconds.size() == static_cast<size_t>(height)) {
        cost = c.rowSeconds;
    } else {
        constexpr float kRowCost = 0.3f;  // putting back a row, in triangles drawn
        std::vector<float> change(static_cast<size_t>(height) + 1, 0);
        for (const Batch& batch : c.batches) {
            const PixelBox& box = c.boxes[batch.item];
            const int first = std::clamp(box.y0, 0, height), end = std::clamp(box.y1, 0, height);
            if (first >= end) continue;
            const float perRow = static_cast<float>(batch.triangles) / static_cast<float>(end - first);
            change[static_cast<size_t>(first)] += perRow, change[static_cast<size_t>(end)] -= perRow;
        }
        cost.resize(static_cast<size_t>(height));
        float running = 0;
        for (int y = 0; y < height; ++y)
            cost[static_cast<size_t>(y)] = (running += change[static_cast<size_t>(y)]) + kRowCost;
    }
    const float share =
        std::accumulate(cost.begin(), cost.end(), 0.0f) / static_cast<float>(std::max(1, count));
    c.bands.clear();
    Band band{0, 0, 0};
    for (int y = 0; y < height; ++y) {
        band.cost += cost[static_cast<size_t>(y)];
        band.endRow = y + 1;
        if (band.cost >= share && band.endRow - band.firstRow >= kFewestBandRows) {
            c.bands.push_back(band);
            band = {y + 1, y + 1, 0};
        }
    }
    if (band.endRow > band.firstRow || c.bands.empty()) c.bands.push_back(band);
    std::sort(c.bands.begin(), c.bands.end(), [](const Band& a, const Band& b) { return a.cost > b.cost; });
}

// A leading static run is drawn once, over the clear colour, into pixels of the
// target's size, and drawn again only when the run changes. Null without a run.
const std::uint32_t* RasterRenderBackend::paperLayer(std::span<const DrawItem>& items, std::uint32_t clear) {
    if (items.empty() || items.front().kind != DrawItem::Kind::StaticBegin) return nullptr;
    auto end = std::find_if(items.begin(), items.end(),
                            [](const DrawItem& i) { return i.kind == DrawItem::Kind::StaticEnd; });
    if (end == items.end()) return nullptr;
    Caches& c = *caches_;
    Painter& painter = c.painters.front();
    const PixelTarget target = painter.raster.target();
    std::span<const DrawItem> layer(items.begin() + 1, end);
    const uint64_t key = hashValue(clear, contentHash(layer));
    if (!c.paper.holds(target, key)) {
        painter.raster.setTarget(c.paper.reset(target, key));
        painter.raster.clear(clear);
        drawItems(painter, layer, Pass::All);
        painter.raster.setTarget(target);
    }
    items = {end + 1, items.end()};
    return c.paper.pixels.data();
}

// Chooses the pieces (and texts, and batches of loose triangles) drawn from the
// still layer. One qualifies once it has stood still for a few frames, unless
// something drawn before it and not kept overlaps it: moving it under that would
// change the picture. Clips end the search, so the order of what is kept never
// crosses them.
void RasterRenderBackend::chooseStillPieces(std::span<const DrawItem> items) {
    Caches& c = *caches_;
    std::swap(c.seen, c.seenBefore);
    c.seen.clear();
    c.kept.assign(items.size(), 0);
    c.chosen.clear();
    c.rest.clear();
    const PixelTarget target = c.painters.front().raster.target();
    const PixelBox screen{0, 0, target.width, target.height};
    c.boxes.assign(items.size(), screen);
    c.itemPixels.assign(items.size(), {});
    bool open = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        uint64_t key = item.key;
        PixelBox& box = c.boxes[i];
        if (item.kind == DrawItem::Kind::Text) {
            if (item.style.color.a <= 0) continue;
            PlacedText text = placedText(item);
            key = hashValue(textAlpha(item), hashValue(text.box, text.key)) | 1;
            box = text.box;
            c.itemPixels[i] = {text.picture, text.box, textAlpha(item), text.picture.pixels != nullptr};
        } else if (item.piece()) {
            box = pieceBox(item.bounds, screen);
        } else if (item.kind == DrawItem::Kind::Triangles) {
            if (item.vertices.empty()) {
                box = {};
                continue;
            }
            key = looseKey(item);
            box = pieceBox(looseBounds(item), screen);
        } else {
            open = false;
            continue;
        }
        const int* before = countOf(c.seenBefore, key);
        const int frames = (before ? *before : 0) + 1;
        c.seen.emplace_back(key, frames);
        if (open && frames >= kStillFrames &&
            std::none_of(c.rest.begin(), c.rest.end(), [&](const PixelBox& m) { return overlap(box, m); })) {
            c.kept[i] = 1;
            c.chosen.push_back({key, box, i});
        } else {
            c.rest.push_back(box);
        }
    }
    std::sort(c.seen.begin(), c.seen.end());
    c.seen.erase(std::unique(c.seen.begin(), c.seen.end()), c.seen.end());
}

// Brings the still layer to the paper (or clear colour) with the chosen pieces
// over it, redrawing only where the pieces changed when it can.
bool RasterRenderBackend::updateStillLayer(std::span<const DrawItem> items, const std::uint32_t* paper,
                                           std::uint32_t clear, uint64_t beneath,
                                           std::vector<PixelBox>& changed) {
    Caches& c = *caches_;
    Painter& painter = c.painters.front();
    const PixelTarget target = painter.raster.target();
    bool whole = !c.still.holds(target, beneath);
    std::vector<PixelBox> places = changedPlaces(c.stillPieces, c.chosen, whole);
    c.stillPieces = c.chosen;
    if (!whole && places.empty()) return false;
    const PixelBox screen{0, 0, target.width, target.height};
    mergePlaces(places, screen);
    whole = whole || 2 * totalArea(places) > area(screen);
    if (whole) places = {screen};
    const PixelTarget still = whole ? c.still.reset(target, beneath) : c.still.view();
    painter.raster.setTarget(still);
    for (const PixelBox& place : places) {
        putBack(still, paper, clear, place);
        painter.raster.setClip(place);
        for (const StillPiece& p : c.stillPieces)
            if (overlap(p.box, place)) {
                const DrawItem& item = items[p.item];
                paintItem(painter, item, itemPixels(item), prepare(item, painter.placed, painter.scratch));
            }
    }
    painter.raster.setTarget(target);
    changed.insert(changed.end(), places.begin(), places.end());
    return whole;
}

// The text's picture, made on first use, with where it goes.
RasterRenderBackend::PlacedText RasterRenderBackend::placedText(const DrawItem& item) {
    Caches& c = *caches_;
    std::string key = textKey(item);
    auto it = c.text.find(key);
    if (it == c.text.end()) {
        CachedText entry;
        if (SDL_Surface* s = rasterizeText(item.text, item.style, item.style.wrap ? item.box.w : 0)) {
            entry.picture = premultipliedCopy(s);
            SDL_FreeSurface(s);
        }
        it = c.text.emplace(std::move(key), std::move(entry)).first;
    }
    it->second.lastUsed = c.frame;
    const PremultipliedPicture& p = it->second.picture;
    TextCorner at = textCorner(item, p.width, p.height);
    return {p.view(), {at.x, at.y, at.x + p.width, at.y + p.height}, fnv1a(it->first)};
}

std::optional<RasterPicture> RasterRenderBackend::picture(TextureId id) {
    Caches& c = *caches_;
    auto it = c.pictures.find(id);
    if (it == c.pictures.end()) {
        SDL_Surface* pixels = texturePixels(id);
        if (!pixels) return std::nullopt;
        it = c.pictures.emplace(id, premultipliedCopy(pixels)).first;
    }
    return it->second.view();
}

RasterRenderBackend::ItemPixels RasterRenderBackend::itemPixels(const DrawItem& item) {
    if (item.kind == DrawItem::Kind::Text) {
        if (item.style.color.a <= 0) return {};
        PlacedText t = placedText(item);
        return {t.picture, t.box, textAlpha(item), t.picture.pixels != nullptr};
    }
    if (item.texture == 0) return {{}, {}, 255, true};
    std::optional<RasterPicture> pic = picture(item.texture);
    return pic ? ItemPixels{*pic, {}, 255, true} : ItemPixels{};
}

const RasterRenderBackend::PreparedBatch& RasterRenderBackend::prepare(const DrawItem& item,
                                                                       std::vector<DrawVertex>& placed,
                                                                       PreparedBatch& out) {
    std::span<const DrawVertex> vertices =
        item.kind == DrawItem::Kind::Triangles ? pieceVertices(item, placed) : std::span<const DrawVertex>{};
    out.vertices.resize(vertices.size());
    std::transform(vertices.begin(), vertices.end(), out.vertices.begin(), [](const DrawVertex& v) {
        return RasterVertex{
            onPixelGrid(v.position.x), onPixelGrid(v.position.y), v.uv.x,           v.uv.y, toByte(v.color.r),
            toByte(v.color.g),         toByte(v.color.b),         toByte(v.color.a)};
    });
    TriangleRaster::snap(out.vertices, out.snapped);
    return out;
}

void RasterRenderBackend::paintItem(Painter& p, const DrawItem& item, const ItemPixels& pixels,
                                    const PreparedBatch& batch) {
    if (!pixels.drawn) return;
    if (item.kind == DrawItem::Kind::Text)
        return p.raster.blit(pixels.picture, pixels.box.x0, pixels.box.y0, pixels.alpha);
    p.raster.snappedTriangles(batch.vertices, batch.snapped, pieceIndices(item),
                              item.texture != 0 ? &pixels.picture : nullptr);
}

// The items of a pass, with their clips. What is not kept was looked up before
// the threads began and is left out where it misses the painter's band.
void RasterRenderBackend::drawItems(Painter& p, std::span<const DrawItem> items, Pass pass) {
    Caches& c = *caches_;
    p.clips.clear();
    p.raster.resetClip();
    const PixelTarget target = p.raster.target();
    const PixelBox whole{0, 0, target.width, target.height};
    const int firstRow = p.raster.bandFirstRow(), endRow = p.raster.bandEndRow();

    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (pass != Pass::All && (c.kept[i] != 0) != (pass == Pass::Still)) continue;
        switch (item.kind) {
            case DrawItem::Kind::Triangles:
            case DrawItem::Kind::Text:
                if (pass != Pass::Rest)
                    paintItem(p, item, itemPixels(item), prepare(item, p.placed, p.scratch));
                else if (c.boxes[i].y0 < endRow && c.boxes[i].y1 > firstRow) {
                    while (c.shared && !c.ready[i].load(std::memory_order_acquire)) std::this_thread::yield();
                    paintItem(p, item, c.itemPixels[i], c.prepared[i]);
                }
                break;
            case DrawItem::Kind::PushClip: {
                PixelBox box = intersection(clipBox(item.box), p.clips.empty() ? whole : p.clips.back());
                p.clips.push_back(box);
                p.raster.setClip(box);
                break;
            }
            case DrawItem::Kind::PopClip:
                if (!p.clips.empty()) p.clips.pop_back();
                p.raster.setClip(p.clips.empty() ? whole : p.clips.back());
                break;
            case DrawItem::Kind::StaticBegin:
            case DrawItem::Kind::StaticEnd:
                break;  // only a leading run is kept, by render()
        }
    }
    p.raster.resetClip();
}

}  // namespace ink

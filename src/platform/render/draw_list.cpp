/*
 * Collects a frame's drawing as an ordered list of items, joining consecutive loose triangles of
 * one texture into a batch. A batch starts as plain vertex triples and turns to indices once
 * indexed triangles join it; later additions then extend both arrays. clear() puts the buffers
 * aside and newItem() hands them out again, so frames reuse memory. Pointers and references handed
 * out point into growing vectors and hold only until the next addition. Drawables keep their own
 * shared list of what is enabled.
 */
#include "platform/render/draw_list.h"

#include <algorithm>

#include "platform/core/hash.h"
#include "platform/core/registry.h"
#include "platform/render/smooth_mesh.h"

namespace ink {

namespace {
std::vector<Drawable*>& drawableList() {
    static std::vector<Drawable*> list;
    return list;
}
}  // namespace

std::span<const char* const> enumNames(TextAlign) {
    static const char* const names[] = {"Start", "Center", "End"};
    return names;
}

namespace {

// An item that mixes both kinds keeps indices for all of its vertices.
void indexAll(DrawItem& item) {
    // Numbers existing vertices 0, 1, 2 and so on, which draws the same triples as before. A batch
    // that has indices already, or has no vertices, needs nothing.
    if (!item.indices.empty() || item.vertices.empty()) return;
    item.indices.resize(item.vertices.size());
    for (size_t i = 0; i < item.vertices.size(); ++i) item.indices[i] = static_cast<int>(i);
}

void indexAppended(DrawItem& item, size_t from) {
    // Without indices the batch is still plain triples, and adding some for the new vertices alone
    // would hide the earlier ones.
    if (item.indices.empty()) return;
    for (size_t i = from; i < item.vertices.size(); ++i) item.indices.push_back(static_cast<int>(i));
}

}  // namespace

std::uint64_t trianglesKey(std::span<const DrawVertex> vertices, std::span<const int> indices,
                           std::uint64_t seed) {
    // The vertex hash seeds the index hash, so a change in either changes the result.
    const std::uint64_t h = hashWords(vertices.data(), vertices.size() * sizeof(DrawVertex), seed);
    return hashWords(indices.data(), indices.size() * sizeof(int), h);
}

// Consecutive batches of the same texture merge, which keeps backend calls few.
bool DrawList::extendsBatch(TextureId texture) const {
    // Only the last item can grow: a clip, text or piece in between ends the batch, which keeps
    // the draw order.
    return !items_.empty() && items_.back().kind == DrawItem::Kind::Triangles && !items_.back().piece() &&
           items_.back().texture == texture;
}

void DrawList::triangles(std::span<const DrawVertex> vertices, TextureId texture) {
    if (vertices.size() < 3) return;
    if (extendsBatch(texture)) {
        auto& v = items_.back().vertices;
        size_t from = v.size();
        // Leftover vertices are cut off, 7 becoming 6, because a stray one would shift every later
        // triple in the batch.
        v.insert(v.end(), vertices.begin(), vertices.end() - static_cast<long>(vertices.size() % 3));
        indexAppended(items_.back(), from);
        return;
    }
    DrawItem& item = newItem(DrawItem::Kind::Triangles);
    item.texture = texture;
    item.vertices.assign(vertices.begin(), vertices.end() - static_cast<long>(vertices.size() % 3));
}

DrawVertex* DrawList::appendTriangles(size_t count, TextureId texture) {
    count -= count % 3;
    if (!extendsBatch(texture)) newItem(DrawItem::Kind::Triangles).texture = texture;
    auto& v = items_.back().vertices;
    size_t at = v.size();
    v.resize(at + count);
    indexAppended(items_.back(), at);
    return v.data() + at;
}

DrawVertex* DrawList::appendIndexed(size_t count, std::span<const int> indices, TextureId texture) {
    if (!extendsBatch(texture)) newItem(DrawItem::Kind::Triangles).texture = texture;
    DrawItem& item = items_.back();
    // Has to run before the resize, or the new vertices would be numbered as plain triples as
    // well.
    indexAll(item);
    const size_t at = item.vertices.size();
    item.vertices.resize(at + count);
    const int base = static_cast<int>(at);
    const size_t whole = indices.size() - indices.size() % 3;
    // The caller's indices count from its own first vertex, so with 6 vertices already in the
    // batch index 2 becomes 8.
    for (size_t i = 0; i < whole; ++i) item.indices.push_back(base + indices[i]);
    return item.vertices.data() + at;
}

void DrawList::indexedTriangles(std::span<const DrawVertex> vertices, std::span<const int> indices) {
    if (indices.empty()) return triangles(vertices);
    DrawVertex* dst = appendIndexed(vertices.size(), indices);
    std::copy(vertices.begin(), vertices.end(), dst);
}

void DrawList::placeMeshes() {
    // One scratch buffer serves all pieces, so each result is copied into its item before the next
    // piece is placed.
    std::vector<DrawVertex> placed;
    for (DrawItem& item : items_) {
        if (!item.placed.mesh) continue;
        std::span<const DrawVertex> vertices = pieceVertices(item, placed);
        std::span<const int> indices = pieceIndices(item);
        item.vertices.assign(vertices.begin(), vertices.end());
        item.indices.assign(indices.begin(), indices.end());
        // Cleared last, once both calls have read it; vertexCount() then counts the item's own
        // vertices.
        item.placed = {};
    }
    deferKeptMeshes_ = false;
}

DrawItem& DrawList::piece(std::uint64_t key) {
    DrawItem& item = newItem(DrawItem::Kind::Triangles);
    // Key 0 marks a loose batch, and later triangles could be merged into it.
    item.key = key != 0 ? key : 1;
    return item;
}

void DrawList::text(std::string utf8, PixelRect box, const TextStyle& style) {
    // Empty text adds no item, so it does not split a batch either.
    if (utf8.empty()) return;
    DrawItem& item = newItem(DrawItem::Kind::Text);
    item.text = std::move(utf8);
    item.box = box;
    item.style = style;
}

void DrawList::pushClip(PixelRect rect) {
    newItem(DrawItem::Kind::PushClip).box = rect;
}

void DrawList::popClip() {
    newItem(DrawItem::Kind::PopClip);
}

void DrawList::beginStatic() {
    newItem(DrawItem::Kind::StaticBegin);
}

void DrawList::endStatic() {
    newItem(DrawItem::Kind::StaticEnd);
}

void DrawList::coverScreen() {
    // Replays the clips to find those still open: push A, push B, pop leaves A. The rectangles are
    // copied because clear() removes the items, and they are pushed again outermost first.
    std::vector<PixelRect> open;
    for (const DrawItem& item : items_) {
        if (item.kind == DrawItem::Kind::PushClip) open.push_back(item.box);
        if (item.kind == DrawItem::Kind::PopClip && !open.empty()) open.pop_back();
    }
    clear();
    for (const PixelRect& clip : open) pushClip(clip);
}

void DrawList::clear() {
    // Backwards, so that next frame's items, taken from the back, get the buffers they had.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        DrawItem& item = *it;
        if (item.vertices.capacity() > 0) {
            item.vertices.clear();
            spare_.push_back(std::move(item.vertices));
        }
        if (item.indices.capacity() > 0) {
            item.indices.clear();
            spareIndices_.push_back(std::move(item.indices));
        }
    }
    items_.clear();
}

DrawItem& DrawList::newItem(DrawItem::Kind kind) {
    DrawItem& item = items_.emplace_back();
    item.kind = kind;
    // Spare buffers arrive empty but with capacity. Empty indices matter here, as they mark the
    // batch as plain triples.
    if (kind == DrawItem::Kind::Triangles && !spare_.empty()) {
        item.vertices = std::move(spare_.back());
        spare_.pop_back();
    }
    if (kind == DrawItem::Kind::Triangles && !spareIndices_.empty()) {
        item.indices = std::move(spareIndices_.back());
        spareIndices_.pop_back();
    }
    return item;
}

size_t DrawList::vertexCount() const {
    size_t n = 0;
    // An unplaced piece has no vertices of its own yet, so its mesh is counted instead.
    for (auto& i : items_) n += i.placed.mesh ? i.placed.mesh->vertices.size() : i.vertices.size();
    return n;
}

Drawable::~Drawable() {
    // A drawable torn down without leaving the scene first must not stay listed.
    if (listed_) std::erase(drawableList(), this);
}

void Drawable::onEnable() {
    // Guards against a second entry, which would put the drawable on the list twice.
    if (listed_) return;
    drawableList().push_back(this);
    listed_ = true;
}

void Drawable::onDisable() {
    if (!listed_) return;
    std::erase(drawableList(), this);
    listed_ = false;
}

const std::vector<Drawable*>& Drawable::enabledDrawables() {
    // This is the live list, not a copy: enabling or disabling a drawable while walking it changes
    // it underfoot.
    return drawableList();
}

void Drawable::describe(ComponentFields& f) {
    f.field("sortingLayer", &Drawable::sortingLayer);
    f.field("orderInLayer", &Drawable::orderInLayer);
}

}  // namespace ink

#include "platform/render/draw_list.h"

#include <algorithm>

#include "platform/core/registry.h"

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

void DrawList::triangles(std::span<const DrawVertex> vertices, TextureId texture) {
    if (vertices.size() < 3) return;
    // Consecutive batches of the same texture merge, which keeps backend calls few.
    if (!items_.empty() && items_.back().kind == DrawItem::Kind::Triangles &&
        items_.back().texture == texture) {
        auto& v = items_.back().vertices;
        v.insert(v.end(), vertices.begin(), vertices.end() - static_cast<long>(vertices.size() % 3));
        return;
    }
    DrawItem item;
    item.kind = DrawItem::Kind::Triangles;
    item.texture = texture;
    item.vertices.assign(vertices.begin(), vertices.end() - static_cast<long>(vertices.size() % 3));
    items_.push_back(std::move(item));
}

DrawVertex* DrawList::appendTriangles(size_t count, TextureId texture) {
    count -= count % 3;
    if (items_.empty() || items_.back().kind != DrawItem::Kind::Triangles ||
        items_.back().texture != texture) {
        DrawItem item;
        item.kind = DrawItem::Kind::Triangles;
        item.texture = texture;
        items_.push_back(std::move(item));
    }
    auto& v = items_.back().vertices;
    size_t at = v.size();
    v.resize(at + count);
    return v.data() + at;
}

void DrawList::text(std::string utf8, PixelRect box, const TextStyle& style) {
    if (utf8.empty()) return;
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text = std::move(utf8);
    item.box = box;
    item.style = style;
    items_.push_back(std::move(item));
}

void DrawList::pushClip(PixelRect rect) {
    DrawItem item;
    item.kind = DrawItem::Kind::PushClip;
    item.box = rect;
    items_.push_back(std::move(item));
}

void DrawList::popClip() {
    DrawItem item;
    item.kind = DrawItem::Kind::PopClip;
    items_.push_back(std::move(item));
}

size_t DrawList::vertexCount() const {
    size_t n = 0;
    for (auto& i : items_) n += i.vertices.size();
    return n;
}

Drawable::~Drawable() {
    // A drawable torn down without leaving the scene first must not stay listed.
    if (listed_) std::erase(drawableList(), this);
}

void Drawable::onEnable() {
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
    return drawableList();
}

void Drawable::describe(ComponentFields& f) {
    f.field("sortingLayer", &Drawable::sortingLayer);
    f.field("orderInLayer", &Drawable::orderInLayer);
}

}  // namespace ink

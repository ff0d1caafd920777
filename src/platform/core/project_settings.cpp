/*
 * Reads the project settings from JSON into one shared object and answers lookups by name. load
 * fills a fresh ProjectSettings and assigns it over the current one only after each section has
 * passed its checks, so a failed load leaves the earlier values as they were. Layers are read
 * before the collision pairs, because those pairs refer to layers by name. Lookups scan in order
 * and give an index or -1.
 */
#include "platform/core/project_settings.h"

#include <algorithm>

#include "platform/core/json.h"

namespace ink {

ProjectSettings& ProjectSettings::instance() {
    static ProjectSettings settings;
    return settings;
}

ProjectSettings::ProjectSettings() {
    layers_[0] = "Default";
    tags_ = {"Untagged"};
    sortingLayers_ = {"Default"};
    // Every pair of layers collides at the start, so the file lists only the exceptions.
    for (auto& row : matrix_) row.set();
}

bool ProjectSettings::load(const std::string& path, std::string* error) {
    JsonError err;
    auto j = readJsonFile(path, &err);
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (!j) return fail(err.message);
    if (!j->is_object()) return fail(path + ": expected an object");
    static const char* const known[] = {"layers", "tags", "sortingLayers", "ignoreCollisions"};
    for (auto it = j->begin(); it != j->end(); ++it) {
        if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known))
            return fail(path + ": " + it.key() + ": unknown key");
        if (it.key() != "layers" && !it.value().is_array())
            return fail(path + ": " + it.key() + ": expected an array");
    }
    ProjectSettings next;
    if (j->contains("layers")) {
        const Json& layers = (*j)["layers"];
        if (!layers.is_object()) return fail(path + ": layers: expected an object of number to name");
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            // Stays -1 when stoi throws, so a key that is no number fails the same range check as
            // 32 would.
            int index = -1;
            try {
                index = std::stoi(it.key());
            } catch (...) {
            }
            if (index < 0 || index > 31 || !it.value().is_string())
                return fail(path + ": layers." + it.key() + ": expected a layer number 0 to 31 with a name");
            next.layers_[static_cast<size_t>(index)] = it.value().get<std::string>();
        }
    }
    if (j->contains("tags")) {
        for (auto& t : (*j)["tags"]) {
            if (!t.is_string()) return fail(path + ": tags: expected strings");
            // "Untagged" is already there from the constructor, and a repeated tag is dropped.
            if (!next.hasTag(t.get<std::string>())) next.tags_.push_back(t.get<std::string>());
        }
    }
    if (j->contains("sortingLayers")) {
        // Unlike the tags, an authored list replaces the default: with an empty array even
        // "Default" gives -1.
        next.sortingLayers_.clear();
        for (auto& t : (*j)["sortingLayers"]) {
            if (!t.is_string()) return fail(path + ": sortingLayers: expected strings");
            next.sortingLayers_.push_back(t.get<std::string>());
        }
    }
    if (j->contains("ignoreCollisions")) {
        size_t i = 0;
        for (auto& pair : (*j)["ignoreCollisions"]) {
            std::string where = path + ": ignoreCollisions[" + std::to_string(i++) + "]";
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return fail(where + ": expected a pair of layer names");
            // Looks in next, not in this object, so names from the same file resolve. With layer 8
            // named "Enemy", the pair "Default", "Enemy" gives 0 and 8.
            int a = next.layer(pair[0].get<std::string>()), b = next.layer(pair[1].get<std::string>());
            if (a < 0 || b < 0) return fail(where + ": unknown layer");
            next.setLayersCollide(a, b, false);
        }
    }
    *this = next;
    return true;
}

// Unnamed slots hold empty strings and are skipped, so "" gives -1. Of two layers with one name,
// the lower number wins.
int ProjectSettings::layer(std::string_view name) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (!layers_[i].empty() && layers_[i] == name) return static_cast<int>(i);
    return -1;
}

bool ProjectSettings::hasTag(std::string_view tag) const {
    for (auto& t : tags_)
        if (t == tag) return true;
    return false;
}

int ProjectSettings::sortingLayer(std::string_view name) const {
    for (size_t i = 0; i < sortingLayers_.size(); ++i)
        if (sortingLayers_[i] == name) return static_cast<int>(i);
    return -1;
}

void ProjectSettings::setLayersCollide(int a, int b, bool collide) {
    // The mask keeps the index in 0..31 but turns -1 into 31, so load rejects unknown names first.
    // Both halves are written to keep the matrix symmetric.
    matrix_[a & 31][b & 31] = collide;
    matrix_[b & 31][a & 31] = collide;
}

unsigned ProjectSettings::maskOf(std::initializer_list<std::string_view> names) const {
    unsigned mask = 0;
    for (auto n : names) {
        int l = layer(n);
        // Unknown names add no bit. Layers 0 and 8 give 1 + 256 = 257.
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

}  // namespace ink

// Project-wide names authored in resources/ProjectSettings.json: the 32 layers,
// the tags, the layer collision matrix and the sorting layers.
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace ink {

class ProjectSettings {
  public:
    static ProjectSettings& instance();

    // Loads the file; on failure keeps the defaults and returns the error.
    bool load(const std::string& path, std::string* error = nullptr);

    // -1 when the name is not a layer.
    int layer(std::string_view name) const;
    const std::string& layerName(int layer) const { return layers_[static_cast<size_t>(layer & 31)]; }
    bool hasTag(std::string_view tag) const;
    const std::vector<std::string>& tags() const { return tags_; }
    int sortingLayer(std::string_view name) const;  // position in the order; -1 unknown

    // The authored collision matrix (run-time ignores live in the physics world).
    bool layersCollide(int a, int b) const { return matrix_[a & 31][b & 31]; }
    void setLayersCollide(int a, int b, bool collide);

    // Mask of the named layers, for point queries.
    unsigned maskOf(std::initializer_list<std::string_view> names) const;

  private:
    ProjectSettings();
    std::array<std::string, 32> layers_;
    std::vector<std::string> tags_;
    std::vector<std::string> sortingLayers_;
    std::array<std::bitset<32>, 32> matrix_;
};

}  // namespace ink

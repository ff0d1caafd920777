// Resources: templates (object trees authored as JSON), scene files, text and
// data files under resources/, loaded by path ("Level/Level3", "TextAsset/Level").
// A parsed template is cached and never changed; instantiating deep-copies it
// and remaps the references inside the copy.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/object.h"

namespace ink {

class Scene;

struct LoadResult {
    const GameObject* root = nullptr;  // nullptr when the template could not be built
    std::vector<std::string> errors;   // "file: path: what", one per problem
    bool missing = false;              // the file does not exist (as opposed to broken)
};

class Resources {
  public:
    Resources();  // the resource folder in use (resource_folder.h)
    explicit Resources(std::string root);
    ~Resources();

    const std::string& root() const { return root_; }
    // Reads from another folder from now on (tests, tools); earlier results are dropped.
    void setRoot(std::string root);
    std::string filePath(const std::string& resourcePath) const;  // resources/<path>.json
    bool exists(const std::string& resourcePath) const;

    // A template by resource path; errors are logged once and kept in the result.
    const LoadResult& loadTemplate(const std::string& resourcePath);
    // A scene file under scenes/: its root objects, parented to a virtual root.
    const LoadResult& loadSceneTemplate(const std::string& sceneName);
    // A text resource: the file's text as authored.
    std::optional<std::string> loadText(const std::string& resourcePath) const;
    std::optional<Json> loadJson(const std::string& resourcePath, std::string* error = nullptr) const;

    // Builds an object tree from an entry as templates and scenes author it. The tree
    // lives as long as these resources (or until clearCache).
    LoadResult build(const Json& entry, const std::string& file);

    void clearCache();

  private:
    struct Builder;
    std::string root_;
    std::vector<std::unique_ptr<GameObject>> built_;
    std::map<std::string, LoadResult> results_;
    std::vector<std::string> loading_;  // templates being built, to catch cycles
};

// The resources of the running engine.
Resources& resources();

// Deep copy of a tree; references inside it point into the copy, outside ones stay.
std::unique_ptr<GameObject> cloneTree(const GameObject& source);
// Copies a template or live tree into the scene (under parent, or as a root). The
// copy's created steps run before this returns; nullptr if the copy removed itself.
GameObject* instantiate(const GameObject& source, Scene& scene, GameObject* parent = nullptr);
// The same at a world position and world angles.
GameObject* instantiate(const GameObject& source, Scene& scene, Vec3 position, Vec3 eulerAngles,
                        GameObject* parent = nullptr);
// Copies the roots of a scene template (loadSceneTemplate) into the scene, all in
// place before the first of them is created.
void instantiateScene(const GameObject& sceneRoot, Scene& scene);

// Writes a tree back as an entry (every object and component field, flattened).
Json serializeTree(const GameObject& root);

}  // namespace ink

// The level editor's model: one level template held as the JSON it was read
// from, and the edits an author makes to it (select, move, rotate, set a field,
// add from the template library, delete, undo, record the solution, save).
// Every edit is checked by building the template; the window is only a front end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace ink {

// One component of the selected object as the panel lists it.
struct EditorComponent {
    std::string type;
    int occurrence = 0;   // which component of that type on the object
    bool engine = false;  // a building block (body, collider, renderer) rather than a rule of the level
    std::vector<std::pair<std::string, Json>> fields;
};

// A point of the selected path follower's route.
struct EditorRoutePoint {
    std::string path;  // below the selection, "Route/P0"
    Vec2 world;
};

class LevelEditorModel {
  public:
    // Reads and builds the template; component types must be registered.
    bool open(const std::string& file, std::string& error);
    const std::string& file() const { return file_; }
    const std::string& solutionFile() const { return solutionFile_; }
    const Json& document() const { return doc_; }
    // The template built from the document as it stands.
    const GameObject* tree() const { return tree_; }

    // Paths ("AllObject/RockLeft") of the objects an author may pick: the children
    // of the level's groups, its win and lose decorations and hint left out.
    std::vector<std::string> selectablePaths() const;
    bool select(const std::string& path);  // "" clears; false for an unknown path
    const std::string& selection() const { return selection_; }
    // The level's own rules first, then the engine's building blocks, each in template order.
    std::vector<EditorComponent> selectedComponents() const;
    Vec2 selectedPosition() const;   // world
    float selectedRotation() const;  // degrees about z

    // Edits of the selection; each is one undo step and false (with why) when refused.
    bool moveTo(Vec2 world, std::string* error = nullptr);
    bool rotateBy(float degrees, std::string* error = nullptr);
    // A field's value as the author reads and types it: strings as they stand,
    // references as paths ("." the selection, "./Route/P0" below it, "none" no object,
    // lists of them comma-separated), the rest as JSON (3, true, [1, 2]).
    std::string fieldText(const Json& value) const;
    // Reads the text in the form of the field's current value (see fieldText).
    bool setField(const std::string& type, int occurrence, const std::string& field, const std::string& text,
                  std::string& error);
    bool removeSelected(std::string* error = nullptr);
    // The selected path follower's route in order; empty for anything else.
    std::vector<EditorRoutePoint> selectedRoute() const;
    // Moves one point of that route; a line drawn along the route (its rail) follows.
    bool moveRoutePoint(size_t index, Vec2 world, std::string* error = nullptr);
    // Places a copy of a template ("Objects/Rock") at a world point, in the group its
    // kind belongs to, and selects it.
    bool add(const std::string& templatePath, Vec2 world, std::string& error);

    bool canUndo() const { return !undo_.empty(); }
    bool undo();
    bool dirty() const { return doc_ != saved_; }

    // Runs the authoring step (the controller's Load) and writes the file in the
    // tools' layout; a file already up to date is left untouched.
    bool save(std::string& error);
    // Writes the stroke (world points) as the level's solution, in the format play reads.
    bool saveSolution(const std::vector<Vec2>& stroke, std::string& error);

    // Every template under resources/Objects, as resource paths.
    static std::vector<std::string> templateLibrary();

  private:
    bool commit(Json next, std::string* error);
    bool build(const Json& doc, const GameObject*& tree, std::string& error) const;
    std::string groupFor(const std::string& templatePath) const;
    std::string uniqueName(const std::string& group, const std::string& stem) const;

    std::string file_, solutionFile_;
    Json doc_, saved_;
    const GameObject* tree_ = nullptr;
    std::string selection_;
    std::vector<std::pair<Json, std::string>> undo_;  // document and selection before each edit
};

// Parses "resources/Level/Level12.json" style names; nullopt for anything else.
std::optional<int> levelNumberOfFile(const std::string& file);

}  // namespace ink

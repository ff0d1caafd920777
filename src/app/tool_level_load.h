// The level-load tool: builds a level template, runs its controller's Load (the
// stored object lists, goal counters, intro and hidden decorations) and writes
// what changed back into the template file as patches of its own entries.
#pragma once

#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/math.h"

namespace ink {

struct LevelCollection {
    bool ok = false;
    Json document;                     // the template with the collected values written in
    std::vector<std::string> changes;  // one line per changed value, empty when up to date
    std::vector<std::string> errors;   // "file: what"
};

// `file` names the template in messages. Component types must be registered.
LevelCollection collectLevelTemplate(const Json& document, const std::string& file);

// Two-space indented, with short arrays and objects kept on one line.
std::string formatTemplateJson(const Json& document);
// One line of the same form: floats as the float they came from, ", " between items.
std::string formatInlineJson(const Json& value);

// A look at a level as the player gets it: the gameplay scene with that level loaded.
struct LevelPreview {
    std::string screenshot;
    int prefab = 1;            // the template "Level/Level" + prefab
    double seconds = 0.5;      // run once the level is drawable
    bool activate = false;     // end the drawing at once (no stroke), so the level comes alive
    std::vector<Vec2> stroke;  // or draw this stroke first (world points)
    bool tutorial = false;     // the first-time player's view, tutorial overlays included
    bool fromLoad = false;     // count the seconds from the load, not from the moment it is drawable
    int width = 540, height = 960;
};
int previewLevel(const LevelPreview& preview);

// Returns the process exit code: 0 all written or up to date, 1 a file failed, 2 bad input.
int runLevelLoadTool(const std::vector<std::string>& files);

}  // namespace ink

/*
 * Builds a level template, lets its controller's Load change the live objects, and writes the
 * differences back as edits of the authored JSON. collectLevelTemplate serialises the tree before
 * and after Load, diffObjects turns the two snapshots into patches addressed by child index, and
 * placePatch walks the authored entry to find where each belongs. The result is reformatted and
 * saved when its text differs from the file. The preview half runs the level frame by frame in a
 * gameplay scene and saves a screenshot. Both command paths go through prepare first, which
 * registers the game types.
 */
#include "app/tool_level_load.h"

#include <CLI/CLI.hpp>

#include <unistd.h>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/temporary_data_folder.h"
#include "app/tools.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "drawing/drawing_manager.h"
#include "game/game_components.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/object_controller.h"
#include "level/protector.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/services/data_folder.h"

namespace ink {

namespace {

// What the collection changed on one object, as keys of its authored entry.
struct ObjectPatch {
    // An empty path means the template root; {2, 0} is the first child of the root's third child.
    // Indexes count live children, those inherited from a nested template included, so placePatch
    // has to subtract the inherited ones to reach an authored entry.
    std::vector<size_t> indexPath;  // child indexes from the template root
    Json objectKeys = Json::object();
    struct ComponentChange {
        std::string type;
        // Counted from zero among components of the same type, so the second of two equal types
        // has occurrence 1 whatever stands between them.
        int occurrence = 0;  // which component of that type on the object
        Json fields = Json::object();
    };
    std::vector<ComponentChange> components;
};

// Keeps a change line readable: up to 60 characters are printed whole, a longer array becomes a
// count such as "45 entries", and other long values are cut to 57 characters plus three dots.
std::string describeValue(const Json& v) {
    std::string s = v.dump();
    if (s.size() <= 60) return s;
    if (v.is_array()) return std::to_string(v.size()) + " entries";
    return s.substr(0, 57) + "...";
}

std::string objectLabel(const GameObject& root, const GameObject& o) {
    return &o == &root ? root.name : o.pathFrom(&root);
}

// Walks both snapshots and the live tree in step, recording an object's patch before those of its
// children. Matching is purely by position, so a differing component or child count, or a
// component type out of place, is reported as an error and the objects below are not visited. The
// live object supplies the labels and confirms that the serialised children match the real ones.
void diffObjects(const Json& before, const Json& after, const GameObject& root, const GameObject& live,
                 std::vector<size_t>& indexPath, std::vector<ObjectPatch>& patches,
                 std::vector<std::string>& changes, std::vector<std::string>& errors) {
    ObjectPatch patch;
    patch.indexPath = indexPath;
    const std::string label = objectLabel(root, live);
    for (auto it = after.begin(); it != after.end(); ++it) {
        const std::string& key = it.key();
        if (key == "components" || key == "children") continue;
        // A key that was absent before compares as null, so a newly serialised key counts as a
        // change.
        const Json was = before.contains(key) ? before[key] : Json();
        if (was == it.value()) continue;
        patch.objectKeys[key] = it.value();
        if (key == "active")
            changes.push_back(label + ": " + (it.value() == false ? "hidden" : "shown"));
        else
            changes.push_back(label + ": " + key + " " + describeValue(was) + " -> " +
                              describeValue(it.value()));
    }
    // Keys the serialiser leaves out at their defaults.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()) && it.key() == "active") {
            // Stated explicitly because the new snapshot has no key to copy, and without it an
            // authored or inherited false would keep the object hidden.
            patch.objectKeys["active"] = true;
            changes.push_back(label + ": shown again");
        }

    // Stands in for a missing list, so an absent list and an empty one compare as equal in size.
    // The references below may bind to it, which is why it lives for the whole call.
    const Json empty = Json::array();
    const Json& bc = before.contains("components") ? before["components"] : empty;
    const Json& ac = after.contains("components") ? after["components"] : empty;
    if (bc.size() != ac.size()) {
        errors.push_back(label + ": the collection added or removed components");
        return;
    }
    std::map<std::string, int> seen;
    for (size_t i = 0; i < ac.size(); ++i) {
        const std::string type = ac[i].value("type", "");
        // The position among equal types, not the plain index, is stored: for types A, B, A the
        // occurrences are 0, 0 and 1.
        int occurrence = seen[type]++;
        if (bc[i].value("type", "") != type) {
            errors.push_back(label + ": the collection replaced a component");
            return;
        }
        ObjectPatch::ComponentChange change{type, occurrence, Json::object()};
        for (auto it = ac[i].begin(); it != ac[i].end(); ++it) {
            const Json was = bc[i].contains(it.key()) ? bc[i][it.key()] : Json();
            if (was == it.value()) continue;
            change.fields[it.key()] = it.value();
            changes.push_back(label + ": " + type + "." + it.key() + " " + describeValue(was) + " -> " +
                              describeValue(it.value()));
        }
        if (!change.fields.empty()) patch.components.push_back(std::move(change));
    }
    if (!patch.objectKeys.empty() || !patch.components.empty()) patches.push_back(std::move(patch));

    const Json& bch = before.contains("children") ? before["children"] : empty;
    const Json& ach = after.contains("children") ? after["children"] : empty;
    // All three counts must agree before the loop, because the same index is used on both
    // snapshots and on the live object.
    if (bch.size() != ach.size() || ach.size() != live.childCount()) {
        errors.push_back(label + ": the collection added or removed objects");
        return;
    }
    for (size_t i = 0; i < ach.size(); ++i) {
        // The shared path grows for the child and shrinks again after it, so each patch copies
        // exactly the indexes that lead to its own object.
        indexPath.push_back(i);
        diffObjects(bch[i], ach[i], root, *live.child(i), indexPath, patches, changes, errors);
        indexPath.pop_back();
    }
}

// Writes one patch into an entry (`fresh`: the entry builds its object itself, no template).
bool mergePatch(Json& entry, const ObjectPatch& patch, bool fresh, std::string& why) {
    for (auto it = patch.objectKeys.begin(); it != patch.objectKeys.end(); ++it) {
        // A self-built entry is active unless it says otherwise, so becoming active means dropping
        // the key. An entry laid over a template keeps an explicit true, since the template may
        // say false.
        if (fresh && it.key() == "active" && it.value() == true)
            entry.erase("active");
        else
            entry[it.key()] = it.value();
    }
    for (const auto& change : patch.components) {
        if (!entry.contains("components")) entry["components"] = Json::array();
        Json& list = entry["components"];
        Json* target = nullptr;
        int n = 0;
        // The counter advances only on entries of the wanted type, because its increment stands
        // after the type test; occurrence 1 therefore selects the second match.
        for (auto& c : list)
            if (c.is_object() && c.value("type", "") == change.type && n++ == change.occurrence) {
                target = &c;
                break;
            }
        if (!target) {
            // An entry over a template may lack a component that so far comes from the template
            // alone, so one is added with its type and the changed fields. A self-built entry has
            // no template to supply the rest, and a later occurrence appended on its own would
            // count as the first of its type, so both are refused.
            if (fresh || change.occurrence > 0) {
                why = "no authored " + change.type + " component to write into";
                return false;
            }
            list.push_back(Json{{"type", change.type}});
            target = &list.back();
        }
        for (auto it = change.fields.begin(); it != change.fields.end(); ++it)
            (*target)[it.key()] = it.value();
    }
    return true;
}

// Number of children an entry inherits; placePatch treats them as standing before the entry's own
// children in the live tree. An entry without a template name, or whose template yields no root,
// counts as inheriting none.
size_t templateChildCount(const Json& entry) {
    if (!entry.contains("template") || !entry["template"].is_string()) return 0;
    const LoadResult& r = resources().loadTemplate(entry["template"].get<std::string>());
    return r.root ? r.root->childCount() : 0;
}

// Finds where a patch belongs: the object's own entry, or an override on the nearest
// entry above it when the object comes from a nested template.
bool placePatch(Json& entry, const GameObject& entryObject, const ObjectPatch& patch, size_t depth,
                std::string& why) {
    const bool fresh = !entry.contains("template");
    // The path is used up, so this entry describes the patched object itself.
    if (depth == patch.indexPath.size()) return mergePatch(entry, patch, fresh, why);
    const size_t index = patch.indexPath[depth];
    const size_t inherited = templateChildCount(entry);
    if (index >= inherited) {
        // Inherited children come first: with 3 of them, live index 4 is the entry's own child 1.
        // An index below 3 would belong to the template and be handled as an override further
        // down.
        const size_t own = index - inherited;
        if (!entry.contains("children") || !entry["children"].is_array() || own >= entry["children"].size()) {
            why = "cannot find the entry of a child of \"" + entryObject.name + "\"";
            return false;
        }
        return placePatch(entry["children"][own], *entryObject.child(index), patch, depth + 1, why);
    }
    // The object comes out of the template and has no entry of its own here. Following the
    // remaining indexes from this entry's object reaches it, and its name path then becomes the
    // key of the override.
    const GameObject* target = &entryObject;
    for (size_t d = depth; d < patch.indexPath.size(); ++d) target = target->child(patch.indexPath[d]);
    const std::string path = target->pathFrom(&entryObject);
    // Overrides are keyed by names while patches are addressed by index, and siblings with equal
    // names would share one key. Looking the path up again proves that it leads to this very
    // object before anything is written.
    if (entryObject.find(path) != target) {
        why = "\"" + path + "\" inside \"" + entryObject.name + "\" names more than one object";
        return false;
    }
    if (!entry.contains("overrides")) entry["overrides"] = Json::object();
    Json& over = entry["overrides"][path];
    // Indexing creates a null value for a path that had no override yet; it becomes an object so
    // that the merge can add keys to it.
    if (over.is_null()) over = Json::object();
    return mergePatch(over, patch, false, why);
}

// Every object the controller refers to must be the one its stored path finds again.
void checkPaths(const GameObject& root, const LevelController& level, std::vector<std::string>& errors) {
    auto check = [&](const GameObject* target) {
        if (!target || target == &root) return;
        const std::string path = target->pathFrom(&root);
        if (root.find(path) != target)
            errors.push_back("\"" + path + "\" names more than one object; give them different names");
    };
    for (auto& o : level.objControllers)
        if (o) check(o->gameObject());
    for (auto& p : level.protectors)
        if (p) check(p->gameObject());
    if (level.animBegin) check(level.animBegin->gameObject());
}

// Integers are printed as they are, and floating values are kept recognisable as such, so that a
// field does not change its number type by being rewritten.
std::string formatNumber(const Json& j) {
    if (!j.is_number_float()) return j.dump();
    const double d = j.get<double>();
    char buf[64];
    // Values that came from a float print as that float, not its double expansion.
    const float f = static_cast<float>(d);
    // Without a precision, std::to_chars gives the shortest text that reads back as the same
    // value. A double holding 0.1f therefore prints as 0.1 and not as 0.10000000149011612.
    auto res = static_cast<double>(f) == d ? std::to_chars(buf, buf + sizeof buf, f)
                                           : std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // A whole value such as 3 would read back as an integer, so it is written as 3.0; a form with
    // an exponent already reads as floating point.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Recurses through arrays and objects. Strings, booleans and null fall through to the library's
// dump, which also quotes and escapes the keys.
std::string inlineForm(const Json& j) {
    if (j.is_number()) return formatNumber(j);
    if (j.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + inlineForm(j[i]);
        return s + "]";
    }
    if (j.is_object()) {
        std::string s = "{";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            s += (first ? "" : ", ") + Json(it.key()).dump() + ": " + inlineForm(it.value());
            first = false;
        }
        return s + "}";
    }
    return j.dump();
}

// Writes a value on one line when it fits and otherwise opens it up with one item per line, each
// item being judged again by itself. `used` is the width already taken on the line by padding and
// key: a flat form of 90 characters after 25 used ones makes 115, exceeds 110 and opens. A comma
// that follows the value is not counted.
void formatInto(const Json& j, size_t indent, size_t used, std::string& out) {
    constexpr size_t kWidth = 110;
    std::string flat = inlineForm(j);
    const bool container = (j.is_object() || j.is_array()) && !j.empty();
    // Objects with children always open up, so a level reads as a tree.
    const bool tree = j.is_object() && j.contains("children");
    // Scalars and empty containers stay flat however long the line gets, since there is nothing in
    // them to break at.
    if (!container || (!tree && used + flat.size() <= kWidth)) {
        out += flat;
        return;
    }
    const std::string pad(indent + 2, ' ');
    out += j.is_object() ? "{\n" : "[\n";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        out += pad;
        size_t lead = pad.size();
        if (j.is_object()) {
            std::string key = Json(it.key()).dump() + ": ";
            out += key;
            lead += key.size();
        }
        formatInto(it.value(), indent + 2, lead, out);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(indent, ' ') + (j.is_object() ? "}" : "]");
}

// Boots the game types once per process. The flag is set only after success, so a failed boot is
// tried again by the next caller, and a preview that follows a collection run passes straight
// through.
bool prepare(std::string& error) {
    static bool ready = false;
    if (ready) return true;
    if (!bootGameTypes(INKGUARD_RESOURCES_DIR, &error)) return false;
    ready = true;
    return true;
}

}  // namespace

std::string formatInlineJson(const Json& value) {
    return inlineForm(value);
}

std::string formatTemplateJson(const Json& document) {
    std::string out;
    formatInto(document, 0, 0, out);
    return out + "\n";
}

// Runs Load on a clone and folds what it changed into a copy of the document. Problems from the
// path check, the diff and the placing of patches are gathered, so one run can report several. The
// early returns leave the copy equal to the input and `ok` false.
LevelCollection collectLevelTemplate(const Json& document, const std::string& file) {
    LevelCollection result;
    result.document = document;
    if (!document.is_object()) {
        result.errors.push_back(file + ": a level template is an object entry");
        return result;
    }
    LoadResult built = resources().build(document, file);
    if (!built.root) {
        result.errors = built.errors;
        return result;
    }
    std::unique_ptr<GameObject> tree = cloneTree(*built.root);
    auto* level = tree->getComponent<LevelController>();
    if (!level) {
        result.errors.push_back(file + ": the root object has no LevelController");
        return result;
    }
    // Taken after cloning and right before Load, so that whatever building and cloning did is in
    // both snapshots and cannot show up as a change.
    const Json before = serializeTree(*tree);
    level->Load();
    const Json after = serializeTree(*tree);

    std::vector<std::string> problems;
    // Runs after Load so that it checks the lists as Load left them.
    checkPaths(*tree, *level, problems);
    std::vector<ObjectPatch> patches;
    std::vector<size_t> indexPath;
    diffObjects(before, after, *tree, *tree, indexPath, patches, result.changes, problems);
    for (const auto& patch : patches) {
        std::string why;
        if (!placePatch(result.document, *tree, patch, 0, why)) problems.push_back(why);
    }
    for (auto& p : problems) result.errors.push_back(file + ": " + p);
    result.ok = result.errors.empty();
    // One problem voids all patches: the document goes back to the input, so a partly patched
    // template does not reach the caller.
    if (!result.ok) result.document = document;
    return result;
}

// Files are handled independently: a failure is reported and the loop goes on. The exit code is
// the highest one seen, so an unreadable file (2) outweighs one that could not be collected or
// written (1), whichever came first.
int runLevelLoadTool(const std::vector<std::string>& files) {
    std::string error;
    if (!prepare(error)) {
        std::cerr << "level-load: " << error << "\n";
        return 1;
    }
    int code = 0;
    for (const auto& file : files) {
        JsonError jsonError;
        auto doc = readJsonFile(file, &jsonError);
        if (!doc) {
            std::cerr << "level-load: " << jsonError.message << "\n";
            code = std::max(code, 2);
            continue;
        }
        LevelCollection c = collectLevelTemplate(*doc, file);
        if (!c.ok) {
            for (auto& e : c.errors) std::cerr << "level-load: " << e << "\n";
            code = std::max(code, 1);
            continue;
        }
        const std::string text = formatTemplateJson(c.document);
        const auto old = readTextFile(file);
        // Writing only on a difference leaves an up to date file untouched on disk. A failed read
        // gives no old text and so leads to a write as well.
        if (!old || *old != text) {
            if (!writeTextFile(file, text)) {
                std::cerr << "level-load: " << file << ": cannot write file\n";
                code = std::max(code, 1);
                continue;
            }
        }
        if (c.changes.empty())
            std::cout << "level-load: " << file << ": up to date"
                      << (old && *old != text ? " (reformatted)" : "") << "\n";
        for (auto& line : c.changes) std::cout << "level-load: " << file << ": " << line << "\n";
    }
    return code;
}

// Draws one stroke as the finger would, at six units a second. A gameplay scene
// without its drawing objects yet gets the shipped ones.
void drawStroke(Engine& engine, GameController& gc, const std::vector<Vec2>& points, float frame) {
    if (!gc.drawingManager) {
        Scene& scene = engine.scene();
        const LoadResult& pointer = engine.resources.loadTemplate("Drawing/MousePointer");
        const LoadResult& manager = engine.resources.loadTemplate("Drawing/DrawingManager");
        if (pointer.root) instantiate(*pointer.root, scene);
        if (GameObject* m = manager.root ? instantiate(*manager.root, scene) : nullptr)
            gc.drawingManager = m->getComponent<DrawingManager>();
        // The new objects get one frame before the first input event is pushed.
        engine.frame(frame);
    }
    Camera* cam = Camera::firstLiveIn(engine.scene());
    // Input events carry screen positions, while strokes are given in world points. Without a live
    // camera the world values go through unconverted.
    auto screen = [&](Vec2 w) { return cam ? cam->worldToScreenPoint(w, engine.screen) : w; };
    // The list must not be empty, because its first and last points are read unconditionally;
    // previewLevel tests this before calling.
    engine.input.push({InputEvent::Kind::PointerDown, screen(points.front())});
    engine.frame(frame);
    constexpr float kSpeed = 6;
    for (size_t i = 1; i < points.size(); ++i) {
        const Vec2 a = points[i - 1], b = points[i];
        // At 1/60 s a frame covers 6 / 60 = 0.1 units, so a segment of 0.25 units takes 3 moves.
        // The lower bound of 1 makes a segment of zero length still send one move.
        const int steps = std::max(1, static_cast<int>(std::ceil(distance(a, b) / (kSpeed * frame))));
        for (int k = 1; k <= steps; ++k) {
            engine.input.push({InputEvent::Kind::PointerMove, screen(lerp(a, b, float(k) / steps))});
            engine.frame(frame);
        }
    }
    engine.input.push({InputEvent::Kind::PointerUp, screen(points.back())});
    engine.frame(frame);
}

// Plays the level for the requested time and saves the last state as a PNG. Failure to boot, load
// the scene or save the picture gives 1; a lost level or a stroke that starts nothing is only
// reported.
int previewLevel(const LevelPreview& o) {
    std::string error;
    if (!prepare(error)) {
        std::cerr << "level-load: " << error << "\n";
        return 1;
    }
    // Declared outside the block that holds the engine, so the engine is destroyed first and this
    // object outlives it.
    TemporaryDataFolder temp("inkguard-preview-");
    int code = 0;
    {
        Engine engine;
        engine.screen.width = o.width;
        engine.screen.height = o.height;
        DataParam::ResetForNewRun();
        // The level at its own place in the list, so its label and tutorials are the player's.
        for (int k = 1; k <= o.prefab; ++k) DataParam::createLevel.info.push_back({k, k});
        if (!engine.loadSceneNow("GamePlay") || !Datacontroller::instance) {
            std::cerr << "level-load: the gameplay scene cannot be loaded\n";
            code = 1;
        } else {
            SaveData& save = Datacontroller::instance->saveData;
            // The save counts levels from zero: template 7 gives 6, the index of the entry pushed
            // for k = 7 when the list starts out empty.
            save.currentLevel = o.prefab - 1;
            save.hightestLevel = o.prefab - 1;
            // All four are true for the ordinary view and false for the first-time one. They are
            // set before the first frame, so the scene already runs with them.
            save.tut1 = save.tut2 = save.tut3 = save.showHintHand = !o.tutorial;
            save.rated = true;
            constexpr float kFrame = 1.0f / 60;
            engine.frame(kFrame);
            double waited = 0;
            // Runs frames until the controller leaves BEGIN, but for no more than about 10
            // simulated seconds, so a level that stays there cannot hang the tool. With fromLoad
            // the wait is skipped and the seconds below count from the load.
            while (!o.fromLoad && GameController::instance &&
                   GameController::instance->state == GameController::STATE::BEGIN && waited < 10) {
                engine.frame(kFrame);
                waited += kFrame;
            }
            // A stroke takes precedence: when both are given, the request to activate without one
            // is ignored.
            if (!o.stroke.empty() && GameController::instance) {
                drawStroke(engine, *GameController::instance, o.stroke, kFrame);
                std::cout << "level-load: stroke drawn; "
                          << (GameController::instance->acitveAll ? "the level came alive"
                                                                  : "the level did not start")
                          << "\n";
            } else if (o.activate && GameController::instance) {
                GameController::instance->EndDrawFunc();
            }
            // A loss replays the level by itself, so the outcome is caught when it happens.
            bool told = false;
            for (double t = 0; t < o.seconds; t += kFrame) {
                engine.frame(kFrame);
                // Fetched anew after each frame instead of being kept, since a replay may replace
                // the controller. `told` limits the report to the first result.
                GameController* gc = GameController::instance;
                if (!told && gc && gc->state == GameController::STATE::RESULT) {
                    std::cout << "level-load: " << (gc->win ? "won" : "lost") << " " << t << " s in\n";
                    told = true;
                }
            }
            OffscreenTarget target(o.width, o.height);
            // The comma operator renders only once the target is known to be valid, and the PNG is
            // then saved from that drawing.
            if (!target.valid() || (target.render(engine.scene()), !target.savePng(o.screenshot, &error))) {
                std::cerr << "level-load: " << (error.empty() ? "no offscreen renderer" : error) << "\n";
                code = 1;
            }
        }
    }
    return code;
}

ToolRunner addLevelLoadTool(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("level-load", "Write a level template's stored lists and counters back into it");
    auto files = std::make_shared<std::vector<std::string>>();
    auto preview = std::make_shared<LevelPreview>();
    cmd->add_option("templates", *files, "Level template files")->required();
    cmd->add_option("--screenshot", preview->screenshot,
                    "Afterwards, show the first template in the gameplay scene and write a PNG");
    cmd->add_option("--seconds", preview->seconds, "Seconds to run once the level is drawable")
        ->check(CLI::NonNegativeNumber);
    cmd->add_flag("--activate", preview->activate, "Bring the level alive without a stroke before running");
    auto strokeFile = std::make_shared<std::string>();
    cmd->add_option("--stroke", *strokeFile, "Draw this stroke (a JSON list of [x, y] world points) first");
    cmd->add_flag("--tutorial", preview->tutorial, "Show the level as a first-time player sees it");
    cmd->add_flag("--from-load", preview->fromLoad,
                  "Count the seconds from the level's load (to see its intro)");
    // Works in two stages: the stored values of all files are brought up to date, and only if that
    // succeeded and a screenshot was asked for is the first file previewed. The captured pointers
    // keep the option storage alive until then.
    return [files, preview, strokeFile] {
        int code = runLevelLoadTool(*files);
        if (code != 0 || preview->screenshot.empty()) return code;
        const std::string stem = std::filesystem::path(files->front()).stem().string();
        // The name must be Level followed by digits alone: Level12 passes, while Level (size 5),
        // Level12b and MyLevel12 are refused. Searching backwards from position 0 can match only
        // at the very start.
        if (stem.rfind("Level", 0) != 0 || stem.size() == 5 ||
            stem.find_first_not_of("0123456789", 5) != std::string::npos) {
            std::cerr << "level-load: --screenshot needs a template named LevelN.json\n";
            return 2;
        }
        preview->prefab = std::stoi(stem.substr(5));
        if (!strokeFile->empty()) {
            JsonError jsonError;
            auto doc = readJsonFile(*strokeFile, &jsonError);
            if (!doc || !doc->is_array()) {
                std::cerr << "level-load: "
                          << (doc ? *strokeFile + ": expected a list of points" : jsonError.message) << "\n";
                return 2;
            }
            // An empty list is accepted and leaves the stroke empty, which previewLevel treats as
            // no stroke at all. One malformed point rejects the whole file.
            for (auto& p : *doc) {
                Vec2 v;
                std::vector<std::string> errors;
                ReadContext ctx;
                ctx.errors = &errors;
                if (!FieldCodec<Vec2>::read(v, p, ctx)) {
                    std::cerr << "level-load: " << *strokeFile << ": a point is not [x, y]\n";
                    return 2;
                }
                preview->stroke.push_back(v);
            }
        }
        return previewLevel(*preview);
    };
}

}  // namespace ink

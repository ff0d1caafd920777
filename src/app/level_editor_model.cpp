/*
 * Edits a level as a JSON document and keeps an object tree built from it for questions the text
 * cannot answer, such as world positions. Each edit copies doc_, changes the copy and hands it to
 * commit, which accepts it only if a tree can be built and then stores the former document in
 * undo_. The selection is a path below the root, such as "Group/Name", and serves both the
 * document and the tree. Saving first runs the level's collecting step, and its result becomes the
 * current document.
 */
#include "app/level_editor_model.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <typeinfo>

#include "app/tool_level_load.h"
#include "level/object_controller.h"
#include "level/object_follow_path.h"
#include "level/protector.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "platform/render/line_renderer.h"

namespace ink {

namespace {

// Controller fields whose objects are decorations, not pieces of the puzzle.
constexpr const char* kDecorationFields[] = {"winObj", "loseObj", "allHint", "effectWin", "effectLose"};

// Authored values keep the precision a person types.
constexpr double kPositionStep = 0.01, kAngleStep = 0.1;

// Rounds to the nearest step, then to three decimals to strip floating-point residue: 1.2345 with
// step 0.01 becomes 1.23. Tiny values return a plain 0.0, so -0.004 does not end up as "-0" in the
// file.
double roundTo(double v, double step) {
    const double r = std::round(v / step) * step;
    return std::fabs(r) < step / 2 ? 0.0 : std::round(r * 1000) / 1000;
}

// Looks at the root entry only and returns the first match. The pointer leads into doc, so it
// lasts only as long as that document is left alone.
const Json* levelControllerEntry(const Json& doc) {
    if (!doc.contains("components") || !doc["components"].is_array()) return nullptr;
    for (const auto& c : doc["components"])
        if (c.is_object() && c.value("type", "") == "LevelController") return &c;
    return nullptr;
}

// Anything that is not a reference gives an empty string, which callers read as no target.
std::string refTarget(const Json& v) {
    return v.is_object() && v.contains("ref") && v["ref"].is_string() ? v["ref"].get<std::string>() : "";
}

// "A/B" gives two parts. An empty path gives one empty part rather than none, so entryAt looks for
// a child of that name and does not return the root.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The entry of the object at `path` below the root entry, following own children only.
Json* entryAt(Json& doc, const std::string& path, Json** parentList = nullptr, size_t* index = nullptr) {
    Json* at = &doc;
    for (const auto& name : splitPath(path)) {
        if (!at->contains("children") || !(*at)["children"].is_array()) return nullptr;
        Json& list = (*at)["children"];
        Json* next = nullptr;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].is_object() && list[i].value("name", "") == name) {
                // The outputs are overwritten at each level, so on success they describe the list
                // that holds the final entry and its place there. After a null return they may
                // still hold an earlier level's values.
                next = &list[i];
                if (parentList) *parentList = &list;
                if (index) *index = i;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// Drops every reference to `path` or below it: list entries go, single fields become none.
void dropReferences(Json& j, const std::string& path) {
    // The added slash keeps siblings with a longer name: removing "Group/Ball1" hits
    // "Group/Ball1/Eye" but not "Group/Ball10".
    auto hits = [&](const Json& v) {
        const std::string t = refTarget(v);
        return !t.empty() && (t == path || t.rfind(path + "/", 0) == 0);
    };
    if (j.is_array()) {
        j.erase(std::remove_if(j.begin(), j.end(), hits), j.end());
        for (auto& e : j) dropReferences(e, path);
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (hits(it.value()))
                it.value() = nullptr;
            else
                dropReferences(it.value(), path);
        }
    }
}

// Looks up the component's dynamic type. An unregistered one gives a shared empty string, so the
// returned reference stays valid.
const std::string& typeNameOf(const Component& c) {
    static const std::string unknown;
    const ComponentType* t = ComponentRegistry::instance().find(std::type_index(typeid(c)));
    return t ? t->name : unknown;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Exactly one key is required, so an object with further keys is shown and edited as plain JSON
// and loses none of them.
bool isReference(const Json& v) {
    return v.is_object() && v.size() == 1 && v.contains("ref") && v["ref"].is_string();
}

// A list that holds references only; an empty list is not one (its kind is unknown).
bool isReferenceList(const Json& v) {
    return v.is_array() && !v.empty() && std::all_of(v.begin(), v.end(), isReference);
}

// Expects null or a value that passes isReference. With owner "Group/Ball", "Group/Ball/Eye" is
// shown as "./Eye", while "Group/Ball2" stays whole; readReferenceText turns the short forms back.
std::string referenceText(const Json& ref, const std::string& owner) {
    if (ref.is_null()) return "none";
    const std::string path = ref["ref"].get<std::string>();
    if (!owner.empty() && path == owner) return ".";
    if (!owner.empty() && path.rfind(owner + "/", 0) == 0) return "." + path.substr(owner.size());
    return path;
}

// "none" or nothing is no object; "." is the owner and "./x" below it.
bool readReferenceText(const std::string& text, const std::string& owner, Json& out) {
    const std::string t = trimmed(text);
    if (t == "none" || t.empty()) {
        out = nullptr;
        return true;
    }
    // Brackets, braces and quotes mean that JSON was typed, which must not be stored as a path.
    // Whether the path leads to an object is not checked here.
    if (t.empty() || t.find_first_of("{}[]\"") != std::string::npos) return false;
    out = Json{{"ref", t == "." ? owner : t.rfind("./", 0) == 0 ? owner + t.substr(1) : t}};
    return true;
}

}  // namespace

std::optional<int> levelNumberOfFile(const std::string& file) {
    // Accepts "Level" followed by one to four digits: "Level12.json" gives 12, while "Level" and
    // "Level5b" give nothing. The length limit also keeps stoi from overflowing.
    const std::string stem = std::filesystem::path(file).stem().string();
    if (stem.rfind("Level", 0) != 0 || stem.size() == 5 || stem.size() > 9 ||
        stem.find_first_not_of("0123456789", 5) != std::string::npos)
        return std::nullopt;
    return std::stoi(stem.substr(5));
}

// A single reported error counts as failure, even when a root was built. tree is written only on
// success, so callers can keep their old one.
bool LevelEditorModel::build(const Json& doc, const GameObject*& tree, std::string& error) const {
    LoadResult built = resources().build(doc, file_);
    if (!built.root || !built.errors.empty()) {
        error = built.errors.empty() ? file_ + ": the template cannot be built" : built.errors.front();
        return false;
    }
    tree = built.root;
    return true;
}

bool LevelEditorModel::open(const std::string& file, std::string& error) {
    JsonError jsonError;
    auto doc = readJsonFile(file, &jsonError);
    if (!doc) {
        error = jsonError.message.empty() ? file + ": cannot read the file" : jsonError.message;
        return false;
    }
    file_ = file;
    if (!doc->is_object() || !levelControllerEntry(*doc)) {
        error = file + ": not a level template (its root has no LevelController)";
        return false;
    }
    const GameObject* tree = nullptr;
    if (!build(*doc, tree, error)) return false;
    doc_ = saved_ = std::move(*doc);
    tree_ = tree;
    selection_.clear();
    undo_.clear();
    const std::filesystem::path path(file);
    // The solution lies in a folder beside the template's own: "levels/templates/Level3.json"
    // leads to "levels/solutions/Level3.json".
    solutionFile_ = (path.parent_path().parent_path() / "solutions" / path.filename()).string();
    return true;
}

// Offers just the objects directly inside a top-level group, as "Group/Name". Groups themselves
// and deeper parts cannot be selected, and a group that the controller names as a decoration is
// skipped with its contents.
std::vector<std::string> LevelEditorModel::selectablePaths() const {
    std::vector<std::string> decorations;
    if (const Json* lc = levelControllerEntry(doc_))
        for (const char* f : kDecorationFields)
            if (lc->contains(f)) decorations.push_back(refTarget((*lc)[f]));
    std::vector<std::string> out;
    if (!doc_.contains("children")) return out;
    for (const auto& group : doc_["children"]) {
        const std::string name = group.value("name", "");
        if (std::find(decorations.begin(), decorations.end(), name) != decorations.end()) continue;
        if (!group.contains("children")) continue;
        for (const auto& child : group["children"])
            if (child.is_object() && child.contains("name"))
                out.push_back(name + "/" + child.value("name", ""));
    }
    return out;
}

// An empty path deselects. An unknown path is refused and leaves the selection as it was.
bool LevelEditorModel::select(const std::string& path) {
    if (path.empty()) {
        selection_.clear();
        return true;
    }
    auto all = selectablePaths();
    if (std::find(all.begin(), all.end(), path) == all.end()) return false;
    selection_ = path;
    return true;
}

// Reads the built object rather than its document entry, so values that come from a placed
// template or from defaults are listed too.
std::vector<EditorComponent> LevelEditorModel::selectedComponents() const {
    std::vector<EditorComponent> out;
    const GameObject* o = selection_.empty() || !tree_ ? nullptr : tree_->find(selection_);
    if (!o) return out;
    WriteContext ctx{tree_};
    // Numbers components of the same type from 0 in their order on the object; setField uses that
    // number to tell them apart.
    std::map<std::string, int> seen;
    for (const auto& c : o->components()) {
        const ComponentType* type = ComponentRegistry::instance().find(std::type_index(typeid(*c)));
        if (!type) continue;
        EditorComponent ec{type->name, seen[type->name]++, type->engine, {}};
        for (const auto& f : type->fields.fields()) ec.fields.emplace_back(f.name, f.write(c.get(), ctx));
        out.push_back(std::move(ec));
    }
    // Engine components go to the end, and the order within both halves is kept.
    std::stable_partition(out.begin(), out.end(), [](const EditorComponent& c) { return !c.engine; });
    return out;
}

// Writes the forms that setField reads: short paths for references, a comma-separated line for a
// list of them, bare text for strings and JSON for the rest.
std::string LevelEditorModel::fieldText(const Json& value) const {
    if (isReference(value) || value.is_null()) return referenceText(value, selection_);
    if (isReferenceList(value)) {
        std::string text;
        for (const auto& r : value) text += (text.empty() ? "" : ", ") + referenceText(r, selection_);
        return text;
    }
    return value.is_string() ? value.get<std::string>() : formatInlineJson(value);
}

// This is the world position, while the document stores the position relative to the group; moveTo
// converts between them. Without a selected object it is (0, 0).
Vec2 LevelEditorModel::selectedPosition() const {
    const GameObject* o = selection_.empty() || !tree_ ? nullptr : tree_->find(selection_);
    return o ? o->position().xy() : Vec2{};
}

float LevelEditorModel::selectedRotation() const {
    const GameObject* o = selection_.empty() || !tree_ ? nullptr : tree_->find(selection_);
    return o ? o->localEulerAngles().z : 0.0f;
}

// Builds before it changes anything, so a refused edit leaves document, tree and undo list as they
// were. The undo step also records selection_, which is why callers change the selection only
// after this returns.
bool LevelEditorModel::commit(Json next, std::string* error) {
    std::string why;
    const GameObject* tree = nullptr;
    if (!build(next, tree, why)) {
        if (error) *error = why;
        return false;
    }
    undo_.emplace_back(std::move(doc_), selection_);
    doc_ = std::move(next);
    tree_ = tree;
    return true;
}

bool LevelEditorModel::moveTo(Vec2 world, std::string* error) {
    const GameObject* o = selection_.empty() ? nullptr : tree_->find(selection_);
    if (!o) {
        if (error) *error = "nothing is selected";
        return false;
    }
    // The entry holds the position in its group's space.
    Vec2 local = o->parent() ? o->parent()->worldMatrix().inverse().apply(world) : world;
    Json next = doc_;
    Json* entry = entryAt(next, selection_);
    // For a group shifted by (2, 0), the world point (5.004, 1) is stored as [3, 1]. An authored
    // third coordinate is carried over, since a drag only gives two.
    Json pos = Json::array({roundTo(local.x, kPositionStep), roundTo(local.y, kPositionStep)});
    if (entry->contains("position") && (*entry)["position"].size() == 3)
        pos.push_back((*entry)["position"][2]);
    (*entry)["position"] = pos;
    return commit(std::move(next), error);
}

bool LevelEditorModel::rotateBy(float degrees, std::string* error) {
    const GameObject* o = selection_.empty() ? nullptr : tree_->find(selection_);
    if (!o) {
        if (error) *error = "nothing is selected";
        return false;
    }
    double z = o->localEulerAngles().z + degrees;
    // Brings the angle into -180 to 180, so that repeated turns do not pile up: 170 plus 20
    // becomes -170.
    z = std::remainder(z, 360.0);
    Json next = doc_;
    Json* entry = entryAt(next, selection_);
    // An entry without a rotation gets a null one here, which then takes the single-number form.
    Json& rot = (*entry)["rotation"];
    // Mirrored objects keep their [x, y, z] form.
    if (rot.is_array() && rot.size() == 3)
        rot[2] = roundTo(z, kAngleStep);
    else
        rot = roundTo(z, kAngleStep);
    return commit(std::move(next), error);
}

bool LevelEditorModel::setField(const std::string& type, int occurrence, const std::string& field,
                                const std::string& text, std::string& error) {
    if (selection_.empty()) {
        error = "nothing is selected";
        return false;
    }
    // The field's present value decides how the typed text is read, so it is looked up first. This
    // also rejects components and fields the object does not have.
    Json current;
    bool found = false;
    for (const auto& c : selectedComponents())
        if (c.type == type && c.occurrence == occurrence)
            for (const auto& [name, value] : c.fields)
                if (name == field) current = value, found = true;
    if (!found) {
        error = selection_ + " has no field " + type + "." + field;
        return false;
    }
    Json value;
    const auto notAPath = [&](const std::string& t) {
        error = type + "." + field + ": \"" + trimmed(t) +
                "\" is not a path (\"./Child\", \"Group/Name\" or \"none\")";
        return false;
    };
    // An unset reference reads as null: a path or "none" typed into it is a reference.
    const bool pathIntoNull = current.is_null() && Json::parse(text, nullptr, false).is_discarded();
    // With a null field, "Group/Ball" and "none" are not valid JSON and count as references, while
    // "5" or "[1, 2]" goes on to the JSON branch.
    if (isReference(current) || pathIntoNull) {
        if (!readReferenceText(text, selection_, value)) return notAPath(text);
    } else if (isReferenceList(current)) {
        // Blank text empties the list. Otherwise each item must name an object: "./A, Group/B"
        // gives two references, and "./A," is refused because its last item is empty.
        value = Json::array();
        if (!trimmed(text).empty())
            for (size_t from = 0; from <= text.size();) {
                // Without a further comma the item runs to the end of the text, and from then
                // steps past the end and stops the loop.
                const size_t comma = std::min(text.find(',', from), text.size());
                const std::string item = text.substr(from, comma - from);
                Json one;
                if (!readReferenceText(item, selection_, one) || one.is_null()) return notAPath(item);
                value.push_back(std::move(one));
                from = comma + 1;
            }
    } else if (current.is_string() && (text.empty() || text.front() != '"')) {
        // A text field takes the input as typed, so 12 becomes the string "12". Input that starts
        // with a quote is parsed as JSON instead, which allows escapes.
        value = text;
    } else {
        // With exceptions turned off, bad input comes back as a discarded value and can be
        // reported.
        value = Json::parse(text, nullptr, false);
        if (value.is_discarded()) {
            error = type + "." + field + ": \"" + text +
                    "\" is not a value (numbers, true/false, [x, y] or \"text\")";
            return false;
        }
    }
    Json next = doc_;
    Json* entry = entryAt(next, selection_);
    // An entry without a template must list its components itself, so a missing one is an error
    // below. A placed template brings its own, and the entry only holds what differs.
    const bool fresh = !entry->contains("template");
    Json& list = (*entry)["components"];
    if (!list.is_array()) list = Json::array();
    Json* target = nullptr;
    int n = 0;
    // Only entries of the wanted type advance n, so occurrence 1 is the second of that type
    // wherever it stands in the list.
    for (auto& c : list)
        if (c.is_object() && c.value("type", "") == type && n++ == occurrence) {
            target = &c;
            break;
        }
    if (!target) {
        // For a placed template, only the first occurrence may be added as a new entry; later ones
        // have to be authored already.
        if (fresh || occurrence > 0) {
            error = selection_ + ": no authored " + type + " to write into";
            return false;
        }
        list.push_back(Json{{"type", type}});
        target = &list.back();
    }
    (*target)[field] = value;
    return commit(std::move(next), &error);
}

// Returns the points in child order, or an empty route when the object follows no path or its
// points are unset.
std::vector<EditorRoutePoint> LevelEditorModel::selectedRoute() const {
    std::vector<EditorRoutePoint> route;
    const GameObject* o = selection_.empty() || !tree_ ? nullptr : tree_->find(selection_);
    const auto* follower = o ? o->getComponent<ObjectFollowPath>() : nullptr;
    const GameObject* points = follower ? follower->allPoint.get() : nullptr;
    if (!points) return route;
    for (size_t i = 0; i < points->childCount(); ++i) {
        const GameObject* p = points->child(i);
        // The path is relative to the selected object, so moveRoutePoint can use it both to find
        // the point in the tree and to address its entry.
        route.push_back({p->pathFrom(o), p->position().xy()});
    }
    return route;
}

namespace {

// The entry of a part of a placed object: its own entry when the document holds
// it, else the placed template's override for it.
Json& partEntry(Json& doc, const std::string& owner, const std::string& part) {
    if (Json* inline_ = entryAt(doc, owner + "/" + part)) return *inline_;
    // The whole relative path is one key: the part "Points/P2" is stored under that name, not
    // nested. Missing levels are created on the way, but the owner itself must be in the document.
    return (*entryAt(doc, owner))["overrides"][part];
}

// The entry's authored component of that type, added when it has none.
Json& componentEntry(Json& entry, const std::string& type) {
    // Returns the first component of the type. The reference leads into the list, so it must be
    // used before the list changes again.
    Json& list = entry["components"];
    if (!list.is_array()) list = Json::array();
    for (auto& c : list)
        if (c.is_object() && c.value("type", "") == type) return c;
    list.push_back(Json{{"type", type}});
    return list.back();
}

}  // namespace

bool LevelEditorModel::moveRoutePoint(size_t index, Vec2 world, std::string* error) {
    // Holds the route as it was before the move, which the rail test below needs.
    const auto route = selectedRoute();
    if (index >= route.size()) {
        if (error)
            *error = selection_.empty() ? "nothing is selected"
                                        : selection_ + " has no route point " + std::to_string(index);
        return false;
    }
    const GameObject* o = tree_->find(selection_);
    const GameObject* point = o->find(route[index].path);
    Json next = doc_;
    // Stored relative to the point's direct parent, which need not be the selected object.
    const Vec2 local = point->parent()->worldMatrix().inverse().apply(world);
    Json& pointEntry = partEntry(next, selection_, route[index].path);
    pointEntry["position"] = Json::array({roundTo(local.x, kPositionStep), roundTo(local.y, kPositionStep)});

    // A line whose points lie on the route is its rail, and is redrawn along the new one.
    std::vector<const LineRenderer*> lines;
    // Visits the selected object and everything below it, since the line may sit on any of them.
    std::vector<const GameObject*> stack{o};
    while (!stack.empty()) {
        const GameObject* at = stack.back();
        stack.pop_back();
        if (const auto* line = at->getComponent<LineRenderer>()) lines.push_back(line);
        for (size_t i = 0; i < at->childCount(); ++i) stack.push_back(at->child(i));
    }
    for (const LineRenderer* line : lines) {
        const auto& positions = line->positions();
        if (positions.size() != route.size()) continue;
        // Positions of a world-space line are used as they are; others go through their object's
        // matrix before the comparison.
        const Affine toWorld = line->useWorldSpace ? Affine{} : line->gameObject()->worldMatrix();
        // Every line point must lie within 0.02 of the route point with the same index. Rounding
        // to 0.01 shifts a point by about 0.007 at most, so a rail written by an earlier edit is
        // still recognised.
        bool onRoute = true;
        for (size_t i = 0; i < route.size() && onRoute; ++i)
            onRoute = distance(toWorld.apply(positions[i].xy()), route[i].world) < 0.02f;
        if (!onRoute) continue;
        const Affine toLine = toWorld.inverse();
        Json rail = Json::array();
        // The rail is rewritten from the route, with only the moved point taking its new place.
        // Depth comes from the old line, because route points are flat.
        for (size_t i = 0; i < route.size(); ++i) {
            const Vec2 at = toLine.apply(i == index ? world : route[i].world);
            rail.push_back({roundTo(at.x, kPositionStep), roundTo(at.y, kPositionStep), positions[i].z});
        }
        const std::string part = line->gameObject()->pathFrom(o);
        // An empty part is the selected object itself, which partEntry cannot address.
        Json& lineEntry = part.empty() ? *entryAt(next, selection_) : partEntry(next, selection_, part);
        componentEntry(lineEntry, "LineRenderer")["positions"] = rail;
    }
    // Point and rail go in as one edit, so a single undo brings both back.
    return commit(std::move(next), error);
}

bool LevelEditorModel::removeSelected(std::string* error) {
    Json next = doc_;
    Json* list = nullptr;
    size_t index = 0;
    if (selection_.empty() || !entryAt(next, selection_, &list, &index)) {
        if (error) *error = "nothing is selected";
        return false;
    }
    // list and index lead into next, so they are used before dropReferences changes that document.
    list->erase(list->begin() + static_cast<long>(index));
    dropReferences(next, selection_);
    if (!commit(std::move(next), error)) return false;
    // Cleared after the commit, so that undo brings back the object and its selection together.
    selection_.clear();
    return true;
}

// Picks the group by the template's root components, and the order matters: one that follows a
// path goes to that list even if it is also a Protector. When the chosen field names no group, or
// the template did not load, allObject is used.
std::string LevelEditorModel::groupFor(const std::string& templatePath) const {
    const LoadResult& t = resources().loadTemplate(templatePath);
    const Json* lc = levelControllerEntry(doc_);
    auto group = [&](const char* field) { return lc && lc->contains(field) ? refTarget((*lc)[field]) : ""; };
    std::string g;
    if (t.root) {
        bool follower = false;
        for (const auto& c : t.root->components())
            follower = follower || typeNameOf(*c) == "ObjectFollowPath";
        if (follower)
            g = group("allObjectFollowPath");
        else if (t.root->getComponent<Protector>())
            g = group("allProtector");
        else if (!t.root->getComponent<ObjectController>() && entryAt(const_cast<Json&>(doc_), "Scenery"))
            g = "Scenery";  // ground and walls take no part in the level's lists
    }
    return g.empty() ? group("allObject") : g;
}

// Takes the lowest free number, so gaps are filled: with Ball1 and Ball3 present, the next is
// Ball2.
std::string LevelEditorModel::uniqueName(const std::string& group, const std::string& stem) const {
    for (int n = 1;; ++n) {
        std::string name = stem + std::to_string(n);
        if (!tree_->find(group + "/" + name)) return name;
    }
}

bool LevelEditorModel::add(const std::string& templatePath, Vec2 world, std::string& error) {
    const LoadResult& t = resources().loadTemplate(templatePath);
    if (!t.root) {
        error = t.missing ? "no template \"" + templatePath + "\"" : t.errors.front();
        return false;
    }
    const std::string group = groupFor(templatePath);
    Json next = doc_;
    // The group is needed twice: its entry receives the new child, and its built object converts
    // the world position.
    Json* g = group.empty() ? nullptr : entryAt(next, group);
    const GameObject* groupObject = group.empty() ? nullptr : tree_->find(group);
    if (!g || !groupObject) {
        error = "the level has no group to put \"" + templatePath + "\" in";
        return false;
    }
    // "Objects/Ball" gives the stem "Ball", so the first one placed is named "Ball1".
    const std::string stem = std::filesystem::path(templatePath).filename().string();
    const std::string name = uniqueName(group, stem);
    const Vec2 local = groupObject->worldMatrix().inverse().apply(world);
    Json entry = {{"name", name},
                  {"template", templatePath},
                  {"position", {roundTo(local.x, kPositionStep), roundTo(local.y, kPositionStep)}}};
    if (!g->contains("children")) (*g)["children"] = Json::array();
    (*g)["children"].push_back(std::move(entry));
    if (!commit(std::move(next), &error)) return false;
    // Set after the commit, so the undo step keeps the previous selection.
    selection_ = group + "/" + name;
    return true;
}

bool LevelEditorModel::undo() {
    if (undo_.empty()) return false;
    const GameObject* tree = nullptr;
    std::string error;
    // The older document is built first; if that fails, it stays on the list and nothing changes.
    if (!build(undo_.back().first, tree, error)) return false;
    doc_ = std::move(undo_.back().first);
    selection_ = std::move(undo_.back().second);
    undo_.pop_back();
    tree_ = tree;
    // The restored selection may name an object this document does not have.
    if (!selection_.empty() && !tree_->find(selection_)) selection_.clear();
    return true;
}

// The undo list is left alone, so edits made before a save can still be taken back.
bool LevelEditorModel::save(std::string& error) {
    LevelCollection c = collectLevelTemplate(doc_, file_);
    if (!c.ok) {
        error = c.errors.empty() ? file_ + ": the authoring step failed" : c.errors.front();
        return false;
    }
    const std::string text = formatTemplateJson(c.document);
    const auto old = readTextFile(file_);
    // A file that already holds the same text is not written again.
    if ((!old || *old != text) && !writeTextFile(file_, text)) {
        error = file_ + ": cannot write the file";
        return false;
    }
    // The collected lists are part of what was saved, not an edit of their own.
    const GameObject* tree = nullptr;
    if (build(c.document, tree, error)) tree_ = tree;
    doc_ = saved_ = std::move(c.document);
    return true;
}

bool LevelEditorModel::saveSolution(const std::vector<Vec2>& stroke, std::string& error) {
    constexpr float kMinSpacing = 0.05f;  // finer than a finger; keeps the file readable
    Json points = Json::array();
    Vec2 last{};
    for (size_t i = 0; i < stroke.size(); ++i) {
        const Vec2 p = stroke[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const bool end = i + 1 == stroke.size();
        // Points closer than 0.05 to the last kept one are skipped, but the stroke's end is kept
        // unless it coincides with it. Along a line at 0, 0.03, 0.06 and 0.08, only 0.03 is
        // dropped.
        if (!points.empty() && distance(p, last) < kMinSpacing && !(end && distance(p, last) > 0)) continue;
        points.push_back({roundTo(p.x, kPositionStep), roundTo(p.y, kPositionStep)});
        last = p;
    }
    if (points.size() < 2) {
        error = "a solution needs a stroke, not a tap";
        return false;
    }
    std::error_code ec;
    // The result is not looked at here; a folder that could not be made shows up when the file is
    // written.
    std::filesystem::create_directories(std::filesystem::path(solutionFile_).parent_path(), ec);
    // One stroke, its points in rows, as a person would lay it out.
    std::string text = "[\n  [\n    ";
    // Counts the characters on the current row, starting with the indent of 4, so a value above 4
    // means the row already holds a point.
    size_t used = 4;
    for (size_t i = 0; i < points.size(); ++i) {
        std::string p = formatInlineJson(points[i]) + (i + 1 < points.size() ? "," : "");
        // Counts the joining space as well: at 90 characters, a point of 9 still fits in the row
        // of 100, while one of 11 starts a new row.
        if (used > 4 && used + p.size() + 1 > 100) {
            text += "\n    ";
            used = 4;
        } else if (used > 4) {
            text += " ";
            ++used;
        }
        text += p;
        used += p.size();
    }
    text += "\n  ]\n]\n";
    if (!writeTextFile(solutionFile_, text)) {
        error = solutionFile_ + ": cannot write the file";
        return false;
    }
    return true;
}

std::vector<std::string> LevelEditorModel::templateLibrary() {
    std::vector<std::string> out;
    std::error_code ec;
    // Lists only files directly in the folder, named the way add expects: "Ball.json" becomes
    // "Objects/Ball". A folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(resources().root() + "/Objects", ec))
        if (e.path().extension() == ".json") out.push_back("Objects/" + e.path().stem().string());
    // Directory order is unspecified, so sorting keeps the list the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ink

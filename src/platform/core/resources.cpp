/*
 * Turns JSON entries into GameObject trees, keeps the finished trees by path, and deep-copies them
 * into scenes or writes them back as JSON. A load goes from the path check through the file reader
 * to Builder, which creates objects, fills component fields and sets references aside until the
 * whole tree exists. Nested templates re-enter the loader, and loading_ is the stack that reveals
 * cycles. built_ owns the finished trees while results_ points at them, so the two are cleared
 * together. Copying also takes two passes, shapes first and fields second, because a field may
 * refer to an object further on in the tree.
 */
#include "platform/core/resources.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/core/registry.h"
#include "platform/core/resource_folder.h"
#include "platform/core/scene.h"

namespace ink {

namespace {

// Levels are a few metres across; an object placed farther out is a broken file.
constexpr double kMaxWorldCoordinate = 10000;
// The largest level holds about 40 objects and the gameplay scene about 80; thousands
// of bodies piled on each other would take minutes for a second of play.
constexpr size_t kMaxTemplateObjects = 500;

// Kept in step with the keys that buildObject and applyPatch read: a key handled there but absent
// here would be applied and still reported as unknown, which fails the load.
constexpr std::string_view kObjectKeys[] = {"name",     "tag",       "layer",     "active",     "id",
                                            "position", "rotation",  "scale",     "components", "children",
                                            "template", "overrides", "keepOnLoad"};

bool isObjectKey(std::string_view key) {
    return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) != std::end(kObjectKeys);
}

}  // namespace

// One builder serves one call of build. A nested template goes through store.loadTemplate and gets
// a builder of its own, so its references are settled inside it before its tree is copied into
// this one.
struct Resources::Builder {
    Resources& store;
    std::vector<std::string> errors;
    // Held until resolveRefs, since a reference may name an object that is built after the field
    // holding it.
    std::vector<PendingRef> refs;
    std::string file;
    size_t objects = 0;  // built so far, nested templates' objects included

    // The context points at this builder's lists, so a problem or reference found at whatever
    // depth lands in the same place. It must not outlive the builder.
    ReadContext context(const std::string& path) {
        ReadContext c;
        c.file = file;
        c.path = path;
        c.errors = &errors;
        c.refs = &refs;
        return c;
    }

    // Returns null once the reason is recorded. The caller then leaves out that one child and goes
    // on, so a single load can report several problems.
    std::unique_ptr<GameObject> buildObject(const Json& j, const std::string& path) {
        ReadContext ctx = context(path);
        if (!j.is_object()) {
            ctx.error("expected an object entry, found " + jsonTypeName(j));
            return nullptr;
        }
        std::unique_ptr<GameObject> obj;
        if (j.contains("template")) {
            const Json& t = j["template"];
            if (!t.is_string()) {
                ctx.member("template").error("expected a template path");
                return nullptr;
            }
            std::string nested = t.get<std::string>();
            // A template still being built would need itself to be finished. If A nests B and B
            // nests A, loading_ holds A and B when A turns up again, and the message reads
            // "template cycle: A -> B -> A".
            if (std::find(store.loading_.begin(), store.loading_.end(), nested) != store.loading_.end()) {
                std::string chain;
                for (auto& l : store.loading_) chain += l + " -> ";
                ctx.member("template").error("template cycle: " + chain + nested);
                return nullptr;
            }
            // The reference outlasts further loads because results_ is a std::map, whose elements
            // stay put when others are inserted.
            const LoadResult& r = store.loadTemplate(nested);
            if (!r.root) {
                std::string why = r.missing ? "missing template \"" + nested + "\""
                                            : "template \"" + nested + "\" failed to load";
                // The nested load has already logged its own errors; the first is repeated so that
                // this message points at the cause by itself.
                if (!r.missing && !r.errors.empty()) why += " (" + r.errors.front() + ")";
                ctx.member("template").error(why);
                return nullptr;
            }
            // The loaded tree is shared by later users of the template, so this entry's changes go
            // to a copy.
            obj = cloneTree(*r.root);
        } else {
            obj = std::make_unique<GameObject>();
        }
        // Runs before the entry's own children are added. Each of those is counted by its own
        // buildObject call, so no object is counted twice.
        if (!countObjects(*obj, ctx)) return nullptr;
        // The last argument makes a new object add its components as listed, while a template copy
        // has them merged by type.
        applyPatch(*obj, j, path, !j.contains("template"));
        return obj;
    }

    // Adds the object and its descendants to the running total. With 498 counted, a template copy
    // of 5 objects brings it to 503 and is reported; the next object starts from 503 and fails
    // without a second message. Exactly 500 still passes.
    bool countObjects(const GameObject& built, const ReadContext& ctx) {
        size_t before = objects;
        std::vector<const GameObject*> stack{&built};
        while (!stack.empty()) {
            const GameObject* o = stack.back();
            stack.pop_back();
            ++objects;
            for (auto& ch : o->children()) stack.push_back(ch.get());
        }
        if (objects <= kMaxTemplateObjects) return true;
        // Said once, at the object that went over.
        if (before <= kMaxTemplateObjects)
            ctx.error("more than " + std::to_string(kMaxTemplateObjects) + " objects; a level holds fewer");
        return false;
    }

    // Applies the object-level keys of an entry to an existing object.
    void applyPatch(GameObject& obj, const Json& j, const std::string& path, bool freshObject) {
        // A bad value is noted and the remaining keys are still applied, so the author sees more
        // than the first mistake. The tree itself is thrown away later by build.
        ReadContext ctx = context(path);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!isObjectKey(it.key())) ctx.member(it.key()).error("unknown key \"" + it.key() + "\"");

        // An absent key leaves the target alone, so a template copy keeps the value its template
        // gave it.
        auto str = [&](const char* key, std::string& out) {
            if (!j.contains(key)) return;
            ReadContext c = ctx.member(key);
            FieldCodec<std::string>::read(out, j[key], c);
        };
        str("name", obj.name);
        str("id", obj.id);
        if (j.contains("tag")) {
            // Read into a local first, so an unknown tag does not overwrite the one the object
            // has.
            std::string tag;
            ReadContext c = ctx.member("tag");
            if (FieldCodec<std::string>::read(tag, j["tag"], c)) {
                if (!ProjectSettings::instance().hasTag(tag))
                    c.error("unknown tag \"" + tag + "\"");
                else
                    obj.tag = tag;
            }
        }
        // Accepts a number from 0 to 31 or a name. A name for which the project settings give a
        // negative number counts as unknown.
        if (j.contains("layer")) {
            const Json& l = j["layer"];
            ReadContext c = ctx.member("layer");
            if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() <= 31) {
                obj.setLayer(l.get<int>());
            } else if (l.is_string() && ProjectSettings::instance().layer(l.get<std::string>()) >= 0) {
                obj.setLayer(ProjectSettings::instance().layer(l.get<std::string>()));
            } else {
                c.error(l.is_string() ? "unknown layer \"" + l.get<std::string>() + "\""
                                      : "expected a layer name or a number 0 to 31");
            }
        }
        if (j.contains("active")) {
            bool active = true;
            ReadContext c = ctx.member("active");
            if (FieldCodec<bool>::read(active, j["active"], c)) obj.setActive(active);
        }
        if (j.contains("keepOnLoad")) {
            ReadContext c = ctx.member("keepOnLoad");
            FieldCodec<bool>::read(obj.keepOnLoad, j["keepOnLoad"], c);
        }
        if (j.contains("position")) {
            Vec3 p = obj.localPosition();
            // Starts from the current position, so a z the entry leaves out keeps its value, also
            // on a template copy.
            float f[3] = {p.x, p.y, p.z};
            ReadContext c = ctx.member("position");
            if (readFloats(f, 2, 3, j["position"], c, kMaxWorldCoordinate))
                obj.setLocalPosition({f[0], f[1], f[2]});
        }
        if (j.contains("rotation")) {
            const Json& r = j["rotation"];
            ReadContext c = ctx.member("rotation");
            double z = 0;
            // A single number turns the object about z and keeps its x and y angles; the array
            // form replaces all three.
            if (r.is_number()) {
                Vec3 e = obj.localEulerAngles();
                if (readBoundedNumber(z, r, c)) obj.setLocalEulerAngles({e.x, e.y, static_cast<float>(z)});
            } else {
                float f[3] = {0, 0, 0};
                if (readFloats(f, 3, 3, r, c)) obj.setLocalEulerAngles({f[0], f[1], f[2]});
            }
        }
        if (j.contains("scale")) {
            const Json& s = j["scale"];
            ReadContext c = ctx.member("scale");
            double v = 0;
            // A single number scales x and y and sets z to 1: 2 becomes {2, 2, 1}.
            if (s.is_number()) {
                if (readBoundedNumber(v, s, c))
                    obj.setLocalScale({static_cast<float>(v), static_cast<float>(v), 1});
            } else {
                // Unlike position, this starts from ones and not from the object's present scale,
                // so a z left out becomes 1 even when the template had another.
                float f[3] = {1, 1, 1};
                if (readFloats(f, 2, 3, s, c)) obj.setLocalScale({f[0], f[1], f[2]});
            }
        }
        if (j.contains("components")) {
            const Json& list = j["components"];
            ReadContext c = ctx.member("components");
            if (!list.is_array()) {
                c.error("expected an array of components");
            } else {
                for (size_t i = 0; i < list.size(); ++i)
                    applyComponent(obj, list[i], c.element(i), freshObject);
            }
        }
        if (j.contains("children")) {
            const Json& list = j["children"];
            ReadContext c = ctx.member("children");
            if (!list.is_array()) {
                c.error("expected an array of child entries");
            } else {
                for (size_t i = 0; i < list.size(); ++i) {
                    // The index goes into the child's path, so an error deep in the tree can be
                    // traced back to its entry.
                    auto child = buildObject(list[i], c.element(i).path);
                    // A failed child has recorded its error by now; its siblings are still built.
                    if (child) attachChild(obj, std::move(child));
                }
            }
        }
        // Comes after the children, so a path can name a child this same entry has just added as
        // well as one from the template. Targets are patched as existing objects: their components
        // are matched by type before a new one is added.
        if (j.contains("overrides")) {
            const Json& o = j["overrides"];
            ReadContext c = ctx.member("overrides");
            if (!o.is_object()) {
                c.error("expected an object of child path to changes");
            } else {
                for (auto it = o.begin(); it != o.end(); ++it) {
                    GameObject* target = obj.find(it.key());
                    ReadContext sub = c.member(it.key());
                    if (!target)
                        sub.error("no child \"" + it.key() + "\" to override");
                    else
                        applyPatch(*target, it.value(), sub.path, false);
                }
            }
        }
    }

    // With alwaysAdd, each entry makes a new component, so one object can hold several of a type.
    // Without it, the first component of that type is changed and a new one is added when there is
    // none; a second of the same type on a template cannot be reached this way.
    void applyComponent(GameObject& obj, const Json& j, const ReadContext& ctx, bool alwaysAdd) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            ctx.error("expected a component entry with a \"type\"");
            return;
        }
        std::string typeName = j["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::instance().find(typeName);
        if (!type) {
            ctx.member("type").error("unknown component type \"" + typeName + "\"");
            return;
        }
        Component* target = nullptr;
        if (!alwaysAdd)
            for (auto& c : obj.components())
                if (c->type() == type) {
                    target = c.get();
                    break;
                }
        if (!target) target = obj.addComponentOfType(*type);
        ReadContext fieldCtx = ctx;
        // These two keys are handled in this method and are not fields of the component type, so
        // they are passed to readFields as reserved names.
        constexpr std::string_view reserved[] = {"type", "enabled"};
        readFields(type->fields.fields(), target, j, fieldCtx, reserved);
        if (j.contains("enabled")) {
            bool enabled = true;
            ReadContext c = ctx.member("enabled");
            if (FieldCodec<bool>::read(enabled, j["enabled"], c)) target->setEnabled(enabled);
        }
    }

    // Defined further down because it needs TreeAccess, which comes after this struct.
    static void attachChild(GameObject& parent, std::unique_ptr<GameObject> child);

    // Runs once the tree is complete. "#door" means the object whose id is "door", "." means the
    // root, and anything else is a path from the root, not from the object that holds the
    // reference. Failures are added to errors, so a single dangling reference fails the whole
    // build.
    void resolveRefs(GameObject& root) {
        // An id placed twice (a template with ids nested twice) is fine until someone refers to it.
        std::unordered_map<std::string, std::vector<GameObject*>> ids;
        std::vector<GameObject*> stack{&root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // Objects without an id are left out; otherwise they would all be filed together under
            // the empty one.
            if (!o->id.empty()) ids[o->id].push_back(o);
            for (auto& ch : o->children()) stack.push_back(ch.get());
        }
        for (auto& r : refs) {
            GameObject* found = nullptr;
            if (!r.target.empty() && r.target[0] == '#') {
                auto it = ids.find(r.target.substr(1));
                if (it != ids.end() && it->second.size() > 1) {
                    errors.push_back(r.where + ": reference to \"" + r.target + "\" is ambiguous (" +
                                     std::to_string(it->second.size()) + " objects have this id)");
                    continue;
                }
                if (it != ids.end()) found = it->second.front();
            } else {
                found = r.target == "." ? &root : root.find(r.target);
            }
            if (!found) {
                errors.push_back(r.where + ": dangling reference to \"" + r.target + "\"");
                continue;
            }
            std::string why;
            // The field's own assign decides whether the found object suits it, and gives the
            // reason when it does not.
            if (!r.assign(found, why))
                errors.push_back(r.where + ": reference to \"" + r.target + "\": " + why);
        }
        refs.clear();
    }
};

}  // namespace ink

// Templates are built outside any scene; a child is attached by moving it into the parent.
namespace ink {

// Reaches the parent and child links of GameObject for the builder and the copying code, so that
// both directions of a link change together.
class TreeAccess {
  public:
    // Only links the two: no scene is set and nothing is activated, which is left to adoption. The
    // pose is marked dirty because the child's place in the world now depends on this parent.
    static void attach(GameObject& parent, std::unique_ptr<GameObject> child) {
        child->parent_ = &parent;
        child->markPoseDirty();
        parent.children_.push_back(std::move(child));
    }
    // Hands the children to the caller and clears their parent pointers, which would dangle once
    // the old parent is freed.
    static std::vector<std::unique_ptr<GameObject>> detachChildren(GameObject& parent) {
        auto children = std::move(parent.children_);
        parent.children_.clear();
        for (auto& c : children) c->parent_ = nullptr;
        return children;
    }
    static Vec3 localEulerUnder(const GameObject* parent, Vec3 worldEuler) {
        return GameObject::localEulerUnder(parent, worldEuler);
    }
};

void Resources::Builder::attachChild(GameObject& parent, std::unique_ptr<GameObject> child) {
    TreeAccess::attach(parent, std::move(child));
}

// Copies the folder at construction. A later setResourceFolder does not reach an existing
// Resources; that takes setRoot.
Resources::Resources() : root_(resourceFolder()) {}
Resources::Resources(std::string root) : root_(std::move(root)) {}
Resources::~Resources() = default;

// Results are stored by resource path, and the same path names a different file under the new
// root, so the cache has to go. Tree pointers handed out earlier go with it.
void Resources::setRoot(std::string root) {
    root_ = std::move(root);
    clearCache();
}

// With the root "res", "Level/Level3" gives "res/Level/Level3.json". Text resources get the same
// ending, since loadText comes through here too.
std::string Resources::filePath(const std::string& resourcePath) const {
    return root_ + "/" + resourcePath + ".json";
}

// Uses the overload that takes an error code, so a file system failure reads as "not there" and
// does not throw.
bool Resources::exists(const std::string& resourcePath) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(filePath(resourcePath), ec);
}

namespace {
// Resource paths are authored names, never a way out of the resources folder.
bool safeResourcePath(const std::string& p) {
    // "Level/Level3" gets past this line; an empty path, "/Level3" and a path with a backslash do
    // not.
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
    std::filesystem::path path(p);
    // Whole parts are compared, so "a..b" is an ordinary name while "Level/../x" is refused.
    for (auto& part : path)
        if (part == "..") return false;
    return true;
}
}  // namespace

// All or nothing: one error, even an unknown key, leaves the result without a root and frees the
// tree. Nothing is logged or stored by path here; the two load methods do that around this call.
LoadResult Resources::build(const Json& entry, const std::string& file) {
    Builder b{*this, {}, {}, file};
    LoadResult result;
    auto root = b.buildObject(entry, "");
    if (root) b.resolveRefs(*root);
    // Taken after resolveRefs, which may still add errors.
    result.errors = std::move(b.errors);
    if (root && result.errors.empty()) {
        result.root = root.get();
        built_.push_back(std::move(root));  // never replaced: earlier results keep pointing at theirs
    }
    return result;
}

// Failures are stored as well, so a broken file is read and logged once and stays broken until
// clearCache. The returned reference is valid until then.
const LoadResult& Resources::loadTemplate(const std::string& resourcePath) {
    auto cached = results_.find(resourcePath);
    if (cached != results_.end()) return cached->second;
    LoadResult result;
    std::string file = filePath(resourcePath);
    // Tested before exists, so a refused path is not looked up on disk.
    if (!safeResourcePath(resourcePath)) {
        result.missing = true;
        result.errors.push_back(resourcePath + ": not a resource path");
    } else if (!exists(resourcePath)) {
        result.missing = true;
        result.errors.push_back(file + ": missing template \"" + resourcePath + "\"");
    } else {
        JsonError err;
        auto j = readJsonFile(file, &err);
        if (!j) {
            result.errors.push_back(err.message);
        } else {
            // On the stack only while it is being built, so the cycle check sees the templates
            // that enclose the current one and not those already finished.
            loading_.push_back(resourcePath);
            result = build(*j, file);
            loading_.pop_back();
        }
    }
    for (auto& e : result.errors) log::problem(e);
    return results_[resourcePath] = std::move(result);
}

const LoadResult& Resources::loadSceneTemplate(const std::string& sceneName) {
    // The prefix is part of the key, which keeps a scene apart from a template of the same name in
    // the shared results_.
    std::string key = "scenes/" + sceneName;
    auto cached = results_.find(key);
    if (cached != results_.end()) return cached->second;
    LoadResult result;
    std::string file = filePath(key);
    JsonError err;
    std::optional<Json> j;
    if (!safeResourcePath(sceneName) || !exists(key)) {
        result.missing = true;
        result.errors.push_back(file + ": missing scene \"" + sceneName + "\"");
    } else if (!(j = readJsonFile(file, &err))) {
        result.errors.push_back(err.message);
    } else if (!j->is_object() || !j->contains("objects") || !(*j)["objects"].is_array()) {
        result.errors.push_back(file + ": a scene is an object with an \"objects\" array");
    } else {
        for (auto it = j->begin(); it != j->end(); ++it)
            if (it.key() != "objects") result.errors.push_back(file + ": " + it.key() + ": unknown key");
        // build's result replaces this one, so it runs only while there are no errors to lose.
        if (result.errors.empty()) {
            // The scene's roots become children of a virtual root, so paths start at a root's name.
            Json entry = {{"name", sceneName}, {"children", (*j)["objects"]}};
            // Puts the scene at the head of the chain that a template cycle message prints.
            loading_.push_back(key);
            result = build(entry, file);
            loading_.pop_back();
            // Errors name the scene's own array, not the virtual root's.
            for (auto& e : result.errors) {
                // 11 is the length of ": children[". Only the first match in a message is changed,
                // the one made by the virtual root: "x.json: children[2]" becomes "x.json:
                // objects[2]".
                auto pos = e.find(": children[");
                if (pos != std::string::npos) e.replace(pos, 11, ": objects[");
            }
        }
    }
    for (auto& e : result.errors) log::problem(e);
    return results_[key] = std::move(result);
}

// Neither this nor loadJson keeps what it read or logs a failure: each call goes back to the disk,
// and the caller deals with an empty result.
std::optional<std::string> Resources::loadText(const std::string& resourcePath) const {
    if (!safeResourcePath(resourcePath)) return std::nullopt;
    return readTextFile(filePath(resourcePath));
}

// The error text is optional and is written on failure only, so a caller reusing a string should
// not take old text for a new error.
std::optional<Json> Resources::loadJson(const std::string& resourcePath, std::string* error) const {
    if (!safeResourcePath(resourcePath)) {
        if (error) *error = resourcePath + ": not a resource path";
        return std::nullopt;
    }
    JsonError err;
    auto j = readJsonFile(filePath(resourcePath), &err);
    if (!j && error) *error = err.message;
    return j;
}

// Root pointers taken from earlier results dangle after this. Copies made with cloneTree own their
// objects and live on.
void Resources::clearCache() {
    results_.clear();
    built_.clear();
}

// --- copying ---------------------------------------------------------------

namespace {

// First pass of a copy: creates the objects and components and records which new one stands for
// which old one, without copying component fields. Ids are copied as they are, so two copies in a
// scene share them.
void createShapes(const GameObject& src, GameObject& dst, CopyContext& ctx,
                  std::vector<std::pair<const Component*, Component*>>& pairs) {
    // Built outside any scene, so nothing runs yet: created steps wait for adoption.
    ctx.objects[&src] = &dst;
    dst.name = src.name;
    dst.tag = src.tag;
    dst.id = src.id;
    dst.keepOnLoad = src.keepOnLoad;
    dst.setLayer(src.layer());
    dst.setActive(src.activeSelf());
    dst.setLocalPosition(src.localPosition());
    dst.setLocalEulerAngles(src.localEulerAngles());
    dst.setLocalScale(src.localScale());
    for (auto& c : src.components()) {
        if (!c->type()) continue;  // unregistered helper components are not part of templates
        Component* copy = dst.addComponentOfType(*c->type());
        copy->setEnabled(c->enabled());
        // The pair drives the field pass, in the order of creation; the map entry below lets a
        // reference to the old component find the new one.
        pairs.emplace_back(c.get(), copy);
        ctx.components[c.get()] = copy;
    }
    for (auto& ch : src.children()) {
        auto child = std::make_unique<GameObject>();
        // Taken before the move leaves child empty. The object itself keeps its address.
        GameObject& ref = *child;
        TreeAccess::attach(dst, std::move(child));
        createShapes(*ch, ref, ctx, pairs);
    }
}

}  // namespace

std::unique_ptr<GameObject> cloneTree(const GameObject& source) {
    auto root = std::make_unique<GameObject>();
    CopyContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    createShapes(source, *root, ctx, pairs);
    // Waits until all shapes exist. A field on the first object that refers to the last one would
    // otherwise find no copy to point at.
    for (auto& [from, to] : pairs) copyFields(from->type()->fields.fields(), to, from, ctx);
    return root;
}

GameObject* instantiate(const GameObject& source, Scene& scene, GameObject* parent) {
    return scene.adopt(cloneTree(source), parent);
}

// The given pose replaces the position and angles of the source's root; its scale is kept.
GameObject* instantiate(const GameObject& source, Scene& scene, Vec3 position, Vec3 eulerAngles,
                        GameObject* parent) {
    auto copy = cloneTree(source);
    GameObject* raw = copy.get();
    // Pose before adoption so the object is created where it belongs.
    if (parent) {
        // The object stores its pose relative to the parent, so the world position goes through
        // the parent's inverse. Under a parent at (10, 0, 0) without turn or scale, world (12, 0,
        // 0) becomes local (2, 0, 0).
        Affine inv = parent->worldMatrix().inverse();
        raw->setLocalPosition(inv.apply(position));
        raw->setLocalEulerAngles(TreeAccess::localEulerUnder(parent, eulerAngles));
    } else {
        raw->setLocalPosition(position);
        raw->setLocalEulerAngles(eulerAngles);
    }
    return scene.adopt(std::move(copy), parent);
}

void instantiateScene(const GameObject& sceneRoot, Scene& scene) {
    // One copy of the whole tree, so references from one root to another land in the copy too.
    auto copy = cloneTree(sceneRoot);
    // The virtual root stays behind in copy and is freed on return; it does not become an object
    // of the scene.
    scene.adoptAll(TreeAccess::detachChildren(*copy));
}

namespace {

// Leaves out what equals the values tested here, so an untagged, active object on layer 0 with a
// plain pose and no id, components or children is written as its name alone. No "template" key is
// written: nested templates come out as ordinary children.
Json serializeObject(const GameObject& o, const WriteContext& ctx) {
    Json j;
    j["name"] = o.name;
    if (o.tag != "Untagged") j["tag"] = o.tag;
    if (o.layer() != 0) j["layer"] = o.layer();
    if (!o.activeSelf()) j["active"] = false;
    if (!o.id.empty()) j["id"] = o.id;
    if (o.keepOnLoad) j["keepOnLoad"] = true;
    Vec3 p = o.localPosition(), e = o.localEulerAngles(), s = o.localScale();
    if (!(p == Vec3{})) j["position"] = Json::array({p.x, p.y, p.z});
    if (!(e == Vec3{})) j["rotation"] = Json::array({e.x, e.y, e.z});
    if (!(s == Vec3{1, 1, 1})) j["scale"] = Json::array({s.x, s.y, s.z});
    if (!o.components().empty()) {
        Json list = Json::array();
        for (auto& c : o.components()) {
            if (!c->type()) continue;
            Json cj = {{"type", c->type()->name}};
            if (!c->enabled()) cj["enabled"] = false;
            Json fields = writeFields(c->type()->fields.fields(), c.get(), ctx);  // kept alive for the loop
            for (auto& [k, v] : fields.items()) cj[k] = v;
            list.push_back(std::move(cj));
        }
        j["components"] = std::move(list);
    }
    if (!o.children().empty()) {
        Json list = Json::array();
        for (auto& ch : o.children()) list.push_back(serializeObject(*ch, ctx));
        j["children"] = std::move(list);
    }
    return j;
}

}  // namespace

// The context holds the top of the tree and goes down the recursion unchanged, so the fields of
// each object are written against the same root.
Json serializeTree(const GameObject& root) {
    WriteContext ctx{&root};
    return serializeObject(root, ctx);
}

}  // namespace ink

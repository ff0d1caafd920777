/*
 * Takes resource text through loading, placement, instantiation and serialisation, and checks
 * either the resulting tree or the error strings. The fixture registers its component types first,
 * since the JSON refers to components by registered name, then points the engine at a temporary
 * directory that each test fills with its own documents. The large test compares two instances of
 * one level with each other and with the cached template. The other two load broken input and
 * expect a null root, an error that begins with the file path and leads to the faulty element, and
 * a running scene that stays in place.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"

namespace ink {
namespace {

// A plain struct nested in a component, with a field list of its own, so JSON can patch it one
// member at a time. The default reach of 1 matters later: the cached template must still show it
// after a placement has overridden the value with 4.
struct Tuning {
    float reach = 1;
    std::vector<Vec2> path;
    static void describe(FieldList<Tuning>& f) {
        f.field("reach", &Tuning::reach).field("path", &Tuning::path);
    }
};

enum class Mood { Calm, Angry };
constexpr const char* kMoodNames[] = {"Calm", "Angry"};
// The argument only selects the overload by type; its value is ignored. Names stand in enumerator
// order, so a name's index is the enumerator's value, and the same table supplies the "one of
// Calm, Angry" list in the error for an unknown name.
std::span<const char* const> enumNames(Mood) {
    return kMoodNames;
}

// Holds one field of each kind under test: float, integer, enumeration, nested struct, reference
// to an object and reference to a component. The strings in describe are the JSON keys, so
// renaming one breaks the documents written below and the paths expected in errors.
struct Prop : Component {
    float speed = 0;
    int count = 0;
    Mood mood = Mood::Calm;
    Tuning tuning;
    Ref<GameObject> target;
    Ref<Prop> partner;
    static void describe(ComponentFields& f) {
        f.field("speed", &Prop::speed)
            .field("count", &Prop::count)
            .field("mood", &Prop::mood)
            .field("tuning", &Prop::tuning)
            .field("target", &Prop::target)
            .field("partner", &Prop::partner);
    }
};

// Has no fields. An object carrying only this component exists as a reference target but cannot
// satisfy a Ref<Prop>, which is what the "has no ResTestProp" case needs.
struct Marker : Component {};

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ComponentRegistry::instance().add<Prop>("ResTestProp");
        ComponentRegistry::instance().add<Marker>("ResTestMarker");
        // The test name and the process id together keep tests that run at the same time out of
        // each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("inkguard-res-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(getpid()));
        // Clears whatever an earlier run with the same name and id left behind, because a stale
        // file would make a resource that should be missing load successfully.
        std::filesystem::remove_all(dir);
        engine.resources.setRoot(dir.string());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const std::string& resourcePath, const std::string& text) {
        // A failed ASSERT here marks the test as failed but returns only from this helper, so the
        // calling test carries on.
        ASSERT_TRUE(writeTextFile(engine.resources.filePath(resourcePath), text));
    }
    // Load errors start with this same path, so expected messages are built from it instead of a
    // fixed string.
    std::string file(const std::string& resourcePath) { return engine.resources.filePath(resourcePath); }

    std::filesystem::path dir;
    Engine engine;
};

// References in a template resolve from that template's root: "Eye" is the child, and "." inside
// Eye means Rock, not Eye itself. After placement they must lead to objects within the same copy.
TEST_F(ResourcesTest, InstancesAreDeepCopiesWithReferencesIntoTheCopyAndNestedOverrides) {
    write("Objects/Rock", R"({
        "name": "Rock",
        "components": [{"type": "ResTestProp", "speed": 1, "target": {"ref": "Eye"}, "partner": {"ref": "Eye"}}],
        "children": [{"name": "Eye", "id": "eye", "components": [{"type": "ResTestProp", "speed": 2, "partner": {"ref": "."}}]}]
    })");
    // RockA patches its root component (speed 1 becomes 3) and, through overrides, only the tuning
    // of its Eye. RockB is placed unchanged as a control. Watcher sits outside both rocks, so its
    // references must cross into placed templates by path.
    write("Level/Level1", R"({
        "name": "Level1",
        "children": [
            {"template": "Objects/Rock", "name": "RockA", "position": [1, 2], "rotation": [0, 180, 0],
             "components": [{"type": "ResTestProp", "speed": 3, "mood": "Angry"}],
             "overrides": {"Eye": {"components": [{"type": "ResTestProp", "tuning": {"reach": 4, "path": [[0, 1], [2, 3]]}}]}}},
            {"template": "Objects/Rock", "name": "RockB"},
            {"name": "Watcher", "components": [{"type": "ResTestProp", "target": {"ref": "RockA/Eye"}, "partner": {"ref": "RockB"}}]}
        ]
    })");
    const LoadResult& level = engine.resources.loadTemplate("Level/Level1");
    ASSERT_NE(level.root, nullptr) << (level.errors.empty() ? "" : level.errors.front());

    Scene& scene = engine.scene();
    // Two copies come from one loaded root. If any reference still pointed at the template or at
    // the other copy, the pointer comparisons in the loop would fail for at least one of them.
    GameObject* first = instantiate(*level.root, scene);
    GameObject* second = instantiate(*level.root, scene);
    for (GameObject* copy : {first, second}) {
        GameObject* rockA = copy->find("RockA");
        GameObject* eyeA = copy->find("RockA/Eye");
        ASSERT_NE(eyeA, nullptr);
        auto* rockProp = rockA->getComponent<Prop>();
        auto* eyeProp = eyeA->getComponent<Prop>();
        EXPECT_EQ(rockA->getComponents<Prop>().size(), 1u);  // the placement patched the template's component
        EXPECT_EQ(rockProp->speed, 3);
        EXPECT_EQ(rockProp->mood, Mood::Angry);
        EXPECT_EQ(rockA->localPosition(), (Vec3{1, 2, 0}));
        // The half turn about y carries the right vector from (1, 0, 0) to (-1, 0, 0), and the
        // comparison is exact.
        EXPECT_EQ(rockA->right().x, -1);
        EXPECT_EQ(eyeProp->speed, 2);  // only the overridden field changed
        EXPECT_EQ(eyeProp->tuning.reach, 4);
        EXPECT_EQ(eyeProp->tuning.path, (std::vector<Vec2>{{0, 1}, {2, 3}}));
        // Both fields were written as {"ref": "Eye"}. The field's type decides the outcome: target
        // yields the object, partner yields the Prop on that object.
        EXPECT_EQ(rockProp->target.get(), eyeA);
        EXPECT_EQ(rockProp->partner.get(), eyeProp);
        EXPECT_EQ(eyeProp->partner.get(), rockProp);
        EXPECT_EQ(copy->find("RockB")->getComponent<Prop>()->speed, 1);
        auto* watcher = copy->find("Watcher")->getComponent<Prop>();
        EXPECT_EQ(watcher->target.get(), eyeA);
        EXPECT_EQ(watcher->partner.get(), copy->find("RockB")->getComponent<Prop>());
    }
    EXPECT_NE(first->find("RockA/Eye"), second->find("RockA/Eye"));

    // The cached template is never changed by its placements or copies.
    const GameObject* rock = engine.resources.loadTemplate("Objects/Rock").root;
    // RockA asked for speed 3 and reach 4, while the template still holds its own 1 and the
    // default 1.
    EXPECT_EQ(rock->getComponent<Prop>()->speed, 1);
    EXPECT_EQ(rock->find("Eye")->getComponent<Prop>()->tuning.reach, 1);

    // One field list writes the tree back out; reading that gives the same tree.
    Json written = serializeTree(*first);
    LoadResult again = engine.resources.build(written, "written");
    ASSERT_NE(again.root, nullptr) << (again.errors.empty() ? "" : again.errors.front());
    // Comparing the JSON forms checks structure and values together without relying on object
    // addresses, which differ between the two trees.
    EXPECT_EQ(serializeTree(*again.root), written);
}

// Each case writes its files, loads the first one and looks for an error that starts with that
// file and the path inside it. Further files, such as Bad/B, are reached only through the first
// one's template entries.
TEST_F(ResourcesTest, BrokenResourcesNameTheFileAndThePathInsideIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // resource path, text
        std::string expected;  // the start of one of the errors, after the file of the first resource
    };
    // Paths count from zero and go down to single elements: in [[0, 1], [2, true]] the boolean is
    // path[1][1]. Syntax errors give line and column instead, counted from one: in the fourth line
    // {"name": } the closing brace, found where a value is due, is column 14.
    const std::vector<Case> cases = {
        {"unknown component type",
         {{"Bad/A", R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]})"}},
         R"(: children[0].components[0].type: unknown component type "Nope")"},
        {"unknown field",
         {{"Bad/A", R"({"components": [{"type": "ResTestProp", "sped": 1}]})"}},
         R"(: components[0].sped: unknown field "sped")"},
        {"wrong value type",
         {{"Bad/A", R"({"components": [{"type": "ResTestProp", "speed": "fast"}]})"}},
         ": components[0].speed: expected a number, found a string"},
        {"wrong value type deep inside",
         {{"Bad/A", R"({"components": [{"type": "ResTestProp", "tuning": {"path": [[0, 1], [2, true]]}}]})"}},
         ": components[0].tuning.path[1][1]: expected a number, found a boolean"},
        {"unknown enumeration value",
         {{"Bad/A", R"({"components": [{"type": "ResTestProp", "mood": "Sleepy"}]})"}},
         R"(: components[0].mood: unknown value "Sleepy" (one of Calm, Angry))"},
        {"dangling reference",
         {{"Bad/A", R"({"components": [{"type": "ResTestProp", "target": {"ref": "Nowhere/Eye"}}]})"}},
         R"(: components[0].target: dangling reference to "Nowhere/Eye")"},
        {"reference to an object without the component",
         {{"Bad/A", R"({"components": [{"type": "ResTestProp", "partner": {"ref": "M"}}],
                        "children": [{"name": "M", "components": [{"type": "ResTestMarker"}]}]})"}},
         R"(: components[0].partner: reference to "M": object "M" has no ResTestProp)"},
        {"missing nested template",
         {{"Bad/A", R"({"children": [{"template": "Objects/Gone"}]})"}},
         R"(: children[0].template: missing template "Objects/Gone")"},
        {"override of a child that is not there",
         {{"Bad/A", R"({"children": [{"template": "Bad/B", "overrides": {"Tail": {"position": [1, 1]}}}]})"},
          {"Bad/B", R"({"name": "B"})"}},
         R"(: children[0].overrides.Tail: no child "Tail" to override)"},
        {"template cycle",
         {{"Bad/A", R"({"children": [{"template": "Bad/B"}]})"},
          {"Bad/B", R"({"children": [{"template": "Bad/A"}]})"}},
         ": children[0].template: template \"Bad/B\" failed to load (" + file("Bad/B") +
             ": children[0].template: template cycle: Bad/A -> Bad/B -> Bad/A)"},
        {"JSON syntax error, with line and column",
         {{"Bad/A", "{\n  \"name\": \"A\",\n  \"children\": [\n    {\"name\": }\n  ]\n}\n"}},
         ":4:14: JSON syntax error"},
        {"number beyond any double, with line and column",
         {{"Bad/A", "{\n  \"position\": [1e999, 0]\n}\n"}},
         ":2:16: JSON number out of range: number overflow parsing '1e999'"},
        {"unknown object key",
         {{"Bad/A", R"({"name": "A", "postion": [1, 2]})"}},
         R"(: postion: unknown key "postion")"},
        // A float of 1e308 is infinite and trips the physics engine's checks.
        {"position far outside the world",
         {{"Bad/A", R"({"children": [{"name": "Rock", "position": [0, 1e308]}]})"}},
         ": children[0].position[1]: expected a finite number from -10000 to 10000, found 1e+308"},
        {"scale beyond any authored size",
         {{"Bad/A", R"({"scale": -1e39})"}},
         ": scale: expected a finite number from -1e+06 to 1e+06, found -1e+39"},
        {"component number beyond any authored size",
         {{"Bad/A", R"({"components": [{"type": "ResTestProp", "speed": 1e308}]})"}},
         ": components[0].speed: expected a finite number from -1e+06 to 1e+06"},
        {"deeper than any document",
         {{"Bad/A", std::string(20000, '[') + std::string(20000, ']')}},
         ":1:129: JSON nested deeper than 128 levels"},
        {"more objects than a level holds",
         {{"Bad/A", R"({"children": [)" +
                        [] {
                            std::string rocks;
                            // The root and children[0] to children[498] make 500 objects, so
                            // children[499] is the first over the limit. Asking for 5000 leaves
                            // the loader far more entries to meet after that point.
                            for (int i = 0; i < 5000; ++i)
                                rocks += std::string(i ? "," : "") + R"({"template": "Bad/B"})";
                            return rocks;
                        }() +
                        "]}"},
          {"Bad/B", R"({"name": "Rock"})"}},
         ": children[499]: more than 500 objects; a level holds fewer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& [path, text] : c.files) write(path, text);
        const LoadResult& r = engine.resources.loadTemplate(c.files.front().first);
        EXPECT_EQ(r.root, nullptr);
        std::string expected = file(c.files.front().first) + c.expected;
        // rfind with position 0 tests for a prefix, so a message may continue past the expected
        // text. Any one matching error is enough, because a broken document may report several.
        EXPECT_TRUE(
            std::any_of(r.errors.begin(), r.errors.end(), [&](auto& e) { return e.rfind(expected, 0) == 0; }))
            << "wanted: " << expected << "\ngot: " << (r.errors.empty() ? "nothing" : r.errors.front());
        // The cases reuse the names Bad/A and Bad/B, so a cached result could answer for the next
        // case's new text. Clearing comes last because r is a reference handed out by the loader.
        engine.resources.clearCache();
    }
}

// Scene documents list their top level under "objects", and the error path uses that word. The
// first object is valid, so index 1 shows that the position is really counted.
TEST_F(ResourcesTest, BrokenSceneNamesItsObjectsAndKeepsTheRunningScene) {
    write("scenes/Broken",
          R"({"objects": [{"name": "Camera"}, {"name": "Pad", "components": [{"type": "Nope"}]}]})");
    const LoadResult& scene = engine.resources.loadSceneTemplate("Broken");
    EXPECT_EQ(scene.root, nullptr);
    ASSERT_FALSE(scene.errors.empty());
    EXPECT_EQ(scene.errors[0],
              file("scenes/Broken") + R"(: objects[1].components[0].type: unknown component type "Nope")");
    // The fixture's engine has loaded nothing before this, so the scene that must survive the
    // failed load is the one it starts with.
    EXPECT_FALSE(engine.loadSceneNow("Broken"));
    EXPECT_EQ(engine.scene().name(), "Empty");  // the running scene stays
}

}  // namespace
}  // namespace ink

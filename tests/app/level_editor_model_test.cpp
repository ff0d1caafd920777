/*
 * Edits copies of shipped levels through LevelEditorModel and checks the outcome in the model's
 * JSON document, in its object tree and in the saved file. The usual path is to copy a level, open
 * it, select an object by its path, edit and save. Where the file matters, a second model then
 * opens it, so that a check cannot pass on state held only in memory. Edits such as moving,
 * rotating and setting fields act on the current selection, and refused ones must leave the
 * document as it was.
 */
#include "app/level_editor_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/tool_play.h"
#include "build_paths.h"
#include "game/game_components.h"
#include "platform/render/line_renderer.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives empty text.
std::string slurp(const fs::path& p) {
    return readTextFile(p.string()).value_or("");
}

// A copy of one shipped level in a folder laid out like resources/, so saves
// and solutions land beside it and the shipped files stay untouched.
class LevelEditorModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // Boots the game's types from the shipped resources before any model opens a level.
        ASSERT_TRUE(bootGameTypes(INKGUARD_RESOURCES_DIR, &error)) << error;
        dir_ = fs::temp_directory_path() / ("inkguard-editor-" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left; a folder that does not
        // exist is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Level");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path copyOf(const std::string& level) {
        fs::path to = dir_ / "Level" / (level + ".json");
        fs::copy_file(fs::path(INKGUARD_RESOURCES_DIR) / "Level" / (level + ".json"), to,
                      fs::copy_options::overwrite_existing);
        return to;
    }

    void open(LevelEditorModel& m, const fs::path& file) {
        std::string error;
        ASSERT_TRUE(m.open(file.string(), error)) << error;
    }

    // The selected object's field as the panel lists it; null when it has none.
    static Json fieldOf(const LevelEditorModel& m, const std::string& type, const std::string& name) {
        // The first component of that type that has the field decides, so a second one of the same
        // type is not reached.
        for (const auto& c : m.selectedComponents())
            if (c.type == type)
                for (const auto& [n, v] : c.fields)
                    if (n == name) return v;
        return Json();
    }

    fs::path dir_;
};

TEST_F(LevelEditorModelTest, SavingAnUnchangedShippedLevelGivesTheSameFile) {
    // Walks the folder and not a fixed list, so a newly added level is covered without touching
    // the test.
    for (const auto& e : fs::directory_iterator(fs::path(INKGUARD_RESOURCES_DIR) / "Level")) {
        const std::string level = e.path().stem().string();
        SCOPED_TRACE(level);
        fs::path file = copyOf(level);
        LevelEditorModel m;
        open(m, file);
        // Opening alone must not count as an edit.
        EXPECT_FALSE(m.dirty());
        std::string error;
        ASSERT_TRUE(m.save(error)) << error;
        // Compares the text and not the parsed values, so key order, spacing and the way numbers
        // are written must all survive the round trip.
        EXPECT_EQ(slurp(file), slurp(e.path()));
    }
}

TEST_F(LevelEditorModelTest, AMovedObjectIsWhereItWasMovedAfterSaveAndReload) {
    fs::path file = copyOf("Level3");
    LevelEditorModel m;
    open(m, file);
    ASSERT_TRUE(m.select("AllObject/RockRight"));
    ASSERT_TRUE(m.moveTo({0.504f, -1.25f}));
    // The turn is relative to the present angle. The 15 degrees expected below are the shipped 25
    // less 10.
    ASSERT_TRUE(m.rotateBy(-10));
    EXPECT_TRUE(m.dirty());
    std::string error;
    ASSERT_TRUE(m.save(error)) << error;

    LevelEditorModel reread;
    open(reread, file);
    const GameObject* rock = reread.tree()->find("AllObject/RockRight");
    ASSERT_NE(rock, nullptr);
    EXPECT_NEAR(rock->position().x, 0.5f, 1e-5);  // authored to the hundredth
    EXPECT_NEAR(rock->position().y, -1.25f, 1e-5);
    EXPECT_NEAR(rock->localEulerAngles().z, 15.0f, 1e-4);
    // Only that entry changed.
    EXPECT_EQ(reread.document()["children"][1]["children"][0],
              Json::parse(R"({"name": "RockLeft", "template": "Objects/Rock", "position": [-1.35, 2.1]})"));
}

TEST_F(LevelEditorModelTest, RotatingAMirroredObjectKeepsItsMirror) {
    LevelEditorModel m;
    open(m, copyOf("Level3"));
    ASSERT_TRUE(m.select("AllProtector/ProtectorRight"));
    // More than a full turn, so the angle has to wrap: 370 - 360 = 10. The mirror is the 180
    // degrees about y, which a turn about z must not disturb.
    ASSERT_TRUE(m.rotateBy(370));
    const GameObject* p = m.tree()->find("AllProtector/ProtectorRight");
    EXPECT_NEAR(p->localEulerAngles().y, 180.0f, 1e-4);
    EXPECT_NEAR(p->localEulerAngles().z, 10.0f, 1e-4);
}

TEST_F(LevelEditorModelTest, FieldsAreSetFromTypedTextAndBadTextIsRefused) {
    fs::path file = copyOf("Level3");
    LevelEditorModel m;
    open(m, file);
    ASSERT_TRUE(m.select("AllObject/RockLeft"));
    // Holds m by reference, so after m is replaced at the end of the test the same helper reads
    // the reloaded level.
    auto field = [&](const std::string& type, const std::string& name) { return fieldOf(m, type, name); };
    std::string error;
    ASSERT_TRUE(m.setField("ObjectController", 0, "gravityWhenActive", "2.5", error)) << error;
    // A bare word is taken as text for a text field, without quotes. The same kind of word is
    // refused below for a number field.
    ASSERT_TRUE(m.setField("ObjectController", 0, "nameWin", "hop", error)) << error;
    EXPECT_EQ(field("ObjectController", "gravityWhenActive"), 2.5);
    EXPECT_EQ(field("ObjectController", "nameWin"), "hop");

    // Every refused edit is compared with this snapshot, so a half-applied change would show.
    const Json before = m.document();
    struct Bad {
        const char* field;
        const char* text;
        const char* says;
    };
    // The cases fail for four different reasons: text that is no value, a value of the wrong type,
    // a string outside the known set, and a field that does not exist.
    for (const Bad& bad :
         {Bad{"gravityWhenActive", "fast", "is not a value"},
          Bad{"gravityWhenActive", "true", "expected a number"}, Bad{"kind", "\"SPINNING\"", "unknown value"},
          Bad{"noSuchField", "1", "has no field"}}) {
        SCOPED_TRACE(std::string(bad.field) + " = " + bad.text);
        // Cleared so that the message of the case before cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(m.setField("ObjectController", 0, bad.field, bad.text, error));
        EXPECT_NE(error.find(bad.says), std::string::npos) << error;
        EXPECT_EQ(m.document(), before);
    }

    ASSERT_TRUE(m.save(error)) << error;
    LevelEditorModel reread;
    open(reread, file);
    ASSERT_TRUE(reread.select("AllObject/RockLeft"));
    // The selection is copied along with the document, so the field can be read without selecting
    // again.
    m = reread;
    EXPECT_EQ(field("ObjectController", "gravityWhenActive"), 2.5);
}

// References read as paths below the selection ("./Route") and are typed back the same way.
TEST_F(LevelEditorModelTest, ReferencesAreShownAndTypedAsPaths) {
    fs::path file = copyOf("Level12");
    LevelEditorModel m;
    open(m, file);
    ASSERT_TRUE(m.select("AllObjectFollowPath/SawPatrol"));
    auto text = [&](const std::string& type, const std::string& name) {
        // fieldOf gives the stored value and fieldText turns it into what a person reads and
        // types.
        return m.fieldText(fieldOf(m, type, name));
    };
    EXPECT_EQ(text("ObjectFollowPath", "allPoint"), "./Route");
    EXPECT_EQ(text("ObjectFollowPath", "objectController"), "./SawFollowPath");

    std::string error;
    ASSERT_TRUE(m.select("AllObjectFollowPath/SawPatrol"));
    // The word "none" empties the reference and is also how an empty one is shown.
    ASSERT_TRUE(m.setField("ObjectFollowPath", 0, "objectController", "none", error)) << error;
    EXPECT_EQ(text("ObjectFollowPath", "objectController"), "none");
    // The spaces around the path must be dropped, as the text read back has none.
    ASSERT_TRUE(m.setField("ObjectFollowPath", 0, "objectController", " ./SawFollowPath ", error)) << error;
    EXPECT_EQ(text("ObjectFollowPath", "objectController"), "./SawFollowPath");

    const Json before = m.document();
    // A missing child, raw JSON in place of a path, and a path from the root that leads nowhere.
    for (const char* bad : {"./NoSuchChild", "{\"ref\": 1}", "AllObject/Nowhere"}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(m.setField("ObjectFollowPath", 0, "objectController", bad, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(m.document(), before);
    }
}

// A patrolling saw's route points move on their own, its rail follows, and the
// edit survives a save like any other.
TEST_F(LevelEditorModelTest, ARoutePointMovesAndTheRailFollows) {
    fs::path file = copyOf("Level12");
    LevelEditorModel m;
    open(m, file);
    ASSERT_TRUE(m.select("AllObjectFollowPath/SawPatrol"));
    auto route = m.selectedRoute();
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(route[0].path, "Route/P0");
    std::string error;
    // Index 1 is the second point. Its target is given in world coordinates, as the checks on
    // route[].world below confirm.
    ASSERT_TRUE(m.moveRoutePoint(1, {1.5f, -3.0f}, &error)) << error;
    ASSERT_TRUE(m.save(error)) << error;

    LevelEditorModel reread;
    open(reread, file);
    ASSERT_TRUE(reread.select("AllObjectFollowPath/SawPatrol"));
    route = reread.selectedRoute();
    ASSERT_EQ(route.size(), 2u);
    // The tolerance is just over a hundredth, which leaves room for positions being rounded when
    // they are stored.
    EXPECT_NEAR(route[1].world.x, 1.5f, 0.011f);
    EXPECT_NEAR(route[1].world.y, -3.0f, 0.011f);
    const GameObject* rail = reread.tree()->find("AllObjectFollowPath/SawPatrol/Rail");
    ASSERT_TRUE(rail);
    const auto& line = rail->getComponent<LineRenderer>()->positions();
    ASSERT_EQ(line.size(), 2u);
    // The rail's line may hold world or local points. Local ones go through the rail's matrix, so
    // both kinds can be compared with the route's world points.
    const Affine toWorld = rail->getComponent<LineRenderer>()->useWorldSpace ? Affine{} : rail->worldMatrix();
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT(distance(toWorld.apply(line[i].xy()), route[i].world), 0.02f) << i;

    // This is the model that was saved, so saving must not clear its undo history. The value 1.1
    // is the x that the point had before the move.
    ASSERT_TRUE(m.undo());
    EXPECT_NEAR(m.selectedRoute()[1].world.x, 1.1f, 0.011f);
    ASSERT_TRUE(m.select(""));
    EXPECT_TRUE(m.selectedRoute().empty());
    // With nothing selected there is no route, so the move must be refused.
    EXPECT_FALSE(m.moveRoutePoint(0, {0, 0}, &error));
}

TEST_F(LevelEditorModelTest, ALevelsRulesAreListedBeforeTheEnginesBuildingBlocks) {
    fs::path file = copyOf("Level1");
    LevelEditorModel m;
    open(m, file);
    std::string protector;
    // rfind with position 0 tests only the start of the path. The last match is kept, and any
    // protector will do here.
    for (const auto& path : m.selectablePaths())
        if (path.rfind("AllProtector/", 0) == 0) protector = path;
    ASSERT_TRUE(m.select(protector));
    const auto components = m.selectedComponents();
    ASSERT_FALSE(components.empty());
    EXPECT_FALSE(components.front().engine) << components.front().type;
    // Turns true at the first engine component. From then on every component must be one, which is
    // what puts the level's own rules first.
    bool seenEngine = false;
    for (const auto& c : components) {
        if (seenEngine) {
            EXPECT_TRUE(c.engine) << c.type << " after an engine component";
        }
        seenEngine = seenEngine || c.engine;
        if (c.type == "Rigidbody2D") {
            EXPECT_TRUE(c.engine);
        }
        for (const auto& [name, value] : c.fields) {
            if (c.type == "Protector" && name == "rid") {
                // A single dot stands for the selected object itself, in the same notation as
                // "./Route" for a child.
                EXPECT_EQ(m.fieldText(value), ".") << "its own body";
            }
        }
    }
}

TEST_F(LevelEditorModelTest, AddedAndDeletedObjectsReachTheStoredListsOnSave) {
    fs::path file = copyOf("Level3");
    LevelEditorModel m;
    open(m, file);
    std::string error;
    ASSERT_TRUE(m.add("Objects/Rock", {0.0f, 1.0f}, error)) << error;
    // The template decides which group the new object joins, and its name gets a number. The new
    // object also becomes the selection.
    EXPECT_EQ(m.selection(), "AllObject/Rock1");
    ASSERT_TRUE(m.add("Objects/Protector", {2.0f, -3.4f}, error)) << error;
    EXPECT_EQ(m.selection(), "AllProtector/Protector1");
    ASSERT_TRUE(m.select("AllObject/RockLeft"));
    // Deleting leaves nothing selected, so a later edit cannot hit an object that is gone.
    ASSERT_TRUE(m.removeSelected());
    EXPECT_TRUE(m.selection().empty());
    EXPECT_FALSE(m.add("Objects/NoSuchThing", {}, error));
    ASSERT_TRUE(m.save(error)) << error;

    const Json& lc = m.document()["components"][0];
    // RockLeft has left the list and Rock1 stands at its end, so the list follows both edits and
    // keeps the order of the rest.
    EXPECT_EQ(lc["objControllers"],
              Json::parse(R"([{"ref": "AllObject/RockRight"}, {"ref": "AllObject/Rock1"}])"));
    // One protector was added, so the shipped level has two.
    EXPECT_EQ(lc["protectors"].size(), 3u);
    EXPECT_EQ(m.tree()->find("AllObject/Rock1")->position().xy(), (Vec2{0, 1}));
}

TEST_F(LevelEditorModelTest, UndoStepsBackThroughEveryEdit) {
    LevelEditorModel m;
    open(m, copyOf("Level3"));
    const Json original = m.document();
    std::string error;
    ASSERT_TRUE(m.select("AllObject/RockLeft"));
    ASSERT_TRUE(m.moveTo({1, 1}));
    ASSERT_TRUE(m.setField("ObjectController", 0, "playSound", "true", error)) << error;
    // Taken after two of the four edits, so the halfway point of the undo can be checked as well
    // as its end.
    const Json moved = m.document();
    ASSERT_TRUE(m.add("Objects/Crate", {0, 0}, error)) << error;
    ASSERT_TRUE(m.removeSelected());

    ASSERT_TRUE(m.undo());  // the crate is back and selected again
    EXPECT_EQ(m.selection(), "AllObject/Crate1");
    ASSERT_TRUE(m.undo());
    // Two steps back have undone the delete and the add, which leaves the move and the field
    // change.
    EXPECT_EQ(m.document(), moved);
    ASSERT_TRUE(m.undo());
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.document(), original);
    // Back at the opened state the model counts as unchanged, even though edits were made and
    // undone. Selecting is no step of its own, so the four edits take exactly four undos.
    EXPECT_FALSE(m.dirty());
    EXPECT_FALSE(m.undo());
}

TEST_F(LevelEditorModelTest, ARecordedSolutionIsAStrokeFilePlayReads) {
    LevelEditorModel m;
    open(m, copyOf("Level3"));
    EXPECT_EQ(m.solutionFile(), (dir_ / "solutions" / "Level3.json").string());
    std::vector<Vec2> stroke;
    // 101 points from x = -2 to x = 2, rising only 0.1 in all. They lie on a straight line, so
    // most can be dropped without changing the shape.
    for (int i = 0; i <= 100; ++i) stroke.push_back({-2.0f + 0.04f * i, -2.0f + 0.001f * i});
    std::string error;
    ASSERT_TRUE(m.saveSolution(stroke, error)) << error;
    auto read = readStrokeFile(m.solutionFile(), &error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->size(), 1u);
    const auto& points = read->front().points;
    EXPECT_LT(points.size(), stroke.size());  // thinned to a readable file
    // Thinning must keep both ends, or the stroke would start or stop short of where it was drawn.
    EXPECT_NEAR(points.front().x, -2.0f, 1e-5);
    EXPECT_NEAR(points.back().x, 2.0f, 1e-5);
    EXPECT_FALSE(m.saveSolution({{1, 1}}, error));  // a tap is no solution
}

TEST(LevelFileNames, OnlyLevelTemplatesHaveANumber) {
    // The folder part of the path is ignored and only the file name decides.
    EXPECT_EQ(levelNumberOfFile("resources/Level/Level12.json"), 12);
    // The digits must follow "Level" directly and run up to the extension. So no digits, an "s"
    // before them or a "b" after them all give no number.
    for (const char* name : {"Level.json", "Levels2.json", "Level2b.json", "Crate.json"})
        EXPECT_EQ(levelNumberOfFile(name), std::nullopt) << name;
}

}  // namespace
}  // namespace ink

/*
 * Tests level templates first as data, then in play. The data half feeds collectLevelTemplate a
 * hand-written stale level, which must be rewritten, and the shipped LevelN.json files, which must
 * come back without changes. The play half pulls in the gameplay fixture further down and drives
 * levels through startLevel, runUntilPlay and EndDrawFunc until the game reaches RESULT. Both
 * halves lean on the collection step that fills in the references and counts held by
 * LevelController.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/tool_level_load.h"
#include "build_paths.h"
#include "data/create_level.h"
#include "game/game_components.h"
#include "level/level_controller.h"
#include "level/object_controller.h"
#include "level/protector.h"
#include "platform/core/engine.h"

namespace ink {
namespace {

const std::string kResources = INKGUARD_RESOURCES_DIR;

class LevelTemplateTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on when
    // booting the types fails.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bootGameTypes(kResources, &error)) << error;
    }
};

Json refTo(const std::string& path) {
    return {{"ref", path}};
}

// A level with stale stored values: a rock and an enemy in the object group, the win
// decoration inside a nested template, the protector from the shipped template.
Json staleLevel() {
    // Three values are out of date: countEnemy says 4 with one ENEMY present, objControllers is
    // empty with two controllers below, and protectors is missing. The order of children matters,
    // as the tests reach AllObject, Decor and Lose by index 0, 4 and 5.
    return Json::parse(R"({
      "name": "Level",
      "components": [{"type": "LevelController", "countEnemy": 4, "objControllers": [],
                      "allObject": {"ref": "AllObject"}, "allProtector": {"ref": "AllProtector"},
                      "allObjectFollowPath": {"ref": "AllObjectFollowPath"}, "allHint": {"ref": "AllHint"},
                      "winObj": {"ref": "Decor/Skin"}, "loseObj": {"ref": "Lose"}}],
      "children": [
        {"name": "AllObject", "children": [
          {"name": "Rock", "components": [{"type": "ObjectController", "kind": "ROCK"}]},
          {"name": "Enemy", "components": [{"type": "ObjectController", "kind": "ENEMY"}]}]},
        {"name": "AllProtector", "children": [{"name": "Hero", "template": "Objects/Protector"}]},
        {"name": "AllObjectFollowPath"},
        {"name": "AllHint"},
        {"name": "Decor", "template": "Objects/Protector"},
        {"name": "Lose"}
      ]})");
}

TEST_F(LevelTemplateTest, LevelLoadWritesCollectedValuesBackAndIsThenUpToDate) {
    LevelCollection first = collectLevelTemplate(staleLevel(), "stale.json");
    ASSERT_TRUE(first.ok) << (first.errors.empty() ? "" : first.errors.front());
    EXPECT_FALSE(first.changes.empty());

    const Json& controller = first.document["components"][0];
    EXPECT_EQ(controller["countEnemy"], 1);
    // References come out in child order, Rock before Enemy; the check on objControllers[1] below
    // relies on that.
    EXPECT_EQ(controller["objControllers"], Json::array({refTo("AllObject/Rock"), refTo("AllObject/Enemy")}));
    EXPECT_EQ(controller["protectors"], Json::array({refTo("AllProtector/Hero")}));
    // The win decoration comes from a nested template: it is hidden by an override there.
    EXPECT_EQ(first.document["children"][4]["overrides"]["Skin"]["active"], false);
    // Lose is an object of this document itself, so the flag is written straight onto it instead
    // of into an overrides entry.
    EXPECT_EQ(first.document["children"][5]["active"], false);

    // What was written reads back into the same level, and collecting again changes nothing.
    std::string text = formatTemplateJson(first.document);
    auto reread = parseJson(text, "written");
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, first.document);
    EXPECT_EQ(formatTemplateJson(*reread), text);
    LevelCollection second = collectLevelTemplate(*reread, "written.json");
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(second.changes.empty()) << second.changes.front();

    Engine engine;
    // Comparing JSON shows only that the text is right. Building real objects from it shows that
    // the references resolve to live components and that the override reaches Skin inside the
    // nested template.
    LoadResult built = engine.resources.build(*reread, "written.json");
    ASSERT_TRUE(built.root);
    auto* lc = built.root->getComponent<LevelController>();
    ASSERT_EQ(lc->objControllers.size(), 2u);
    EXPECT_EQ(lc->objControllers[1]->gameObject(), built.root->find("AllObject/Enemy"));
    EXPECT_FALSE(built.root->find("Decor/Skin")->activeSelf());
}

// Each row damages a copy of staleLevel() in one place, so the reported error can come from that
// damage alone.
TEST_F(LevelTemplateTest, LevelLoadRefusesWhatItCannotWriteBackFaithfully) {
    struct Case {
        const char* what;
        Json document;
        const char* error;
    };
    Json twins = staleLevel();
    twins["children"][0]["children"][1]["name"] = "Rock";  // two objects now answer to AllObject/Rock
    Json noController = staleLevel();
    noController["components"] = Json::array();
    Json broken = staleLevel();
    broken["children"][0]["children"][0]["components"][0]["kind"] = "PEBBLE";
    const Case cases[] = {
        {"two objects share a path", twins, "\"AllObject/Rock\" names more than one object"},
        {"no controller on the root", noController, "the root object has no LevelController"},
        {"a broken entry", broken, "unknown value \"PEBBLE\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelCollection r = collectLevelTemplate(c.document, "bad.json");
        EXPECT_FALSE(r.ok);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_NE(r.errors.front().find(c.error), std::string::npos) << r.errors.front();
        EXPECT_EQ(r.document, c.document);  // nothing half-written
    }
}

std::vector<std::string> shippedLevelFiles() {
    std::vector<std::string> files;
    const std::regex name("Level[1-9][0-9]*\\.json");
    for (auto& entry : std::filesystem::directory_iterator(kResources + "/Level"))
        if (std::regex_match(entry.path().filename().string(), name)) files.push_back(entry.path().string());
    // Directory order is unspecified, so the sort makes runs repeatable. It compares text, which
    // puts Level10.json before Level2.json, so a position in the list is not a level number.
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(LevelTemplateTest, CatalogueNamesOnlyShippedTemplates) {
    Engine engine;
    auto doc = engine.resources.loadJson("TextAsset/Level");
    ASSERT_TRUE(doc);
    std::string why;
    auto catalogue = CreateLevel::fromJson(*doc, &why);
    ASSERT_TRUE(catalogue) << why;
    ASSERT_GE(catalogue->count(), 6);
    for (int i = 0; i < catalogue->count(); ++i)
        EXPECT_TRUE(engine.resources.exists(catalogue->templatePath(i))) << catalogue->templatePath(i);
    // Level N is LevelN.json, so its solution is solutions/LevelN.json wherever it is played from.
    for (const auto& entry : catalogue->info) EXPECT_EQ(entry.prefab, entry.level);
}

TEST_F(LevelTemplateTest, EveryShippedLevelLoadsIsCompleteAndUpToDate) {
    const auto files = shippedLevelFiles();
    ASSERT_GE(files.size(), 6u);
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        // The resource path drops the leading folders and the extension: ".../Level/Level3.json"
        // becomes "Level/Level3".
        const std::string path = "Level/" + std::filesystem::path(file).stem().string();
        // A new engine for each file keeps one level's objects out of the next. loaded is a
        // reference obtained from this engine's resources, so it is used only inside the same
        // pass.
        Engine engine;
        const LoadResult& loaded = engine.resources.loadTemplate(path);
        ASSERT_TRUE(loaded.root) << (loaded.errors.empty() ? "" : loaded.errors.front());
        auto* lc = loaded.root->getComponent<LevelController>();
        ASSERT_TRUE(lc);
        EXPECT_TRUE(lc->winObj && lc->loseObj);
        EXPECT_TRUE(lc->allObject && lc->allProtector && lc->allObjectFollowPath && lc->allHint);
        EXPECT_GE(lc->timeCountResult, 1);
        ASSERT_FALSE(lc->protectors.empty());
        // Something to play against: level objects, or only a path follower's hazard.
        EXPECT_FALSE(lc->objControllers.empty() && lc->objectFollowPaths.empty());
        // The hint: a path whose points route the tutorial hand.
        ASSERT_GT(lc->allHint->childCount(), 0u);
        // child(0) is reached only after the fatal check above has shown a first child. Two points
        // are the least that can make a route, a start and an end.
        EXPECT_GE(lc->allHint->child(0)->childCount(), 2u);

        // Everything the player must see starts inside the portrait view of the narrowest phone.
        for (auto& p : lc->protectors) {
            Vec3 at = p->gameObject()->position();
            EXPECT_LT(std::abs(at.x), 3.3f) << p->gameObject()->name;
            EXPECT_GT(at.y, -4.6f) << p->gameObject()->name;
            EXPECT_LT(at.y, 4.3f) << p->gameObject()->name;
        }

        JsonError error;
        auto doc = readJsonFile(file, &error);
        ASSERT_TRUE(doc) << error.message;
        // Works on the stored JSON, read again from disk, not on the built objects: the question
        // is whether the file already holds what a collection would write.
        LevelCollection c = collectLevelTemplate(*doc, file);
        ASSERT_TRUE(c.ok) << (c.errors.empty() ? "" : c.errors.front());
        EXPECT_TRUE(c.changes.empty())
            << "run: inkguard level-load " << file << "\n  first change: " << c.changes.front();
    }
}

}  // namespace
}  // namespace ink

// --- the shipped levels in the gameplay scene --------------------------------

#include "../game/gameplay_fixture.h"

namespace ink {
namespace {

class ShippedLevelPlayTest : public gametest::GameplayTest {};

// Pairs each controller's and protector's object with a copy of its position, so later movement
// can be measured. Path followers are left out. The pointers own nothing and hold good only while
// this level is loaded.
std::vector<std::pair<GameObject*, Vec3>> startPoses(const LevelController& lc) {
    std::vector<std::pair<GameObject*, Vec3>> out;
    for (auto& o : lc.objControllers) out.emplace_back(o->gameObject(), o->gameObject()->position());
    for (auto& p : lc.protectors) out.emplace_back(p->gameObject(), p->gameObject()->position());
    return out;
}

TEST_F(ShippedLevelPlayTest, EveryLevelWaitsForTheStrokeAndIsLostWithoutOne) {
    // Position 0 in the catalogue is level 1, which is why the trace below prints position + 1.
    useCatalogue({1, 2, 3, 4, 5, 6});
    for (int position = 0; position < 6; ++position) {
        SCOPED_TRACE("level " + std::to_string(position + 1));
        ASSERT_TRUE(startLevel(position));
        ASSERT_TRUE(runUntilPlay(4));
        LevelController* lc = game().levelController.get();
        ASSERT_TRUE(lc);
        const auto poses = startPoses(*lc);
        runSeconds(1.5);
        for (auto& [object, at] : poses)
            EXPECT_LT(distance(object->position().xy(), at.xy()), 0.01f) << object->name;
        EXPECT_EQ(game().state, GameController::STATE::PLAY);

        // Brought alive with nothing drawn, every level is lost within its countdown.
        game().EndDrawFunc();
        const int seconds = lc->timeCountResult;
        // With a countdown of 5 the result must come by 5.2 s; the extra 0.2 s leaves room for the
        // frames around the end.
        ASSERT_TRUE(runUntil([&] { return game().state == GameController::STATE::RESULT; }, seconds + 0.2));
        EXPECT_FALSE(game().win);
        // A loss could also come from the clock running out over a frozen level. Asking that at
        // least one object has moved more than 0.5 units rules that out.
        bool moved = false;
        for (auto& [object, at] : poses) moved = moved || distance(object->position().xy(), at.xy()) > 0.5f;
        EXPECT_TRUE(moved) << "nothing moved once the level came alive";
    }
}

TEST_F(ShippedLevelPlayTest, IntroLevelIsDrawableOnlyOnceItsCloudsHaveParted) {
    // The catalogue holds level 6 alone, so it sits at position 0.
    useCatalogue({6});
    ASSERT_TRUE(startLevel(0));
    // One frame instead of runUntilPlay, so that the checks below catch the level while its state
    // is still BEGIN.
    frame();
    LevelController* lc = game().levelController.get();
    ASSERT_TRUE(lc && lc->animBegin);
    ASSERT_FALSE(lc->gameObjectDisableBegin.empty());
    runSeconds(1.0);
    EXPECT_EQ(game().state, GameController::STATE::BEGIN);
    for (auto& o : lc->gameObjectDisableBegin) EXPECT_FALSE(o->activeSelf()) << o->name;
    ASSERT_TRUE(runUntilPlay(2));
    for (auto& o : lc->gameObjectDisableBegin) EXPECT_TRUE(o->activeSelf()) << o->name;
    EXPECT_FALSE(lc->animBegin->gameObject()->activeSelf());
}

// A walker and its partner a step apart: the level is stored to be lost at the end of
// the countdown, and joining the couple turns it into a win.
TEST_F(ShippedLevelPlayTest, JoinedCoupleTurnsALevelLostAtTheEndIntoAWin) {
    struct Case {
        const char* what;
        float partnerX;
        bool win;
    };
    for (Case c : {Case{"partner in reach", 1.2f, true}, Case{"partner out of reach", 30.0f, false}}) {
        SCOPED_TRACE(c.what);
        Json children = Json::array({
            {{"name", "Floor"}, {"template", "Objects/Ground"}, {"position", {0, -1.0}}},
        });
        Json level = gametest::levelTemplate({{"typeTime", "ENDTIMEKILL"}, {"timeCountResult", 2}}, children);
        // Partner and walker go under the level's first and second child, so this depends on the
        // order in which levelTemplate lays out its groups.
        level["children"][0]["children"] = Json::array(
            {{{"name", "Partner"}, {"template", "Objects/CouplePartner"}, {"position", {c.partnerX, 0.05}}}});
        level["children"][1]["children"] = Json::array(
            {{{"name", "Walker"}, {"template", "Objects/ProtectorWalker"}, {"position", {0, 0.05}}}});
        // The couple count is not in the JSON above: collecting derives it, and one partner gives
        // 1. The collected document is what gets played, so the controller has its counts and
        // lists.
        LevelCollection collected = collectLevelTemplate(level, "couple level");
        ASSERT_TRUE(collected.ok) << collected.errors.front();
        EXPECT_EQ(collected.document["components"][0]["coutCouple"], 1);
        addLevel(1, collected.document);
        useCatalogue({1});
        ASSERT_TRUE(startLevel(0));
        ASSERT_TRUE(runUntilPlay(4));
        game().EndDrawFunc();
        ASSERT_TRUE(runUntil([&] { return game().state == GameController::STATE::RESULT; }, 2.5));
        EXPECT_EQ(game().win, c.win);
    }
}

}  // namespace
}  // namespace ink

/*
 * Builds small levels as JSON, turns them into object trees and checks what LevelController
 * collects, starts, activates and shows at the end. level() lays out the tree, and spawn() takes
 * it through build, clone, Load and instantiate before a test calls OnStart, ActiveAllObject or
 * OnWaitResult. The order matters: Load fills the lists and counts that the later calls work from.
 * RecordingObject stands among the level's objects and appends to the shared calls list, which is
 * how call order becomes visible. Other effects are read from active flags, animation tracks and
 * GameController's state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_paths.h"
#include "game/game_components.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/object_controller.h"
#include "level/protector.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace ink {
namespace {

// Shared by all RecordingObjects, whichever engine they live in. SetUp empties it once per test,
// so a test that loops over cases must clear it itself.
std::vector<std::string> calls;

// A level object that writes down what the level asks of it.
class RecordingObject : public ObjectController {
  public:
    bool notwin = false;  // read by name, as the level reads a breakable's flag
    // The base call keeps ObjectController's own fields readable from JSON, such as the "kind"
    // that object() writes; this type adds only notwin.
    static void describe(ComponentFields& f) {
        ObjectController::describe(f);
        f.field("notwin", &RecordingObject::notwin);
    }
    // Neither override calls the base, so these objects keep their tag, layer and body as they
    // were and leave nothing but the entry in calls.
    void OnStart() override { calls.push_back("start " + gameObject()->name); }
    void ActiveMe() override { calls.push_back("active " + gameObject()->name); }
};

// Makes one node with a single recording component. Extra fields are assigned after type and kind,
// so a field with one of those names would replace it: {{"notwin", true}} on a BREAK object gives
// a component with type, kind and notwin.
Json object(const std::string& name, const char* kind, Json fields = Json::object()) {
    Json c = {{"type", "TestRecordingObject"}, {"kind", kind}};
    for (auto it = fields.begin(); it != fields.end(); ++it) c[it.key()] = it.value();
    return {{"name", name}, {"components", Json::array({c})}};
}

// Paths start at the level's root, not at the object holding the reference, so a component on
// Intro refers to its own object as "Intro".
Json refTo(const std::string& path) {
    return {{"ref", path}};
}

// Root with the four groups, a protector, decorations and a hint path of two points.
Json level(Json objects, Json controllerFields = Json::object(), Json moreChildren = Json::array()) {
    // The paths must match the child names given below. A renamed group needs both places changed.
    Json controller = {{"type", "LevelController"},
                       {"allObject", refTo("AllObject")},
                       {"allProtector", refTo("AllProtector")},
                       {"allObjectFollowPath", refTo("AllObjectFollowPath")},
                       {"allHint", refTo("AllHint")},
                       {"winObj", refTo("Win")},
                       {"loseObj", refTo("Lose")},
                       {"effectWin", refTo("EffectWin")}};
    // Merged last, so a test can add a field or replace one of the references above.
    for (auto it = controllerFields.begin(); it != controllerFields.end(); ++it)
        controller[it.key()] = it.value();
    // Sign has no Protector component, so a correct collection finds one protector in this group
    // of two children.
    Json children = Json::array({
        {{"name", "AllObject"}, {"children", objects}},
        {{"name", "AllProtector"},
         {"children", Json::array({{{"name", "Hero"}, {"components", Json::array({{{"type", "Protector"}}})}},
                                   {{"name", "Sign"}}})}},
        {{"name", "AllObjectFollowPath"}},
        {{"name", "AllHint"},
         {"children", Json::array({{{"name", "Path"},
                                    {"children", Json::array({{{"name", "P0"}}, {{"name", "P1"}}})}}})}},
        {{"name", "Win"}},
        {{"name", "Lose"}},
        {{"name", "EffectWin"}},
    });
    // Extra children come after the fixed groups and keep their given order, which the depth-first
    // intro search depends on.
    for (auto& c : moreChildren) children.push_back(c);
    return {{"name", "Level"}, {"components", Json::array({controller})}, {"children", children}};
}

// Gives the list's order as plain names. A dead reference becomes "<gone>" rather than being
// followed or dropped, so positions and length still compare.
std::vector<std::string> names(const LevelController& lc) {
    std::vector<std::string> out;
    for (auto& o : lc.objControllers) out.push_back(o ? o->gameObject()->name : "<gone>");
    return out;
}

class LevelControllerTest : public ::testing::Test {
  protected:
    // The registry and GameController::instance are static and outlast a test. Clearing the
    // instance keeps a test without a GameController from seeing a pointer left by an earlier one.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bootGameTypes(INKGUARD_RESOURCES_DIR, &error)) << error;
        ComponentRegistry::instance().add<RecordingObject>("TestRecordingObject");
        calls.clear();
        GameController::instance = nullptr;
    }

    // Builds the level, runs the authoring collection on it, and places it in the scene.
    LevelController* spawn(Engine& engine, const Json& doc) {
        // The result lives in the engine's scene, so the returned pointer is good only while that
        // engine exists. It is null when no root was built or instantiated, so callers assert it
        // before use.
        LoadResult r = engine.resources.build(doc, "test level");
        // Reported without stopping, since a root may exist in spite of errors; only a missing
        // root ends the build.
        for (auto& e : r.errors) ADD_FAILURE() << e;
        if (!r.root) return nullptr;
        auto authored = cloneTree(*r.root);
        // Load runs on the detached tree, before the scene copy is made, so the copy starts with
        // its lists already filled and Win, Lose and EffectWin already hidden.
        authored->getComponent<LevelController>()->Load();
        GameObject* root = instantiate(*authored, engine.scene());
        return root ? root->getComponent<LevelController>() : nullptr;
    }
};

TEST_F(LevelControllerTest, LoadCountsGoalsByKindAndStoresListsInTreeOrder) {
    Engine engine;
    Json objects = Json::array({
        object("Enemy1", "ENEMY"),
        object("Deco", "STATIC"),
        {{"name", "NoController"}},
        object("Enemy2", "ENEMY"),
        object("Couple", "COUPLE"),
        object("Glass", "BREAK"),
        object("GlassNotWin", "BREAK", {{"notwin", true}}),
    });
    // Stale stored values, as an edited template has them.
    Json stale = {{"countEnemy", 7},
                  {"coutCouple", 3},
                  {"countBreak", 5},
                  {"objControllers", Json::array({refTo("AllObject/Deco")})}};
    // Does not go through spawn(): Load needs only a tree, not a scene, and here its direct result
    // is what counts.
    LoadResult r = engine.resources.build(level(objects, stale), "test level");
    ASSERT_TRUE(r.root) << (r.errors.empty() ? "" : r.errors.front());
    auto tree = cloneTree(*r.root);
    auto* lc = tree->getComponent<LevelController>();
    lc->Load();

    // Load must reset before it counts. Adding to the stale values would give 9, 4 and 6 here, and
    // Deco would be listed twice.
    EXPECT_EQ(lc->countEnemy, 2);
    EXPECT_EQ(lc->coutCouple, 1);
    EXPECT_EQ(lc->countBreak, 1);  // the notwin breakable is listed but does not count
    // Seven children give six entries: NoController has no ObjectController and is left out, while
    // Deco is listed although its kind is no goal.
    EXPECT_EQ(names(*lc),
              (std::vector<std::string>{"Enemy1", "Deco", "Enemy2", "Couple", "Glass", "GlassNotWin"}));
    ASSERT_EQ(lc->protectors.size(), 1u);
    EXPECT_EQ(lc->protectors[0]->gameObject()->name, "Hero");
    // The JSON does not mark these inactive, so it is Load that hides them.
    for (const char* hidden : {"Win", "Lose", "EffectWin"})
        EXPECT_FALSE(tree->find(hidden)->activeSelf()) << hidden;
    EXPECT_FALSE(lc->animBegin);

    lc->Load();  // a second collection finds the same
    EXPECT_EQ(lc->countEnemy, 2);
    EXPECT_EQ(lc->objControllers.size(), 6u);
}

TEST_F(LevelControllerTest, LoadTakesTheFirstShownIntroDepthFirst) {
    Engine engine;
    // The active flag is written into the node itself, so the search has to respect it before any
    // scene or OnStart is involved.
    auto intro = [](const char* name, bool active) {
        return Json{
            {"name", name}, {"active", active}, {"components", Json::array({{{"type", "AnimBegin"}}})}};
    };
    // HiddenIntro comes first but is inactive. DeepIntro lies one level down, yet depth-first
    // order reaches it before LaterIntro; a search level by level would pick LaterIntro.
    Json extra = Json::array({
        intro("HiddenIntro", false),
        {{"name", "Deco"}, {"children", Json::array({intro("DeepIntro", true)})}},
        intro("LaterIntro", true),
    });
    LoadResult r = engine.resources.build(level(Json::array(), {}, extra), "test level");
    ASSERT_TRUE(r.root);
    auto tree = cloneTree(*r.root);
    auto* lc = tree->getComponent<LevelController>();
    lc->Load();
    ASSERT_TRUE(lc->animBegin);
    EXPECT_EQ(lc->animBegin->gameObject()->name, "DeepIntro");
}

TEST_F(LevelControllerTest, StartResetsObjectsInOrderAndHidesHintPointsAndDecorations) {
    // The board is listed in gameObjectDisableBegin in both cases, so only the presence of an
    // intro decides whether OnStart hides it.
    struct Case {
        bool intro;
        bool boardShown;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.intro ? "with intro" : "without intro");
        // Without this the second case would also find the two entries of the first.
        calls.clear();
        Engine engine;
        Json fields = {{"gameObjectDisableBegin", Json::array({refTo("Board")})}};
        Json extra = Json::array({{{"name", "Board"}}});
        if (c.intro)
            extra.push_back({{"name", "Intro"}, {"components", Json::array({{{"type", "AnimBegin"}}})}});
        LevelController* lc =
            spawn(engine, level(Json::array({object("A", "ROCK"), object("B", "BALL")}), fields, extra));
        ASSERT_TRUE(lc);
        GameObject* root = lc->gameObject();
        // Load has hidden Win already, so it is shown again to prove that OnStart hides it on its
        // own. It also shows that find reaches inactive objects.
        root->find("Win")->setActive(true);  // as if left shown by an old template
        lc->OnStart();

        // Two entries and no more: building and instantiating start nothing, and OnStart calls
        // each listed object once.
        EXPECT_EQ(calls, (std::vector<std::string>{"start A", "start B"}));
        // activeSelf reads an object's own flag, whatever its parent's state. The path is out of
        // sight through AllHint alone, so showing the group brings it back while its points stay
        // hidden.
        EXPECT_FALSE(root->find("AllHint")->activeSelf());
        EXPECT_TRUE(root->find("AllHint/Path")->activeSelf());  // the path line stays for the hint
        EXPECT_FALSE(root->find("AllHint/Path/P0")->activeSelf());
        EXPECT_FALSE(root->find("AllHint/Path/P1")->activeSelf());
        EXPECT_FALSE(root->find("Win")->activeSelf());
        EXPECT_FALSE(root->find("Lose")->activeSelf());
        EXPECT_EQ(root->find("Board")->activeSelf(), c.boardShown);
    }
}

TEST_F(LevelControllerTest, ActivationReachesObjectsInListOrderThenProtectors) {
    Engine engine;
    // Tree order is Second, First. The swap below makes the stored list differ from it, so the
    // expected calls tell the two orders apart.
    LevelController* lc =
        spawn(engine, level(Json::array({object("Second", "ROCK"), object("First", "BALL")})));
    ASSERT_TRUE(lc);
    // The stored list decides the order, not the tree.
    std::swap(lc->objControllers[0], lc->objControllers[1]);
    Protector* hero = lc->protectors[0].get();
    hero->canActive = true;
    hero->gravityWhenActive = 0.5f;
    // Adding a component does not fill the protector's references, so box and rid are assigned by
    // hand.
    hero->box = hero->gameObject()->addComponent<BoxCollider2D>();
    hero->rid = hero->gameObject()->addComponent<Rigidbody2D>();
    hero->gameObject()->setLayer(9);

    lc->ActiveAllObject();
    EXPECT_EQ(calls, (std::vector<std::string>{"active First", "active Second"}));
    // The protector does not write to calls. Its activation shows in the layer going from 9 to 0
    // and in the gravity scale taking gravityWhenActive.
    EXPECT_EQ(hero->gameObject()->layer(), 0);
    EXPECT_FLOAT_EQ(hero->rid->gravityScale(), 0.5f);
}

// Level objects on an inkling skeleton, idle until the result: "win" looping on a win,
// "lose" once on a loss.
Json animated(const std::string& name, Json fields) {
    Json entry = object(name, "STATIC", fields);
    // Index 0 is the recording component made by object(). The skeleton is pushed after it, so
    // these writes reach the level object and not the skeleton.
    entry["components"][0]["sa"] = refTo("AllObject/" + name);
    entry["components"][0]["nameWin"] = "win";
    entry["components"][0]["loopWin"] = true;
    entry["components"][0]["nameLose"] = "lose";
    entry["components"][0]["loopLose"] = false;
    entry["components"].push_back(
        {{"type", "SkeletonAnimation"}, {"skeleton", "Skeletons/Inkling"}, {"animation", "idle"}});
    return entry;
}

TEST_F(LevelControllerTest, ResultPlaysObjectAnimationsAndHidesTheListsOfTheOutcome) {
    struct Case {
        const char* what;
        bool win, loseByDraw;
        const char* plainAnim;
        bool plainLoops;
        const char* flaggedAnim;
        bool winListShown, loseListShown;
    };
    // WinHides is hidden on a win and LoseHides on either loss, so each flag is false exactly for
    // its own outcome. Flagged differs from Plain in the last row only: it skips its lose
    // animation when the drawn body caused the loss, and stays on idle.
    const Case cases[] = {
        {"win", true, false, "win", true, "win", false, true},
        {"loss by a hazard", false, false, "lose", false, "lose", true, false},
        {"loss by the drawn body", false, true, "lose", false, "idle", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        // The two objects are alike but for the one flag, so any difference in their animation
        // comes from it.
        Json objects = Json::array(
            {animated("Plain", {}), animated("Flagged", {{"notPlayAnimLoseIfProtectKilledByDraw", true}})});
        Json fields = {{"disableWhenWin", Json::array({refTo("WinHides")})},
                       {"disableWhenLose", Json::array({refTo("LoseHides")})}};
        LevelController* lc = spawn(
            engine, level(objects, fields, Json::array({{{"name", "WinHides"}}, {{"name", "LoseHides"}}})));
        ASSERT_TRUE(lc);
        GameObject* root = lc->gameObject();
        // No frame is run afterwards: the new track entry and the hidden lists must be in place
        // when the call returns.
        lc->OnWaitResult(c.win, c.loseByDraw);
        auto* plain = root->find("AllObject/Plain")->getComponent<SkeletonAnimation>();
        EXPECT_EQ(plain->currentAnimationName(), c.plainAnim);
        // A track with nothing on it has no entry to read, so the test stops here before following
        // the pointer.
        ASSERT_TRUE(plain->state().current(0));
        EXPECT_EQ(plain->state().current(0)->loop, c.plainLoops);
        EXPECT_EQ(root->find("AllObject/Flagged")->getComponent<SkeletonAnimation>()->currentAnimationName(),
                  c.flaggedAnim);
        EXPECT_EQ(root->find("WinHides")->activeSelf(), c.winListShown);
        EXPECT_EQ(root->find("LoseHides")->activeSelf(), c.loseListShown);
    }
}

TEST_F(LevelControllerTest, IntroHidesTheBoardUntilItCompletesThenHandsOverOnce) {
    Engine engine;
    GameObject* gcObject = engine.scene().createObject("GameController");
    auto* gc = gcObject->addComponent<GameController>();
    Json intro = {{"name", "Intro"},
                  {"components", Json::array({{{"type", "SkeletonAnimation"},
                                               {"skeleton", "Skeletons/IntroCloud"},
                                               {"animation", "intro"},
                                               {"loop", true}},
                                              {{"type", "AnimBegin"}, {"sa", refTo("Intro")}}})}};
    Json fields = {{"gameObjectDisableBegin", Json::array({refTo("Board")})}};
    LevelController* lc =
        spawn(engine, level(Json::array(), fields, Json::array({{{"name", "Board"}}, intro})));
    ASSERT_TRUE(lc);
    ASSERT_TRUE(lc->animBegin);
    // The hand-over changes both sides, the board in the level and the state in GameController, so
    // the two are linked before OnStart.
    gc->levelController = lc;
    lc->OnStart();
    GameObject* board = lc->gameObject()->find("Board");
    GameObject* introObject = lc->gameObject()->find("Intro");

    engine.runFor(1.0);  // the intro lasts 1.6 s
    EXPECT_FALSE(board->activeSelf());
    EXPECT_TRUE(introObject->activeSelf());
    EXPECT_EQ(gc->state, GameController::STATE::BEGIN);

    // The total is now 1.8 s, past the 1.6 s intro, while the first check at 1.0 s was still
    // inside it.
    engine.runFor(0.8);
    EXPECT_TRUE(board->activeSelf());
    EXPECT_FALSE(introObject->activeSelf());
    EXPECT_EQ(gc->state, GameController::STATE::PLAY);

    // The looping intro would complete again; once handed over it never does.
    gc->state = GameController::STATE::RESULT;
    // State and board are set to values that a second hand-over would overwrite.
    board->setActive(false);
    // Runs to 3.8 s in all. With a length of 1.6 s the next completion falls at 3.2 s, inside this
    // stretch.
    engine.runFor(2.0);
    EXPECT_EQ(gc->state, GameController::STATE::RESULT);
    EXPECT_FALSE(board->activeSelf());
}

TEST_F(LevelControllerTest, IntroThatCannotPlayOpensTheLevelAtOnce) {
    Engine engine;
    auto* gc = engine.scene().createObject("GameController")->addComponent<GameController>();
    Json intro = {
        {"name", "Intro"},
        {"components",
         Json::array(
             {{{"type", "SkeletonAnimation"}, {"skeleton", "Skeletons/IntroCloud"}, {"animation", ""}},
              {{"type", "AnimBegin"}, {"sa", refTo("Intro")}}})}};
    Json fields = {{"gameObjectDisableBegin", Json::array({refTo("Board")})}};
    LevelController* lc =
        spawn(engine, level(Json::array(), fields, Json::array({{{"name", "Board"}}, intro})));
    ASSERT_TRUE(lc);
    gc->levelController = lc;
    lc->OnStart();
    // A single frame is enough, far less than the length of a played intro. The result is looked
    // at after that frame, not straight after OnStart.
    engine.frame(1.0f / 60);
    EXPECT_TRUE(lc->gameObject()->find("Board")->activeSelf());
    EXPECT_FALSE(lc->gameObject()->find("Intro")->activeSelf());
    EXPECT_EQ(gc->state, GameController::STATE::PLAY);
}

}  // namespace
}  // namespace ink

/*
 * Checks that characters can show how a level ended. The first half goes through each shipped
 * object template and looks up the animation names its components hold in the skeleton they are
 * drawn with, so a misspelt or missing name fails here and not during play. The second half places
 * a few templates in a level, hands the level a result and reads which animation is showing.
 * namedAnimations decides who counts as a character, and that decides how strict the first half
 * is.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "level/couple_obj.h"
#include "level/enemy.h"
#include "level/object_spawners.h"
#include "level/play_fixture.h"
#include "level/protector.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/animation/skeleton_data.h"

namespace ink {
namespace {

// Every shipped object template, by name, so a new one is checked as soon as it is added.
std::vector<std::string> shippedTemplates() {
    std::vector<std::string> out;
    for (auto& entry : std::filesystem::directory_iterator(std::string(INKGUARD_RESOURCES_DIR) + "/Objects"))
        if (entry.path().extension() == ".json") out.push_back(entry.path().stem().string());
    // Directory order is not specified; sorting keeps the list of tests the same on each machine.
    std::sort(out.begin(), out.end());
    return out;
}

struct NamedAnimation {
    const char* field;
    // Points into the component, so it may be read only while the object lives.
    const std::string* name;
    bool required;  // a character must react to the result
};

// The animations a level object or protector names, with whether it counts as a character.
std::vector<NamedAnimation> namedAnimations(Component& c) {
    // A protector is always a character. Its second lose animation, move and fall may be left
    // empty, but are still looked up when set.
    if (auto* p = dynamic_cast<Protector*>(&c))
        return {{"nameIdle", &p->nameIdle, true},  {"nameWin", &p->nameWin, true},
                {"nameLose", &p->nameLose, true},  {"nameLose2", &p->nameLose2, false},
                {"nameMove", &p->nameMove, false}, {"nameFall", &p->nameFall, false}};
    auto* oc = dynamic_cast<ObjectController*>(&c);
    // Other components name nothing, and an empty list leaves them out of the checks.
    if (!oc) return {};
    // Only these four kinds must react to a result. Another level object may leave its names
    // empty, though a name it does give must exist.
    const bool character = dynamic_cast<Enemy*>(oc) || dynamic_cast<CoupleObj*>(oc) ||
                           dynamic_cast<ObjectSpawnOtherObject*>(oc) || dynamic_cast<PlayAnimObj*>(oc);
    std::vector<NamedAnimation> out = {{"nameIdle", &oc->nameIdle, character},
                                       {"nameWin", &oc->nameWin, character},
                                       {"nameLose", &oc->nameLose, character},
                                       {"nameLoseBonus", &oc->nameLoseBonus, false}};
    // Required because an enemy shows it while being destroyed.
    if (auto* e = dynamic_cast<Enemy*>(oc)) out.push_back({"nameShoot", &e->nameShoot, true});
    return out;
}

SkeletonAnimation* skeletonOf(Component& c) {
    if (auto* p = dynamic_cast<Protector*>(&c)) return p->sa.get();
    if (auto* oc = dynamic_cast<ObjectController*>(&c)) return oc->sa.get();
    // Null tells the caller to skip the component, as does a controller without a skeleton.
    return nullptr;
}

class ShippedTemplateAnimations : public LevelObjectTest,
                                  public ::testing::WithParamInterface<std::string> {};

TEST_P(ShippedTemplateAnimations, CharactersHaveIdleWinAndLoseAndEveryNamedAnimationExists) {
    const LoadResult& r = engine.resources.loadTemplate("Objects/" + GetParam());
    // Reported before the root is required, so a template that fails to load shows its reasons.
    for (auto& e : r.errors) ADD_FAILURE() << e;
    ASSERT_TRUE(r.root);
    GameObject* root = instantiate(*r.root, engine.scene());
    ASSERT_TRUE(root);
    for (Component* c : root->getComponentsInChildren<Component>(true)) {
        SkeletonAnimation* sa = skeletonOf(*c);
        if (!sa) continue;
        const SkeletonData& skeleton = sa->data();
        bool character = false;
        for (const NamedAnimation& a : namedAnimations(*c)) {
            SCOPED_TRACE(c->gameObject()->name + "." + a.field);
            // One required name is enough to hold the whole skeleton to the fixed names checked
            // after the loop.
            character = character || a.required;
            if (a.required) {
                EXPECT_FALSE(a.name->empty()) << "a character reacts to every result";
            }
            // An empty optional name means no such animation, which is allowed; an empty required
            // one has already failed above.
            if (!a.name->empty()) {
                EXPECT_TRUE(skeleton.findAnimation(*a.name))
                    << skeleton.source << " has no \"" << *a.name << "\"";
            }
        }
        if (!character) continue;
        // Asked for in addition to the fields. A character whose nameWin is "cheer" passes the
        // loop if "cheer" exists, but its skeleton still needs a "win".
        for (const char* name : {"idle", "win", "lose"}) {
            EXPECT_TRUE(skeleton.findAnimation(name)) << skeleton.source << " has no \"" << name << "\"";
        }
    }
}

// The file's stem becomes part of the test name, so a template's file name may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Objects, ShippedTemplateAnimations, ::testing::ValuesIn(shippedTemplates()),
                         [](const auto& info) { return info.param; });

// Hazards with faces react to the level's end as the inklings do.
class CharacterResultTest : public PlayTest {
  protected:
    // Does by hand what brings an object into play: create it, list it with the level, start it,
    // activate it. Returns null when the template does not load or has no controller with a
    // skeleton, so callers must check before using showing, which reads the skeleton unchecked.
    ObjectController* place(const std::string& templateName, Vec2 at = {}) {
        const LoadResult& r = engine.resources.loadTemplate("Objects/" + templateName);
        for (auto& e : r.errors) ADD_FAILURE() << e;
        if (!r.root) return nullptr;
        GameObject* o = instantiate(*r.root, engine.scene(), Vec3{at}, Vec3{});
        auto* oc = o->getComponent<ObjectController>();
        if (!oc || !oc->sa) return nullptr;
        // Listed so that the level's result reaches it.
        level->objControllers.push_back(oc);
        oc->OnStart();
        oc->ActiveMe();
        return oc;
    }
    std::string showing(ObjectController& oc) { return oc.sa->currentAnimationName(); }
};

// The mite is tried with both kinds of loss, since losing by the ink must not lead to a different
// animation.
TEST_F(CharacterResultTest, EnemiesAndSpawnersPlayTheAnimationOfTheResult) {
    struct Case {
        const char* what;
        const char* templateName;
        bool win, loseByDraw;
        const char* plays;
    };
    const Case cases[] = {
        {"ink mite, level won", "Enemy", true, false, "win"},
        {"ink mite, level lost", "Enemy", false, false, "lose"},
        {"ink mite, lost by the ink", "Enemy", false, true, "lose"},
        {"storm cloud, level won", "StormCloud", true, false, "win"},
        {"storm cloud, level lost", "StormCloud", false, false, "lose"},
        {"dropper, level won", "Dropper", true, false, "win"},
        {"dropper, level lost", "Dropper", false, false, "lose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops only the list's pointers; the object of the case before stays in the scene but no
        // longer gets results.
        level->objControllers.clear();
        ObjectController* oc = place(c.templateName);
        ASSERT_TRUE(oc);
        level->OnWaitResult(c.win, c.loseByDraw);
        EXPECT_EQ(showing(*oc), c.plays);
        // Stops here if nothing plays on track 0, as the next line reads through the pointer.
        ASSERT_TRUE(oc->sa->state().current(0));
        EXPECT_TRUE(oc->sa->state().current(0)->loop) << "the reaction lasts until the level reloads";
    }
}

TEST_F(CharacterResultTest, ADestroyedEnemyStaysDestroyedWhateverTheResult) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "won" : "lost");
        level->objControllers.clear();
        // Matches the two enemies placed below, so one is left when the first is destroyed.
        level->countEnemy = 2;
        auto* destroyed = dynamic_cast<Enemy*>(place("Enemy"));
        // Five units away, clear of the drawn body at the origin.
        auto* alive = dynamic_cast<Enemy*>(place("Enemy", {5, 0}));
        ASSERT_TRUE(destroyed && alive);
        // Delivers the contact with a drawn body directly, without waiting for physics to bring
        // the two together.
        destroyed->onCollisionEnter(from(*drawnBody({}, true)->gameObject()));
        ASSERT_EQ(showing(*destroyed), destroyed->nameShoot);
        engine.runFor(0.1);  // part-way through its destruction
        level->OnWaitResult(win, false);
        EXPECT_EQ(showing(*destroyed), destroyed->nameShoot);
        // The living enemy proves that the result did arrive, so the other one kept its animation
        // by choice and not for lack of a call.
        EXPECT_EQ(showing(*alive), win ? alive->nameWin : alive->nameLose);
    }
}

}  // namespace
}  // namespace ink

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace ink {
namespace {

void expectNear(Vec2 a, Vec2 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

class ObjectTest : public ::testing::Test {
  protected:
    Engine engine;
    Scene& scene() { return engine.scene(); }
    GameObject* make(const std::string& name, Vec3 position, Vec3 euler = {}, Vec3 scale = {1, 1, 1},
                     GameObject* parent = nullptr) {
        GameObject* o = scene().createObject(name, parent);
        o->setLocalPosition(position);
        o->setLocalEulerAngles(euler);
        o->setLocalScale(scale);
        return o;
    }
};

TEST_F(ObjectTest, WorldFormsComposeThroughTurnedScaledAndMirroredParents) {
    struct Case {
        const char* name;
        Vec3 parentEuler;
        Vec3 parentScale;
        Vec2 childWorld;  // of a child at local (1, 0)
        Vec2 childRight;
        Vec2 childUp;
    };
    for (Case c : {Case{"plain", {}, {1, 1, 1}, {3, 1}, {1, 0}, {0, 1}},
                   Case{"quarter turn", {0, 0, 90}, {1, 1, 1}, {2, 2}, {0, 1}, {-1, 0}},
                   Case{"scaled", {}, {2, 3, 1}, {4, 1}, {1, 0}, {0, 1}},
                   Case{"half turn about y", {0, 180, 0}, {1, 1, 1}, {1, 1}, {-1, 0}, {0, 1}},
                   Case{"half turn about x", {180, 0, 0}, {1, 1, 1}, {3, 1}, {1, 0}, {0, -1}}}) {
        SCOPED_TRACE(c.name);
        GameObject* parent = make("Parent", {2, 1, 0}, c.parentEuler, c.parentScale);
        GameObject* child = make("Child", {1, 0, 0}, {}, {1, 1, 1}, parent);
        expectNear(child->position().xy(), c.childWorld);
        expectNear(child->right(), c.childRight);
        expectNear(child->up(), c.childUp);

        // Setting world values goes through the parent and reads back the same.
        child->setPosition({-1, 4, 0});
        expectNear(child->position().xy(), {-1, 4});
        child->setEulerAngles({0, 0, 30});
        EXPECT_NEAR(child->eulerAngles().z, 30, 1e-3f);
        // The axes carry the parent's scale, so only an evenly scaled parent keeps them square.
        bool square = c.parentScale.x == c.parentScale.y;
        if (square) expectNear(child->right(), rotated({1, 0}, 30));

        // Leaving the parent keeps the world pose; joining it again as well (a skew
        // from uneven scale cannot be kept by position, angles and scale).
        Vec2 right = child->right();
        child->setParent(nullptr);
        expectNear(child->position().xy(), {-1, 4});
        if (square) expectNear(child->right(), right);
        child->setParent(parent);
        expectNear(child->position().xy(), {-1, 4});
        if (square) expectNear(child->right(), right);
        scene().destroyImmediate(parent);
    }
}

TEST_F(ObjectTest, SiblingOrderAndActiveStateFollowTheHierarchy) {
    GameObject* root = make("Root", {});
    GameObject* a = make("A", {}, {}, {1, 1, 1}, root);
    GameObject* b = make("B", {}, {}, {1, 1, 1}, root);
    GameObject* c = make("C", {}, {}, {1, 1, 1}, root);
    auto order = [&] {
        std::string s;
        for (auto& ch : root->children()) s += ch->name;
        return s;
    };
    c->setAsFirstSibling();
    EXPECT_EQ(order(), "CAB");
    c->setAsLastSibling();
    EXPECT_EQ(order(), "ABC");
    a->setSiblingIndex(1);
    EXPECT_EQ(order(), "BAC");
    EXPECT_EQ(a->siblingIndex(), 1);

    root->setActive(false);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(b->activeInHierarchy());
    b->setParent(nullptr);  // out from under the hidden root, it shows again
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_EQ(root->find("A"), a);
    EXPECT_EQ(root->find("B"), nullptr);
}

struct CastShape : Component {};
struct CastRound : CastShape {};
struct CastTinted {
    virtual ~CastTinted() = default;
};
struct CastSquare : CastShape, CastTinted {};
struct CastLoose : CastShape {};  // never registered: looked up without a memo

// Lookups by type remember per registered type whether it is the one asked for;
// what they find must stay what dynamic_cast finds, whichever type was asked first.
TEST_F(ObjectTest, LookupsByTypeFindWhatDynamicCastFinds) {
    auto& registry = ComponentRegistry::instance();
    registry.add<CastRound>("CastRound");
    registry.add<CastSquare>("CastSquare");
    GameObject* round = make("Round", {});
    GameObject* square = make("Square", {});
    GameObject* loose = make("Loose", {});
    Component* r = round->addComponent<CastRound>();
    Component* s = square->addComponent<CastSquare>();
    Component* l = loose->addComponent<CastLoose>();
    struct Case {
        const char* name;
        std::function<const void*()> lookup;
        const void* expected;
    };
    const Case cases[] = {
        {"a round is a shape", [&] { return round->getComponent<CastShape>(); }, r},
        {"a square is a shape too", [&] { return square->getComponent<CastShape>(); }, s},
        {"a round is a round", [&] { return round->getComponent<CastRound>(); }, r},
        {"a square is no round", [&] { return square->getComponent<CastRound>(); }, nullptr},
        {"a round is no square", [&] { return round->getComponent<CastSquare>(); }, nullptr},
        {"a square is tinted, through its second base", [&] { return square->getComponent<CastTinted>(); },
         dynamic_cast<CastTinted*>(s)},
        {"a round is not tinted", [&] { return round->getComponent<CastTinted>(); }, nullptr},
        {"an unregistered type is a shape", [&] { return loose->getComponent<CastShape>(); }, l},
        {"an unregistered type is no round", [&] { return loose->getComponent<CastRound>(); }, nullptr},
    };
    for (int pass = 0; pass < 2; ++pass)  // the first pass decides, the second reads what was kept
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pass ? ", asked again" : ""));
            EXPECT_EQ(c.lookup(), c.expected);
        }

    // A second object of a known type gets the kept answer for its own component.
    GameObject* other = make("Other round", {});
    Component* r2 = other->addComponent<CastRound>();
    EXPECT_EQ(other->getComponent<CastShape>(), r2);
    EXPECT_EQ(other->getComponent<CastSquare>(), nullptr);
    r2->setEnabled(false);
    EXPECT_EQ(other->getEnabledComponent<CastShape>(), nullptr);
    EXPECT_EQ(other->getComponents<CastShape>().size(), 1u);
}

}  // namespace
}  // namespace ink

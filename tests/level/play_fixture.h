// Ground for contact handler tests: an attempt in PLAY (a game controller that
// never starts, so it loads no level), its level controller, and the pieces the
// handlers look at: a finished drawn body and contacts made by hand.
#pragma once

#include <memory>
#include <string>

#include "drawing/destroy_path.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "level/level_object_fixture.h"
#include "level/object_controller.h"
#include "platform/physics/physics.h"

namespace ink {

class PlayTest : public LevelObjectTest {
  protected:
    using STATE = GameController::STATE;
    using TYPE = ObjectController::TYPE;
    using TYPETIME = LevelController::TYPETIME;

    void SetUp() override {
        LevelObjectTest::SetUp();
        if (HasFatalFailure()) return;
        gameHolder = std::make_unique<GameObject>("Game");
        game = gameHolder->addComponent<GameController>();
        GameController::instance = game;
        game->state = STATE::PLAY;
        level = engine.scene().createObject("Level")->addComponent<LevelController>();
        game->levelController = level;
    }
    void TearDown() override { GameController::instance = nullptr; }

    // A finished stroke as the drawing mechanic leaves it: layer 14, tag "OnDraw", a body.
    DestroyPath* drawnBody(Vec2 at = {}, bool fan = false, bool portal = false) {
        GameObject* o = engine.scene().createObject("Drawing0");
        o->tag = ident::kTagOnDraw;
        o->setLayer(ident::kLayerDrawing);
        o->setPosition(Vec3{at});
        auto* body = o->addComponent<Rigidbody2D>();
        body->setMass(1);
        o->addComponent<BoxCollider2D>()->setSize({1.5f, 0.2f});
        auto* path = o->addComponent<DestroyPath>();
        path->fan = fan;
        path->portal = portal;
        return path;
    }

    template <class T>
    T* levelObject(const std::string& name, TYPE kind, bool canActive = true) {
        GameObject* o = engine.scene().createObject(name);
        auto* oc = o->addComponent<T>();
        oc->type = kind;
        oc->canActive = canActive;
        oc->rid = o->addComponent<Rigidbody2D>();
        oc->collider = o->addComponent<CircleCollider2D>();
        return oc;
    }

    static Collision2D from(GameObject& other) {
        Collision2D c;
        c.gameObject = &other;
        c.collider = other.getComponent<Collider2D>();
        c.rigidbody = other.getComponentInParent<Rigidbody2D>();
        return c;
    }

    std::unique_ptr<GameObject> gameHolder;
    GameController* game = nullptr;
    LevelController* level = nullptr;
};

}  // namespace ink

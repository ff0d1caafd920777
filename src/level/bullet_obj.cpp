#include "level/bullet_obj.h"

#include <array>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace ink {

namespace {
constexpr std::array<const char*, 2> kTypeMoveNames = {"MOVESTRAIGHT", "PARABOl"};
constexpr float kDegreesPerRadian = 57.29578f;
}  // namespace

std::span<const char* const> enumNames(BulletObj::TYPEMOVE) {
    return kTypeMoveNames;
}

void BulletObj::describe(ComponentFields& f) {
    ObjectController::describe(f);
    f.field("speedMove", &BulletObj::speedMove)
        .field("down", &BulletObj::down)
        .field("dontActiveAgain", &BulletObj::dontActiveAgain)
        .field("freeAll", &BulletObj::freeAll)
        .field("typeMove", &BulletObj::typeMove)
        .field("lookAt", &BulletObj::lookAt)
        .field("dir", &BulletObj::dir);
}

// The arc keeps the scaled direction, so every further launch scales it again.
void BulletObj::Launch() {
    if (typeMove == TYPEMOVE::PARABOl) dir = {speedMove * dir.x - speedMove / 100, speedMove * dir.y};
    if (!rid) {
        log::error("projectile \"" + name() + "\" has no rigid body to launch");
        return;
    }
    landed_ = false;
    rid->setVelocity(typeMove == TYPEMOVE::PARABOl ? dir : gameObject()->up() * speedMove);
}

void BulletObj::OnStart() {
    ObjectController::OnStart();
    if (canActive) Launch();
}

void BulletObj::ActiveMe() {
    if (!dontActiveAgain) {
        ObjectController::ActiveMe();
        Launch();
    } else if (typeMove == TYPEMOVE::PARABOl) {
        mark(false);
    }
}

void BulletObj::SetDir(float _attackrank) {
    dir = {dir.x * _attackrank - _attackrank / 100, dir.y * speedMove};
}

// The aim point is seen from the world origin, so far from it the nose drifts off the path.
// Once the shot has hit something the turn stops: a rotation is a teleport, and turning a
// landed arrow would swivel it straight through a thin stroke.
void BulletObj::lateUpdate() {
    if (!canActive || landed_ || typeMove != TYPEMOVE::PARABOl || !lookAt || !rid) return;
    Vec2 p = rid->position(), v = rid->velocity();
    v_diff = {p.x + v.x * 100, p.y + v.y * 100, 0};
    atan2 = std::atan2(v_diff.y, v_diff.x);
    rid->setRotation(atan2 * kDegreesPerRadian);
}

void BulletObj::onCollisionEnter(const Collision2D&) {
    landed_ = true;
    if (down && rid) rid->setGravityScale(1);
}

}  // namespace ink

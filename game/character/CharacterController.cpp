#include "game/character/CharacterController.hpp"

#include "engine/core/Singleton.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Sprite.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/LandingSquash.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace game {

CharacterController* CharacterController::Instance() {
    return engine::Singleton<CharacterController>::Get();
}

void CharacterController::SetInstance(CharacterController* controller) {
    engine::Singleton<CharacterController>::Set(controller);
}

void CharacterController::OnStart() {
    engine::GameObject& self = Object();
    controllerBody = self.GetComponent<engine::Body>();
    animator = self.GetComponent<engine::Animator>();
    sprite = self.GetComponent<engine::Sprite>();
    if (!controllerBody) {
        std::fprintf(stderr, "cratefall: character \"%s\" has no physics body; it cannot move\n",
                     characterName.c_str());
    }
    if (!PlayerPosition) {
        std::fprintf(stderr,
                     "cratefall: character \"%s\" has no PlayerPosition; its stack hangs from itself\n",
                     characterName.c_str());
    }
    if (GameManager* manager = GameManager::Instance()) {
        manager->StartTimer();
    }
    if (ScoreManager* scores = ScoreManager::Instance()) {
        scores->SetScore(0);
        // A fixed index, not TotalLifes - 1: the display always starts with its three hearts.
        scores->SetTotalHearts(2);
        scores->SetWeight();
    }
}

void CharacterController::MoveLeft() {
    MoveStep(-1.0f);
}

void CharacterController::MoveRight() {
    MoveStep(1.0f);
}

void CharacterController::OnUpdate() {
    // Move steps come at the end of a frame while a button is held, so a frame that saw none since
    // the last update means the button is up: brake, and stop exactly at 0 rather than overshoot.
    const bool held = moveStepsSinceUpdate > 0;
    moveStepsSinceUpdate = 0;
    engine::Body* body = controllerBody.Get();
    if (held || body == nullptr || brakeDeceleration <= 0.0f) {
        return;
    }
    engine::Vec2 velocity = body->Velocity();
    if (velocity.x == 0.0f) {
        return;
    }
    const float slowed = std::fabs(velocity.x) - brakeDeceleration * engine::Time::DeltaTime();
    velocity.x = slowed > 0.0f ? std::copysign(slowed, velocity.x) : 0.0f;
    body->SetVelocity(velocity);
}

void CharacterController::MoveStep(float direction) {
    ++moveStepsSinceUpdate;
    Blink = false;
    if (engine::Sprite* s = sprite.Get()) {
        s->flipX = direction < 0.0f;
    }
    if (engine::Animator* a = animator.Get()) {
        a->SetBool("Blink", false);
        a->SetBool("Walk", true);
        a->SetBool("HasObject", HasObject);
    }
    waitForStopAnimation();
    engine::Body* body = controllerBody.Get();
    if (body == nullptr) {
        return;
    }
    // The physics step, not the frame time: a move step is worth the same at any frame rate or time scale.
    const float step = static_cast<float>(engine::Time::FixedDeltaTime);
    const float top = std::fabs(maxSpeed);
    engine::Vec2 velocity = body->Velocity();
    velocity.x = std::clamp(velocity.x + direction * acceleration * step, -top, top);
    body->SetVelocity(velocity);
}

float CharacterController::HorizontalSpeed() const {
    const engine::Body* body = controllerBody.Get();
    return body != nullptr ? body->Velocity().x : 0.0f;
}

void CharacterController::waitForStopAnimation() {
    if (WaitForAnimationStopRoutine.Running()) {
        return;
    }
    WaitForAnimationStopRoutine = StartRoutine(WaitForAnimationStop());
}

engine::Routine CharacterController::WaitForAnimationStop() {
    // The first look comes a frame later: the move step that starts this routine only sets the
    // velocity after starting it, so a look now would find a character that has not moved yet.
    do {
        co_await engine::NextFrame();
    } while (HorizontalSpeed() != 0.0f);
    if (HasObject) {
        if (engine::Animator* a = animator.Get()) {
            a->SetBool("Blink", false);
            a->SetBool("Walk", false);
            a->SetBool("HasObject", true);
        }
    }
    WaitForAnimationStopRoutine.Reset();
}

engine::Routine CharacterController::BlinkAnimation() {
    // This loop runs on a button's component, which may outlive the character: look it up on every wake.
    const engine::Handle<CharacterController> self(this);
    while (self && self->HorizontalSpeed() != 0.0f) {
        co_await engine::NextFrame();
    }
    if (!self) {
        co_return;
    }
    Blink = true;
    while (true) {
        if (engine::Animator* a = animator.Get()) {
            a->SetBool("Walk", false);
        }
        if (!Blink) {
            co_return;
        }
        if (engine::Animator* a = animator.Get()) {
            a->SetBool("Blink", false);
        }
        co_await engine::WaitSeconds(BlinkDelaySeconds);
        if (!self) {
            co_return;
        }
        if (engine::Animator* a = animator.Get()) {
            a->SetBool("Blink", true);
        }
    }
}

void CharacterController::Reward1Life() {
    if (TotalLifes > 2) {
        return;
    }
    ++TotalLifes;
    if (ScoreManager* scores = ScoreManager::Instance()) {
        scores->SetTotalHearts(TotalLifes - 1);
    }
}

void CharacterController::SetTopY(float value) {
    // With two objects the second one is being placed: it goes on top of the first one's height.
    TopObjectY = TotalObjects == 2 ? FirstObjectY + TopObjectY : value;
}

engine::Transform* CharacterController::Position() const {
    if (engine::GameObject* anchor = PlayerPosition.Get()) {
        return &anchor->GetTransform();
    }
    return &GetTransform();
}

void CharacterController::OnTriggerBegin(engine::Collider& other) {
    // Once something is carried, the top of the stack does the catching; a contact of the step that
    // ended the run comes too late to catch.
    const GameManager* manager = GameManager::Instance();
    const bool runOver =
        TotalLifes <= 0 || (manager != nullptr && manager->GameState() == GameManager::GAMEOVER);
    if (TotalObjects != 0 || runOver) {
        return;
    }
    engine::GameObject& caught = other.Object();
    const bool isBox = caught.CompareTag(tags::NormalBox);
    const bool isBonus = caught.CompareTag(tags::Bonus);
    if (!isBox && !isBonus) {
        return;
    }
    const int32_t speedFactor = ObjectSpawner::CurrentSpeedFactor();
    AttachFirstObject(caught);
    waitForStopAnimation();
    Box::CreditCatch(*this, caught, isBonus, speedFactor);
}

void CharacterController::AttachFirstObject(engine::GameObject& caught) {
    TotalObjects = 1;
    HasObject = true;
    if (engine::Body* body = caught.GetComponent<engine::Body>()) {
        engine::GameObject::Destroy(body);
    }
    engine::Transform& t = caught.GetTransform();
    t.SetParent(&GetTransform(), true);
    t.SetLocalPosition({0.0f, FirstObjectY, 0.0f});
    LandingSquash::Start(caught);
    if (Box* box = caught.GetComponent<Box>()) {
        box->activated = true;
    }
}

} // namespace game

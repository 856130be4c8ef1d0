#include "game/objects/ChestButton.hpp"

#include "engine/Collider.hpp"
#include "engine/Math.hpp"
#include "engine/Singleton.hpp"
#include "engine/Sprite.hpp"
#include "engine/Time.hpp"
#include "engine/Transform.hpp"
#include "engine/WorldText.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/FloatingText.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <vector>

namespace game {

namespace {

// The mission whose rule is three full-stack deposits in one level.
constexpr int32_t FullStacksMissionId = 6;

int32_t CurrentSpeedFactor() {
    const ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
    return spawner != nullptr ? spawner->SpeedFactor() : 1;
}

bool IsGone(const engine::GameObject* object) { return object == nullptr || object->IsDestroyed(); }

} // namespace

ChestButton* ChestButton::Instance() { return engine::Singleton<ChestButton>::Get(); }

void ChestButton::SetInstance(ChestButton* chest) { engine::Singleton<ChestButton>::Set(chest); }

void ChestButton::PutInChest() {
    // A second press would count the deposit afresh and re-score the objects still in flight.
    if (MovingToChest) {
        return;
    }
    CollectedObjects* collected = CollectedObjects::Instance.Get();
    const int32_t count = collected != nullptr ? collected->QueueSize() : 0;
    TotalObjects = count;
    MovedObjects = 0;

    CharacterController* character = CharacterController::Instance();
    if (character != nullptr && count == character->GetLiftCapacity()) {
        CountFullStack();
    }

    std::vector<engine::Handle<engine::GameObject>> deposit;
    deposit.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        engine::GameObject* object = collected->DeQueue();
        if (IsGone(object)) {
            // A carried object that vanished cannot arrive; count it now so the character is let go.
            ++MovedObjects;
            continue;
        }
        if (auto* collider = object->GetComponent<engine::Collider>()) {
            collider->SetEnabled(false);
        }
        engine::Transform& transform = object->GetTransform();
        transform.SetParent(nullptr, true);
        if (engine::GameObject* grid = Grid.Get()) {
            transform.SetParent(&grid->GetTransform(), true);
        }
        if (auto* sprite = object->GetComponent<engine::Sprite>()) {
            sprite->layer = "Ground";
        }
        if (auto* box = object->GetComponent<Box>(); box != nullptr && box->activated) {
            box->activated = false;
        }
        deposit.emplace_back(object);
    }

    StartRoutine(WaitForAllObjects());
    for (const engine::Handle<engine::GameObject>& object : deposit) {
        StartRoutine(MoveToChest(object, Chest));
    }

    if (character != nullptr) {
        character->SetHasObject(false);
        character->RemoveAllObjects();
        // With nothing carried this stores 4.5: the next stack starts from the bottom again.
        character->SetTopY(4.5f);
    }
    if (ScoreManager* scores = ScoreManager::Instance()) {
        scores->SetWeight();
    }
}

void ChestButton::CountFullStack() {
    ++totalMaxObjectCombos;
    if (totalMaxObjectCombos < 3) {
        return;
    }
    MissionsManager* missions = MissionsManager::Instance();
    GameManager* manager = GameManager::Instance();
    if (missions == nullptr || manager == nullptr) {
        return;
    }
    if (missions->CurrentMissionID() == FullStacksMissionId && !manager->IsMissionCompleted) {
        manager->IsMissionCompleted = true;
        missions->CompleteCurrentMission();
    }
}

engine::Routine ChestButton::WaitForAllObjects() {
    MovingToChest = true;
    // The first test comes one frame later, so even an empty deposit holds the character for a frame.
    co_await engine::NextFrame();
    co_await engine::WaitUntil([this] { return MovedObjects >= TotalObjects; });
    MovingToChest = false;
}

engine::Routine ChestButton::MoveToChest(engine::Handle<engine::GameObject> flying,
                                         engine::Handle<engine::GameObject> target) {
    bool reachedLastStep = false;
    while (true) {
        engine::GameObject* object = flying.Get();
        const engine::GameObject* chest = target.Get();
        if (IsGone(object) || IsGone(chest)) {
            // Nothing left to fly, or nowhere to fly to: it counts as arrived, without score, so
            // the character is not held for ever.
            ++MovedObjects;
            if (!IsGone(object)) {
                engine::GameObject::Destroy(object);
            }
            co_return;
        }
        const engine::Vec3 here = object->GetTransform().Position();
        const engine::Vec3 there = chest->GetTransform().Position();
        // A move that reached the chest counts even if the parent's transform rounds the position
        // off by more than the tolerance.
        if (reachedLastStep || engine::Vec3::Distance(here, there) < 1e-5f) {
            Arrive(*object);
            co_return;
        }
        // Flights move in the plane; depth is taken from the chest (0 in every level).
        const engine::Vec3 inPlane{here.x, here.y, there.z};
        const float maxStep = ObjectMoveSpeed * engine::Time::DeltaTime();
        reachedLastStep = maxStep > 0.0f && engine::Vec3::Distance(inPlane, there) <= maxStep;
        object->GetTransform().SetPosition(engine::Vec3::MoveTowards(inPlane, there, maxStep));
        co_await engine::EndOfFrame();
    }
}

void ChestButton::Arrive(engine::GameObject& object) {
    ++MovedObjects;
    int64_t pointsPerObject = 0;
    if (object.NameContains("Bonus")) {
        pointsPerObject = 100;
    } else if (object.NameContains("Normal Box")) {
        pointsPerObject = 10;
    } else {
        PlayArrivalSound();
        engine::GameObject::Destroy(&object);
        return;
    }
    // Read at arrival: an earlier arrival of the same deposit may already have raised the tier.
    if (ScoreManager* scores = ScoreManager::Instance()) {
        const int64_t multiplier = static_cast<int64_t>(CurrentSpeedFactor()) + 1;
        scores->SetScore(scores->Score() + multiplier * (static_cast<int64_t>(TotalObjects) * pointsPerObject));
    }
    // Appended rather than concatenated: g++ 12 raises a false -Wrestrict on "X" + std::to_string.
    std::string multiplierText = "X";
    multiplierText += std::to_string(TotalObjects);
    SpawnText(multiplierText);
    PlayArrivalSound();
    engine::GameObject::Destroy(&object);
}

void ChestButton::SpawnText(const std::string& text) {
    engine::GameObject* chest = Chest.Get();
    if (chest == nullptr || !FloatingTextTemplate) {
        return;
    }
    engine::Transform& anchor = chest->GetTransform();
    engine::GameObject& floating = engine::Instantiate(FloatingTextTemplate, anchor.Position(), &anchor);
    floating.GetTransform().SetLocalPosition({0.0f, 1.5f, 0.0f});
    if (auto* rising = floating.GetComponentInChildren<FloatingText>()) {
        rising->SetSpeed(0.5f);
    }
    if (auto* worldText = floating.GetComponentInChildren<engine::WorldText>()) {
        worldText->text = text;
    }
}

void ChestButton::PlayArrivalSound() {
    if (SoundManager* sounds = SoundManager::Instance()) {
        sounds->PlayCollectSound2();
    }
}

} // namespace game

#include "game/objects/ObjectSpawner.hpp"

#include "engine/core/Time.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "game/character/CharacterController.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace game {

void ObjectSpawner::OnCreated() {
    Instance = this;
    StartSpawner();
}

void ObjectSpawner::StartSpawner() {
    StartRoutine(SpawnRoutine());
}

void ObjectSpawner::StopSpawner() {
    StopAllRoutines();
}

int32_t ObjectSpawner::SpeedFactorForScore(int64_t score, const std::array<int64_t, SpeedSteps>& stepScores) {
    const auto reached =
        std::count_if(stepScores.begin(), stepScores.end(), [score](int64_t s) { return score >= s; });
    return 1 + static_cast<int32_t>(reached);
}

int32_t ObjectSpawner::CurrentSpeedFactor() {
    const ObjectSpawner* spawner = Instance.Get();
    return spawner != nullptr ? spawner->SpeedFactor() : 1;
}

int32_t ObjectSpawner::SpeedFactor() const {
    const ScoreManager* scores = ScoreManager::Instance();
    return SpeedFactorForScore(scores != nullptr ? scores->Score() : 0, StepScores);
}

void ObjectSpawner::RemoveFromObjectsInScene(const engine::GameObject& object) {
    std::erase_if(ObjectsInScene, [&object](const engine::Handle<engine::GameObject>& h) {
        const engine::GameObject* o = h.Get();
        return o == nullptr || o == &object;
    });
}

engine::Routine ObjectSpawner::SpawnRoutine() {
    KeepSpawning = true;
    ScoreUpdate.fill(true);
    while (KeepSpawning) {
        // Game time: nothing drops while the game is frozen, and nothing is made up afterwards.
        co_await engine::WaitSeconds(SpawnTimer);
        // The lesson gives one crate at a time, and none that a full stack could not take.
        co_await engine::WaitUntil([this] { return !LessonHoldsDrop(); });
        IncreaseSpeed();
        Drop();
    }
}

void ObjectSpawner::IncreaseSpeed() {
    ScoreManager* scores = ScoreManager::Instance();
    const int64_t score = scores != nullptr ? scores->Score() : 0;
    // One step per drop at most, so a score that jumps far climbs one step at each drop.
    size_t step = 0;
    while (step < StepScores.size() && !(score >= StepScores[step] && ScoreUpdate[step])) {
        ++step;
    }
    if (step == StepScores.size()) {
        return;
    }
    ScoreUpdate[step] = false;
    float shownSpeed = 0.0f;
    switch (step) {
    case 0:
        speedFactor = FirstStepBonus;
        shownSpeed = Speed + speedFactor;
        break;
    case 1:
    case 2:
    case 3:
        speedFactor *= StepMultiplier;
        shownSpeed = Speed + speedFactor;
        break;
    case 4:
        speedFactor += StepAddition;
        shownSpeed = Speed + speedFactor;
        break;
    case 5:
        // This step only shortens the interval, but the label still promises a faster game.
        SpawnTimer = FastSpawnTimer;
        shownSpeed = Speed + speedFactor + 0.1f;
        break;
    default:
        speedFactor += StepAddition;
        shownSpeed = Speed + speedFactor + 0.1f;
        break;
    }
    if (scores != nullptr) {
        scores->SetSpeed(engine::Locale::FormatGeneral(shownSpeed));
    }
}

bool ObjectSpawner::Teaching() {
    if (!FirstRun || deposited || lessonOver) {
        return false;
    }
    if (const ChestButton* chest = ChestButton::Instance();
        chest != nullptr && (chest->MovingToChest || chest->MovedObjects > 0)) {
        deposited = true;
    }
    return !deposited;
}

// Checked each frame while a drop is due: during the lesson the next crate waits for the last one,
// and a full stack waits for its deposit (counting down the patience).
bool ObjectSpawner::LessonHoldsDrop() {
    if (!Teaching()) {
        return false;
    }
    if (SomethingFalling()) {
        return true;
    }
    const CharacterController* me = CharacterController::Instance();
    if (me == nullptr || me->GetTotalObjects() < me->GetLiftCapacity()) {
        fullSince = -1.0;
        return false;
    }
    const double now = engine::Time::GameTime();
    if (fullSince < 0.0) {
        fullSince = now;
    }
    if (now - fullSince >= FirstRunPatience) {
        lessonOver = true; // left alone that long: the usual run from here
        return false;
    }
    return true;
}

// A bonus item counts too: it takes a place on the stack like a crate. Once missed it falls on for
// good, under the ground and out of sight, so only what is still above the floor counts.
bool ObjectSpawner::SomethingFalling() const {
    return std::any_of(ObjectsInScene.begin(), ObjectsInScene.end(), [this](const auto& h) {
        const engine::GameObject* o = h.Get();
        return o != nullptr && !o->IsDestroyed() && o->GetTransform().Position().y >= FloorY;
    });
}

void ObjectSpawner::Drop() {
    const bool teaching = Teaching();
    const int32_t r = engine::Random::Range(1, 100);
    const engine::Template* chosen = nullptr;
    if (r >= 1 && r <= 60) {
        chosen = &NormalBox;
    } else if (r >= 61 && r <= 95) {
        chosen = &ExplosiveBox;
    } else if (r >= 95 && r <= 100) {
        chosen = &BonusItem;
    }
    if (chosen == &ExplosiveBox && teaching) {
        chosen = &NormalBox; // nothing to dodge before the player has learnt to catch and deposit
    }
    if (chosen == nullptr) {
        return;
    }
    if (!*chosen) {
        if (!warnedNoTemplate) {
            warnedNoTemplate = true;
            std::fprintf(stderr,
                         "cratefall: object spawner has a drop with no template; nothing falls then\n");
        }
        return;
    }
    const float lo = std::min(LeftX, RightX);
    const float hi = std::max(LeftX, RightX);
    float left = LeftX;
    float right = RightX;
    std::optional<float> overHead;
    if (const CharacterController* me = CharacterController::Instance(); me != nullptr && teaching) {
        const float at = me->Object().GetTransform().Position().x;
        if (!placed) {
            placed = true;
            startX = at;
        }
        moved = moved || std::abs(at - startX) >= 0.25f;
        left = std::clamp(at - FirstRunReach, lo, hi);
        right = std::clamp(at + FirstRunReach, lo, hi);
        if (!moved) {
            overHead = std::clamp(at, lo, hi); // still where the run began: on the head
        }
    }
    // One draw either way, so the sequence after the lesson is the one the seed gives.
    const float drawn = engine::Random::Range(left, right);
    const float x = overHead.value_or(drawn);
    engine::GameObject& dropped = engine::Instantiate(*chosen, {x, TopY, 0.0f});
    // The only push it ever gets: later speed steps do not reach objects already falling.
    if (auto* body = dropped.GetComponent<engine::Body>()) {
        body->SetVelocity({0.0f, -(Speed + speedFactor)});
    } else if (!warnedNoBody) {
        warnedNoBody = true;
        std::fprintf(stderr, "cratefall: dropped object \"%s\" has no physics body; it will not fall\n",
                     dropped.name.c_str());
    }
    ObjectsInScene.emplace_back(&dropped);
}

} // namespace game

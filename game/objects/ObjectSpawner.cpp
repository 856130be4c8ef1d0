#include "game/objects/ObjectSpawner.hpp"

#include "engine/Body.hpp"
#include "engine/Locale.hpp"
#include "engine/Random.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cstdio>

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

int32_t ObjectSpawner::SpeedFactorForScore(int64_t score) {
    if (score < 500) {
        return 1;
    }
    if (score < 1000) {
        return 2;
    }
    if (score < 1500) {
        return 3;
    }
    if (score < 3000) {
        return 4;
    }
    if (score < 8000) {
        return 5;
    }
    if (score < 12000) {
        return 6;
    }
    if (score < 20000) {
        return 7;
    }
    return 8;
}

int32_t ObjectSpawner::SpeedFactor() const {
    const ScoreManager* scores = ScoreManager::Instance();
    return SpeedFactorForScore(scores != nullptr ? scores->Score() : 0);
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
        IncreaseSpeed();
        Drop();
    }
}

void ObjectSpawner::IncreaseSpeed() {
    ScoreManager* scores = ScoreManager::Instance();
    const int64_t score = scores != nullptr ? scores->Score() : 0;
    // One step per drop at most, so a score that jumps far climbs one step at each drop.
    float shownSpeed = 0.0f;
    if (score >= 500 && ScoreUpdate[0]) {
        speedFactor = 0.2f;
        ScoreUpdate[0] = false;
        shownSpeed = Speed + speedFactor;
    } else if (score >= 1000 && ScoreUpdate[1]) {
        speedFactor *= 2.0f;
        ScoreUpdate[1] = false;
        shownSpeed = Speed + speedFactor;
    } else if (score >= 1500 && ScoreUpdate[2]) {
        speedFactor *= 2.0f;
        ScoreUpdate[2] = false;
        shownSpeed = Speed + speedFactor;
    } else if (score >= 3000 && ScoreUpdate[3]) {
        speedFactor *= 2.0f;
        ScoreUpdate[3] = false;
        shownSpeed = Speed + speedFactor;
    } else if (score >= 8000 && ScoreUpdate[4]) {
        speedFactor += 0.1f;
        ScoreUpdate[4] = false;
        shownSpeed = Speed + speedFactor;
    } else if (score >= 12000 && ScoreUpdate[5]) {
        // This step only shortens the interval, but the label still promises a faster game.
        SpawnTimer = 0.9f;
        ScoreUpdate[5] = false;
        shownSpeed = Speed + speedFactor + 0.1f;
    } else if (score >= 20000 && ScoreUpdate[6]) {
        speedFactor += 0.1f;
        ScoreUpdate[6] = false;
        shownSpeed = Speed + speedFactor + 0.1f;
    } else {
        return;
    }
    if (scores != nullptr) {
        scores->SetSpeed(engine::Locale::FormatGeneral(shownSpeed));
    }
}

void ObjectSpawner::Drop() {
    const int32_t r = engine::Random::Range(1, 100);
    const engine::Template* chosen = nullptr;
    if (r >= 1 && r <= 60) {
        chosen = &NormalBox;
    } else if (r >= 61 && r <= 95) {
        chosen = &ExplosiveBox;
    } else if (r >= 95 && r <= 100) {
        chosen = &BonusItem;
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
    const float x = engine::Random::Range(LeftX, RightX);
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

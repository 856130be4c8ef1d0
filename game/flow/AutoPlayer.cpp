#include "game/flow/AutoPlayer.hpp"

#include "engine/Body.hpp"
#include "engine/Button.hpp"
#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Locale.hpp"
#include "engine/Singleton.hpp"
#include "engine/Time.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

namespace {
constexpr float CatchTolerance = 0.09f;  // world units either side of the stack's centre
constexpr float BombClearance = 0.42f;   // how far a bomb must pass beside the character
constexpr float ChestX = 3.75f;          // where to stand to reach the deposit

engine::GameObject* FindIn(engine::GameObject& o, std::string_view name) {
    if (o.name == name) {
        return &o;
    }
    for (engine::Transform* c : o.GetTransform().Children()) {
        if (engine::GameObject* hit = FindIn(c->Object(), name)) {
            return hit;
        }
    }
    return nullptr;
}

engine::GameObject* FindControl(std::string_view name) {
    engine::Scene* scene = engine::Engine::Current().Scenes().Active();
    if (scene == nullptr) {
        return nullptr;
    }
    for (const auto& root : scene->Roots()) {
        if (engine::GameObject* hit = FindIn(*root, name)) {
            return hit->ActiveInHierarchy() ? hit : nullptr;
        }
    }
    return nullptr;
}
} // namespace

AutoPlayer* AutoPlayer::Instance() { return engine::Singleton<AutoPlayer>::Get(); }

void AutoPlayer::OnStart() { engine::Engine::Current().Scenes().KeepAcrossLoads(Object()); }

void AutoPlayer::OnUpdate() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) {
        return;
    }
    if (steer && adPlayer.Step()) {
        return;  // an advertisement or the continue offer has the player's attention
    }
    if (gm->GameState() == GameManager::MENU) {
        InMenu();
    } else if (steer) {
        InLevel();
    }
}

void AutoPlayer::InMenu() {
    if (!pressPlay || engine::Time::RealTime() < nextMenuPress) {
        return;
    }
    if (engine::GameObject* play = FindControl("PlayButton")) {
        engine::Engine::Current().GetInput().ClickControl(*play);
        nextMenuPress = engine::Time::RealTime() + 1.0;  // one press per menu visit
    }
}

void AutoPlayer::Hold(engine::GameObject* button, bool down) {
    bool& holding = button == leftButton.Get() ? holdingLeft : holdingRight;
    if (button == nullptr || holding == down) {
        return;
    }
    engine::Input& input = engine::Engine::Current().GetInput();
    const int pointer = button == leftButton.Get() ? 301 : 302;
    if (down) {
        input.PressControl(*button, pointer);
    } else {
        input.ReleaseControl(*button, pointer);
    }
    holding = down;
}

void AutoPlayer::CountSpawns() {
    ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
    if (spawner == nullptr) {
        return;
    }
    std::erase_if(seen, [](const engine::Handle<engine::GameObject>& h) { return !h; });
    for (const auto& h : spawner->ObjectsInScene) {
        if (h && std::find(seen.begin(), seen.end(), h) == seen.end()) {
            seen.push_back(h);
            ++stats.objectsSpawned;
        }
    }
}

namespace {
// Seconds until a falling object has dropped `height`, from its body's speed and its gravity.
float TimeToDrop(const engine::GameObject& o, float height) {
    const auto* body = o.GetComponent<engine::Body>();
    const float v = body != nullptr ? std::max(0.0f, -body->Velocity().y) : 1.0f;
    constexpr float Pull = 0.3f;  // a little gravity helps the fall
    if (height <= 0.0f) {
        return 0.0f;
    }
    return (-v + std::sqrt(v * v + 2.0f * Pull * height)) / Pull;
}
} // namespace

float AutoPlayer::Decide(float x, float topY, float maxSpeed) {
    ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
    CharacterController* me = CharacterController::Instance();
    if (spawner == nullptr || me == nullptr) {
        return x;
    }
    const float bodyY = me->GetTransform().Position().y + 0.25f;
    const float speed = std::max(0.5f, maxSpeed * 0.8f);
    // Dodge first: bombs fall through the stack and hit the character itself.
    for (const auto& h : spawner->ObjectsInScene) {
        const engine::GameObject* o = h.Get();
        if (o == nullptr || !o->CompareTag("Bomb")) {
            continue;
        }
        const engine::Vec3 p = o->GetTransform().Position();
        const float t = TimeToDrop(*o, p.y - bodyY);
        if (std::abs(p.x - x) < BombClearance && p.y > bodyY - 0.3f && t < 0.9f) {
            const float away = p.x > x ? -1.0f : 1.0f;
            const float target = x + away * (BombClearance + 0.15f);
            return std::abs(target) > 4.5f ? x - away * (BombClearance + 0.15f) : target;
        }
    }
    if (me->GetTotalObjects() >= me->GetLiftCapacity()) {
        return ChestX;
    }
    // Catch the reachable object that lands first on the top of the stack.
    float best = 1e9f;
    float bestX = me->GetTotalObjects() >= 4 ? ChestX : x;
    for (const auto& h : spawner->ObjectsInScene) {
        const engine::GameObject* o = h.Get();
        if (o == nullptr || o->CompareTag("Bomb")) {
            continue;
        }
        const engine::Vec3 p = o->GetTransform().Position();
        if (p.y - topY < 0.05f) {
            continue;
        }
        const float arrival = TimeToDrop(*o, p.y - topY);
        const float travel = std::abs(p.x - x) / speed;
        if (travel <= arrival && arrival < best) {
            best = arrival;
            bestX = p.x;
        }
    }
    return bestX;
}

void AutoPlayer::InLevel() {
    GameManager* gm = GameManager::Instance();
    stats.secondsPlayed += engine::Time::DeltaTime();
    if (!leftButton) {
        leftButton = FindControl("MoveLeftButton");
        rightButton = FindControl("MoveRightButton");
        holdingLeft = holdingRight = false;
    }
    CountSpawns();
    CharacterController* me = CharacterController::Instance();
    if (me != nullptr && lastCharacter.Get() != me) {
        lastCharacter = me;
        lastLives = me->Lifes();
        runOver = false;
    }
    if (me != nullptr) {
        if (me->Lifes() < lastLives) {
            stats.livesLost += lastLives - me->Lifes();
        }
        lastLives = me->Lifes();
    }

    if (gm->GameState() == GameManager::GAMEOVER) {
        Hold(leftButton.Get(), false);
        Hold(rightButton.Get(), false);
        if (!runOver) {
            runOver = true;
            gameOverSince = engine::Time::RealTime();
            ++stats.runs;
            if (ScoreManager* score = ScoreManager::Instance()) {
                stats.lastScore = score->Score();
                stats.bestScore = std::max(stats.bestScore, stats.lastScore);
            }
        } else if (engine::Time::RealTime() - gameOverSince > 1.5) {
            if (engine::GameObject* again = FindControl("PlayAgainButton")) {
                engine::Engine::Current().GetInput().ClickControl(*again);
                gameOverSince = engine::Time::RealTime() + 10.0;
            }
        }
        return;
    }
    if (gm->GameState() != GameManager::INGAME || me == nullptr) {
        return;
    }
    const float x = me->GetTransform().Position().x;
    const float topY = me->GetTransform().Position().y + 0.34f * static_cast<float>(me->GetTotalObjects() + 1);
    const float target = Decide(x, topY, me->GetMaxSpeed());
    const float dx = target - x;
    Hold(leftButton.Get(), dx < -CatchTolerance);
    Hold(rightButton.Get(), dx > CatchTolerance);

    if (me->GetTotalObjects() > 0 && std::abs(x - ChestX) < 0.5f) {
        engine::GameObject* deposit = FindControl("DepositButton");
        ChestButton* chest = ChestButton::Instance();
        auto* button = deposit != nullptr ? deposit->GetComponent<engine::Button>() : nullptr;
        const bool worthIt = me->GetTotalObjects() >= me->GetLiftCapacity() || std::abs(target - ChestX) < 0.01f;
        if (button != nullptr && button->interactable && worthIt && chest != nullptr && !chest->MovingObjects()) {
            engine::Engine::Current().GetInput().ClickControl(*deposit);
            ++stats.deposits;
        }
    }
}

std::string AutoPlayer::SummaryLine() const {
    int64_t score = stats.lastScore;
    if (const ScoreManager* live = ScoreManager::Instance(); live != nullptr && !runOver) {
        score = live->Score();  // the run still going on when the session ended
    }
    const int64_t best = std::max(stats.bestScore, score);
    char line[256];
    std::snprintf(line, sizeof line,
                  "autoplay: %.0f s played, %d runs ended, score %s (best %s), %d deposits, %d lives lost, "
                  "%d objects spawned",
                  stats.secondsPlayed, stats.runs, engine::Locale::FormatN0(score).c_str(),
                  engine::Locale::FormatN0(best).c_str(), stats.deposits, stats.livesLost,
                  stats.objectsSpawned);
    return line + adPlayer.SummaryPart();
}

} // namespace game

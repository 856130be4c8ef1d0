#include "game/objects/ChestButton.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/render/WorldText.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/FloatingText.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/objects/HitFeedback.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace game {

namespace {

bool IsGone(const engine::GameObject* object) {
    return object == nullptr || object->IsDestroyed();
}

} // namespace

ChestButton* ChestButton::Instance() {
    return engine::Singleton<ChestButton>::Get();
}

void ChestButton::SetInstance(ChestButton* chest) {
    engine::Singleton<ChestButton>::Set(chest);
}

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
            sprite->layer = GroundLayer;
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
        // With nothing carried this stores one stack step: the next stack starts from the bottom again.
        character->SetTopY(StackStep);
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
    if (missions->CurrentMissionID() == MissionsManager::FullStacksMissionId &&
        !manager->IsMissionCompleted) {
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
    if (object.NameContains(names::Bonus)) {
        pointsPerObject = BonusPoints;
    } else if (object.NameContains(names::NormalBox)) {
        pointsPerObject = BoxPoints;
    } else {
        PlayArrivalSound();
        engine::GameObject::Destroy(&object);
        return;
    }
    // Read at arrival: an earlier arrival of the same deposit may already have raised the tier.
    if (ScoreManager* scores = ScoreManager::Instance()) {
        const int64_t multiplier = static_cast<int64_t>(ObjectSpawner::CurrentSpeedFactor()) + 1;
        scores->SetScore(scores->Score() +
                         multiplier * (static_cast<int64_t>(TotalObjects) * pointsPerObject));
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
    MakeRoomFor(floating);
}

namespace {

/// The room a text above the chest takes in the world: its measured width (outline included) by its
/// line height, centred on its object.
struct TextBox {
    engine::GameObject* object;
    engine::Vec3 at;
    float w;
    float h;
};

std::optional<TextBox> BoxOf(engine::GameObject& object) {
    const auto* text = object.GetComponentInChildren<engine::WorldText>();
    if (text == nullptr || text->text.empty()) {
        return std::nullopt;
    }
    const engine::Transform& t = text->GetTransform();
    const float h = text->height * (text->ignoreScale ? 1.0f : std::abs(t.LossyScale().y));
    engine::TextMetrics& metrics = engine::Engine::Current().Metrics();
    const float w =
        text->outline.a > 0.0f ? metrics.OutlinedWidth(text->text, h) : metrics.Width(text->text, h);
    return TextBox{&object, object.GetTransform().Position(), w, h};
}

bool Overlap(const TextBox& a, const TextBox& b) {
    return std::abs(a.at.x - b.at.x) < (a.w + b.w) * 0.5f && std::abs(a.at.y - b.at.y) < (a.h + b.h) * 0.5f;
}

} // namespace

void ChestButton::MakeRoomFor(engine::GameObject& newest) {
    std::erase_if(shownTexts, [](const engine::Handle<engine::GameObject>& h) { return IsGone(h.Get()); });
    std::vector<TextBox> boxes;
    for (const auto& h : shownTexts) {
        if (auto box = BoxOf(*h.Get())) {
            boxes.push_back(*box);
        }
    }
    shownTexts.emplace_back(&newest);
    const std::optional<TextBox> added = BoxOf(newest);
    if (!added) {
        return;
    }
    boxes.push_back(*added);
    TextBox& fresh = boxes.back();
    const float spot = fresh.at.x;
    // Two lanes side by side: the text before, still on the spot, steps aside and this one takes
    // the other lane.
    if (boxes.size() >= 2 && Overlap(boxes[boxes.size() - 2], fresh)) {
        TextBox& before = boxes[boxes.size() - 2];
        const float lane = (std::max(before.w, fresh.w) + fresh.h * 0.25f) * 0.5f;
        if (std::abs(before.at.x - spot) < 1e-3f) {
            before.at.x = spot - lane;
        }
        fresh.at.x = before.at.x < spot ? spot + lane : spot - lane;
    }
    // Then, newest first, every older text moves up above any newer one it covers.
    for (size_t i = boxes.size() - 1; i-- > 0;) {
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                if (Overlap(boxes[i], boxes[j])) {
                    boxes[i].at.y = boxes[j].at.y + (boxes[i].h + boxes[j].h) * 0.55f;
                    moved = true;
                }
            }
        }
    }
    for (const TextBox& box : boxes) {
        engine::Transform& t = box.object->GetTransform();
        if (!(t.Position() == box.at)) {
            t.SetPosition(box.at);
        }
    }
}

void ChestButton::PlayArrivalSound() {
    if (SoundManager* sounds = SoundManager::Instance()) {
        sounds->PlayCollectSound2();
    }
    if (HitFeedback* feedback = HitFeedback::Instance.Get()) {
        feedback->DepositLanded();
    }
}

} // namespace game

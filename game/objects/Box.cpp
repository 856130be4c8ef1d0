/*
 * Resolves a contact by the tags of the two objects and by whether this one tops the carried
 * stack. OnTriggerBegin picks the outcome: an explosion with or without a lost life, a refusal, or
 * a catch. Catch hands the role of top to the caught object, and CreditCatch then pays for it and
 * queues it for the deposit that ChestButton makes. Losing the last life settles the mission
 * before GameManager hears of the game over. The sound, score, spawner and panel objects are
 * looked up at each use, and their step is skipped when they are absent.
 */
#include "game/objects/Box.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldText.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/objects/HitFeedback.hpp"
#include "game/objects/LandingSquash.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <cstdio>
#include <optional>
#include <string>

namespace game {

namespace {

// Contacts of the physics step that ended the run arrive after it: they must not end it again.
bool RunIsOver() {
    const GameManager* manager = GameManager::Instance();
    if (manager != nullptr && manager->GameState() == GameManager::GAMEOVER) {
        return true;
    }
    // The lives are tested as well, so a run without a GameManager also stops taking contacts once
    // they reach zero.
    const CharacterController* character = CharacterController::Instance();
    return character != nullptr && character->Lifes() <= 0;
}

void ShowHearts(int32_t lastHeartIndex) {
    if (ScoreManager* scores = ScoreManager::Instance()) {
        scores->SetTotalHearts(lastHeartIndex);
    }
}

} // namespace

void Box::OnTriggerBegin(engine::Collider& other) {
    // The explosion is already under way; its switched-off collider should meet nothing more.
    if (exploded || RunIsOver()) {
        return;
    }
    engine::GameObject& otherObject = other.Object();
    if (Object().CompareTag(tags::Bomb)) {
        BombTouches(otherObject);
        return;
    }
    // A falling bonus item that reaches the Destroyer matches no rule here and costs nothing.
    if (Object().CompareTag(tags::NormalBox) && otherObject.CompareTag(tags::Destroyer)) {
        Explode();
        // A crate missed while the first run still teaches costs nothing: it is how one learns.
        if (ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
            spawner == nullptr || !spawner->Teaching()) {
            LoseLife(false);
        }
        return;
    }
    // Only the top of the stack catches; a falling object meeting the top does nothing itself.
    if (!activated) {
        return;
    }
    CharacterController* character = CharacterController::Instance();
    if (character == nullptr) {
        return;
    }
    // Nothing about the refused object is changed, so it keeps falling. With a capacity of 5, the
    // fifth object is still caught and the sixth is refused.
    if (character->GetTotalObjects() >= character->GetLiftCapacity()) {
        SpawnText(engine::Tr("FULL"));
        return;
    }
    if (otherObject.CompareTag(tags::NormalBox)) {
        Catch(otherObject, false);
    } else if (otherObject.CompareTag(tags::Bonus)) {
        Catch(otherObject, true);
    }
}

void Box::BombTouches(const engine::GameObject& other) {
    if (other.CompareTag(tags::Player)) {
        if (HitFeedback* feedback = HitFeedback::Instance.Get()) {
            feedback->BombHit();
        }
        Explode();
        // A bomb costs a life only on the Player; on the Destroyer below it merely explodes.
        LoseLife(true);
    } else if (other.CompareTag(tags::Destroyer)) {
        Explode();
    }
}

void Box::LoseLife(bool byBomb) {
    CharacterController* character = CharacterController::Instance();
    if (character == nullptr) {
        return;
    }
    const int32_t had = character->Lifes();
    const int32_t left = had - 1;
    // Worked through: from 3 lives, 2 are stored and heart index 1 is shown; from 1 life, 0 is
    // stored and the index is -1.
    character->SetLifes(left);
    // The hearts take the index of the last heart to show; -1 hides the first one.
    ShowHearts(left - 1);
    // This tests the count before the loss: 2 still leaves one life and the run goes on, while 1
    // falls through to the end of the run.
    if (had >= 2) {
        return;
    }
    // -1 means that no score has been recorded yet. The score is stored when a bomb takes the last
    // life, and a value already there is kept. It has to be set before CheckMissionComplete, which
    // hands it to the mission's rule.
    if (byBomb && character->FirstLifeGoneAt() == -1) {
        const ScoreManager* scores = ScoreManager::Instance();
        character->SetFirstLifeGoneAt(scores != nullptr ? scores->Score() : 0);
    }
    CheckMissionComplete();
    if (GameManager* manager = GameManager::Instance()) {
        manager->GameOver();
    }
}

void Box::Explode() {
    // The object outlives this call so that its Explosion child can be seen. That is why its body,
    // collider and sprite are stopped or hidden one by one instead of the whole object being
    // removed at once.
    exploded = true;
    engine::GameObject& self = Object();
    if (engine::Body* body = self.GetComponent<engine::Body>()) {
        body->SetVelocity({0.0f, 0.0f});
    }
    if (engine::Collider* collider = self.GetComponent<engine::Collider>()) {
        collider->SetEnabled(false);
    }
    if (engine::Sprite* sprite = self.GetComponent<engine::Sprite>()) {
        sprite->visible = false;
    }
    if (engine::GameObject* explosion = self.FindChild("Explosion")) {
        explosion->SetActive(true);
    }
    if (SoundManager* sounds = SoundManager::Instance()) {
        sounds->PlayExplodeSound();
    }
    // The spawner's list must let go of the object now, not when the delayed destruction finally
    // happens.
    if (ObjectSpawner* spawner = ObjectSpawner::Instance.Get()) {
        spawner->RemoveFromObjectsInScene(self);
    }
    engine::GameObject::Destroy(&self, 2.0);
}

void Box::Catch(engine::GameObject& caught, bool isBonus) {
    // Checked before anything changes, so an object that cannot take over as top leaves the stack
    // and the score as they were.
    Box* caughtBox = caught.GetComponent<Box>();
    if (caughtBox == nullptr) {
        std::fprintf(stderr, "cratefall: \"%s\" has no Box component and cannot be stacked\n",
                     caught.name.c_str());
        return;
    }
    // Not tested for null: OnTriggerBegin has already returned when there is no character, and any
    // new caller must make the same check.
    CharacterController* character = CharacterController::Instance();
    // The tier of the score before this catch is added.
    const int32_t speedFactor = ObjectSpawner::CurrentSpeedFactor();

    character->AddObject();
    // Only the Body component goes, not the object. Without it, physics no longer moves the
    // object, and it follows the character as a child.
    if (engine::Body* body = caught.GetComponent<engine::Body>()) {
        engine::GameObject::Destroy(body);
    }
    // From now on only the new top meets falling objects.
    if (engine::Collider* collider = Object().GetComponent<engine::Collider>()) {
        collider->SetEnabled(false);
    }
    engine::Transform& t = caught.GetTransform();
    // The parent comes first because the local position below is measured from it. TopY is raised
    // before it is read back, so the caught object sits one step above the old top.
    t.SetParent(character->Position(), true);
    character->SetTopY(character->TopY() + StackStep);
    t.SetLocalPosition({0.0f, character->TopY(), 0.0f});
    LandingSquash::Start(caught);
    // Both flags change together, so the stack keeps exactly one catching object. The caught
    // object's collider stays on, ready for the next contact.
    activated = false;
    caughtBox->activated = true;
    CreditCatch(*character, caught, isBonus, speedFactor);
}

void Box::CreditCatch(CharacterController& character, engine::GameObject& caught, bool isBonus,
                      int32_t speedFactor) {
    // For a box, the text shows the same product that is added to the score below. A bonus
    // announces the life instead, although it earns points too.
    if (Box* caughtBox = caught.GetComponent<Box>()) {
        caughtBox->SpawnText(isBonus ? engine::Tr("1 Life") : std::to_string(speedFactor * BoxPoints));
    }
    if (SoundManager* sounds = SoundManager::Instance()) {
        sounds->PlayCollectSound();
    }
    if (isBonus) {
        character.Reward1Life();
    }
    if (ScoreManager* scores = ScoreManager::Instance()) {
        // Widened to 64 bits before multiplying, so the product cannot overflow a 32-bit integer.
        const int64_t points = static_cast<int64_t>(speedFactor) * (isBonus ? BonusPoints : BoxPoints);
        scores->SetScore(scores->Score() + points);
        scores->SetWeight();
    }
    // PutInChest takes its objects from this queue, so a caught object left out of it would not
    // fly to the chest.
    if (CollectedObjects* collected = CollectedObjects::Instance.Get()) {
        collected->EnQueue(caught);
    }
}

void Box::SpawnText(const std::string& text) {
    if (!FloatingTextTemplate) {
        return;
    }
    engine::Transform& self = GetTransform();
    engine::GameObject& floating = engine::Instantiate(FloatingTextTemplate, self.Position(), &self);
    floating.GetTransform().SetLocalPosition({1.5f, 1.5f, 0.0f});
    if (auto* worldText = floating.GetComponentInChildren<engine::WorldText>()) {
        worldText->text = text;
    }
}

void Box::CheckMissionComplete() {
    GameManager* manager = GameManager::Instance();
    MissionsManager* missions = MissionsManager::Instance();
    if (manager == nullptr || missions == nullptr) {
        return;
    }
    const Mission* current = missions->GetCurrentMission();
    // A mission can arrive here already completed, for example by the full stacks counted in
    // ChestButton. The rule test is then skipped, but the payment below still runs.
    if (!manager->IsMissionCompleted && current != nullptr &&
        MissionsManager::IsTestedAtRunEnd(current->MissionID())) {
        const ScoreManager* scores = ScoreManager::Instance();
        const CharacterController* character = CharacterController::Instance();
        // Missing objects give neutral values to the rule: score 0, an empty name, and -1 for a
        // last life not yet lost to a bomb.
        const int64_t score = scores != nullptr ? scores->Score() : 0;
        const std::string name = character != nullptr ? character->CharacterName() : std::string();
        const int64_t firstLifeGoneAt = character != nullptr ? character->FirstLifeGoneAt() : -1;
        if (MissionsManager::RuleHolds(current->MissionID(), score, name, firstLifeGoneAt)) {
            manager->IsMissionCompleted = true;
            missions->CompleteCurrentMission();
        }
    }
    if (!manager->IsMissionCompleted) {
        return;
    }
    // A continued run that ends again finds its reward already paid: nothing is paid or shown twice.
    const std::optional<int64_t> reward = missions->PayCompletedMission();
    if (!reward) {
        return;
    }
    // The reward is paid by now; without a panel only the announcement is lost.
    if (GameOverPanel* panel = GameOverPanel::Instance.Get()) {
        panel->SetMissionCompleteText(MissionsManager::RewardMessage(*reward));
        panel->ShowMissionCompletePanel();
    }
}

} // namespace game

#pragma once
// The pieces of a small hand-built level that the game tests share: a dormant game manager, the
// score display, a character and a spawner that never drops. Each test puts together only the
// pieces its rules talk to, in its own scene builder.

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Template.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/FloatingText.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/scenes/LevelDefinition.hpp"

#include <memory>
#include <optional>
#include <string>

namespace game::test {

/// A body that gravity leaves alone: only the test and the character's own moves push it.
inline engine::BodyDef Weightless() {
    engine::BodyDef def;
    def.gravityScale = 0.0f;
    return def;
}

/// A game manager that stays inactive, so its start-up (which opens the main menu) never runs;
/// it is the manager every Instance() call finds.
inline GameManager& AddDormantGameManager(engine::Scene& scene) {
    engine::GameObject& object = scene.CreateObject("GameManager");
    object.SetActive(false);
    GameManager& manager = object.AddComponent<GameManager>();
    manager.levels = LevelEntries();
    GameManager::SetInstance(&manager);
    return manager;
}

/// What a score display shows besides the score and load labels.
struct ScoreDisplayParts {
    int hearts = 3;          ///< heart objects, all shown
    bool speedText = false;  ///< the speed label
    bool weightMask = false; ///< the load bar's fill image
};

/// A score display ("Score") with its score and load labels and the parts asked for.
inline ScoreManager& AddScoreDisplay(engine::Scene& scene, const ScoreDisplayParts& parts = {}) {
    ScoreManager& scores = scene.CreateObject("Score").AddComponent<ScoreManager>();
    for (int i = 0; i < parts.hearts; ++i) {
        scores.Hearts.emplace_back(&scene.CreateObject("Heart" + std::to_string(i)));
    }
    scores.ScoreText = &scene.CreateObject("ScoreText").AddComponent<engine::Label>();
    if (parts.speedText) {
        scores.SpeedText = &scene.CreateObject("SpeedText").AddComponent<engine::Label>();
    }
    scores.WeightText = &scene.CreateObject("WeightText").AddComponent<engine::Label>();
    if (parts.weightMask) {
        scores.WeightMask = &scene.CreateObject("WeightMask").AddComponent<engine::Image>();
    }
    return scores;
}

/// A score display with `hearts` hearts and its score and load labels.
inline ScoreManager& AddScoreDisplay(engine::Scene& scene, int hearts) {
    ScoreDisplayParts parts;
    parts.hearts = hearts;
    return AddScoreDisplay(scene, parts);
}

/// What a hand-built character is made of. The default is a weightless "Character" at the
/// origin with its body, the controller and the PlayerPosition child the stack hangs from.
struct CharacterParts {
    std::string name = "Character";                ///< chest zones know characters by this prefix
    std::string tag{};                             ///< "Player" where boxes must know it is hit
    engine::Vec3 at{};                             ///< world position
    engine::BodyDef body = Weightless();           ///< the character's body
    std::optional<engine::ColliderDef> collider{}; ///< a collider, when the test collides with it
    bool drawn = false;                            ///< a sprite and an animator for the looks
};

/// Makes `object` a character of `parts` (the object may still be outside any scene, as in a
/// template); answers its controller.
inline CharacterController& BuildCharacter(engine::GameObject& object, const CharacterParts& parts) {
    object.tag = parts.tag;
    object.GetTransform().SetPosition(parts.at);
    object.AddComponent<engine::Body>(parts.body);
    if (parts.collider) {
        object.AddComponent<engine::Collider>(*parts.collider);
    }
    if (parts.drawn) {
        object.AddComponent<engine::Sprite>();
        object.AddComponent<engine::Animator>();
    }
    CharacterController& character = object.AddComponent<CharacterController>();
    character.PlayerPosition = &object.CreateChild("PlayerPosition");
    return character;
}

/// A character of `parts` in `scene`.
inline CharacterController& AddCharacter(engine::Scene& scene, const CharacterParts& parts = {}) {
    return BuildCharacter(scene.CreateObject(parts.name), parts);
}

/// An object spawner ("Spawner") whose interval is so long that it never drops in a test; the
/// tests drop their own objects.
inline ObjectSpawner& AddIdleSpawner(engine::Scene& scene) {
    ObjectSpawner& spawner = scene.CreateObject("Spawner").AddComponent<ObjectSpawner>();
    spawner.SpawnTimer = 1.0e6f;
    return spawner;
}

/// A plain floating-text template: a text, a weightless body and the rising behaviour.
inline engine::Template PlainFloatingText() {
    return [] {
        auto text = std::make_unique<engine::GameObject>("FloatingText");
        text->AddComponent<engine::WorldText>();
        text->AddComponent<engine::Body>(Weightless());
        text->AddComponent<FloatingText>();
        return text;
    };
}

} // namespace game::test

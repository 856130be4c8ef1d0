#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Template.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace game {

class CharacterController;

/// The roster of character templates and the player's choice (kept under "currentCharacter"); places
/// the chosen character into a freshly loaded level. Survives scene loads; one for the whole program.
class CharacterSpawner final : public engine::Component {
public:
    /// Preferences key of the chosen character's index.
    static constexpr const char* CurrentCharacterString = "currentCharacter";

    /// The live spawner, or null (cached).
    static CharacterSpawner* Instance();
    /// Replaces the cached spawner.
    static void SetInstance(CharacterSpawner* spawner);

    /// The playable characters; a character's number is its index. Each carries a CharacterController.
    std::vector<engine::Template> characters;
    float posX = 0.0f;            ///< horizontal world position of the placed character
    float posY = -1.6f;           ///< vertical world position of the placed character
    int32_t currentCharacter = 0; ///< index of the chosen character; a bad one places character 0

    /// Marks its object to survive scene loads.
    void OnCreated() override;

    /// Places a new character from the chosen template at (posX, posY) in the active scene.
    void SpawnCharacter();
    /// The stored choice (stores the one in memory when absent); a stored bad index reads as 0.
    int32_t CurrentCharacter();
    /// Chooses a character and stores the choice; an index outside the roster is refused.
    void SetCurrentCharacter(int32_t index);
    /// The controller of a template itself (never a live character), for the menu's bars. Owned here;
    /// a bad id answers character 0's, an empty roster null.
    CharacterController* GetCharacterController(int32_t id);

private:
    bool IsValid(int32_t index) const;
    int32_t UsableIndex(int32_t index, const char* what) const;

    // One detached, never-live copy per template, built on first use, so the menu can read
    // capacities and speeds without a run going on.
    std::vector<std::unique_ptr<engine::GameObject>> prototypes;
};

} // namespace game

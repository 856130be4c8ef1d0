/*
 * Keeps the player's character choice in step between memory and the preferences, and turns it
 * into objects. SpawnCharacter() works from the index in memory alone, so a choice stored in an
 * earlier session counts only after CurrentCharacter() has loaded it. SetCurrentCharacter()
 * updates both places at once. GetCharacterController() stays apart from the choice and answers
 * from its own cache of template copies.
 */
#include "game/character/CharacterSpawner.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/store/Preferences.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/Prefs.hpp"

#include <cstdio>

namespace game {

CharacterSpawner* CharacterSpawner::Instance() {
    return engine::Singleton<CharacterSpawner>::Get();
}

void CharacterSpawner::SetInstance(CharacterSpawner* spawner) {
    engine::Singleton<CharacterSpawner>::Set(spawner);
}

void CharacterSpawner::OnCreated() {
    KeepAcrossLoads();
}

bool CharacterSpawner::IsValid(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < characters.size();
}

// Callers rule out an empty roster first, since the fallback 0 is an index only when there is at
// least one character. With 3 characters, 2 comes back as 2, while 3 or -1 gives 0.
int32_t CharacterSpawner::UsableIndex(int32_t index, const char* what) const {
    if (IsValid(index)) {
        return index;
    }
    std::fprintf(stderr, "cratefall: %s %d is not in the roster of %zu characters; using character 0\n", what,
                 static_cast<int>(index), characters.size());
    return 0;
}

void CharacterSpawner::SpawnCharacter() {
    if (characters.empty()) {
        std::fprintf(stderr, "cratefall: no character templates; no character placed\n");
        return;
    }
    const engine::Template& chosen =
        characters[static_cast<size_t>(UsableIndex(currentCharacter, "character"))];
    if (!chosen) {
        std::fprintf(stderr, "cratefall: character template %d is empty; no character placed\n",
                     static_cast<int>(currentCharacter));
        return;
    }
    engine::Instantiate(chosen, {posX, posY, 0.0f});
}

int32_t CharacterSpawner::CurrentCharacter() {
    engine::Preferences& prefs = Prefs();
    if (!prefs.HasKey(CurrentCharacterString)) {
        prefs.TrySetInt(CurrentCharacterString, currentCharacter);
        return currentCharacter;
    }
    currentCharacter = prefs.GetInt(CurrentCharacterString, 0);
    // A damaged or older save may name a character the roster no longer has.
    if (!characters.empty() && !IsValid(currentCharacter)) {
        // Writing the replacement back lets later calls read a valid index instead of warning
        // again.
        currentCharacter = UsableIndex(currentCharacter, "stored character");
        prefs.TrySetInt(CurrentCharacterString, currentCharacter);
    }
    return currentCharacter;
}

void CharacterSpawner::SetCurrentCharacter(int32_t index) {
    // An empty roster offers nothing to check against, so the index is then stored unchecked.
    if (!characters.empty() && !IsValid(index)) {
        std::fprintf(stderr,
                     "cratefall: character %d is not in the roster of %zu characters; choice unchanged\n",
                     static_cast<int>(index), characters.size());
        return;
    }
    currentCharacter = index;
    Prefs().TrySetInt(CurrentCharacterString, index);
}

CharacterController* CharacterSpawner::GetCharacterController(int32_t id) {
    if (characters.empty()) {
        return nullptr;
    }
    // A changed roster size drops all copies, which ends the life of controllers handed out
    // before; callers should fetch them again.
    if (prototypes.size() != characters.size()) {
        prototypes.clear();
        prototypes.resize(characters.size());
    }
    const auto index = static_cast<size_t>(UsableIndex(id, "character"));
    // An empty template leaves its slot null, so the answer is null and the next call tries again.
    if (!prototypes[index] && characters[index]) {
        prototypes[index] = characters[index]();
    }
    return prototypes[index] ? prototypes[index]->GetComponent<CharacterController>() : nullptr;
}

} // namespace game

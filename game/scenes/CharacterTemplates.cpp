#include "engine/Animator.hpp"
#include "engine/Body.hpp"
#include "engine/Collider.hpp"
#include "engine/Sprite.hpp"
#include "game/character/CharacterController.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <string>

namespace game {

namespace {

struct CharacterLook {
    const char* name;   ///< the character's name; missions look for words in it
    const char* art;    ///< art file stem: art/char_<art>_<pose>.svg
    float maxSpeed;     ///< units per second, 2..5
    int32_t liftCapacity;
};

// The art is 100x130 with the feet on the bottom edge; in local units it is 5 x 6.5 with the
// object's origin 4.67 units above the feet, so the first carried crate (4.5 up) rests on the hands.
constexpr float ArtWidth = layout::CharacterArtWidth;
constexpr float ArtHeight = 6.5f;
constexpr float FeetBelowOrigin = 4.67f;

std::string Pose(const CharacterLook& look, const char* pose) {
    return std::string("art/char_") + look.art + "_" + pose + ".svg";
}

void AddAnimations(engine::Animator& anim, const CharacterLook& look) {
    anim.states = {
        {"Idle", {Pose(look, "idle")}, 1.0f, true, {}},
        {"Blink", {Pose(look, "blink")}, 0.18f, false, {}},
        {"Walk", {Pose(look, "walk1"), Pose(look, "walk2")}, 0.14f, true, {}},
        {"Carry", {Pose(look, "carry")}, 1.0f, true, {}},
        {"CarryWalk", {Pose(look, "carry_walk1"), Pose(look, "carry_walk2")}, 0.14f, true, {}},
    };
    using C = engine::AnimCondition;
    anim.transitions = {
        {"", "CarryWalk", {C{"Walk", true}, C{"HasObject", true}}, "", false},
        {"", "Walk", {C{"Walk", true}, C{"HasObject", false}}, "", false},
        {"", "Carry", {C{"Walk", false}, C{"HasObject", true}}, "", false},
        {"Idle", "Blink", {C{"Blink", true, true}, C{"Walk", false}, C{"HasObject", false}}, "", false},
        {"Blink", "Idle", {}, "", true},
        {"Walk", "Idle", {C{"Walk", false}, C{"HasObject", false}}, "", false},
        {"Carry", "Idle", {C{"Walk", false}, C{"HasObject", false}}, "", false},
        {"CarryWalk", "Idle", {C{"Walk", false}, C{"HasObject", false}}, "", false},
    };
}

engine::Template MakeCharacter(CharacterLook look) {
    return [look]() {
        auto o = std::make_unique<engine::GameObject>(std::string(names::Character) + " " + look.name);
        o->tag = tags::Player;
        o->GetTransform().SetLocalScale({layout::ObjectScale, layout::ObjectScale, 1.0f});

        auto& sprite = o->AddComponent<engine::Sprite>(Pose(look, "idle"), engine::Vec2{ArtWidth, ArtHeight},
                                                      "Character", 0);
        sprite.pivot = {0.5f, FeetBelowOrigin / ArtHeight};

        engine::BodyDef body;
        body.type = engine::BodyType::Dynamic;
        body.gravityScale = 0.0f;
        body.linearDamping = 16.0f;
        body.stopBelowSpeed = 0.05f;
        body.lockY = true;
        o->AddComponent<engine::Body>(body);

        // A solid body, so the side walls stop the character; falling objects meet it as triggers.
        engine::ColliderDef collider;
        collider.size = {layout::CharacterBodyWidth, 5.6f};
        collider.offset = {0.0f, -FeetBelowOrigin + 2.9f};
        collider.isTrigger = false;
        o->AddComponent<engine::Collider>(collider);

        AddAnimations(o->AddComponent<engine::Animator>(), look);

        engine::GameObject& stack = o->CreateChild("Stack");
        auto& controller = o->AddComponent<CharacterController>();
        controller.characterName = look.name;
        controller.acceleration = 120.0f;
        controller.maxSpeed = look.maxSpeed;
        controller.LiftCapacity = look.liftCapacity;
        controller.PlayerPosition = &stack;
        return o;
    };
}

} // namespace

namespace {

struct RosterLine {
    CharacterLook look;
    int64_t price; ///< gold to unlock; the first two are free
};

// Sleepy keeps the tuning the level's fairness was measured with. Prices rise so that the mission
// rewards pay for the next one every few runs.
const RosterLine Roster[] = {
    {{"Sleepy", "sleepy", 4.0f, 10}, 0},  {{"Penguin", "penguin", 4.5f, 8}, 0},
    {{"Robot", "robot", 4.25f, 10}, 600}, {{"Rocket", "rocket", 5.0f, 9}, 900},
    {{"Foxy", "foxy", 4.75f, 8}, 1200},   {{"Bunny", "bunny", 5.0f, 6}, 1600},
    {{"Owl", "owl", 3.5f, 10}, 2000},     {{"Dragon", "dragon", 4.5f, 10}, 2500},
};

} // namespace

std::vector<engine::Template> CharacterRoster() {
    std::vector<engine::Template> roster;
    for (const RosterLine& line : Roster) {
        roster.push_back(MakeCharacter(line.look));
    }
    return roster;
}

std::vector<RosterCard> RosterCards() {
    std::vector<RosterCard> cards;
    for (const RosterLine& line : Roster) {
        cards.push_back({line.look.name, line.look.art, line.price});
    }
    return cards;
}

} // namespace game

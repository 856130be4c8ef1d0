#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Sprite.hpp"
#include "game/character/CharacterController.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <string>
#include <utility>
#include <vector>

namespace game {

namespace {

struct CharacterLook {
    const char* name; ///< the character's name; missions look for words in it
    const char* art;  ///< art file stem: art/char_<art>_<pose>.svg
    float maxSpeed;   ///< units per second, 2..5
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

// The flag is set, is clear, or was set at some moment since the last update.
engine::AnimCondition Is(const char* flag) {
    return {.flag = flag, .value = true, .risen = false};
}
engine::AnimCondition Not(const char* flag) {
    return {.flag = flag, .value = false, .risen = false};
}
engine::AnimCondition Rose(const char* flag) {
    return {.flag = flag, .value = true, .risen = true};
}

engine::AnimState Looped(const char* name, std::vector<std::string> frames, float frameSeconds) {
    return {
        .name = name, .frames = std::move(frames), .frameSeconds = frameSeconds, .loop = true, .keys = {}};
}

engine::AnimTransition When(const char* from, const char* to, std::vector<engine::AnimCondition> conditions) {
    return {.from = from, .to = to, .conditions = std::move(conditions), .trigger = "", .afterEnd = false};
}

void AddAnimations(engine::Animator& anim, const CharacterLook& look) {
    anim.states = {
        Looped("Idle", {Pose(look, "idle")}, 1.0f),
        {.name = "Blink", .frames = {Pose(look, "blink")}, .frameSeconds = 0.18f, .loop = false, .keys = {}},
        Looped("Walk", {Pose(look, "walk1"), Pose(look, "walk2")}, 0.14f),
        Looped("Carry", {Pose(look, "carry")}, 1.0f),
        Looped("CarryWalk", {Pose(look, "carry_walk1"), Pose(look, "carry_walk2")}, 0.14f),
    };
    // From "" means from any state.
    anim.transitions = {
        When("", "CarryWalk", {Is("Walk"), Is("HasObject")}),
        When("", "Walk", {Is("Walk"), Not("HasObject")}),
        When("", "Carry", {Not("Walk"), Is("HasObject")}),
        When("Idle", "Blink", {Rose("Blink"), Not("Walk"), Not("HasObject")}),
        {.from = "Blink", .to = "Idle", .conditions = {}, .trigger = "", .afterEnd = true},
        When("Walk", "Idle", {Not("Walk"), Not("HasObject")}),
        When("Carry", "Idle", {Not("Walk"), Not("HasObject")}),
        When("CarryWalk", "Idle", {Not("Walk"), Not("HasObject")}),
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
        // With the damping this stops a character at top speed within about 0.07 s of the release.
        controller.brakeDeceleration = 40.0f;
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

// Sleepy keeps the tuning the level's fairness was measured with. Every price buys more than anything
// cheaper: no character is slower and weaker than one that costs less (the roster test holds this).
// Prices rise so that the mission rewards pay for the next one every few runs.
const RosterLine Roster[] = {
    {.look = {.name = engine::TrLater("Sleepy"), .art = "sleepy", .maxSpeed = 4.0f, .liftCapacity = 10},
     .price = 0},
    {.look = {.name = engine::TrLater("Penguin"), .art = "penguin", .maxSpeed = 4.5f, .liftCapacity = 8},
     .price = 0},
    {.look = {.name = engine::TrLater("Robot"), .art = "robot", .maxSpeed = 4.25f, .liftCapacity = 10},
     .price = 600},
    {.look = {.name = engine::TrLater("Rocket"), .art = "rocket", .maxSpeed = 5.0f, .liftCapacity = 8},
     .price = 900},
    {.look = {.name = engine::TrLater("Foxy"), .art = "foxy", .maxSpeed = 4.5f, .liftCapacity = 10},
     .price = 1200},
    {.look = {.name = engine::TrLater("Bunny"), .art = "bunny", .maxSpeed = 5.0f, .liftCapacity = 9},
     .price = 1600},
    {.look = {.name = engine::TrLater("Owl"), .art = "owl", .maxSpeed = 4.75f, .liftCapacity = 10},
     .price = 2000},
    {.look = {.name = engine::TrLater("Dragon"), .art = "dragon", .maxSpeed = 5.0f, .liftCapacity = 10},
     .price = 2500},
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

/*
 * Builds the templates for the objects that drop during a run (crate, bomb and bonus) and for the
 * floating text they carry. Falling makes the three alike: a sprite, a dynamic body, a trigger
 * collider, a Box and a hidden explosion child, differing in name, tag, art and collider. A
 * template is a function that makes a fresh object at each call, but its art is chosen earlier,
 * when the template itself is made.
 */
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldText.hpp"
#include "game/flow/Settings.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/FloatingText.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/scenes/SceneBuilders.hpp"

namespace game {

namespace {

// Falling objects are 4.5 local units across, like the spacing of the carried stack.
constexpr float ObjectSize = 4.5f;
// A little gravity on top of the spawner's push makes drops accelerate: easy to judge, never floaty.
constexpr float FallGravityScale = 0.015f;

void AddExplosion(engine::GameObject& o) {
    engine::GameObject& boom = o.CreateChild("Explosion");
    boom.AddComponent<engine::Sprite>("art/explosion.svg", engine::Vec2{ObjectSize * 1.6f, ObjectSize * 1.6f},
                                      "Effects", 0);
    auto& pop = boom.AddComponent<engine::Animator>();
    engine::AnimState burst{.name = "Burst", .frames = {}, .frameSeconds = 0.15f, .loop = false, .keys = {}};
    // A pop that grows past its size, settles, then swells out as it fades.
    const auto key = [](float time, float scale, float opacity) {
        return engine::AnimKey{.time = time,
                               .localPosition = std::nullopt,
                               .localScale = engine::Vec3{scale, scale, 1.0f},
                               .opacity = opacity};
    };
    // On the 7.2 unit sprite the burst starts at 2.88, peaks at 8.28 after 0.12 s, is back at 7.2
    // by 0.5 s and ends at 9.36, fully transparent, at 1.2 s.
    burst.keys = {key(0.0f, 0.4f, 1.0f), key(0.12f, 1.15f, 1.0f), key(0.5f, 1.0f, 0.9f),
                  key(1.2f, 1.3f, 0.0f)};
    // The list copies burst, so its keys must be filled in before this.
    pop.states = {burst};
    boom.SetActive(false);
}

engine::Template Falling(std::string_view name, std::string_view tag, const char* image,
                         engine::ColliderDef collider) {
    // The captures copy the string views and the image pointer, not their characters, so callers
    // must pass text that outlives the template, such as constants.
    return [=] {
        auto o = std::make_unique<engine::GameObject>(std::string(name));
        o->tag = tag;
        o->GetTransform().SetLocalScale({layout::ObjectScale, layout::ObjectScale, 1.0f});
        o->AddComponent<engine::Sprite>(image, engine::Vec2{ObjectSize, ObjectSize}, "Default", 0);
        engine::BodyDef body;
        body.type = engine::BodyType::Dynamic;
        body.gravityScale = FallGravityScale;
        o->AddComponent<engine::Body>(body);
        o->AddComponent<engine::Collider>(collider);
        o->AddComponent<Box>().FloatingTextTemplate = FloatingTextTemplate();
        AddExplosion(*o);
        return o;
    };
}

} // namespace

// The colour-safe look draws each object with a pattern of its own as well as its colours.
const char* CrateArt() {
    return Settings::ColourSafe() ? "art/crate_safe.svg" : "art/crate.svg";
}

const char* BombArt() {
    return Settings::ColourSafe() ? "art/bomb_safe.svg" : "art/bomb.svg";
}

const char* BonusArt() {
    return Settings::ColourSafe() ? "art/bonus_safe.svg" : "art/bonus.svg";
}

engine::Template FloatingTextTemplate() {
    return [] {
        auto o = std::make_unique<engine::GameObject>("FloatingText");
        auto& text = o->AddComponent<engine::WorldText>();
        text.height = 0.3f;
        text.ignoreScale = true;
        text.color = {1.0f, 0.93f, 0.35f, 1.0f};
        text.outline = {0.2f, 0.1f, 0.05f, 1.0f};
        engine::BodyDef body;
        body.type = engine::BodyType::Kinematic;
        body.gravityScale = 0.0f;
        o->AddComponent<engine::Body>(body);
        o->AddComponent<FloatingText>();
        return o;
    };
}

engine::Template NormalBoxTemplate() {
    // CrateArt runs now, not when a crate spawns: a later change of the colour-safe setting leaves
    // this template's art as it is. The box collider is 4.5 * 0.92 = 4.14 units, slightly inside
    // the art.
    return Falling(names::NormalBox, tags::NormalBox, CrateArt(),
                   {engine::ColliderShape::Box, {ObjectSize * 0.92f, ObjectSize * 0.92f}, {}, true, 0.0f});
}

engine::Template BombTemplate() {
    // The circle's size is 4.5 * 0.8 = 3.6 units, and its centre sits 0.3 below the middle of the
    // art.
    return Falling(
        tags::Bomb, tags::Bomb, BombArt(),
        {engine::ColliderShape::Circle, {ObjectSize * 0.8f, ObjectSize * 0.8f}, {0.0f, -0.3f}, true, 0.0f});
}

engine::Template BonusItemTemplate() {
    return Falling(names::Bonus, tags::Bonus, BonusArt(),
                   {engine::ColliderShape::Circle, {ObjectSize * 0.85f, ObjectSize * 0.85f}, {}, true, 0.0f});
}

} // namespace game

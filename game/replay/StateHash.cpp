/*
 * Boils the running game down to 32 bits, so that recorder and player can compare a frame without
 * storing its state. The loaded scenes are walked for active bodies, then the time scale and the
 * values of whichever managers exist are added, all through one running hash. The result depends
 * on the fields fed in and on their order, so changing either makes existing recordings diverge.
 */
#include "game/replay/StateHash.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <string>

namespace game {

namespace {

// FNV-1a over 64 bits: each byte is xored in before the multiply, so the order of the bytes
// counts.
class Fnv {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash = (hash ^ p[i]) * 0x100000001b3ULL;
        }
    }
    void U64(uint64_t v) { Bytes(&v, sizeof v); }
    // Exact bits, with no tolerance: 0.0 and -0.0 are fed in as different values, and so is the
    // smallest drift in a position.
    void F32(float v) { U64(engine::BitCast<uint32_t>(v)); }
    void Text(const std::string& s) {
        // The length keeps neighbouring texts apart: "ab" then "c" would otherwise feed the same
        // bytes as "a" then "bc".
        U64(s.size());
        Bytes(s.data(), s.size());
    }
    // Folds the upper half into the lower, so all 64 bits have a say in the short value.
    uint32_t Short() const { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

private:
    uint64_t hash = 0xcbf29ce484222325ULL;
};

// Bodies in scene order: the order is the scenes' own, the same in every run of the same inputs.
void AddBodies(Fnv& h, engine::GameObject& o) {
    // Returning here leaves out the whole subtree, children with bodies included.
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) {
        return;
    }
    if (const engine::Body* body = o.GetComponent<engine::Body>()) {
        const engine::Vec3 at = o.GetTransform().Position();
        const engine::Vec2 v = body->Velocity();
        h.Text(o.name);
        h.F32(at.x);
        h.F32(at.y);
        h.F32(v.x);
        h.F32(v.y);
    }
    for (engine::Transform* child : o.GetTransform().Children()) {
        AddBodies(h, child->Object());
    }
}

} // namespace

uint32_t StateHash::Now() {
    Fnv h;
    for (engine::Scene* scene : engine::Engine::Current().Scenes().Loaded()) {
        for (const auto& root : scene->Roots()) {
            AddBodies(h, *root);
        }
    }
    h.F32(engine::Time::TimeScale());
    // From here on, an absent object adds nothing, not even a zero, so its coming or going alters
    // what is hashed.
    if (const ScoreManager* score = ScoreManager::Instance()) {
        h.U64(static_cast<uint64_t>(score->Score()));
    }
    if (const CharacterController* c = CharacterController::Instance()) {
        h.U64(static_cast<uint64_t>(c->Lifes()));
        h.U64(static_cast<uint64_t>(c->GetTotalObjects()));
        h.F32(c->TopY());
        h.U64(static_cast<uint64_t>(c->FirstLifeGoneAt()));
    }
    if (const CollectedObjects* stack = CollectedObjects::Instance.Get()) {
        h.U64(static_cast<uint64_t>(stack->QueueSize()));
    }
    if (const ObjectSpawner* spawner = ObjectSpawner::Instance.Get()) {
        h.F32(spawner->speedFactor);
        h.U64(spawner->KeepSpawning ? 1 : 0);
        for (const bool done : spawner->ScoreUpdate) {
            h.U64(done ? 1 : 0);
        }
        h.U64(spawner->ObjectsInScene.size());
    }
    if (const GameManager* gm = GameManager::Instance()) {
        // Until the run's character starts, the state is what the run came from (the menu, or the game
        // over of the run before a Play Again), which nothing in the run reads.
        if (CharacterController::Instance() != nullptr) {
            h.Text(gm->GameState());
        }
        h.U64(static_cast<uint64_t>(gm->RewardedImpressionsShown));
    }
    return h.Short();
}

} // namespace game

#include "game/autoplay/AutoSight.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "game/ObjectNames.hpp"
#include "game/character/CharacterController.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/OffscreenMarkers.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/objects/ViewFraming.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

namespace game {

namespace {
constexpr float WallMargin = 0.34f; // how far the character keeps from a wall's face

// Shown on screen: drawn and not yet burst.
bool Showing(const engine::GameObject& o) {
    const auto* sprite = o.GetComponent<engine::Sprite>();
    const auto* collider = o.GetComponent<engine::Collider>();
    return o.ActiveInHierarchy() && sprite != nullptr && sprite->visible && collider != nullptr &&
           collider->Enabled();
}

float HeightOf(const engine::GameObject& o) {
    const auto* sprite = o.GetComponent<engine::Sprite>();
    return sprite != nullptr ? sprite->size.y * o.GetTransform().LossyScale().y : 0.3f;
}

// The highest carried object under the character, or null when it carries nothing.
const engine::GameObject* TopCarried(const engine::GameObject& o, const engine::GameObject* best) {
    for (engine::Transform* c : o.GetTransform().Children()) {
        const engine::GameObject& child = c->Object();
        if (child.IsDestroyed()) {
            continue;
        }
        if (AutoSight::IsFalling(child) && Showing(child) &&
            (best == nullptr || child.GetTransform().Position().y > best->GetTransform().Position().y)) {
            best = &child;
        }
        best = TopCarried(child, best);
    }
    return best;
}

// Where a wall's collider faces the middle of the level: its side towards `inwards` (+1 right).
float FaceOf(const engine::GameObject& wall, float inwards) {
    const auto* collider = wall.GetComponent<engine::Collider>();
    const float scale = wall.GetTransform().LossyScale().x;
    const float centre = wall.GetTransform().Position().x;
    if (collider == nullptr) {
        return centre;
    }
    return centre + (collider->Def().offset.x + inwards * 0.5f * collider->Def().size.x) * scale;
}

// "3/10" on the load display.
bool ReadLoad(const std::string& text, int& load, int& capacity) {
    return std::sscanf(text.c_str(), "%d/%d", &load, &capacity) == 2 && capacity > 0;
}
} // namespace

engine::GameObject* AutoSight::FindControl(std::string_view name) {
    engine::Scene* scene = engine::Engine::Current().Scenes().Active();
    if (scene == nullptr) {
        return nullptr;
    }
    for (const auto& root : scene->Roots()) {
        if (engine::GameObject* hit = root->FindInSubtree(name)) {
            return hit->ActiveInHierarchy() ? hit : nullptr;
        }
    }
    return nullptr;
}

bool AutoSight::IsFalling(const engine::GameObject& o) {
    return o.CompareTag(tags::NormalBox) || o.CompareTag(tags::Bomb) || o.CompareTag(tags::Bonus);
}

void AutoSight::NewRun() {
    cruise = 0.0f;
    watched.clear();
}

bool AutoSight::Look(AutoPlanner::Snapshot& out, bool walking) {
    CharacterController* me = CharacterController::Instance();
    engine::Scene* scene = engine::Engine::Current().Scenes().Active();
    const engine::Camera* camera = engine::Camera::Main();
    if (me == nullptr || scene == nullptr || camera == nullptr) {
        return false;
    }
    AutoPlanner::Snapshot v;
    const engine::GameObject& body = me->Object();
    v.x = body.GetTransform().Position().x;
    v.y = body.GetTransform().Position().y;
    if (const auto* b = body.GetComponent<engine::Body>()) {
        v.vx = b->Velocity().x;
    }
    LearnWalk(*me, walking, v);
    ReadPlaces(*scene, v);
    ReadControls(v);
    ReadHud(*me, v);
    ReadStackTop(body, v);
    WatchFalling(*scene, *camera, body, v);
    out = std::move(v);
    return true;
}

// Learns the walking speed from the character's own motion while a button is held.
void AutoSight::LearnWalk(const CharacterController& me, bool walking, AutoPlanner::Snapshot& v) {
    const float dt = engine::Time::DeltaTime();
    if (walking && dt > 0.0f) {
        const float seen = std::abs(v.x - lastX) / dt;
        if (seen > 0.5f) {
            cruise = cruise <= 0.0f ? seen : 0.95f * cruise + 0.05f * seen;
        }
    }
    lastX = v.x;
    v.cruise = cruise > 0.0f ? cruise : 0.8f * me.GetMaxSpeed(); // the menu's speed bar
}

// The level's places: the chest, the walls the character walks between and the spawn line.
void AutoSight::ReadPlaces(const engine::Scene& scene, AutoPlanner::Snapshot& v) {
    for (const auto& root : scene.Roots()) {
        if (root->name == places::Chest) {
            v.chestX = root->GetTransform().Position().x;
        } else if (root->name == places::WallLeft) {
            v.minX = FaceOf(*root, 1.0f) + WallMargin;
        } else if (root->name == places::WallRight) {
            v.maxX = FaceOf(*root, -1.0f) - WallMargin;
        }
    }
    if (const ObjectSpawner* spawner = ObjectSpawner::Instance.Get()) {
        v.dropLeft = spawner->LeftX;
        v.dropRight = spawner->RightX;
    }
}

// Whether the deposit button is lit, and whether a deposit is still flying into the chest.
void AutoSight::ReadControls(AutoPlanner::Snapshot& v) {
    if (engine::GameObject* deposit = FindControl(ui::DepositButton)) {
        const auto* button = deposit->GetComponent<engine::Button>();
        v.depositLit = button != nullptr && button->interactable;
    }
    if (engine::GameObject* grid = FindControl(ui::DepositGrid)) {
        v.flying = !grid->GetTransform().Children().empty();
    }
}

// The HUD: load and hearts, as the player reads them.
void AutoSight::ReadHud(const CharacterController& me, AutoPlanner::Snapshot& v) {
    v.capacity = me.GetLiftCapacity();
    v.load = me.GetTotalObjects();
    v.lives = me.Lifes();
    if (ScoreManager* hud = ScoreManager::Instance()) {
        if (const engine::Label* weight = hud->WeightText.Get()) {
            ReadLoad(weight->text, v.load, v.capacity);
        }
        if (!hud->Hearts.empty()) {
            v.lives = static_cast<int>(std::count_if(hud->Hearts.begin(), hud->Hearts.end(),
                                                     [](const auto& h) { return h && h->ActiveSelf(); }));
        }
    }
}

// Where the next catch happens: on the character's head, or on the top carried object.
void AutoSight::ReadStackTop(const engine::GameObject& body, AutoPlanner::Snapshot& v) {
    if (const engine::GameObject* top = TopCarried(body, nullptr)) {
        v.layer = HeightOf(*top);
        v.stackTop = top->GetTransform().Position().y + 0.92f * v.layer;
    } else {
        v.stackTop = v.y + 0.08f + 0.46f * v.layer;
    }
}

// The falling objects in sight, and how they speed up as they fall. The picture is the one the
// player has: where the level's framing puts it for the character and its stack, never the design
// view the world is laid out in.
void AutoSight::WatchFalling(const engine::Scene& scene, const engine::Camera& camera,
                             const engine::GameObject& body, AutoPlanner::Snapshot& v) {
    ViewFraming::Picture shown;
    if (const auto* framing = camera.Object().GetComponent<ViewFraming>()) {
        shown = framing->PictureFor(WindowWidth, WindowHeight, v.x, ViewFraming::StackTop(body, false));
    } else {
        const engine::Vec3 eye = camera.GetTransform().Position();
        shown = {{eye.x, eye.y}, camera.ShownHalfSize(camera.ViewportFor(WindowWidth, WindowHeight))};
    }
    const auto* markers = camera.Object().GetComponent<OffscreenMarkers>();
    const double now = engine::Time::GameTime();
    float pulls = 0.0f;
    int pullCount = 0;
    std::erase_if(watched, [](const Watch& w) { return !w.object; });
    for (const auto& root : scene.Roots()) {
        engine::GameObject& o = *root;
        const auto* b = o.GetComponent<engine::Body>();
        if (!IsFalling(o) || b == nullptr || o.IsDestroyed() || !Showing(o)) {
            continue;
        }
        const engine::Vec3 p = o.GetTransform().Position();
        const float h = 0.5f * HeightOf(o);
        const bool inPicture = std::abs(p.x - shown.centre.x) <= shown.half.x + h &&
                               std::abs(p.y - shown.centre.y) <= shown.half.y + h;
        std::optional<engine::Vec2> marker;
        if (!inPicture && markers != nullptr) {
            marker = markers->MarkerAt(shown.centre, shown.half, WindowWidth, WindowHeight, {p.x, p.y});
        }
        if (!inPicture && !marker) {
            continue; // not in sight
        }
        AutoPlanner::Drop s;
        s.object = &o;
        s.bomb = o.CompareTag(tags::Bomb);
        s.bonus = o.CompareTag(tags::Bonus);
        s.x = p.x;
        s.y = p.y;
        s.fallSpeed = std::max(0.0f, -b->Velocity().y);
        if (marker) {
            // Only its marker shows: beside the picture at its edge and at its height (while that is
            // in the picture), above it at its place along the top; a marker held still tells no speed.
            const bool above = std::abs(p.x - shown.centre.x) <= shown.half.x;
            s.x = marker->x;
            // A marker along the top says only that it is still above: it is taken to come in
            // at the top edge, which it has not yet reached.
            s.y = above ? shown.centre.y + shown.half.y : marker->y;
            s.fallSpeed = !above && std::abs(marker->y - p.y) < 1e-4f ? s.fallSpeed : 0.0f;
            s.marked = true;
        }

        auto w = std::find_if(watched.begin(), watched.end(),
                              [&](const Watch& x) { return x.object == s.object; });
        if (w == watched.end()) {
            watched.push_back({s.object, now, -1.0, 0.0f});
            w = std::prev(watched.end());
        }
        const double inSight = now - w->firstSeen;
        // A marker's motion tells nothing of the speed-up: that is learned in the picture only.
        if (!s.marked) {
            if (w->speedSince < 0.0) {
                w->speedSince = now;
                w->firstSpeed = s.fallSpeed;
            } else if (now - w->speedSince > 0.3) {
                pulls += (s.fallSpeed - w->firstSpeed) / static_cast<float>(now - w->speedSince);
                ++pullCount;
            }
        }
        if (reaction <= 0.0 || inSight >= reaction) {
            v.falling.push_back(s); // noticed
        }
    }
    if (pullCount > 0) {
        pull = std::max(0.0f, 0.9f * pull + 0.1f * (pulls / static_cast<float>(pullCount)));
    }
    v.pull = pull;
}

} // namespace game

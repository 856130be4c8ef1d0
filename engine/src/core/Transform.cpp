/*
 * Keeps a tree of positions and scales in which each node stores only local values and works out
 * world values by walking up its parents. Every local change stamps the node from one shared
 * counter, so comparing Version results shows whether anything up the chain changed. SetParent
 * moves the owning pointer of the object together with the links of the tree.
 */
#include "engine/core/Transform.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include <algorithm>

namespace engine {

namespace {
// One counter for all transforms: a chain's version is the newest change anywhere up the chain.
unsigned nextVersion = 1;

float SafeDiv(float a, float b) {
    // An axis the parent has scaled to 0 has no inverse, so the local value becomes 0 instead of
    // infinity or NaN.
    return b == 0.0f ? 0.0f : a / b;
}
} // namespace

void Transform::SetLocalPosition(Vec3 p) {
    localPosition = p;
    version = nextVersion++;
}

void Transform::SetLocalScale(Vec3 s) {
    localScale = s;
    version = nextVersion++;
}

Vec3 Transform::Position() const {
    if (parent == nullptr) {
        return localPosition;
    }
    return parent->Position() + Vec3::Scale(localPosition, parent->LossyScale());
}

void Transform::SetPosition(Vec3 p) {
    if (parent == nullptr) {
        SetLocalPosition(p);
        return;
    }
    const Vec3 origin = parent->Position();
    const Vec3 scale = parent->LossyScale();
    // The inverse of Position: with the parent at x 4 and scale 2, world x 10 is stored as (10 -
    // 4) / 2 = 3.
    SetLocalPosition({SafeDiv(p.x - origin.x, scale.x), SafeDiv(p.y - origin.y, scale.y),
                      SafeDiv(p.z - origin.z, scale.z)});
}

Vec3 Transform::LossyScale() const {
    if (parent == nullptr) {
        return localScale;
    }
    return Vec3::Scale(parent->LossyScale(), localScale);
}

unsigned Transform::Version() const {
    unsigned v = version;
    for (const Transform* t = parent; t != nullptr; t = t->parent) {
        // With own version 5 and a parent changed at 9 the answer is 9, so children need no update
        // when a parent moves.
        v = std::max(v, t->version);
    }
    return v;
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : children) {
        if (c->owner.name == name) {
            return c;
        }
    }
    return nullptr;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent) {
        return;
    }
    for (const Transform* t = newParent; t != nullptr; t = t->parent) {
        if (t == this) {
            return; // would make a cycle
        }
    }
    // World values and activity must be read while the old parent is still linked.
    const Vec3 worldPos = Position();
    const Vec3 worldScale = LossyScale();
    const bool wasActive = owner.ActiveInHierarchy();
    Scene* homeScene = owner.GetScene();

    // Take the object out of its current owner.
    std::unique_ptr<GameObject> self;
    if (parent != nullptr) {
        self = parent->owner.TakeChild(&owner);
    } else if (homeScene != nullptr) {
        self = homeScene->Take(&owner);
    }
    // From here on self alone owns the object until a new owner takes it.
    if (!self) {
        return; // a detached root cannot be re-parented by itself
    }

    GameObject::NoteHierarchyChange();
    if (newParent != nullptr) {
        parent = newParent;
        newParent->children.push_back(this);
        newParent->owner.ownedChildren.push_back(std::move(self));
    } else {
        parent = nullptr;
        Scene* target = homeScene != nullptr ? homeScene : Engine::Current().Scenes().Active();
        target->roots.push_back(std::move(self));
        owner.scene = target;
    }
    if (keepWorld) {
        const Vec3 ps = parent != nullptr ? parent->LossyScale() : Vec3{1, 1, 1};
        localScale = {SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y), SafeDiv(worldScale.z, ps.z)};
        SetPosition(worldPos);
    }
    // A fresh number is higher than any in the old or new chain, so the move shows even when the
    // new parents have older versions.
    version = nextVersion++;

    const bool nowActive = owner.ActiveInHierarchy();
    // An object coming to life under a live parent goes through MakeLive instead of the activity
    // callback, so only one of the two runs.
    if (!owner.IsLive() && parent != nullptr && parent->owner.IsLive()) {
        owner.MakeLive();
    } else if (wasActive != nowActive) {
        owner.OnHierarchyActiveChanged(nowActive);
    }
    if (Engine::HasCurrent() && owner.IsLive()) {
        Engine::Current().Physics().ReattachColliders(owner);
    }
}

} // namespace engine

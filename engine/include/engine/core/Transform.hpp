#pragma once
// Position, local scale and parent of a scene object. 2D game: no rotation.

#include "engine/core/Math.hpp"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

/// The placement of one scene object. Owned by its GameObject; never created alone.
class Transform final {
public:
    /// The transform of `owner`, at the origin with scale 1 and no parent.
    explicit Transform(GameObject& owner) : owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    /// The scene object this transform belongs to.
    GameObject& Object() const { return owner; }

    /// Position relative to the parent, in the parent's (scaled) units.
    Vec3 LocalPosition() const { return localPosition; }
    /// Sets the position relative to the parent, in the parent's (scaled) units.
    void SetLocalPosition(Vec3 p);
    /// Scale relative to the parent (1 = unchanged; a negative x mirrors sprites).
    Vec3 LocalScale() const { return localScale; }
    /// Sets the scale relative to the parent; colliders below follow at the next fixed step.
    void SetLocalScale(Vec3 s);

    /// World position in world units (computed through the parents); what the logic reads.
    Vec3 Position() const;
    /// Moves the object so that its world position becomes `p` (world units); a body follows next step.
    void SetPosition(Vec3 p);
    /// World scale: the product of the local scales up the chain.
    Vec3 LossyScale() const;

    /// The parent transform, or null at the top level of a scene. Owned by the parent object.
    Transform* Parent() const { return parent; }
    /// Re-parents the object (null: top level of its scene). With `keepWorld` the world
    /// position and scale stay as they were; otherwise the local values stay.
    void SetParent(Transform* newParent, bool keepWorld = true);
    /// Direct children, in order; the list changes when children are added, re-parented or freed.
    const std::vector<Transform*>& Children() const { return children; }
    /// Finds a direct child by exact name, else null.
    Transform* Find(std::string_view name) const;

    /// Increases whenever this transform or an ancestor moves; used by physics to notice teleports.
    unsigned Version() const;

private:
    friend class GameObject;
    friend GameObject& Instantiate(const std::function<std::unique_ptr<GameObject>()>&, Vec3, Transform*);
    GameObject& owner;
    Vec3 localPosition;
    Vec3 localScale{1.0f, 1.0f, 1.0f};
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    unsigned version = 0;
};

} // namespace engine

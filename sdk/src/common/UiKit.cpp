/*
 * Builds a child object whose local position carries the offset, while its UiElement carries the
 * anchor and the size; depth stays at zero.
 */
#include "common/UiKit.hpp"

#include "engine/ui/UiElement.hpp"

namespace sdk::common {

engine::GameObject& Ui(engine::GameObject& parent, const char* name, engine::Vec2 anchor, engine::Vec2 offset,
                       engine::Vec2 size) {
    engine::GameObject& o = parent.CreateChild(name);
    o.GetTransform().SetLocalPosition({offset.x, offset.y, 0.0f});
    o.AddComponent<engine::UiElement>(anchor, size);
    return o;
}

} // namespace sdk::common

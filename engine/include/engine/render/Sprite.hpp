#pragma once
// A world-space image: an SVG asset drawn at its size in world units, scaled by the transform.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <string>

namespace engine {

/// A component; it is drawn where PhysicsWorld::DrawPosition places its object.
class Sprite final : public Component {
public:
    Sprite() = default;
    /// A sprite of `image` (asset path) at `size` local units, on a layer and at an order in it.
    Sprite(std::string image, Vec2 size, std::string layer = "Default", int order = 0)
        : image(std::move(image)), size(size), layer(std::move(layer)), order(order) {}

    std::string image;             ///< asset path below assets/, e.g. "art/crate.svg"; empty draws nothing
    Vec2 size{1.0f, 1.0f};         ///< width and height in local units at scale 1
    Vec2 pivot{0.5f, 0.5f};        ///< point of the image placed on the object's position (0,0 = bottom left)
    bool flipX = false;            ///< mirror horizontally
    bool visible = true;           ///< hidden sprites are not drawn
    Color color;                   ///< tint and opacity
    std::string layer = "Default"; ///< draw layer name (order of layers set on the renderer)
    int order = 0;                 ///< order within the layer; higher is drawn later (on top)
};

} // namespace engine

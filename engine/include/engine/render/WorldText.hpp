#pragma once
// A world-space text: glyphs drawn like sprites, centred on the object.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <string>

namespace engine {

/// A component; it is drawn where PhysicsWorld::DrawPosition places its object.
class WorldText final : public Component {
public:
    std::string text;              ///< UTF-8 text
    float height = 0.5f;           ///< glyph line height in local units (world units with ignoreScale)
    bool ignoreScale = false;      ///< keep `height` in world units whatever the parents' scale
    Color color;                   ///< fill colour
    Color outline{0, 0, 0, 1};     ///< outline colour (alpha 0: none)
    std::string layer = "Default"; ///< draw layer name
    int order = 0;                 ///< order within the layer; higher is drawn later (on top)
    bool visible = true;           ///< hidden texts are not drawn
};

} // namespace engine

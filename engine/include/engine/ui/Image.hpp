#pragma once
// A UI image with an optional fill amount (horizontal, vertical or radial).

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <string>

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial };
/// Where a horizontal or vertical fill starts: Start is the left or bottom edge, End the right or top.
enum class FillOrigin { Start, End };

class Image final : public Component {
public:
    Image() = default;
    explicit Image(std::string sprite) : sprite(std::move(sprite)) {}

    std::string sprite; ///< asset path below assets/; empty draws a plain rectangle of `color`
    Color color;        ///< tint and opacity
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f; ///< 0..1; horizontal fills from the left, vertical from the bottom
                             ///< (from the other edge with FillOrigin::End), radial clockwise from the top
    FillOrigin fillOrigin = FillOrigin::Start;
    bool preserveAspect = true; ///< fit the image inside the rectangle keeping its proportions
};

} // namespace engine

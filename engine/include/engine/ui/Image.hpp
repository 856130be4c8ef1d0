#pragma once
// A UI image with an optional fill amount (horizontal, vertical or radial).

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <string>

namespace engine {

/// How `fillAmount` cuts the image: not at all, from one side edge, from the bottom or top edge, or as a
/// pie slice.
enum class FillMethod { None, Horizontal, Vertical, Radial };
/// Where a horizontal or vertical fill starts: Start is the left or bottom edge, End the right or top.
enum class FillOrigin { Start, End };

/// A component drawn by its object's UiElement in its rectangle.
class Image final : public Component {
public:
    /// A plain white rectangle.
    Image() = default;
    /// An image of the asset `sprite` (path below assets/).
    explicit Image(std::string sprite) : sprite(std::move(sprite)) {}

    std::string sprite; ///< asset path below assets/; empty draws a plain rectangle of `color`
    Color color;        ///< tint and opacity
    FillMethod fill = FillMethod::None; ///< how fillAmount cuts the image
    float fillAmount = 1.0f;            ///< 0..1; horizontal fills from the left, vertical from the bottom
                             ///< (from the other edge with FillOrigin::End), radial clockwise from the top
    FillOrigin fillOrigin = FillOrigin::Start; ///< the edge a horizontal or vertical fill grows from
    bool preserveAspect = true;                ///< fit the image inside the rectangle keeping its proportions
    bool waitForPicture = true; ///< false: while its picture is first made (on a worker), frames are drawn
                                ///< without it instead of waiting; it shows once made
};

} // namespace engine

#pragma once
// A look at an SVG text before it is handed to the rasteriser.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// SDL_image's SVG loader leaks its parse result when it cannot make a picture of the text (garbage,
/// or a document without a size), so texts are checked here first and only drawable ones go on.
class SvgDocument final {
public:
    /// Why `text` cannot be drawn (not well-formed XML, a root other than <svg>, no positive size from
    /// width/height or viewBox), or nothing when it can.
    static std::optional<std::string> Problem(std::string_view text);
};

} // namespace engine

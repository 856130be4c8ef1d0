#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/SvgDocument.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// A look at an SVG text before it is handed to the rasteriser.

#include "engine/core/Math.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// SDL_image's SVG loader leaks its parse result when it cannot make a picture of the text (garbage,
/// or a document without a size), so texts are checked here first and only drawable ones go on.
/// Stateless: any thread.
class SvgDocument final {
public:
    /// Why `text` cannot be drawn (not well-formed XML, a root other than <svg>, no positive size from
    /// width/height or viewBox), or nothing when it can.
    static std::optional<std::string> Problem(std::string_view text);
    /// The size the <svg> root element states: its width and height (leading numbers, "64px" is 64)
    /// when both are positive, else the width and height of its viewBox; nothing when `text` cannot
    /// be drawn. Only the root is read, never a child element's size.
    static std::optional<Vec2> Size(std::string_view text);
};

} // namespace engine

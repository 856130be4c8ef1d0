#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/gameservice/ShownName.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// A player name as the service's screens show it: letters the game's font has no glyph for are
// spelled out in Latin letters (so 山田 reads "shan tian", not as two empty boxes), and the whole is
// fitted to the space it is given, smaller first and then cut with an ellipsis.

#include <string>
#include <string_view>

namespace sdk::gameservice {

/// Static helpers on the main thread (they measure with the engine's text metrics).
class ShownName final {
public:
    /// Static service only.
    ShownName() = delete;

    /// A caption that fits: its text and its font size.
    struct Fitted {
        std::string text;
        float fontSize = 0.0f;
    };

    /// `name` with every run of characters the font cannot draw transliterated to Latin letters;
    /// what is still not drawable becomes "?". A name the font draws whole comes back as it is.
    static std::string Readable(std::string_view name);
    /// `text` at `fontSize`, or smaller down to `smallest`, or at `smallest` cut to whole characters
    /// with an ellipsis: never wider than `width` (reference pixels, as the label draws it).
    static Fitted Fit(const std::string& text, float width, float fontSize, float smallest);
};

} // namespace sdk::gameservice

#pragma once
// Player names are typed by players: outside input. Every name the service stores or shows passes
// through here first.

#include <string>
#include <string_view>

namespace sdk::gameservice {

/// Static, stateless helpers: any thread.
class PlayerName final {
public:
    /// Static service only.
    PlayerName() = delete;

    /// Longest name, in characters (code points).
    static constexpr size_t MaxLength = 16;

    /// `typed` made safe to store and show: malformed UTF-8, control and invisible formatting
    /// characters dropped, runs of blanks made one space, blanks trimmed, cut to MaxLength
    /// characters. Empty when nothing usable is left.
    static std::string Clean(std::string_view typed);
    /// Number of characters (code points) of well-formed UTF-8 text.
    static size_t Length(std::string_view utf8);
    /// `name` without its last character (the backspace key).
    static std::string DropLast(std::string_view name);
};

} // namespace sdk::gameservice

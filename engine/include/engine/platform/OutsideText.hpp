#pragma once
// Text that came from outside the game (a settings file, a flag, a path), made fit for a message.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Static helpers only. What the game prints about a file or a flag quotes the file's or the player's own
/// bytes; a terminal must only ever see them as text, on one line and at a readable length.
class OutsideText final {
public:
    OutsideText() = delete;

    /// Characters an item of a settings file or a flag's value is cut to.
    static constexpr size_t ItemLimit = 60;
    /// Characters a path is cut to.
    static constexpr size_t PathLimit = 240;
    /// Characters a whole message line is cut to.
    static constexpr size_t LineLimit = 1000;

    /// `text` as one printable line: tab, line break and carriage return as \t, \n and \r, other control
    /// characters (C0, DEL, C1) and bytes that are not UTF-8 as \xNN or \uNNNN, the invisible
    /// direction marks and line separators as \uNNNN; cut after `limit` characters with "…". Printing
    /// the result again changes nothing, so a message may pass through twice.
    static std::string Printable(std::string_view text, size_t limit = ItemLimit);
    /// Printable(path) for a file's name.
    static std::string Path(std::string_view path) { return Printable(path, PathLimit); }
};

} // namespace engine

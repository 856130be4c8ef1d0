/*
 * Translates keys to and from text, and gives some pad keys a keyboard equivalent. One table holds
 * the names, and a key's numeric value is its index there, so KeyName is a bounds-checked lookup
 * and KeyFromName is a search whose matching index is cast back to Key. Key::Other sits one past
 * the last index and doubles as the table size, the result for an unknown name and the answer for
 * a key without an equivalent. Nothing here changes state, so calls can come in any order.
 */
#include "engine/input/Input.hpp"

#include <array>
#include <cstddef>

namespace engine {

namespace {
// In the order of Key; a name once stored must keep its meaning, so names are never reused.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Other)> Names = {"Left",
                                                                                 "Right",
                                                                                 "A",
                                                                                 "D",
                                                                                 "Space",
                                                                                 "Enter",
                                                                                 "Escape",
                                                                                 "P",
                                                                                 "Up",
                                                                                 "Down",
                                                                                 "Tab",
                                                                                 "Backspace",
                                                                                 "B",
                                                                                 "C",
                                                                                 "E",
                                                                                 "F",
                                                                                 "G",
                                                                                 "H",
                                                                                 "I",
                                                                                 "J",
                                                                                 "K",
                                                                                 "L",
                                                                                 "M",
                                                                                 "N",
                                                                                 "O",
                                                                                 "Q",
                                                                                 "R",
                                                                                 "S",
                                                                                 "T",
                                                                                 "U",
                                                                                 "V",
                                                                                 "W",
                                                                                 "X",
                                                                                 "Y",
                                                                                 "Z",
                                                                                 "0",
                                                                                 "1",
                                                                                 "2",
                                                                                 "3",
                                                                                 "4",
                                                                                 "5",
                                                                                 "6",
                                                                                 "7",
                                                                                 "8",
                                                                                 "9",
                                                                                 "LeftShift",
                                                                                 "RightShift",
                                                                                 "LeftCtrl",
                                                                                 "RightCtrl",
                                                                                 "LeftAlt",
                                                                                 "RightAlt",
                                                                                 "Comma",
                                                                                 "Period",
                                                                                 "Slash",
                                                                                 "Semicolon",
                                                                                 "Quote",
                                                                                 "Minus",
                                                                                 "Equals",
                                                                                 "LeftBracket",
                                                                                 "RightBracket",
                                                                                 "Backslash",
                                                                                 "Home",
                                                                                 "End",
                                                                                 "PageUp",
                                                                                 "PageDown",
                                                                                 "Insert",
                                                                                 "Delete",
                                                                                 "PadA",
                                                                                 "PadB",
                                                                                 "PadX",
                                                                                 "PadY",
                                                                                 "PadBack",
                                                                                 "PadStart",
                                                                                 "PadLeftShoulder",
                                                                                 "PadRightShoulder",
                                                                                 "PadLeft",
                                                                                 "PadRight",
                                                                                 "PadUp",
                                                                                 "PadDown"};
// Adding a key before Other enlarges the array, and without a matching name the last slot is
// filled with a null pointer, which fails this check at compile time. Too many names fail as
// excess initialisers. Only the last slot is tested: two names in swapped order still compile, and
// KeyName would then return the wrong text for both keys, so a new name must go at the same
// position as its enumerator.
static_assert(Names.back() != nullptr, "every key but Other has a name");
} // namespace

// Tests a range, so it depends on the pad keys standing together in Key with PadA first and
// PadDown last. In the table that span covers the last twelve names. A pad key added outside it
// would be reported as a non-pad key, while Other lies beyond PadDown and gives false.
bool IsPadKey(Key key) {
    return key >= Key::PadA && key <= Key::PadDown;
}

// Only the six pad keys listed are translated. The others, such as PadX or PadStart, give Other,
// and so does a keyboard key: PadMeaning(Key::Enter) is Other, not Enter. A caller that wants
// keyboard keys to pass through has to check IsPadKey first or keep its original key when Other
// comes back.
Key PadMeaning(Key key) {
    switch (key) {
    case Key::PadA:
        return Key::Enter;
    case Key::PadB:
        return Key::Escape;
    case Key::PadLeft:
        return Key::Left;
    case Key::PadRight:
        return Key::Right;
    case Key::PadUp:
        return Key::Up;
    case Key::PadDown:
        return Key::Down;
    default:
        return Key::Other;
    }
}

// The pointer refers to a string literal, so it is never null, stays valid for the whole run and
// must not be freed.
const char* KeyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    // Other has the value Names.size(), so it fails this test and takes the fallback literal
    // instead of reading past the end. A negative value converted to size_t becomes very large and
    // ends up there too.
    return i < Names.size() ? Names[i] : "";
}

// Compares whole names and respects case, so "Space" is found and "space" is not. The names in the
// table are all different, so KeyFromName(KeyName(k)) gives k back for each named key; a duplicate
// would break that, because the search stops at the first match.
Key KeyFromName(std::string_view name) {
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (name == Names[i]) {
            // The index is the key's value, not anything read from the text: "P" is found at index
            // 7, while "7" is found at index 42.
            return static_cast<Key>(i);
        }
    }
    return Key::Other;
}

} // namespace engine

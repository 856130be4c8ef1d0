/*
 * Looks a key up in the shortcut's list; an empty list handles none.
 */
#include "engine/ui/KeyShortcut.hpp"

#include <algorithm>

namespace engine {

bool KeyShortcut::Handles(Key key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace engine

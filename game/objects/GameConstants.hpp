#pragma once
// The numbers and names the game's parts agree on: change one here and every part follows.

#include <cstdint>
#include <string_view>

namespace game {

/// Points of one caught crate at speed tier 1; a deposit pays them again times its count.
inline constexpr int64_t BoxPoints = 10;
/// Points of one caught bonus item at speed tier 1.
inline constexpr int64_t BonusPoints = 100;
/// Height, in the stack's local units, that each carried object adds to the stack.
inline constexpr float StackStep = 4.5f;
/// Seconds the idle character waits between two blinks.
inline constexpr double BlinkDelaySeconds = 5.0;

/// Object tags the contacts of the level look for.
namespace tags {
inline constexpr std::string_view Player = "Player";       ///< the character
inline constexpr std::string_view Bomb = "Bomb";           ///< a falling bomb
inline constexpr std::string_view NormalBox = "NormalBox"; ///< a falling crate
inline constexpr std::string_view Bonus = "Bonus";         ///< a falling bonus item (a life)
inline constexpr std::string_view Destroyer = "Destroyer"; ///< the floor strip that ends what falls on it
} // namespace tags

/// Parts of object names that the chest looks for.
namespace names {
inline constexpr std::string_view Character = "Character";  ///< start of every character object's name
inline constexpr std::string_view NormalBox = "Normal Box"; ///< the falling crate's object name
inline constexpr std::string_view Bonus = "Bonus";          ///< the bonus item's object name
} // namespace names

/// Names of the level's places, as the builder makes them and the built-in player finds them.
namespace places {
inline constexpr std::string_view Chest = "Chest";          ///< the chest on the ground
inline constexpr std::string_view WallLeft = "Wall Left";   ///< the wall at the left edge of play
inline constexpr std::string_view WallRight = "Wall Right"; ///< and at the right edge
} // namespace places

/// The sprite layer in front of everything in play: deposited objects and rising texts.
inline constexpr std::string_view GroundLayer = "Ground";

} // namespace game

#pragma once

namespace game {

/// The games service's identifiers of the game's achievements and its leaderboard.
/// The values are settings of the game's registration with the service: the stand-in service knows
/// them from assets/sdk/games_registration.xml, which must list every one. Each achievement
/// identifier is also the preferences key under which the earned achievement is remembered.
struct GPGSIds {
    /// Run score of at least 1,000.
    static constexpr const char* achievement_this_is_too_easy = "CgkI_cratefall_this_is_too_easy";
    /// Run score of at least 10,000.
    static constexpr const char* achievement_box_collector_pro = "CgkI_cratefall_box_collector_pro";
    /// Every successful sign-in.
    static constexpr const char* achievement_a_registered_box_catcher =
        "CgkI_cratefall_a_registered_box_catcher";
    /// Run score of exactly 0.
    static constexpr const char* achievement_zero_hero = "CgkI_cratefall_zero_hero";
    /// Registered with the service; no rule of the game grants it.
    static constexpr const char* achievement_back_to_work = "CgkI_cratefall_back_to_work";
    /// Run score of at least 100,000.
    static constexpr const char* achievement_100000_club = "CgkI_cratefall_100000_club";
    /// Run score of at least 10,000,000 (the top score tier).
    static constexpr const char* achievement_hall_of_fame = "CgkI_cratefall_hall_of_fame";
    /// The only leaderboard: the stored high score.
    static constexpr const char* leaderboard_endless = "CgkI_cratefall_leaderboard_endless";
    /// Run score of at least 50,000.
    static constexpr const char* achievement_box_catch_king = "CgkI_cratefall_box_catch_king";
};

} // namespace game

#pragma once
// What the service knows of a game: the achievements and leaderboards registered for it, with the
// names, descriptions and icons its own screens show. Data, read from an XML asset:
//   <registration game="...">
//     <achievement id="..." name="..." description="..." icon="sdk/....svg"/>
//     <leaderboard id="..." name="..."/>
//   </registration>

#include <string>
#include <vector>

namespace sdk::gameservice {

/// A value, read once at start-up.
struct Registration {
    /// One registered achievement.
    struct Achievement {
        std::string id;          ///< what the game reports progress under
        std::string name;        ///< shown on the service's screen
        std::string description; ///< one short line under the name
        std::string icon;        ///< asset path of its picture
    };
    /// One registered leaderboard.
    struct Leaderboard {
        std::string id;   ///< what the game reports scores to
        std::string name; ///< the title of its screen
    };

    std::string game;                      ///< the game's name as registered
    std::vector<Achievement> achievements; ///< in the order the service's screen lists them
    std::vector<Leaderboard> leaderboards; ///< in the order of the XML

    /// Reads the registration from the asset `relative`; throws std::runtime_error when it is unreadable.
    static Registration Load(const std::string& relative);
    /// Parses registration XML; throws std::runtime_error naming what is wrong.
    static Registration Parse(const std::string& xml);

    /// The registered achievement, or null; points into this registration.
    const Achievement* FindAchievement(const std::string& id) const;
    /// The registered leaderboard, or null; points into this registration.
    const Leaderboard* FindLeaderboard(const std::string& id) const;
};

} // namespace sdk::gameservice

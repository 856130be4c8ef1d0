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

struct Registration {
    struct Achievement {
        std::string id;
        std::string name;
        std::string description;
        std::string icon; ///< asset path of its picture
    };
    struct Leaderboard {
        std::string id;
        std::string name;
    };

    std::string game;
    std::vector<Achievement> achievements; ///< in the order the service's screen lists them
    std::vector<Leaderboard> leaderboards;

    /// Reads the registration from the asset `relative`; throws std::runtime_error when it is unreadable.
    static Registration Load(const std::string& relative);
    /// Parses registration XML; throws std::runtime_error naming what is wrong.
    static Registration Parse(const std::string& xml);

    /// The registered achievement, or null.
    const Achievement* FindAchievement(const std::string& id) const;
    /// The registered leaderboard, or null.
    const Leaderboard* FindLeaderboard(const std::string& id) const;
};

} // namespace sdk::gameservice

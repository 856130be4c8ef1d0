/*
 * Reads the game's achievements and leaderboards from XML into two lists that keep the document's
 * order, and looks entries up by id. Parsing either returns a complete registration or throws, so
 * a caller never gets a half-read one.
 */
#include "sdk/gameservice/Registration.hpp"

#include "engine/platform/Assets.hpp"

#include <pugixml.hpp>

#include <stdexcept>

namespace sdk::gameservice {

Registration Registration::Load(const std::string& relative) {
    return Parse(engine::Assets::ReadText(relative));
}

Registration Registration::Parse(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str())) {
        throw std::runtime_error("games service registration: not readable XML");
    }
    const pugi::xml_node root = doc.child("registration");
    if (!root) {
        throw std::runtime_error("games service registration: no <registration> element");
    }
    Registration r;
    r.game = root.attribute("game").as_string();
    for (const pugi::xml_node a : root.children("achievement")) {
        Achievement entry{a.attribute("id").as_string(), a.attribute("name").as_string(),
                          a.attribute("description").as_string(), a.attribute("icon").as_string()};
        // A missing attribute reads as an empty string, so this also catches an achievement with
        // no id at all; a missing name, description or icon is accepted. The search sees only the
        // entries already stored, which is why the check comes before the push.
        if (entry.id.empty() || r.FindAchievement(entry.id) != nullptr) {
            throw std::runtime_error("games service registration: an achievement without a unique id");
        }
        r.achievements.push_back(std::move(entry));
    }
    for (const pugi::xml_node l : root.children("leaderboard")) {
        Leaderboard entry{l.attribute("id").as_string(), l.attribute("name").as_string()};
        // Ids are unique per list: a leaderboard may share its id with an achievement.
        if (entry.id.empty() || r.FindLeaderboard(entry.id) != nullptr) {
            throw std::runtime_error("games service registration: a leaderboard without a unique id");
        }
        r.leaderboards.push_back(std::move(entry));
    }
    return r;
}

// The pointer refers into the list, so it lasts only while this registration lives and its list is
// unchanged; null means an unknown id.
const Registration::Achievement* Registration::FindAchievement(const std::string& id) const {
    for (const Achievement& a : achievements) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

const Registration::Leaderboard* Registration::FindLeaderboard(const std::string& id) const {
    for (const Leaderboard& l : leaderboards) {
        if (l.id == id) {
            return &l;
        }
    }
    return nullptr;
}

} // namespace sdk::gameservice

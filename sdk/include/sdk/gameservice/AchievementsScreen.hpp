#pragma once
// The service's achievements screen: every registered achievement of the game, locked or unlocked,
// with its icon, name, short description and the date it was unlocked. Opens at once and fills in
// when the service answers; closes with its button or Escape.

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "sdk/gameservice/Registration.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <vector>

namespace engine {
class GameObject;
class Label;
} // namespace engine

namespace sdk::gameservice {

/// A component on the screen's own layer object in the persistent scene. Main thread only.
class AchievementsScreen final : public engine::Component {
public:
    /// Name of the screen's object (tests and the autoplayer look for it).
    static constexpr const char* ObjectName = "GameServiceAchievements";
    /// Name of the close button's object.
    static constexpr const char* CloseButtonName = "GameServiceClose";

    /// Opens the screen over the game listing `achievements` (all shown locked until Fill). Answers the
    /// screen, owned by its object: valid until it is closed and freed at the end of the frame.
    static AchievementsScreen& Open(const std::vector<Registration::Achievement>& achievements);
    /// The screen on show, or null; not owned, do not keep it past the frame.
    static AchievementsScreen* Showing();

    /// Shows what the player has unlocked (`ok` false: the service could not say).
    void Fill(const std::vector<ServiceStore::Unlocked>& unlocked, bool ok);
    /// Number of achievements shown as unlocked.
    int UnlockedShown() const { return unlockedShown; }
    /// Closes the screen (its layer goes at the end of the frame); a second call does nothing.
    void Close();

    /// Closes on Escape.
    void OnUpdate() override;

private:
    struct Row {
        std::string id;
        engine::Handle<engine::GameObject> icon;
        engine::Handle<engine::Label> status;
    };
    std::vector<Row> rows;
    engine::Handle<engine::Label> summary;
    int unlockedShown = 0;
};

} // namespace sdk::gameservice

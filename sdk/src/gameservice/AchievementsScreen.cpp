/*
 * Shows the registered achievements as rows on a card over the game. Open builds each row as
 * locked, under a "Loading..." summary, and keeps handles to the parts that change. Fill later
 * matches the service's answer to the rows by id and rewrites those parts. The screen lives on a
 * modal layer, which decides whether it is showing and ends it.
 */
#include "sdk/gameservice/AchievementsScreen.hpp"

#include "common/ModalLayer.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "gameservice/ScreenKit.hpp"

namespace sdk::gameservice {

namespace {
constexpr engine::Vec2 CardSize{1180.0f, 680.0f};
constexpr engine::Vec2 RowSize{560.0f, 118.0f};
constexpr engine::Color LockedTint{0.35f, 0.36f, 0.42f, 0.45f};

// "YYYY-MM-DDTHH:MM:SS" as the day it names.
std::string Day(const std::string& when) {
    // The first ten characters are the date: "2030-01-02T03:04:05" gives "2030-01-02". Shorter
    // text is returned whole.
    return when.size() >= 10 ? when.substr(0, 10) : when;
}
} // namespace

AchievementsScreen& AchievementsScreen::Open(const std::vector<Registration::Achievement>& achievements) {
    const auto [self, card] = kit::OpenScreen<AchievementsScreen>(ObjectName, CardSize);
    // The button gets a handle rather than a reference, since the screen can be destroyed.
    const engine::Handle<AchievementsScreen> me(&self);

    kit::Text(card, "Service", {0.0f, 1.0f}, {150.0f, -34.0f}, {260.0f, 30.0f}, engine::Tr("Games service"),
              24.0f, kit::Accent);
    kit::Text(card, "Title", {0.5f, 1.0f}, {0.0f, -40.0f}, {600.0f, 50.0f}, engine::Tr("Achievements"), 42.0f,
              kit::Ink);
    self.summary = &kit::Text(card, "Summary", {0.5f, 1.0f}, {0.0f, -82.0f}, {600.0f, 30.0f},
                              engine::Tr("Loading..."), 24.0f, kit::Muted);
    // Keys and a controller reach every button of the screen (the screen's ring is drawn over it).
    kit::CloseButton(card, CloseButtonName, me);

    // Two columns of rows, in the order the game registered them.
    for (size_t i = 0; i < achievements.size(); ++i) {
        const Registration::Achievement& a = achievements[i];
        // Even indexes go left and odd ones right, at x = -290 and 290; rows 560 wide leave a gap
        // of 20.
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * (RowSize.x * 0.5f + 10.0f);
        // The whole-number division puts two achievements on each line: 0 and 1 at y = -170, 2 and
        // 3 at -300, a step of 130.
        const float y = -170.0f - static_cast<float>(i / 2) * (RowSize.y + 12.0f);
        engine::GameObject& row = kit::Ui(card, "Achievement", {0.5f, 1.0f}, {x, y}, RowSize);
        kit::Fill(row, kit::RowShade);
        engine::GameObject& icon = kit::Ui(row, "Icon", {0.0f, 0.5f}, {60.0f, 0.0f}, {96.0f, 96.0f});
        auto& picture = icon.AddComponent<engine::Image>(a.icon);
        picture.color = LockedTint;
        icon.GetComponent<engine::UiElement>()->raycastTarget = false;
        kit::Text(row, "Name", {0.0f, 1.0f}, {330.0f, -26.0f}, {420.0f, 34.0f}, engine::Tr(a.name), 30.0f,
                  kit::Ink, engine::TextAlign::Left);
        kit::Text(row, "Description", {0.0f, 0.5f}, {330.0f, -2.0f}, {420.0f, 28.0f},
                  engine::Tr(a.description), 22.0f, kit::Muted, engine::TextAlign::Left);
        engine::Label& status = kit::Text(row, "Status", {0.0f, 0.0f}, {330.0f, 22.0f}, {420.0f, 26.0f},
                                          engine::Tr("Locked"), 22.0f, kit::Muted, engine::TextAlign::Left);
        // The id is what Fill matches on; the icon and status are the parts it changes.
        self.rows.push_back({a.id, &icon, &status});
    }
    return self;
}

AchievementsScreen* AchievementsScreen::Showing() {
    return common::ModalLayer::Showing<AchievementsScreen>();
}

// Only turns rows to unlocked; a row missing from a later answer keeps its look but is not
// counted. Ids without a row are ignored. With ok false the rows are still updated, but the
// summary tells of the failure.
void AchievementsScreen::Fill(const std::vector<ServiceStore::Unlocked>& unlocked, bool ok) {
    // Counted afresh, so a second Fill does not add to the first.
    unlockedShown = 0;
    for (Row& row : rows) {
        const ServiceStore::Unlocked* mine = nullptr;
        for (const ServiceStore::Unlocked& u : unlocked) {
            if (u.achievement == row.id) {
                // No break here: if an id appears twice, the last entry gives the date and the row
                // still counts once.
                mine = &u;
            }
        }
        if (mine == nullptr) {
            continue;
        }
        ++unlockedShown;
        // The handle answers null once its object is gone, so a late Fill skips that part.
        if (engine::GameObject* icon = row.icon.Get()) {
            icon->GetComponent<engine::Image>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
        }
        if (engine::Label* status = row.status.Get()) {
            status->text = engine::Fill(engine::Tr("Unlocked {0}"), {Day(mine->when)});
            status->color = kit::Accent;
        }
    }
    if (engine::Label* s = summary.Get()) {
        // With 3 of 8 rows matched this reads "3 of 8 unlocked".
        s->text = ok ? engine::Fill(engine::Tr("{0} of {1} unlocked"),
                                    {std::to_string(unlockedShown), std::to_string(rows.size())})
                     : engine::Tr("The service could not be reached");
    }
}

void AchievementsScreen::Close() {
    // Closing again does nothing, as CloseUnder checks that the layer is still open.
    common::ModalLayer::CloseUnder(*this);
}

void AchievementsScreen::OnUpdate() {
    // A closed layer's object lasts until the end of the frame, so the open check comes before the
    // key.
    if (common::ModalLayer::IsOpen(*this) && GetInput().WasPressed(engine::Key::Escape)) {
        Close();
    }
}

} // namespace sdk::gameservice

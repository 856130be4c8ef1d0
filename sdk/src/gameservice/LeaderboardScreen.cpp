#include "sdk/gameservice/LeaderboardScreen.hpp"

#include "common/ModalLayer.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Label.hpp"
#include "gameservice/ScreenKit.hpp"
#include "gameservice/ShownName.hpp"
#include "sdk/gameservice/PlayerName.hpp"

namespace sdk::gameservice {

namespace {
constexpr engine::Vec2 CardSize{900.0f, 680.0f};
constexpr float RowHeight = 50.0f;
constexpr float RowWidth = 780.0f;
} // namespace

LeaderboardScreen& LeaderboardScreen::Open(const std::string& title) {
    const auto [self, card] = kit::OpenScreen<LeaderboardScreen>(ObjectName, CardSize);
    const engine::Handle<LeaderboardScreen> me(&self);

    kit::Text(card, "Service", {0.0f, 1.0f}, {150.0f, -34.0f}, {260.0f, 30.0f}, engine::Tr("Games service"),
              24.0f, kit::Accent);
    kit::Text(card, "Title", {0.5f, 1.0f}, {0.0f, -40.0f}, {500.0f, 50.0f},
              engine::Tr(PlayerName::Clean(title)), 42.0f, kit::Ink);
    kit::Text(card, "Span", {0.5f, 1.0f}, {0.0f, -82.0f}, {500.0f, 30.0f}, engine::Tr("All time"), 24.0f,
              kit::Muted);
    kit::Button(card, CloseButtonName, {1.0f, 1.0f}, {-100.0f, -42.0f}, {160.0f, 60.0f}, engine::Tr("Close"),
                kit::Accent, {1.0f, 1.0f, 1.0f, 1.0f}, [me] {
                    if (LeaderboardScreen* s = me.Get()) {
                        s->Close();
                    }
                });
    self.list = &kit::Ui(card, "Rows", {0.5f, 1.0f}, {0.0f, -130.0f}, {RowWidth, 10.0f});
    self.status = &kit::Text(card, "Status", {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 40.0f},
                             engine::Tr("Loading..."), 30.0f, kit::Muted);
    return self;
}

LeaderboardScreen* LeaderboardScreen::Showing() {
    return common::ModalLayer::Showing<LeaderboardScreen>();
}

void LeaderboardScreen::AddRow(const ServiceStore::Entry& entry, float y, bool own) {
    engine::GameObject* parent = list.Get();
    if (parent == nullptr) {
        return;
    }
    const std::string name = PlayerName::Clean(entry.name);
    engine::GameObject& row =
        kit::Ui(*parent, own ? "OwnRow" : "Row", {0.5f, 1.0f}, {0.0f, y}, {RowWidth, RowHeight - 6.0f});
    kit::Fill(row, own ? kit::Highlight : kit::RowShade);
    kit::Text(row, "Rank", {0.0f, 0.5f}, {60.0f, 0.0f}, {100.0f, 40.0f}, "#" + std::to_string(entry.rank),
              28.0f, kit::Ink);
    const ShownName::Fitted shown =
        ShownName::Fit(ShownName::Readable(own ? engine::Fill(engine::Tr("{0} (you)"), {name}) : name),
                       420.0f, 28.0f, 20.0f);
    kit::Text(row, "Name", {0.0f, 0.5f}, {340.0f, 0.0f}, {420.0f, 40.0f}, shown.text, shown.fontSize,
              kit::Ink, engine::TextAlign::Left);
    kit::Text(row, "Score", {1.0f, 0.5f}, {-120.0f, 0.0f}, {220.0f, 40.0f},
              engine::Locale::FormatN0(entry.score), 28.0f, kit::Ink, engine::TextAlign::Right);
    if (own) {
        highlighted = static_cast<int>(lines.size());
    }
    lines.push_back(std::to_string(entry.rank) + " " + name + " " + std::to_string(entry.score));
}

void LeaderboardScreen::Fill(const std::vector<ServiceStore::Entry>& top,
                             const std::optional<ServiceStore::Entry>& mine, int64_t player, bool ok) {
    lines.clear();
    highlighted = -1;
    engine::Label* s = status.Get();
    if (!ok) {
        if (s != nullptr) {
            s->text = engine::Tr("The service could not be reached");
        }
        return;
    }
    float y = -RowHeight * 0.5f;
    bool ownShown = false;
    for (const ServiceStore::Entry& e : top) {
        const bool own = e.account == player;
        ownShown = ownShown || own;
        AddRow(e, y, own);
        y -= RowHeight;
    }
    if (mine && !ownShown) {
        if (engine::GameObject* parent = list.Get()) {
            kit::Text(*parent, "Gap", {0.5f, 1.0f}, {0.0f, y + 8.0f}, {RowWidth, 30.0f}, "...", 28.0f,
                      kit::Muted);
        }
        y -= RowHeight * 0.6f;
        AddRow(*mine, y, true);
    }
    if (s != nullptr) {
        s->text = top.empty() ? engine::Tr("No scores yet")
                              : (mine ? "" : engine::Tr("You have no score here yet"));
        if (!top.empty() && !mine) {
            s->Object().GetTransform().SetLocalPosition({0.0f, -300.0f, 0.0f});
        }
    }
}

void LeaderboardScreen::Close() {
    common::ModalLayer::CloseUnder(*this);
}

void LeaderboardScreen::OnUpdate() {
    if (common::ModalLayer::IsOpen(*this) && GetInput().WasPressed(engine::Key::Escape)) {
        Close();
    }
}

} // namespace sdk::gameservice

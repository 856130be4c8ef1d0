/*
 * Shows a modal card with a ranked list of scores, which the caller fills once it has them. Open
 * builds the card with an empty list and a loading text; Fill then adds rows from the local
 * store's entries, or FillShared adds rows that can carry a button to watch a run. ShowChoices
 * adds buttons for board and period, and a click passes the chosen pair to the caller's callback,
 * since nothing here fetches scores. Each row added also leaves a line of plain text in `lines`,
 * and `highlighted` is the index of the player's own line, or -1.
 */
#include "sdk/gameservice/LeaderboardScreen.hpp"

#include "common/ModalLayer.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "gameservice/ScreenKit.hpp"

#include "gameservice/ShownName.hpp"
#include "sdk/gameservice/PlayerName.hpp"
#include <algorithm>
#include <memory>

namespace sdk::gameservice {

namespace {
constexpr engine::Vec2 CardSize{900.0f, 680.0f};
// The step from one row to the next; the rows themselves are drawn 6 or 8 units lower in height,
// which leaves a strip between them.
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
    // Keys and a controller reach every button of the screen (the screen's ring is drawn over it).
    kit::CloseButton(card, CloseButtonName, me);
    self.card = &card;
    // Rows hang from this object at falling y, so moving it moves the whole list, as ShowChoices
    // does to make room for its buttons.
    self.list = &kit::Ui(card, "Rows", {0.5f, 1.0f}, {0.0f, -130.0f}, {RowWidth, 10.0f});
    self.status = &kit::Text(card, "Status", {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 40.0f},
                             engine::Tr("Loading..."), 30.0f, kit::Muted);
    return self;
}

LeaderboardScreen* LeaderboardScreen::Showing() {
    return common::ModalLayer::Showing<LeaderboardScreen>();
}

// Adds nothing, not even a text line, when the list object is gone, so `lines` and the rows on the
// card stay in step.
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
    // The 420 given to Fit is also the width of the label below, so the two must change together.
    const ShownName::Fitted shown =
        ShownName::Fit(ShownName::Readable(own ? engine::Fill(engine::Tr("{0} (you)"), {name}) : name),
                       420.0f, 28.0f, 20.0f);
    kit::Text(row, "Name", {0.0f, 0.5f}, {340.0f, 0.0f}, {420.0f, 40.0f}, shown.text, shown.fontSize,
              kit::Ink, engine::TextAlign::Left);
    kit::Text(row, "Score", {1.0f, 0.5f}, {-120.0f, 0.0f}, {220.0f, 40.0f},
              engine::Locale::FormatN0(entry.score), 28.0f, kit::Ink, engine::TextAlign::Right);
    // Taken before the push below, so the size is the index this row's line is about to get.
    if (own) {
        highlighted = static_cast<int>(lines.size());
    }
    lines.push_back(std::to_string(entry.rank) + " " + name + " " + std::to_string(entry.score));
}

// Adds its rows to whatever the list already holds, so it expects an empty list, as Open leaves
// it. `mine` is the player's own entry, drawn separately only when no entry in `top` belongs to
// `player`.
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
    // The first row is at -25, the second at -75 and so on. After ten rows y is -525, and a gap
    // takes it down another 30, so the player's own row would be at -555.
    float y = -RowHeight * 0.5f;
    bool ownShown = false;
    for (const ServiceStore::Entry& e : top) {
        const bool own = e.account == player;
        ownShown = ownShown || own;
        AddRow(e, y, own);
        y -= RowHeight;
    }
    if (mine && !ownShown) {
        AddGap(y);
        AddRow(*mine, y, true);
    }
    if (s != nullptr) {
        s->text = top.empty() ? engine::Tr("No scores yet")
                              : (mine ? "" : engine::Tr("You have no score here yet"));
        // With rows on the card the text moves from the middle to below them; without rows it
        // stays in the middle.
        if (!top.empty() && !mine) {
            s->Object().GetTransform().SetLocalPosition({0.0f, -300.0f, 0.0f});
        }
    }
}

void LeaderboardScreen::ShowChoices(const std::vector<std::string>& levels,
                                    std::function<void(int, int)> onChoose) {
    engine::GameObject* c = card.Get();
    if (c == nullptr) {
        return;
    }
    // The period buttons now tell which span is shown, so the fixed "All time" label is hidden.
    if (engine::GameObject* span = c->FindInSubtree("Span")) {
        span->SetActive(false);
    }
    const engine::Handle<LeaderboardScreen> me(this);
    // The buttons outlive this call and all need the callback, so they share one copy of it.
    auto choose = std::make_shared<std::function<void(int, int)>>(std::move(onChoose));
    // One line of board choices, one of periods, each button as wide as the line allows.
    const int boards = static_cast<int>(levels.size()) + 1;
    // The buttons share 840 units, each giving up 8 for spacing, and none is wider than 150. Five
    // levels make six buttons of 840 / 6 - 8 = 132; four levels make five, which would be 160 and
    // are held to 150.
    const float boardWidth = std::min(150.0f, (RowWidth + 60.0f) / static_cast<float>(boards) - 8.0f);
    for (int i = 0; i < boards; ++i) {
        // The first button is the overall board and has level -1; the others carry their index in
        // `levels`. MarkChoices relies on the same shift by one.
        const int level = i - 1;
        // Centres the line on the card: six buttons of 132 stand 140 apart, from -350 to 350.
        const float x = (static_cast<float>(i) - static_cast<float>(boards - 1) * 0.5f) * (boardWidth + 8.0f);
        const std::string caption =
            level < 0 ? engine::Tr("Overall")
                      : ShownName::Readable(engine::Tr(PlayerName::Clean(levels[size_t(level)])));
        levelButtons.emplace_back(&kit::Button(*c, "BoardChoice", {0.5f, 1.0f}, {x, -104.0f},
                                               {boardWidth, 36.0f}, caption, kit::RowShade, kit::Ink,
                                               [me, choose, level] {
                                                   // The handle is looked up at the click, since the
                                                   // screen may be gone by then. The choice is stored
                                                   // before the buttons are recoloured, and goes out
                                                   // together with the period chosen last.
                                                   if (LeaderboardScreen* s = me.Get()) {
                                                       s->chosenLevel = level;
                                                       s->MarkChoices();
                                                       (*choose)(level, s->chosenPeriod);
                                                   }
                                               }));
        levelButtons.back()->AddComponent<engine::Focusable>();
    }
    // The position in this array is the period number the callback receives, so a change of order
    // changes what the caller is asked for. The texts are only marked for translation here and are
    // translated as the buttons are made.
    const char* periods[] = {engine::TrLater("All time"), engine::TrLater("This week"),
                             engine::TrLater("Today")};
    for (int p = 0; p < 3; ++p) {
        const float x = (static_cast<float>(p) - 1.0f) * 168.0f;
        periodButtons.emplace_back(&kit::Button(*c, "PeriodChoice", {0.5f, 1.0f}, {x, -146.0f},
                                                {160.0f, 34.0f}, engine::Tr(periods[p]), kit::RowShade,
                                                kit::Ink, [me, choose, p] {
                                                    if (LeaderboardScreen* s = me.Get()) {
                                                        s->chosenPeriod = p;
                                                        s->MarkChoices();
                                                        (*choose)(s->chosenLevel, p);
                                                    }
                                                }));
        periodButtons.back()->AddComponent<engine::Focusable>();
    }
    if (engine::GameObject* rows = list.Get()) {
        rows->GetTransform().SetLocalPosition({0.0f, -176.0f, 0.0f});
    }
    MarkChoices();
}

// Recolours every choice button from `chosenLevel` and `chosenPeriod`, so those must be set before
// the call. Both the fill and the caption change, to keep the text readable on the accent colour.
void LeaderboardScreen::MarkChoices() {
    const auto mark = [](engine::GameObject* button, bool chosen) {
        if (button == nullptr) {
            return;
        }
        if (auto* image = button->GetComponent<engine::Image>()) {
            image->color = chosen ? kit::Accent : kit::RowShade;
        }
        if (auto* caption = button->GetComponentInChildren<engine::Label>()) {
            caption->color = chosen ? engine::Color{1.0f, 1.0f, 1.0f, 1.0f} : kit::Ink;
        }
    };
    for (size_t i = 0; i < levelButtons.size(); ++i) {
        mark(levelButtons[i].Get(), static_cast<int>(i) - 1 == chosenLevel);
    }
    for (size_t i = 0; i < periodButtons.size(); ++i) {
        mark(periodButtons[i].Get(), static_cast<int>(i) == chosenPeriod);
    }
}

// Empties the list along with its text record, so that FillShared can be called again for each new
// choice. A gap's dots are children of the list too and go with the rows.
void LeaderboardScreen::ClearRows() {
    lines.clear();
    highlighted = -1;
    engine::GameObject* rows = list.Get();
    if (rows == nullptr) {
        return;
    }
    // The children are collected first, so that the loop that destroys them does not walk the list
    // it may be changing.
    std::vector<engine::GameObject*> old;
    for (const engine::Transform* child : rows->GetTransform().Children()) {
        old.push_back(&child->Object());
    }
    for (engine::GameObject* o : old) {
        o->SetActive(false); // out of sight now, freed at the end of the frame
        engine::GameObject::Destroy(o);
    }
}

// Like AddRow, but with a narrower name and the score moved left, which leaves the right end of
// the row free for the watch button.
void LeaderboardScreen::AddSharedRow(const SharedRow& entry, float y,
                                     const std::function<void(const std::string&)>& onWatch) {
    engine::GameObject* parent = list.Get();
    if (parent == nullptr) {
        return;
    }
    const std::string name = PlayerName::Clean(entry.name);
    engine::GameObject& row =
        kit::Ui(*parent, entry.own ? "OwnRow" : "Row", {0.5f, 1.0f}, {0.0f, y}, {RowWidth, RowHeight - 8.0f});
    kit::Fill(row, entry.own ? kit::Highlight : kit::RowShade);
    kit::Text(row, "Rank", {0.0f, 0.5f}, {50.0f, 0.0f}, {90.0f, 36.0f}, "#" + std::to_string(entry.rank),
              26.0f, kit::Ink);
    const ShownName::Fitted shown =
        ShownName::Fit(ShownName::Readable(entry.own ? engine::Fill(engine::Tr("{0} (you)"), {name}) : name),
                       340.0f, 26.0f, 18.0f);
    kit::Text(row, "Name", {0.0f, 0.5f}, {275.0f, 0.0f}, {340.0f, 36.0f}, shown.text, shown.fontSize,
              kit::Ink, engine::TextAlign::Left);
    kit::Text(row, "Score", {1.0f, 0.5f}, {-250.0f, 0.0f}, {200.0f, 36.0f},
              engine::Locale::FormatN0(entry.score), 26.0f, kit::Ink, engine::TextAlign::Right);
    // Without a callback there is no button, as calling an empty std::function would throw. The
    // button keeps its own copies of the callback and the run, because both references may end
    // before anyone clicks.
    if (!entry.run.empty() && onWatch) {
        kit::Button(row, WatchButtonName, {1.0f, 0.5f}, {-70.0f, 0.0f}, {120.0f, 34.0f}, engine::Tr("Watch"),
                    kit::Accent, {1.0f, 1.0f, 1.0f, 1.0f}, [onWatch, run = entry.run] { onWatch(run); })
            .AddComponent<engine::Focusable>();
    }
    if (entry.own) {
        highlighted = static_cast<int>(lines.size());
    }
    lines.push_back(std::to_string(entry.rank) + " " + name + " " + std::to_string(entry.score));
}

// Takes y at the place of the next row and lowers it by 30, even when there is no list to draw in.
// The dots sit 8 units higher than that place, closer to the row above.
void LeaderboardScreen::AddGap(float& y) {
    if (engine::GameObject* parent = list.Get()) {
        kit::Text(*parent, "Gap", {0.5f, 1.0f}, {0.0f, y + 8.0f}, {RowWidth, 30.0f}, "...", 28.0f,
                  kit::Muted);
    }
    y -= RowHeight * 0.6f;
}

// Shows `top`, and when the player is only in `page`, fits the rows around the player in below. If
// the player is in `top`, or in neither list, `page` is not used. On failure the old rows are
// cleared all the same and `why` takes their place.
void LeaderboardScreen::FillShared(const std::vector<SharedRow>& top, const std::vector<SharedRow>& page,
                                   bool ok, const std::string& why,
                                   std::function<void(const std::string&)> onWatch) {
    ClearRows();
    if (!ok) {
        SetStatus(why);
        return;
    }
    // The card holds the top rows and one more below a gap.
    constexpr size_t Room = static_cast<size_t>(Rows) + 1;
    const auto ownInTop = std::find_if(top.begin(), top.end(), [](const SharedRow& r) { return r.own; });
    const auto ownInPage = std::find_if(page.begin(), page.end(), [](const SharedRow& r) { return r.own; });
    size_t shownTop = top.size();
    std::vector<SharedRow> below;
    bool gap = false;
    if (ownInTop == top.end() && ownInPage != page.end()) {
        const auto ownAt = static_cast<size_t>(ownInPage - page.begin());
        // Where the page starts in the top, when it starts there (the player just below it).
        const auto joins = std::find_if(top.begin(), top.end(), [&](const SharedRow& r) {
            return r.run == page.front().run && r.name == page.front().name;
        });
        const auto at = static_cast<size_t>(joins - top.begin());
        // Say Room is 9, the page starts at index 5 of the top and the player is at index 3 of the
        // page. As 5 + 3 is below 9, five top rows are shown and then the first four of the page,
        // ending with the player, with no gap.
        if (joins != top.end() && at + ownAt < Room) {
            shownTop = at; // one run of rows down to the player, with as much below them as fits
            below.assign(page.begin(),
                         page.begin() + static_cast<std::ptrdiff_t>(std::min(page.size(), Room - at)));
        } else {
            // A window of the page around the player, and the top rows that still fit above the gap.
            const size_t count = std::min(page.size(), Room - 1);
            // Puts the player near the middle of the window without leaving the page. With Room 9,
            // a page of 21 and the player at index 10, count is 8 and from is 10 - 3 = 7. At index
            // 1 the inner min stops the unsigned subtraction at 0; at index 20 the outer one holds
            // from at 13, so the last eight rows are shown.
            const size_t from = std::min(ownAt - std::min(ownAt, (count - 1) / 2), page.size() - count);
            below.assign(page.begin() + static_cast<std::ptrdiff_t>(from),
                         page.begin() + static_cast<std::ptrdiff_t>(from + count));
            // In that example 9 - 8 leaves one top row above the gap; a page of only three rows
            // would leave up to six.
            shownTop = std::min({top.size(), Room - count, at}); // no row twice
            gap = true;
        }
    }
    float y = -RowHeight * 0.5f;
    for (size_t i = 0; i < shownTop; ++i) {
        AddSharedRow(top[i], y, onWatch);
        y -= RowHeight;
    }
    if (gap) {
        AddGap(y);
    }
    for (const SharedRow& e : below) {
        AddSharedRow(e, y, onWatch);
        y -= RowHeight;
    }
    // Comes after the rows, because SetStatus reads `lines` to decide where the text goes.
    SetStatus(top.empty() && below.empty() ? engine::Tr("No scores yet") : "");
}

// Text shown along with rows goes below them at -300; with no rows it takes the middle of the
// card. The position is set on every call, so an earlier move does not linger.
void LeaderboardScreen::SetStatus(const std::string& text) {
    if (engine::Label* s = status.Get()) {
        s->text = text;
        s->Object().GetTransform().SetLocalPosition(
            {0.0f, text.empty() || lines.empty() ? 0.0f : -300.0f, 0.0f});
    }
}

void LeaderboardScreen::Close() {
    common::ModalLayer::CloseUnder(*this);
}

void LeaderboardScreen::OnUpdate() {
    // Escape counts only while the modal layer holds this screen open, so a screen already closed
    // does not close again.
    if (common::ModalLayer::IsOpen(*this) && GetInput().WasPressed(engine::Key::Escape)) {
        Close();
    }
}

} // namespace sdk::gameservice

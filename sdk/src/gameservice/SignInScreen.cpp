/*
 * Runs the modal card where a player picks or types a name, and hands one callback the cleaned
 * name, or nullopt on cancel. Open builds the card and sets the suggested name; after that the
 * chips and the keyboard both edit the same `name`, which Refresh draws into the field. Confirm
 * and Cancel, reached by button or key, both end in Close. `name` keeps the real characters
 * throughout, while the readable and shortened forms exist only in the labels.
 */
#include "sdk/gameservice/SignInScreen.hpp"

#include "common/ModalLayer.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Label.hpp"
#include "gameservice/ScreenKit.hpp"
#include "gameservice/ShownName.hpp"
#include "sdk/gameservice/PlayerName.hpp"

#include <algorithm>

namespace sdk::gameservice {

SignInScreen& SignInScreen::Open(std::vector<std::string> names, std::string suggested,
                                 std::function<void(std::optional<std::string>)> onClosed) {
    const auto [self, card] = kit::OpenScreen<SignInScreen>(ObjectName, {760.0f, 620.0f});
    self.onClosed = std::move(onClosed);
    // The button callbacks keep this handle rather than a reference, and do nothing when it no
    // longer leads to a screen.
    const engine::Handle<SignInScreen> me(&self);

    kit::Text(card, "Service", {0.5f, 1.0f}, {0.0f, -40.0f}, {700.0f, 34.0f}, engine::Tr("Games service"),
              26.0f, kit::Accent);
    kit::Text(card, "Title", {0.5f, 1.0f}, {0.0f, -88.0f}, {700.0f, 50.0f},
              engine::Tr("Sign in to keep your achievements"), 36.0f, kit::Ink);

    // Empty names go before anything is laid out, so a list of nothing else shows no chips and
    // gets the "Your player name" prompt.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.empty(); }),
                names.end());
    if (!names.empty()) {
        kit::Text(card, "Pick", {0.5f, 1.0f}, {0.0f, -140.0f}, {700.0f, 30.0f}, engine::Tr("Choose a player"),
                  26.0f, kit::Muted);
        self.AddChoices(card, names);
    }
    kit::Text(card, "Type", {0.5f, 1.0f}, {0.0f, -314.0f}, {700.0f, 30.0f},
              engine::Tr(names.empty() ? engine::TrLater("Your player name")
                                       : engine::TrLater("or type a new player name")),
              26.0f, kit::Muted);
    engine::GameObject& box = kit::Ui(card, "NameField", {0.5f, 1.0f}, {0.0f, -372.0f}, {560.0f, 72.0f});
    kit::Fill(box, {1.0f, 1.0f, 1.0f, 1.0f});
    engine::GameObject& edge = kit::Ui(box, "Underline", {0.5f, 0.0f}, {0.0f, 2.0f}, {560.0f, 4.0f});
    kit::Fill(edge, kit::Accent);
    self.field = &kit::Text(box, "Text", {0.5f, 0.5f}, {0.0f, 0.0f}, {530.0f, 60.0f}, "", 38.0f, kit::Ink);
    self.hint =
        &kit::Text(card, "Hint", {0.5f, 1.0f}, {0.0f, -430.0f}, {700.0f, 30.0f}, "", 24.0f, kit::Warning);

    kit::Button(card, CancelButtonName, {0.5f, 0.0f}, {-150.0f, 70.0f}, {240.0f, 80.0f}, engine::Tr("Cancel"),
                kit::RowShade, kit::Ink, [me] {
                    if (SignInScreen* s = me.Get()) {
                        s->Cancel();
                    }
                });
    kit::Button(card, ConfirmButtonName, {0.5f, 0.0f}, {150.0f, 70.0f}, {240.0f, 80.0f},
                engine::Tr("Sign in"), kit::Accent, {1.0f, 1.0f, 1.0f, 1.0f}, [me] {
                    if (SignInScreen* s = me.Get()) {
                        s->Confirm();
                    }
                });
    // Comes after the field and the hint are made, because SetName clears the one and fills the
    // other.
    self.SetName(suggested);
    return self;
}

void SignInScreen::AddChoices(engine::GameObject& card, const std::vector<std::string>& names) {
    // A grid of chips, a page at a time, with arrows to the other pages when there are more names.
    constexpr engine::Vec2 chip{200.0f, 56.0f};
    constexpr float gap = 14.0f;
    constexpr float top = -190.0f;
    constexpr float inset = 16.0f; // the caption's room inside its chip
    const engine::Handle<SignInScreen> me(this);
    for (size_t i = 0; i < names.size(); ++i) {
        // The place within a page: chips of different pages share the same spots, and TurnPage
        // decides which page is active.
        const size_t slot = i % ChoicesPerPage;
        // Centres the row on the card. With three columns, for example, the offsets would be -214,
        // 0 and 214.
        const float x =
            (static_cast<float>(slot % ChoiceColumns) - (ChoiceColumns - 1) * 0.5f) * (chip.x + gap);
        const float y = top - static_cast<float>(slot / ChoiceColumns) * (chip.y + 8.0f);
        // The click passes on this full name, not the caption, which may be respelled or cut to
        // fit.
        const std::string chosen = names[i];
        engine::GameObject& button = kit::Button(card, ChoiceButtonName, {0.5f, 1.0f}, {x, y}, chip, "",
                                                 kit::RowShade, kit::Ink, [me, chosen] {
                                                     if (SignInScreen* s = me.Get()) {
                                                         s->SetName(chosen);
                                                     }
                                                 });
        if (auto* caption = button.GetComponentInChildren<engine::Label>()) {
            const ShownName::Fitted shown = ShownName::Fit(ShownName::Readable(chosen), chip.x - inset,
                                                           caption->fontSize, caption->fontSize * 0.7f);
            caption->text = shown.text;
            caption->fontSize = shown.fontSize;
        }
        choices.emplace_back(&button);
    }
    if (names.size() > ChoicesPerPage) {
        // Half the width of the grid plus 36. An arrow is 52 wide, so 10 stay free between it and
        // the outer chip.
        const float side = (ChoiceColumns * (chip.x + gap) - gap) * 0.5f + 36.0f;
        for (const int step : {-1, 1}) {
            kit::Button(card, step < 0 ? PreviousPageName : NextPageName, {0.5f, 1.0f},
                        {static_cast<float>(step) * side, top - (chip.y + 8.0f) * 0.5f}, {52.0f, 120.0f},
                        step < 0 ? "<" : ">", kit::RowShade, kit::Ink, [me, step] {
                            if (SignInScreen* s = me.Get()) {
                                s->TurnPage(step);
                            }
                        });
        }
    }
    // A step of 0 stays on the page and only hides the chips of the others.
    TurnPage(0);
}

void SignInScreen::TurnPage(int step) {
    // Rounds up, so a last page that is only partly filled counts too. No chips means no pages,
    // and the return below keeps the remainder from dividing by zero.
    const size_t pages = (choices.size() + ChoicesPerPage - 1) / ChoicesPerPage;
    if (pages == 0) {
        return;
    }
    const auto count = static_cast<int64_t>(pages);
    // Signed, because a step back from page 0 goes below zero. With 3 pages, -1 % 3 is -1, adding
    // 3 gives 2, and the last page shows.
    page = static_cast<size_t>(((static_cast<int64_t>(page) + step) % count + count) % count);
    for (size_t i = 0; i < choices.size(); ++i) {
        if (engine::GameObject* chip = choices[i].Get()) {
            chip->SetActive(i / ChoicesPerPage == page);
        }
    }
}

SignInScreen* SignInScreen::Showing() {
    return common::ModalLayer::Showing<SignInScreen>();
}

bool SignInScreen::Closed() const {
    return !common::ModalLayer::IsOpen(*this);
}

void SignInScreen::SetName(const std::string& typed) {
    name = PlayerName::Clean(typed);
    if (engine::Label* h = hint.Get()) {
        h->text.clear();
    }
    Refresh();
}

void SignInScreen::Confirm() {
    if (Closed()) {
        return;
    }
    // Cleaned once more, since OnUpdate may have left a waiting blank at the end of `name`.
    const std::string chosen = PlayerName::Clean(name);
    if (chosen.empty()) {
        if (engine::Label* h = hint.Get()) {
            h->text = engine::Tr("Type a player name first");
        }
        return;
    }
    Close(chosen);
}

void SignInScreen::Cancel() {
    Close(std::nullopt);
}

void SignInScreen::Close(std::optional<std::string> chosen) {
    // The callback runs only if this call closed the layer, so a later Cancel or Confirm does not
    // report a second time.
    if (!common::ModalLayer::CloseUnder(*this)) {
        return;
    }
    if (onClosed) {
        // Moved into a local first, so the function does not live inside the screen while it runs
        // and may bring the screen down.
        auto done = std::move(onClosed);
        done(std::move(chosen));
    }
}

void SignInScreen::OnUpdate() {
    if (Closed()) {
        return;
    }
    const engine::Input& input = GetInput();
    // Checked before Enter, so when both are pressed in one frame the screen cancels.
    if (input.WasPressed(engine::Key::Escape)) {
        Cancel();
        return;
    }
    if (input.WasPressed(engine::Key::Enter)) {
        Confirm();
        return;
    }
    bool changed = false;
    // Each press counts: a quick typist may press Backspace more than once between two frames.
    const std::vector<engine::Key>& pressed = input.PressedThisFrame();
    // Backspaces are applied before the text typed in the same frame, and those left over once the
    // name is empty do nothing.
    for (auto n = std::count(pressed.begin(), pressed.end(), engine::Key::Backspace); n > 0 && !name.empty();
         --n) {
        name = PlayerName::DropLast(name);
        changed = true;
    }
    if (!input.TypedText().empty()) {
        // The typed text is cleaned together with the name: the limit and the character rules hold
        // for the whole name, and a blank typed at the end waits for the next character.
        const std::string joined = name + input.TypedText();
        name = PlayerName::Clean(joined);
        // The blank is put back only if a character still fits after it: at MaxLength - 1 it would
        // take the last place, so it is left out. An empty name gets none, so no name starts with
        // a blank.
        if (!joined.empty() && joined.back() == ' ' && PlayerName::Length(name) < PlayerName::MaxLength - 1 &&
            !name.empty()) {
            name += ' ';
        }
        changed = true;
    }
    caretClock += engine::Time::UnscaledDeltaTime();
    if (changed) {
        // Starting the blink again shows the caret straight after an edit.
        caretClock = 0.0;
        if (engine::Label* h = hint.Get()) {
            h->text.clear();
        }
    }
    Refresh();
}

void SignInScreen::Refresh() {
    engine::Label* f = field.Get();
    if (f == nullptr) {
        return;
    }
    // `fieldShows` is the name last fitted and `fieldText` what came of it. Each fit starts again
    // from the full 38, so the text grows back when characters are deleted.
    if (name != fieldShows) {
        // Measured when the name changes, not every frame; the caret's room is kept free.
        constexpr float room = 500.0f;
        constexpr float fieldFont = 38.0f;
        fieldShows = name;
        const ShownName::Fitted shown = ShownName::Fit(ShownName::Readable(name), room, fieldFont, 28.0f);
        fieldText = shown.text;
        f->fontSize = shown.fontSize;
    }
    // On for half a second, off for the next: 0.3 s gives 0 and shows the bar, 0.7 s gives 1 and
    // hides it.
    const bool caret = static_cast<int>(caretClock * 2.0) % 2 == 0;
    f->text = fieldText + (caret ? "|" : " ");
}

} // namespace sdk::gameservice

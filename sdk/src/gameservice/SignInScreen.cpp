#include "sdk/gameservice/SignInScreen.hpp"

#include "common/ModalLayer.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Label.hpp"
#include "gameservice/ScreenKit.hpp"
#include "sdk/gameservice/PlayerName.hpp"

#include <algorithm>

namespace sdk::gameservice {

SignInScreen& SignInScreen::Open(std::vector<std::string> names, std::string suggested,
                                 std::function<void(std::optional<std::string>)> onClosed) {
    const auto [self, card] = kit::OpenScreen<SignInScreen>(ObjectName, {760.0f, 620.0f});
    self.onClosed = std::move(onClosed);
    const engine::Handle<SignInScreen> me(&self);

    kit::Text(card, "Service", {0.5f, 1.0f}, {0.0f, -40.0f}, {700.0f, 34.0f}, "Games service", 26.0f,
              kit::Accent);
    kit::Text(card, "Title", {0.5f, 1.0f}, {0.0f, -88.0f}, {700.0f, 50.0f},
              "Sign in to keep your achievements", 36.0f, kit::Ink);

    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.empty(); }),
                names.end());
    if (names.size() > ListedNames) {
        names.resize(ListedNames);
    }
    if (!names.empty()) {
        kit::Text(card, "Pick", {0.5f, 1.0f}, {0.0f, -140.0f}, {700.0f, 30.0f}, "Choose a player", 26.0f,
                  kit::Muted);
        const float width = 160.0f;
        const float gap = 14.0f;
        const float left = -(static_cast<float>(names.size()) * (width + gap) - gap) * 0.5f + width * 0.5f;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string chosen = names[i];
            kit::Button(card, "PlayerChoice", {0.5f, 1.0f},
                        {left + static_cast<float>(i) * (width + gap), -192.0f}, {width, 58.0f}, chosen,
                        kit::RowShade, kit::Ink, [me, chosen] {
                            if (SignInScreen* s = me.Get()) {
                                s->SetName(chosen);
                            }
                        });
        }
    }
    kit::Text(card, "Type", {0.5f, 1.0f}, {0.0f, -262.0f}, {700.0f, 30.0f},
              names.empty() ? "Your player name" : "or type a new player name", 26.0f, kit::Muted);
    engine::GameObject& box = kit::Ui(card, "NameField", {0.5f, 1.0f}, {0.0f, -322.0f}, {560.0f, 72.0f});
    kit::Fill(box, {1.0f, 1.0f, 1.0f, 1.0f});
    engine::GameObject& edge = kit::Ui(box, "Underline", {0.5f, 0.0f}, {0.0f, 2.0f}, {560.0f, 4.0f});
    kit::Fill(edge, kit::Accent);
    self.field = &kit::Text(box, "Text", {0.5f, 0.5f}, {0.0f, 0.0f}, {530.0f, 60.0f}, "", 38.0f, kit::Ink);
    self.hint =
        &kit::Text(card, "Hint", {0.5f, 1.0f}, {0.0f, -386.0f}, {700.0f, 30.0f}, "", 24.0f, kit::Warning);

    kit::Button(card, CancelButtonName, {0.5f, 0.0f}, {-150.0f, 70.0f}, {240.0f, 80.0f}, "Cancel",
                kit::RowShade, kit::Ink, [me] {
                    if (SignInScreen* s = me.Get()) {
                        s->Cancel();
                    }
                });
    kit::Button(card, ConfirmButtonName, {0.5f, 0.0f}, {150.0f, 70.0f}, {240.0f, 80.0f}, "Sign in",
                kit::Accent, {1.0f, 1.0f, 1.0f, 1.0f}, [me] {
                    if (SignInScreen* s = me.Get()) {
                        s->Confirm();
                    }
                });
    self.SetName(suggested);
    return self;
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
    const std::string chosen = PlayerName::Clean(name);
    if (chosen.empty()) {
        if (engine::Label* h = hint.Get()) {
            h->text = "Type a player name first";
        }
        return;
    }
    Close(chosen);
}

void SignInScreen::Cancel() {
    Close(std::nullopt);
}

void SignInScreen::Close(std::optional<std::string> chosen) {
    if (!common::ModalLayer::CloseUnder(*this)) {
        return;
    }
    if (onClosed) {
        auto done = std::move(onClosed);
        done(std::move(chosen));
    }
}

void SignInScreen::OnUpdate() {
    if (Closed()) {
        return;
    }
    const engine::Input& input = GetInput();
    if (input.WasPressed(engine::Key::Escape)) {
        Cancel();
        return;
    }
    if (input.WasPressed(engine::Key::Enter)) {
        Confirm();
        return;
    }
    bool changed = false;
    if (input.WasPressed(engine::Key::Backspace) && !name.empty()) {
        name = PlayerName::DropLast(name);
        changed = true;
    }
    if (!input.TypedText().empty()) {
        // The typed text is cleaned together with the name: the limit and the character rules hold
        // for the whole name, and a blank typed at the end waits for the next character.
        const std::string joined = name + input.TypedText();
        name = PlayerName::Clean(joined);
        if (!joined.empty() && joined.back() == ' ' && PlayerName::Length(name) < PlayerName::MaxLength - 1 &&
            !name.empty()) {
            name += ' ';
        }
        changed = true;
    }
    caretClock += engine::Time::UnscaledDeltaTime();
    if (changed) {
        caretClock = 0.0;
        if (engine::Label* h = hint.Get()) {
            h->text.clear();
        }
    }
    Refresh();
}

void SignInScreen::Refresh() {
    if (engine::Label* f = field.Get()) {
        const bool caret = static_cast<int>(caretClock * 2.0) % 2 == 0;
        f->text = name + (caret ? "|" : " ");
    }
}

} // namespace sdk::gameservice

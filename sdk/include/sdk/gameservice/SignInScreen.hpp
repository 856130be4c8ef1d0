#pragma once
// The service's interactive sign-in screen: the player picks one of the service's player names or
// types a new one, then confirms or cancels. Typed text is outside input: the name field keeps it
// clean (PlayerName) as it is typed.

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Label;
} // namespace engine

namespace sdk::gameservice {

/// A component on the screen's own layer object in the persistent scene. Main thread only.
class SignInScreen final : public engine::Component {
public:
    /// Names of the screen's object and of its controls (tests and the autoplayer look for them).
    static constexpr const char* ObjectName = "GameServiceSignIn";
    /// Name of the confirm button's object.
    static constexpr const char* ConfirmButtonName = "GameServiceSignInConfirm";
    /// Name of the cancel button's object.
    static constexpr const char* CancelButtonName = "GameServiceSignInCancel";
    /// Name of each player-name chip's object.
    static constexpr const char* ChoiceButtonName = "PlayerChoice";
    /// Names of the buttons that turn to the previous and the next page of chips.
    static constexpr const char* PreviousPageName = "PlayerPagePrevious";
    static constexpr const char* NextPageName = "PlayerPageNext";
    /// Chips side by side, and chips on one page (every name is on some page).
    static constexpr size_t ChoiceColumns = 3;
    static constexpr size_t ChoicesPerPage = 6;

    /// Opens the screen over the game with `names` to pick from (every one, a page of chips at a time, each
    /// fitted to its chip and readable in the game's font) and `suggested` in the name field.
    /// `onClosed` runs once: with the chosen name on confirm, with nothing on cancel (button or Escape).
    /// Answers the screen, owned by its object: valid until it closes and is freed at the end of the frame.
    static SignInScreen& Open(std::vector<std::string> names, std::string suggested,
                              std::function<void(std::optional<std::string> name)> onClosed);
    /// The screen on show, or null; not owned, do not keep it past the frame.
    static SignInScreen* Showing();

    /// The name in the field.
    const std::string& Name() const { return name; }
    /// Replaces the name in the field (cleaned).
    void SetName(const std::string& typed);
    /// Confirms the name in the field (a field left empty asks for a name instead).
    void Confirm();
    /// Closes without signing in.
    void Cancel();

    /// Takes typed text, Backspace, Enter and Escape, and blinks the caret (real time).
    void OnUpdate() override;

private:
    void AddChoices(engine::GameObject& card, const std::vector<std::string>& names);
    void TurnPage(int step);
    void Close(std::optional<std::string> chosen);
    bool Closed() const;
    void Refresh();

    std::string name;
    std::function<void(std::optional<std::string>)> onClosed;
    engine::Handle<engine::Label> field;
    engine::Handle<engine::Label> hint;
    double caretClock = 0.0;
    std::vector<engine::Handle<engine::GameObject>> choices; // the chips, in the order of the names
    size_t page = 0;
    std::string fieldShows; // the name the field's text was made for
    std::string fieldText;  // ... and that text: fitted, readable in the game's font
};

} // namespace sdk::gameservice

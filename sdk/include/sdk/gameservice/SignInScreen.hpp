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
    /// Player names listed to pick from.
    static constexpr size_t ListedNames = 4;

    /// Opens the screen over the game with `names` to pick from and `suggested` in the name field.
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
    void Close(std::optional<std::string> chosen);
    bool Closed() const;
    void Refresh();

    std::string name;
    std::function<void(std::optional<std::string>)> onClosed;
    engine::Handle<engine::Label> field;
    engine::Handle<engine::Label> hint;
    double caretClock = 0.0;
};

} // namespace sdk::gameservice

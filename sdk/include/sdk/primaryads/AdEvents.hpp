#pragma once
// Events of the primary network's advertisements and what they pass. Handlers run on the main
// thread, one frame or more after the SDK noticed what happened.

#include <functional>
#include <string>
#include <vector>

namespace sdk::primaryads {

/// Arguments of an event that passes nothing.
struct EventArgs {};

/// Why loading or showing failed.
struct AdErrorEventArgs {
    std::string Message; ///< one line for the log, e.g. "No fill"; not for the player
};

/// What the player earned by watching a rewarded advertisement to its end.
struct Reward {
    std::string Type;    ///< what is paid, as the ad unit is set up ("life")
    double Amount = 0.0; ///< how many of it
};

/// A list of handlers `void(Sender& sender, const Args& args)`.
/// Main thread only; `sender` and `args` are valid for the call only.
template <class Sender, class Args> class Event {
public:
    /// One handler; it must not outlive what it captures (capture weak handles).
    using Handler = std::function<void(Sender&, const Args&)>;

    /// Adds a handler; handlers run in the order they were added.
    Event& operator+=(Handler handler) {
        handlers.push_back(std::move(handler));
        return *this;
    }
    /// Calls every handler added before the call (the SDK does this); an exception ends the raise.
    void Raise(Sender& sender, const Args& args) const {
        const std::vector<Handler> now = handlers; // a handler may subscribe more
        for (const Handler& h : now) {
            if (h) {
                h(sender, args);
            }
        }
    }
    /// Number of handlers added.
    size_t Count() const { return handlers.size(); }

private:
    std::vector<Handler> handlers;
};

} // namespace sdk::primaryads

#pragma once
// A short buzz of the device, where it has a vibration motor the page may use (a phone's browser).
// Everywhere else it does nothing.

namespace engine {

class Haptics {
public:
    Haptics() = delete;
    /// Vibrates for `milliseconds` (clamped to 1..400), or does nothing where the device cannot.
    static void Vibrate(int milliseconds);
};

} // namespace engine

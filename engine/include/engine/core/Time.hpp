#pragma once
// Game time, real time and the time scale of the running engine.

namespace engine {

class Time final {
public:
    /// The fixed physics step in seconds; the time scale does not change it.
    static constexpr double FixedDeltaTime = 0.02;
    /// The most real time one frame may count (a stall does not make the game jump).
    static constexpr double MaxFrameTime = 0.1;

    /// Game seconds of the current frame: real frame time (clamped) times the time scale.
    static float DeltaTime();
    /// Real seconds of the current frame, ignoring the time scale (clamped).
    static float UnscaledDeltaTime();
    /// The time scale: 1 normal, 0 frozen.
    static float TimeScale();
    /// Sets the time scale (negative values count as 0).
    static void SetTimeScale(float scale);
    /// Game seconds since the engine started.
    static double GameTime();
    /// Real seconds since the engine started.
    static double RealTime();
    /// Frames since the engine started.
    static unsigned long long FrameCount();
    /// The frame rate the windowed loop aims for.
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();
};

} // namespace engine

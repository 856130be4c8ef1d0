#pragma once
// Game time, real time and the time scale of the running engine.

namespace engine {

/// Static access to the running engine's clocks; main thread only, and only while an engine exists.
class Time final {
public:
    /// The fixed physics step in seconds; the time scale does not change it.
    static constexpr double FixedDeltaTime = 0.02;
    /// The most real time one frame may count (a stall does not make the game jump).
    static constexpr double MaxFrameTime = 0.1;
    /// A measured frame counts whole steps of 1 / MeasuredSteps seconds (the rest goes to the next one).
    static constexpr double MeasuredSteps = 16384.0;

    /// Game seconds of the current frame: real frame time (clamped) times the time scale.
    static float DeltaTime();
    /// Real seconds of the current frame, ignoring the time scale (clamped).
    static float UnscaledDeltaTime();
    /// The time scale: game seconds per real second (1 normal, 0 frozen).
    static float TimeScale();
    /// Sets the time scale (negative values count as 0); it applies from the next frame's delta time.
    static void SetTimeScale(float scale);
    /// Game seconds since the engine started.
    static double GameTime();
    /// Real seconds since the engine started.
    static double RealTime();
    /// Frames since the engine started.
    static unsigned long long FrameCount();
    /// Sets the frames per second the windowed loop aims for (clamped to 1..1000).
    static void SetTargetFrameRate(int fps);
    /// The frames per second the windowed loop aims for (60 unless set).
    static int TargetFrameRate();
};

} // namespace engine

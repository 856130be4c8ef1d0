/*
 * Static access to the clock and frame-rate fields of the current Engine, which holds all the
 * state; the setters limit what they store.
 */
#include "engine/core/Time.hpp"

#include "engine/core/Engine.hpp"

#include <algorithm>

namespace engine {

float Time::DeltaTime() {
    return Engine::Current().deltaTime;
}
float Time::UnscaledDeltaTime() {
    return Engine::Current().unscaledDeltaTime;
}
float Time::TimeScale() {
    return Engine::Current().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale is stored as 0, so -0.5 gives 0.
    Engine::Current().timeScale = std::max(0.0f, scale);
}
double Time::GameTime() {
    return Engine::Current().gameTime;
}
double Time::RealTime() {
    return Engine::Current().realTime;
}
unsigned long long Time::FrameCount() {
    return Engine::Current().frameCount;
}
void Time::SetTargetFrameRate(int fps) {
    // 0 becomes 1 and 5000 becomes 1000.
    Engine::Current().targetFrameRate = std::clamp(fps, 1, 1000);
}
int Time::TargetFrameRate() {
    return Engine::Current().targetFrameRate;
}

} // namespace engine

#pragma once
// The runtime: owns the scenes and the engine's services and runs the frame loop.
//
// Frame order:
//  1. input (pointer and key events, dispatched to UI controls)
//  1b. work posted to the main thread from other threads (MainThreadQueue), e.g. SDK callbacks
//  2. fixed physics steps of 0.02 s of accumulated game time, each followed by its trigger contacts
//  3. before-first-frame hooks of new components, then per-frame hooks
//  4. routines: next-frame waits, elapsed game-time and real-time waits, conditions
//  5. deferred destruction and scene swaps
//  6. render
//  7. end-of-frame routines

#include "engine/ArtAhead.hpp"
#include "engine/Handle.hpp"
#include "engine/Math.hpp"
#include "engine/Preferences.hpp"
#include "engine/RenderBackend.hpp"
#include "engine/SceneManager.hpp"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace engine {

class AudioDevice;
class Input;
class PhysicsWorld;
class Preferences;
class Renderer;
class RoutineScheduler;
class TextMetrics;

/// How the engine is brought up.
struct EngineDef {
    bool headless = true;   ///< no window, no audio device: nothing is drawn or heard
    int windowWidth = 1280; ///< window size in pixels (also the offscreen size)
    int windowHeight = 720;
    bool fullscreen = false;
    bool resizable = true;
    std::string title = "Cratefall";
    RendererKind renderer = RendererKind::Auto; ///< GPU only when it is a real one
    bool verbose = false;                       ///< a line on stderr about the renderer chosen
    std::filesystem::path rasterCache;        ///< folder for rasterised art across runs; empty: none (tests)
    std::vector<ArtAhead> artAhead;           ///< art the first frame draws: begun while the window opens
    double fixedFrameTime = 0.0;              ///< > 0: every Step() counts exactly this much real time
    std::unique_ptr<Preferences> preferences; ///< the store; an in-memory one when null
};

class Engine final {
public:
    explicit Engine(EngineDef def);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine. Only one exists at a time.
    static Engine& Current();
    static bool HasCurrent();

    SceneManager& Scenes() { return scenes; }
    PhysicsWorld& Physics() { return *physics; }
    Input& GetInput() { return *input; }
    Renderer& GetRenderer() { return *renderer; }
    AudioDevice& Audio() { return *audio; }
    Preferences& Prefs() { return *preferences; }
    RoutineScheduler& Routines() { return *routines; }
    /// Sizes of texts in the game's font (works headless too).
    TextMetrics& Metrics() { return *metrics; }
    bool Headless() const { return headless; }

    /// Runs one frame. Uses the fixed frame time when set, else the measured real time.
    void Step();
    /// Runs one frame that counts `realSeconds` of real time.
    void StepFrame(double realSeconds);
    /// True once the window was closed or Quit() was called.
    bool QuitRequested() const { return quit; }
    void Quit() { quit = true; }
    /// Waits for the next frame of the target frame rate (windowed loop only), sleeping in the event
    /// queue; events that arrive meanwhile are handled by the next frame.
    void WaitForNextFrame();

    /// The first live component of type T in the loaded scenes (persistent scene first), or null.
    template <class T> T* FindFirst() const {
        for (Scene* s : scenes.Loaded()) {
            for (const auto& root : s->Roots()) {
                if (T* t = FindIn<T>(*root)) {
                    return t;
                }
            }
        }
        return nullptr;
    }

    /// Queues an object for destruction `delay` seconds of game time from now (0: this frame).
    void ScheduleDestroy(GameObject& object, double delay);
    /// Frees the destroyed components of an object at the end of the update phase.
    void QueueComponentFree(GameObject& object);
    /// Writes one line about an exception that ended a hook, handler or routine step.
    static void ReportError(const char* where, const std::exception* error);

    // Time state, read through engine::Time.
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    double gameTime = 0.0;
    double realTime = 0.0;
    unsigned long long frameCount = 0;
    int targetFrameRate = 60;

private:
    template <class T> static T* FindIn(GameObject& o) {
        if (o.IsDestroyed() || !o.ActiveInHierarchy()) {
            return nullptr;
        }
        if (T* t = o.GetComponent<T>()) {
            return t;
        }
        for (Transform* c : o.GetTransform().Children()) {
            if (T* t = FindIn<T>(c->Object())) {
                return t;
            }
        }
        return nullptr;
    }
    void HandleSdlEvent(const ::SDL_Event& ev);
    void RunFixedSteps();
    void RunUpdates();
    void ProcessDestruction();

    bool headless;
    double fixedFrameTime;
    double fixedAccumulator = 0.0;
    bool quit = false;
    bool gamepadsDue = false; // gamepads are opened after the first frame, which shows none
    unsigned long long lastTicks = 0;
    unsigned long long nextFrameTicks = 0;
    std::vector<::SDL_Event> waitingEvents; // arrived while waiting for the frame
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<RoutineScheduler> routines;
    SceneManager scenes;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<Input> input;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<AudioDevice> audio;
    std::unique_ptr<TextMetrics> metrics;
    struct Delayed {
        Handle<GameObject> object;
        double at;
    };
    std::vector<Delayed> delayed;
    std::vector<Handle<GameObject>> pendingDestroy;
    std::vector<Handle<GameObject>> componentGarbage;
    std::vector<Component*> updateList;
};

} // namespace engine

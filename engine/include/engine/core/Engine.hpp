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

#include "engine/core/FrameStats.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/render/ArtAhead.hpp"
#include "engine/render/RenderBackend.hpp"
#include "engine/store/Preferences.hpp"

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
    bool headless = true;                       ///< no window, no audio device: nothing is drawn or heard
    int windowWidth = 1280;                     ///< window width in pixels (also the offscreen width)
    int windowHeight = 720;                     ///< window height in pixels (also the offscreen height)
    bool fullscreen = false;                    ///< start in desktop fullscreen
    bool resizable = true;                      ///< the player may resize the window
    std::string title = "Cratefall";            ///< window title (UTF-8)
    RendererKind renderer = RendererKind::Auto; ///< GPU only when it is a real one
    bool verbose = false;                       ///< a line on stderr about the renderer chosen
    std::filesystem::path rasterCache;        ///< folder for rasterised art across runs; empty: none (tests)
    std::vector<ArtAhead> artAhead;           ///< art the first frame draws: begun while the window opens
    double fixedFrameTime = 0.0;              ///< > 0: every Step() counts exactly this much real time
    std::unique_ptr<Preferences> preferences; ///< the store, owned by the engine; an in-memory one when null
};

/// The engine's clocks at one moment: what a run's timing depends on, so that a replay can start
/// the run again from the same point (game-time waits compare against these totals).
struct EngineClocks {
    double gameTime = 0.0;         ///< game seconds since the engine started
    double realTime = 0.0;         ///< real seconds since the engine started
    double fixedAccumulator = 0.0; ///< game seconds into the next fixed physics step
};

/// The runtime of one run: owns the scenes and every service below. Main thread only.
class Engine final {
public:
    /// Brings up the services and becomes Current(); falls back to headless when no window opens.
    explicit Engine(EngineDef def);
    /// Destroys the scenes first (their hooks still reach the services), then the services.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine. Only one exists at a time; undefined to call while none does (see HasCurrent).
    static Engine& Current();
    /// True between an engine's construction and its destruction.
    static bool HasCurrent();

    /// The scenes: builders, loading and the persistent scene. Owned by the engine, valid for its life.
    SceneManager& Scenes() { return scenes; }
    /// The Box2D world. Owned by the engine, valid for its life.
    PhysicsWorld& Physics() { return *physics; }
    /// Pointer, key and text input. Owned by the engine, valid for its life.
    Input& GetInput() { return *input; }
    /// The window and its drawing (a headless one draws nothing). Owned by the engine, valid for its life.
    Renderer& GetRenderer() { return *renderer; }
    /// The mixer, or the silent stand-in when headless. Owned by the engine, valid for its life.
    AudioDevice& Audio() { return *audio; }
    /// The preferences store given in EngineDef (or an in-memory one). Owned by the engine.
    Preferences& Prefs() { return *preferences; }
    /// The scheduler of every component's routines. Owned by the engine, valid for its life.
    RoutineScheduler& Routines() { return *routines; }
    /// Sizes of texts in the game's font (works headless too). Owned by the engine.
    TextMetrics& Metrics() { return *metrics; }
    /// True when nothing is drawn or heard: asked for, or no window could be opened.
    bool Headless() const { return headless; }

    /// Runs one frame. Uses the fixed frame time when set, else the measured real time.
    void Step();
    /// Runs one frame that counts `realSeconds` of real time (clamped to 0..Time::MaxFrameTime).
    void StepFrame(double realSeconds);
    /// The clocks now.
    EngineClocks Clocks() const { return {gameTime, realTime, fixedAccumulator}; }
    /// Sets the clocks (a replay starting its run where the recorded one started); main thread.
    void RestoreClocks(const EngineClocks& clocks);
    /// True once the window was closed or Quit() was called.
    bool QuitRequested() const { return quit; }
    /// Asks the frame loop to end; the current frame still runs to its end.
    void Quit() { quit = true; }
    /// Waits for the next frame of the target frame rate (windowed loop only), sleeping in the event
    /// queue; events that arrive meanwhile are handled by the next frame. While nothing changes on
    /// screen, no input comes and no routine needs every frame, it waits longer (up to the next timed
    /// routine, at most Time::MaxFrameTime) and the first event or posted callback ends the wait.
    void WaitForNextFrame();
    /// How long each frame worked before it waited for the next (the whole Step() when nothing waits).
    const FrameStats& FrameWork() const { return frameWork; }

    /// The first live component of type T in the loaded scenes (persistent scene first, depth first,
    /// active objects only), or null. A raw pointer: keep a Handle<T> if it must outlive the frame.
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

    /// Writes one line to stderr about an exception that ended a hook, handler or routine step; `error` may
    /// be null for an exception that is not a std::exception. Any thread.
    static void ReportError(const char* where, const std::exception* error);
    /// How many errors ReportError has written in this process: a run that went on past one is not
    /// the run the player saw, whatever it scores.
    static unsigned long long ErrorsReported();

private:
    friend class GameObject;       // destruction goes through ScheduleDestroy / QueueComponentFree
    friend class Time;             // reads and sets the time state below
    friend class RoutineScheduler; // wakes routines by frame, game time and real time

    /// Queues an object for destruction `delay` seconds of game time from now (0: this frame's phase 5).
    /// Use GameObject::Destroy.
    void ScheduleDestroy(GameObject& object, double delay);
    /// Frees the destroyed components of an object at the end of the update phase (GameObject::Destroy).
    void QueueComponentFree(GameObject& object);

    // Time state, read and set through engine::Time.
    float deltaTime = 0.0f;            ///< game seconds of this frame (unscaledDeltaTime * timeScale)
    float unscaledDeltaTime = 0.0f;    ///< real seconds of this frame, clamped to Time::MaxFrameTime
    float timeScale = 1.0f;            ///< game seconds per real second; 0 freezes game time and physics
    double gameTime = 0.0;             ///< game seconds since the engine started
    double realTime = 0.0;             ///< real seconds since the engine started (sum of clamped frames)
    unsigned long long frameCount = 0; ///< frames run so far, this one included
    int targetFrameRate = 60;          ///< frames per second WaitForNextFrame aims for (1..1000)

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
    void EndFrameWork();        // counts the work of the frame since Step() began it
    double IdleSeconds() const; // how long the next wait may be when the frames are quiet (0: not quiet)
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
    FrameStats frameWork;
    unsigned long long workStart = 0;       // when the frame being counted began its work
    bool workOpen = false;                  // a frame's work is being counted
    bool paced = false;                     // WaitForNextFrame ends each frame's work
    int quietFrames = 0;                    // frames in a row that showed nothing new and had no input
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

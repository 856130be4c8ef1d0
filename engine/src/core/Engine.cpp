#include "engine/core/Engine.hpp"

#include "core/SafeCall.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/core/MainThreadQueue.hpp"
#include "engine/core/RoutineScheduler.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/store/Preferences.hpp"
#include "platform/PlatformState.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {
Engine* current = nullptr;

void CollectComponents(GameObject& o, std::vector<Component*>& out) {
    if (!o.ActiveSelf() || o.IsDestroyed()) {
        return;
    }
    for (const auto& c : o.Components()) {
        if (!c->IsDestroyed()) {
            out.push_back(c.get());
        }
    }
    for (Transform* child : o.GetTransform().Children()) {
        CollectComponents(child->Object(), out);
    }
}
} // namespace

Engine::Engine(EngineDef def)
    : headless(def.headless), fixedFrameTime(def.fixedFrameTime), preferences(std::move(def.preferences)) {
    if (current != nullptr) {
        std::fprintf(stderr, "cratefall: a second engine was started while one runs\n");
    }
    current = this;
    MainThreadQueue::Clear(); // work left over from an engine that has gone
    if (!preferences) {
        preferences = Preferences::OpenInMemory();
    }
    routines = std::make_unique<RoutineScheduler>();
    physics = std::make_unique<PhysicsWorld>();
    scenes.betweenScenes = [this] { physics->StartOver(); };
    input = std::make_unique<Input>();
    renderer = std::make_unique<Renderer>(def.headless, def.windowWidth, def.windowHeight, def.fullscreen,
                                          def.resizable, def.title, def.renderer, def.verbose,
                                          def.rasterCache, def.artAhead);
    if (renderer->Headless()) {
        headless = true; // the window could not be opened
    }
    audio = std::make_unique<AudioDevice>(headless);
    gamepadsDue = renderer->Window() != nullptr;
    metrics = std::make_unique<TextMetrics>();
    lastTicks = SDL_GetPerformanceCounter();
}

Engine::~Engine() {
    // Scenes go first: their components still talk to physics, audio and the scheduler.
    scenes.Shutdown();
    routines.reset();
    audio.reset();
    metrics.reset();
    renderer.reset();
    input.reset();
    physics.reset();
    MainThreadQueue::Clear(); // nothing is left for late callbacks to touch
    if (current == this) {
        current = nullptr;
        platform::ResetAll();
    }
}

Engine& Engine::Current() {
    return *current;
}
bool Engine::HasCurrent() {
    return current != nullptr;
}

namespace {
std::atomic<unsigned long long> errorsReported{0};
} // namespace

unsigned long long Engine::ErrorsReported() {
    return errorsReported.load();
}

void Engine::ReportError(const char* where, const std::exception* error) {
    ++errorsReported;
    std::fprintf(stderr, "cratefall: error in %s: %s\n", where,
                 error != nullptr ? error->what() : "unknown error");
}

void Engine::Step() {
    double real = fixedFrameTime;
    const unsigned long long now = SDL_GetPerformanceCounter();
    if (!workOpen) {
        workStart = now;
        workOpen = true;
    }
    if (real <= 0.0) {
        // Measured time counts in whole steps of 1/16384 s, the rest carried into the next frame: no
        // time is lost, and a replay keeps each frame's time in a byte or two instead of four.
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        const double steps =
            std::floor(static_cast<double>(now - lastTicks) / frequency * Time::MeasuredSteps);
        real = steps / Time::MeasuredSteps;
        lastTicks += static_cast<unsigned long long>(std::llround(real * frequency));
    } else {
        lastTicks = now;
    }
    StepFrame(real);
    if (!paced) {
        EndFrameWork();
    }
}

void Engine::EndFrameWork() {
    if (workOpen) {
        const unsigned long long now = SDL_GetPerformanceCounter();
        frameWork.Add(static_cast<double>(now - workStart) /
                      static_cast<double>(SDL_GetPerformanceFrequency()));
        workOpen = false;
    }
}

void Engine::WaitForNextFrame() {
    // Frames are due on a steady schedule, so the whole milliseconds of a wait do not add up to a
    // faster frame rate; a frame that ran late starts the schedule afresh.
    paced = true;
    EndFrameWork();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto frameTicks = static_cast<unsigned long long>(frequency / std::max(1, targetFrameRate));
    const unsigned long long now = SDL_GetPerformanceCounter();
    nextFrameTicks = nextFrameTicks + frameTicks;
    if (nextFrameTicks < now || nextFrameTicks > now + 2 * frameTicks) {
        nextFrameTicks = std::max(now, lastTicks + frameTicks);
    }
    const double idle = IdleSeconds();
    const bool sleeping = idle * frequency > static_cast<double>(frameTicks);
    if (sleeping) {
        nextFrameTicks = lastTicks + static_cast<unsigned long long>(idle * frequency);
        MainThreadQueue::WakeOnPost(true);
        if (MainThreadQueue::Pending() > 0) {
            nextFrameTicks = now; // posted just before the wait could hear of it
        }
    }
    // Sleep in the event queue: an idle window costs nothing, and events that come in are kept for
    // the next frame, which still starts on time.
    for (;;) {
        const unsigned long long at = SDL_GetPerformanceCounter();
        if (at >= nextFrameTicks) {
            break;
        }
        const int ms = static_cast<int>(static_cast<double>(nextFrameTicks - at) * 1000.0 / frequency);
        if (ms < 1) {
            break; // less than a millisecond early: the schedule absorbs it
        }
        SDL_Event ev;
        if (renderer->Window() != nullptr && SDL_WaitEventTimeout(&ev, ms) == 1) {
            waitingEvents.push_back(ev);
            if (sleeping) {
                break; // something happened: the next frame runs at once
            }
        } else if (renderer->Window() == nullptr) {
            SDL_Delay(static_cast<Uint32>(ms));
        }
    }
    if (sleeping) {
        MainThreadQueue::WakeOnPost(false);
        nextFrameTicks = SDL_GetPerformanceCounter(); // the schedule starts afresh after a sleep
    }
}

// A window whose picture has not changed for a while, with no input and no routine that needs every
// frame, does not need 60 frames a second: per-frame hooks still run, at least every
// Time::MaxFrameTime, so what they count in real time keeps its pace.
double Engine::IdleSeconds() const {
    if (renderer->Window() == nullptr || fixedFrameTime > 0.0 || quietFrames < 2) {
        return 0.0;
    }
    constexpr double longest = Time::MaxFrameTime * 0.95; // a frame stays under the clamp
    return routines->SecondsUntilDue(longest);
}

void Engine::HandleSdlEvent(const SDL_Event& ev) {
    if (ev.type == SDL_QUIT) {
        quit = true;
    }
    if (ev.type == SDL_WINDOWEVENT || ev.type == SDL_RENDER_TARGETS_RESET ||
        ev.type == SDL_RENDER_DEVICE_RESET) {
        renderer->Invalidate(); // exposed, resized, restored or lost its contents: show the frame again
    }
    input->TranslateSdlEvent(ev, *renderer);
}

void Engine::RestoreClocks(const EngineClocks& clocks) {
    gameTime = clocks.gameTime;
    realTime = clocks.realTime;
    fixedAccumulator = clocks.fixedAccumulator;
}

void Engine::StepFrame(double realSeconds) {
    unscaledDeltaTime = static_cast<float>(std::clamp(realSeconds, 0.0, Time::MaxFrameTime));
    deltaTime = unscaledDeltaTime * timeScale;
    ++frameCount;
    realTime += unscaledDeltaTime;
    gameTime += deltaTime;

    size_t events = waitingEvents.size();
    if (renderer->Window() != nullptr) {
        for (const SDL_Event& ev : waitingEvents) {
            HandleSdlEvent(ev);
        }
        waitingEvents.clear();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            HandleSdlEvent(ev);
            ++events;
        }
    }
    const unsigned long long presented = renderer->PresentedFrames();
    input->Dispatch();            // 1
    MainThreadQueue::Drain();     // 1b
    RunFixedSteps();              // 2
    RunUpdates();                 // 3
    routines->ResumeFrame();      // 4
    ProcessDestruction();         // 5
    renderer->Render();           // 6
    routines->ResumeEndOfFrame(); // 7
    const bool quiet = events == 0 && renderer->PresentedFrames() == presented && !renderer->Settling() &&
                       MainThreadQueue::Pending() == 0;
    quietFrames = quiet ? std::min(quietFrames + 1, 1000) : 0;
    if (gamepadsDue) {
        gamepadsDue = false;
        input->EnableGamepads(); // after the first frame: nothing on it needs them
    }
}

void Engine::RunFixedSteps() {
    if (timeScale <= 0.0f) {
        return;
    }
    fixedAccumulator += deltaTime;
    // A little slack so that 1/60 s frames add up to whole steps without drifting.
    constexpr double slack = 1e-7;
    int steps = 0;
    while (fixedAccumulator + slack >= Time::FixedDeltaTime && steps < 8) {
        fixedAccumulator -= Time::FixedDeltaTime;
        physics->Step(static_cast<float>(Time::FixedDeltaTime));
        ++steps;
    }
    if (steps == 8) {
        fixedAccumulator = 0.0; // far behind: drop the rest instead of spiralling
    }
    // What is left over places this frame's picture between the last two steps.
    physics->SetStepFraction(static_cast<float>(fixedAccumulator / Time::FixedDeltaTime));
}

void Engine::RunUpdates() {
    updateList.clear();
    for (Scene* s : scenes.Loaded()) {
        for (const auto& root : s->Roots()) {
            CollectComponents(*root, updateList);
        }
    }
    // Everything collected was active in its hierarchy (the walk skips inactive objects); until a
    // start or an update changes that, there is no need to walk up each owner's parents again.
    const uint64_t collectedAt = GameObject::HierarchyChanges();
    const auto active = [collectedAt](const Component* c) {
        return GameObject::HierarchyChanges() == collectedAt || c->owner->ActiveInHierarchy();
    };
    for (Component* c : updateList) {
        if (!c->started && !c->destroyed && c->created && active(c)) {
            c->started = true;
            SafeCall("start", [&] { c->OnStart(); });
        }
    }
    for (Component* c : updateList) {
        if (c->started && !c->destroyed && active(c)) {
            SafeCall("update", [&] { c->OnUpdate(); });
        }
    }
}

void Engine::ScheduleDestroy(GameObject& object, double delay) {
    if (delay > 0.0) {
        delayed.push_back({&object, gameTime + delay});
        return;
    }
    object.destroyed = true;
    pendingDestroy.push_back(&object);
}

void Engine::QueueComponentFree(GameObject& object) {
    componentGarbage.push_back(&object);
}

void Engine::ProcessDestruction() {
    for (auto it = delayed.begin(); it != delayed.end();) {
        GameObject* o = it->object.Get();
        if (o == nullptr) {
            it = delayed.erase(it);
        } else if (gameTime >= it->at) {
            o->destroyed = true;
            pendingDestroy.push_back(o);
            it = delayed.erase(it);
        } else {
            ++it;
        }
    }
    // Destroy hooks may destroy more objects; keep going until none is left.
    while (!pendingDestroy.empty()) {
        std::vector<Handle<GameObject>> batch;
        batch.swap(pendingDestroy);
        for (auto& h : batch) {
            GameObject* o = h.Get();
            if (o == nullptr) {
                continue;
            }
            o->MarkDestroyed();
            std::unique_ptr<GameObject> owned;
            if (Transform* p = o->GetTransform().Parent()) {
                owned = p->Object().TakeChild(o);
            } else if (Scene* s = o->GetScene()) {
                owned = s->Take(o);
            }
        }
    }
    for (auto& h : componentGarbage) {
        if (GameObject* o = h.Get()) {
            o->FreeDestroyedComponents();
        }
    }
    componentGarbage.clear();
    scenes.ApplyPending();
}

} // namespace engine

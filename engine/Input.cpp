/*
 * Turns SDL events and simulated presses into control and key state. TranslateSdlEvent and the
 * public press, move and key methods only append to a queue; Dispatch drains it in order and calls
 * Down, Up and Move. The held list ties each pointer to the control it pressed, so a release
 * reaches that control wherever the pointer ends up. Results for WasPressed last until the next
 * Dispatch, while IsHeld lasts until key-up or focus loss.
 */
#include "engine/Input.hpp"

#include "engine/Button.hpp"
#include "engine/Engine.hpp"
#include "engine/GameObject.hpp"
#include "engine/Renderer.hpp"
#include "engine/SafeCall.hpp"
#include "engine/UiElement.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace engine {

namespace {
// A press on a label or icon inside a button belongs to the button.
GameObject* ControlOf(GameObject& hit) {
    // The walk starts at the hit object itself and stops at the nearest ancestor with a Button;
    // without one, the hit object takes the press.
    for (Transform* t = &hit.GetTransform(); t != nullptr; t = t->Parent()) {
        if (t->Object().GetComponent<Button>() != nullptr) {
            return &t->Object();
        }
    }
    return &hit;
}

// Goes by index and rereads the size on each pass, because a handler may add components and
// invalidate iterators.
template <class F> void EachComponent(GameObject& o, F&& f) {
    for (size_t i = 0; i < o.Components().size(); ++i) {
        Component* c = o.Components()[i].get();
        if (c->IsDestroyed() || !c->IsActive()) {
            continue;
        }
        SafeCall("pointer handler", [&] { f(*c); });
    }
}

// Window pixels count down from the top, canvas units up from the bottom. With a height of 720 and
// a scale of 2, pixel (100, 700) becomes (50, 10).
Vec2 ToCanvas(Vec2 windowPixel) {
    Renderer& r = Engine::Current().GetRenderer();
    const float s = CanvasMetrics::Scale(r.Width(), r.Height());
    return {windowPixel.x / s, (static_cast<float>(r.Height()) - windowPixel.y) / s};
}
} // namespace

void Input::PointerDown(Vec2 windowPixel, int pointerId) { queue.push_back({Event::Kind::Down, windowPixel, pointerId, Key::Other, {}}); }
void Input::PointerUp(Vec2 windowPixel, int pointerId) { queue.push_back({Event::Kind::Up, windowPixel, pointerId, Key::Other, {}}); }
void Input::PointerMove(Vec2 windowPixel, int pointerId) { queue.push_back({Event::Kind::Move, windowPixel, pointerId, Key::Other, {}}); }
void Input::KeyDown(Key key) { queue.push_back({Event::Kind::KeyDown, {}, 0, key, {}}); }
void Input::KeyUp(Key key) { queue.push_back({Event::Kind::KeyUp, {}, 0, key, {}}); }
void Input::FocusLost() { queue.push_back({Event::Kind::Focus, {}, 0, Key::Other, {}}); }

// The control travels with the event, so Down uses it without a hit test, even if something is
// drawn over it.
void Input::PressControl(GameObject& control, int pointerId) {
    queue.push_back({Event::Kind::Down, ControlCenter(control), pointerId, Key::Other, &control});
}
void Input::ReleaseControl(GameObject& control, int pointerId) {
    queue.push_back({Event::Kind::Up, ControlCenter(control), pointerId, Key::Other, &control});
}
void Input::ClickControl(GameObject& control, int pointerId) {
    PressControl(control, pointerId);
    ReleaseControl(control, pointerId);
}

// The inverse of ToCanvas for the centre of the control's rectangle. Without a UiElement it
// answers a point outside the window.
Vec2 Input::ControlCenter(const GameObject& control) {
    const auto* e = control.GetComponent<UiElement>();
    if (e == nullptr) {
        return {-1.0f, -1.0f};
    }
    Renderer& r = Engine::Current().GetRenderer();
    const float s = CanvasMetrics::Scale(r.Width(), r.Height());
    const Vec2 c = e->CanvasRect().center;
    return {c.x * s, static_cast<float>(r.Height()) - c.y * s};
}

UiElement* Input::ControlAt(Vec2 windowPixel) {
    std::vector<UiElement*> order;
    UiElement::DrawOrder(order);
    const Vec2 p = ToCanvas(windowPixel);
    // Walks the draw order backwards, so of overlapping elements the one drawn last, on top, wins.
    // Elements that are not raycast targets let the press through.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UiElement* e = *it;
        if (e->raycastTarget && e->IsActive() && e->CanvasRect().Contains(p)) {
            return e;
        }
    }
    return nullptr;
}

void Input::Down(const Event& e) {
    GameObject* target = e.control.Get();
    // Real pointer events carry no control, so the position decides.
    if (target == nullptr) {
        UiElement* hit = ControlAt(e.at);
        if (hit == nullptr) {
            return;
        }
        target = &hit->Object();
    }
    target = ControlOf(*target);
    if (!target->ActiveInHierarchy()) {
        return;
    }
    auto* element = target->GetComponent<UiElement>();
    // A pointer holds at most one control; a second press without a release replaces the first
    // entry.
    std::erase_if(held, [&](const Held& h) { return h.pointer == e.pointer; });
    held.push_back({e.pointer, element});
    if (auto* b = target->GetComponent<Button>()) {
        b->pressed = true;
    }
    EachComponent(*target, [](Component& c) { c.OnPointerDown(); });
}

void Input::Up(const Event& e) {
    auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.pointer == e.pointer; });
    if (it == held.end()) {
        return;
    }
    UiElement* element = it->control.Get();
    // The entry goes before any handler runs, so the pointer is already free if a handler changes
    // the scene.
    held.erase(it);
    if (element == nullptr) {
        return;
    }
    GameObject& target = element->Object();
    auto* button = target.GetComponent<Button>();
    if (button != nullptr) {
        button->pressed = false;
    }
    EachComponent(target, [](Component& c) { c.OnPointerUp(); });
    // A click needs the release to land on the control that was pressed. A simulated release
    // naming that control counts at once; otherwise the hit test decides, and a label inside the
    // button counts as the button.
    bool over = e.control.Get() == &target;
    if (!over) {
        UiElement* hit = ControlAt(e.at);
        over = hit != nullptr && ControlOf(hit->Object()) == &target;
    }
    // Checked after the OnPointerUp handlers, since one of them may have deactivated the control.
    if (over && button != nullptr && target.ActiveInHierarchy()) {
        button->Click();
    }
}

// Lets a held pointer slide from one control to another, as if lifted and pressed again, when both
// are slide targets. The control left behind gets OnPointerUp but no click.
void Input::Move(const Event& e) {
    auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.pointer == e.pointer; });
    UiElement* from = it != held.end() ? it->control.Get() : nullptr;
    if (from == nullptr || !from->slideTarget) {
        return;
    }
    UiElement* hit = ControlAt(e.at);
    auto* to = hit != nullptr ? ControlOf(hit->Object())->GetComponent<UiElement>() : nullptr;
    if (to == nullptr || to == from || !to->slideTarget) {
        return;  // off the control but not onto another one: it stays held
    }
    held.erase(it);
    GameObject& left = from->Object();
    if (auto* button = left.GetComponent<Button>()) {
        button->pressed = false;
    }
    EachComponent(left, [](Component& c) { c.OnPointerUp(); });
    // Down repeats the hit test at the same position and records the new control as held.
    Down(e);
}

void Input::Dispatch() {
    pressedNow.clear();
    focusLostNow = false;
    std::vector<Event> events;
    // Handlers may queue further events while these run. Swapping the queue out keeps the loop
    // valid and leaves the new events for the next Dispatch.
    events.swap(queue);
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::Kind::Down:
            Down(e);
            break;
        case Event::Kind::Up:
            Up(e);
            break;
        case Event::Kind::Move:
            Move(e);
            break;
        case Event::Kind::KeyDown:
            // Only the change from up to down counts as a press. A key pressed and released within
            // one batch still shows in WasPressed, though IsHeld is already false.
            if (!IsHeld(e.key)) {
                heldKeys.push_back(e.key);
                pressedNow.push_back(e.key);
            }
            break;
        case Event::Kind::KeyUp:
            std::erase(heldKeys, e.key);
            break;
        case Event::Kind::Focus:
            focusLostNow = true;
            // Key-ups may go to another window once focus is lost, so held keys are dropped here
            // lest they stay down.
            heldKeys.clear();
            break;
        }
    }
}

bool Input::WasPressed(Key key) const { return std::find(pressedNow.begin(), pressedNow.end(), key) != pressedNow.end(); }
bool Input::IsHeld(Key key) const { return std::find(heldKeys.begin(), heldKeys.end(), key) != heldKeys.end(); }

namespace {
Key FromSdl(SDL_Keycode k) {
    switch (k) {
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_a:
        return Key::A;
    case SDLK_d:
        return Key::D;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Escape;
    case SDLK_p:
        return Key::P;
    default:
        return Key::Other;
    }
}
} // namespace

void Input::TranslateSdlEvent(const SDL_Event& ev, Renderer& renderer) {
    switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL also synthesises mouse events from touches; taking them as well would handle each
        // tap twice.
        if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        int ww = 1;
        int wh = 1;
        SDL_GetWindowSize(renderer.Window(), &ww, &wh);
        // Mouse positions come in window units, which can differ from renderer pixels on
        // high-density displays. In a window 1280 wide with a renderer width of 2560, x 640
        // becomes 1280.
        const Vec2 p{static_cast<float>(ev.button.x) * static_cast<float>(renderer.Width()) / static_cast<float>(ww),
                     static_cast<float>(ev.button.y) * static_cast<float>(renderer.Height()) / static_cast<float>(wh)};
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
            PointerDown(p, 0);
        } else {
            PointerUp(p, 0);
        }
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger positions are fractions of the window from 0 to 1, so the renderer size alone
        // scales them.
        const Vec2 p{ev.tfinger.x * static_cast<float>(renderer.Width()), ev.tfinger.y * static_cast<float>(renderer.Height())};
        // Pointer 0 is the mouse. Fingers use the low 16 bits of their id plus 1, giving 1 to
        // 65536, so they never clash with it.
        const int id = 1 + static_cast<int>(ev.tfinger.fingerId & 0xffff);
        if (ev.type == SDL_FINGERDOWN) {
            PointerDown(p, id);
        } else if (ev.type == SDL_FINGERUP) {
            PointerUp(p, id);
        } else {
            PointerMove(p, id);
        }
        return;
    }
    case SDL_KEYDOWN:
        // Auto-repeat of a held key is not a new press.
        if (ev.key.repeat == 0) {
            KeyDown(FromSdl(ev.key.keysym.sym));
        }
        return;
    case SDL_KEYUP:
        KeyUp(FromSdl(ev.key.keysym.sym));
        return;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            FocusLost();
        } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            renderer.Resize(ev.window.data1, ev.window.data2);
        }
        return;
    case SDL_APP_WILLENTERBACKGROUND:
        FocusLost();
        return;
    default:
        return;
    }
}

} // namespace engine

/*
 * Collects pointer, key, focus and replay events in a queue and acts on them once per Dispatch,
 * turning them into presses, releases and clicks on UI controls. TranslateSdlEvent and the public
 * pointer and key calls only fill the queue; Dispatch swaps it out and routes each event. Pointers
 * keep their pressed controls in held, keys theirs in keyHolds, while heldKeys lists the keys that
 * are down whether or not they press a control. All paths meet in PressOn and ReleaseFrom, apart
 * from a slide from one control to another, which Move lets go of itself.
 */
#include "engine/input/Input.hpp"

#include "core/SafeCall.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"
#include "input/Gamepads.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace engine {

namespace {
// A press on a label or icon inside a button belongs to the button.
GameObject* ControlOf(GameObject& hit) {
    // The search starts at the hit object and stops at the nearest Button above it; with none, the
    // hit object stands for itself.
    for (Transform* t = &hit.GetTransform(); t != nullptr; t = t->Parent()) {
        if (t->Object().GetComponent<Button>() != nullptr) {
            return &t->Object();
        }
    }
    return &hit;
}

// Calls f on the active components. The loop goes by index and reads the size again on each pass,
// because a handler may add a component and make the vector reallocate, which would break
// iterators.
template <class F> void EachComponent(GameObject& o, F&& f) {
    for (size_t i = 0; i < o.Components().size(); ++i) {
        Component* c = o.Components()[i].get();
        if (c->IsDestroyed() || !c->IsActive()) {
            continue;
        }
        SafeCall("pointer handler", [&] { f(*c); });
    }
}

// True when an active modal layer covers the control: it is outside the topmost blocking layer.
bool BehindModalLayer(GameObject& control) {
    std::vector<UiElement*> order;
    UiElement::DrawOrder(order);
    // The draw order is read from its end, where the topmost element is. The first active blocker
    // found decides alone; blockers beneath it are not looked at.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!(*it)->blocksInput || !(*it)->IsActive()) {
            continue;
        }
        const Transform* layer = &(*it)->GetTransform();
        for (const Transform* t = &control.GetTransform(); t != nullptr; t = t->Parent()) {
            if (t == layer) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Events carry window pixels while the elements' rectangles are in canvas units, so a point is
// converted before it is tested.
Vec2 ToCanvas(Vec2 windowPixel) {
    Renderer& r = Engine::Current().GetRenderer();
    return CanvasMetrics::ToCanvas(windowPixel, r.Width(), r.Height());
}
} // namespace

void Input::PressOn(GameObject& target) {
    // The observer is told first, so it hears of a press before anything the handlers cause.
    if (onControl) {
        onControl(target, ControlAction::Press);
    }
    if (auto* b = target.GetComponent<Button>()) {
        b->pressed = true;
    }
    EachComponent(target, [](Component& c) { c.OnPointerDown(); });
}

// The pointer lets go of a control; `click` when it let go over the control.
void Input::ReleaseFrom(GameObject& target, bool click) {
    if (onControl) {
        // One call covers the whole release: a click is reported as Click alone, not as Release
        // followed by Click.
        onControl(target, click ? ControlAction::Click : ControlAction::Release);
    }
    auto* button = target.GetComponent<Button>();
    if (button != nullptr) {
        button->pressed = false;
    }
    EachComponent(target, [](Component& c) { c.OnPointerUp(); });
    // Clicked last and only if still active, since an OnPointerUp handler may just have switched
    // the target off.
    if (click && button != nullptr && target.ActiveInHierarchy()) {
        button->Click();
    }
}

// Nothing is pressed yet: the event waits for Dispatch, so handlers run at one point of the frame
// and in order of arrival.
void Input::PointerDown(Vec2 windowPixel, int pointerId) {
    queue.push_back({Event::Kind::Down, windowPixel, pointerId, Key::Other, {}});
}
void Input::PointerUp(Vec2 windowPixel, int pointerId) {
    queue.push_back({Event::Kind::Up, windowPixel, pointerId, Key::Other, {}});
}
void Input::PointerMove(Vec2 windowPixel, int pointerId) {
    queue.push_back({Event::Kind::Move, windowPixel, pointerId, Key::Other, {}});
}
void Input::KeyDown(Key key) {
    queue.push_back({Event::Kind::KeyDown, {}, 0, key, {}});
}
void Input::KeyUp(Key key) {
    queue.push_back({Event::Kind::KeyUp, {}, 0, key, {}});
}
void Input::FocusLost() {
    queue.push_back({Event::Kind::Focus, {}, 0, Key::Other, {}});
}

// Names the control in the event, so Down needs no hit test. The checks for activity and modal
// layers still apply.
void Input::PressControl(GameObject& control, int pointerId) {
    queue.push_back({Event::Kind::Down, ControlCenter(control), pointerId, Key::Other, &control});
}
// The pointer id must match the one given to PressControl, because Up finds the held control by
// pointer.
void Input::ReleaseControl(GameObject& control, int pointerId) {
    queue.push_back({Event::Kind::Up, ControlCenter(control), pointerId, Key::Other, &control});
}
void Input::ClickControl(GameObject& control, int pointerId) {
    PressControl(control, pointerId);
    ReleaseControl(control, pointerId);
}

// Queues an action that Dispatch carries out directly on the control, without the reachability and
// modal checks and without entering held or keyHolds.
void Input::Replay(GameObject& control, ControlAction action) {
    Event e{Event::Kind::Replay, {}, 0, Key::Other, &control};
    e.action = action;
    queue.push_back(e);
}

Vec2 Input::ControlCenter(const GameObject& control) {
    const auto* e = control.GetComponent<UiElement>();
    if (e == nullptr) {
        // Without a UiElement there is no rectangle, so the answer is a point left of and above
        // the window.
        return {-1.0f, -1.0f};
    }
    Renderer& r = Engine::Current().GetRenderer();
    return CanvasMetrics::ToWindow(e->CanvasRect().center, r.Width(), r.Height());
}

UiElement* Input::ControlAt(Vec2 windowPixel) {
    std::vector<UiElement*> order;
    UiElement::DrawOrder(order);
    const Vec2 p = ToCanvas(windowPixel);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UiElement* e = *it;
        // Elements with raycastTarget off let the point through to whatever is drawn beneath them.
        if (e->raycastTarget && e->IsActive() && e->CanvasRect().Contains(p)) {
            return e;
        }
    }
    return nullptr;
}

// Tests only the control's centre. A label on top still counts, as ControlOf leads from it to the
// button, but a panel over the centre makes the control unreachable even if its edges show.
bool Input::Reachable(const GameObject& control) {
    if (!control.ActiveInHierarchy() || control.IsDestroyed() || !control.GetComponent<UiElement>()) {
        return false;
    }
    UiElement* hit = ControlAt(ControlCenter(control));
    return hit != nullptr && ControlOf(hit->Object()) == &control;
}

void Input::Down(const Event& e) {
    // Remembered even when the press lands on nothing.
    lastPointer = e.at;
    GameObject* target = e.control.Get();
    // An ordinary pointer event names no control and is resolved by position.
    if (target == nullptr) {
        UiElement* hit = ControlAt(e.at);
        if (hit == nullptr) {
            return;
        }
        target = &hit->Object();
    }
    target = ControlOf(*target);
    if (!target->ActiveInHierarchy() || BehindModalLayer(*target)) {
        return;
    }
    auto* element = target->GetComponent<UiElement>();
    // Each pointer holds at most one control, so Up and Move can stop at the first match.
    std::erase_if(held, [&](const Held& h) { return h.pointer == e.pointer; });
    held.push_back({e.pointer, element});
    PressOn(*target);
}

void Input::Up(const Event& e) {
    auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.pointer == e.pointer; });
    if (it == held.end()) {
        return;
    }
    // The hold ends even when the control is gone by now; in that case no handler is called.
    UiElement* element = it->control.Get();
    held.erase(it);
    if (element == nullptr) {
        return;
    }
    GameObject& target = element->Object();
    // It is a click when the event names the held control, or when the topmost element at the
    // point belongs to it. Released anywhere else, the control gets OnPointerUp without a click.
    bool over = e.control.Get() == &target;
    if (!over) {
        UiElement* hit = ControlAt(e.at);
        over = hit != nullptr && ControlOf(hit->Object()) == &target;
    }
    ReleaseFrom(target, over);
}

namespace {
// True when `key` (a controller button standing for `meaning` in menus) acts on the control.
bool ShortcutTakes(const GameObject& o, Key key, Key meaning) {
    const auto* shortcut = o.GetComponent<KeyShortcut>();
    return shortcut != nullptr && shortcut->IsActive() &&
           (shortcut->Handles(key) ||
            (meaning != Key::Other && shortcut->padMeaning && shortcut->Handles(meaning)));
}
} // namespace

bool Input::HeldByKey(const GameObject& control) const {
    return std::any_of(keyHolds.begin(), keyHolds.end(),
                       [&](const KeyHold& h) { return h.control.Get() == &control; });
}

void Input::PressKey(Key key, Key meaning) {
    // Every reachable control whose shortcut takes the key is pressed, topmost first. Handles are
    // kept rather than pointers, because one target's handler may destroy another.
    std::vector<UiElement*> order;
    UiElement::DrawOrder(order);
    std::vector<Handle<GameObject>> targets;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject& o = (*it)->Object();
        if (ShortcutTakes(o, key, meaning) && Reachable(o)) {
            targets.emplace_back(&o);
        }
    }
    // Pressed after the search: a press handler may open a panel over the other targets. A control
    // another key already holds stays pressed once (A and the left arrow held together walk once).
    for (const Handle<GameObject>& h : targets) {
        // Checked again right before each press, since the presses before it may have covered or
        // removed this target.
        if (GameObject* o = h.Get(); o != nullptr && Reachable(*o) && !HeldByKey(*o)) {
            keyHolds.push_back({key, o});
            PressOn(*o);
        }
    }
}

void Input::ReleaseKey(Key key) {
    // The holds are taken out of keyHolds before any handler runs, so handlers cannot disturb the
    // loop over that list.
    std::vector<KeyHold> letGo;
    for (auto it = keyHolds.begin(); it != keyHolds.end();) {
        if (it->key == key) {
            letGo.push_back(*it);
            it = keyHolds.erase(it);
        } else {
            ++it;
        }
    }
    for (const KeyHold& h : letGo) {
        GameObject* o = h.control.Get();
        if (o == nullptr) {
            continue;
        }
        // Another key that acts on the control and is still down keeps it held, without a click.
        const auto other = std::find_if(heldKeys.begin(), heldKeys.end(),
                                        [&](Key k) { return ShortcutTakes(*o, k, PadMeaning(k)); });
        if (other != heldKeys.end() && Reachable(*o)) {
            keyHolds.push_back({*other, o});
            continue;
        }
        // A control that can no longer be reached gets the release without the click.
        ReleaseFrom(*o, Reachable(*o));
    }
}

// A panel that opened over a control a key holds takes the key's press away, without a click:
// a held arrow must not keep walking under the pause panel nor walk on after it.
void Input::ReleaseCoveredKeys() {
    // Covered controls are gathered first and released after the loop, as their handlers may
    // change the UI. Holds on destroyed controls are simply dropped.
    std::vector<Handle<GameObject>> covered;
    for (auto it = keyHolds.begin(); it != keyHolds.end();) {
        GameObject* o = it->control.Get();
        if (o == nullptr || !Reachable(*o)) {
            if (o != nullptr) {
                covered.emplace_back(o);
            }
            it = keyHolds.erase(it);
        } else {
            ++it;
        }
    }
    for (const Handle<GameObject>& h : covered) {
        if (GameObject* o = h.Get()) {
            ReleaseFrom(*o, false);
        }
    }
}

void Input::ReleaseAllKeys() {
    std::vector<KeyHold> letGo;
    // Swapping empties keyHolds before the first handler runs. The releases carry no click, since
    // nobody chose to let go of the keys.
    letGo.swap(keyHolds);
    for (const KeyHold& h : letGo) {
        if (GameObject* o = h.control.Get()) {
            ReleaseFrom(*o, false);
        }
    }
}

void Input::Move(const Event& e) {
    auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.pointer == e.pointer; });
    if (it != held.end()) {
        lastPointer = e.at; // a finger or the mouse dragging a slider
    }
    // Sliding on works only between elements with slideTarget set; any other held control stays
    // with the pointer until Up.
    UiElement* from = it != held.end() ? it->control.Get() : nullptr;
    if (from == nullptr || !from->slideTarget) {
        return;
    }
    UiElement* hit = ControlAt(e.at);
    auto* to = hit != nullptr ? ControlOf(hit->Object())->GetComponent<UiElement>() : nullptr;
    if (to == nullptr || to == from || !to->slideTarget) {
        return; // off the control but not onto another one: it stays held
    }
    // The old hold must go before Down adds the new one; from was copied out earlier because
    // erasing invalidates it.
    held.erase(it);
    GameObject& left = from->Object();
    if (auto* button = left.GetComponent<Button>()) {
        button->pressed = false;
    }
    // The control left behind gets OnPointerUp but no click, as the pointer did not lift over it.
    EachComponent(left, [](Component& c) { c.OnPointerUp(); });
    // Runs the full press at the new point, so modal layers and the nearest button are considered
    // again and the same pointer holds the new control.
    Down(e);
}

void Input::Dispatch() {
    // These results describe one Dispatch only; WasPressed answers from this list until the next
    // call.
    pressedNow.clear();
    typedNow.clear();
    typedNow.swap(typedQueue);
    focusLostNow = false;
    std::vector<Event> events;
    // Events queued by handlers during this loop land in the emptied queue and wait for the next
    // Dispatch.
    events.swap(queue);
    if (!keyHolds.empty()) {
        ReleaseCoveredKeys(); // a panel may have opened since the last frame
    }
    for (const Event& e : events) {
        // During playback live pointer events are dropped. Keys still pass and update heldKeys and
        // pressedNow, but further down they press no controls.
        if (replayOnly && e.kind != Event::Kind::Replay && e.kind != Event::Kind::KeyDown &&
            e.kind != Event::Kind::KeyUp && e.kind != Event::Kind::Focus) {
            continue; // the run being played back gets only what it was recorded with
        }
        if (keyboardless && (e.kind == Event::Kind::KeyDown || e.kind == Event::Kind::KeyUp)) {
            continue;
        }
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
            // A second key-down without a key-up between is ignored, so a held key is entered in
            // pressedNow only once.
            if (std::find(heldKeys.begin(), heldKeys.end(), e.key) == heldKeys.end()) {
                heldKeys.push_back(e.key);
                pressedNow.push_back(e.key);
                const Key meaning = PadMeaning(e.key);
                if (meaning != Key::Other) {
                    // The menu meaning is recorded beside the real key, so WasPressed answers for
                    // both.
                    pressedNow.push_back(meaning);
                }
                if (!replayOnly) {
                    PressKey(e.key, meaning);
                }
            }
            break;
        case Event::Kind::KeyUp:
            if (std::find(heldKeys.begin(), heldKeys.end(), e.key) != heldKeys.end()) {
                // Removed from heldKeys first, since ReleaseKey searches that list for another key
                // to take over the hold.
                std::erase(heldKeys, e.key);
                ReleaseKey(e.key);
            }
            break;
        case Event::Kind::Replay:
            // An action whose control no longer exists is skipped.
            if (GameObject* target = e.control.Get()) {
                if (e.action == ControlAction::Press) {
                    PressOn(*target);
                } else {
                    ReleaseFrom(*target, e.action == ControlAction::Click);
                }
            }
            break;
        case Event::Kind::Focus:
            // The key-up events of a window without focus never come: let go of everything.
            focusLostNow = true;
            heldKeys.clear();
            ReleaseAllKeys();
            break;
        }
        if (!keyHolds.empty()) {
            ReleaseCoveredKeys(); // a click handler may just have opened a panel
        }
    }
}

bool Input::WasPressed(Key key) const {
    // A key that went down and up within one batch is still found here, although IsHeld already
    // says no.
    return std::find(pressedNow.begin(), pressedNow.end(), key) != pressedNow.end();
}
bool Input::IsHeld(Key key) const {
    // A held controller button also answers for its menu meaning. Key::Other is left out of that
    // rule because keys without a meaning map to it, and any such held key would then count as
    // Other.
    return std::any_of(heldKeys.begin(), heldKeys.end(),
                       [&](Key k) { return k == key || (key != Key::Other && PadMeaning(k) == key); });
}

namespace {
// Letters, digits, modifiers and the rest of the keys a binding may use.
Key FromSdlRest(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) {
        static constexpr Key letters[26] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G,
                                            Key::H, Key::I, Key::J, Key::K, Key::L, Key::M, Key::N,
                                            Key::O, Key::P, Key::Q, Key::R, Key::S, Key::T, Key::U,
                                            Key::V, Key::W, Key::X, Key::Y, Key::Z};
        // SDL's letter codes are the consecutive lowercase ASCII codes, so the offset from SDLK_a
        // is the index: c gives 2 and Key::C.
        return letters[k - SDLK_a];
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        // Relies on Num0 to Num9 being consecutive in Key: the 7 key gives Num0 + 7. Reordering
        // those values would break it.
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    }
    switch (k) {
    case SDLK_LSHIFT:
        return Key::LeftShift;
    case SDLK_RSHIFT:
        return Key::RightShift;
    case SDLK_LCTRL:
        return Key::LeftCtrl;
    case SDLK_RCTRL:
        return Key::RightCtrl;
    case SDLK_LALT:
        return Key::LeftAlt;
    case SDLK_RALT:
        return Key::RightAlt;
    case SDLK_COMMA:
        return Key::Comma;
    case SDLK_PERIOD:
        return Key::Period;
    case SDLK_SLASH:
        return Key::Slash;
    case SDLK_SEMICOLON:
        return Key::Semicolon;
    case SDLK_QUOTE:
        return Key::Quote;
    case SDLK_MINUS:
        return Key::Minus;
    case SDLK_EQUALS:
        return Key::Equals;
    case SDLK_LEFTBRACKET:
        return Key::LeftBracket;
    case SDLK_RIGHTBRACKET:
        return Key::RightBracket;
    case SDLK_BACKSLASH:
        return Key::Backslash;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_DELETE:
        return Key::Delete;
    default:
        return Key::Other;
    }
}

// Both Enter keys become one Key, and Android's back button acts as Escape. What is not listed
// here goes on to FromSdlRest, which answers Key::Other for keys it does not know.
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
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    default:
        return FromSdlRest(k);
    }
}
} // namespace

Input::Input() = default;
// Defined here, where Gamepads is a complete type, as destroying the owned object requires.
Input::~Input() = default;

void Input::EnableGamepads() {
    // Repeated calls keep the existing object and its open controllers.
    if (!gamepads) {
        gamepads = std::make_unique<Gamepads>();
    }
}

void Input::TranslateSdlEvent(const SDL_Event& ev, Renderer& renderer) {
    // Controller events end here, their keys already queued by Translate.
    if (gamepads && gamepads->Translate(ev, *this)) {
        return;
    }
    switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL also reports touches as mouse events. They are skipped, or one finger would press
        // twice, as the mouse and as itself.
        if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        // Starts at 1 so that the divisions below have a usable divisor if the size is not filled
        // in.
        int ww = 1;
        int wh = 1;
        SDL_GetWindowSize(renderer.Window(), &ww, &wh);
        // Mouse positions come in window units, while the queue holds output pixels. In a window
        // 800 wide with an output of 1600, x 200 becomes 400.
        const Vec2 p{
            static_cast<float>(ev.button.x) * static_cast<float>(renderer.Width()) / static_cast<float>(ww),
            static_cast<float>(ev.button.y) * static_cast<float>(renderer.Height()) / static_cast<float>(wh)};
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
            PointerDown(p, 0);
        } else {
            PointerUp(p, 0);
        }
        return;
    }
    case SDL_MOUSEMOTION: {
        // Only a drag matters (a slider under the held button); a hovering mouse presses nothing.
        if ((ev.motion.state & SDL_BUTTON_LMASK) == 0 || ev.motion.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        int ww = 1;
        int wh = 1;
        SDL_GetWindowSize(renderer.Window(), &ww, &wh);
        PointerMove(
            {static_cast<float>(ev.motion.x) * static_cast<float>(renderer.Width()) / static_cast<float>(ww),
             static_cast<float>(ev.motion.y) * static_cast<float>(renderer.Height()) /
                 static_cast<float>(wh)},
            0);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // SDL gives finger positions as fractions from 0 to 1, so multiplying by the output size
        // is enough.
        const Vec2 p{ev.tfinger.x * static_cast<float>(renderer.Width()),
                     ev.tfinger.y * static_cast<float>(renderer.Height())};
        // Fingers get ids from 1 to 65536, which keeps them apart from the mouse, pointer 0;
        // finger 0 becomes 1.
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
    case SDL_KEYDOWN: {
        // F11 and Alt+Enter switch fullscreen, as on other desktop programs; neither reaches the game
        // as a key, so Alt+Enter presses no focused button.
        const SDL_Keycode sym = ev.key.keysym.sym;
        const bool altEnter =
            (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (ev.key.keysym.mod & KMOD_ALT) != 0;
        if (sym == SDLK_F11 || altEnter) {
            // Holding the keys down switches once, not with every repeat.
            if (ev.key.repeat == 0) {
                renderer.ToggleFullscreen();
            }
            return;
        }
        // Auto-repeat is dropped here, so the game sees one press per stroke.
        if (ev.key.repeat == 0) {
            KeyDown(FromSdl(sym));
        }
        return;
    }
    case SDL_KEYUP:
        // The key-up of a swallowed Alt+Enter comes through here as well; Dispatch ignores it when
        // Enter is not in heldKeys.
        KeyUp(FromSdl(ev.key.keysym.sym));
        return;
    case SDL_TEXTINPUT:
        TypeText(ev.text.text);
        return;
    case SDL_WINDOWEVENT:
        // Minimizing counts as losing focus too, so no key stays held while the window is hidden.
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            FocusLost();
        } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            renderer.FollowOutputSize();
        }
        return;
    case SDL_APP_WILLENTERBACKGROUND:
        // On mobile the app going to the background takes the place of a window losing focus.
        FocusLost();
        return;
    default:
        return;
    }
}

} // namespace engine

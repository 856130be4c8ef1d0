#include "engine/ui/KeyFocus.hpp"

#include "engine/core/Engine.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
Rect RectOf(const GameObject& o) {
    return o.GetComponent<UiElement>()->CanvasRect();
}

// A control still popping in or already shrinking away is not a place for the focus.
bool DrawnFullSize(const GameObject& o) {
    const Vec2 s = o.GetComponent<UiElement>()->CanvasScale();
    return s.x > 0.6f && s.y > 0.6f;
}
} // namespace

std::vector<GameObject*> KeyFocus::Candidates() {
    std::vector<UiElement*> order;
    UiElement::DrawOrder(order);
    std::vector<GameObject*> found;
    for (UiElement* e : order) {
        GameObject& o = e->Object();
        const Focusable* f = o.GetComponent<Focusable>();
        if (f != nullptr && f->IsActive() && DrawnFullSize(o) && Input::Reachable(o)) {
            found.push_back(&o);
        }
    }
    // Reading order: rows from the top (canvas y grows upwards), then left to right.
    std::stable_sort(found.begin(), found.end(), [](const GameObject* a, const GameObject* b) {
        const Rect ra = RectOf(*a);
        const Rect rb = RectOf(*b);
        if (std::abs(ra.center.y - rb.center.y) > 0.25f * std::min(ra.size.y, rb.size.y)) {
            return ra.center.y > rb.center.y;
        }
        return ra.center.x < rb.center.x;
    });
    return found;
}

void KeyFocus::Focus(GameObject& control) {
    focused = &control;
    shown = true;
    PlaceRing();
}

void KeyFocus::OnUpdate() {
    Input& input = Engine::Current().GetInput();
    if (input.keyboardless) {
        return; // the search below walks every object of every scene, each frame
    }
    const std::vector<GameObject*> candidates = Candidates();
    GameObject* current = focused.Get();
    // A focus that had to move this frame (its panel closed, or one opened over it) takes no Enter: the
    // key was meant for the control that just went, as when Enter closes a message.
    bool moved = false;
    const auto reachable = [&candidates](GameObject* o) {
        return o != nullptr && std::find(candidates.begin(), candidates.end(), o) != candidates.end();
    };
    if (!reachable(current)) {
        moved = current != nullptr;
        // Covered by a panel rather than gone: the focus comes back to it when the panel closes.
        // (A control that is shrinking or growing with its panel is not covered.)
        const Handle<GameObject> h(current);
        if (current != nullptr && current->ActiveInHierarchy() && DrawnFullSize(*current) &&
            std::find(covered.begin(), covered.end(), h) == covered.end()) {
            covered.push_back(h);
        }
        focused = reachable(preferred.Get()) ? preferred.Get()
                  : candidates.empty()       ? nullptr
                                             : candidates.front();
    }
    // A covered control that went away meanwhile (its own panel closed under the cover) is no longer
    // waiting for the focus: coming back later, it must not take the focus from where the keys put it.
    while (!covered.empty() && (!covered.back() || !covered.back()->ActiveInHierarchy())) {
        covered.pop_back();
    }
    if (!covered.empty() && reachable(covered.back().Get())) {
        if (covered.back().Get() != focused.Get()) {
            moved = true;
            focused = covered.back();
        }
        covered.pop_back();
    }
    if (input.WasPressed(Key::Tab)) {
        Step(+1);
    } else if (input.WasPressed(Key::Down)) {
        Move({0.0f, -1.0f});
    } else if (input.WasPressed(Key::Up)) {
        Move({0.0f, 1.0f});
    } else if (input.WasPressed(Key::Left)) {
        Move({-1.0f, 0.0f});
    } else if (input.WasPressed(Key::Right)) {
        Move({1.0f, 0.0f});
    } else if (GameObject* target = focused.Get(); target != nullptr && !moved) {
        for (Key press : {Key::Enter, Key::Space}) {
            const auto* shortcut = target->GetComponent<KeyShortcut>();
            // A control with its own shortcut for the key is pressed by Input already.
            if (input.WasPressed(press) && (shortcut == nullptr || !shortcut->Handles(press))) {
                shown = true;
                input.ClickControl(*target);
                break;
            }
        }
    }
    PlaceRing();
}

void KeyFocus::OnDestroyed() {
    if (GameObject* r = ring.Get(); ownsRing && r != nullptr && !r->IsDestroyed()) {
        GameObject::Destroy(r);
    }
}

void KeyFocus::Step(int by) {
    if (!shown) {
        // The first key only shows where the focus is.
        shown = true;
        return;
    }
    const std::vector<GameObject*> candidates = Candidates();
    if (candidates.empty()) {
        return;
    }
    const auto it = std::find(candidates.begin(), candidates.end(), focused.Get());
    const auto n = static_cast<long>(candidates.size());
    const long at = it == candidates.end() ? -by : static_cast<long>(it - candidates.begin());
    focused = candidates[static_cast<size_t>(((at + by) % n + n) % n)];
}

// The nearest control whose centre lies in the direction (within 45 degrees of it), weighing
// sideways distance double, so that a row or a column is followed before a jump across.
void KeyFocus::Move(Vec2 direction) {
    if (!shown || focused.Get() == nullptr) {
        // The first arrow only shows where the focus is.
        shown = true;
        return;
    }
    const Vec2 from = RectOf(*focused.Get()).center;
    GameObject* best = nullptr;
    float bestCost = std::numeric_limits<float>::max();
    for (GameObject* o : Candidates()) {
        if (o == focused.Get()) {
            continue;
        }
        const Vec2 to = RectOf(*o).center;
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float along = dx * direction.x + dy * direction.y;
        const float across = std::abs(dx * direction.y - dy * direction.x);
        // Only what lies within 45 degrees of the direction: right from the end of a row goes nowhere.
        if (along <= 1.0f || across > along) {
            continue;
        }
        const float cost = along + 2.0f * across;
        if (cost < bestCost) {
            bestCost = cost;
            best = o;
        }
    }
    if (best != nullptr) {
        focused = best;
    }
}

void KeyFocus::PlaceRing() {
    GameObject* r = ring.Get();
    if (r == nullptr) {
        return;
    }
    GameObject* target = focused.Get();
    const bool visible = shown && target != nullptr;
    if (r->ActiveSelf() != visible) {
        r->SetActive(visible);
    }
    if (!visible) {
        return;
    }
    const Rect at = RectOf(*target);
    UiElement* e = r->GetComponent<UiElement>();
    const Vec2 size{at.size.x + 2.0f * ringMargin, at.size.y + 2.0f * ringMargin};
    const Vec3 position{at.center.x, at.center.y, 0.0f};
    // Set only when it changes, so a still screen stays still.
    if (e->size.x != size.x || e->size.y != size.y) {
        e->size = size;
    }
    if (r->GetTransform().LocalPosition().x != position.x ||
        r->GetTransform().LocalPosition().y != position.y) {
        r->GetTransform().SetLocalPosition(position);
    }
}

} // namespace engine

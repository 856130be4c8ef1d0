#include "engine/ui/UiElement.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/Renderer.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

CanvasMetrics::Area CanvasMetrics::AreaFor(int windowW, int windowH) {
    return {0, 0, std::max(1, windowW), std::max(1, windowH)};
}

Vec2 CanvasMetrics::CanvasSize(int windowW, int windowH) {
    // The reference resolution grows along the window's longer side, so that controls anchored to
    // an edge sit at the window's edge and the scale stays that of the reference's fit.
    const float w = static_cast<float>(std::max(1, windowW));
    const float h = static_cast<float>(std::max(1, windowH));
    const float aspect = ReferenceWidth / ReferenceHeight;
    if (w / h > aspect) {
        return {ReferenceHeight * w / h, ReferenceHeight};
    }
    return {ReferenceWidth, ReferenceWidth * h / w};
}

float CanvasMetrics::Scale(int windowW, int windowH) {
    const float w = static_cast<float>(std::max(1, windowW));
    const float h = static_cast<float>(std::max(1, windowH));
    return std::min(w / ReferenceWidth, h / ReferenceHeight);
}

Vec2 CanvasMetrics::ToCanvas(Vec2 windowPixel, int windowW, int windowH) {
    const Area a = AreaFor(windowW, windowH);
    const float s = Scale(windowW, windowH);
    return {(windowPixel.x - static_cast<float>(a.x)) / s,
            (static_cast<float>(a.y + a.h) - windowPixel.y) / s};
}

Vec2 CanvasMetrics::ToWindow(Vec2 canvasPoint, int windowW, int windowH) {
    const Area a = AreaFor(windowW, windowH);
    const float s = Scale(windowW, windowH);
    return {static_cast<float>(a.x) + canvasPoint.x * s, static_cast<float>(a.y + a.h) - canvasPoint.y * s};
}

namespace {
const UiElement* ParentElement(const UiElement& e) {
    for (const Transform* t = e.GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        if (const auto* p = t->Object().GetComponent<UiElement>()) {
            return p;
        }
    }
    return nullptr;
}
} // namespace

Vec2 UiElement::CanvasScale() const {
    const Vec3 s = GetTransform().LossyScale();
    return {s.x, s.y};
}

Rect UiElement::CanvasRect() const {
    Rect parentRect;
    Vec2 parentScale{1.0f, 1.0f};
    if (const UiElement* p = ParentElement(*this)) {
        parentRect = p->CanvasRect();
        parentScale = p->CanvasScale();
    } else {
        Renderer& r = Engine::Current().GetRenderer();
        const Vec2 size = CanvasMetrics::CanvasSize(r.Width(), r.Height());
        parentRect = {size * 0.5f, size};
    }
    if (stretch) {
        return parentRect;
    }
    const Vec2 corner = parentRect.center - parentRect.size * 0.5f;
    const Vec2 anchorPoint{corner.x + anchor.x * parentRect.size.x, corner.y + anchor.y * parentRect.size.y};
    const Vec3 lp = GetTransform().LocalPosition();
    const Vec2 scale = CanvasScale();
    return {{anchorPoint.x + lp.x * parentScale.x, anchorPoint.y + lp.y * parentScale.y},
            {size.x * std::abs(scale.x), size.y * std::abs(scale.y)}};
}

namespace {
// An object with its element (null when it has none), looked up once: the sort below would
// otherwise look each one up on every comparison, and this runs every frame over the whole scene.
struct Sibling {
    GameObject* object;
    UiElement* element;
    int Order() const { return element != nullptr ? element->order : 0; }
};

// Siblings in drawing order: by `order`, ties in the order they were made.
void SortSiblings(std::vector<Sibling>::iterator from, std::vector<Sibling>::iterator to) {
    if (to - from > 1) {
        std::stable_sort(from, to, [](const Sibling& a, const Sibling& b) { return a.Order() < b.Order(); });
    }
}

void Collect(const Sibling& o, std::vector<UiElement*>& out, std::vector<Sibling>& scratch) {
    if (!o.object->ActiveSelf() || o.object->IsDestroyed()) {
        return;
    }
    if (o.element != nullptr) {
        out.push_back(o.element);
    }
    const auto& kids = o.object->GetTransform().Children();
    if (kids.empty()) {
        return;
    }
    const size_t base = scratch.size();
    for (Transform* k : kids) {
        GameObject& child = k->Object();
        scratch.push_back({&child, child.GetComponent<UiElement>()});
    }
    SortSiblings(scratch.begin() + static_cast<std::ptrdiff_t>(base), scratch.end());
    const std::vector<Sibling> mine(scratch.begin() + static_cast<std::ptrdiff_t>(base), scratch.end());
    scratch.resize(base);
    for (const Sibling& k : mine) {
        Collect(k, out, scratch);
    }
}
} // namespace

void UiElement::DrawOrder(std::vector<UiElement*>& out) {
    out.clear();
    std::vector<Sibling> scratch;
    auto loaded = Engine::Current().Scenes().Loaded();
    // The persistent scene holds overlays: it draws last, on top of the level.
    std::rotate(loaded.begin(), loaded.begin() + 1, loaded.end());
    for (Scene* s : loaded) {
        std::vector<Sibling> roots;
        for (const auto& r : s->Roots()) {
            roots.push_back({r.get(), r->GetComponent<UiElement>()});
        }
        SortSiblings(roots.begin(), roots.end());
        for (const Sibling& r : roots) {
            Collect(r, out, scratch);
        }
    }
}

} // namespace engine

#pragma once
// Weak handles: references to scene objects and components that read as empty once
// the target is destroyed. Nothing in the game holds a raw pointer across frames.

#include <memory>
#include <type_traits>

namespace engine {

/// The life token that every scene object and component owns; handles observe it.
class LifeToken {
public:
    /// A live token.
    LifeToken() : token(std::make_shared<char>(0)) {}
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;
    /// Ends the life: every handle to the owner reads empty from now on.
    void End() { token.reset(); }
    /// True until End() was called.
    bool Alive() const { return token != nullptr; }
    /// The observer that handles keep.
    std::weak_ptr<char> Observe() const { return token; }

private:
    std::shared_ptr<char> token;
};

/// A weak reference to an object of type T (a GameObject or a Component). Copyable, owns nothing;
/// main thread only (a component goes when destroyed, an object in frame phase 5).
template <class T> class Handle {
public:
    /// An empty handle.
    Handle() = default;
    /// An empty handle.
    Handle(std::nullptr_t) {}
    /// Observes `target` (may be null).
    Handle(T* target) : ptr(target) {
        if (target != nullptr) {
            life = target->Life().Observe();
        }
    }
    /// Converts from a handle of a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {}

    /// The target, or null once it has been destroyed.
    T* Get() const { return life.expired() ? nullptr : ptr; }
    /// The target; null once destroyed, so check the handle first.
    T* operator->() const { return Get(); }
    /// The target; undefined once destroyed, so check the handle first.
    T& operator*() const { return *Get(); }
    /// True while the target lives.
    explicit operator bool() const { return Get() != nullptr; }
    /// True when both observe the same live target, or both are empty.
    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    /// Forgets the target.
    void Reset() {
        ptr = nullptr;
        life.reset();
    }

private:
    T* ptr = nullptr;
    std::weak_ptr<char> life;
};

} // namespace engine

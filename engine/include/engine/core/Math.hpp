#pragma once
// Small value types shared by every engine module.

#include <cmath>
#include <cstring>
#include <type_traits>

namespace engine {

/// The bits of `from` read as a `To` of the same size (std::bit_cast, which not every standard
/// library this game builds with has yet).
template <class To, class From> To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

/// e to the power `x`, from additions, multiplications and an exact scaling only, so that every
/// build and every processor rounds it alike: a C library's exp may differ in its last bit from
/// another's, or choose a fused-multiply-add version on the processors that have one. For the
/// simulation and whatever steers it; within 2 ulp of the exact value.
inline double SteadyExp(double x) {
    if (!(x == x)) {
        return x; // NaN
    }
    if (x > 709.0) {
        return HUGE_VAL;
    }
    if (x < -745.0) {
        return 0.0;
    }
    // x = k ln 2 + r with |r| <= ln 2 / 2; ln 2 in two parts so that k ln2hi is exact.
    constexpr double Ln2Hi = 6.93147180369123816490e-01;
    constexpr double Ln2Lo = 1.90821492927058770002e-10;
    constexpr double InvLn2 = 1.44269504088896338700e+00;
    const double k = std::floor(x * InvLn2 + 0.5);
    const double r = (x - k * Ln2Hi) - k * Ln2Lo;
    // The Taylor series to r^13 / 13!: below 1e-17 relative for |r| <= 0.35.
    double sum = 1.0;
    for (int n = 13; n >= 1; --n) {
        sum = 1.0 + sum * r / static_cast<double>(n);
    }
    return std::ldexp(sum, static_cast<int>(k));
}

/// A 2D vector in world units or reference pixels, depending on use.
struct Vec2 {
    float x = 0.0f; ///< right is positive
    float y = 0.0f; ///< up is positive in the world and on the canvas, down in window pixels
    /// Component-wise sum.
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    /// Component-wise difference.
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    /// Both components times `s`.
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    /// Exact comparison of both components.
    friend bool operator==(Vec2 a, Vec2 b) = default;
    /// Euclidean length.
    float Length() const { return std::sqrt(x * x + y * y); }
};

/// A 3D vector: positions keep a depth so that code comparing whole positions sees it.
struct Vec3 {
    float x = 0.0f; ///< world units, right is positive
    float y = 0.0f; ///< world units, up is positive
    float z = 0.0f; ///< depth; kept and compared, but neither drawn nor simulated
    /// Component-wise sum.
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    /// Component-wise difference.
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    /// All components times `s`.
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    /// Exact comparison of all three components.
    friend bool operator==(Vec3 a, Vec3 b) = default;
    /// Component-wise product.
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    /// Distance between two points, depth included.
    static float Distance(Vec3 a, Vec3 b) {
        const Vec3 d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    /// Moves `current` towards `target` by at most `maxStep`, in all three axes.
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxStep) {
        const Vec3 d = target - current;
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (dist <= maxStep || dist == 0.0f) {
            return target;
        }
        return current + d * (maxStep / dist);
    }
    /// The x and y components, dropping the depth.
    Vec2 XY() const { return {x, y}; }
};

/// An RGBA colour with float channels in [0, 1].
struct Color {
    float r = 1.0f; ///< red, 0..1
    float g = 1.0f; ///< green, 0..1
    float b = 1.0f; ///< blue, 0..1
    float a = 1.0f; ///< opacity, 0 (invisible) .. 1 (opaque)
    /// Exact comparison of all four channels.
    friend bool operator==(Color, Color) = default;
};

/// An axis-aligned rectangle: centre and full size.
struct Rect {
    Vec2 center; ///< centre point, in the units of its use
    Vec2 size;   ///< full width and height
    /// True when the point lies inside or on the edge.
    bool Contains(Vec2 p) const {
        return std::abs(p.x - center.x) <= size.x * 0.5f && std::abs(p.y - center.y) <= size.y * 0.5f;
    }
};

} // namespace engine

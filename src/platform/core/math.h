// Plain value types for 2D/3D math: vectors, colours and the affine transform
// that object transforms compose into. Units are world units (metres) and degrees.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ink {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr Vec2& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec2&) const = default;
};
constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}
constexpr float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline float length(Vec2 v) {
    return std::sqrt(dot(v, v));
}
inline float distance(Vec2 a, Vec2 b) {
    return length(a - b);
}
inline Vec2 normalized(Vec2 v) {
    float l = length(v);
    return l > 1e-9f ? v / l : Vec2{};
}
constexpr Vec2 perpendicular(Vec2 v) {
    return {-v.y, v.x};
}
inline Vec2 rotated(Vec2 v, float degrees) {
    float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
};
// Channel by channel: a tint applied to a colour.
constexpr Color operator*(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
constexpr Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// 3x3 linear part plus translation. Objects rotate about x, y and z (Euler degrees,
// applied z, then x, then y), so a half turn about y mirrors an object horizontally.
struct Affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    static Affine fromTRS(Vec3 position, Vec3 eulerDegrees, Vec3 scale);
    Vec3 apply(Vec3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
    }
    Vec3 applyVector(Vec3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Vec2 apply(Vec2 p) const { return apply(Vec3(p)).xy(); }
    Vec2 applyVector(Vec2 v) const { return applyVector(Vec3(v)).xy(); }
    Affine operator*(const Affine& o) const;
    Affine inverse() const;
    // Determinant of the 2D part: negative when the transform mirrors the plane.
    float det2() const { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }
};

// The Euler angles (degrees, as fromTRS takes them, each in (-180, 180]) and the
// scale of a transform's linear part. A half turn about y stays a rotation; a
// mirroring scale shows as a negative x scale. Float noise near whole degrees is
// rounded away so that authored angles read back as written.
Vec3 eulerAnglesOf(const Affine& a);
Vec3 scaleOf(const Affine& a);

inline float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Steps from `current` towards `target` by at most maxDelta and lands on it exactly,
// so callers may test arrival with ==.
inline Vec2 moveTowards(Vec2 current, Vec2 target, float maxDelta) {
    Vec2 d = target - current;
    float l = length(d);
    if (l <= maxDelta || l == 0) return target;
    return current + d / l * maxDelta;
}
inline float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace ink

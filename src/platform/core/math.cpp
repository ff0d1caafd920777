#include "platform/core/math.h"

namespace ink {

namespace {
float determinant(const float (&a)[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}
}  // namespace

Affine Affine::fromTRS(Vec3 p, Vec3 e, Vec3 s) {
    float cx = std::cos(e.x * kDegToRad), sx = std::sin(e.x * kDegToRad);
    float cy = std::cos(e.y * kDegToRad), sy = std::sin(e.y * kDegToRad);
    float cz = std::cos(e.z * kDegToRad), sz = std::sin(e.z * kDegToRad);
    // R = Ry * Rx * Rz
    float r[3][3] = {
        {cy * cz + sy * sx * sz, -cy * sz + sy * sx * cz, sy * cx},
        {cx * sz, cx * cz, -sx},
        {-sy * cz + cy * sx * sz, sy * sz + cy * sx * cz, cy * cx},
    };
    Affine a;
    float sc[3] = {s.x, s.y, s.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.m[i][j] = r[i][j] * sc[j];
    a.t = p;
    return a;
}

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    r.t = apply(o.t);
    return r;
}

Affine Affine::inverse() const {
    const auto& a = m;
    float det = determinant(a);
    Affine r;
    if (std::fabs(det) < 1e-12f) return r;  // degenerate (zero scale): identity keeps callers finite
    float inv = 1.0f / det;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    Vec3 nt = r.applyVector(t);
    r.t = {-nt.x, -nt.y, -nt.z};
    return r;
}

namespace {

struct RotationAndScale {
    float r[3][3];
    Vec3 scale;
};

// Splits the linear part into a rotation and per-axis scales (the columns' lengths).
RotationAndScale split(const Affine& a) {
    RotationAndScale out{};
    float s[3];
    for (int j = 0; j < 3; ++j) {
        s[j] = std::sqrt(a.m[0][j] * a.m[0][j] + a.m[1][j] * a.m[1][j] + a.m[2][j] * a.m[2][j]);
        for (int i = 0; i < 3; ++i) out.r[i][j] = s[j] > 1e-12f ? a.m[i][j] / s[j] : (i == j ? 1.0f : 0.0f);
    }
    if (determinant(out.r) < 0) {  // mirrored by a negative scale: keep the rotation proper
        s[0] = -s[0];
        for (auto& row : out.r) row[0] = -row[0];
    }
    out.scale = {s[0], s[1], s[2]};
    return out;
}

float cleanAngle(float degrees) {
    float whole = std::round(degrees);
    if (std::fabs(degrees - whole) < 1e-4f) degrees = whole;
    if (degrees <= -180.0f) degrees += 360.0f;
    if (degrees > 180.0f) degrees -= 360.0f;
    return degrees == 0.0f ? 0.0f : degrees;  // no -0
}

}  // namespace

Vec3 eulerAnglesOf(const Affine& a) {
    RotationAndScale parts = split(a);
    const auto& r = parts.r;
    // R = Ry * Rx * Rz: r[1][2] = -sin x, r[0][2] / r[2][2] give y, r[1][0] / r[1][1] give z.
    float sx = std::clamp(-r[1][2], -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(r[0][2], r[2][2]);
        z = std::atan2(r[1][0], r[1][1]);
    } else {  // x at a quarter turn: y and z turn about the same axis, put it all on y
        y = std::atan2(-r[2][0], r[0][0]);
        z = 0;
    }
    return {cleanAngle(x * kRadToDeg), cleanAngle(y * kRadToDeg), cleanAngle(z * kRadToDeg)};
}

Vec3 scaleOf(const Affine& a) {
    return split(a).scale;
}

}  // namespace ink

#pragma once
// Single-precision 3D maths of the scene side: vector operators on the model's Vector3, 2D points,
// column-major 4×4 matrices acting on column vectors, and unit quaternions.

#include <array>
#include <cmath>

#include "model/Vector3.h"

namespace pelmora {

// π as the builders take it: the Float just below the Float nearest π.
inline constexpr float kPi3D = 3.1415925f;
inline constexpr float kTwoPi3D = 6.283185f;
inline constexpr float kHalfPi3D = 1.5707963f;

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(Vector3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline Vector3 operator*(float k, Vector3 a) { return a * k; }
inline Vector3 operator/(Vector3 a, float k) { return {a.x / k, a.y / k, a.z / k}; }
inline float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vector3 a) { return std::sqrt(dot(a, a)); }
// The zero vector stays zero rather than becoming not-a-number.
inline Vector3 normalize(Vector3 a) {
    float l = length(a);
    return l > 0 ? a / l : Vector3{};
}
inline Vector3 componentProduct(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline bool isFinite(Vector3 a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// A point of a flat outline or a texture coordinate: two Floats.
struct Point2 {
    float x = 0;
    float y = 0;
    bool operator==(const Point2&) const = default;
};
inline Point2 operator+(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
inline Point2 operator-(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
inline Point2 operator*(Point2 a, float k) { return {a.x * k, a.y * k}; }
inline float dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }
inline float length(Point2 a) { return std::sqrt(dot(a, a)); }
inline Point2 normalize(Point2 a) {
    float l = length(a);
    return l > 0 ? Point2{a.x / l, a.y / l} : Point2{};
}

// Vector part first, real part last.
struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;
};

// The quaternion turning by `radians` about a unit axis.
Quaternion makeAxisAngle(Vector3 axis, float radians);

// Stored by columns: element (row r, column c) is m[c * 4 + r].
struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float at(int row, int column) const { return m[column * 4 + row]; }
    float& at(int row, int column) { return m[column * 4 + row]; }
    static Matrix4 identity() { return {}; }
    bool operator==(const Matrix4&) const = default;
};

Matrix4 operator*(const Matrix4& a, const Matrix4& b);
// The xyz of M · (p, 1).
Vector3 transformPoint(const Matrix4& m, Vector3 p);
// normalize(N · n), N the inverse of the transpose of M's upper-left 3×3.
Vector3 transformNormal(const Matrix4& normalMatrix, Vector3 n);
// The inverse transpose of the upper-left 3×3, held in a 4×4 for transformNormal. A singular
// block gives the zero matrix (normals become zero, never not-a-number).
Matrix4 makeNormalMatrix(const Matrix4& m);

Matrix4 makeTranslation(Vector3 t);
Matrix4 makeScale(Vector3 s);
Matrix4 makeRotation(Quaternion q);
// The rotation by +90° about +x: +y goes to +z, +z to −y.
Matrix4 makeQuarterTurnX();
// A turn by `radians` about +y.
Matrix4 makeTurnY(float radians);
// Right-handed view matrix looking from eye at target.
Matrix4 makeLookAt(Vector3 eye, Vector3 target, Vector3 up);

}  // namespace pelmora

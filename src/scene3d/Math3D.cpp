/*
 * Builds the scene side's transforms and applies them to points and normals. A turn passes through
 * two steps: makeAxisAngle produces a quaternion and makeRotation expands it into a matrix.
 * Products act on column vectors, so in A * B the right-hand factor is applied first.
 */
#include "scene3d/Math3D.h"

namespace pelmora {

Quaternion makeAxisAngle(Vector3 axis, float radians) {
    // Half the angle, because makeRotation multiplies the parts in pairs: for 90° about x, x and w
    // are both about 0.707, so 1 - 2 * xx gives 0, the cosine.
    const float h = radians * 0.5f;
    const float s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
            out.at(r, c) = sum;
        }
    return out;
}

Vector3 transformPoint(const Matrix4& m, Vector3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

Vector3 transformNormal(const Matrix4& n, Vector3 v) {
    // Column 3 is left out, so translation never affects a normal.
    return normalize({n.at(0, 0) * v.x + n.at(0, 1) * v.y + n.at(0, 2) * v.z,
                      n.at(1, 0) * v.x + n.at(1, 1) * v.y + n.at(1, 2) * v.z,
                      n.at(2, 0) * v.x + n.at(2, 1) * v.y + n.at(2, 2) * v.z});
}

Matrix4 makeNormalMatrix(const Matrix4& m) {
    // inverse(A)ᵀ = cofactor(A) / det(A).
    auto a = [&](int r, int c) { return double(m.at(r, c)); };
    double cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cyclic indices yield the cofactor with its sign already right, so no (-1)^(r+c)
            // factor is needed.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    const double det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    Matrix4 out;
    out.m.fill(0);
    out.at(3, 3) = 1;
    // For scale (2, 1, 1) the cofactors are 1, 2, 2 and det is 2, giving 0.5, 1, 1.
    if (det == 0 || !std::isfinite(det)) return out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.at(r, c) = float(cof[r][c] / det);
    return out;
}

Matrix4 makeTranslation(Vector3 t) {
    Matrix4 out;
    out.at(0, 3) = t.x;
    out.at(1, 3) = t.y;
    out.at(2, 3) = t.z;
    return out;
}

Matrix4 makeScale(Vector3 s) {
    Matrix4 out;
    out.at(0, 0) = s.x;
    out.at(1, 1) = s.y;
    out.at(2, 2) = s.z;
    return out;
}

Matrix4 makeRotation(Quaternion q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4 out;
    // Each source row is one matrix column. The quaternion must have unit length, or the result
    // also distorts.
    out.m = {1 - 2 * (yy + zz), 2 * (xy + wz),     2 * (xz - wy),     0,
             2 * (xy - wz),     1 - 2 * (xx + zz), 2 * (yz + wx),     0,
             2 * (xz + wy),     2 * (yz - wx),     1 - 2 * (xx + yy), 0,
             0,                 0,                 0,                 1};
    return out;
}

Matrix4 makeQuarterTurnX() { return makeRotation(makeAxisAngle({1, 0, 0}, kHalfPi3D)); }

Matrix4 makeTurnY(float radians) { return makeRotation(makeAxisAngle({0, 1, 0}, radians)); }

Matrix4 makeLookAt(Vector3 eye, Vector3 target, Vector3 up) {
    // z points from target back to eye, so the view looks along -z. An up parallel to it makes x
    // and y zero.
    const Vector3 z = normalize(eye - target);
    const Vector3 x = normalize(cross(up, z));
    const Vector3 y = cross(z, x);
    Matrix4 out;
    // The last column moves eye to the origin.
    out.m = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
             -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
    return out;
}

}  // namespace pelmora

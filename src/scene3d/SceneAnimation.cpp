/*
 * Turns a time into an object's pose or a camera's, with nothing remembered between calls. An
 * object's pose begins as its stored transform, is replaced by the keyframed one if there are
 * keyframes, and then has its motions laid on top in list order. The result is checked once at the
 * end, because one overflowing number would spoil the matrix built from it. The camera takes its
 * own path: a move alters yaw, pitch or distance, which then become an eye point around the
 * target.
 */
#include "scene3d/SceneAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/Curve.h"

namespace pelmora {

namespace {

const Curve& defaultEase() {
    static const Curve curve = Curve::bezier(0.37, 0, 0.63, 1);
    return curve;
}

const Curve& entranceEase() {
    static const Curve curve = Curve::bezier(0.16, 1, 0.3, 1);
    return curve;
}

// Four parabolas that meet at height 1, so the value runs 0 to 1, then dips to 0.75, 0.9375 and
// 0.984375. At the first seam, x = 4/11, both sides give 7.5625 · 0.1322 = 1.
double bounceOutOfDrop(double x) {
    constexpr double n = 7.5625;
    if (x < 0.36363636363636365) return n * x * x;
    if (x < 0.7272727272727273) {
        const double u = x - 0.5454545454545454;
        return n * u * u + 0.75;
    }
    if (x < 0.9090909090909091) {
        const double u = x - 0.8181818181818182;
        return n * u * u + 0.9375;
    }
    const double u = x - 0.9545454545454546;
    return n * u * u + 0.984375;
}

// Rotations are mixed as plain degrees, not along the shortest way: from 0 to 350 turns 350
// degrees forward.
Vector3 mixKeyed(Vector3 a, Vector3 b, float e) { return a + (b - a) * e; }

// Needs at least one keyframe, which evaluate checks first. Overwrites the whole pose, so it has
// to run before the motions.
void applyKeyframes(const std::vector<Keyframe3D>& stored, double t, ObjectPose& pose) {
    std::vector<const Keyframe3D*> keys;
    keys.reserve(stored.size());
    for (const Keyframe3D& k : stored) keys.push_back(&k);
    // Sorts pointers and leaves the stored list alone; stable, so keys at the same time keep their
    // stored order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe3D* a, const Keyframe3D* b) { return a->time < b->time; });
    auto take = [&](const Keyframe3D& k) { pose = {k.position, k.rotation, k.scale}; };
    if (t <= keys.front()->time) return take(*keys.front());
    if (t >= keys.back()->time) return take(*keys.back());
    // Finds the first key later than t. With keys at 0, 2, 2 and 5 and t = 2, the second key at 2
    // becomes prev, so equal times make a jump.
    std::size_t n = 1;
    while (n < keys.size() && !(t < keys[n]->time)) ++n;
    const Keyframe3D& prev = *keys[n - 1];
    const Keyframe3D& next = *keys[n];
    // The floor avoids dividing by almost nothing when two keys nearly coincide.
    const double u = (t - prev.time) / std::max(next.time - prev.time, 0.0001);
    // The curve belongs to the key being left, so the last key's curve has no effect.
    const Curve& curve = prev.curve ? *prev.curve : defaultEase();
    const float e = float(curve.evaluate(u));
    pose.position = mixKeyed(prev.position, next.position, e);
    pose.rotation = mixKeyed(prev.rotation, next.rotation, e);
    pose.scale = mixKeyed(prev.scale, next.scale, e);
}

// Each motion works on the pose left by those before it, so list order matters: orbit takes its
// radius from a position that flyIn may already have shifted.
void applyMotions(const Object3D& object, double t, ObjectPose& pose) {
    const double s = object.motionSpeed;
    const double a = object.motionAmount;
    const double pi = std::numbers::pi;
    const double phi = t * 2 * pi * s;
    const float theta = float(t * (s * 2 * pi));
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);
    // Two hops per second at speed 1. At t = 0.125, p is 0.25 and bump 0.75; the top, 1, comes at
    // p = 0.5.
    const double p = std::fmod(2 * t * s, 1.0);
    const float bump = float(4 * p * (1 - p));
    // The entrances run on fixed lengths in seconds; motionSpeed and motionAmount don't touch
    // them.
    const double w = t / 0.8;
    const double o = t / 0.6;
    Vector3& pos = pose.position;
    Vector3& rot = pose.rotation;
    Vector3& scale = pose.scale;
    for (Motion3D motion : object.motions) {
        switch (motion) {
        case Motion3D::spin: rot.y += float(t * s * 360); break;
        case Motion3D::float_:
            pos.y += float(0.08 * a * std::sin(phi));
            rot.z += float(3 * a * std::sin(phi + 1));
            break;
        // Squashes only near the ground, while bump is under 1/6. On the ground with amount 1 the
        // height factor is 0.82.
        case Motion3D::bounce: {
            pos.y += float(0.35 * a * bump);
            // A large amount would squash through zero: the height keeps 5 % at least.
            double f = 1 - 0.18 * a * std::max(1 - 6.0 * bump, 0.0);
            f = std::max(f, 0.05);
            // Widening x and z by 1/√f keeps the volume, since g · g · f = 1.
            const double g = 1 / std::sqrt(f);
            scale.x *= float(g);
            scale.y *= float(f);
            scale.z *= float(g);
            break;
        }
        case Motion3D::tumble:
            rot.x += float(0.6 * 360 * s * t * a);
            rot.z += float(0.35 * 360 * s * t * a);
            break;
        case Motion3D::wobble:
            rot.x += float(5 * a * std::sin(2 * phi + 1.3));
            rot.z += float(12 * a * std::sin(2 * phi));
            break;
        // A damped spring: starts at rest near 0, overshoots to about 1.28 at 0.17 s and is within
        // about 1 % of full size at 0.6 s. The 0.0001 floor keeps the factor above zero, which
        // would flatten the model matrix.
        case Motion3D::popIn: {
            double k = 1;
            if (o < 1) {
                const double q = std::max(o, 0.0);
                const double wave = std::cos(11.197204835220425 * q) +
                                    0.41081681256118996 * std::sin(11.197204835220425 * q);
                k = std::max(1 - std::exp(-4.6 * q) * wave, 0.0001);
            }
            scale = scale * float(k);
            break;
        }
        case Motion3D::dropIn:
            // Starts 2.4 above the pose's height; the clamp holds it there before time 0 and at
            // rest after 0.8 s.
            pos.y += float(2.4 * (1 - bounceOutOfDrop(std::clamp(w, 0.0, 1.0))));
            break;
        // One and a half turns unwind over 0.9 s, while the size is complete after 0.5 s.
        case Motion3D::spinIn: {
            rot.y -= float(540 * (1 - entranceEase().evaluate(std::min(t / 0.9, 1.0))));
            const double k = std::max(entranceEase().evaluate(std::min(2 * t, 1.0)), 0.0001);
            scale = scale * float(k);
            break;
        }
        case Motion3D::flyIn: {
            const double m = entranceEase().evaluate(std::clamp(w, 0.0, 1.0));
            pos.z -= float(9 * (1 - m));
            rot.x += float(90 * (1 - m));
            break;
        }
        case Motion3D::orbit: {
            // Circles the vertical axis through the origin at the present distance, so x = 3, z =
            // 4 gives radius 5. The minimum lets an object on the axis circle too.
            const float r = std::max(std::sqrt(pos.x * pos.x + pos.z * pos.z), 0.6f);
            pos.x = r * sinTheta;
            pos.z = r * cosTheta;
            // Turns with the orbit, so the same side keeps facing outwards.
            rot.y += theta * 180 / kPi3D;
            break;
        }
        case Motion3D::pulse: scale = scale * float(1 + 0.06 * a * std::sin(2 * phi)); break;
        }
    }
}

bool poseIsFinite(const ObjectPose& pose) {
    return isFinite(pose.position) && isFinite(pose.rotation) && isFinite(pose.scale);
}

}  // namespace

ObjectPose evaluate(const Object3D& object, double time) {
    const ObjectPose stored{object.position, object.rotation, object.scale};
    ObjectPose pose = stored;
    if (object.keyframes && !object.keyframes->empty()) applyKeyframes(*object.keyframes, time, pose);
    applyMotions(object, time, pose);
    if (poseIsFinite(pose)) return pose;
    // Huge speeds or amounts overflow: the object stays where it was stored.
    if (poseIsFinite(stored)) return stored;
    // The stored transform is not finite either, so only the default pose with scale 1 is left.
    return ObjectPose{};
}

Matrix4 makeModelMatrix(Vector3 position, Vector3 rotation, Vector3 scale) {
    constexpr float toRadians = 0.017453292f;
    const Matrix4 rx = makeRotation(makeAxisAngle({1, 0, 0}, rotation.x * toRadians));
    const Matrix4 ry = makeRotation(makeAxisAngle({0, 1, 0}, rotation.y * toRadians));
    const Matrix4 rz = makeRotation(makeAxisAngle({0, 0, 1}, rotation.z * toRadians));
    // Applied from right to left: scaling comes first, along the object's own axes, and
    // translation last, so the position is neither scaled nor turned.
    return makeTranslation(position) * rz * ry * rx * makeScale(scale);
}

CameraPose evaluatePose(const Camera3D& camera, double t, double duration) {
    // Keeps the division below defined for a scene of zero length.
    const double len = std::max(duration, 0.1);
    const double ratio = t / len;
    const float progress = float(ratio > 0 ? std::min(ratio, 1.0) : 0.0);
    const float amount = camera.moveAmount;
    // An amount above 1 finishes the move early: with 2 it is complete halfway through the scene.
    // An amount of 0.5 stops at the eased halfway value.
    const float k = float(defaultEase().evaluate(std::min(double(progress * amount), 1.0)));
    float yaw = camera.yaw;
    float pitch = camera.pitch;
    float distance = camera.distance;
    switch (camera.move) {
    case CameraMove3D::none: break;
    // Uses the uneased, unlimited ratio, so the speed is constant: half a turn per scene length at
    // amount 1.
    case CameraMove3D::orbit: yaw += float(ratio) * 360 * amount * 0.5f; break;
    case CameraMove3D::pushIn: distance *= 1 - 0.35f * k; break;
    case CameraMove3D::pullOut: distance *= 1 + 0.45f * k; break;
    case CameraMove3D::sway:
        yaw += float(std::sin(1.3 * t)) * 12 * amount;
        pitch += float(std::sin(0.9 * t)) * 3 * amount;
        break;
    case CameraMove3D::crane:
        pitch += 28 * k;
        distance *= 1 + 0.15f * k;
        break;
    }
    const float yawRad = yaw * kPi3D / 180;
    const float pitchRad = pitch * kPi3D / 180;
    // Yaw 0 and pitch 0 put the eye on the target's +z side; a positive pitch raises it.
    const Vector3 offset{std::cos(pitchRad) * std::sin(yawRad), std::sin(pitchRad),
                         std::cos(pitchRad) * std::cos(yawRad)};
    return {camera.target + offset * distance, camera.target, camera.fov};
}

}  // namespace pelmora

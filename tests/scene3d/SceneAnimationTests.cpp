/*
 * Checks how evaluate turns an object's keyframes or motions into a pose, how evaluatePose moves
 * the camera over a scene, and in which order the model and view matrices apply their steps. Time
 * is an argument of each evaluation, and several cases lie before the start or after the end,
 * where the first or last value must hold. The motion tests start from a stored transform, which
 * the motions change and which is also the fallback when a result is not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene3d/SceneAnimation.h"

namespace pelmora {
namespace {

Keyframe3D keyAtX(double time, float x, std::optional<Curve> curve = std::nullopt) {
    Keyframe3D k;
    k.time = time;
    k.position = {x, 0, 0};
    k.curve = curve;
    return k;
}

// The position differs on each axis and the scale is 2, not 1, so a motion that builds on the
// stored transform can be told from one that replaces it: the drop of 2.4 has to start at y = 2 +
// 2.4.
Object3D objectWithMotion(Motion3D motion) {
    Object3D object;
    object.position = {1, 2, 3};
    object.scale = {2, 2, 2};
    object.motions = {motion};
    return object;
}

TEST(ObjectPoseKeyframes, UsesKeyframesInTimeOrderWithTheDefaultEase) {
    Object3D object;
    // The list is out of order, so evaluate has to go by time: at 0.5 it eases between the keys at
    // 0 and 1 and gives 5.
    object.keyframes = std::vector{keyAtX(2, 20), keyAtX(0, 0), keyAtX(1, 10)};
    struct Case {
        double time;
        float x;
    };
    // The default ease (0.37, 0, 0.63, 1) is symmetric: half-way through a segment is half-way.
    for (Case c : {Case{-1, 0}, Case{0, 0}, Case{0.5, 5}, Case{1, 10}, Case{1.5, 15}, Case{2, 20},
                   Case{9, 20}})
        EXPECT_NEAR(evaluate(object, c.time).position.x, c.x, 1e-4) << c.time;
    // The ease is slow at the ends: a quarter of the way is less than a quarter of the value.
    EXPECT_LT(evaluate(object, 0.25).position.x, 2.5f);
}

TEST(ObjectPoseKeyframes, EqualTimesEaseFromTheLastOfThem) {
    Object3D object;
    object.keyframes = std::vector{keyAtX(1, 0), keyAtX(1, 5), keyAtX(2, 9)};
    // At exactly 1 the first of the equal keys counts and gives 0. Just after it the segment
    // starts from the last one, so 1.5 gives (5 + 9) / 2 = 7. The equal pair spans no time, and a
    // division by that length must not reach the result.
    EXPECT_FLOAT_EQ(evaluate(object, 1).position.x, 0);
    EXPECT_NEAR(evaluate(object, 1.5).position.x, 7, 1e-4);
    EXPECT_TRUE(std::isfinite(evaluate(object, 1.0000001).position.x));
}

TEST(ObjectPoseKeyframes, HoldCurveKeepsTheValueUntilTheNextKeyframe) {
    Object3D object;
    // A keyframe's curve rules the segment that starts at it, so this hold ends at the very moment
    // of the next key.
    object.keyframes = std::vector{keyAtX(0, 1, Curve::hold()), keyAtX(1, 4)};
    EXPECT_FLOAT_EQ(evaluate(object, 0.5).position.x, 1);
    EXPECT_FLOAT_EQ(evaluate(object, 0.999).position.x, 1);
    EXPECT_FLOAT_EQ(evaluate(object, 1).position.x, 4);
}

TEST(ObjectPoseMotions, EntrancesStartAndFinishInTheirPlaces) {
    const Object3D pop = objectWithMotion(Motion3D::popIn);
    // The entrance starts from a tiny scale instead of zero, with which a model matrix could not
    // be inverted. Times before 0 give the same start.
    EXPECT_FLOAT_EQ(evaluate(pop, 0).scale.x, 2 * 0.0001f);
    EXPECT_FLOAT_EQ(evaluate(pop, -1).scale.y, 2 * 0.0001f);
    EXPECT_FLOAT_EQ(evaluate(pop, 0.6).scale.z, 2);

    const Object3D drop = objectWithMotion(Motion3D::dropIn);
    EXPECT_FLOAT_EQ(evaluate(drop, 0).position.y, 2 + 2.4f);
    EXPECT_FLOAT_EQ(evaluate(drop, 0.8).position.y, 2);
    EXPECT_FLOAT_EQ(evaluate(drop, 5).position.y, 2);

    const ObjectPose fly = evaluate(objectWithMotion(Motion3D::flyIn), 0);
    EXPECT_FLOAT_EQ(fly.position.z, 3 - 9);
    EXPECT_FLOAT_EQ(fly.rotation.x, 90);

    const ObjectPose spin = evaluate(objectWithMotion(Motion3D::spinIn), 0);
    EXPECT_FLOAT_EQ(spin.rotation.y, -540);
    EXPECT_FLOAT_EQ(spin.scale.x, 2 * 0.0001f);
}

TEST(ObjectPoseMotions, OrbitCirclesTheCentreAtLeastAtRadiusPointSix) {
    Object3D object;
    object.motions = {Motion3D::orbit};
    for (double t : {0.0, 0.3, 1.7}) {
        const ObjectPose pose = evaluate(object, t);
        // An object at the centre has no radius of its own and gets 0.6; the one at (3, 0, 4) is
        // √(9 + 16) = 5 away and keeps that.
        EXPECT_NEAR(std::hypot(pose.position.x, pose.position.z), 0.6, 1e-5) << t;
    }
    object.position = {3, 0, 4};
    const ObjectPose far = evaluate(object, 0.4);
    EXPECT_NEAR(std::hypot(far.position.x, far.position.z), 5, 1e-4);
}

TEST(ObjectPoseMotions, SpinAndListedTwiceApplyTwice) {
    Object3D object;
    object.motionSpeed = 0.5f;
    object.motions = {Motion3D::spin, Motion3D::spin};
    // Each entry adds to the pose so far: 180° from each of the two after one second at speed 0.5.
    EXPECT_NEAR(evaluate(object, 1).rotation.y, 360, 1e-3);
}

TEST(ObjectPoseMotions, BounceKeepsFivePercentOfTheHeightAtLargeAmounts) {
    Object3D object = objectWithMotion(Motion3D::bounce);
    object.motionAmount = 10;
    for (double t : {0.0, 0.1, 0.37, 1.0, 2.2}) {
        const ObjectPose pose = evaluate(object, t);
        EXPECT_TRUE(isFinite(pose.scale) && isFinite(pose.position)) << t;
        EXPECT_GE(pose.scale.y, 2 * 0.05f - 1e-6f) << t;
        EXPECT_GT(pose.scale.x, 0) << t;
    }
    // At the ground the squash is full: 1 − 0.18 · 10 is below the floor of 0.05.
    const ObjectPose ground = evaluate(object, 0);
    // Without the floor the factor would be −0.8, which mirrors the object and has no real square
    // root for the widening of x. With it x becomes 2 / √0.05, about 8.94.
    EXPECT_NEAR(ground.scale.y, 2 * 0.05f, 1e-6);
    EXPECT_NEAR(ground.scale.x, 2 / std::sqrt(0.05f), 1e-4);
}

TEST(ObjectPoseMotions, PosesThatOverflowFallBackToTheStoredTransform) {
    Object3D object = objectWithMotion(Motion3D::tumble);
    object.motionSpeed = 3e38f;
    object.motionAmount = 3e38f;
    const ObjectPose pose = evaluate(object, 10);
    // NaN equals nothing, not even itself, so these comparisons pass only if the whole pose, not
    // just the broken component, goes back to the stored values.
    EXPECT_EQ(pose, (ObjectPose{{1, 2, 3}, {0, 0, 0}, {2, 2, 2}}));
    object.motions = {Motion3D::bounce};
    object.motionAmount = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(evaluate(object, 0.3), (ObjectPose{{1, 2, 3}, {0, 0, 0}, {2, 2, 2}}));
}

TEST(ModelMatrix, TurnsAboutXThenYThenZAfterScalingAndMovesLast) {
    const Matrix4 quarter = makeModelMatrix({0, 0, 0}, {90, 0, 0}, {1, 1, 1});
    const Vector3 up = transformPoint(quarter, {0, 1, 0});
    EXPECT_NEAR(up.x, 0, 1e-6);
    EXPECT_NEAR(up.y, 0, 1e-6);
    EXPECT_NEAR(up.z, 1, 1e-6);
    const Vector3 forward = transformPoint(quarter, {0, 0, 1});
    EXPECT_NEAR(forward.y, -1, 1e-6);

    // Scale (1, 3, 1) first, then x (+y to +z), then y (+z to +x), then the move.
    const Matrix4 m = makeModelMatrix({10, 0, 0}, {90, 90, 0}, {1, 3, 1});
    // The point becomes (0, 3, 0), (0, 0, 3), (3, 0, 0) and at last (13, 0, 0). Scaling after the
    // turns would give x = 11.
    const Vector3 p = transformPoint(m, {0, 1, 0});
    EXPECT_NEAR(p.x, 13, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
}

TEST(CameraPose, MovesOverTheSceneAndDurationZeroTakesATenthOfASecond) {
    Camera3D camera;
    camera.distance = 5;
    camera.yaw = 0;
    camera.pitch = 0;
    camera.target = {1, 0, 0};
    camera.move = CameraMove3D::pushIn;
    camera.moveAmount = 1;
    struct Case {
        double time;
        double duration;
        float distance;
    };
    // The push takes 35 % off the distance by the end, so half-way it is 5 · (1 − 0.175) = 4.125.
    // Progress is held between 0 and 1 outside the scene, and with duration 0 a time of 0.05 is
    // half of 0.1.
    for (Case c : {Case{2, 4, 5 * 0.825f}, Case{0, 4, 5}, Case{8, 4, 5 * 0.65f}, Case{-1, 4, 5},
                   Case{0.05, 0, 5 * 0.825f}, Case{0.1, 0, 5 * 0.65f}, Case{3, 0, 5 * 0.65f}}) {
        const CameraPose pose = evaluatePose(camera, c.time, c.duration);
        EXPECT_NEAR(length(pose.eye - pose.target), c.distance, 1e-4) << c.time << " " << c.duration;
        EXPECT_NEAR(pose.eye.z, c.distance, 1e-4);
    }
    EXPECT_EQ(evaluatePose(camera, 1, 4).target, (Vector3{1, 0, 0}));
    EXPECT_EQ(evaluatePose(camera, 1, 4).fov, camera.fov);

    camera.move = CameraMove3D::orbit;
    camera.moveAmount = 1;
    // Half a turn per scene length at amount 1: a quarter of the scene is 45°.
    const CameraPose orbit = evaluatePose(camera, 1, 4);
    EXPECT_NEAR(orbit.eye.x - 1, 5 * std::sin(kPi3D / 4), 1e-4);
}

TEST(ViewMatrix, LooksDownMinusZFromTheEye) {
    const Matrix4 view = makeLookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    const Vector3 origin = transformPoint(view, {0, 0, 0});
    // What lies in front of the camera has negative z in view space: the origin is 5 ahead of the
    // eye, so it lands at −5, while world +x stays on the right.
    EXPECT_NEAR(origin.z, -5, 1e-6);
    const Vector3 right = transformPoint(view, {1, 0, 0});
    EXPECT_NEAR(right.x, 1, 1e-6);
}

}  // namespace
}  // namespace pelmora

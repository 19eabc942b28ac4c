#pragma once
// A 3D scene as a function of time: an object's transform, the matrix that places it, and the
// camera's pose. Pure functions, any thread.

#include "model/Object3D.h"
#include "model/Scene3D.h"
#include "model/Vector3.h"
#include "scene3d/Math3D.h"

namespace pelmora {

struct ObjectPose {
    Vector3 position;
    Vector3 rotation;  // degrees about x, y and z
    Vector3 scale{1, 1, 1};
    bool operator==(const ObjectPose&) const = default;
};

// The keyframed and moving transform at scene time `time` (seconds). A pose that would hold a
// number that is not finite is the stored transform instead.
ObjectPose evaluate(const Object3D& object, double time);

// T(position) · Rz · Ry · Rx · S(scale), rotation in degrees.
Matrix4 makeModelMatrix(Vector3 position, Vector3 rotation, Vector3 scale);
inline Matrix4 makeModelMatrix(const ObjectPose& pose) {
    return makeModelMatrix(pose.position, pose.rotation, pose.scale);
}

struct CameraPose {
    Vector3 eye;
    Vector3 target;
    float fov = 0;  // degrees
};

// The camera at `time` of a scene lasting `duration` seconds.
CameraPose evaluatePose(const Camera3D& camera, double time, double duration);

}  // namespace pelmora

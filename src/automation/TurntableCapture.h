#pragma once
// The object capture scene's pieces: a 3D object on a virtual turntable filmed from two rings
// of views with the mask of each view, the capture file's name, and the sheet that puts the
// first filmed view beside four views of the model that came back.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/Scene3D.h"
#include "model/Uuid.h"
#include "study/ObjectCapture.h"

namespace pelmora::Shots {

inline constexpr int kTurntableViews = 60;
inline constexpr int kTurntableSide = 900;
inline constexpr int kCapturedViewSide = 360;

// "Turntable": the gold crown at scale 1.6 under studio light, camera distance 5.5.
Scene3D makeTurntableScene();
// The crown replaced by the white clay "Subject", the picture `assetID` inflated to depth 0.8,
// under soft light.
void putSubjectOnTurntable(Scene3D& scene, const Uuid& assetID);
// The marks of the turntable under the crown: a square covered with marks of many sizes and
// colours, `side` pixels across. The smooth gold crown alone gives the photogrammetry nothing
// to match between views; the turning block under it does.
QImage drawTurntableMarks(int side);
// "Turntable.obj" in `folder`: a block whose every side bears the marks, with its material
// library and picture beside it; none when a file cannot be written.
std::optional<std::filesystem::path> writeTurntableModel(const std::filesystem::path& folder);
// The crown standing on "Turntable", the model `assetID` as a low block just under its base.
void putCrownOnTurntable(Scene3D& scene, const Uuid& assetID);
// Ground shadow off, camera distance 3.2: the scene as it is filmed.
void readyTurntableForFilming(Scene3D& scene);

// The camera of view i: the scene's with yaw 6 i and pitch 18 (i even) or 32 (i odd).
Camera3D turntableCamera(const Scene3D& scene, int i);

// The grey mask of a rendered view: each pixel's alpha as its grey (white on the object).
QImage maskFromAlpha(const QImage& view);

// The 60 views rendered at `side` × `side` (RGBA8), each with its mask; views the renderer
// cannot draw are left out.
std::vector<ObjectCapture::Frame> filmTurntable(const Scene3D& scene, int side = kTurntableSide);

// "<folder>/capture-<new UUID>.ply".
std::filesystem::path makeCaptureFile(const std::filesystem::path& folder);

// "CAPTURE done in <whole seconds> s: <file>".
std::string describeCaptureDone(double seconds, const std::filesystem::path& file);

// The "Captured" scene of the model asset turned by `angle` degrees, seen from 2.6 units.
Scene3D makeCapturedScene(const Uuid& modelAssetID, float angle);

// "Source" (the first filmed view) and the model at 0, 60, 120 and 200 degrees, 360 × 360
// each in one row (1800 × 388); none when the grid cannot be drawn.
std::optional<QImage> drawCaptureSheet(const QImage& source, const Uuid& modelAssetID);

}  // namespace pelmora::Shots

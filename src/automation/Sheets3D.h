#pragma once
// The 3D sample sheets: small scenes rendered through the shared renderer and laid out as a
// labelled grid (every primitive, a 3D text and every material look; the showcase title over
// time; a picture inflated and extruded at four turns), and the pose edits the 3D scenes apply
// to their own objects.

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/Object3D.h"
#include "model/Scene3D.h"
#include "model/Uuid.h"

namespace pelmora {

namespace Shots {

// Label strip under each cell of a labelled grid.
inline constexpr int kGridLabelStrip = 28;

struct GridItem {
    std::string label;
    std::optional<QImage> picture;
};

// One render of a grid: the scene at a time under a label.
struct SheetRender3D {
    std::string label;
    Scene3D scene;
    double time = 0;
};

// The scene at `time` with nothing selected, width × height pixels of 8-bit premultiplied
// sRGB; none when the renderer cannot draw or a side is not above 0 and below 20000.
std::optional<QImage> render3D(const Scene3D& scene, double time, int width, int height);

// Columns × cellWidth wide, ⌈n / columns⌉ × (cellHeight + 28) high on sRGB (51, 54, 66): each
// picture fills the top of its cell and its label (white semibold 16-point "Helvetica Neue")
// sits in the strip under it. An item without a picture keeps only its label. None without
// items, columns or a usable cell.
std::optional<QImage> drawLabelledGrid(const std::vector<GridItem>& items, int columns,
                                       int cellWidth, int cellHeight);

// The sheets' renders, in grid order.
std::vector<SheetRender3D> makePrimitivesRenders();
std::vector<SheetRender3D> makeShowcaseRenders();
std::vector<SheetRender3D> makePictureMeshRenders(const Uuid& assetID);

// 27 renders of 300 × 300 in 6 columns (1800 × 1640).
std::optional<QImage> drawPrimitivesSheet();
// The showcase at six moments, 540 × 960 in 3 columns (1620 × 1976).
std::optional<QImage> drawShowcaseSheet();
// The picture inflated and extruded at four turns, 360 × 360 in 4 columns (1440 × 776).
std::optional<QImage> drawPictureMeshSheet(const Uuid& assetID);

}  // namespace Shots

namespace Seed {

// Position (0, 0.75, 0), scale 1.3.
void raiseObject3D(Object3D& object);
// Position (0, -0.45, 0.2), scale 1.5, outlined.
void frontObject3D(Object3D& object);
// Camera distance 5.2.
void pullBackCamera3D(Scene3D& scene);

}  // namespace Seed

}  // namespace pelmora

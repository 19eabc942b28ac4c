#pragma once
// Where the subject of a picture is, found classically on this computer (no trained
// segmentation model ships here): frontal faces through OpenCV's Haar cascade, and salient
// objects as the boxes of the thresholded spectral-residual saliency map. Weaker than a trained
// model, and it never makes a subject up: a flat or empty picture has none.
//
// Boxes are in unit coordinates of the picture: x from 0 at the left edge to 1 at the right,
// y from 0 at the top to 1 at the bottom. Any thread.

#include <vector>

#include <QImage>

namespace pelmora {

struct UnitBox {
    double x = 0, y = 0, width = 0, height = 0;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool operator==(const UnitBox&) const = default;
};

namespace SubjectFinder {

// Frontal faces in the order found; none when the cascade is not installed.
std::vector<UnitBox> faces(const QImage& picture);
// The salient objects: boxes of the connected parts of the thresholded saliency map that
// cover at least 0.5 % of the picture; none for a picture without contrast.
std::vector<UnitBox> salientObjects(const QImage& picture);

}  // namespace SubjectFinder
}  // namespace pelmora

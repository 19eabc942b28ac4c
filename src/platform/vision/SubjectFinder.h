#pragma once
// Where the subject of a picture is, found classically on this computer (no trained
// segmentation model ships here): faces through OpenCV's Haar cascades, salient objects as the
// boxes of the thresholded spectral-residual saliency map, and the subject's own box. Weaker than a trained
// model, and it never makes a subject up: a flat or empty picture has none.
//
// Boxes are in unit coordinates of the picture: x from 0 at the left edge to 1 at the right,
// y from 0 at the top to 1 at the bottom. Any thread.

#include <cstddef>
#include <optional>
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

// Frontal faces in the order found, or when there is none faces in profile (either way);
// none when the cascades are not installed.
std::vector<UnitBox> faces(const QImage& picture);
// The salient objects: boxes of the connected parts of the thresholded saliency map that
// cover at least 0.5 % of the picture; none for a picture without contrast.
std::vector<UnitBox> salientObjects(const QImage& picture);

// The box of the picture's subject as SubjectSegmenter::subjectMask finds it in a frame of
// footage (its callers follow footage: GrabCut cuts, not the segmenter; a person, else one
// plausible object); none when it has no subject or cannot be analysed.
std::optional<UnitBox> subjectBox(const QImage& picture);

// Footage has a subject only when it was found on most of the frames looked at (more than
// half): a subject seen now and then is noise, and following or tucking titles behind it
// would act on nothing.
inline bool foundOnMost(std::size_t found, std::size_t looked) {
    return looked > 0 && found * 2 > looked;
}

}  // namespace SubjectFinder
}  // namespace pelmora

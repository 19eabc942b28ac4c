#pragma once
// The subject of a picture as pixels, segmented classically on this computer (no trained
// segmentation model ships here), weaker than a trained model and never a made-up subject:
// - The subject (subjectMask, and foregroundInstances as its one instance): people first (a
//   face, frontal or in profile, seeds a person box with the face as sure foreground; else HOG
//   people), otherwise the object a centre prior points at (a rectangle a few percent inside
//   the frame, with salient pixels beyond it as probable foreground). GrabCut cuts from those
//   seeds; the largest connected part is kept (with large parts beside it), its holes filled.
//   A part under 2 % or over 95 % of the picture, scattered fragments, or a part whose colours
//   match the rest of the picture is no subject. A picture with transparent pixels answers
//   with its alpha.
// - A person mask: frontal faces (Haar cascade) and HOG people seed GrabCut; soft values.
// - Many foreground elements at once (ForegroundInstances.h): salient parts refined one by one.
// GrabCut runs on a small copy; its answer is enlarged to the picture by a guided filter, so
// edges follow the picture's own. Any thread.

#include <optional>
#include <vector>

#include <QImage>
#include <opencv2/core.hpp>

#include "platform/vision/PictureKind.h"

namespace pelmora::SubjectSegmenter {

struct Instances {
    // Instance labels at the picture's size (CV_8U): 0 background, else the instance's label.
    cv::Mat labels;
    // The labels present, in order (1, 2, ...); empty when no foreground object was found.
    std::vector<int> instances;

    // The analysis's own: the labels of the small copy, and the soft mask of a single instance
    // at the picture's size (the picture's alpha when it has transparent pixels, or the
    // subject).
    cv::Mat workLabels;
    cv::Mat alpha;
};

// The subject's mask (CV_8U, the picture's size, 255 on the subject, soft over an edge of a
// pixel or two); an empty Mat when the picture has no subject; none when it cannot be
// analysed (a null picture or an error). The entry point for every caller that wants "the
// subject" of a picture or a frame. With the detector installed (SubjectDetector.h) the
// subject is what it finds (SubjectChoice.h), cut by the segmenter (a still) or GrabCut seeded
// from the boxes; a picture it finds nothing sound in has no subject, unless it is a graphic or
// a thing on a plain or shaded backdrop (its border barely changes; perhaps a thing the
// detector doesn't know), which the classical finder answers.
std::optional<cv::Mat> subjectMask(const QImage& picture, PictureKind kind = PictureKind::still);

// The classical finder alone (people by faces and HOG, else the centre prior), as above.
std::optional<cv::Mat> classicalSubjectMask(const QImage& picture);

// The subject as the one foreground instance (label 1, its soft mask in `alpha`); none when
// the picture cannot be analysed, an empty list when it has no subject.
std::optional<Instances> foregroundInstances(const QImage& picture);

// The mask (CV_8U, the picture's size, 255 on the chosen instances, soft at their edges) of
// the chosen instances; none on failure.
std::optional<cv::Mat> instanceMask(const QImage& picture, const Instances& found,
                                    const std::vector<int>& chosen);

// The soft person mask (CV_8U, the picture's size, 0 where nobody is); all 0 without a face
// or a person; none when the picture cannot be analysed.
std::optional<cv::Mat> personMask(const QImage& picture);

}  // namespace pelmora::SubjectSegmenter

#pragma once
// The subject of a picture as pixels, segmented classically on this computer (no trained
// segmentation model ships here). Two requests, each weaker than a trained model and never a
// made-up subject:
// - Foreground instances: the fine-grained saliency map, thresholded; each connected part that
//   stands out from its surroundings in colour is one instance, refined by GrabCut seeded from
//   its box. A picture with transparent pixels answers with its alpha as one instance.
// - A person mask: frontal faces (Haar cascade) and HOG people seed GrabCut; soft values.
// GrabCut runs on a small copy; its answer is enlarged to the picture by a guided filter, so
// edges follow the picture's own. Any thread.

#include <optional>
#include <vector>

#include <QImage>
#include <opencv2/core.hpp>

namespace pelmora::SubjectSegmenter {

struct Instances {
    // Instance labels at the picture's size (CV_8U): 0 background, else the instance's label.
    cv::Mat labels;
    // The labels present, in order (1, 2, ...); empty when no foreground object was found.
    std::vector<int> instances;

    // The analysis's own: the labels of the small copy, and the picture's alpha when it has
    // transparent pixels.
    cv::Mat workLabels;
    cv::Mat alpha;
};

// The foreground instances of the picture; none when it cannot be analysed (a null picture or
// an error), an empty list when it has no foreground object.
std::optional<Instances> foregroundInstances(const QImage& picture);

// The mask (CV_8U, the picture's size, 255 on the chosen instances, soft at their edges) of
// the chosen instances; none on failure.
std::optional<cv::Mat> instanceMask(const QImage& picture, const Instances& found,
                                    const std::vector<int>& chosen);

// The soft person mask (CV_8U, the picture's size, 0 where nobody is); all 0 without a face
// or a person; none when the picture cannot be analysed.
std::optional<cv::Mat> personMask(const QImage& picture);

}  // namespace pelmora::SubjectSegmenter

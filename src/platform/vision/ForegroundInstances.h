#pragma once
// Foreground instances for callers that list many things at once (a cut-out of every element
// of a frame): the picture's salient parts that stand out from their surroundings in colour,
// each refined by GrabCut seeded from its box (the one subject is SubjectSegmenter.h's).

#include <cstddef>
#include <optional>

#include <QImage>

#include "platform/vision/SubjectSegmenter.h"

namespace pelmora::SubjectSegmenter {

// The things in the picture, at most `mostParts`: with the detector installed the subject and
// the things beside it (SubjectChoice), each cut by the segmenter (a still) or GrabCut seeded
// from its box; without it, or
// on a plain or shaded backdrop (every element there stands out by colour, known to the
// detector or not), the instances among the `mostParts` largest salient parts. None when the picture cannot be
// analysed, an empty list when nothing stands out.
std::optional<Instances> foregroundInstancesAmong(const QImage& picture, std::size_t mostParts,
                                                  PictureKind kind = PictureKind::still);

// The classical answer alone: the salient parts refined one by one.
std::optional<Instances> classicalInstancesAmong(const QImage& picture, std::size_t mostParts);

}  // namespace pelmora::SubjectSegmenter

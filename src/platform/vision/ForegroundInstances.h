#pragma once
// Foreground instances for callers that list many things at once (a cut-out of every element
// of a frame): the segmenter's answer among more of the picture's salient parts than the six
// it looks at for a subject.

#include <cstddef>
#include <optional>

#include <QImage>

#include "platform/vision/SubjectSegmenter.h"

namespace pelmora::SubjectSegmenter {

// As foregroundInstances, among the `mostParts` largest salient parts.
std::optional<Instances> foregroundInstancesAmong(const QImage& picture, std::size_t mostParts);

}  // namespace pelmora::SubjectSegmenter

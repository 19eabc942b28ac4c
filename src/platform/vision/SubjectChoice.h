#pragma once
// Which of a detector's findings a person would call the subject of a picture: the most
// salient by size, centrality and score, a person before a thing when both are large, never a
// scene's furniture over what stands on it. Callers that list several instances get the
// subject first, then the other things of some size beside it.

#include <cstddef>
#include <vector>

#include "platform/vision/SubjectDetector.h"

namespace pelmora::SubjectChoice {

// A detection scoring less than this is no subject: a landscape or a texture has none.
constexpr double kSoundScore = 0.7;

// The subject and, up to `most` in all, the other things at least a fifth of its size that the
// detector is sure of (0.9), in order; empty when nothing is a sound subject.
std::vector<SubjectDetector::Detection> chosen(const std::vector<SubjectDetector::Detection>& found,
                                               std::size_t most);

}  // namespace pelmora::SubjectChoice

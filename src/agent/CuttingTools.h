#pragma once
// What the cutting tools share with their tests: a segment of keep_segments as a source range.

#include <optional>

#include "autoedit/KeptRange.h"
#include "model/Clip.h"
#include "model/Json.h"

namespace pelmora::AgentTools {

// The segment's "start" and "end" (JSON numbers, seconds from the start of the clip's used
// media) as source seconds, clamped to the used span; nothing when either is missing or not a
// number, when start is not below end, or when nothing of the span is left.
std::optional<KeptRange> segmentRange(const Json& segment, const Clip& clip);

}  // namespace pelmora::AgentTools

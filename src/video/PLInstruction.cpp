/*
 * Stores an empty track list as no list, so readers of requiredSourceTrackIDs have one case for
 * "nothing to decode".
 */
#include "video/PLInstruction.h"

namespace pelmora {

PLInstruction::PLInstruction(CompositionTimeRange timeRange,
                             const std::vector<std::int32_t>& trackIDs,
                             std::shared_ptr<const RenderPlan> plan)
    : timeRange_(timeRange), plan_(std::move(plan)) {
    if (!trackIDs.empty()) requiredSourceTrackIDs_ = trackIDs;
}

}  // namespace pelmora

/*
 * Defines AgentMark's hash over the same four fields its equality compares.
 */
#include "editor/AgentMark.h"

namespace pelmora {

PELMORA_DEFINE_HASH(AgentMark, id, points, time, pageID)

}  // namespace pelmora

#pragma once
// Layer styles: a Photoshop layer's effects to and from the model's Effects.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Effects.h"
#include "psd/PSDAdjustments.h"

namespace pelmora::PSDStyles {

// The effects of a layer's blocks ("lmfx", "lfx2", legacy "lrFX") with the names of what
// cannot be brought over; none without an effects block or when it cannot be read. Never
// throws.
std::optional<std::pair<Effects, std::vector<std::string>>> decodeEffects(const PSDBlocks& extra,
                                                                          double globalAngle);

}  // namespace pelmora::PSDStyles

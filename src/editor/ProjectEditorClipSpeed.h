#pragma once
// A clip's speed ramp as the clip inspector sets it: presets placed by the playhead, the curve
// dragged on every selected clip, and ramps slowed down to end within their source.

#include <optional>
#include <set>
#include <string_view>

#include "model/Clip.h"
#include "model/SpeedRamp.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// The factor that slows a ramp of a video clip down to end 0.995 of the way through what is
// left of its source, when the ramp would run past it; none otherwise (and for other clips or
// an asset the library does not know).
std::optional<double> findRampSlowdown(const ProjectEditor& editor, const Clip& clip,
                                       const SpeedRamp& ramp);
// refitSpeedRamp over several clips as one edit "Speed ramp": every video clip among them
// whose ramp runs past its source; nothing when none does.
void refitSpeedRamps(ProjectEditor& editor, const std::set<Uuid>& clipIDs);
// Where a preset puts its slow moment for the playhead: the playhead's place in the clip while
// it lies in it, else 0.55 of the way.
double findPresetPlace(const Clip& clip, double playhead);
// "Speed ramp" from a preset ("velocity", "ramp_up", "slow_down", "bullet", "punch") placed by
// the playhead; an unknown name or clip changes nothing.
void applySpeedPreset(ProjectEditor& editor, const Uuid& clipID, std::string_view preset);
// "Speed curve" (live): every selected clip gets the ramp.
void setSelectedSpeedRampsLive(ProjectEditor& editor, const SpeedRamp& ramp);

}  // namespace pelmora

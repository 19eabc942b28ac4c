#pragma once
// One clip's sound settings as the agent's mix tool sets them: voice cleaning, volume and
// lowering under voices.

#include <optional>
#include <set>

#include "model/Clip.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// The clip settings of one change, each absent when not given.
struct ClipSound {
    std::optional<bool> cleanVoice;
    std::optional<bool> lowerUnderVoices;
    std::optional<double> depth;   // dB, as given
    std::optional<double> volume;  // as given
};

// Applies the settings in order: voice cleaning, then the volume (an explicit one wins), then
// lowering under voices. Switching cleaning off levels the speech from the asset's known
// profile (volume 1 without a finite loudness and peak).
void applyClipSound(Clip& clip, const ClipSound& sound);

// "Sound": applyClipSound on the clip with the id, as one undo entry (the entry is made even
// when no clip has the id).
void setClipSound(ProjectEditor& editor, const Uuid& clipID, const ClipSound& sound);

// The clip inspector's sound rows, each a live edit of every selected clip that ends by itself
// 0.7 s after its last step:
// "Volume": the volume.
void setSelectedClipsVolumeLive(ProjectEditor& editor, double volume);
// "Fade": the fade in (or out) in seconds.
void setSelectedClipsFadeLive(ProjectEditor& editor, bool fadeIn, double seconds);
// "Lower under voices": a depth of minus `by` rounded to whole decibels, on the clips already
// lowered (the others stay as they are).
void setSelectedDuckDepthLive(ProjectEditor& editor, double by);
// "Clean voice": the amount of cleaning, on the clips already cleaned.
void setSelectedVoiceAmountLive(ProjectEditor& editor, double amount);
// The clips the sound switches reach: the selected clips, else the inspected clip alone.
std::set<Uuid> resolveSoundSwitchTargets(const ProjectEditor& editor, const Uuid& inspectedID);

}  // namespace pelmora

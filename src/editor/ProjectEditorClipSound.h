#pragma once
// One clip's sound settings as the agent's mix tool sets them: voice cleaning, volume and
// lowering under voices.

#include <optional>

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

}  // namespace pelmora

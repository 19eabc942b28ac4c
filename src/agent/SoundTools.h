#pragma once
// The sound family of the tool table, its one tool: mix_audio balances the open project's
// sound (the editor's Auto mix) or sets one clip's voice cleaning, volume and lowering under
// voices, and answers what each sounding clip is and where voices are heard.

#include <optional>
#include <vector>

#include "agent/AgentTool.h"
#include "model/Clip.h"
#include "model/Json.h"

namespace pelmora {
class ProjectEditor;
}

namespace pelmora::SoundTools {

// At most this many voice ranges are reported.
inline constexpr std::size_t maxVoiceRanges = 60;

// mix_audio.
std::vector<AgentTool> makeTools();

// The clip settings of one mix_audio call, read by their JSON types.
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

// {"clips": [...], "voices_heard": [[start, end], ...]} from the known profiles only.
Json mixReport(const ProjectEditor& editor);

}  // namespace pelmora::SoundTools

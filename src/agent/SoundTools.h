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

// {"clips": [...], "voices_heard": [[start, end], ...]} from the known profiles only.
Json mixReport(const ProjectEditor& editor);

}  // namespace pelmora::SoundTools

#pragma once
// A sequence of shots cut to the beat, laid on the main track by the agent's beat tool.

#include <vector>

#include "model/Clip.h"

namespace pelmora {

class ProjectEditor;

// "Beat sequence": the clips go at the end of the main track (made first when the timeline has
// none), replacing its clips unless `append`; the main track is then packed end to end.
void placeBeatSequence(ProjectEditor& editor, std::vector<Clip> clips, bool append);

}  // namespace pelmora

#pragma once
// Which clips of the timeline carry speech: the one definition the transcript, the captions
// and the clip menu share.

#include <vector>

#include "model/Clip.h"
#include "model/Timeline.h"

namespace pelmora {

class ProjectEditor;

// A clip that can carry speech: heard (volume above 0), its media in the library, a video with
// sound, or a sound that is not generated, stock or an element.
bool isSpeechClip(const Clip& clip);
// The speech clips of the tracks that are not muted, by start (stable), from the open project.
std::vector<Clip> collectSpeechClips(const Timeline& timeline);
std::vector<Clip> collectSpeechClips(const ProjectEditor& editor);

}  // namespace pelmora

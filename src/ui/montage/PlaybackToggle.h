#pragma once
// Play and pause as the user asks for them (the transport's button, the full preview, the
// space key): a start on a computer without any sound output says once per run that the video
// plays without sound, so silence is not taken for a fault of the project.

#include <string_view>

namespace pelmora {

class ProjectEditor;

namespace PlaybackToggle {

inline constexpr std::string_view noSoundOutputMessage =
    "There is no sound output on this computer: the video plays without sound.";

void toggle(ProjectEditor& editor);
// Forgets that the note was shown (for tests).
void resetNote();

}  // namespace PlaybackToggle
}  // namespace pelmora

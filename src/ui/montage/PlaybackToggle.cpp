/*
 * Flips playback and shows a toast when a start meets no sound device; a function-local static
 * remembers it for the run.
 */
#include "ui/montage/PlaybackToggle.h"

#include <string>

#include "editor/EditorHost.h"
#include "editor/ProjectEditor.h"
#include "platform/audio_io/AudioOutput.h"
#include "video/MontagePlayer.h"

namespace pelmora::PlaybackToggle {
namespace {

bool& noteShown() {
    static bool shown = false;
    return shown;
}

}  // namespace

void toggle(ProjectEditor& editor) {
    const bool starting = !editor.getIsPlaying();
    editor.getPlayer().togglePlayback();
    // Playback is read again after the toggle, as a start may not take hold.
    if (!starting || !editor.getIsPlaying() || noteShown() || AudioOutput::hasDevice()) return;
    noteShown() = true;
    editor.getApp().showToast(std::string(noSoundOutputMessage), Toast::Style::info);
}

void resetNote() { noteShown() = false; }

}  // namespace pelmora::PlaybackToggle

/*
 * Changes voice cleaning, volume, fades and lowering under voices, either on one clip from a
 * ClipSound or on the selected clips one value at a time. Switching cleaning off reads the shared
 * sound profiles at that moment, so the resulting volume depends on whether the asset's profile is
 * known by then.
 */
#include "editor/ProjectEditorClipSound.h"

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"

namespace pelmora {
namespace {

// These three are magnitudes in decibels; the clip's duck stores the depth negated.
constexpr double defaultDuckDepth = 12;
constexpr double smallestDuckDepth = 3;
constexpr double largestDuckDepth = 24;
constexpr double largestClipVolume = 4;

// The volume that levels a voice's speech after cleaning is switched off: its speech (else its
// whole) loudness to -16 LUFS under the -1.5 dBFS peak, within -30…+12 dB; 1 without a profile
// or with a loudness or peak that is not a number.
double levelledVoiceVolume(const Clip& clip) {
    const std::optional<Uuid> asset = clip.layer.content.getAssetID();
    if (!asset) return 1;
    const std::optional<SoundProfile> profile = SoundProfiles::shared().lookupProfile(*asset);
    if (!profile || !std::isfinite(profile->peak)) return 1;
    const std::optional<double> level = AudioMix::measuredLevel(*profile, true);
    if (!level) return 1;
    // Decibels become a linear factor: a gain of -6 dB gives about 0.5, and +12 dB about 3.98,
    // just under largestClipVolume.
    return std::pow(10.0, AudioMix::levelGain(AudioMix::voiceTarget, *level, profile->peak) / 20);
}

}  // namespace

void applyClipSound(Clip& clip, const ClipSound& sound) {
    // An absent setting equals neither true nor false, so it leaves cleaning alone. A clip already
    // cleaned keeps its amount and volume when cleaning is switched on again.
    if (sound.cleanVoice == true && !clip.voice) {
        clip.voice = VoiceClean{1.0};
        clip.volume = 1;
    } else if (sound.cleanVoice == false && clip.voice) {
        clip.voice.reset();
        clip.volume = levelledVoiceVolume(clip);
    }
    if (sound.volume) clip.volume = std::clamp(*sound.volume, 0.0, largestClipVolume);
    // An explicit false wins over a depth given with it, while a depth without the switch turns
    // lowering on.
    if (sound.lowerUnderVoices == false) {
        clip.duck.reset();
    } else if (sound.lowerUnderVoices == true || sound.depth) {
        // The sign is dropped, so 18 and -18 both store -18; 30 is stored as -24 and 1 as -3.
        // Without a given depth, a clip already lowered keeps its own, within the same limits.
        const double depth = sound.depth ? std::fabs(*sound.depth)
                             : clip.duck ? std::fabs(clip.duck->depth)
                                         : defaultDuckDepth;
        // A depth that is not a number (a damaged file's) gives the default.
        clip.duck =
            Duck{-(std::isfinite(depth) ? std::clamp(depth, smallestDuckDepth, largestDuckDepth)
                                        : defaultDuckDepth)};
    }
}

void setClipSound(ProjectEditor& editor, const Uuid& clipID, const ClipSound& sound) {
    editor.commitEdit("Sound", clipID, [&](Clip& clip) { applyClipSound(clip, sound); });
}

void setSelectedClipsVolumeLive(ProjectEditor& editor, double volume) {
    editor.updateClips(editor.getSelectedClips(), "Volume", true,
                       [volume](Clip& clip) { clip.volume = volume; });
}

void setSelectedClipsFadeLive(ProjectEditor& editor, bool fadeIn, double seconds) {
    editor.updateClips(editor.getSelectedClips(), "Fade", true, [fadeIn, seconds](Clip& clip) {
        (fadeIn ? clip.fadeIn : clip.fadeOut) = seconds;
    });
}

void setSelectedDuckDepthLive(ProjectEditor& editor, double by) {
    // A value of 12.4 is stored as -12.
    const double depth = -std::round(by);
    editor.updateClips(editor.getSelectedClips(), "Lower under voices", true, [depth](Clip& clip) {
        if (clip.duck) clip.duck->depth = depth;
    });
}

void setSelectedVoiceAmountLive(ProjectEditor& editor, double amount) {
    editor.updateClips(editor.getSelectedClips(), "Clean voice", true, [amount](Clip& clip) {
        if (clip.voice) clip.voice->amount = amount;
    });
}

std::set<Uuid> resolveSoundSwitchTargets(const ProjectEditor& editor, const Uuid& inspectedID) {
    const std::set<Uuid>& selected = editor.getSelectedClips();
    // The result is a copy, so it stays the same if the selection changes afterwards.
    return selected.empty() ? std::set<Uuid>{inspectedID} : selected;
}

}  // namespace pelmora

#pragma once
// The edits that reuse a studied reference video in the open project: its soundtrack under
// the user's video ("Use its music") and its shot lengths given to the main track's clips
// ("Copy its rhythm"). Main thread.

#include <string_view>
#include <vector>

#include "editor/ProjectEditor.h"
#include "model/Asset.h"
#include "model/Clip.h"

namespace pelmora {

inline constexpr std::string_view useStudyMusicEditName = "Use its music";
inline constexpr std::string_view copyStudyRhythmEditName = "Copy its rhythm";
// No clip is made shorter than this.
inline constexpr double shortestStudyClip = 0.1;

// A clip from 0 playing the whole of the asset's sound, as long as the asset (at least 0.1 s).
Clip makeStudyMusicClip(const Asset& asset);

// "Use its music": the asset's sound from 0 on the first audio track (not the main one) with
// room for it, else on a new audio track; the clip becomes the selected one.
void useStudyMusic(ProjectEditor& editor, const Asset& asset);

// "Copy its rhythm": clip i of the main track (first track marked main, else the first
// track) lasts max(0.1, min(lengths[i mod n], the longest its media allows)), then the main
// track is laid end to end from 0. Always one undo entry; without lengths, or without any
// track, nothing changes in it.
void copyStudyRhythm(ProjectEditor& editor, const std::vector<double>& lengths);

}  // namespace pelmora

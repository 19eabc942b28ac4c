#pragma once
// The edits the montage's side panels make beyond the editor's own placements: a shape over
// the video, the selected clip's filter look on the whole main track, a clip's entry
// transition, and a crossfade on every cut of the main track or no transition at all. Each is
// one named undo entry; an edit that would change nothing (no main track, too few clips) makes
// no entry.

#include <optional>
#include <string_view>

#include "editor/LayerEditing.h"
#include "editor/ProjectEditor.h"
#include "model/Clip.h"
#include "model/FilterPreset.h"
#include "model/ShapeContent.h"
#include "model/TransitionKind.h"

namespace pelmora::MontagePanelEdits {

inline constexpr std::string_view addShapeName = "Add a shape";
inline constexpr std::string_view trackFilterName = "Track filter";
inline constexpr std::string_view transitionName = "Transition";
inline constexpr std::string_view transitionsName = "Transitions";
inline constexpr double crossfadeLength = 0.4;

// The clip "Add a shape" inserts: a blue square of 0.3 × the canvas's shorter side, centred,
// at the playhead for 3 s, entering with a pop.
Clip makeShapeClip(const ProjectEditor& editor, ShapeKind kind);
// Inserts it on an overlay track ("Add a shape") and selects it.
void addShapeClip(ProjectEditor& editor, ShapeKind kind);

// The layer of every selected clip: `edit` one entry per change (editSelectedClips), `live`
// one entry for the whole gesture. Holds the editor weakly: once it is gone, calls do nothing.
LayerEditing selectedClipsEditing(ProjectEditor& editor);

// Every main-track clip's layer takes `filter` (none clears it): "Track filter".
void applyFilterToMainTrack(ProjectEditor& editor, const std::optional<FilterPreset>& filter);

// The clip with the id enters with the kind at its default length, or without a transition
// for none ("Transition").
void setClipTransition(ProjectEditor& editor, const Uuid& clipID, std::optional<TransitionKind> kind);

// Every main-track clip after the first takes a 0.4 s dissolve ("Transitions"); needs two clips.
void crossfadeEveryCut(ProjectEditor& editor);
// Every main-track clip loses its transition ("Transitions").
void removeAllTransitions(ProjectEditor& editor);

}  // namespace pelmora::MontagePanelEdits

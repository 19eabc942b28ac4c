#pragma once
// Moving a clip along the main track by dragging it: the clips keep no gaps, and the dropped
// clip goes where its centre falls among the others.

#include "model/Timeline.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// The main track's clip with the id goes before the first other clip whose centre lies after
// the dropped clip's centre (its dropped start + half its duration); the clips are then laid
// end to end from 0. A clip the main track does not hold changes nothing.
void reorderMainTrack(Timeline& timeline, const Uuid& clipID, double droppedStart);

// "Reorder": reorderMainTrack on the open project as one undo entry; a drop that leaves the
// order and the places as they were makes no entry. True when it changed the project.
bool reorderMainTrackClip(ProjectEditor& editor, const Uuid& clipID, double droppedStart);

}  // namespace pelmora

#pragma once
// Settings the agent's clip tool and the screenshot scenes change on a set of clips at once: how
// they come in, go out and loop, and whether they stand behind the subject of the picture.

#include <optional>
#include <set>
#include <string_view>

#include "model/Clip.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// Each member given replaces the clip's own; a loop of `none` removes the loop.
struct ClipMotionChange {
    std::optional<MotionPreset> in;
    std::optional<MotionPreset> out;
    std::optional<LoopMotion> loop;
    std::optional<double> inDuration;
    std::optional<double> outDuration;
    // Given: the entrance's options, or none.
    std::optional<std::optional<MotionOptions>> inOptions;
};

void applyClipMotion(Clip& clip, const ClipMotionChange& change);

// applyClipMotion on every clip among the targets, as one entry under `undoName`.
void setClipMotion(ProjectEditor& editor, const std::set<Uuid>& targets,
                   const ClipMotionChange& change, std::string_view undoName);

// Every clip among the targets stands behind the subject, or no longer does (the setting is
// then absent), as one entry under `undoName`; no entry without targets.
void setBehindSubject(ProjectEditor& editor, const std::set<Uuid>& targets, bool behind,
                      std::string_view undoName);

}  // namespace pelmora

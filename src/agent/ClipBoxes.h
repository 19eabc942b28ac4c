#pragma once
// Where clips sit in the frame, for one reading of the pointing context: text, caption and block
// clips are measured on one small render plan made on first need, each clip and time once.
// Lives within one call on the main thread; the editor must not change meanwhile.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "editor/AgentMark.h"
#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;
class RenderPlan;

class ClipBoxes {
public:
    explicit ClipBoxes(const ProjectEditor& editor);
    ~ClipBoxes();
    ClipBoxes(const ClipBoxes&) = delete;
    ClipBoxes& operator=(const ClipBoxes&) = delete;

    // The clip's box at timeline time `time`, in frame fractions.
    Rect at(const Clip& clip, double time);
    // The clips a montage mark touches, topmost track first.
    std::vector<Clip> clipsUnderMark(const AgentMark& mark);

private:
    const ProjectEditor& editor_;
    std::shared_ptr<const RenderPlan> plan_;
    std::map<std::pair<Uuid, double>, Rect> measured_;
};

}  // namespace pelmora

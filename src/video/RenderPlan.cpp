/*
 * Builds the plan's constant members, deriving the scope and the render size from the project and
 * scale, and gives the timing value used for motion blur. A changed project goes through the same
 * construction again, so derived values cannot lag behind it.
 */
#include "video/RenderPlan.h"

#include <cmath>

namespace pelmora {

// project_ is moved from first, so scope and renderSize read the member project; it must stay
// declared before them.
RenderPlan::RenderPlan(Project project_, double scale_, ClipTracks clipTracks_,
                       Orientations orientations_, std::shared_ptr<FrameSink> sink_)
    : project(std::move(project_)),
      scope(RenderScope::init(project.designs, project.scenes.value_or(std::vector<Scene3D>{}))),
      scale(scale_),
      renderSize(roundedRenderSize(project.format.size, scale_)),
      clipTracks(std::move(clipTracks_)),
      orientations(std::move(orientations_)),
      sink(std::move(sink_)) {}

std::shared_ptr<const RenderPlan> RenderPlan::make(Project project, double scale,
                                                   ClipTracks clipTracks, Orientations orientations,
                                                   std::shared_ptr<FrameSink> sink) {
    return std::make_shared<const RenderPlan>(std::move(project), scale, std::move(clipTracks),
                                              std::move(orientations), std::move(sink));
}

std::shared_ptr<const RenderPlan> RenderPlan::replacingProject(Project other) const {
    return make(std::move(other), scale, clipTracks, orientations, sink);
}

// A 1081 by 1920 canvas at scale 0.5 gives 540.5 by 960, rounded to 541 by 960.
Size RenderPlan::roundedRenderSize(const Size& canvas, double scale) {
    // std::round rounds halves away from zero.
    return {std::round(canvas.width * scale), std::round(canvas.height * scale)};
}

// At 25 fps this gives 0.02 s; a rate of zero or below counts as 1, giving 0.5 s instead of a
// division by zero.
double RenderPlan::shutter() const {
    if (!project.timeline.motionBlur.value_or(true)) return 0;
    return 0.5 / std::max(project.timeline.fps, 1);
}

}  // namespace pelmora

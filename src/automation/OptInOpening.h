#pragma once
// The opening shared by the opt-in groups that show the demo video: the project opened as it
// was seeded, a 2 s settle, and the editor (none when it did not come up).

#include <memory>

#include "automation/LaunchContent.h"
#include "platform/core/Task.h"

namespace pelmora {

class ProjectEditor;
class ShotSession;

namespace Shots {

// Waits `seconds` on the run's clock; a cancelled wait counts as run out.
Task<void> settle(std::shared_ptr<ShotSession> session, double seconds);

// Opens the demo video project, waits 2 s and answers the open editor, switched to the
// montage workspace; none without an editor.
Task<std::shared_ptr<ProjectEditor>> openDemoVideo(std::shared_ptr<ShotSession> session,
                                                   std::shared_ptr<const Seed::Result> demo);

}  // namespace Shots

}  // namespace pelmora

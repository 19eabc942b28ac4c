// The opt-in groups' opening on the demo video.

#include "automation/OptInOpening.h"

#include <chrono>

#include "appmodel/AppModel.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Pause.h"

namespace pelmora::Shots {

Task<void> settle(std::shared_ptr<ShotSession> session, double seconds) {
    try {
        // The seconds are cast to the clock's own ticks, which drops any fraction of a tick.
        auto wait = pause(session->clock(), std::chrono::duration_cast<Scheduler::Clock::duration>(
                                                std::chrono::duration<double>(seconds)));
        co_await wait;
    } catch (const TaskCancelled&) {
    }
}

Task<std::shared_ptr<ProjectEditor>> openDemoVideo(std::shared_ptr<ShotSession> session,
                                                   std::shared_ptr<const Seed::Result> demo) {
    session->app().openEditor(demo->videoProject);
    {
        auto wait = settle(session, 2);
        co_await wait;
    }
    // Asked only after the wait, which gives the editor time to come up. It may still be none, so
    // callers must test the answer.
    std::shared_ptr<ProjectEditor> editor = session->app().shareEditor();
    // The workspace is set only when it differs, so an editor already in the montage is left
    // alone.
    if (editor && editor->getWorkspace() != Workspace::montage)
        editor->setWorkspace(Workspace::montage);
    co_return editor;
}

}  // namespace pelmora::Shots

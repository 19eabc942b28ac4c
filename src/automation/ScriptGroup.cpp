// The "scriptui" group: the demo video in the montage with the text side panel and its
// script-to-video box showing.

#include "automation/OptInOpening.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"

namespace pelmora::Shots {

Task<void> runScriptGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> demo) {
    auto opening = openDemoVideo(session, demo);
    const std::shared_ptr<ProjectEditor> editor = co_await opening;
    if (!editor) co_return;
    editor->setMontagePanel(MontagePanel::text);
    auto shot = snapWindow(session, "76-script-to-video", 2.0);
    co_await shot;
}

}  // namespace pelmora::Shots

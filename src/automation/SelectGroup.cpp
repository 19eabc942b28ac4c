// The "select" group: the talk film's whole caption track selected, the clip inspector on its
// caption tab, one "Animation" edit over every selected caption, the inspector on its
// animation tab and the window with the selection on the timeline.

#include <optional>

#include "appmodel/AppModel.h"
#include "automation/DemoFilms.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipLooks.h"
#include "ui/montage/inspector/ClipInspector.h"

namespace pelmora::Shots {

Task<void> runSelectGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> /*demo*/) {
    AppModel& app = session->app();
    app.closeEditor();
    app.openEditor(Seed::makeTalkProject(1080, 1920));
    const std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    const std::optional<Track> track =
        firstCaptionTrack(editor->getProject().timeline.tracks.toVector());
    if (!track) co_return;

    editor->setWorkspace(Workspace::montage);
    editor->selectTrackClips(track->id, false);
    editor->setClipInspectorTab("caption");
    {
        auto shot = captureView(session, new ClipInspector(*editor), "25-select-captions-style",
                                QSize(300, 760), 1.2);
        co_await shot;
    }
    if (!editor->isAlive()) co_return;
    if (!editor->getSelectedClips().empty())
        setClipMotion(*editor, editor->getSelectedClips(), wordsAndFade(), "Animation");
    editor->setClipInspectorTab("anim");
    {
        auto shot = captureView(session, new ClipInspector(*editor),
                                "25a-select-captions-animation", QSize(300, 560), 1.5);
        co_await shot;
    }
    auto shot = snapWindow(session, "25b-select-timeline", 1.0);
    co_await shot;
}

}  // namespace pelmora::Shots

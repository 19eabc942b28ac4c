// The readout looks: what the move, resize and trim gestures show at their most telling
// moment, staged on the editor without any event and captured, for a run whose application
// cannot come to the front.

#include <cstdint>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "automation/ShotCapture.h"
#include "automation/ShotSession.h"
#include "automation/UITest.h"
#include "automation/UITestDriver.h"
#include "editor/EditorTools.h"
#include "editor/ProjectEditor.h"
#include "model/Timecode.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace UITest {

namespace {

// The session and the name are taken by value, so the coroutine's frame owns them across both
// suspensions. The delay runs on the session's clock and lets the staged state settle before the
// window is captured.
Task<void> captureLook(std::shared_ptr<ShotSession> session, double delay, std::string name) {
    {
        auto settle = wait(session->clock(), delay);
        co_await settle;
    }
    auto capture = Shots::captureWindow(session, Shots::findMainWindow(session.get()));
    const std::optional<QImage> picture = co_await capture;
    // A capture that yields no picture writes no shot, and the caller goes on to its next look.
    if (picture) Shots::writeShot(*session, *picture, name);
}

// Returns a copy, not a reference, so the layer's frame and id stay usable after the editor's
// design changes.
std::optional<Layer> firstPictureOnPage(const Design& page) {
    for (const Layer& layer : page.layers)
        if (layer.isImageLayer()) return layer;
    return std::nullopt;
}

}  // namespace

// Stages three looks in turn: move and resize on a picture of the current design, then trim on the
// first clip of the seeded video project. Each look sets the editor's state directly, captures it,
// then clears or replaces it.
Task<void> runReadoutLooks(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> seed) {
    AppModel& app = session->app();
    // A QPointer turns null when the editor is destroyed, which can happen during a co_await;
    // hence the checks of `editor` after each capture.
    QPointer<ProjectEditor> editor = app.getEditor();
    const std::optional<Layer> layer =
        editor ? firstPictureOnPage(editor->getCurrentDesign()) : std::nullopt;
    if (!Shots::findMainWindow(session.get()) || !editor || !layer) co_return;

    const Rect frame = layer->frame;
    editor->setSelection({layer->id});
    editor->setSnapGuides({SnapGuide{SnapGuide::Axis::vertical,
                                     editor->getCurrentDesign().size.width * 0.5}});
    // The casts cut toward zero, so an x of 12.9 reads "X 12". The readout sits at the frame's
    // centre for a move and at its far corner for a resize.
    editor->setCanvasReadout(CanvasReadout{
        fmt::format("X {}  Y {}", std::int64_t(frame.minX()), std::int64_t(frame.minY())),
        {frame.midX(), frame.midY()}});
    {
        auto look = captureLook(session, 0.6, "53-look-move-readout");
        co_await look;
    }
    if (editor) {
        editor->setSnapGuides({});
        editor->setCanvasReadout(CanvasReadout{
            fmt::format("{} \u00D7 {}", std::int64_t(frame.width()), std::int64_t(frame.height())),
            {frame.maxX(), frame.maxY()}});
    }
    {
        auto look = captureLook(session, 0.4, "54-look-resize-readout");
        co_await look;
    }
    if (editor) editor->setCanvasReadout(std::nullopt);

    app.openEditor(seed->videoProject);
    {
        auto opened = wait(session->clock(), 2.0);
        co_await opened;
    }
    // Opening the project can change the current editor, so it is asked for again once the wait is
    // over.
    editor = app.getEditor();
    const std::vector<Clip> clips =
        editor ? mainTrackClips(editor->getProject().timeline) : std::vector<Clip>{};
    if (!editor || clips.empty()) co_return;
    const Clip clip = clips.front();
    if (editor->getWorkspace() != Workspace::montage) editor->setWorkspace(Workspace::montage);
    editor->setSelectedClips({clip.id});
    // A point 60% into the clip: one that starts at 2 s and lasts 5 s is sought to 5 s, and its
    // readout then counts 3 s from the clip's start.
    editor->getPlayer().seek(clip.start + clip.duration * 0.6);
    // The playhead is read back from the editor, so the guide and the readout agree with each
    // other even if the seek landed elsewhere.
    const double playhead = editor->getPlayhead();
    editor->setTimelineGuide(playhead);
    editor->setClipReadout(ClipReadout{
        clip.id, formatTimecodeFrames(playhead - clip.start, editor->getProject().timeline.fps),
        true});
    {
        auto look = captureLook(session, 0.8, "55-look-trim-readout");
        co_await look;
    }
    if (editor) {
        editor->setTimelineGuide(std::nullopt);
        editor->setClipReadout(std::nullopt);
    }
}

}  // namespace UITest

}  // namespace pelmora

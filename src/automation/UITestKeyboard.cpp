// The keyboard checks: undo, the workspace keys, the Create window and splitting, pressed as
// real keys on the main window; then the shot of the split montage and the playback checks.

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "automation/SelfTest.h"
#include "automation/ShotCapture.h"
#include "automation/ShotSession.h"
#include "automation/TestPicture.h"
#include "automation/UITest.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerSettings.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace UITest {

namespace {

constexpr double kKeyboardOpenWait = 2.0;
// The playhead position, in seconds, at which the split key is pressed.
constexpr double kSplitTime = 1.5;

// Locked or rotated pictures will do here, since the layer is changed through its fields and not
// dragged with the pointer.
std::optional<Layer> firstPictureLayer(const Design& page) {
    for (const Layer& layer : page.layers)
        if (layer.isImageLayer()) return layer;
    return std::nullopt;
}

std::size_t mainTrackClipCount(const ProjectEditor& editor) {
    return mainTrackClips(editor.getProject().timeline).size();
}

// Presses the key on the window and waits the key's own time.
Task<void> pressAndWait(std::shared_ptr<ShotSession> session, QPointer<QWidget> window, Key key) {
    pressKey(window, key);
    auto settle = wait(session->clock(), key.waitAfter);
    co_await settle;
}

}  // namespace

// Looks the layer up afresh in the current page on each call, so it shows the effect of edits and
// undos. An unknown id gives an empty frame.
Rect layerFrameOnPage(const ProjectEditor& editor, const Uuid& layerID) {
    for (const Layer& layer : editor.getCurrentDesign().layers)
        if (layer.id == layerID) return layer.frame;
    return {};
}

std::vector<Clip> mainTrackClips(const Timeline& timeline) {
    const std::size_t index = timeline.findMainTrackIndex();
    // An index past the end is taken as having no main track, which gives an empty list. Otherwise
    // the clips are copied, so callers can hold them across later edits.
    if (index >= timeline.tracks.size()) return {};
    const auto& clips = timeline.tracks[index].clips;
    return std::vector<Clip>(clips.begin(), clips.end());
}

// Later steps build on earlier ones: the undo keys need the two edits made just before, and the
// playback checks get the editor left by the split.
Task<void> runUI(std::shared_ptr<ShotSession> session, std::shared_ptr<const Seed::Result> seed) {
    AppModel& app = session->app();
    app.openEditor(seed->designProject);
    {
        auto opened = wait(session->clock(), kKeyboardOpenWait);
        co_await opened;
    }

    const QPointer<QWidget> window = Shots::findMainWindow(session.get());
    QPointer<ProjectEditor> editor = app.getEditor();
    const std::optional<Layer> layer =
        editor ? firstPictureLayer(editor->getCurrentDesign()) : std::nullopt;
    if (!window || !editor || !layer) {
        SelfTest::report(*session, "ui.setup", false);
        co_return;
    }
    bringToFront(window);
    const Uuid layerID = layer->id;
    editor->setSelection({layerID});
    // Taken from the copy made before any edit, so it is the frame both undos have to lead back
    // to.
    const Rect frame0 = layer->frame;

    LayerFieldsChange moved;
    moved.frame = Rect{{frame0.origin.x + 100, frame0.origin.y}, frame0.size};
    setLayerFields(*editor, layerID, moved, "Move");
    const Rect frameMoved = layerFrameOnPage(*editor, layerID);
    LayerFieldsChange resized;
    // Starts from the moved frame, so the two edits stack. A layer at x 200 and 400 wide goes to x
    // 300, then to 450 wide.
    resized.frame = Rect{frameMoved.origin, {frameMoved.size.width + 50, frameMoved.size.height}};
    setLayerFields(*editor, layerID, resized, "Resize");
    // One press for each edit. If only one took effect, the width would be back but x would still
    // be 100 too far right, and the check would fail.
    for (int press = 0; press < 2; ++press) {
        auto undo = pressAndWait(session, window, kUndo);
        co_await undo;
    }
    {
        const Rect frame1 = editor ? layerFrameOnPage(*editor, layerID) : Rect{};
        const bool back = std::abs(frame1.minX() - frame0.minX()) < 0.5 &&
                          std::abs(frame1.width() - frame0.width()) < 0.5;
        SelfTest::report(*session, "ui.cmd-z-undoes", back,
                         fmt::format("{},{} {}\u00D7{}", std::int64_t(frame1.minX()),
                                     std::int64_t(frame1.minY()), std::int64_t(frame1.width()),
                                     std::int64_t(frame1.height())));
    }

    {
        auto montage = pressAndWait(session, window, kMontage);
        co_await montage;
    }
    SelfTest::report(*session, "ui.cmd-2-montage",
                     editor && editor->getWorkspace() == Workspace::montage);
    {
        // Pressed while the montage is open, so reaching the design workspace takes a real switch.
        auto design = pressAndWait(session, window, kDesign);
        co_await design;
    }
    SelfTest::report(*session, "ui.cmd-1-design",
                     editor && editor->getWorkspace() == Workspace::design);
    {
        auto create = pressAndWait(session, window, kCreate);
        co_await create;
    }
    SelfTest::report(*session, "ui.cmd-n-create", app.getShowsCreate());
    {
        auto escape = pressAndWait(session, window, kEscape);
        co_await escape;
    }
    SelfTest::report(*session, "ui.esc-closes-create", !app.getShowsCreate());

    app.openEditor(seed->videoProject);
    {
        auto opened = wait(session->clock(), kKeyboardOpenWait);
        co_await opened;
    }
    // The app is asked again because the earlier pointer was for the design project's editor.
    editor = app.getEditor();
    if (!editor) co_return;
    // Counted before the key is pressed; the selection is then emptied and the playhead moved to
    // the split time.
    const std::size_t before = mainTrackClipCount(*editor);
    editor->setSelectedClips({});
    editor->getPlayer().seek(kSplitTime);
    {
        auto split = pressAndWait(session, window, kSplit);
        co_await split;
    }
    // Zero when the editor is gone, which can't exceed the count before, so the check fails
    // without touching the editor.
    const std::size_t after = editor ? mainTrackClipCount(*editor) : 0;
    SelfTest::report(*session, "ui.cmd-b-splits", before < after,
                     fmt::format("{} \u2192 {} clips on the main track", before, after));

    {
        auto capture = Shots::captureWindow(session, window);
        std::optional<QImage> picture = co_await capture;
        // A drawn picture stands in when the window can't be captured, so the shot is written
        // either way.
        if (!picture) picture = Shots::drawTestPicture(10, 10, 0);
        Shots::writeShot(*session, *picture, "41-ui-after-split");
    }

    // Comes last because it adds markers, changes brightness and trims a clip without undoing
    // them, which would upset the clip count and the shot. It tests the editor itself.
    auto playback = runPlayback(session, editor);
    co_await playback;
}

}  // namespace UITest

}  // namespace pelmora

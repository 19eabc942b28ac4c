// The gesture checks: a picture moved, resized and nudged on the design page and a clip's end
// trimmed on the timeline with real drags and key presses, a probe looking at the guides and
// readouts (and taking a shot) while the button is still held.

#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "automation/SelfTest.h"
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

constexpr int kDragSteps = 14;
// Seconds left between asking the app for a project and fetching its editor; the editor is read
// once after this wait, so a project that opens later than that ends as a failed setup check.
constexpr double kGestureOpenWait = 2.0;
// How long the checks go on waiting, after their own pause, for the window to come to the
// front and for the timeline to place the clip, before they report what they found.
constexpr double kFrontLimit = 5.0;
constexpr double kLayoutLimit = 10.0;

// What the probes saw while the button was held.
struct HeldView {
    // Set by the move probe when it finds the centre guide and never cleared, so each drag gets a
    // fresh HeldView of its own.
    bool guideSeen = false;
    std::string readout;
    // Stays empty when the editor is gone at probe time or no guide is showing; the trim check
    // takes empty as a failure.
    std::optional<double> timelineGuide;
};

// The layer must be unrotated because press points, the dragged corner and the expected sizes are
// all worked out from its plain frame. It is returned as a copy, or nothing when no layer fits.
std::optional<Layer> firstMovablePicture(const Design& page) {
    for (const Layer& layer : page.layers)
        if (layer.isImageLayer() && !layer.isLocked && layer.rotation == 0) return layer;
    return std::nullopt;
}

// Where a press lands on the layer itself: its centre, unless a visible layer above covers it
// (the demo page's button lies over the picture's centre), then the first uncovered point of a
// grid over its frame. Found from the page's own layers.
Point pressPointOn(const Design& page, const Uuid& layerID) {
    // Layers later in the list count as lying above, so only indexes past this one can cover the
    // picture. An unknown id gives the default point.
    const std::optional<std::size_t> index = page.findLayerIndex(layerID);
    if (!index) return {};
    const Rect frame = page.layers[*index].frame;
    const auto covered = [&](Point p) {
        for (std::size_t i = *index + 1; i < page.layers.size(); ++i) {
            const Layer& above = page.layers[i];
            // Standardized so that a frame with negative width or height still compares correctly.
            // Edges count as covered, and hidden layers are passed over.
            const Rect r = above.frame.standardized();
            if (above.isVisible && p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() &&
                p.y <= r.maxY())
                return true;
        }
        return false;
    };
    const Point centre{frame.midX(), frame.midY()};
    if (!covered(centre)) return centre;
    // Tries 25 points, row by row from the middle height. For a frame 100 by 100 at the origin
    // whose centre is covered, the first new candidate is (30, 50), then (70, 50).
    for (double fy : {0.5, 0.3, 0.7, 0.15, 0.85})
        for (double fx : {0.5, 0.3, 0.7, 0.15, 0.85}) {
            const Point p{frame.minX() + frame.width() * fx, frame.minY() + frame.height() * fy};
            if (!covered(p)) return p;
        }
    // With every grid point covered, the press falls back to the centre.
    return centre;
}

std::string canvasReadoutText(const ProjectEditor& editor) {
    const auto& readout = editor.getCanvasReadout();
    return readout ? readout->text : std::string();
}

// The arguments are taken by value because the coroutine is suspended during the capture and must
// keep its own handles. When the capture gives no picture, nothing is written and no check is
// reported.
Task<void> shootWindow(std::shared_ptr<ShotSession> session, QPointer<QWidget> window,
                       std::string name) {
    auto capture = Shots::captureWindow(session, window);
    const std::optional<QImage> picture = co_await capture;
    if (picture) Shots::writeShot(*session, *picture, name);
}

// Reads the guides and the readout before the shot is awaited, so they belong to the moment of the
// hold. Results go out through the shared HeldView, which the caller reads once the drag has
// ended.
Task<void> probeMove(std::shared_ptr<ShotSession> session, QPointer<QWidget> window,
                     QPointer<ProjectEditor> editor, double centreX,
                     std::shared_ptr<HeldView> seen) {
    if (editor) {
        // Only an upright guide within half a page unit of the centre line counts; guides at other
        // edges are ignored.
        for (const SnapGuide& guide : editor->getSnapGuides())
            if (guide.axis == SnapGuide::Axis::vertical && std::abs(guide.position - centreX) < 0.5)
                seen->guideSeen = true;
        seen->readout = canvasReadoutText(*editor);
    }
    auto shot = shootWindow(session, window, "50-move-snaps-with-readout");
    co_await shot;
}

Task<void> probeResize(std::shared_ptr<ShotSession> session, QPointer<QWidget> window,
                       QPointer<ProjectEditor> editor, std::shared_ptr<HeldView> seen) {
    if (editor) seen->readout = canvasReadoutText(*editor);
    auto shot = shootWindow(session, window, "51-resize-readout");
    co_await shot;
}

Task<void> probeTrim(std::shared_ptr<ShotSession> session, QPointer<QWidget> window,
                     QPointer<ProjectEditor> editor, Uuid clipID, std::shared_ptr<HeldView> seen) {
    if (editor) seen->timelineGuide = editor->getTimelineGuide();
    auto shot = shootWindow(session, window, "52-trim-catches-playhead");
    co_await shot;
    // The editor may have gone during the shot, so it is tested again before the clip is looked
    // up. The length read here is the one the clip has in mid-drag, written as a timecode for the
    // report.
    if (!editor) co_return;
    const Timeline& timeline = editor->getProject().timeline;
    if (const std::optional<Clip> clip = timeline.findClip(clipID))
        seen->readout = formatTimecodeFrames(clip->duration, timeline.fps);
}

std::string wholeSize(const Rect& frame) {
    // The casts cut fractions off instead of rounding, so 199.9 shows as 199.
    return fmt::format("{}\u00D7{}", std::int64_t(frame.width()), std::int64_t(frame.height()));
}

// The design part: move, resize and nudge.
Task<void> runDesignGestures(std::shared_ptr<ShotSession> session, QPointer<QWidget> window,
                             QPointer<ProjectEditor> editor, Uuid layerID) {
    // The editor is used without a test until the first wait, so the caller must pass a live one.
    // After each wait it is tested again.
    Scheduler& clock = session->clock();
    const Rect page = editor->getPageRectInWindow();
    const double zoom = editor->getZoom();
    const double width = editor->getCurrentDesign().size.width;
    // The frame before any gesture. Each gesture is undone before the next, so this one frame is
    // the baseline for all three.
    const Rect frame0 = layerFrameOnPage(*editor, layerID);
    const double centreX = width * 0.5;
    // Page units to window points: with the page's left edge at 200 and a zoom of 0.5, page x 100
    // lands at window x 250.
    const auto toWindow = [&](double px, double py) {
        return QPointF(page.minX() + zoom * px, page.minY() + zoom * py);
    };
    // Gives an empty frame once the editor is gone, so the comparisons can still run.
    const auto frameNow = [&] { return editor ? layerFrameOnPage(*editor, layerID) : Rect{}; };

    // Move: the layer's centre to 3 units right of the page's centre line and 40 lower.
    auto moved = std::make_shared<HeldView>();
    {
        const Point grip = pressPointOn(editor->getCurrentDesign(), layerID);
        // Aims beside the centre line on purpose. On a page 1000 wide with the layer's centre at
        // 300, dx is 203 and an unsnapped drop would leave the centre at 503; only snapping brings
        // it to 500.
        const double dx = centreX + 3 - frame0.midX();
        auto move = dragHolding(clock, window, toWindow(grip.x, grip.y),
                                toWindow(grip.x + dx, grip.y + 40), kDragSteps,
                                [session, window, editor, centreX, moved] {
                                    return probeMove(session, window, editor, centreX, moved);
                                });
        co_await move;
    }
    const Rect frame1 = frameNow();
    // The tolerance is just over half a unit, so a layer of odd width on whole pixels passes
    // (centre 500.5 for 500), while an unsnapped 503 fails.
    SelfTest::report(*session, "gesture.move-snaps-to-center",
                     std::abs(frame1.midX() - centreX) < 0.51,
                     "center x " + formatDecimal(frame1.midX()) + " of " + formatDecimal(centreX));
    SelfTest::report(*session, "gesture.move-guide-and-readout",
                     moved->guideSeen && moved->readout.starts_with("X "), moved->readout);
    SelfTest::report(*session, "gesture.move-whole-pixels",
                     frame1.minY() == std::round(frame1.minY()), "y " + formatDecimal(frame1.minY()));
    // Looks at the state after release: the newest undo step is the move, and the readout and
    // guides shown during the drag are gone.
    SelfTest::report(*session, "gesture.move-one-undo",
                     editor && editor->getUndoName() == std::optional<std::string>("Move") &&
                         !editor->getCanvasReadout() && editor->getSnapGuides().empty());
    if (editor) editor->undo();
    // Compared exactly after a single undo, so a drag recorded as several steps would leave the
    // layer part of the way back and fail.
    SelfTest::report(*session, "gesture.move-undone", frameNow() == frame0);
    if (editor) editor->setSelection({layerID});
    {
        auto settle = wait(clock, 0.3);
        co_await settle;
    }

    // Resize: from the bottom-right corner, 60 points right and 60 down.
    auto resized = std::make_shared<HeldView>();
    {
        // The corner comes from the first frame, which holds only because the move was undone. The
        // 60 is in window points: at a zoom of 0.5 it is 120 page units.
        const QPointF corner = toWindow(frame0.maxX(), frame0.maxY());
        auto resize = dragHolding(clock, window, corner, corner + QPointF(60, 60), kDragSteps,
                                  [session, window, editor, resized] {
                                      return probeResize(session, window, editor, resized);
                                  });
        co_await resize;
    }
    const Rect frame3 = frameNow();
    SelfTest::report(*session, "gesture.resize-readout",
                     resized->readout.find("\u00D7") != std::string::npos, resized->readout);
    // The width has to grow, since an untouched frame would keep its ratio too; the height test
    // guards the division. From 400 by 200, 520 by 260 keeps the ratio 2, while 520 by 320 gives
    // 1.625 and fails.
    const bool ratioKept =
        frame3.width() > frame0.width() && frame3.height() != 0 &&
        std::abs(frame3.width() / frame3.height() - frame0.width() / frame0.height()) < 0.01;
    SelfTest::report(*session, "gesture.resize-keeps-ratio", ratioKept, wholeSize(frame3));
    // Puts the frame back to the baseline and selects the layer again for the arrow keys.
    if (editor) {
        editor->undo();
        editor->setSelection({layerID});
    }

    // Nudge: eight presses of the right arrow, one undo.
    for (int press = 0; press < 8; ++press) {
        pressKey(window, kRightArrow);
        auto settle = wait(clock, kRightArrow.waitAfter);
        co_await settle;
    }
    const Rect frame4 = frameNow();
    if (editor) editor->undo();
    const Rect frame5 = frameNow();
    const double movedBy = frame4.minX() - frame0.minX();
    // The eight presses must add up to 8 units and one undo must take back all of them. If each
    // press had its own undo step, the frame would end 7 units to the right.
    SelfTest::report(*session, "gesture.nudge-one-undo",
                     std::abs(movedBy - 8) < 0.01 && frame5 == frame0,
                     "moved " + formatDecimal(movedBy) + " px, undo \u2192 " +
                         formatDecimal(frame5.minX() - frame0.minX()));
}

Task<void> runTrimGesture(std::shared_ptr<ShotSession> session, QPointer<QWidget> window,
                          std::shared_ptr<const Seed::Result> seed) {
    Scheduler& clock = session->clock();
    AppModel& app = session->app();
    app.openEditor(seed->videoProject);
    {
        auto opened = wait(clock, kGestureOpenWait);
        co_await opened;
    }
    QPointer<ProjectEditor> editor = app.getEditor();
    const std::vector<Clip> clips =
        editor ? mainTrackClips(editor->getProject().timeline) : std::vector<Clip>{};
    if (!editor || clips.empty()) {
        SelfTest::report(*session, "gesture.video-setup", false);
        co_return;
    }
    // A copy, so its start and length stay those from before the trim.
    const Clip clip = clips.front();
    if (editor->getWorkspace() != Workspace::montage) editor->setWorkspace(Workspace::montage);
    editor->setSelectedClips({clip.id});
    // Puts the playhead inside the clip, short of its end: a clip starting at 2 s and lasting 5 s
    // gets it at 5 s, and the end at 7 s has to be dragged back to it.
    editor->getPlayer().seek(clip.start + clip.duration * 0.6);
    {
        auto settle = wait(clock, 0.8);
        co_await settle;
    }
    {
        // Also stops waiting when the editor goes, which the next test then catches.
        auto placed = waitFor(
            clock,
            [editor, id = clip.id] {
                return !editor || editor->getClipRectsInWindow().contains(id);
            },
            kLayoutLimit);
        co_await placed;
    }
    if (!editor) co_return;
    // Kept as a local copy, so the iterator found in it stays valid whatever the editor does to
    // its own rects.
    const auto rects = editor->getClipRectsInWindow();
    const auto found = rects.find(clip.id);
    if (found == rects.end()) {
        SelfTest::report(*session, "gesture.video-setup", false, "no clip rect");
        co_return;
    }
    const Rect rect = found->second;
    // Three pixels past the playhead, so only a catch makes the end meet it exactly. With the
    // clip's left edge at 100, 50 pixels per second and the playhead 3 s into the clip, the target
    // is 253.
    const double targetX =
        rect.minX() + editor->getPixelsPerSecond() * (editor->getPlayhead() - clip.start) + 3;
    auto trimmed = std::make_shared<HeldView>();
    {
        // Presses 4 pixels inside the right edge, at mid height, to take hold of the clip's end.
        auto trim = dragHolding(clock, window, QPointF(rect.maxX() - 4, rect.midY()),
                                QPointF(targetX, rect.midY()), kDragSteps,
                                [session, window, editor, id = clip.id, trimmed] {
                                    return probeTrim(session, window, editor, id, trimmed);
                                });
        co_await trim;
    }
    if (!editor) co_return;
    const Timeline& timeline = editor->getProject().timeline;
    const std::optional<Clip> now = timeline.findClip(clip.id);
    const double end = now ? now->start + now->duration : 0;
    const double duration = now ? now->duration : 0;
    const double playhead = editor->getPlayhead();
    // Needs both the clip's end after release and the guide seen during the hold to be at the
    // playhead, within a millionth of a second. A missing clip gives an end of 0 and fails.
    const bool caught = std::abs(end - playhead) < 0.000001 && trimmed->timelineGuide &&
                        std::abs(*trimmed->timelineGuide - playhead) < 0.000001;
    SelfTest::report(*session, "gesture.trim-catches-playhead", caught,
                     "end " + formatDecimal(end) + " \u00B7 playhead " + formatDecimal(playhead) +
                         " \u00B7 " + trimmed->readout);
    // At 30 frames per second a length of 3 s is 90 frames and passes; 3.01 s is 90.3 and fails.
    const double frames = duration * timeline.fps;
    SelfTest::report(*session, "gesture.trim-whole-frames",
                     std::abs(frames - std::round(frames)) < 0.000001,
                     formatDecimal(frames) + " frames");
    SelfTest::report(*session, "gesture.trim-one-undo",
                     editor->getUndoName() == std::optional<std::string>("Trim") &&
                         !editor->getTimelineGuide());
    editor->undo();
}

}  // namespace

// Keeps a decimal point on whole numbers: 5 becomes "5.0" and 0.5 stays as it is. The letters
// searched for leave exponents, "nan" and "inf" without an added ".0".
std::string formatDecimal(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Runs the design gestures, then the trim, which opens the other project and so must come after
// the design editor is finished with.
Task<void> runGestures(std::shared_ptr<ShotSession> session,
                       std::shared_ptr<const Seed::Result> seed) {
    Scheduler& clock = session->clock();
    AppModel& app = session->app();
    bringToFront(Shots::findMainWindow(session.get()));
    app.openEditor(seed->designProject);
    {
        auto opened = wait(clock, kGestureOpenWait);
        co_await opened;
    }
    const QPointer<QWidget> window = Shots::findMainWindow(session.get());
    const QPointer<ProjectEditor> editor = app.getEditor();
    const std::optional<Layer> layer =
        editor ? firstMovablePicture(editor->getCurrentDesign()) : std::nullopt;
    if (!window || !editor || !layer) {
        SelfTest::report(*session, "gesture.setup", false);
        co_return;
    }
    bringToFront(window);
    {
        auto settle = wait(clock, 0.5);
        co_await settle;
    }
    {
        auto front = waitFor(clock, isApplicationActive, kFrontLimit);
        co_await front;
    }
    // Real input needs the application in front. Without that no drag is tried, the skip line is
    // printed and the readout looks run in place of both gesture parts.
    if (!isApplicationActive()) {
        session->print(kSkipLine);
        auto looks = runReadoutLooks(session, seed);
        co_await looks;
        co_return;
    }
    // The waits above gave the editor time to go away, and the design part relies on a live one.
    if (!editor) co_return;
    {
        auto design = runDesignGestures(session, window, editor, layer->id);
        co_await design;
    }
    auto trim = runTrimGesture(session, window, seed);
    co_await trim;
}

}  // namespace UITest

}  // namespace pelmora

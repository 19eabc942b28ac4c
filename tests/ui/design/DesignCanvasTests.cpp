/*
 * Drives the design canvas with synthetic pointer, key, pinch and drop events and checks what they
 * leave in the project editor: zoom, selection, tool, layer frames, guides and undo names. Most
 * tests open a project, put a canvas of a known size over its page, fix the zoom and then send
 * events at page points converted to widget coordinates. State is read back from the editor, which
 * the canvas and page view share, while grabbed pictures check what is painted. Rendering runs
 * apart from the event that caused it, so pixel checks must first let the page catch up. The
 * closing pair runs this same program again as a child on a virtual display and inspects its
 * screen.
 */
#include "ui/design/DesignCanvas.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QImage>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include "editor/ProjectEditor.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "support/ui/XvfbSession.h"
#include "ui/design/CanvasPainting.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PageCanvas.h"
#include "ui/design/PageView.h"
#include "ui/frame/EditorView.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// The rotation is in degrees and turns the layer about the middle of its frame, so the frame
// itself stays that of the unrotated box.
Layer shapeLayer(Rect frame, double rotation = 0) {
    Layer layer = ProjectEditor::makePlainLayer("Shape", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), frame);
    layer.rotation = rotation;
    return layer;
}

// Each test gets its own canvas through canvasAt or make, and the helpers below read the editor
// afresh on each call, so they give the state after the latest edit.
class DesignCanvasTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    // A 1080 × 1080 page on a canvas of 1000 × 800, at `zoom`.
    DesignCanvas& canvasAt(double zoom, std::vector<Layer> layers = {}) {
        ProjectEditor& ed = openProject();
        if (!layers.empty()) {
            // The layers go in without an undo entry, so history() starts empty and a test can
            // compare it with a complete list such as {"Move"}.
            ed.applyWithoutUndo([&](Project& p) {
                for (Layer& l : layers) p.designs.mutableAt(0).layers.push_back(l);
            });
        }
        DesignCanvas& canvas = make<DesignCanvas>(ed);
        show(canvas, {1000, 800});
        // The zoom must be set after the canvas is shown: showing it fits the page and would
        // overwrite an earlier value.
        ed.setZoom(zoom);
        settle();
        return canvas;
    }
    PageView& page(DesignCanvas& canvas) { return *canvas.pageView(); }
    // Until the rendered page shows the page as it stands.
    void waitForPage(DesignCanvas& canvas) {
        PageCanvas& drawn = *canvas.pageView()->pageCanvas();
        // Settling first lets a change that was just made reach the page canvas. Without it the
        // counters below could still agree about the picture from before the change.
        settle();
        ASSERT_TRUE(testing::runEventsUntil([&] {
            // A frame can be scheduled, in flight or pending, and the counts must match as well,
            // so a finished older frame is not taken for the current one. The assertion leaves
            // only this helper; the calling test runs on.
            return !drawn.isScheduled() && !drawn.isInFlight() && !drawn.isPending() &&
                   drawn.completedCount() == drawn.frameCount();
        }));
        settle();
    }
    // A page point in the page view's coordinates.
    QPointF at(DesignCanvas& canvas, double x, double y) {
        // The page view works in page points times zoom, and toView then maps that to widget
        // coordinates. At zoom 0.5 the page point (400, 400) goes in as (200, 200). The zoom is
        // read at the call, so a point worked out before a zoom change is stale.
        const double z = editor().getZoom();
        return page(canvas).toView({x * z, y * z});
    }
    const Layer& layer(std::size_t index) { return editor().getCurrentDesign().layers.at(index); }
    // Names of the applied undo entries, oldest first, so back() is the latest edit.
    std::vector<std::string> history() { return editor().getHistory().applied; }
};

// The page fits on show, on request, and on every resize until the user zooms by hand; a resize
// after that keeps the user's zoom until the next fit request.
TEST_F(DesignCanvasTest, FitsOnShowOnRequestAndOnResizeUntilZoomedByHand) {
    ProjectEditor& ed = openProject();
    DesignCanvas& canvas = make<DesignCanvas>(ed);
    show(canvas, {1000, 800});
    // The height decides here: 800 less 232 leaves 568 for 1080 page points, a zoom of about
    // 0.526. The same 232 comes off the later heights, 900 giving 668 and 700 giving 468.
    EXPECT_NEAR(ed.getZoom(), 568.0 / 1080, 1e-9);
    EXPECT_TRUE(canvas.hasFocus());
    canvas.resize(1200, 900);
    settle();
    EXPECT_NEAR(ed.getZoom(), 668.0 / 1080, 1e-9);
    EXPECT_EQ(canvas.viewport(), (Size{1200, 900}));
    // The page sits in the middle, 37 points above the centre of the stack.
    const Rect& inViewport = ed.getPageInViewport();
    EXPECT_NEAR(inViewport.width(), 1080 * ed.getZoom(), 1e-6);
    EXPECT_NEAR(inViewport.midX(), canvas.scrollArea()->viewport()->width() / 2.0, 1);
    EXPECT_FALSE(canvas.scrollArea()->verticalScrollBar()->isVisible());

    // A zoom set straight on the editor counts as one made by hand, so the resize that follows
    // must leave 1.5 alone.
    ed.setZoom(1.5);
    canvas.resize(1000, 800);
    settle();
    EXPECT_EQ(ed.getZoom(), 1.5);
    // A fit request is a counter, and a changed value is what asks for the fit. It also turns
    // fitting on resize back on, which the next resize checks.
    ed.setFitRequest(ed.getFitRequest() + 1);
    settle();
    EXPECT_NEAR(ed.getZoom(), 568.0 / 1080, 1e-9);
    canvas.resize(1100, 700);
    settle();
    EXPECT_NEAR(ed.getZoom(), 468.0 / 1080, 1e-9);
}

// A page fitted to the canvas shows no scroll bar; only one zoomed beyond it can be scrolled.
TEST_F(DesignCanvasTest, AFittedPageShowsNoScrollBars) {
    // The cases cover a fit limited by the height (1080 × 1920 on 900 × 700), one limited by the
    // width (1920 × 1080 on 700 × 900), and a canvas of odd size, where the fitted page does not
    // come out in whole pixels.
    const struct {
        Size page;
        QSize canvas;
    } cases[] = {{{1080, 1080}, {1000, 800}}, {{1080, 1920}, {900, 700}},
                 {{1920, 1080}, {700, 900}}, {{1080, 1350}, {1013, 631}}};
    for (const auto& c : cases) {
        ProjectEditor& ed = openProject();
        ed.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).size = c.page; });
        DesignCanvas& canvas = make<DesignCanvas>(ed);
        show(canvas, c.canvas);
        const std::string what = std::to_string(int(c.page.width)) + "x" +
                                 std::to_string(int(c.page.height)) + " on " +
                                 std::to_string(c.canvas.width()) + "x" +
                                 std::to_string(c.canvas.height());
        EXPECT_FALSE(canvas.scrollArea()->verticalScrollBar()->isVisible()) << what;
        EXPECT_FALSE(canvas.scrollArea()->horizontalScrollBar()->isVisible()) << what;
        // The viewport has the canvas's full size, so neither a frame nor a hidden bar takes room
        // from it.
        EXPECT_EQ(canvas.scrollArea()->viewport()->size(), c.canvas) << what;
        // Zoomed in well past the fit, the page can be scrolled, with room beyond its edges.
        ed.setZoom(ed.getZoom() * 3);
        settle();
        EXPECT_TRUE(canvas.scrollArea()->verticalScrollBar()->isVisible()) << what;
        EXPECT_TRUE(canvas.scrollArea()->horizontalScrollBar()->isVisible()) << what;
        // The content is at least 160 points wider than the zoomed page, less one for rounding. In
        // the first case the fitted 568 becomes 1704 at three times the zoom, so the content must
        // be at least 1863 wide on a canvas of 1000.
        EXPECT_GE(canvas.scrollArea()->widget()->width(), c.page.width * ed.getZoom() + 160 - 1) << what;
        // Fitting again has to take the bars away, not just avoid them on the first show.
        ed.setFitRequest(ed.getFitRequest() + 1);
        settle();
        EXPECT_FALSE(canvas.scrollArea()->verticalScrollBar()->isVisible()) << what;
    }
}

// A pinch step of value v multiplies the zoom by 1 + v, and the result is held between 0.05 and 8.
TEST_F(DesignCanvasTest, PinchesMultiplyTheirStepsWithinTheLimits) {
    DesignCanvas& canvas = canvasAt(1);
    auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, {10, 10},
                                  {10, 10}, {10, 10}, value, {});
        // sendEvent delivers before it returns, so the zoom can be read on the next line without
        // settling.
        QCoreApplication::sendEvent(&canvas, &event);
    };
    send(Qt::BeginNativeGesture, 0);
    send(Qt::ZoomNativeGesture, 0.5);
    EXPECT_DOUBLE_EQ(editor().getZoom(), 1.5);
    // The start value stays at the zoom the pinch began with while the zoom itself moves on, and
    // it is empty between pinches.
    EXPECT_EQ(canvas.magnifyStart(), 1.0);
    send(Qt::ZoomNativeGesture, 1.0);  // 1.5 × 2
    EXPECT_DOUBLE_EQ(editor().getZoom(), 3);
    // 3 doubled five times would be 96, which is held at 8.
    for (int i = 0; i < 5; ++i) send(Qt::ZoomNativeGesture, 1.0);
    EXPECT_EQ(editor().getZoom(), 8);
    // Comparisons with NaN are false, so a plain clamp would pass it through and leave the editor
    // with a zoom that is no number. The step must be dropped instead.
    send(Qt::ZoomNativeGesture, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(editor().getZoom(), 8);
    send(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(canvas.magnifyStart());
    // The second pinch starts where the first one left.
    send(Qt::BeginNativeGesture, 0);
    // Half of the held 8 is 4. Had the 96 from the first pinch been carried over, half of it would
    // still be held at 8.
    send(Qt::ZoomNativeGesture, -0.5);
    EXPECT_EQ(editor().getZoom(), 4);
    // Each step leaves a tenth: 4, 0.4, then 0.04, which is held at 0.05 for the rest.
    for (int i = 0; i < 10; ++i) send(Qt::ZoomNativeGesture, -0.9);
    EXPECT_EQ(editor().getZoom(), 0.05);
    send(Qt::EndNativeGesture, 0);
}

TEST_F(DesignCanvasTest, DragsMoveWithSnappingRoundingAndOneEntry) {
    // The origin of 10.4 is deliberately not whole, so the drag shows that the result is rounded
    // and not just shifted.
    DesignCanvas& canvas = canvasAt(1, {shapeLayer({{10.4, 7}, {50, 50}}),
                                        shapeLayer({{600, 600}, {100, 100}})});
    PageView& view = page(canvas);
    const QPointF from = at(canvas, 35, 30);
    testing::mousePress(&view, from);
    testing::mouseMove(&view, from + QPointF(3, 0), {}, Qt::LeftButton);
    testing::mouseMove(&view, from + QPointF(5, 0), {}, Qt::LeftButton);
    // 10.4 + 5 = 15.4 is rounded to 15, while y stays at 7 and is not pulled to the page's top
    // edge. The frame already changes during the drag, before the button is released.
    EXPECT_EQ(layer(0).frame.origin, (Point{15, 7}));
    ASSERT_TRUE(editor().getCanvasReadout());
    EXPECT_EQ(editor().getCanvasReadout()->text, "X 15  Y 7");
    testing::mouseRelease(&view, from + QPointF(5, 0));
    // Two moves and a release make one entry, so a single undo takes back the whole drag.
    EXPECT_EQ(history(), (std::vector<std::string>{"Move"}));
    EXPECT_FALSE(editor().getCanvasReadout());
    // Nothing was selected before; the press itself picked the layer it then moved.
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{layer(0).id}));

    // The layer starts at (600, 600). Shift keeps the axis with the larger movement, and a tie
    // such as (10, 10) goes to the vertical one. For the last two, 600 − 57 = 543 lies 3 from the
    // centre line at 1080 / 2 = 540.
    struct Case {
        const char* what;
        QPointF by;
        Qt::KeyboardModifiers modifiers;
        Point origin;
    } cases[] = {
        {"shift (30, 10) moves across", {30, 10}, Qt::ShiftModifier, {630, 600}},
        {"shift (10, 10) moves down", {10, 10}, Qt::ShiftModifier, {600, 610}},
        // The left edge lands 3 from the page's centre line.
        {"snaps within 6", {-57, 0}, {}, {540, 600}},
        {"Ctrl: no snap", {-57, 0}, Qt::ControlModifier, {543, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the layer back without an undo entry, so no case starts from where the previous one
        // ended.
        editor().applyWithoutUndo([](Project& p) {
            p.designs.mutableAt(0).layers.mutableAt(1).frame.origin = {600, 600};
        });
        settle();
        const QPointF start = at(canvas, 650, 650);
        testing::drag(&view, start, start + c.by, c.modifiers);
        EXPECT_EQ(layer(1).frame.origin, c.origin);
    }
    // A drag back to its start leaves no entry.
    editor().applyWithoutUndo(
        [](Project& p) { p.designs.mutableAt(0).layers.mutableAt(1).frame.origin = {600, 600}; });
    settle();
    // The entries of the drags above are still there, so the count is compared and not an empty
    // list.
    const std::size_t entries = history().size();
    const QPointF start = at(canvas, 650, 650);
    testing::mousePress(&view, start);
    testing::mouseMove(&view, start + QPointF(20, 0), {}, Qt::LeftButton);
    // Going out by 20 first makes this a real drag; the frame at release equals the frame at
    // press, and that is why nothing is recorded.
    testing::mouseMove(&view, start, {}, Qt::LeftButton);
    testing::mouseRelease(&view, start);
    EXPECT_EQ(history().size(), entries);
}

TEST_F(DesignCanvasTest, SnapGuidesAndTheReadoutShowDuringADrag) {
    // At zoom 0.5 a pointer step covers twice as many page points: −148 on screen is −296 on the
    // page.
    DesignCanvas& canvas = canvasAt(0.5, {shapeLayer({{300, 300}, {200, 200}})});
    PageView& view = page(canvas);
    const QPointF from = at(canvas, 400, 400);
    testing::mousePress(&view, from);
    testing::mouseMove(&view, from + QPointF(-70, 10), {}, Qt::LeftButton);
    testing::mouseMove(&view, from + QPointF(-148, 30), {}, Qt::LeftButton);
    // minX 300 - 296 = 4 snaps to the page edge; guides in pink across the page.
    EXPECT_EQ(layer(0).frame.origin.x, 0);
    // Checked before the release, because the guides exist only while the drag lasts.
    ASSERT_FALSE(editor().getSnapGuides().empty());
    EXPECT_EQ(editor().getSnapGuides().front(),
              (SnapGuide{SnapGuide::Axis::vertical, 0}));
    settle();
    testing::saveShot(grab(canvas), "design-canvas-drag-guide-readout");
    const QImage shot = grab(canvas);
    // The readout hangs by the pointer, about 18 to its right and 26 below, so its place is worked
    // out from the last pointer position and mapped from the page view to the grabbed canvas.
    const QPoint pill = view.mapTo(&canvas, (from + QPointF(-148 + 18, 30 + 26)).toPoint());
    // Counts dark background pixels in a box of 60 × 16 around that place. A count with a
    // tolerance leaves room for the text and soft edges.
    EXPECT_GT(testing::countNear(shot, Theme::backgroundDeep(), 30,
                                 QRect(pill - QPoint(30, 8), QSize(60, 16)) ),
              20);
    testing::mouseRelease(&view, from + QPointF(-148, 30));
    EXPECT_TRUE(editor().getSnapGuides().empty());
}

TEST_F(DesignCanvasTest, LockedLayersAndGroupMembersMoveAsTheyShould) {
    Layer locked = shapeLayer({{100, 100}, {100, 100}});
    locked.isLocked = true;
    Layer a = shapeLayer({{400, 100}, {100, 100}});
    Layer b = shapeLayer({{600, 100}, {100, 100}});
    DesignCanvas& canvas = canvasAt(1, {locked, a, b});
    // Indexes are used only up to the grouping; after it the layers are looked up by id, so their
    // order in the list does not matter.
    editor().setSelection({layer(1).id, layer(2).id});
    editor().groupLayers();
    settle();
    PageView& view = page(canvas);
    // Taken after groupLayers, so an entry from the grouping is not counted against the drag.
    const std::size_t entries = history().size();
    // A locked layer can still be picked by the press, but the drag neither moves it nor leaves an
    // entry.
    testing::drag(&view, at(canvas, 150, 150), at(canvas, 190, 150));
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{locked.id}));
    EXPECT_EQ(editor().getCurrentDesign().findLayer(locked.id)->frame.origin, (Point{100, 100}));
    EXPECT_EQ(history().size(), entries);
    // A member drags its group: both members move, the group's frame follows.
    editor().setAutoSelectGroup(true);
    // Only the first member is under the pointer, yet both go down by 40, from 100 to 140.
    testing::drag(&view, at(canvas, 450, 150), at(canvas, 450, 190));
    EXPECT_EQ(editor().getCurrentDesign().findLayer(a.id)->frame.origin, (Point{400, 140}));
    EXPECT_EQ(editor().getCurrentDesign().findLayer(b.id)->frame.origin, (Point{600, 140}));
    EXPECT_EQ(history().back(), "Move");
}

TEST_F(DesignCanvasTest, ClicksPickAndDoubleClicksOpenByKind) {
    Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image({}), {{0, 0}, {200, 200}});
    Layer words = ProjectEditor::makePlainLayer("Words", LayerContent::text({}), {{300, 0}, {200, 100}});
    Layer lockedWords = words;
    // The copy needs an id of its own; with the same one, selection and lookup by id could not
    // tell the two text layers apart.
    lockedWords.id = Uuid::random();
    lockedWords.frame.origin = {600, 0};
    lockedWords.isLocked = true;
    Layer inner = shapeLayer({{0, 400}, {100, 100}});
    DesignCanvas& canvas = canvasAt(1, {picture, words, lockedWords, inner});
    PageView& view = page(canvas);

    // A double-click on a picture opens the photo editor on it.
    testing::doubleClick(&view, at(canvas, 100, 100));
    EXPECT_EQ(editor().getImageEditLayerID(), picture.id);
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{picture.id}));
    // On a locked text a double-click only selects it and does not start editing. The unlocked one
    // below differs in just its lock and its place.
    testing::doubleClick(&view, at(canvas, 650, 50));
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{lockedWords.id}));
    EXPECT_FALSE(editor().getEditingTextID());
    EXPECT_FALSE(editor().getImageEditLayerID());  // a click elsewhere closes the photo editor
    testing::doubleClick(&view, at(canvas, 400, 50));
    EXPECT_EQ(editor().getEditingTextID(), words.id);
    // Clicks beside the page clear it all.
    testing::click(canvas.scrollArea()->widget(), {5, 5});
    EXPECT_FALSE(editor().getEditingTextID());
    EXPECT_TRUE(editor().getSelection().empty());

    // Groups two deep: with autoSelectGroup the outer one is picked, shift-click removes it.
    editor().setSelection({inner.id});
    // Grouping leaves the new group selected, so the second call wraps the first group and the
    // selection read below is the outer one.
    editor().groupLayers();
    editor().groupLayers();
    const Uuid outer = *editor().getSelection().begin();
    // Emptied so that the click has to pick the group itself instead of finding it already
    // selected.
    editor().setSelection({});
    editor().setAutoSelectGroup(true);
    settle();
    testing::click(&view, at(canvas, 50, 450));
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{outer}));
    testing::click(&view, at(canvas, 50, 450), Qt::ShiftModifier);
    EXPECT_TRUE(editor().getSelection().empty());
    editor().setAutoSelectGroup(false);
    // With the setting off, the click goes through both groups to the layer inside.
    testing::click(&view, at(canvas, 50, 450));
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{inner.id}));
}

TEST_F(DesignCanvasTest, HitShapesFollowVisibilityKindToolAndRotation) {
    Layer hidden = shapeLayer({{0, 0}, {100, 100}});
    hidden.isVisible = false;
    Layer audio = ProjectEditor::makePlainLayer("Sound", LayerContent::audio({}), {{200, 0}, {100, 100}});
    // One point tall, far too thin to hit, so the test can show that the hit area is widened to 8
    // on screen: 4 either side of the middle at 50.5, from 46.5 to 54.5. That takes in 53 and
    // leaves out 55.
    Layer thin = shapeLayer({{400, 50}, {200, 1}});
    Layer turned = shapeLayer({{600, 0}, {200, 40}}, 90);  // stands upright about (700, 20)
    DesignCanvas& canvas = canvasAt(1, {hidden, audio, thin, turned});
    PageView& view = page(canvas);
    // hitTest takes page points times zoom, not the widget coordinates that at() gives. An empty
    // result means that no layer was hit; a handle or a guide may still be there.
    auto hit = [&](double x, double y) -> std::optional<Uuid> {
        auto target = view.hitTest({x * editor().getZoom(), y * editor().getZoom()});
        if (auto* l = std::get_if<PageView::LayerTarget>(&target)) return l->id;
        return std::nullopt;
    };
    EXPECT_EQ(hit(50, 50), std::nullopt);
    EXPECT_EQ(hit(250, 50), std::nullopt);
    EXPECT_EQ(hit(500, 53), thin.id);  // 8 points tall on screen
    EXPECT_EQ(hit(500, 55), std::nullopt);
    // Turned by 90°, the 200 × 40 box covers x 680 to 720 and y −80 to 120, so (700, 100) is
    // inside. (780, 20) would only be inside the unturned frame.
    EXPECT_EQ(hit(700, 100), turned.id);
    EXPECT_EQ(hit(780, 20), std::nullopt);
    editor().setTool(CanvasTool::brush);
    settle();
    // The same layer was hit above with the move tool; under the brush, layers take no pointer.
    EXPECT_EQ(hit(500, 50), std::nullopt);
    // The hand tool shows the selection's handles; the brush does not.
    editor().setSelection({thin.id});
    settle();
    EXPECT_FALSE(view.showsSelectionOverlay());
    editor().setTool(CanvasTool::hand);
    settle();
    EXPECT_TRUE(view.showsSelectionOverlay());
    // (600, 50.5) is the middle of the thin layer's right edge. The hand tool leaves the handles
    // usable although the layer itself, checked next, is not hit.
    EXPECT_TRUE(std::holds_alternative<PageView::ResizeHandle>(view.hitTest({600, 50.5})));
    EXPECT_EQ(hit(500, 50), std::nullopt);
}

TEST_F(DesignCanvasTest, HandlesResizeRotateAndPinCorners) {
    DesignCanvas& canvas = canvasAt(1, {shapeLayer({{100, 100}, {200, 100}})});
    PageView& view = page(canvas);
    editor().setSelection({layer(0).id});
    settle();
    testing::saveShot(grab(canvas), "design-canvas-selected");
    // The bottom-right corner, kept aspect: to (500, 250) is 400 × 200.
    testing::mousePress(&view, at(canvas, 300, 200));
    testing::mouseMove(&view, at(canvas, 400, 220), {}, Qt::LeftButton);
    testing::mouseMove(&view, at(canvas, 500, 250), {}, Qt::LeftButton);
    // The larger scale wins: across, 400 / 200 = 2; down, 150 / 100 = 1.5. The height therefore
    // becomes 200, although the pointer is only 150 below the top.
    EXPECT_EQ(editor().getCanvasReadout()->text, "400 × 200");
    testing::mouseRelease(&view, at(canvas, 500, 250));
    EXPECT_EQ(layer(0).frame, (Rect{{100, 100}, {400, 200}}));
    EXPECT_EQ(history().back(), "Resize");
    // The rotate knob: 26 points below the bottom edge's middle; a quarter turn to the left.
    const QPointF knob = at(canvas, 300, 326);
    testing::mousePress(&view, knob);
    testing::mouseMove(&view, knob + QPointF(-40, 0), {}, Qt::LeftButton);
    // The pointer ends level with the middle and to its left, a clockwise quarter turn from
    // straight below. The 3 beyond the radius of 126 show that only the angle counts, not the
    // distance.
    testing::mouseMove(&view, at(canvas, 300 - 126 - 3, 200), {}, Qt::LeftButton);
    EXPECT_EQ(editor().getCanvasReadout()->text, "90°");
    testing::mouseRelease(&view, at(canvas, 300 - 129, 200));
    EXPECT_EQ(layer(0).rotation, 90);
    EXPECT_EQ(history().back(), "Rotate");
    testing::saveShot(grab(canvas), "design-canvas-rotated-handles");

    // Corner pins: distort, then perspective; a drag back to its start leaves no entry.
    editor().applyWithoutUndo([](Project& p) {
        Layer& l = p.designs.mutableAt(0).layers.mutableAt(0);
        l.rotation = 0;
        l.frame = {{0, 0}, {200, 100}};
    });
    editor().setDistortMode(DistortMode::distort);
    settle();
    testing::drag(&view, at(canvas, 0, 0), at(canvas, 20.4, -9.6));
    // The pulled offset (20.4, −9.6) is rounded to (20, −10), and distort moves just that one
    // corner.
    EXPECT_EQ(layer(0).corners, (CornerPins{{20, -10}, {}, {}, {}}));
    EXPECT_EQ(history().back(), "Distort");
    editor().setDistortMode(DistortMode::perspective);
    settle();
    testing::drag(&view, at(canvas, 200, 100), at(canvas, 180, 100));
    // The pins run clockwise from the top left. Perspective mirrors the pull on the other bottom
    // corner: the bottom right goes 20 left and the bottom left 20 right, while the top left keeps
    // its earlier offset.
    EXPECT_EQ(layer(0).corners, (CornerPins{{20, -10}, {}, {-20, 0}, {20, 0}}));
    EXPECT_EQ(history().back(), "Perspective");
    const std::size_t entries = history().size();
    // The press is at 180 and not 200, because the handle sits on the pinned corner, not on the
    // frame's.
    testing::mousePress(&view, at(canvas, 180, 100));
    testing::mouseMove(&view, at(canvas, 120, 100), {}, Qt::LeftButton);
    testing::mouseMove(&view, at(canvas, 180, 100), {}, Qt::LeftButton);
    testing::mouseRelease(&view, at(canvas, 180, 100));
    EXPECT_EQ(history().size(), entries);
}

TEST_F(DesignCanvasTest, HandlesKeepTheirScreenSizeLinesShowTwoAndLockedLayersAFrame) {
    Layer line = ProjectEditor::makePlainLayer(
        "Line", LayerContent::shape(ShapeContent(ShapeKind::line)), {{100, 100}, {300, 10}});
    Layer locked = shapeLayer({{100, 400}, {300, 200}});
    locked.isLocked = true;
    DesignCanvas& canvas = canvasAt(1, {line, locked});
    editor().applyWithoutUndo(
        [](Project& p) { p.designs.mutableAt(0).background = Fill::color({0, 0, 0, 1}); });
    PageView& view = page(canvas);
    // A line is resized by its two ends; the rectangle has four corners and four edges. The places
    // are listed for the locked layer too, though its handles are not offered.
    EXPECT_EQ(view.handlePlaces(layer(0)).size(), 2u);
    EXPECT_EQ(view.handlePlaces(layer(1)).size(), 8u);
    editor().setSelection({locked.id});
    waitForPage(canvas);
    QImage shot = grab(view);
    double ratio = shot.devicePixelRatio();
    // The frame line is sampled a quarter point in from the layer's top edge, in the middle of
    // that edge, away from the corners.
    const QPointF edge = (at(canvas, 250, 400) + QPointF(0, 0.25)) * ratio;
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, edge.toPoint()), Theme::textSecondary(), 12));
    // No handles: the corner is the layer's own.
    EXPECT_TRUE(std::holds_alternative<PageView::LayerTarget>(view.hitTest({399, 599})));
    // Unlocked, a corner handle's white disc is 13 points across at zoom 1 and at zoom 2.
    editor().applyWithoutUndo(
        [](Project& p) { p.designs.mutableAt(0).layers.mutableAt(1).isLocked = false; });
    // The disc must not grow with the page, so the same 6.5 points, half of 13, are expected at
    // both zooms.
    for (double zoom : {1.0, 2.0}) {
        editor().setZoom(zoom);
        // The zoom change makes the page render again. Without the wait the grab could show the
        // old picture, without the black page at its new size.
        waitForPage(canvas);
        shot = grab(view);
        ratio = shot.devicePixelRatio();
        // The quarter of the disc outside the layer, on the black page.
        const QPointF corner = view.toView({400 * zoom, 600 * zoom}) * ratio;
        // The box starts one pixel out from the corner, so only the outer quarter of the disc is
        // measured. The tolerance of 1.5 allows for its soft edge.
        const QRect box(corner.toPoint() + QPoint(1, 1), QSize(15, 15) * ratio);
        const QRect white = testing::boundsNear(shot, Qt::white, 40, box);
        EXPECT_NEAR(white.width() / ratio, 6.5, 1.5) << zoom;
        EXPECT_NEAR(white.height() / ratio, 6.5, 1.5) << zoom;
    }
}

TEST_F(DesignCanvasTest, KeysNudgeDeleteEscapeAndPickTools) {
    DesignCanvas& canvas = canvasAt(1, {shapeLayer({{100, 100}, {50, 50}}), shapeLayer({{300, 300}, {50, 50}})});
    editor().setSelection({layer(0).id});
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Expected positions build on each other, since the layer is not put back between steps:
        // plain keys move by 1 and Shift by 10, so x goes 100, 90, 89 and later back to 90.
        Point origin;
    } moves[] = {{Qt::Key_Left, Qt::ShiftModifier, {90, 100}},
                 {Qt::Key_Left, {}, {89, 100}},
                 {Qt::Key_Down, Qt::ShiftModifier, {89, 110}},
                 {Qt::Key_Right, {}, {90, 110}},
                 {Qt::Key_Up, {}, {90, 109}}};
    for (const Case& c : moves) {
        testing::keyClick(&canvas, c.key, c.modifiers);
        EXPECT_EQ(layer(0).frame.origin, c.origin);
    }
    // A held key acts once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, {}, QString(), true);
    QCoreApplication::sendEvent(&canvas, &repeat);
    EXPECT_EQ(layer(0).frame.origin, (Point{90, 109}));

    // Escape, one level a press.
    editor().setDistortMode(DistortMode::distort);
    editor().setTool(CanvasTool::lasso);
    testing::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_FALSE(editor().getDistortMode());
    testing::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(editor().getTool(), CanvasTool::move);
    EXPECT_FALSE(editor().getSelection().empty());
    testing::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_TRUE(editor().getSelection().empty());

    // Tool letters only with the professional panel, never with a modifier.
    testing::keyClick(&canvas, Qt::Key_B);
    EXPECT_EQ(editor().getTool(), CanvasTool::move);
    // The same letter had no effect just before, so this setting alone is what lets it through.
    editor().setShowsPro(true);
    testing::keyClick(&canvas, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(editor().getTool(), CanvasTool::move);
    testing::keyClick(&canvas, Qt::Key_B);
    EXPECT_EQ(editor().getTool(), CanvasTool::brush);
    testing::keyClick(&canvas, Qt::Key_L);
    EXPECT_EQ(editor().getTool(), CanvasTool::lasso);
    testing::keyClick(&canvas, Qt::Key_H);
    EXPECT_EQ(editor().getTool(), CanvasTool::hand);
    testing::keyClick(&canvas, Qt::Key_V);
    EXPECT_EQ(editor().getTool(), CanvasTool::move);

    // Refining a cut-out: only its keys.
    editor().setCutoutRefineID(layer(0).id);
    CutoutBrush brush;
    brush.size = 3;
    editor().setCutoutBrush(brush);
    // One press normally takes 5 off. From 3 that would go below zero, so the size stops at 1.
    testing::keyClick(&canvas, Qt::Key_BracketLeft);
    EXPECT_EQ(editor().getCutoutBrush().size, 1);
    testing::keyClick(&canvas, Qt::Key_X);
    // Two presses go to restore and back to erase, which shows a toggle and not a one-way switch.
    testing::keyClick(&canvas, Qt::Key_X);
    EXPECT_EQ(editor().getCutoutBrush().mode, CutoutBrush::Mode::erase);
    // Escape emptied the selection earlier. With nothing selected, the arrow key would have
    // nothing to move and the check would pass without testing anything.
    editor().setSelection({layer(0).id});
    testing::keyClick(&canvas, Qt::Key_Left);
    EXPECT_EQ(layer(0).frame.origin, (Point{90, 109}));
    testing::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_FALSE(editor().getCutoutRefineID());

    // Inline text editing takes every key: the canvas's keys do nothing meanwhile.
    editor().setEditingTextID(layer(1).id);
    // False means the key was not taken and is left for the text editor. The first layer is still
    // selected, so Delete would have had something to remove.
    EXPECT_FALSE(DesignCanvas::handleKey(editor(), Qt::Key_Escape, {}, {}));
    EXPECT_FALSE(DesignCanvas::handleKey(editor(), Qt::Key_Delete, {}, {}));
    EXPECT_EQ(editor().getEditingTextID(), layer(1).id);
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 2u);
    editor().setEditingTextID(std::nullopt);
    settle();
    // Focus is asked for again after the text editing, so that the key press reaches the canvas.
    canvas.setFocus();
    testing::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 1u);
}

TEST_F(DesignCanvasTest, DroppedFilesLandWhereTheyFall) {
    DesignCanvas& canvas = canvasAt(0.5);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const std::filesystem::path png = scratch / "red.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
    // Through the window, as the window system delivers a drag: enter, then drop.
    auto drop = [&](const std::filesystem::path& file, QPointF pagePoint) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QWindow* window = canvas.window()->windowHandle();
        const QPointF inWindow = page(canvas).mapTo(canvas.window(), page(canvas).toView(
                                                        {pagePoint.x(), pagePoint.y()}));
        // Qt hands a drop only to the widget that accepted the drag when it entered, so the enter
        // event has to come first.
        QDragEnterEvent enter(inWindow.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent event(inWindow, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &event);
        // The drop is accepted for unreadable files as well; whether a file can be opened is found
        // out later and told through a toast.
        EXPECT_TRUE(event.isAccepted());
        settle();
    };
    drop(png, {50, 100});
    // The file is copied and probed off the main thread.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !editor().getCurrentDesign().layers.empty(); }));
    ASSERT_EQ(editor().getCurrentDesign().layers.size(), 1u);
    // The picture is centred on the drop point, not placed with its corner there.
    EXPECT_NEAR(layer(0).frame.midX(), 100, 1e-6);
    EXPECT_NEAR(layer(0).frame.midY(), 200, 1e-6);
    testing::saveShot(grab(canvas), "design-canvas-dropped-picture");
    // A file that cannot be read places nothing and says so.
    struct Unreadable {
        std::filesystem::path file;
        std::string message;
    };
    // One file does not exist; the other begins with a PNG signature but has no picture after it,
    // so a look at the name or the first bytes would not be enough.
    const Unreadable unreadable[] = {
        {scratch / "gone.png", "“gone.png” can't be opened"},
        {scratch.write("torn.png", "\x89PNG\r\n\x1a\n torn off"), "“torn.png” can't be opened"},
    };
    for (const Unreadable& row : unreadable) {
        SCOPED_TRACE(row.file.filename().string());
        // Cleared so that the wait below ends on this row's toast and not on the one before it.
        app->setToast(std::nullopt);
        // A failed import must not leave an entry in the library either, so its count is compared
        // as well.
        const std::size_t library = app->getLibrary().assets().size();
        drop(row.file, {50, 100});
        ASSERT_TRUE(testing::runEventsUntil([&] { return app->getToast().has_value(); }));
        EXPECT_EQ(editor().getCurrentDesign().layers.size(), 1u);
        EXPECT_EQ(app->getLibrary().assets().size(), library);
        ASSERT_TRUE(app->getToast());
        EXPECT_EQ(app->getToast()->message, row.message);
        EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    }
}

TEST_F(DesignCanvasTest, RulersMakeGuidesAndGuidesMoveOffThePage) {
    // The steps grow as the zoom shrinks, so the ticks stay readable: on screen these four are
    // 100, 70, 60 and 50 points apart.
    EXPECT_EQ(rulerTickStep(1), 100);
    EXPECT_EQ(rulerTickStep(0.35), 200);
    EXPECT_EQ(rulerTickStep(12), 5);
    EXPECT_EQ(rulerTickStep(0.005), 10000);
    DesignCanvas& canvas = canvasAt(0.5);
    editor().setShowsRulers(true);
    // Guides are hidden at the start to show that making one turns them on again.
    editor().setShowsGuides(false);
    settle();
    RulersOverlay& rulers = *canvas.rulers();
    EXPECT_TRUE(rulers.isVisible());
    const Rect page = editor().getPageInViewport();
    // Takes a height on the page and turns it into the top ruler's coordinates: scaled by the zoom
    // of 0.5, moved by the page's place in the canvas and mapped from the rulers' parent. A drag
    // out of the top ruler makes a horizontal guide.
    auto dragOut = [&](double pageY) {
        QWidget* top = rulers.topRuler();
        const QPointF start(300, 9);
        const QPointF end(300, page.minY() + pageY * 0.5);
        testing::drag(top, start, top->mapFrom(rulers.parentWidget(), end.toPoint()));
    };
    // 1084 is 4 page points, or 2 on screen, below the page. The page's own edge at 1080 still
    // counts as on it.
    dragOut(1084);  // below the bottom edge: none
    EXPECT_FALSE(editor().getCurrentDesign().guides);
    dragOut(1080);  // on the edge: one at the page's height
    ASSERT_TRUE(editor().getCurrentDesign().guides);
    EXPECT_EQ(editor().getCurrentDesign().guides->back().position, 1080);
    EXPECT_TRUE(editor().getShowsGuides());
    dragOut(100);
    ASSERT_EQ(editor().getCurrentDesign().guides->size(), 2u);
    // A copy, because the guide is moved and deleted below and its first position is still needed
    // for comparison.
    const PageGuide guide = editor().getCurrentDesign().guides->back();
    EXPECT_EQ(guide.axis, PageGuide::Axis::horizontal);
    EXPECT_EQ(guide.position, 100);
    EXPECT_EQ(history().back(), "New guide");
    settle();
    testing::saveShot(grab(canvas), "design-canvas-rulers-guide");
    PageView& view = *canvas.pageView();
    // Over the guide the cursor shows it moves up and down.
    const QPointF over = at(canvas, 500, guide.position);
    testing::mouseMove(&view, over);
    // The cursor belongs to a child widget lying over the page, so it is read from the child under
    // the pointer and not from the page view.
    EXPECT_EQ(view.childAt(over.toPoint())->cursor().shape(), Qt::SizeVerCursor);
    testing::mouseMove(&view, at(canvas, 500, 300));
    EXPECT_EQ(view.childAt(over.toPoint())->cursor().shape(), Qt::ArrowCursor);
    // The guide dragged above the page is moved, then deleted: two entries.
    testing::drag(&view, at(canvas, 500, guide.position), at(canvas, 500, -10));
    EXPECT_EQ(editor().getCurrentDesign().guides->size(), 1u);
    const auto h = history();
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(h[h.size() - 2], "Move guide");
    EXPECT_EQ(h.back(), "Delete guide");
    // The first undo takes back only the deletion, so the guide returns where the drag left it, at
    // −10; the second takes back the move.
    editor().undo();
    EXPECT_EQ(editor().getCurrentDesign().guides->back().position, -10);
    editor().undo();
    EXPECT_EQ(editor().getCurrentDesign().guides->back().position, guide.position);
    // With another tool the guide takes no pointer.
    editor().setTool(CanvasTool::brush);
    settle();
    // (250, 50) is the point on the guide at zoom 0.5. The guide is back after the two undos, so
    // an empty result comes from the tool and not from a missing guide.
    EXPECT_TRUE(std::holds_alternative<PageView::Nothing>(
        view.hitTest({250, guide.position * 0.5})));
}

TEST_F(DesignCanvasTest, TheGridDrawsStrongerEveryFifthLine) {
    DesignCanvas& canvas = canvasAt(0.5);
    editor().setShowsGrid(true);
    settle();
    // Eleven fits lines every 100 points from 0 to 1000 on a page 1080 wide. The canvas offers
    // them as extra places to snap to while the grid shows.
    ASSERT_EQ(DesignCanvas::extraSnapX().size(), 11u);
    const QImage shot = grab(*canvas.pageView());
    const double ratio = shot.devicePixelRatio();
    // Brightness at a page point. The row at 333 lies between two horizontal lines, so only the
    // vertical lines affect the samples: 500 is a fifth line, 300 an ordinary one and 333 bare
    // page.
    auto lum = [&](double px, double py) {
        const QPointF p = canvas.pageView()->toView({px * 0.5, py * 0.5}) * ratio;
        return qGray(shot.pixel(p.toPoint()));
    };
    // On the white page the difference blend darkens the lines; every fifth more.
    EXPECT_LT(lum(500, 333), lum(300, 333));
    EXPECT_LT(lum(300, 333), lum(333, 333));
    editor().setShowsGrid(false);
    settle();
    // The snap lines are read through the class and not through this canvas, so they must be gone
    // once the grid is off, or drags would still snap to lines nobody sees.
    EXPECT_TRUE(DesignCanvas::extraSnapX().empty());
}

TEST_F(DesignCanvasTest, TheEditorShowsTheDesignWorkspace) {
    ProjectEditor& ed = openProject("Poster");
    auto* view = qobject_cast<EditorView*>(mainWindow().rootView()->contentView());
    ASSERT_TRUE(view);
    DesignWorkspace* workspace = view->designWorkspace();
    ASSERT_TRUE(workspace);
    EXPECT_TRUE(workspace->isVisible());
    EXPECT_TRUE(workspace->canvas()->isVisible());
    // Another workspace replaces it; coming back makes a fresh one.
    QPointer<DesignWorkspace> shown(workspace);
    ed.setWorkspace(Workspace::montage);
    settle();
    EXPECT_TRUE(shown.isNull());
    EXPECT_FALSE(view->designWorkspace());
    ed.setWorkspace(Workspace::design);
    settle();
    workspace = view->designWorkspace();
    ASSERT_TRUE(workspace);
    testing::saveShot(grab(mainWindow()), "design-workspace-empty-page");
    // Rounded corners: the stage shows inside, the workspace's backdrop at the very corner.
    const QImage shot = grab(*workspace);
    const double ratio = shot.devicePixelRatio();
    const QPoint corner = workspace->canvas()->geometry().topLeft();
    // One point in from the corner is still outside the rounding and shows the backdrop; 32 points
    // in is well past the curve.
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, (corner + QPoint(1, 1)) * ratio),
                                    QColor::fromRgbF(0.016f, 0.024f, 0.067f), 6));
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, (corner + QPoint(32, 32)) * ratio),
                                    Theme::stage(), 6));
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// The design workspace as a person sees it: this test program shows the real window with an
// open project on a virtual X display (the child below), and the screen is grabbed to a PNG.
class DesignWorkspaceOnXvfb : public testing::UiTest {};

TEST_F(DesignWorkspaceOnXvfb, Child) {
    // In an ordinary run the variable is not set and the test skips itself, since otherwise it
    // would hold up the whole run for a minute.
    if (!qEnvironmentVariableIsSet("PELMORA_XVFB_CHILD")) GTEST_SKIP() << "runs under the test below";
    ProjectEditor& ed = openProject("Launch poster");
    ed.applyWithoutUndo([](Project& p) {
        Design& page = p.designs.mutableAt(0);
        page.layers.push_back(ProjectEditor::makePlainLayer(
            "Card", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), {{140, 160}, {800, 420}}));
        Layer turned = ProjectEditor::makePlainLayer(
            "Badge", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), {{620, 700}, {300, 200}});
        turned.rotation = 20;
        page.layers.push_back(turned);
    });
    // The turned badge is selected, so the screen also shows a rotated selection frame; the rulers
    // are switched on for the parent's last check.
    ed.setSelection({ed.getCurrentDesign().layers.at(1).id});
    ed.setShowsRulers(true);
    mainWindow();
    settle();
    // Stays up until the session ends it.
    for (int i = 0; i < 600; ++i) QTest::qWait(100);
}

TEST(DesignWorkspaceScreen, OnARealDisplay) {
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELMORA_XVFB_CHILD", "1");
    // Replaces any ASAN_OPTIONS already set, but only for the child. It is ended from outside and
    // does not get to free its objects, so a leak report would mean nothing.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // The child runs the one test whatever shard this one is.
    for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE",
                             "GTEST_OUTPUT", "GTEST_FILTER"}) {
        env.remove(name);
    }
    QProcess& child = display.start(QCoreApplication::applicationFilePath(),
                                    {"--gtest_filter=DesignWorkspaceOnXvfb.Child"}, env);
    ASSERT_TRUE(child.waitForStarted(10000));
    QImage screen;
    const bool shown = testing::runEventsUntil(
        [&] {
            // Each pass overwrites the picture, so the last grab remains for the checks and the
            // saved shot after the wait.
            screen = display.grabScreen();
            // Plenty of white for the page and some of the accent colour must both be there, so an
            // empty screen or a half-painted window does not end the wait.
            return !screen.isNull() && testing::countNear(screen, Qt::white, 4) > 100000 &&
                   testing::countNear(screen, Theme::accent(), 30) > 200;
        },
        std::chrono::seconds(60));
    ASSERT_FALSE(screen.isNull());
    testing::saveShot(screen, "xvfb-design-workspace");
    // Asserted only after the shot is saved, so a run that timed out still leaves a picture of
    // what was on the screen.
    ASSERT_TRUE(shown);
    // The rulers' background runs along the top of the canvas.
    EXPECT_GT(testing::countNear(screen, QColor::fromRgbF(0.055f, 0.071f, 0.157f), 3), 5000);
}

}  // namespace
}  // namespace pelmora

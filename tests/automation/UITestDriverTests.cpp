// The UI test's driver against probe widgets in a real top-level window (positions, the grab
// of a held button, a window that goes mid-drag, a key through a menu shortcut), and its page
// and timeline conversions through a zoomed, scrolled canvas and timeline of the main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "support/EventLoopWait.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/PageView.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/TimelineView.h"

namespace pelmora {
namespace {

// Runs the task to its end on the real event loop.
void runToEnd(Task<void> task) {
    bool ended = false;
    startTask<void>(std::move(task), [&](TaskResult<void> result) {
        EXPECT_FALSE(result.failed());
        ended = true;
    });
    ASSERT_TRUE(testing::runEventsUntil([&] { return ended; }));
}

struct SeenMouse {
    QEvent::Type type;
    QPointF at;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    bool operator==(const SeenMouse&) const = default;
};

class MouseProbe : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<SeenMouse> seen;

protected:
    void mousePressEvent(QMouseEvent* e) override { note(e); }
    void mouseMoveEvent(QMouseEvent* e) override { note(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { note(e); }

private:
    void note(QMouseEvent* e) { seen.push_back({e->type(), e->position(), e->button(), e->buttons()}); }
};

// A top-level of 500 × 300 with two probes side by side.
class DriverProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new QWidget;
        left = new MouseProbe(window);
        left->setGeometry(20, 20, 200, 150);
        right = new MouseProbe(window);
        right->setGeometry(260, 20, 200, 150);
        window->resize(500, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 3000));
        UITest::resetEventCount();
    }
    void TearDown() override { delete window.data(); }

    QPointer<QWidget> window;
    MouseProbe* left = nullptr;
    MouseProbe* right = nullptr;
    Scheduler& clock = Scheduler::main();
};

TEST_F(DriverProbeTest, ADragPressesMovesFourteenTimesAndReleasesAtExactPoints) {
    runToEnd(UITest::drag(clock, window, {30, 40}, {170, 110}, 14));
    // Window points less the probe's origin; 140 across and 70 down in 14 steps.
    std::vector<SeenMouse> expected{{QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton}};
    for (int i = 1; i <= 14; ++i)
        expected.push_back({QEvent::MouseMove, QPointF(10, 20) + QPointF(140, 70) * (i / 14.0),
                            Qt::NoButton, Qt::LeftButton});
    expected.push_back({QEvent::MouseButtonRelease, {150, 90}, Qt::LeftButton, Qt::NoButton});
    ASSERT_EQ(left->seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(left->seen[i].type, expected[i].type) << i;
        EXPECT_NEAR(left->seen[i].at.x(), expected[i].at.x(), 1e-9) << i;
        EXPECT_NEAR(left->seen[i].at.y(), expected[i].at.y(), 1e-9) << i;
        EXPECT_EQ(left->seen[i].button, expected[i].button) << i;
        EXPECT_EQ(left->seen[i].held, expected[i].held) << i;
    }
    EXPECT_TRUE(right->seen.empty());
    EXPECT_EQ(UITest::eventCount(), 16);

    // One step: one move, on the end point.
    left->seen.clear();
    runToEnd(UITest::drag(clock, window, {30, 40}, {61, 77}, 1));
    ASSERT_EQ(left->seen.size(), 3u);
    EXPECT_EQ(left->seen[1], (SeenMouse{QEvent::MouseMove, {41, 57}, Qt::NoButton, Qt::LeftButton}));
}

TEST_F(DriverProbeTest, AHeldDragKeepsTheGrabOutsideThePressedChild) {
    std::vector<std::size_t> seenWhileHeld;
    runToEnd(UITest::dragHolding(clock, window, {60, 60}, {300, 100}, 14, [&]() -> Task<void> {
        seenWhileHeld = {left->seen.size(), right->seen.size()};
        co_return;
    }));
    // The probe ran with the button still down: the press and the moves, no release yet.
    EXPECT_EQ(seenWhileHeld, (std::vector<std::size_t>{15, 0}));
    ASSERT_EQ(left->seen.size(), 16u);
    EXPECT_EQ(left->seen.back().type, QEvent::MouseButtonRelease);
    EXPECT_EQ(left->seen.back().at, QPointF(280, 80));
    EXPECT_TRUE(right->seen.empty());
}

TEST_F(DriverProbeTest, EventsForAWindowThatClosedMidDragAreDropped) {
    MouseProbe* probe = left;
    std::size_t seenBefore = 0;
    runToEnd(UITest::dragHolding(clock, window, {60, 60}, {100, 100}, 4, [&]() -> Task<void> {
        seenBefore = probe->seen.size();
        delete window.data();
        co_return;
    }));
    EXPECT_EQ(seenBefore, 5u);
    EXPECT_TRUE(window.isNull());
    // The release had no window to go to: it was never posted.
    EXPECT_EQ(UITest::eventCount(), 5);

    // An event posted just before its window goes is discarded with it.
    auto* other = new QWidget;
    other->resize(200, 200);
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other, 3000));
    UITest::postMouse(UITest::MouseKind::leftDown, other, Qt::NoModifier, {10, 10});
    delete other;
    QCoreApplication::processEvents();
    UITest::postMouse(UITest::MouseKind::leftDown, QPointer<QWidget>(), Qt::NoModifier, {10, 10});
    EXPECT_EQ(UITest::eventCount(), 6);
}

TEST_F(DriverProbeTest, OneKeyPressFiresItsMenuShortcutOnce) {
    auto* undo = new QAction("Undo", window);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    window->addAction(undo);
    int fired = 0;
    QObject::connect(undo, &QAction::triggered, [&] { ++fired; });
    UITest::bringToFront(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 3000));
    EXPECT_TRUE(UITest::isApplicationActive());
    UITest::pressKey(window, UITest::kUndo);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(UITest::eventCount(), 1);
    UITest::setActiveOverride(false);
    EXPECT_FALSE(UITest::isApplicationActive());
    UITest::setActiveOverride(std::nullopt);
}

// The conversions on the main window's real canvas and timeline, zoomed and scrolled.
class DriverConversionTest : public testing::MontageUiTest {};

TEST_F(DriverConversionTest, PagePointsGoThroughAZoomedScrolledCanvas) {
    ProjectEditor& editor = openProject("Page", Workspace::design);
    const Layer shape = ProjectEditor::makePlainLayer(
        "Shape", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), {{500, 600}, {200, 160}});
    editor.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).layers.push_back(shape); });
    MainWindow& window = mainWindow();
    auto* canvas = window.findChild<DesignCanvas*>();
    ASSERT_TRUE(canvas);
    editor.setZoom(2.0);
    settle();
    QScrollBar* across = canvas->scrollArea()->horizontalScrollBar();
    QScrollBar* down = canvas->scrollArea()->verticalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    across->setValue(across->maximum() / 3);
    down->setValue(down->maximum() / 2);
    settle();

    // The page's origin as the page view itself places it.
    const QPointF published = UITest::windowPointOfPage(editor, {0, 0});
    const QPoint origin = canvas->pageView()->mapTo(&window, canvas->pageView()->pageOrigin().toPoint());
    EXPECT_NEAR(published.x(), origin.x(), 0.5);
    EXPECT_NEAR(published.y(), origin.y(), 0.5);

    // A drag between two page points moves the shape by exactly their difference (nowhere near
    // a line it could snap to).
    runToEnd(UITest::drag(Scheduler::main(), &window, UITest::windowPointOfPage(editor, {600, 680}),
                          UITest::windowPointOfPage(editor, {637, 703}), 14));
    const Layer& moved = editor.getCurrentDesign().layers.back();
    EXPECT_EQ(moved.frame, (Rect{{537, 623}, {200, 160}}));
}

TEST_F(DriverConversionTest, TimelineTimesGoThroughAZoomedScrolledTimeline) {
    ProjectEditor& editor = openMontage({1080, 1920}, 3);
    editor.setSnapping(false);
    mainWindow();
    const Timeline& line = editor.getProject().timeline;
    const Clip second = line.tracks[line.findMainTrackIndex()].clips[1];
    editor.setSelectedClips({second.id});
    editor.setPixelsPerSecond(400);
    settle();
    auto* timeline = mainWindow().findChild<TimelineView*>();
    ASSERT_TRUE(timeline);
    QScrollBar* across = timeline->tracksArea()->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    across->setValue(700);
    settle();
    const auto at = [&](double t) {
        return UITest::windowPointOfTime(editor, second.id, second.start, t);
    };
    ASSERT_TRUE(at(3.0));
    // Its end dragged to 3.5 s: the clip is 1.5 s long.
    runToEnd(UITest::drag(Scheduler::main(), &mainWindow(), *at(3.99), *at(3.5), 14));
    const std::optional<Clip> trimmed = editor.getProject().timeline.findClip(second.id);
    ASSERT_TRUE(trimmed);
    EXPECT_NEAR(trimmed->duration, 1.5, 1e-9);
    EXPECT_FALSE(UITest::windowPointOfTime(editor, Uuid::random(), 0, 1));
}

}  // namespace
}  // namespace pelmora

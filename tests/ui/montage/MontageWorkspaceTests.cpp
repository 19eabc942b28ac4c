/*
 * Drives the montage workspace inside a main window and checks what a user would notice: keys,
 * clicks on the bars, the draggable timeline height, and layouts that must fit from the smallest
 * window upwards. The fixture tests open a montage with openMontage(), act through press, click or
 * drag, let pending layout and events finish with settle(), and read the result from the editor or
 * the widgets. Steps within a test share one editor and window, so later checks build on the state
 * that earlier ones left. A separate plain suite starts the built program on a virtual X display
 * and judges it by the colours on the screen.
 */
#include "ui/montage/MontageWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <QAbstractButton>
#include <QMenu>
#include <functional>

#include <QProcess>
#include <QStandardPaths>

#include "editor/AgentMarks.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"
#include "support/BuildPaths.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "support/ui/XvfbSession.h"
#include "ui/kit/Theme.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/PreviewArea.h"
#include "ui/montage/TimelineToolbar.h"
#include "ui/montage/TransportBar.h"
#include "ui/prompt/CompactPromptBar.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {
namespace {

// Adds nothing to the shared fixture; the subclass gives these tests a suite name of their own,
// while openMontage(), workspace(), press() and settle() come from the base.
class MontageWorkspaceTest : public testing::MontageUiTest {};

// Runs a table of key presses against one open montage, putting the clips, selection and playhead
// back before each row, then checks Space, the two delete keys and Escape in sequence, where each
// step relies on the one before.
TEST_F(MontageWorkspaceTest, SingleKeysActThroughTheWindow) {
    ProjectEditor& editor = openMontage();
    MontageWorkspace& shown = workspace();
    // The presses below depend on the workspace holding the keyboard focus straight after opening,
    // without a click first, so the test stops here if it does not.
    ASSERT_TRUE(shown.hasFocus());
    // One arrow step is a frame at 30 frames a second. From 1 s, Right gives 1.0333 s, and with
    // Shift ten frames give 1.3333 s.
    const double frame = 1.0 / 30;
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Kept apart from the key because the letter shortcuts depend on the typed text too: Key_Q
        // with "q" trims, while the same key with "Q" (caps lock) or with no text does nothing.
        QString text;
        bool autoRepeat;
        double playheadBefore;
        // What the press did, checked after it.
        std::function<void(ProjectEditor&, std::size_t undoBefore)> check;
    };
    // Builds a check for one expected position. The inner lambda copies the number, so it stays
    // valid in the table after this call has returned; the tolerance absorbs the rounding of sums
    // such as 1 + 10 / 30.
    auto playheadIs = [](double expected) {
        return [expected](ProjectEditor& e, std::size_t) { EXPECT_NEAR(e.getPlayhead(), expected, 1e-9); };
    };
    // For presses that must be ignored: an unchanged undo stack means no edit was recorded, and
    // the playing flag catches a key that was taken for the playback toggle.
    auto nothingChanged = [](ProjectEditor& e, std::size_t before) {
        EXPECT_EQ(e.getUndoStack().size(), before);
        EXPECT_FALSE(e.getIsPlaying());
    };
    const std::vector<Case> cases = {
        {"right", Qt::Key_Right, {}, {}, false, 1, playheadIs(1 + frame)},
        {"shift right", Qt::Key_Right, Qt::ShiftModifier, {}, false, 1, playheadIs(1 + 10 * frame)},
        {"left", Qt::Key_Left, {}, {}, false, 1, playheadIs(1 - frame)},
        {"shift left", Qt::Key_Left, Qt::ShiftModifier, {}, false, 1, playheadIs(1 - 10 * frame)},
        {"held right repeats nothing", Qt::Key_Right, {}, {}, true, 1, playheadIs(1)},
        {"home", Qt::Key_Home, {}, {}, false, 1, playheadIs(0)},
        {"end", Qt::Key_End, Qt::ShiftModifier, {}, false, 1, playheadIs(4)},
        {"m", Qt::Key_M, {}, "m", false, 1.5,
         [](ProjectEditor& e, std::size_t) {
             // Stops this check before markers[0] is read if the press added none. The rows start
             // with the markers cleared, so exactly one is expected.
             ASSERT_EQ(e.getProject().timeline.markers.size(), 1u);
             EXPECT_NEAR(e.getProject().timeline.markers[0].time, 1.5, 1e-9);
             EXPECT_EQ(e.getUndoName(), "Marker");
         }},
        {"shift m", Qt::Key_M, Qt::ShiftModifier, "M", false, 1, nothingChanged},
        {"caps lock q", Qt::Key_Q, {}, "Q", false, 1, nothingChanged},
        {"shift q", Qt::Key_Q, Qt::ShiftModifier, "Q", false, 1, nothingChanged},
        {"ctrl m", Qt::Key_M, Qt::ControlModifier, "\r", false, 1, nothingChanged},
        {"q without text", Qt::Key_Q, {}, {}, false, 1, nothingChanged},
        {"escape while not marking", Qt::Key_Escape, {}, "\x1b", false, 1, nothingChanged},
        {"delete without selection", Qt::Key_Backspace, {}, "\b", false, 1, nothingChanged},
        {"q trims the start", Qt::Key_Q, {}, "q", false, 1,
         [](ProjectEditor& e, std::size_t) {
             // At 1 s the playhead splits the first clip, which covers 0 to 2. Q drops the part
             // before the playhead, so that clip keeps 1 s and the track still has two clips.
             const auto& clips = e.getProject().timeline.tracks[0].clips;
             ASSERT_EQ(clips.size(), 2u);
             EXPECT_NEAR(clips[0].duration, 1, 1e-9);
             EXPECT_EQ(e.getUndoName(), "Delete clip");
         }},
        {"w trims the end", Qt::Key_W, {}, "w", false, 0.5,
         [](ProjectEditor& e, std::size_t) {
             // At 0.5 s, W drops the rest of the 2 s clip after the playhead: 1.5 s go, and the 4
             // s timeline closes up to 2.5 s.
             EXPECT_NEAR(e.getProject().timeline.computeDuration(), 2.5, 1e-9);
             EXPECT_EQ(e.getUndoName(), "Delete clip");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows edit the project, so each begins from the same two touching clips, 0 to 2 and 2 to
        // 4, with no markers. Without this, the trims would shorten the timeline for the rows
        // after them.
        editor.editProject("Reset", [](Project& p) {
            p.timeline.markers.clear();
            const Rect full{{0, 0}, {1080, 1920}};
            p.timeline.tracks.mutableAt(0).clips = {
                testing::makeColourClip(0, 2, {0.9, 0.3, 0.2, 1}, full),
                testing::makeColourClip(2, 2, {0.2, 0.6, 0.9, 1}, full)};
        });
        // The row that presses Backspace without a selection needs this to be empty, and replacing
        // the clips above is not relied on to clear it.
        editor.setSelectedClips({});
        editor.setPlayhead(c.playheadBefore);
        // Read after the reset, which is an edit itself, so that its entry does not count as
        // something the key did.
        const std::size_t before = editor.getUndoStack().size();
        press(c.key, c.modifiers, c.text, c.autoRepeat);
        c.check(editor, before);
    }

    // Space toggles playback whatever the modifiers; Delete and Forward Delete delete the
    // selection as one entry.
    press(Qt::Key_Space, {}, " ");
    // The two Space presses form a pair: the first starts playback and the second, with Shift
    // held, has to stop it again before the deletions below.
    EXPECT_TRUE(editor.getIsPlaying());
    press(Qt::Key_Space, Qt::ShiftModifier, " ");
    EXPECT_FALSE(editor.getIsPlaying());
    // Each pass takes one clip off the track and the next reads clips[0] again, so the last table
    // row has to leave at least two clips behind.
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        editor.setSelectedClips({editor.getProject().timeline.tracks[0].clips[0].id});
        // Taken before the press, since the check compares against one clip fewer rather than a
        // fixed number.
        const auto count = editor.getProject().timeline.tracks[0].clips.size();
        press(key);
        EXPECT_EQ(editor.getProject().timeline.tracks[0].clips.size(), count - 1);
        EXPECT_EQ(editor.getUndoName(), "Delete clip");
    }

    // Escape only ends drawing mode while it is on.
    editor.setIsMarking(true);
    // The table already covers Escape with drawing mode off, where nothing may change; here the
    // mode is on and the same press has to end it.
    press(Qt::Key_Escape, {}, "\x1b");
    EXPECT_FALSE(editor.getIsMarking());
}

// Clicking a button or a slot could move the keyboard focus away from the workspace. Each target
// is clicked in turn, and Right must still step one frame afterwards.
TEST_F(MontageWorkspaceTest, ArrowsStillStepAfterClicksOnBarsDockAndTimeline) {
    ProjectEditor& editor = openMontage();
    MontageWorkspace& shown = workspace();
    TransportBar* bar = shown.previewArea()->transportBar();
    std::vector<QWidget*> clicked = {bar->nextButton(), bar->aspectButton(),
                                     shown.dock()->button(MontagePanel::text),
                                     shown.timelineSlot(), shown.previewArea()->stage()};
    for (QWidget* target : clicked) {
        SCOPED_TRACE(target->metaObject()->className());
        testing::click(target, QPointF(target->rect().center()));
        // A click on the aspect button opens its menu, and an open popup takes the key presses, so
        // it is closed before the arrow is sent.
        if (auto* menu = bar->aspectButton()->menu(); menu->isVisible()) menu->close();
        settle();
        // Set after the click because the click itself may move the playhead, as the next button
        // does; the step is then measured from a known 1 s.
        editor.setPlayhead(1);
        press(Qt::Key_Right);
        EXPECT_NEAR(editor.getPlayhead(), 1 + 1.0 / 30, 1e-9);
    }
    // An empty timeline ends at 0.
    editor.applyWithoutUndo([](Project& p) { p.timeline.tracks.mutableAt(0).clips = {}; });
    // The playhead was left just past 1 s, so it goes back to 0 first. End must then keep it there
    // instead of jumping to where clips used to be.
    editor.setPlayhead(0);
    press(Qt::Key_End);
    EXPECT_EQ(editor.getPlayhead(), 0);
}

// Drags the handle through a row of moves and follows the height after each. Up is a negative dy
// and makes the timeline taller.
TEST_F(MontageWorkspaceTest, TheResizeHandleKeepsTheTimelineBetweenItsLimits) {
    openMontage();
    MontageWorkspace& shown = workspace();
    TimelineResizeHandle* handle = shown.resizeHandle();
    EXPECT_EQ(shown.timelineHeight(), 280);
    EXPECT_EQ(shown.timelineSlot()->height(), 280);
    // In the handle's own coordinates, so the point stays good while the handle moves up and down
    // with the timeline.
    const QPointF at = handle->rect().center();
    struct Case {
        bool fromStart;
        double dy;
        double height;
    };
    // Up 400 stops at 600, down 400 at 180, 9 points is no drag, and each drag starts from
    // where the last one left the timeline.
    for (const Case& c : {Case{true, -400, 600}, Case{true, 400, 180}, Case{false, 9, 180},
                          Case{false, -100, 280}, Case{false, -50, 330}}) {
        // The first two rows restart from 280, so their sums are 280 + 400 = 680, held at 600, and
        // 280 - 400 = -120, held at 180. The later rows go on from there: 180 + 100 = 280, then
        // 280 + 50 = 330.
        if (c.fromStart) shown.setTimelineHeight(280);
        testing::drag(handle, at, at + QPointF(0, c.dy));
        settle();
        EXPECT_EQ(shown.timelineHeight(), c.height) << c.dy;
        // A finished drag must forget where it began; a start left over would make the next drag
        // measure from an old height.
        EXPECT_FALSE(handle->dragStart());
    }
    // The loop compares the chosen height, and this one the height that the layout really gave the
    // slot. The two agree here because the window has room for 330.
    EXPECT_EQ(shown.timelineSlot()->height(), 330);
    testing::saveShot(grab(mainWindow()), "montage-workspace-tall-timeline");
}

// A height the user dragged to is kept in the settings: the next montage workspace (and the
// next run) starts there. A window too short for it shows the timeline shorter, never pushing
// the preview out, and takes the chosen height back when it grows.
TEST_F(MontageWorkspaceTest, TheDraggedTimelineHeightIsKeptAndFitsTheWindow) {
    ProjectEditor& editor = openMontage();
    TimelineResizeHandle* handle = workspace().resizeHandle();
    const QPointF at = handle->rect().center();
    // Up by 150 from the default 280 gives the 430 that the rest of the test looks for.
    testing::drag(handle, at, at + QPointF(0, -150));
    settle();
    EXPECT_EQ(workspace().timelineHeight(), 430);
    // The fallback of 0 turns a setting that was never written into a failed comparison.
    EXPECT_EQ(app->getDefaults().number(MontageWorkspace::timelineHeightKey).value_or(0), 430);
    // A round trip through the design workspace replaces the montage one, so the 430 read
    // afterwards can only have come from the settings. The old handle pointer must not be used
    // from here on, and workspace() is asked again.
    editor.setWorkspace(Workspace::design);
    settle();
    editor.setWorkspace(Workspace::montage);
    settle();
    EXPECT_EQ(workspace().timelineHeight(), 430);
    EXPECT_EQ(workspace().timelineSlot()->height(), 430);

    mainWindow().resize(MainWindow::smallestSize);
    settle();
    MontageWorkspace& shown = workspace();
    // Two heights are told apart: timelineHeight() is what the user chose and survives the small
    // window, while the slot's height is what fits now. Overwriting the first with the second
    // would lose the 430 when the window grows back.
    EXPECT_EQ(shown.timelineHeight(), 430);
    EXPECT_LT(shown.timelineSlot()->height(), 430);
    // The room that the timeline gives up goes to the part above it, so preview and prompt bar are
    // measured together against their common least height.
    EXPECT_GE(shown.previewArea()->height() + shown.promptSlot()->height(),
              MontageWorkspace::upperLeast - 20);
    mainWindow().resize(MainWindow::defaultSize);
    settle();
    EXPECT_EQ(shown.timelineSlot()->height(), 430);
}

// However tall the timeline is dragged, the preview keeps at least a third of the window's
// height at every window size, and its picture stays large (not the 90 x 160 of a squeezed
// preview at 1180 x 720).
TEST_F(MontageWorkspaceTest, ATallTimelineLeavesThePreviewAThirdOfTheWindow) {
    openMontage();
    for (const QSize size : {QSize(1180, 720), QSize(1480, 920), QSize(1920, 1200)}) {
        // The sizes share one window and workspace, so from the second size on the drag starts at
        // a chosen height of 600 already and must stay there.
        mainWindow().resize(size);
        settle();
        MontageWorkspace& shown = workspace();
        TimelineResizeHandle* handle = shown.resizeHandle();
        const QPointF at = handle->rect().center();
        testing::drag(handle, at, at + QPointF(0, -800));
        settle();
        // Up 800 from 280 would be 1080, so the chosen height stops at 600 in each window, even
        // where the slot is shown shorter.
        EXPECT_EQ(shown.timelineHeight(), 600) << size.height();
        // A whole-number division: a window 720 high asks for 240, 920 for 306 and 1200 for 400.
        EXPECT_GE(shown.previewArea()->height(), mainWindow().height() / 3) << size.height();
        // The other side of the bargain: making room for the preview may not squeeze the timeline
        // below the least height that a drag can give it.
        EXPECT_GE(shown.timelineSlot()->height(), TimelineResizeHandle::minHeight);
        testing::saveShot(grab(mainWindow()), "montage-tall-timeline-" + std::to_string(size.width()));
    }
}

TEST_F(MontageWorkspaceTest, DockSlotsAndInspectorFollowTheEditor) {
    ProjectEditor& editor = openMontage();
    MontageWorkspace& shown = workspace();
    const std::vector<std::pair<MontagePanel, QString>> dock = {
        {MontagePanel::media, "Media"},      {MontagePanel::audio, "Audio"},
        {MontagePanel::text, "Text"},        {MontagePanel::captions, "Captions"},
        {MontagePanel::elements, "Elements"}, {MontagePanel::effects, "Filters"},
        {MontagePanel::transitions, "Transitions"}, {MontagePanel::ai, "AI Studio"}};
    // Below any real position, so that a first button sitting at 0 still passes. From then on each
    // button must lie lower than the one before, which ties the order on screen to the order of
    // the list.
    int previousY = -1;
    for (const auto& [panel, title] : dock) {
        DockButton* button = shown.dock()->button(panel);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), title);
        EXPECT_GT(button->y(), previousY);
        previousY = button->y();
    }
    EXPECT_EQ(shown.panelSlot()->title(), "Media");
    testing::click(shown.dock()->button(MontagePanel::transitions),
                   QPointF(shown.dock()->button(MontagePanel::transitions)->rect().center()));
    EXPECT_EQ(editor.getMontagePanel(), MontagePanel::transitions);
    EXPECT_EQ(shown.panelSlot()->title(), "Transitions");
    // Choosing a panel is a change of view and not an edit, so there is nothing to undo.
    EXPECT_EQ(editor.getUndoStack().size(), 0u);

    // Widths of the columns and the inspector swap.
    EXPECT_EQ(shown.panelSlot()->width(), 330);
    // The inspector slot is one of two widgets. With no clip selected it is the project's;
    // selecting a clip swaps in the clip's and hides the other, and clearing the selection swaps
    // back.
    EXPECT_EQ(shown.inspectorSlot(), shown.projectInspectorSlot());
    EXPECT_EQ(shown.inspectorSlot()->width(), 300);
    EXPECT_EQ(shown.timelineSlot()->title(), "Timeline view…");
    editor.setSelectedClips({editor.getProject().timeline.tracks[0].clips[1].id});
    settle();
    EXPECT_EQ(shown.inspectorSlot(), shown.clipInspectorSlot());
    EXPECT_TRUE(shown.clipInspectorSlot()->isVisible());
    EXPECT_FALSE(shown.projectInspectorSlot()->isVisible());
    editor.setSelectedClips({});
    settle();
    EXPECT_EQ(shown.inspectorSlot(), shown.projectInspectorSlot());

    // Leaving the montage and coming back starts a new workspace at 280 points.
    shown.setTimelineHeight(500);
    // The 500 was set by a call and not by a drag, and it is gone on return: the drag is what
    // writes the setting, so a new workspace here finds none and takes the default.
    editor.setWorkspace(Workspace::design);
    settle();
    EXPECT_FALSE(qobject_cast<MontageWorkspace*>(view().workspaceView()));
    editor.setWorkspace(Workspace::montage);
    settle();
    EXPECT_EQ(workspace().timelineHeight(), 280);
    // The new workspace has to take the focus by itself, or the single keys would do nothing after
    // a switch.
    EXPECT_TRUE(workspace().hasFocus());
}

// The visible children of `row` side by side: none squeezed below its size hint, none past the
// row's ends, none over its neighbour.
void expectSideBySide(QWidget* row, const char* what) {
    std::vector<QWidget*> children;
    // Direct children only, because a nested widget's x() counts from its own parent and could not
    // be compared with the others. Hidden ones take no room and are left out.
    for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) children.push_back(child);
    // findChildren gives no left-to-right order, and the neighbour check below needs it.
    std::sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    // An empty row would pass the loop without a single check. The assertion leaves just this
    // helper, so the calling test goes on.
    ASSERT_FALSE(children.empty()) << what;
    for (std::size_t i = 0; i < children.size(); ++i) {
        QWidget* child = children[i];
        const std::string name = std::string(what) + " / " + child->metaObject()->className() + " " +
                                 child->objectName().toStdString() + " " + child->toolTip().toStdString();
        EXPECT_GE(child->width(), child->sizeHint().width()) << name;
        EXPECT_GE(child->x(), 0) << name;
        // QRect::right() is the last column inside the rectangle, x + width - 1. In a row 100
        // wide, a child at 90 that is 10 wide ends at 99 and still fits.
        EXPECT_LE(child->geometry().right(), row->width() - 1) << name;
        if (i > 0) EXPECT_GE(child->x(), children[i - 1]->geometry().right()) << name;
    }
}

// At the window's smallest size everything still fits: the dock's buttons give up their labels
// for their symbols (the label stays their help) and the timeline's titled buttons theirs.
TEST_F(MontageWorkspaceTest, EveryControlFitsAtTheSmallestWindow) {
    openMontage();
    mainWindow().resize(MainWindow::smallestSize);
    settle();
    // Qt does not shrink a window below its minimum size, so this also shows that no control
    // inside demands more room than the smallest size offers.
    ASSERT_EQ(mainWindow().size(), MainWindow::smallestSize);
    MontageWorkspace& shown = workspace();

    QWidget* dock = shown.dock();
    // A null rectangle marks that there is no button above yet, and the overlap check skips the
    // first one.
    QRect previous;
    for (MontagePanel panel : allCases<MontagePanel>()) {
        DockButton* button = shown.dock()->button(panel);
        ASSERT_TRUE(button);
        // Brought into the dock's coordinates, since a button's own position counts from its
        // direct parent.
        const QRect box(button->mapTo(dock, QPoint(0, 0)), button->size());
        const std::string name = button->text().toStdString();
        EXPECT_TRUE(button->isCompact()) << name;
        // A panel not built yet says so in its help instead.
        if (button->isEnabled()) EXPECT_EQ(button->toolTip(), button->text()) << name;
        EXPECT_EQ(button->height(), DockButton::compactHeight) << name;
        EXPECT_TRUE(dock->rect().contains(box)) << name;
        if (!previous.isNull()) EXPECT_GT(box.top(), previous.bottom()) << name;
        previous = box;
    }
    auto* toolbar = shown.findChild<TimelineToolbar*>();
    ASSERT_TRUE(toolbar);
    // False as soon as one title has given way: the check at the end of this part finds control 16
    // still with its title.
    EXPECT_FALSE(toolbar->showsTitles());
    expectSideBySide(toolbar, "timeline toolbar");
    // The titles give way from the last one: a symbol alone has its title leading its help.
    bool symbolsFromHere = false;
    // These five numbers are the buttons that have a title to give up.
    for (int number = 16; number <= 20; ++number) {
        auto* button = qobject_cast<QAbstractButton*>(toolbar->control(number));
        ASSERT_TRUE(button) << number;
        const bool symbolOnly = button->toolTip().startsWith(button->text() + "\n");
        // Once one button shows its symbol alone, those after it must too. If 18 is the first,
        // then 19 and 20 have to follow, and a title at 19 would fail.
        if (symbolsFromHere) EXPECT_TRUE(symbolOnly) << button->text().toStdString();
        symbolsFromHere |= symbolOnly;
    }
    // Without this, a row in which no title had given way would pass the loop unnoticed.
    EXPECT_TRUE(symbolsFromHere);
    // The first of them, the one most asked for, keeps its title.
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(toolbar->control(16))->toolTip().startsWith("Edit in Design\n"));
    testing::saveShot(grab(mainWindow()), "montage-smallest-window");

    // At the size the window opens at, the labels are back.
    mainWindow().resize(MainWindow::defaultSize);
    settle();
    EXPECT_FALSE(shown.dock()->button(MontagePanel::media)->isCompact());
    EXPECT_TRUE(toolbar->showsTitles());
    // The same toolbar pointer is good here, as resizing keeps the workspace and its widgets.
    expectSideBySide(toolbar, "timeline toolbar at the default size");
}

// The AI bar follows the window both ways: at the smallest window its controls stay clear of
// the field, and grown again the glass is as wide as it may be.
TEST_F(MontageWorkspaceTest, ThePromptBarFollowsTheWindowBothWays) {
    openMontage();
    for (const QSize size : {MainWindow::smallestSize, QSize(1920, 1200), MainWindow::smallestSize,
                             MainWindow::defaultSize}) {
        // The smallest size comes twice, once before the large one and once after it, so a bar
        // that grows but never shrinks back is caught.
        mainWindow().resize(size);
        settle();
        auto* bar = workspace().findChild<CompactPromptBar*>();
        ASSERT_TRUE(bar);
        const auto* body = bar->findChild<QWidget*>("promptBarBody");
        const auto* field = bar->findChild<QWidget*>("promptField");
        ASSERT_TRUE(body && field);
        // The bar is as wide as its parent less these margins, up to maxBarWidth. The expected
        // width is worked out from them, so it follows the layout if the margins change.
        const QMargins outer = bar->layout()->contentsMargins();
        EXPECT_EQ(body->width(), std::min(CompactPromptBar::maxBarWidth,
                                          bar->parentWidget()->width() - outer.left() - outer.right()))
            << size.width();
        EXPECT_GE(field->width(), 200) << size.width();
        // The slot is as tall as the bar, one row or two: no band left from the other size.
        EXPECT_EQ(workspace().promptSlot()->height(), bar->sizeHint().height()) << size.width();
        // Direct children share the body's coordinates, so their geometry can be compared with its
        // rect and with the field's without mapping.
        for (const QWidget* child : body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible()) continue;
            EXPECT_TRUE(body->rect().contains(child->geometry()))
                << child->metaObject()->className() << " at " << size.width();
            if (child != field)
                EXPECT_FALSE(child->geometry().intersects(field->geometry()))
                    << child->metaObject()->className() << " over the field at " << size.width();
        }
    }
}

TEST_F(MontageWorkspaceTest, InstalledViewsFillTheSlots) {
    // A reference to the one set of factories that workspaces are built from, so assigning to it
    // changes what openMontage() builds. The copy below it is what gets put back.
    MontageSlots& views = MontageSlots::installed();
    const MontageSlots before = views;
    views.timelineView = [](ProjectEditor&, QWidget* parent) {
        auto* view = new QWidget(parent);
        view->setObjectName("installedTimeline");
        return view;
    };
    openMontage();
    QWidget* content = workspace().timelineSlot()->content();
    views = before;
    ASSERT_TRUE(content);
    EXPECT_EQ(content->objectName(), "installedTimeline");
    EXPECT_EQ(content->size(), workspace().timelineSlot()->size());
}

// The montage as a person sees it: pelmora on a virtual display, the saved project opened from
// the home screen with a click, played with Space, the screen grabbed while it plays.
TEST(MontageWorkspaceScreen, PlayingOnARealDisplay) {
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    // A machine without the tool fails the test and does not skip it, with the message saying how
    // to get it.
    ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is not installed (scripts/setup.sh installs it)";
    testing::XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error();
    testing::ScratchFolder scratch;
    const auto home = scratch / "home";
    {
        CanvasFormat format{"tiktok", "TikTok video", {1080, 1920}, "iphone", true};
        Project project = Project::create(format, "Beach reel");
        // Saved as a montage, so that opening the project from its card leads straight to the
        // montage workspace.
        project.workspace = Workspace::montage;
        const Rect full{{0, 0}, {1080, 1920}};
        Clip first = testing::makeColourClip(0, 4, {0.98, 0.55, 0.08, 1}, full);
        first.layer.content = LayerContent::color(Fill::linear(
            {{{0.98, 0.55, 0.08, 1}, 0}, {{0.93, 0.34, 0.8, 1}, 1}}, 90));
        // Long enough to be still playing when the grab is taken on a loaded machine.
        Clip second = testing::makeColourClip(4, 40, {0.13, 0.83, 0.93, 1}, full);
        // A reference into the track list, used up before the title track is appended below, since
        // appending may move the elements.
        Track& main = project.timeline.tracks.mutableAt(0);
        main.clips = {first, second};
        Track titles;
        titles.kind = TrackKind::text;
        // Lasts 44 s, the 4 of the first clip and the 40 of the second, so the white word is there
        // from the first frame on. Its colour content is replaced by the text below.
        Clip title = testing::makeColourClip(0, 44, {1, 1, 1, 1}, {{90, 760}, {900, 240}}, "Title");
        TextContent words;
        words.text = "Summer";
        words.style.size = 150;
        words.style.fill = Fill::color({1, 1, 1, 1});
        title.layer.content = LayerContent::text(words);
        titles.clips = {title};
        project.timeline.tracks.push_back(titles);
        // An output stream does not create folders, so this has to come first. The stream below is
        // a temporary, closed at the end of its statement, which leaves the file complete before
        // the program starts.
        std::filesystem::create_directories(home / "Projects");
        std::ofstream(home / "Projects" / (project.id.toString() + ".json"), std::ios::binary)
            << MediaLibrary::makeEncoder().encode(project);
        // The picture for the project's card, named by the same id as the project file. One flat
        // colour makes the card easy to find in a grab of the screen.
        QImage thumb(216, 384, QImage::Format_RGB32);
        thumb.fill(QColor(250, 140, 20));
        ASSERT_TRUE(thumb.save(QString::fromStdString(
                                   (home / "Projects" / (project.id.toString() + ".jpg")).string()),
                               "JPEG", 90));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the program at the scratch folder for its projects, settings and data, so it sees
    // just the one project written above and leaves the user's own files alone.
    env.insert("PELMORA_HOME", QString::fromStdString(home.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((scratch / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((scratch / "data").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(scratch.path().string()));
    // Keeps the run off the network and away from the sound server: the first stays on this
    // machine, the second names a socket that does not exist.
    env.insert("PELMORA_CLOUD_URL", "http://127.0.0.1:9");
    env.insert("PULSE_SERVER", "unix:/nonexistent-montage-screen");
    env.remove("PELMORA_MCP_PORT");
    // Turns off the leak report of an AddressSanitizer build, replacing whatever options the
    // environment had.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess& app = display.start(pelmora::testing::appBinary(), {}, env);
    ASSERT_TRUE(app.waitForStarted(10000));
    // Runs xdotool to its end on the virtual display. False covers a tool that did not start, took
    // over 10 s or ended with an error, so callers can assert on it.
    auto xdo = [&](const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment toolEnv = QProcessEnvironment::systemEnvironment();
        toolEnv.insert("DISPLAY", display.display());
        tool.setProcessEnvironment(toolEnv);
        tool.start(xdotool, arguments);
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    };

    // The home screen's card of the project, then a click on it.
    const QColor orange(250, 140, 20);
    QImage screen;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            // Each try writes to the outer variable, so the grab that met the condition is still
            // there for finding the card.
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, orange, 24) > 3000;
        },
        std::chrono::seconds(60)));
    const QPoint card = testing::boundsNear(screen, orange, 24).center();
    ASSERT_TRUE(xdo({"mousemove", QString::number(card.x()), QString::number(card.y()), "click", "1"}));

    // The montage: its stage shows with the first frame (the white title); Space plays.
    const bool opened = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return testing::countNear(screen, Theme::stage(), 2) > 50000 &&
                   testing::countNear(screen, QColor::fromRgbF(0.016f, 0.024f, 0.067f), 2) > 20000 &&
                   testing::countNear(screen, Qt::white, 10) > 500;
        },
        std::chrono::seconds(120));
    // Saved before the assertion, which would leave the test without a picture of what was on the
    // screen.
    if (!opened) testing::saveShot(screen, "xvfb-montage-workspace");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(xdo({"key", "space"}));
    // Playing: the second clip's cyan shows once the playhead passes 3 s.
    const QColor cyan = QColor::fromRgbF(0.13f, 0.83f, 0.93f);
    const bool played = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return testing::countNear(screen, cyan, 10) > 20000;
        },
        std::chrono::seconds(90));
    // Saved whether or not the cyan came, so a failure can be looked at.
    testing::saveShot(screen, "xvfb-montage-workspace");
    EXPECT_TRUE(played);
    // A program that crashed or quit during playback is caught here, even if its last picture was
    // right.
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora

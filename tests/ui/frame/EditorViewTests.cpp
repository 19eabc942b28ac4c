// The editor's frame on a real application model and editor: the top bar, the workspace
// switch, the credits chip and the workspace child under them.

#include "ui/frame/EditorView.h"

#include <gtest/gtest.h>


#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "editor/ProjectEditor.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "platform/ui/Motion.h"
#include "state/Keychain.h"
#include "support/CloudTestServer.h"
#include "support/EventLoopWait.h"
#include "support/ui/MenuProbes.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/frame/CreditsChip.h"
#include "ui/frame/EditorTopBar.h"
#include "ui/frame/ExportSheet.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/shell/UnbuiltViews.h"
#include "ui/design/WorkspaceSlotsFixture.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// Searches depth first in menu order and returns the first match or null. An entry that opens a
// submenu is compared before its contents, so a submenu's title finds the entry that holds it.
QAction* findAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
        if (action->menu())
            if (QAction* inner = findAction(action->menu(), text)) return inner;
    }
    return nullptr;
}

// A key equivalent pressed in a widget's window. A button's key clicks it as a short press
// animation that ends a tenth of a second later; the wait lets it end.
void pressKeys(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    testing::keyClick(widget, key, modifiers);
    // The press animation takes about 100 ms, so 160 ms leaves some 60 ms to spare.
    QTest::qWait(160);
}


// The accessors look up the window, bar and editor again at each call, so they follow along when a
// test opens or closes a project.
class EditorViewTest : public testing::UiTest {
protected:
    void TearDown() override {
        // The makers are static, so they are cleared here to keep one test's widgets out of the
        // next.
        EditorView::setMakers({});
        testing::UiTest::TearDown();
    }
    // Needs an open project: the cast result is dereferenced, and it is null when the window shows
    // something other than the editor. It also activates the window, so keys sent to the view
    // arrive.
    EditorView& view() {
        activate(mainWindow());
        return *qobject_cast<EditorView*>(mainWindow().rootView()->contentView());
    }
    // Key equivalents reach only the active window.
    static void activate(QWidget& window) {
        // Returns early when nothing has to change. Otherwise it waits up to 3 s, and a window
        // that stays inactive is recorded as a failure without stopping the test.
        if (QApplication::activeWindow() == &window) return;
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 3000));
    }
    EditorTopBar& bar() { return *view().topBar(); }
    ProjectEditor& editor() { return *app->getEditor(); }
    std::vector<std::string> history() { return editor().getHistory().applied; }
    // Gives an empty string when there is no toast, so a missing one fails a comparison and isn't
    // dereferenced.
    std::string toast() { return app->getToast() ? app->getToast()->message : std::string(); }
};

TEST_F(EditorViewTest, EachWorkspaceGetsAFreshChildAndOnlyTheMontageTheFullPreview) {
    EditorView::setMakers({.fullPreview = [](ProjectEditor&, QWidget* parent) {
        auto* preview = new QWidget(parent);
        preview->setObjectName("fullPreview");
        return preview;
    }});
    openProject("Summer reel");
    mainWindow();
    // `fullPreview` is the flag the row sets and `expectsPreview` what should come of it. In the
    // first row the flag is on but the design workspace shows no preview; in the second the same
    // flag brings one up in the montage.
    struct Row {
        Workspace workspace;
        bool fullPreview;
        bool expectsPreview;
        bool expectsPro;
        Workspace shown;
    };
    // The full preview belongs to the montage only.
    const Row rows[] = {
        {Workspace::design, true, false, true, Workspace::design},
        {Workspace::montage, true, true, false, Workspace::montage},
        {Workspace::design, false, false, true, Workspace::design},
        {Workspace::scene3D, true, false, false, Workspace::scene3D},
        {Workspace::montage, false, false, false, Workspace::montage},
        {Workspace::design, false, false, true, Workspace::design},
    };
    // A QPointer turns null when its widget is deleted, which is how the loop sees that the old
    // child is really gone.
    QPointer<QWidget> before = view().workspaceView();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(getRawValue(row.workspace)) + (row.fullPreview ? " +full" : ""));
        // Set ahead of the workspace, so the second row enters the montage with the flag already
        // on.
        editor().setShowsFullPreview(row.fullPreview);
        editor().setWorkspace(row.workspace);
        settle();
        QWidget* child = view().workspaceView();
        ASSERT_TRUE(child);
        EXPECT_EQ(editor().getWorkspace(), row.shown);
        EXPECT_EQ(child->objectName().toStdString(), getRawValue(row.shown));
        EXPECT_EQ(view().designWorkspace() != nullptr, row.shown == Workspace::design);
        EXPECT_EQ(view().fullPreview() != nullptr, row.expectsPreview);
        EXPECT_EQ(bar().proButton()->isVisible(), row.expectsPro);
        EXPECT_EQ(bar().workspaceSwitch()->mode(), row.shown);
        // A switch replaces the child: its view state starts over.
        if (child != before) {
            // Skipped when the row left the same child in place, as the first one may do if the
            // design workspace is already showing.
            EXPECT_TRUE(before.isNull());
        }
        before = child;
    }
    // A request for a page-size sheet shows it; closing it clears the request.
    for (DocumentSheet kind : {DocumentSheet::canvasSize, DocumentSheet::imageSize}) {
        editor().setDocumentSheet(kind);
        settle();
        ASSERT_TRUE(view().documentSheet());
        EXPECT_TRUE(view().documentSheet()->isVisible());
        // Rejecting stands for the user closing the dialog. The sheet must go and the request be
        // cleared, so that the second kind starts from a clean state.
        view().documentSheet()->reject();
        settle();
        EXPECT_FALSE(view().documentSheet());
        EXPECT_FALSE(editor().getDocumentSheet());
    }
    testing::saveShot(grab(mainWindow()), "editor-frame-design");
}

TEST_F(EditorViewTest, TheFullPreviewFadesInAndOutOverATimeAndTakesNoClicksWhileLeaving) {
    EditorView::setMakers({.fullPreview = [](ProjectEditor&, QWidget* parent) {
        return new QWidget(parent);
    }});
    openProject("Fades");
    editor().setWorkspace(Workspace::montage);
    settle();
    // Turned off after the project and workspace have settled, so that the preview's fade is the
    // one thing that takes time.
    Motion::setInstant(false);
    // Puts instant motion back when the test ends, also when a failed assertion returns early.
    struct Restore {
        ~Restore() { Motion::setInstant(true); }
    } restore;
    // A widget without an opacity effect is drawn fully opaque and counts as 1.0, so the fade is
    // complete whether the effect stays at the end or is taken off.
    const auto opacity = [](QWidget* widget) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    // Waits until `done` holds (the fade is never shorter than its time, whatever the load).
    const auto waitFor = [](const std::function<bool()>& done) {
        // Polls every 5 ms and gives up after 5 s without reporting anything; the checks after
        // each call reveal a fade that didn't finish.
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000) QTest::qWait(5);
    };
    EditorView& frame = view();
    // Started before the flag is set, so the measured time includes the whole fade.
    QElapsedTimer fadeIn;
    fadeIn.start();
    editor().setShowsFullPreview(true);
    // Read without settling: the preview exists as soon as the flag is set, and the next check
    // catches it before it is fully opaque.
    QPointer<QWidget> preview = frame.fullPreview();
    ASSERT_TRUE(preview);
    EXPECT_LT(opacity(preview), 1.0);
    waitFor([&] { return opacity(preview) >= 1.0; });
    // Just a lower bound, with 40 ms allowed for timer inaccuracy. An upper one would fail on a
    // busy machine.
    EXPECT_GE(fadeIn.elapsed(), EditorView::fullPreviewFadeMs - 40);
    EXPECT_DOUBLE_EQ(opacity(preview), 1.0);

    QElapsedTimer fadeOut;
    fadeOut.start();
    editor().setShowsFullPreview(false);
    // Gone for the frame at once, still on screen (taking no clicks) while it fades.
    EXPECT_FALSE(frame.fullPreview());
    // The frame has let go of the preview, but the QPointer shows that the widget itself still
    // lives.
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The end of the fade is the widget's deletion, not an opacity of zero.
    waitFor([&] { return preview.isNull(); });
    EXPECT_GE(fadeOut.elapsed(), EditorView::fullPreviewFadeMs - 40);
    EXPECT_TRUE(preview.isNull());
}

// The montage round closes an editor that is playing; the design round closes one whose montage
// was not opened, and both must end with a stopped player.
TEST_F(EditorViewTest, ClosingTheEditorStopsItsPlayerEvenWhenTheMontageNeverShowed) {
    for (Workspace workspace : {Workspace::montage, Workspace::design}) {
        openProject("Reel", workspace);
        mainWindow();
        // The shared pointer keeps the editor alive after the application has let go of it, so its
        // player can still be examined.
        std::shared_ptr<ProjectEditor> kept = app->shareEditor();
        if (workspace == Workspace::montage) {
            kept->setIsPlaying(true);
            kept->getPlayer().attach(*kept);
        }
        testing::click(bar().backButton(), bar().backButton()->rect().center());
        settle();
        EXPECT_FALSE(app->getEditor());
        // The player is there (made on the way out if it never was) and stopped.
        ASSERT_TRUE(kept->getLoadedPlayer());
        EXPECT_FALSE(kept->getIsPlaying());
        EXPECT_FALSE(kept->getLoadedPlayer()->isRebuildPending());
    }
}

TEST_F(EditorViewTest, RenamingCommitsOnceByReturnOrFocusLossAndKeepsBlankNamesOut) {
    openProject("Trip");
    mainWindow();
    struct Row {
        const char* typed;
        bool byReturn;
        const char* expected;
        int renames;  // entries added
    };
    // The rows build on each other, starting from "Trip". "  A  " is trimmed to "A" and adds one
    // entry; three spaces trim to nothing, so "A" stays and no entry is added. The other two rows
    // do the same with "B" by losing focus.
    const Row rows[] = {{"  A  ", true, "A", 1}, {"   ", true, "A", 0},
                        {"B\t", false, "B", 1}, {"", false, "B", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const std::size_t entries = history().size();
        findAction(bar().projectMenu(), "Rename…")->trigger();
        settle();
        ASSERT_TRUE(bar().isEditingName());
        EXPECT_TRUE(bar().nameField()->isVisible());
        // The field takes the place of the menu button while the name is edited, and the button
        // comes back afterwards.
        EXPECT_FALSE(bar().menuButton()->isVisible());
        EXPECT_EQ(bar().nameField()->text().toStdString(), editor().getProject().name);
        bar().nameField()->setText(row.typed);
        if (row.byReturn) {
            testing::keyClick(bar().nameField(), Qt::Key_Return);
            // A click away after Return commits nothing more.
            testing::click(view().workspaceView(), {40, 40});
        } else {
            testing::click(view().workspaceView(), {40, 40});
            view().workspaceView()->setFocus();
            // Done in addition to the click, so the field loses focus whether or not the clicked
            // view takes it.
            bar().nameField()->clearFocus();
        }
        settle();
        EXPECT_FALSE(bar().isEditingName());
        EXPECT_TRUE(bar().menuButton()->isVisible());
        EXPECT_EQ(editor().getProject().name, row.expected);
        // Counted from the entries at the start of this row, so a commit made twice would show as
        // one too many.
        EXPECT_EQ(history().size(), entries + row.renames);
        EXPECT_EQ(bar().menuButton()->text().toStdString(), row.expected);
    }
}

TEST_F(EditorViewTest, UndoAndRedoTooltipsFollowRealEdits) {
    openProject("Trip");
    mainWindow();
    // With nothing to undo the tooltip names just the action and its keys; after an edit the
    // step's name goes in between, as in "Undo Rename (Ctrl+Z)".
    EXPECT_EQ(bar().undoButton()->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_FALSE(bar().undoButton()->isEnabled());
    EXPECT_FALSE(bar().redoButton()->isEnabled());
    EXPECT_EQ(bar().redoButton()->toolTip(), "Redo (Ctrl+Shift+Z)");
    EXPECT_EQ(bar().backButton()->toolTip(), "Back to Home (Ctrl+Shift+H)");
    // Renames through the editor and not the bar, so the bar has to pick up a change it didn't
    // make.
    editor().renameProject("Road trip");
    settle();
    EXPECT_EQ(bar().undoButton()->toolTip(), "Undo Rename (Ctrl+Z)");
    EXPECT_TRUE(bar().undoButton()->isEnabled());
    testing::click(bar().undoButton(), bar().undoButton()->rect().center());
    settle();
    EXPECT_EQ(editor().getProject().name, "Trip");
    // The undone step's name must leave the tooltip along with the step.
    EXPECT_EQ(bar().undoButton()->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_TRUE(bar().redoButton()->isEnabled());
    testing::click(bar().redoButton(), bar().redoButton()->rect().center());
    settle();
    EXPECT_EQ(editor().getProject().name, "Road trip");
}

TEST_F(EditorViewTest, ProIsOnlyInTheDesignWorkspaceAndTurnsItsPanelOnAndOff) {
    openProject("Trip");
    mainWindow();
    editor().setWorkspace(Workspace::montage);
    settle();
    // Tried in the montage first, where the key must leave the flag off; the same key works once
    // the design workspace is back.
    pressKeys(&view(), Qt::Key_P, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(editor().getShowsPro());
    editor().setWorkspace(Workspace::design);
    settle();
    // Two presses of the same key: the first turns the panel on, the second turns it off again.
    for (bool shown : {true, false}) {
        pressKeys(&view(), Qt::Key_P, Qt::ControlModifier);
        settle();
        EXPECT_EQ(editor().getShowsPro(), shown);
    }
    EXPECT_EQ(bar().proButton()->toolTip(), "Pro tools: layers, curves, masks, brushes (Ctrl+P)");
}

TEST_F(EditorViewTest, ProTurnsToTheAccentOverASpring) {
    // The Pro panel installed for the test: the flag stays on.
    const testing::SlotsInstalled views;
    openProject("Spring");
    editor().setWorkspace(Workspace::design);
    settle();
    editor().setShowsPro(false);
    settle();
    QAbstractButton* pro = bar().proButton();
    // The reddest pixel of the symbol and the word: the primary text is nearly white, the
    // accent has little red.
    const auto red = [pro] {
        // Takes the maximum over the grab, leaving out the columns near both edges. A single pixel
        // still in the old colour keeps the result high, so it drops only when all of the symbol
        // and the word have turned.
        const QImage image = pro->grab().toImage();
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 10; x < image.width() - 6; ++x) most = std::max(most, qRed(image.pixel(x, y)));
        return most;
    };
    EXPECT_GT(red(), 200);
    // Switched off after the starting colour was measured, so that only the turn to the accent is
    // animated.
    Motion::setInstant(false);
    struct Restore {
        ~Restore() { Motion::setInstant(true); }
    } restore;
    QElapsedTimer clock;
    clock.start();
    editor().setShowsPro(true);
    EXPECT_TRUE(editor().getShowsPro());
    // The flag flips at once; the look follows over the spring's time, not in one step.
    EXPECT_GT(red(), 200);
    // The spring eases out over 0.3 s: most of the way takes more than a third of it.
    while (red() > 110 && clock.elapsed() < 5000) QTest::qWait(5);
    // A third of 0.3 s is 100 ms, so 120 ms rules out a change made in one step while staying well
    // below the full time.
    EXPECT_GE(clock.elapsed(), 120);
    // Fails when the loop above ended by its 5 s limit and not by the colour.
    EXPECT_LE(red(), 110);
}

TEST_F(EditorViewTest, TheResizeMenuNamesTheSizeAndEveryChoiceIsOneEntry) {
    Project project = makeProject("Thumb");
    project.format = CanvasFormat::presets()[3];  // YouTube thumbnail, 1280 × 720
    project.designs = {};
    app->openEditor(std::move(project));
    settle();
    mainWindow();
    QMenu* menu = bar().projectMenu();
    bool headed = false;
    // The heading gives the size in pixels, while the choices below it give the ratio, as in
    // "YouTube thumbnail · 16:9".
    for (QAction* action : menu->actions()) headed |= action->text() == "Resize · 1280 × 720";
    EXPECT_TRUE(headed);
    // The heading starts where the titles under it start.
    menu->popup(QPoint(40, 40));
    // popup() returns at once, unlike exec(), so the open menu can be measured and grabbed here.
    // It has to be on screen for its entries to have positions.
    settle();
    testing::expectHeadingLikeItem(*menu, findAction(menu, "Resize · 1280 × 720"),
                                   findAction(menu, QString::fromStdString(
                                                        CanvasFormat::presets()[0].name + " · " +
                                                        CanvasFormat::presets()[0].getRatioLabel())));
    testing::saveShot(grab(*menu), "project-menu");
    menu->hide();
    for (const CanvasFormat& format : CanvasFormat::presets())
        EXPECT_TRUE(findAction(menu, QString::fromStdString(format.name + " · " + format.getRatioLabel())))
            << format.name;
    EXPECT_TRUE(findAction(menu, "TikTok video · 9:16"));
    // The project's own format still makes an entry.
    findAction(menu, "YouTube thumbnail · 16:9")->trigger();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Resize");
    findAction(bar().projectMenu(), "TikTok video · 9:16")->trigger();
    settle();
    // 9:16 at a height of 1920 means a width of 1080, so the height alone tells this format from
    // the 1280 × 720 before it.
    EXPECT_EQ(editor().getProject().format.size.height, 1920);
    // Two entries: resizing to the format the project already had counts as a step too.
    EXPECT_EQ(history(), (std::vector<std::string>{"Resize", "Resize"}));
}

TEST_F(EditorViewTest, ResizingIntoACopyLeavesTheSourceFileAsItWas) {
    ProjectEditor& source = openProject("Trip");
    mainWindow();
    // The id, and the format below, are read while the source is still the open project.
    const Uuid sourceID = source.getProject().id;
    source.save();
    // Saving finishes in the background, so it is waited for; the file has to exist before the
    // copy is made for the comparison at the end to mean anything.
    testing::drainBackgroundWork();
    const CanvasFormat sourceFormat = source.getProject().format;
    ASSERT_TRUE(readSaved(sourceID));
    QMenu* copies = findAction(bar().projectMenu(), "Resize into a Copy")->menu();
    ASSERT_TRUE(copies);
    EXPECT_EQ(copies->actions().size(), 23);
    // Searched from the submenu, because a title of this form in the project menu itself resizes
    // the open project in place.
    findAction(copies, "Instagram post · 4:5")->trigger();
    settle();
    testing::drainBackgroundWork();
    ASSERT_TRUE(app->getEditor());
    // A different id shows that the editor has moved on to the copy and isn't still on the source.
    EXPECT_NE(editor().getProject().id, sourceID);
    EXPECT_EQ(editor().getProject().name, "Trip · Instagram post");
    EXPECT_EQ(history(), std::vector<std::string>{"Resize"});
    // 4:5 at a width of 1080 gives 1080 × 5 / 4 = 1350.
    EXPECT_EQ(editor().getProject().format.size.height, 1350);
    // Closing the source saves it once more (its save time moves); nothing else changes.
    const std::optional<Project> after = readSaved(sourceID);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, "Trip");
    EXPECT_EQ(after->format, sourceFormat);
    EXPECT_EQ(after->designs.size(), 1u);
    // Checks the page as well as the project's format: the source page must still be square.
    EXPECT_EQ(after->designs.at(0).size, (Size{1080, 1080}));
    EXPECT_EQ(toast(), "Copy resized to Instagram post");
}

TEST_F(EditorViewTest, BackGoesHomeWithTheProjectWrittenAndSaveNowTellsTheTruth) {
    openProject("Trip");
    mainWindow();
    EXPECT_FALSE(bar().savedLabel()->isVisible());

    // An unwritable projects folder: the failure, never "Project saved".
    breakProjectsFolder();
    findAction(bar().projectMenu(), "Save Now")->trigger();
    // The write runs in the background and its outcome reaches the toast through the main thread,
    // so the work is drained before settling.
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(toast(), "The project couldn't be saved");
    // A failed save must not bring up the "Saved" label, which has been hidden since the project
    // opened.
    EXPECT_FALSE(bar().savedLabel()->isVisible());

    repairProjectsFolder();
    findAction(bar().projectMenu(), "Save Now")->trigger();
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(toast(), "Project saved");
    EXPECT_TRUE(bar().savedLabel()->isVisible());
    // Compares the beginning alone and leaves the rest of the label open.
    EXPECT_TRUE(bar().savedLabel()->text().startsWith("Saved "));
    EXPECT_EQ(bar().savedLabel()->toolTip(), "Pelmora saves as you work");

    // The new name isn't saved by hand, so finding it in the file later proves that going home
    // wrote it.
    editor().renameProject("Trip 2");
    const Uuid id = editor().getProject().id;
    pressKeys(&view(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_FALSE(app->getEditor());
    // The editor is gone before its last save need be on disk, so the write is waited for before
    // the file is read.
    testing::drainBackgroundWork();
    ASSERT_TRUE(readSaved(id));
    EXPECT_EQ(readSaved(id)->name, "Trip 2");
}

TEST_F(EditorViewTest, TheSwitchReportsClicksAndKeysAndKeepsARefusedChoiceUnlit) {
    struct Row {
        bool shortcuts;
        bool includes3D;
    };
    for (const Row row : {Row{true, true}, Row{true, false}, Row{false, true}}) {
        SCOPED_TRACE(::testing::Message() << row.shortcuts << row.includes3D);
        // The callback holds a reference to this list, which ends with the row, so all its reports
        // have to arrive before then.
        std::vector<Workspace> chosen;
        auto& host = make<QWidget>();
        auto* modes = new ModeSwitch(Workspace::design, row.shortcuts, row.includes3D,
                                     [&](Workspace w) { chosen.push_back(w); }, &host);
        show(host, {400, 80});
        activate(host);
        // A switch made without 3D gives null for that segment, which is why the click loop below
        // tests each button.
        EXPECT_EQ(modes->segmentButton(Workspace::scene3D) != nullptr, row.includes3D);
        EXPECT_EQ(modes->segmentButton(Workspace::design)->toolTip(),
                  row.shortcuts ? "Design (Ctrl+1)" : "Design");
        for (Workspace w : {Workspace::design, Workspace::montage, Workspace::scene3D})
            if (QAbstractButton* b = modes->segmentButton(w)) testing::click(b, b->rect().center());
        // All three keys are pressed in each row, even where no report is expected, so an unwanted
        // one would show up in the list.
        for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3})
            pressKeys(&host, key, Qt::ControlModifier);
        // Clicks come first, then keys. With shortcuts and 3D that makes six reports, with
        // shortcuts alone four (design, montage, design, montage), and with 3D alone three.
        std::vector<Workspace> expected = {Workspace::design, Workspace::montage};
        if (row.includes3D) expected.push_back(Workspace::scene3D);
        if (row.shortcuts) {
            expected.push_back(Workspace::design);
            expected.push_back(Workspace::montage);
            if (row.includes3D) expected.push_back(Workspace::scene3D);
        }
        // A loaded machine ends the last key's press animation late: wait for its report, so
        // that it neither goes missing here nor reaches the next row.
        QTest::qWaitFor([&] { return chosen.size() >= expected.size(); }, 3000);
        EXPECT_EQ(chosen, expected);
        // Nothing took the choice: the design segment stays lit.
        EXPECT_EQ(modes->mode(), Workspace::design);
        const QImage picture = grab(*modes);
        const double ratio = picture.devicePixelRatio();
        // A 4 × 4 patch 5 pixels in from the segment's left edge at mid-height, where the fill
        // shows beside the label. Geometry is in logical pixels and the grab in device pixels: at
        // a ratio of 2 and left edge 0, the patch starts at x = 10 and is 8 wide.
        const auto edgeOf = [&](Workspace w) {
            const QRect g = modes->segmentButton(w)->geometry();
            return QRect(static_cast<int>((g.left() + 5) * ratio), static_cast<int>((g.center().y() - 2) * ratio),
                         static_cast<int>(4 * ratio), static_cast<int>(4 * ratio));
        };
        // The lit segment must be lighter by more than 8 out of 255, so a slight rendering
        // difference doesn't pass for the highlight.
        EXPECT_GT(testing::meanColour(picture, edgeOf(Workspace::design)).lightness(),
                  testing::meanColour(picture, edgeOf(Workspace::montage)).lightness() + 8);
    }
}

TEST_F(EditorViewTest, TheEditorSwitchChangesTheWorkspaceByClickAndKey) {
    openProject("Trip");
    mainWindow();
    // The reference holds for the whole test: changing the workspace replaces the view under the
    // bar, not the bar or its switch.
    WorkspaceSwitch& modes = *bar().workspaceSwitch();
    testing::click(modes.segmentButton(Workspace::montage), modes.segmentButton(Workspace::montage)->rect().center());
    settle();
    EXPECT_EQ(editor().getWorkspace(), Workspace::montage);
    EXPECT_EQ(modes.mode(), Workspace::montage);
    // Motion is instant in this test, so the highlight is already at its final place and can be
    // compared exactly.
    EXPECT_EQ(modes.highlightRect(), QRectF(modes.segmentButton(Workspace::montage)->geometry()));
    // Ctrl+3 and the third segment bring the 3D workspace.
    pressKeys(&view(), Qt::Key_3, Qt::ControlModifier);
    settle();
    EXPECT_EQ(editor().getWorkspace(), Workspace::scene3D);
    EXPECT_EQ(modes.mode(), Workspace::scene3D);
    EXPECT_EQ(view().workspaceView()->objectName(), QStringLiteral("scene3D"));
    // Goes back to the montage first, so that the click on the 3D segment makes a real change.
    testing::click(modes.segmentButton(Workspace::montage), modes.segmentButton(Workspace::montage)->rect().center());
    settle();
    EXPECT_EQ(editor().getWorkspace(), Workspace::montage);
    testing::click(modes.segmentButton(Workspace::scene3D), modes.segmentButton(Workspace::scene3D)->rect().center());
    settle();
    EXPECT_EQ(editor().getWorkspace(), Workspace::scene3D);
    pressKeys(&view(), Qt::Key_1, Qt::ControlModifier);
    settle();
    EXPECT_EQ(editor().getWorkspace(), Workspace::design);
}

TEST_F(EditorViewTest, ADisabledIconButtonShowsNoHoverFill) {
    auto& host = make<QWidget>();
    auto* enabled = new IconButton("arrow.uturn.backward", "Undo", {}, &host);
    // Same symbol and title as the other; being disabled is the one difference. They sit apart, so
    // the pointer is over one at a time.
    auto* disabled = new IconButton("arrow.uturn.backward", "Undo", {}, &host);
    enabled->move(10, 10);
    disabled->move(60, 10);
    disabled->setEnabled(false);
    show(host, {120, 60});
    // Averages a 3 × 3 patch at (3, 13), near the left edge and away from the symbol, so it sees
    // the button's fill. At a pixel ratio of 2 this is a 6 × 6 patch at (6, 26).
    const auto corner = [&](IconButton* b) {
        const QImage picture = grab(*b);
        const double r = picture.devicePixelRatio();
        return testing::meanColour(picture, QRect(static_cast<int>(3 * r), static_cast<int>(13 * r),
                                                  static_cast<int>(3 * r), static_cast<int>(3 * r)));
    };
    // Both idle colours are taken before the pointer moves, and each button is compared with its
    // own, since a disabled one may look different to begin with.
    const QColor enabledIdle = corner(enabled);
    const QColor disabledIdle = corner(disabled);
    testing::mouseMove(enabled, enabled->rect().center());
    settle();
    EXPECT_TRUE(enabled->isHovering());
    EXPECT_GT(testing::colourDistance(corner(enabled), enabledIdle), 3);
    testing::mouseMove(disabled, disabled->rect().center());
    settle();
    EXPECT_TRUE(testing::colourNear(corner(disabled), disabledIdle, 1));
}

TEST_F(EditorViewTest, TheChipFollowsTheRouteAndLeadsToTheSettings) {
    if (!testing::hasTestKeyring()) GTEST_SKIP() << "needs the throwaway keyring";
    testing::KeyringLock lock;
    // Removes both a stored key and a stored session, so that the chip starts with no route to AI
    // at all.
    ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, std::nullopt));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, std::nullopt));
    // Makes a new chip for each reading, so this shows what a chip says when it is created; one
    // that stays up is tested further down.
    const auto chipText = [&] {
        auto& chip = make<CreditsChip>(*app);
        return chip.text().toStdString();
    };
    EXPECT_EQ(chipText(), "Connect AI");
    // Blank keys count as none.
    app->getGenerator().setOverrideFalKey("");
    EXPECT_EQ(chipText(), "Connect AI");

    testing::CloudTestServer cloud(testing::accessToken("a1", "ann@example.com"), "r1");
    testing::ScopedEnvironment endpoint{Endpoints::cloudVariable, cloud.url()};
    settings->setCloudURL(cloud.url());
    // Zero on purpose: a signed-in user without credits must see "0" and not the invitation to
    // connect.
    cloud.setCredits(0);
    // Signing in is asynchronous, so the callback sets this flag and the event loop runs until it
    // is set.
    bool done = false;
    account->signIn(testing::sessionToken(testing::accessToken("a1", "ann@example.com"), "r1"),
                    nullptr, [&](bool) { done = true; });
    ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
    ASSERT_TRUE(account->isSignedIn());
    EXPECT_EQ(chipText(), "0");

    // A key of the user's own beats the sign-in.
    settings->setSpentUSD(1.25);
    app->getGenerator().setOverrideFalKey("k-123");
    EXPECT_EQ(chipText(), "$1.25 this month");
    // The override is taken away so that the key stored in the settings is what the next check
    // depends on.
    app->getGenerator().setOverrideFalKey("");
    ASSERT_TRUE(settings->setFalKey("k-456"));
    // This chip stays while the key changes under it. Its text is read right after each
    // setFalKey(), without settling, so it has to follow at once.
    auto& live = make<CreditsChip>(*app);
    EXPECT_EQ(live.text(), "$1.25 this month");
    // An empty key removes the stored one, and with the sign-in still valid the chip falls back to
    // the account's credits.
    ASSERT_TRUE(settings->setFalKey(""));
    EXPECT_EQ(live.text(), "0");
    EXPECT_EQ(live.toolTip(), "AI credits · click to manage your account");

    // A click saves and closes the project and shows the home's Settings section.
    openProject("Trip");
    mainWindow();
    const Uuid tripID = app->getEditor()->getProject().id;
    // Nothing saves this name explicitly, so reading it back at the end shows that the click on
    // the chip did.
    app->getEditor()->renameProject("Trip to the sea");
    CreditsChip* chip = bar().creditsChip();
    testing::click(chip, chip->rect().center());
    settle();
    EXPECT_EQ(app->getEditor(), nullptr);
    EXPECT_EQ(app->getSection(), HomeSection::settings);
    const std::optional<Project> saved = app->getProjects().load(tripID);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Trip to the sea");
}

}  // namespace
}  // namespace pelmora

/*
 * Drives the main window through the app's state and checks what the user would see and click.
 * Most tests set something on the app (an open project, a toast, a sheet request), call settle()
 * so the views catch up, and then look at the widget tree or a grabbed picture. Toast lifetimes
 * are tested by moving a clock with advance(), which takes no real waiting. The window's stored
 * place is tested first through static functions on plain rectangles, then by closing a window and
 * making new ones on the same settings.
 */
#include "ui/shell/RootView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include "app/ApplicationWindow.h"
#include "editor/ProjectEditor.h"
#include "state/AppSettings.h"
#include "support/ui/UiTest.h"
#include "ui/frame/EditorView.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/HomeView.h"
#include "ui/kit/Theme.h"
#include "ui/shell/SheetHost.h"
#include "ui/shell/ToastOverlay.h"
#include "ui/shell/UnbuiltViews.h"
#include "editor/LastingToasts.h"

namespace pelmora {
namespace {

using testing::colourNear;

// Short ways to the main window and its root view, both looked up again at each call, and to the
// rectangle of the toast pill.
class RootViewTest : public testing::UiTest {
protected:
    MainWindow& window() { return mainWindow(); }
    RootView& root() { return *window().rootView(); }
    // The pill as the window shows it, in root view coordinates.
    QRect pill() { return root().toastOverlay()->pillRect().toAlignedRect(); }
};

TEST_F(RootViewTest, HomeEditorAndCreateOverlayStackBelowTheToasts) {
    EXPECT_EQ(root().content(), RootView::Content::home);
    EXPECT_TRUE(qobject_cast<HomeView*>(root().contentView()));
    EXPECT_EQ(root().createOverlay(), nullptr);

    ProjectEditor& first = openProject("First");
    // The editor's top bar stands on the bar (deep) background.
    EXPECT_TRUE(colourNear(testing::colourAt(grab(root()), {400, 20}), Theme::backgroundDeep(), 2));
    EXPECT_EQ(root().content(), RootView::Content::editor);
    auto* editorView = qobject_cast<EditorView*>(root().contentView());
    ASSERT_TRUE(editorView);
    // Compares addresses: the view must work on the very editor that was opened, not on a copy.
    EXPECT_EQ(&editorView->editor(), &first);

    // Another project gets a fresh editor view.
    openProject("Second");
    settle();
    auto* second = qobject_cast<EditorView*>(root().contentView());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->editor().getProject().name, "Second");

    // The create overlay lies above the editor, the toasts above both.
    app->setShowsCreate(true);
    app->showToast("Saved", Toast::Style::success);
    settle();
    ASSERT_TRUE(qobject_cast<CreateOverlay*>(root().createOverlay()));
    // Qt keeps children in stacking order, with later ones drawn on top, so comparing positions in
    // this list checks what covers what.
    const QObjectList& layers = root().children();
    EXPECT_LT(layers.indexOf(root().contentView()), layers.indexOf(root().createOverlay()));
    EXPECT_LT(layers.indexOf(root().createOverlay()), layers.indexOf(root().toastOverlay()));
    const QImage shown = grab(root());
    testing::saveShot(shown, "root-create-over-editor-with-toast");
    // The success symbol is green. Finding its colour inside the pill shows that the toast is
    // really painted over the overlay and not just present in the tree.
    EXPECT_GT(testing::countNear(shown, Theme::green(), 12, pill()), 20);

    app->setShowsCreate(false);
    app->closeEditor();
    settle();
    EXPECT_EQ(root().createOverlay(), nullptr);
    EXPECT_TRUE(qobject_cast<HomeView*>(root().contentView()));
}

TEST_F(RootViewTest, ToastsShowTheirStylesSymbolAndTintAndNoAction) {
    struct Case {
        Toast::Style style;
        const char* symbol;
        QColor tint;
    };
    window();
    for (const Case& c : {Case{Toast::Style::info, "info.circle.fill", Theme::cyan()},
                          Case{Toast::Style::success, "checkmark.circle.fill", Theme::green()},
                          Case{Toast::Style::error, "exclamationmark.triangle.fill", Theme::red()},
                          Case{Toast::Style::ai, "sparkles", Theme::cyan()}}) {
        // Info and ai share the cyan tint, so the symbol is what tells these two apart.
        EXPECT_STREQ(ToastOverlay::symbolFor(c.style), c.symbol);
        // The clock is not moved between rounds, so each toast has to take the place of the one
        // before it.
        app->showToast("Toast with an action", c.style, Toast::Action{"Undo", "undo"});
        settle();
        const QImage shown = grab(root());
        const QRect box = pill();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.top(), 62);
        // The icon starts 16 points inside the pill. Searching this strip alone keeps other parts
        // of the window from adding to the count.
        const QRect icon(box.left() + 16, box.top(), 16, box.height());
        EXPECT_GT(testing::countNear(shown, c.tint, 12, icon), 15) << c.symbol;
        // The message is drawn right of the icon; nothing of the action shows.
        EXPECT_EQ(root().toastOverlay()->findChildren<QAbstractButton*>().size(), 0);
        const double text = QFontMetricsF(Theme::bodyMedium()).horizontalAdvance("Toast with an action");
        // Padding 16, icon 15, gap 10, the text, padding 16. Drawing the action in the pill as
        // well would make it wider than this sum.
        EXPECT_NEAR(root().toastOverlay()->pillRect().width(), 16 + 15 + 10 + text + 16, 0.01);
        if (c.style == Toast::Style::ai) testing::saveShot(shown.copy(box.adjusted(-20, -20, 20, 20)), "toast-ai");
    }
}

TEST_F(RootViewTest, ToastsGoOnTheClockAndLetClicksThrough) {
    openProject();
    // Taken before the toast, because the workspace has cyan of its own. The toast counts as gone
    // when the cyan in its place is back to this amount, not to zero.
    settle();
    // What the workspace itself shows where the pill will be (its side panel's gradients).
    const QImage workspaceShot = grab(root());
    app->showToast("Plain", Toast::Style::info);
    settle();
    ASSERT_TRUE(root().toastOverlay()->shownToast());
    // Kept as a copy, since the overlay no longer has a toast to measure once this one goes.
    const QRect pillArea = pill();
    const int workspaceCyan = testing::countNear(workspaceShot, Theme::cyan(), 12, pillArea);
    const auto cyanUnderPill = [&] { return testing::countNear(grab(root()), Theme::cyan(), 12, pillArea); };

    // A press on the pill reaches the workspace below it.
    const QPoint at = pill().center();
    // childAt() passes over widgets that are transparent for mouse events, so it finds the widget
    // a real click would reach.
    QWidget* below = root().childAt(at);
    ASSERT_TRUE(below);
    EXPECT_FALSE(root().toastOverlay()->isAncestorOf(below));
    struct Presses : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++count;
            // Returning false lets the press go on to its widget; the filter just counts.
            return false;
        }
    } presses;
    below->installEventFilter(&presses);
    testing::click(&root(), at);
    EXPECT_EQ(presses.count, 1);
    below->removeEventFilter(&presses);

    // 3.19 + 0.01 s: a plain toast stays for 3.2 s and goes exactly then.
    advance(3.19);
    EXPECT_TRUE(root().toastOverlay()->shownToast());
    advance(0.01);
    EXPECT_FALSE(root().toastOverlay()->shownToast());
    EXPECT_EQ(cyanUnderPill(), workspaceCyan);

    app->showToast("With action", Toast::Style::info, Toast::Action{"Open", "open"});
    settle();
    // A toast with an action stays longer, 5.99 + 0.01 = 6 s, even though the action is not drawn.
    advance(5.99);
    EXPECT_TRUE(root().toastOverlay()->shownToast());
    advance(0.01);
    EXPECT_FALSE(root().toastOverlay()->shownToast());
}

TEST_F(RootViewTest, ALastingToastStaysUntilItsPillIsClicked) {
    openProject();
    settle();
    LastingToasts::show(*app, "The microphone couldn't start", Toast::Style::error);
    settle();
    // Far beyond the 3.2 s and 6 s of the other toasts, so the clock plainly does not end this
    // one.
    advance(60);
    ASSERT_TRUE(app->getToast());
    ASSERT_TRUE(root().toastOverlay()->shownToast());
    testing::saveShot(grab(root()).copy(pill().adjusted(-20, -20, 20, 20)), "toast-lasting");
    // Beside the pill, clicks still reach the workspace.
    const QPoint beside(pill().left() - 30, pill().center().y());
    QWidget* below = root().childAt(beside);
    ASSERT_TRUE(below);
    // Here the overlay does take clicks, but on the pill alone: 30 points to its left the widget
    // found must be neither the overlay nor one of its children.
    EXPECT_FALSE(root().toastOverlay()->isAncestorOf(below) || below == root().toastOverlay());
    // A click on the pill clears it; the overlay lets clicks through again.
    testing::click(&root(), pill().center());
    settle();
    EXPECT_FALSE(app->getToast());
    advance(1);
    // With the toast gone the pill may be empty and have no useful centre, so a fixed point is
    // tried instead.
    QWidget* after = root().childAt(pill().isEmpty() ? QPoint(400, 75) : pill().center());
    EXPECT_NE(after, root().toastOverlay());
    // A plain toast still goes on the clock.
    app->showToast("Plain", Toast::Style::info);
    settle();
    advance(3.2);
    EXPECT_FALSE(app->getToast());
}

TEST_F(RootViewTest, ATranscriptRequestPresentsItsSheetUntilEitherEnds) {
    window();
    // The random id names nothing made in this test, yet the sheet must open and no toast may
    // appear.
    app->setTranscriptRequest(TranscriptRequest{Uuid::random(), TranscriptRequest::Source::timeline()});
    settle();
    QDialog* sheet = root().sheets()->transcriptSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Window modal blocks the main window under the sheet, not the other windows of the program.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(780, 660));
    EXPECT_FALSE(app->getToast());
    // Closing the sheet ends the request; clearing the request closes the sheet.
    sheet->reject();
    settle();
    EXPECT_FALSE(app->getTranscriptRequest());
    // The second round goes the other way: the app drops the request, and the sheet has to follow.
    app->setTranscriptRequest(TranscriptRequest{Uuid::random(), TranscriptRequest::Source::timeline()});
    settle();
    ASSERT_TRUE(root().sheets()->transcriptSheet());
    app->setTranscriptRequest(std::nullopt);
    settle();
    EXPECT_FALSE(root().sheets()->transcriptSheet());
}

TEST_F(RootViewTest, ACarouselRequestPresentsItsSheetUntilEitherEnds) {
    window();
    app->setCarouselRequest(CarouselRequest{Uuid::random(), "A subject", std::nullopt});
    settle();
    QDialog* sheet = root().sheets()->carouselSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(1010, 690));
    EXPECT_FALSE(app->getToast());
    // Escape closes it and ends the request; clearing the request closes it.
    testing::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(app->getCarouselRequest());
    EXPECT_FALSE(root().sheets()->carouselSheet());
    // An empty subject is accepted as well; the sheet opens all the same.
    app->setCarouselRequest(CarouselRequest{Uuid::random(), {}, std::nullopt});
    settle();
    ASSERT_TRUE(root().sheets()->carouselSheet());
    app->setCarouselRequest(std::nullopt);
    settle();
    EXPECT_FALSE(root().sheets()->carouselSheet());
}

TEST(MainWindowPlace, StoredPlacesAreReadBackAndKeptOnAScreen) {
    struct Parse {
        std::string text;
        std::optional<QRect> frame;
    };
    // The text must be exactly four whole numbers, x, y, width and height; blanks around them do
    // no harm and x and y may be negative. Three or five numbers, fractions, letters and sides of
    // 0 or less give nothing. So do places that do not fit the range of int: 2000000000 +
    // 2000000000 is above its largest value, 2147483647.
    const Parse parses[] = {
        {"10 20 1300 800", QRect(10, 20, 1300, 800)},
        {" -40 -5 1480 920 ", QRect(-40, -5, 1480, 920)},
        {"", std::nullopt},
        {"10 20 1300", std::nullopt},
        {"10 20 1300 800 7", std::nullopt},
        {"10 20 0 800", std::nullopt},
        {"10 20 -3 800", std::nullopt},
        {"a b c d", std::nullopt},
        {"10.5 20 1300 800", std::nullopt},
        {"2000000000 0 2000000000 800", std::nullopt},
        {"0 -2147483648 1300 800", std::nullopt},
    };
    for (const Parse& p : parses) EXPECT_EQ(MainWindow::parseFrame(p.text), p.frame) << p.text;
    EXPECT_EQ(MainWindow::frameText(QRect(-40, 5, 1300, 800)), "-40 5 1300 800");
    EXPECT_EQ(MainWindow::parseFrame(MainWindow::frameText(QRect(3, 4, 1200, 730))),
              QRect(3, 4, 1200, 730));

    const std::vector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // The default 1480 × 920 in the middle of the first screen: (1920 - 1480) / 2 = 220 and (1080
    // - 920) / 2 = 80.
    const QRect centred(220, 80, 1480, 920);
    struct Place {
        std::optional<QRect> stored;
        std::optional<QRect> placed;
    };
    // A place is kept unchanged, even partly off the screen, as long as enough of it shows: at
    // (1700, 900) the first screen still holds 220 × 180 points of it. With too little in view, 10
    // points across or 20 down, the stored size is dropped too and the default takes over. A size
    // under the minimum grows from the same top left corner.
    const Place places[] = {
        {std::nullopt, std::nullopt},                                      // the first run
        {QRect(100, 50, 1300, 800), QRect(100, 50, 1300, 800)},            // as it was
        {QRect(2000, 100, 1200, 900), QRect(2000, 100, 1200, 900)},        // on the second screen
        {QRect(100, 50, 600, 400), QRect(100, 50, 1180, 720)},             // never below the minimum
        {QRect(1700, 900, 1300, 800), QRect(1700, 900, 1300, 800)},        // enough of it shows
        {QRect(5000, 3000, 1300, 800), centred},                           // off every screen
        {QRect(-1290, 100, 1300, 800), centred},                           // a sliver of 10 points
        {QRect(100, 1060, 1300, 800), centred},                            // 20 points high
    };
    for (const Place& p : places) {
        EXPECT_EQ(MainWindow::placeFor(p.stored, screens), p.placed)
            << (p.stored ? MainWindow::frameText(*p.stored) : std::string("none"));
    }
    // With no screens there is nothing to centre on, so the result is the default size at the
    // origin.
    EXPECT_EQ(MainWindow::placeFor(QRect(5000, 0, 1300, 800), {}), QRect(QPoint(0, 0), MainWindow::defaultSize));
}

TEST_F(RootViewTest, TheWindowComesBackWhereItWasAfterARestart) {
    MainWindow& first = window();
    const QRect screen = first.screen()->availableGeometry();
    const QRect place(screen.left() + 30, screen.top() + 20, 1200, 760);
    first.setGeometry(place);
    settle();
    first.close();
    settle();
    // Closing the window is what stores its place. It is compared with the geometry the window
    // itself reports.
    EXPECT_EQ(MainWindow::parseFrame(settings->mainWindowFrame()), first.geometry());

    // The next run reads the place from the same settings.
    std::unique_ptr<MainWindow> second = makeMainWindow(*app);
    EXPECT_EQ(second->geometry(), first.geometry());
    EXPECT_EQ(second->size(), QSize(1200, 760));

    // A place on a screen no longer there gives the default size in the middle.
    settings->setMainWindowFrame("40000 40000 1300 800");
    std::unique_ptr<MainWindow> third = makeMainWindow(*app);
    QRect middle(QPoint(0, 0), MainWindow::defaultSize);
    // Built with QRect's own centring, so that the rounding of odd sizes matches QRect's.
    middle.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(third->geometry(), middle);
}

TEST_F(RootViewTest, TheWindowIsPelmoraWithItsMenuAndSizes) {
    MainWindow& w = window();
    EXPECT_EQ(w.windowTitle(), "Pelmora");
    EXPECT_EQ(w.size(), QSize(1480, 920));
    EXPECT_EQ(w.minimumSize(), QSize(1180, 720));
    // Qt holds resize() to the minimum size, so 800 × 500 becomes 1180 × 720.
    w.resize(800, 500);
    EXPECT_EQ(w.size(), QSize(1180, 720));
    const QList<QAction*> menus = w.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.first()->text(), "Pelmora");
    EXPECT_EQ(w.quitAction()->text(), "Quit Pelmora");
    EXPECT_EQ(w.quitAction()->shortcut(), QKeySequence("Ctrl+Q"));
    // Back to the default, so that the saved picture shows the usual size and not the minimum.
    w.resize(MainWindow::defaultSize);
    settle();
    testing::saveShot(grab(w), "window-home-empty");
}

}  // namespace
}  // namespace pelmora

// Screens that once went wrong, as a person sees them: pelmora on a virtual X display worked
// with real X input (xdotool), each screen grabbed to a PNG (kept in build/ui-shots/): a text
// pasted on a white page and the font menu opened over it, the full-screen preview while
// paused, and the window at its smallest size in both workspaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <QAbstractButton>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/SavedProjectOnXvfb.h"
#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "storage/JsonCoders.h"
#include "support/EventLoopWait.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiProbes.h"
#include "support/ui/UiTest.h"
#include "ui/design/ContextToolbar.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignDock.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PageView.h"
#include "ui/design/PagesBar.h"
#include "ui/image/SelectionActionsBar.h"
#include "ui/kit/Theme.h"
#include "ui/montage/AnimateSheet.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/montage/inspector/ProjectInspector.h"
#include "ui/prompt/PromptOptionsButton.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace windowshots {

// The project saved as the application saves it, its card on the home screen one colour.
void saveWithCard(const std::filesystem::path& home, const Project& project, QColor card) {
    const auto folder = home / "Projects";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (project.id.toString() + ".json"), std::ios::binary)
        << MediaLibrary::makeEncoder().encode(project);
    QImage picture(216, 270, QImage::Format_RGB32);
    picture.fill(card);
    ASSERT_TRUE(picture.save(
        QString::fromStdString((folder / (project.id.toString() + ".jpg")).string()), "JPEG", 90));
}

// Starts pelmora (on the run's display, already up), waits for the project's card on the home
// screen, opens it with a click and waits until the editor's bar runs along the top.
::testing::AssertionResult openFromHome(testing::DesktopRun& run, QColor card) {
    if (!run.launch()) return ::testing::AssertionFailure() << run.error();
    const QRect cardBox = run.openCard({card, 24, QRect(0, 0, 1480, 920), {61, 61}});
    if (cardBox.isEmpty())
        return ::testing::AssertionFailure() << "no card on the home screen, or no click";
    const QRect barStrip(300, 30, 600, 20);
    const bool editor = run.waitFor([&](const QImage& shot) {
        return testing::countNear(shot, Theme::backgroundDeep(), 3, barStrip) > 600 * 20 / 2;
    });
    if (!editor) return ::testing::AssertionFailure() << "the editor did not open";
    return ::testing::AssertionSuccess();
}

Clip reelClip(double start, double duration, RGBA colour) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = "Colour";
    clip.layer.content = LayerContent::color(Fill::color(colour));
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    return clip;
}

// A story montage of two coloured clips.
Project makeReel() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Reel");
    project.workspace = Workspace::montage;
    Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
    main.clips.push_back(reelClip(0, 4, {0.2, 0.7, 0.35, 1}));
    main.clips.push_back(reelClip(4, 4, {0.2, 0.45, 0.9, 1}));
    return project;
}

// The first clip's colour on the screen.
QColor reelGreen() {
    return QColor(51, 179, 89);
}

}  // namespace windowshots

namespace {

using namespace windowshots;

// Owns the X clipboard for the test below: a child of this program on the virtual display.
TEST(ClipboardOwnerOnXvfb, Child) {
    const QByteArray text = qgetenv("PELMORA_XVFB_CLIPBOARD");
    if (text.isEmpty()) GTEST_SKIP() << "runs under the screenshot test of pasted text";
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
    for (int i = 0; i < 900; ++i) QTest::qWait(100);
}

TEST(WindowScreenshot, TextPastedOnAWhitePageAndTheFontMenu) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const QColor card(250, 140, 20);
    // A new design's page is white.
    CanvasFormat format{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false};
    saveWithCard(run.home(), Project::create(format, "White page"), card);
    ASSERT_TRUE(run.startDisplay()) << run.error();
    testing::XvfbSession& display = run.display();

    // The children of this program run the one test they are started for.
    QProcessEnvironment owner = run.environment();
    owner.insert("PELMORA_XVFB_CLIPBOARD", "Summer sale");
    QProcess& clipboard = display.start(QCoreApplication::applicationFilePath(),
                                        {"--gtest_filter=ClipboardOwnerOnXvfb.Child"}, owner);
    ASSERT_TRUE(clipboard.waitForStarted(10000));
    ASSERT_TRUE(openFromHome(run, card));

    // The page: the white area in the middle of the canvas.
    QImage screen = display.grabScreen();
    // Below the menu bar and the editor's bar (with its light Export button).
    const QRect page = testing::boundsNear(screen, Qt::white, 2, QRect(0, 80, 1480, 840));
    ASSERT_GT(page.width(), 300);
    ASSERT_GT(page.height(), 300);
    const QColor ink = QColor::fromRgbF(float(ProjectEditor::darkTextInk.r),
                                        float(ProjectEditor::darkTextInk.g),
                                        float(ProjectEditor::darkTextInk.b));
    const QRect middle = page.adjusted(page.width() / 8, page.height() / 3, -page.width() / 8,
                                       -page.height() / 3);
    bool pasted = false;
    for (int attempt = 0; attempt < 5 && !pasted; ++attempt) {
        testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(page.center()) + " key ctrl+v");
        pasted = testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() && testing::countNear(screen, ink, 40, middle) > 300;
            },
            std::chrono::seconds(8));
    }
    run.waitForStill();  // the context toolbar slides in
    screen = run.screen;
    testing::saveShot(screen, "xvfb-new-text-on-white-page");
    ASSERT_TRUE(pasted) << "no dark text in the middle of the white page";
    // Nothing white-on-white: the text's ink stands out from the page.
    EXPECT_GT(testing::countNear(screen, ink, 40, middle), 300);

    // The font menu: the first control of the context toolbar over the canvas, whose title is
    // the leftmost light text in the bar's strip above the page (10 points below the canvas'
    // top, under the menu bar and the editor's bar).
    const QRect barStrip(page.center().x() - 480, 100, 960, 26);
    const QRect light = testing::boundsNear(screen, Theme::textPrimary(), 60, barStrip);
    ASSERT_FALSE(light.isEmpty()) << "no context toolbar over the canvas";
    const QPoint fontButton(light.left() + 12, barStrip.center().y());
    // The menu is drawn on the panel colour (beyond the workspace's own panel surfaces).
    const int surfaces = testing::countNear(display.grabScreen(), Theme::panel(), 4);
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove " + testing::xdotoolPoint(fontButton) + " click 1"));
    const QRect screenArea(0, 0, 1600, 1000);
    const bool opened = testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, Theme::panel(), 4) > surfaces + 150 * 300;
        },
        std::chrono::seconds(10));
    testing::saveShot(screen, "xvfb-font-menu");
    ASSERT_TRUE(opened) << "the font menu did not open";
    // One column within the screen: below the editor's bar the menu's colour lies in one
    // narrow column at the button, none further right (no columns running off the screen).
    // Right of the workspace's side panel, whose surface has the panel colour too.
    const int besidePanel = 8 + 68 + 8 + 330 + 8;
    // Above the pages bar, whose surface has it too.
    const QRect column = testing::boundsNear(
        screen, Theme::panel(), 4, QRect(besidePanel, 140, screenArea.width() - besidePanel, 690));
    EXPECT_LT(column.width(), 320);
    EXPECT_NEAR(column.left(), light.left(), 120);
    EXPECT_LT(testing::countNear(screen, Theme::panel(), 4,
                                 QRect(column.right() + 20, 140, 1600 - column.right() - 20, 690)),
              50);
    testing::sendXInput(display.display(), "key Escape");
}

// "Open File…" by its key, Ctrl+O: its panel opens, closes with Escape, and the key opens it
// again (the keys came back to the window when the panel closed).
TEST(WindowScreenshot, TheOpenFileKeyOpensItsPanelAgainAndAgain) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& app = run.app();
    testing::XvfbSession& display = run.display();
    const auto panelShown = [&] {
        return testing::sendXInput(display.display(), "search --onlyvisible --name '^Open$'");
    };
    // The home screen is up once the window is.
    // A busy machine may take long to bring up the sanitized program beside other displays.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return testing::sendXInput(display.display(), "search --onlyvisible --name '^Pelmora$'"); },
        std::chrono::seconds(180)));
    run.waitForHome();
    run.waitForStill();
    // Without a window manager the window has the keys once it is clicked; after that no
    // click again: each closing panel must hand them back. A busy machine may still be
    // building the home screen when the first click lands, so the first round may click again;
    // later rounds only press the key (again, if a slow machine is still drawing).
    for (int round = 0; round < 3; ++round) {
        bool shown = false;
        for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
            if (round == 0) {
                ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove 700 500 click 1"));
                run.waitForStill();
            }
            testing::sendXInput(display.display(), "mousemove 700 500 key ctrl+o");
            shown = testing::runEventsUntil(panelShown, std::chrono::seconds(8));
        }
        ASSERT_TRUE(shown) << round;
        if (round == 0) testing::saveShot(display.grabScreen(), "xvfb-open-panel");
        // Escape with the pointer over the panel (centred on the window) until it closes.
        bool closed = false;
        for (int attempt = 0; attempt < 4 && !closed; ++attempt) {
            testing::sendXInput(display.display(), "mousemove 740 460 key Escape");
            closed = testing::runEventsUntil([&] { return !panelShown(); }, std::chrono::seconds(4));
        }
        ASSERT_TRUE(closed) << round;
    }
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST(WindowScreenshot, TheFullPreviewWhilePausedShowsTheFrame) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const QColor card(250, 140, 20);
    saveWithCard(run.home(), makeReel(), card);
    ASSERT_TRUE(run.startDisplay()) << run.error();
    testing::XvfbSession& display = run.display();
    ASSERT_TRUE(openFromHome(run, card));
    // The preview shows the first clip's green.
    QImage screen;
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() && testing::countNear(screen, reelGreen(), 12) > 20000;
        },
        std::chrono::seconds(60)));

    // F11, paused: the frame on black fills the window, no editor around it.
    const QRect window(0, 0, MainWindow::defaultSize.width(), MainWindow::defaultSize.height());
    const auto fullPreview = [&](const QImage& shot) {
        const QRect green = testing::boundsNear(shot, reelGreen(), 12, window);
        // The frame stands in the middle, taller than most of the window.
        return green.height() > window.height() * 0.7 &&
               std::abs(green.center().x() - window.center().x()) < 4 &&
               // Beside the picture, where the editor's bar, dock and panels were: black.
               testing::countNear(shot, Qt::black, 2, QRect(0, 26, 480, 700)) > 480 * 700 * 0.95;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        testing::sendXInput(display.display(), "mousemove 740 300 key F11");
        shown = testing::runEventsUntil(
            [&] {
                screen = display.grabScreen();
                return !screen.isNull() && fullPreview(screen);
            },
            std::chrono::seconds(10));
    }
    // Whatever the fade left, the picture stays right once it is still.
    run.waitForStill();
    screen = run.screen;
    testing::saveShot(screen, "xvfb-full-preview-paused");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(fullPreview(screen));
    // Not playing: the playhead's time reads the start.
    EXPECT_GT(testing::countNear(screen, reelGreen(), 12, window), 200000);
}

TEST(WindowScreenshot, TheSmallestWindowInBothWorkspaces) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    const QColor card(250, 140, 20);
    saveWithCard(run.home(), makeReel(), card);
    ASSERT_TRUE(run.startDisplay()) << run.error();
    testing::XvfbSession& display = run.display();
    ASSERT_TRUE(openFromHome(run, card));

    const QSize smallest = MainWindow::smallestSize;
    ASSERT_TRUE(testing::sendXInput(display.display(),
                          "search --onlyvisible --name '^Pelmora$' windowsize %@ " +
                              std::to_string(smallest.width()) + " " +
                              std::to_string(smallest.height())));
    QImage screen;
    // The window ends where the smallest size does: beyond it lies the bare (black) screen.
    const auto shrunk = [&] {
        screen = display.grabScreen();
        return !screen.isNull() &&
               testing::countNear(screen, Qt::black, 0,
                                  QRect(smallest.width() + 2, 0, 1600 - smallest.width() - 2, 1000)) >
                   (1600 - smallest.width() - 2) * 1000 * 0.99 &&
               testing::countNear(screen, reelGreen(), 12, QRect(QPoint(0, 0), smallest)) > 5000;
    };
    ASSERT_TRUE(testing::runEventsUntil(shrunk, std::chrono::seconds(30)));
    run.waitForStill(QRect(QPoint(0, 0), smallest));
    screen = run.screen;
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-smallest-montage");

    // The design workspace (Ctrl+1), the story's black page. A click on the bar's empty middle
    // first: without a window manager the resize leaves the keys nowhere.
    ASSERT_TRUE(testing::sendXInput(display.display(), "mousemove 420 47 click 1 sleep 0.5 key ctrl+1"));
    ASSERT_TRUE(testing::runEventsUntil(
        [&] {
            screen = display.grabScreen();
            return !screen.isNull() &&
                   testing::countNear(screen, reelGreen(), 12, QRect(QPoint(0, 0), smallest)) < 1000;
        },
        std::chrono::seconds(20)));
    run.waitForStill(QRect(QPoint(0, 0), smallest));
    screen = run.screen;
    testing::saveShot(screen.copy(QRect(QPoint(0, 0), smallest)), "xvfb-smallest-design");
}

}  // namespace
}  // namespace pelmora

// The window at the smallest, the default and a large size, as a desktop shows it: the real
// pelmora on a virtual X display under a window manager (openbox), once per size. In design the
// Pro column, a pixel selection on the picture and a side panel are opened with real input; in
// the montage the Animate sheet over a clip in the inspector. The bars' places are read from the
// same window laid out in this process at the same size, where they must keep inside the canvas
// and clear of each other with no title cut; the screens are grabbed to PNGs (build/ui-shots/)
// and must show the page whole, without scroll bars.
namespace pelmora {
namespace windowsizes {
namespace {

namespace fs = std::filesystem;

const QColor kPageTeal(20, 150, 140);

// Scrolls the home screen's page to its end.
void scrollHomeToEnd(MainWindow& window) {
    auto* grid = window.findChild<ProjectGrid*>();
    if (!grid) return;
    for (QWidget* up = grid->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            break;
        }
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

QRect boxInWindow(QWidget* widget, QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// What the run on the display needs from the window laid out here at the same size.
struct Places {
    QPoint picture;      // the picture's middle
    QPoint selectMenu;   // the menu bar's "Select"
    QPoint textPanel;    // the dock's "Text"
    QPoint animate;      // the timeline's "Animate"
    QRect page;          // the page in design, Pro column open
    QRect selectedPage;  // the page then with the picture's pixels selected and the Text panel
    std::vector<QRect> bars;  // the bars floating over the canvas then, the prompt bar too
};

class WindowSizesOnXvfb : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    void saveProject() {
        QImage white(600, 600, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        white.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "White", "png",
            AssetOrigin::imported(), {});
        ASSERT_TRUE(asset);
        Project project = Project::create(
            CanvasFormat{"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false}, "Sizes");
        Design& page = project.designs.mutableAt(0);
        page.background = Fill::color(RGBA{20 / 255.0, 150 / 255.0, 140 / 255.0, 1});
        ImageContent content;
        content.assetID = asset->id;
        const Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content),
                                                            {{140, 200}, {800, 800}});
        TextStyle style;
        style.size = 90;
        const Layer title = ProjectEditor::makePlainLayer(
            "Title", LayerContent::text(TextContent{"Summer sale", style}), {{140, 1060}, {800, 160}});
        page.layers = {picture, title};
        pictureID = picture.id;
        titleID = title.id;
        Design second = page;
        second.id = Uuid::random();
        project.designs.push_back(second);
        // A clip on the main track for the montage.
        Clip clip;
        clip.start = 0;
        clip.duration = 4;
        clip.layer.name = "Colour";
        clip.layer.content = LayerContent::color(Fill::color(RGBA{0.9, 0.5, 0.1, 1}));
        clip.layer.frame = {{0, 0}, {1080, 1350}};
        clipID = clip.id;
        Track& main = project.timeline.tracks.mutableAt(project.timeline.findMainTrackIndex());
        main.clips.push_back(clip);
        QImage thumbnail(216, 270, QImage::Format_RGB32);
        thumbnail.fill(kPageTeal);
        ASSERT_TRUE(app->getProjects().save(project, thumbnail));
        projectID = project.id;
        testing::drainBackgroundWork();
    }

    // Lays the window out at `size` with the project open as the run on the display will
    // have it, checks the bars, and answers where to click.
    Places layOut(QSize size) {
        Places places;
        MainWindow& window = mainWindow();
        window.resize(size);
        settle();
        app->openEditor(*app->getProjects().load(projectID));
        settle();
        ProjectEditor& ed = editor();
        ed.setShowsPro(true);
        settle();
        auto* pageView = window.findChild<PageView*>();
        EXPECT_TRUE(pageView);
        if (!pageView) return places;
        const auto toWindow = [&](double x, double y) {
            return pageView->mapTo(&window, pageView->toView(Point{x * pageView->zoom(), y * pageView->zoom()})
                                                .toPoint());
        };
        places.picture = toWindow(540, 600);
        places.page = QRect(toWindow(0, 0), toWindow(1080, 1350));
        for (QAction* action : window.findChild<QMenuBar*>()->actions())
            if (action->text().remove('&') == "Select") {
                auto* bar = window.findChild<QMenuBar*>();
                places.selectMenu = bar->mapTo(&window, bar->actionGeometry(action).center());
            }
        QWidget* textDock = window.findChild<DesignDock*>()->findChild<QWidget*>("dock-text");
        EXPECT_TRUE(textDock);
        if (textDock) places.textPanel = textDock->mapTo(&window, textDock->rect().center());

        // Picture selected, all of its pixels, the text panel: the bars as the display will
        // show them.
        ed.setSelection({pictureID});
        QImage mask(600, 600, QImage::Format_Grayscale8);
        mask.fill(255);
        ed.setSelectionMask(mask, pictureID, SelectionMode::replace);
        ed.setPanel(DesignPanel::text);
        settle();
        settle();
        checkBars(window, size);
        // The page fitted again clear of the selection's bar.
        places.selectedPage = QRect(toWindow(0, 0), toWindow(1080, 1350));
        for (QWidget* bar : window.findChild<DesignWorkspace*>()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (bar->isVisible() && (qobject_cast<ContextToolbar*>(bar) || qobject_cast<SelectionActionsBar*>(bar) ||
                                     qobject_cast<PagesBar*>(bar) || bar == window.findChild<DesignWorkspace*>()->promptBar()))
                places.bars.push_back(boxInWindow(bar, &window));
        ed.setSelection({titleID});
        settle();
        checkBars(window, size);
        testing::saveShot(grab(window), "window-sizes-offscreen-design-" + sizeName(size));

        ed.setPanel(std::nullopt);
        ed.setSelection({});
        ed.setShowsPro(false);
        ed.setWorkspace(Workspace::montage);
        settle();
        auto* montage = window.findChild<MontageWorkspace*>();
        EXPECT_TRUE(montage);
        if (!montage) return places;
        for (QAbstractButton* button : montage->findChildren<QAbstractButton*>())
            if (button->isVisible() && (button->text() == "Animate" || button->accessibleName() == "Animate"))
                places.animate = button->mapTo(&window, button->rect().center());
        EXPECT_FALSE(places.animate.isNull());
        ed.setSelectedClips({clipID});
        ed.setShowsAnimate(true);
        settle();
        settle();
        checkAnimate(window);
        testing::saveShot(grab(window), "window-sizes-offscreen-montage-" + sizeName(size));
        ed.setShowsAnimate(false);
        ed.setSelectedClips({});
        settle();
        checkProjectInspector(window, size);
        ed.setWorkspace(Workspace::design);
        settle();
        app->closeEditor();
        settle();
        testing::drainBackgroundWork();
        return places;
    }

    static std::string sizeName(QSize size) {
        return std::to_string(size.width()) + "x" + std::to_string(size.height());
    }

    // The floating bars inside the canvas, clear of each other, no control squeezed; the page
    // whole, without scroll bars.
    void checkBars(MainWindow& window, QSize size) {
        SCOPED_TRACE(sizeName(size));
        auto* workspace = window.findChild<DesignWorkspace*>();
        ASSERT_TRUE(workspace);
        const QRect area = boxInWindow(workspace->canvas(), &window);
        std::vector<std::pair<std::string, QWidget*>> bars;
        if (auto* toolbar = workspace->findChild<ContextToolbar*>(); toolbar && toolbar->isVisible())
            bars.emplace_back("context toolbar", toolbar);
        if (auto* selection = workspace->findChild<SelectionActionsBar*>(); selection && selection->isVisible())
            bars.emplace_back("selection bar", selection);
        bars.emplace_back("pages bar", workspace->pagesBar());
        if (QWidget* prompt = workspace->promptBar(); prompt && prompt->isVisible())
            bars.emplace_back("prompt bar", prompt);
        EXPECT_EQ(bars.size(), 4u);
        // The prompt bar's summary of its options (the model) whole.
        if (auto* options = workspace->findChild<PromptOptionsButton*>(); options && options->isVisible()) {
            EXPECT_GE(options->width(), options->sizeHint().width()) << options->text().toStdString();
        }
        // The fitted page whole in the free area: under none of the bars.
        if (auto* pageView = window.findChild<PageView*>()) {
            const double zoom = pageView->zoom();
            const QSizeF size = {1080 * zoom, 1350 * zoom};
            const QRect page(pageView->mapTo(&window, pageView->toView(Point{0, 0}).toPoint()), size.toSize());
            EXPECT_TRUE(area.contains(page));
            for (const auto& [name, bar] : bars)
                EXPECT_FALSE(page.intersects(boxInWindow(bar, &window))) << "the page under the " << name;
        }
        for (const auto& [name, bar] : bars) {
            const QRect box = boxInWindow(bar, &window);
            EXPECT_TRUE(area.contains(box)) << name;
            for (const auto& [otherName, other] : bars)
                if (other != bar) {
                    EXPECT_FALSE(box.intersects(boxInWindow(other, &window))) << name << " / " << otherName;
                }
            std::vector<QRect> controls;
            for (auto* control : bar->findChildren<QAbstractButton*>()) {
                if (!control->isVisibleTo(bar)) continue;
                // The pages bar's thumbnails scroll within their strip.
                bool scrolled = false;
                for (QWidget* up = control->parentWidget(); up && up != bar; up = up->parentWidget())
                    scrolled |= qobject_cast<QScrollArea*>(up) != nullptr;
                if (scrolled) continue;
                if (!control->text().isEmpty()) {
                    EXPECT_GE(control->width(), control->sizeHint().width())
                        << name << ": " << control->accessibleName().toStdString();
                }
                const QRect at = boxInWindow(control, &window);
                EXPECT_TRUE(box.contains(at)) << name << ": " << control->accessibleName().toStdString();
                for (const QRect& other : controls)
                    EXPECT_FALSE(at.intersects(other)) << name << ": " << control->accessibleName().toStdString();
                controls.push_back(at);
            }
        }
        QScrollArea* scroll = workspace->canvas()->scrollArea();
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    }

    // The sheet's cards above its direction field, each tall enough for its blurb.
    void checkAnimate(MainWindow& window) {
        auto* sheet = window.findChild<AnimateSheet*>();
        ASSERT_TRUE(sheet && sheet->isVisible());
        QWidget* direction = sheet->findChild<QWidget*>("animateDirection");
        ASSERT_TRUE(direction);
        const QRect field = boxInWindow(direction, &window);
        for (auto* card : sheet->findChildren<MotionStyleCard*>()) {
            const QRect box = boxInWindow(card, &window);
            EXPECT_LE(box.bottom(), field.top()) << card->text().toStdString();
            EXPECT_GE(card->height(), card->sizeHint().height()) << card->text().toStdString();
        }
    }

    // The project inspector's tip whole inside its panel, none of its lines cut.
    void checkProjectInspector(MainWindow& window, QSize size) {
        SCOPED_TRACE(sizeName(size));
        auto* inspector = window.findChild<ProjectInspector*>();
        ASSERT_TRUE(inspector && inspector->isVisible());
        QLabel* tip = inspector->tipLabel();
        EXPECT_EQ(tip->text(), QString::fromUtf8(ProjectInspector::tip));
        EXPECT_GE(tip->height(), tip->heightForWidth(tip->width()));
        QWidget* seen = inspector->scrollArea()->viewport();
        const QRect shown = boxInWindow(seen, &window);
        // At the smallest size the column scrolls (the wheel reaches the tip).
        const QRect at = boxInWindow(tip, &window);
        if (size != MainWindow::smallestSize) {
            EXPECT_TRUE(shown.contains(at)) << at.bottom() << " past " << shown.bottom();
        }
    }

    Uuid projectID, pictureID, titleID, clipID;
};

// The same windows laid out off screen, without the display: the bars, the page and the
// inspector checked in every run of the tests.
class WindowSizesLaidOut : public WindowSizesOnXvfb {};

TEST_F(WindowSizesLaidOut, TheBarsThePageAndTheInspectorAtEachSize) {
    saveProject();
    for (const QSize size : {MainWindow::smallestSize, MainWindow::defaultSize, QSize(1920, 1200)}) {
        SCOPED_TRACE(sizeName(size));
        layOut(size);
    }
}

TEST_F(WindowSizesOnXvfb, DesignWithProAndAPanelAndTheMontageWithAnimateAtEachSize) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs openbox";
    if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xwininfo";
    saveProject();
    for (const QSize size : {MainWindow::smallestSize, MainWindow::defaultSize, QSize(1920, 1200)}) {
        SCOPED_TRACE(sizeName(size));
        const Places places = layOut(size);
        // The home at its end, as the run on the display will scroll it: in a short window the
        // projects lie below the templates.
        scrollHomeToEnd(mainWindow());
        const std::optional<QPoint> card = testing::findSavedProjectCard(*app, mainWindow());
        ASSERT_TRUE(card) << "the saved project's card is not in sight";

        const fs::path runFolder = scratch / ("run-" + sizeName(size));
        fs::create_directories(runFolder);
        testing::DesktopRun run(runFolder, {.preparedHome = MediaLibrary::storageRoot(),
                                            .screen = size + QSize(40, 60),
                                            .window = size,
                                            .windowManager = true});
        ASSERT_TRUE(run.start()) << run.error();
        const QString x = run.x();
        QProcess& pelmora = run.app();
        QImage& screen = run.screen;
        const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
            return run.waitUntil(seen, std::chrono::seconds(seconds));
        };
        const std::optional<QRect> window = run.waitForWindow();
        ASSERT_TRUE(window) << testing::saveShot(screen, "window-sizes-no-window-" + sizeName(size)).string();
        const QPoint origin = window->topLeft();
        auto click = [&](QPoint at) { return run.click(origin + at); };
        // The wheel over the home until its end (past the end it does nothing, so a home still
        // filling in is scrolled again), the project's card then in sight.
        const QPoint homeMiddle = origin + QPoint(size.width() / 2, size.height() * 2 / 3);
        const auto scrollToEnd = [&] {
            return run.send("mousemove " + testing::xdotoolPoint(homeMiddle) +
                            " click --repeat 40 --delay 15 5");
        };
        bool cardShown = false;
        for (int attempt = 0; attempt < 12 && !cardShown; ++attempt) {
            run.waitForStill(*window);
            ASSERT_TRUE(scrollToEnd());
            cardShown = waitFor([&] { return testing::countNear(screen, kPageTeal, 30, *window) > 5000; }, 5);
        }
        ASSERT_TRUE(cardShown) << testing::saveShot(screen, "window-sizes-no-home-" + sizeName(size)).string();
        // Once more at the end, the home then still.
        run.waitForStill(*window);
        ASSERT_TRUE(scrollToEnd());
        run.waitForStill(*window);
        ASSERT_TRUE(click(*card));
        const QRect page = places.page.translated(origin);
        ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Qt::white, 2, page) > 20000; }, 60))
            << testing::saveShot(screen, "window-sizes-no-editor-" + sizeName(size)).string();
        // Ctrl+P, the picture, Select › All Pixels, the Text panel.
        // Each step waits for what it shows: the column, the picture's handles, the menu, the
        // ants (which keep moving), the panel.
        run.waitForStill(*window);
        ASSERT_TRUE(testing::sendXInput(x, "key ctrl+p"));
        run.waitForChange(*window, std::chrono::seconds(10));
        ASSERT_TRUE(click(places.picture));
        run.waitForChange(*window, std::chrono::seconds(10));
        const int windows = run.shownWindows();
        ASSERT_TRUE(click(places.selectMenu));
        ASSERT_TRUE(run.waitForMoreWindows(windows)) << "no Select menu";
        ASSERT_TRUE(testing::sendXInput(x, "key Down key Return"));
        ASSERT_TRUE(testing::runEventsUntil([&] { return run.shownWindows() <= windows; },
                                            std::chrono::seconds(20)));
        const QRect beforePage(window->left(), window->top(),
                               std::max(10, page.left() - 4 - window->left()), window->height());
        run.grab();
        ASSERT_TRUE(click(places.textPanel));
        run.waitForChange(beforePage, std::chrono::seconds(20));
        testing::saveShot(screen.copy(*window), "window-sizes-design-" + sizeName(size));
        // The page whole where the window laid out here has it, clear of the floating bars: its
        // four corners' insides teal, not a bar, a scroll bar or the stage.
        const QRect selectedPage = places.selectedPage.translated(origin);
        for (const QPoint corner : {selectedPage.topLeft() + QPoint(6, 6), selectedPage.topRight() + QPoint(-6, 6),
                                    selectedPage.bottomLeft() + QPoint(6, -6),
                                    selectedPage.bottomRight() + QPoint(-6, -6)}) {
            EXPECT_FALSE(std::any_of(places.bars.begin(), places.bars.end(),
                                     [&](const QRect& bar) { return bar.translated(origin).contains(corner); }));
            EXPECT_TRUE(testing::colourNear(screen.pixelColor(corner), kPageTeal, 30))
                << corner.x() << "," << corner.y();
        }

        // The montage with the Animate sheet.
        ASSERT_TRUE(testing::sendXInput(x, "key ctrl+2"));
        // The design's ants keep moving until the montage takes their place.
        run.waitForChange(*window, std::chrono::seconds(20));
        run.waitForStill(*window, std::chrono::milliseconds(400), std::chrono::seconds(20));
        ASSERT_TRUE(click(places.animate));
        run.waitForChange(*window, std::chrono::seconds(20));
        testing::saveShot(screen.copy(*window), "window-sizes-montage-" + sizeName(size));
        ASSERT_TRUE(testing::sendXInput(x, "key Escape"));
        run.waitForChange(*window, std::chrono::seconds(10));
        EXPECT_EQ(pelmora.state(), QProcess::Running);
        // Quitting: nothing left to save keeps the window up long.
        QElapsedTimer quitting;
        quitting.start();
        ASSERT_TRUE(testing::sendXInput(x, "key ctrl+q"));
        EXPECT_TRUE(testing::runEventsUntil([&] { return pelmora.state() == QProcess::NotRunning; },
                                            std::chrono::seconds(30)));
        std::cout << "quit at " << sizeName(size) << " took " << quitting.elapsed() << " ms\n";
    }
}

}  // namespace
}  // namespace windowsizes
}  // namespace pelmora

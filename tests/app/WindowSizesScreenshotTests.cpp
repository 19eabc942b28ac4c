// The window at the smallest, the default and a large size, as a desktop shows it: the real
// pelmora on a virtual X display under a window manager (openbox), once per size. In design the
// Pro column, a pixel selection on the picture and a side panel are opened with real input; in
// the montage the Animate sheet over a clip in the inspector. The bars' places are read from the
// same window laid out in this process at the same size, where they must keep inside the canvas
// and clear of each other with no title cut; the screens are grabbed to PNGs (build/ui-shots/)
// and must show the page whole, without scroll bars.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include <QAbstractButton>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>

#include "app/SavedProjectOnXvfb.h"
#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiProbes.h"
#include "support/ui/UiTest.h"
#include "support/ui/XvfbSession.h"
#include "ui/design/ContextToolbar.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignDock.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PageView.h"
#include "ui/design/PagesBar.h"
#include "ui/image/SelectionActionsBar.h"
#include "ui/montage/AnimateSheet.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

const QColor kPageTeal(20, 150, 140);

// Runs xdotool on the display; its standard output, or none when it failed.
std::optional<QString> xdotoolOutput(const QString& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The window's inside on the screen (the window manager adds its frame around it).
std::optional<QRect> windowOnScreen(const QString& display) {
    const auto found = xdotoolOutput(display, {"search", "--onlyvisible", "--name", "^Pelmora$"});
    if (!found || found->isEmpty()) return std::nullopt;
    const auto geometry =
        xdotoolOutput(display, {"getwindowgeometry", "--shell", found->split('\n').first()});
    if (!geometry) return std::nullopt;
    std::map<QString, int> values;
    for (const QString& line : geometry->split('\n')) {
        const auto parts = line.split('=');
        if (parts.size() == 2) values[parts[0]] = parts[1].toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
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
        EXPECT_EQ(bars.size(), 3u);
        for (const auto& [name, bar] : bars) {
            const QRect box = boxInWindow(bar, &window);
            EXPECT_TRUE(area.contains(box)) << name;
            for (const auto& [otherName, other] : bars)
                if (other != bar) EXPECT_FALSE(box.intersects(boxInWindow(other, &window))) << name << " / " << otherName;
            std::vector<QRect> controls;
            for (auto* control : bar->findChildren<QAbstractButton*>()) {
                if (!control->isVisibleTo(bar)) continue;
                EXPECT_GE(control->width(), control->sizeHint().width())
                    << name << ": " << control->accessibleName().toStdString();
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

    Uuid projectID, pictureID, titleID, clipID;
};

TEST_F(WindowSizesOnXvfb, DesignWithProAndAPanelAndTheMontageWithAnimateAtEachSize) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs openbox";
    saveProject();
    for (const QSize size : {MainWindow::smallestSize, MainWindow::defaultSize, QSize(1920, 1200)}) {
        SCOPED_TRACE(sizeName(size));
        const Places places = layOut(size);
        const std::optional<QPoint> card = testing::findSavedProjectCard(*app, mainWindow());
        ASSERT_TRUE(card) << "the saved project's card is not in sight";

        const fs::path run = scratch / ("run-" + sizeName(size));
        const fs::path home = run / "home";
        fs::create_directories(run);
        fs::copy(MediaLibrary::storageRoot(), home, fs::copy_options::recursive);
        const fs::path folders = run / "desktop";
        testing::storeWindowFrame(folders, size);
        testing::XvfbSession display(size + QSize(40, 60));
        ASSERT_TRUE(display.isRunning()) << display.error();
        const QString x = display.display();
        QProcess& manager = display.start("openbox", {}, testing::desktopRunEnvironment(home, folders));
        ASSERT_TRUE(manager.waitForStarted(10000));
        auto pause = [](int ms) { testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(ms)); };
        pause(500);
        QProcess& pelmora = display.start(PELMORA_APP_BINARY, {}, testing::desktopRunEnvironment(home, folders));
        ASSERT_TRUE(pelmora.waitForStarted(10000));
        QImage screen;
        const auto waitFor = [&](const std::function<bool()>& seen, int seconds) {
            return testing::runEventsUntil(
                [&] {
                    screen = display.grabScreen();
                    return !screen.isNull() && seen();
                },
                std::chrono::seconds(seconds));
        };
        std::optional<QRect> window;
        ASSERT_TRUE(waitFor([&] { return (window = windowOnScreen(x)) && window->size() == size &&
                                         testing::countNear(screen, kPageTeal, 30, *window) > 5000; },
                            90))
            << testing::saveShot(screen, "window-sizes-no-home-" + sizeName(size)).string();
        const QPoint origin = window->topLeft();
        auto click = [&](QPoint at) {
            return testing::sendXInput(x, "mousemove " + testing::xdotoolPoint(origin + at) + " click 1");
        };
        pause(1000);
        ASSERT_TRUE(click(*card));
        const QRect page = places.page.translated(origin);
        ASSERT_TRUE(waitFor([&] { return testing::countNear(screen, Qt::white, 2, page) > 20000; }, 60))
            << testing::saveShot(screen, "window-sizes-no-editor-" + sizeName(size)).string();
        // Ctrl+P, the picture, Select › All Pixels, the Text panel.
        ASSERT_TRUE(testing::sendXInput(x, "key ctrl+p"));
        pause(800);
        ASSERT_TRUE(click(places.picture));
        pause(500);
        ASSERT_TRUE(click(places.selectMenu));
        pause(600);
        ASSERT_TRUE(testing::sendXInput(x, "key Down key Return"));
        pause(600);
        ASSERT_TRUE(click(places.textPanel));
        pause(2500);
        screen = display.grabScreen();
        testing::saveShot(screen.copy(*window), "window-sizes-design-" + sizeName(size));
        // The page whole where the window laid out here has it: its four corners' insides teal
        // or white, not a scroll bar or the stage.
        for (const QPoint corner : {page.topLeft() + QPoint(6, 6), page.topRight() + QPoint(-6, 6),
                                    page.bottomLeft() + QPoint(6, -6), page.bottomRight() + QPoint(-6, -6)})
            EXPECT_TRUE(testing::colourNear(screen.pixelColor(corner), kPageTeal, 30))
                << corner.x() << "," << corner.y();

        // The montage with the Animate sheet.
        ASSERT_TRUE(testing::sendXInput(x, "key ctrl+2"));
        pause(2500);
        ASSERT_TRUE(click(places.animate));
        pause(2500);
        screen = display.grabScreen();
        testing::saveShot(screen.copy(*window), "window-sizes-montage-" + sizeName(size));
        ASSERT_TRUE(testing::sendXInput(x, "key Escape"));
        pause(500);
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
}  // namespace pelmora

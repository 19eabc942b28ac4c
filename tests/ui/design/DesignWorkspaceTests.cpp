// The design workspace around its canvas, on a real editor: the row's widths with and without
// each column, the photo editor only for one selected picture, the refine panel's rule, the
// dock's buttons, the backdrop, clicks between the bars reaching the canvas, and the answer
// of every control whose view is not installed (and its view opening once it is).

#include "ui/design/DesignWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include "app/AppCommands.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Motion.h"
#include "render/SelectionMode.h"
#include "state/MediaLibrary.h"
#include "support/ui/UiTest.h"
#include "ui/design/CanvasGeometry.h"
#include "ui/design/ContextToolbar.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignDock.h"
#include "ui/design/DesignPanelHost.h"
#include "ui/design/PageView.h"
#include "ui/design/PagesBar.h"
#include "ui/design/QuietSymbolButton.h"
#include "ui/design/WorkspaceSlotsFixture.h"
#include "ui/frame/EditorTopBar.h"
#include "ui/frame/EditorView.h"
#include "ui/image/SelectionActionsBar.h"
#include "ui/kit/Theme.h"
#include "ui/prompt/CompactPromptBar.h"
#include "ui/prompt/PromptBarViews.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SharedViews.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

class DesignWorkspaceTest : public testing::UiTest {
protected:
    // A page with a picture and a shape, side by side.
    ProjectEditor& openPage() {
        ProjectEditor& ed = openProject("Poster");
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image({}),
                                                      {{100, 100}, {400, 400}});
        Layer shape = ProjectEditor::makePlainLayer(
            "Card", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), {{600, 300}, {300, 300}});
        pictureID = picture.id;
        shapeID = shape.id;
        ed.applyWithoutUndo([&](Project& p) {
            p.designs.mutableAt(0).layers.push_back(picture);
            p.designs.mutableAt(0).layers.push_back(shape);
        });
        return ed;
    }
    DesignWorkspace& showWorkspace(ProjectEditor& ed) {
        return show(make<DesignWorkspace>(ed), QSize(1480, 920));
    }
    Uuid pictureID;
    Uuid shapeID;
};

TEST_F(DesignWorkspaceTest, TheRowsWidthsFollowTheColumnsShown) {
    const testing::SlotsInstalled views;
    ProjectEditor& ed = openPage();
    ed.setPanel(std::nullopt);
    DesignWorkspace& workspace = showWorkspace(ed);
    const auto canvasWidth = [&] { return workspace.canvas()->width(); };
    EXPECT_EQ(canvasWidth(), 1480 - 92);
    EXPECT_EQ(workspace.dock()->geometry(), QRect(8, 8, 68, 920 - 16));
    EXPECT_EQ(workspace.canvas()->geometry().left(), 8 + 68 + 8);
    EXPECT_FALSE(workspace.leftView());

    ed.setPanel(DesignPanel::text);
    settle();
    EXPECT_EQ(canvasWidth(), 1480 - 92 - 338);
    ASSERT_TRUE(workspace.leftView());
    EXPECT_EQ(workspace.leftView()->parentWidget()->geometry(), QRect(84, 8, 330, 904));
    EXPECT_EQ(workspace.shownLeft(), DesignWorkspace::Left::panel);

    ed.setShowsPro(true);
    settle();
    EXPECT_EQ(canvasWidth(), 1480 - 92 - 338 - 312);
    ASSERT_TRUE(workspace.proView());
    EXPECT_EQ(workspace.proView()->objectName(), "proPanel");
    EXPECT_EQ(workspace.proView()->parentWidget()->geometry().right(), 1480 - 8 - 1);

    ed.setPanel(std::nullopt);
    settle();
    EXPECT_EQ(canvasWidth(), 1480 - 92 - 312);
    ed.setShowsPro(false);
    settle();
    EXPECT_EQ(canvasWidth(), 1480 - 92);
    EXPECT_FALSE(workspace.proView());

    // The bars over the canvas: the pages bar 10 points in from its sides and bottom, the
    // prompt bar above it, the selection's bar under the top.
    const QRect canvas = workspace.canvas()->geometry();
    EXPECT_EQ(workspace.pagesBar()->geometry(),
              QRect(canvas.left() + 10, canvas.bottom() + 1 - 10 - 58, canvas.width() - 20, 58));
    ASSERT_TRUE(workspace.promptBar());
    EXPECT_EQ(workspace.promptBar()->geometry().bottom() + 1 + 8, workspace.pagesBar()->y());
    ASSERT_TRUE(workspace.selectionActions());
    EXPECT_EQ(workspace.selectionActions()->y(), canvas.top() + 10);

    // The backdrop between the pieces.
    const QImage shot = grab(workspace);
    const double ratio = shot.devicePixelRatio();
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, QPoint(3, 400) * ratio), QColor(4, 6, 17), 1));
    EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, QPoint(80, 400) * ratio), QColor(4, 6, 17), 1));
}

// The prompt bar follows the canvas both ways: narrowed to the smallest window it takes two
// rows, and grown again it is as wide as it may be, its field on one row with the chips.
TEST_F(DesignWorkspaceTest, ThePromptBarWidensAgainWhenTheWindowGrows) {
    const testing::SlotsInstalled views(false);
    WorkspaceSlots::installed().promptBar = &makeDesignPromptBar;
    ProjectEditor& ed = openPage();
    DesignWorkspace& workspace = show(make<DesignWorkspace>(ed), QSize(1180, 720));
    settle();
    ASSERT_TRUE(workspace.promptBar());
    const auto barWidthFor = [&] {
        return std::min(workspace.canvas()->width() - 20, CompactPromptBar::maxBarWidth + 40);
    };
    EXPECT_EQ(workspace.promptBar()->width(), barWidthFor());
    for (const QSize size : {QSize(1920, 1200), QSize(1180, 720), QSize(1480, 920)}) {
        workspace.resize(size);
        settle();
        EXPECT_EQ(workspace.promptBar()->width(), barWidthFor()) << size.width();
        const auto* field = workspace.promptBar()->findChild<QWidget*>("promptField");
        ASSERT_TRUE(field);
        const auto* body = workspace.promptBar()->findChild<QWidget*>("promptBarBody");
        ASSERT_TRUE(body);
        // Every control inside the glass, none over another.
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

TEST_F(DesignWorkspaceTest, ThePhotoEditorShowsOnlyForOneSelectedPicture) {
    const testing::SlotsInstalled views;
    ProjectEditor& ed = openPage();
    ed.setPanel(DesignPanel::uploads);
    DesignWorkspace& workspace = showWorkspace(ed);
    struct Row {
        const char* name;
        std::set<Uuid> selection;
        bool editing;
        std::optional<DesignPanel> panel;
        const char* shown;  // object name of the left view, or none
    };
    const Row rows[] = {
        {"one picture", {pictureID}, true, DesignPanel::uploads, "photoEditor"},
        {"one picture, no panel", {pictureID}, true, std::nullopt, "photoEditor"},
        {"two layers", {pictureID, shapeID}, true, DesignPanel::uploads, "designPanelHost"},
        {"two layers, no panel", {pictureID, shapeID}, true, std::nullopt, nullptr},
        {"a shape", {shapeID}, true, DesignPanel::text, "designPanelHost"},
        {"picture, editor closed", {pictureID}, false, DesignPanel::uploads, "designPanelHost"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ed.setPanel(row.panel);
        ed.setSelection(row.selection);
        ed.setImageEditLayerID(row.editing ? std::optional<Uuid>(pictureID) : std::nullopt);
        settle();
        if (!row.shown) {
            EXPECT_FALSE(workspace.leftView());
            EXPECT_EQ(workspace.canvas()->width(), 1480 - 92);
            continue;
        }
        ASSERT_TRUE(workspace.leftView());
        EXPECT_EQ(workspace.leftView()->objectName(), row.shown);
        EXPECT_EQ(workspace.canvas()->width(), 1480 - 92 - 338);
    }
}

TEST_F(DesignWorkspaceTest, ASwapBetweenThePhotoEditorAndAPanelSlidesTheNewViewIn) {
    const testing::SlotsInstalled views;
    ProjectEditor& ed = openPage();
    ed.setPanel(DesignPanel::uploads);
    DesignWorkspace& workspace = showWorkspace(ed);
    ASSERT_TRUE(workspace.leftView());
    QWidget* column = workspace.leftView()->parentWidget();
    const QRect settled = column->geometry();
    QPointer<QWidget> panel = workspace.leftView();

    struct Animated {
        Animated() { Motion::setInstant(false); }
        ~Animated() { Motion::setInstant(true); }
    } animated;
    ed.setSelection({pictureID});
    ed.setImageEditLayerID(pictureID);
    settle();
    // The photo editor holds the column at once, coming in from behind the dock, while the
    // panel it replaces stays in place until the slide ends.
    ASSERT_TRUE(workspace.leftView());
    EXPECT_EQ(workspace.leftView()->objectName(), "photoEditor");
    QWidget* entering = workspace.leftView()->parentWidget();
    EXPECT_LT(entering->x(), settled.x());
    EXPECT_EQ(entering->width(), settled.width());
    EXPECT_EQ(workspace.canvas()->width(), 1480 - 92 - 338);
    EXPECT_TRUE(panel);
    EXPECT_TRUE(testing::runEventsUntil([&] { return !panel && entering->x() == settled.x(); },
                                        std::chrono::seconds(10)));
    EXPECT_EQ(entering->geometry(), settled);
}

TEST_F(DesignWorkspaceTest, TheRefinePanelClosesWhenTheSelectionLeavesItsLayer) {
    const testing::SlotsInstalled views;
    ProjectEditor& ed = openPage();
    // Not on first show: a refine set before the workspace stays though nothing holds it.
    ed.setSelection({shapeID});
    ed.setCutoutRefineID(pictureID);
    DesignWorkspace& workspace = showWorkspace(ed);
    EXPECT_EQ(ed.getCutoutRefineID(), pictureID);
    ASSERT_TRUE(workspace.refinePanel());
    const QRect canvas = workspace.canvas()->geometry();
    EXPECT_EQ(workspace.refinePanel()->geometry().topLeft(), canvas.topLeft() + QPoint(12, 58));

    struct Step {
        std::set<Uuid> selection;
        bool stays;
    };
    ed.setSelection({pictureID});
    settle();
    for (const Step& step : {Step{{pictureID, shapeID}, true}, Step{{pictureID}, true},
                             Step{{shapeID}, false}}) {
        ed.setSelection(step.selection);
        settle();
        EXPECT_EQ(ed.getCutoutRefineID().has_value(), step.stays);
        EXPECT_EQ(workspace.refinePanel() != nullptr, step.stays);
    }
}

TEST_F(DesignWorkspaceTest, AClickBetweenTheBarsSelectsALayer) {
    ProjectEditor& ed = openPage();
    ed.setSelection({});
    DesignWorkspace& workspace = showWorkspace(ed);
    PageView* page = workspace.canvas()->pageView();
    const double z = ed.getZoom();
    const QPoint at = page->mapTo(&workspace, page->toView({750 * z, 450 * z}).toPoint());
    // Between the toolbar's place and the pages bar, over no bar.
    ASSERT_GT(at.y(), workspace.canvas()->y() + 60);
    ASSERT_LT(at.y(), workspace.pagesBar()->y());
    testing::click(&workspace, at);
    settle();
    EXPECT_EQ(ed.getSelection(), std::set<Uuid>{shapeID});
}

TEST_F(DesignWorkspaceTest, TheDockOpensClosesAndSwapsPanels) {
    const testing::SlotsInstalled views;
    ProjectEditor& ed = openPage();
    DesignWorkspace& workspace = showWorkspace(ed);
    DesignDock& dock = *workspace.dock();
    using P = DesignPanel;
    struct Row {
        std::optional<P> panel;
        bool photo;  // the photo editor is open on the selected picture
        P pressed;
        std::optional<P> panelAfter;
        bool photoAfter;
    };
    const Row rows[] = {
        {std::nullopt, false, P::text, P::text, false},
        {P::text, false, P::text, std::nullopt, false},
        {P::text, false, P::uploads, P::uploads, false},
        {P::text, true, P::text, P::text, false},
        {P::text, true, P::apps, P::apps, false},
        {std::nullopt, true, P::templates, P::templates, false},
    };
    ed.setSelection({pictureID});
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(getRawValue(row.pressed)));
        ed.setPanel(row.panel);
        ed.setImageEditLayerID(row.photo ? std::optional<Uuid>(pictureID) : std::nullopt);
        settle();
        // While the photo editor holds the column, no panel button is selected.
        for (P panel : allCases<P>())
            EXPECT_EQ(dock.button(panel)->isSelected(), !row.photo && row.panel == panel);
        QAbstractButton* button = dock.button(row.pressed);
        testing::click(button, button->rect().center());
        settle();
        EXPECT_EQ(ed.getPanel(), row.panelAfter);
        EXPECT_EQ(ed.getImageEditLayerID().has_value(), row.photoAfter);
        for (P panel : allCases<P>())
            EXPECT_EQ(dock.button(panel)->isSelected(), row.panelAfter == panel);
        EXPECT_EQ(workspace.shownLeft(), row.panelAfter ? DesignWorkspace::Left::panel
                                                         : DesignWorkspace::Left::none);
        if (row.panelAfter) {
            auto* host = qobject_cast<DesignPanelHost*>(workspace.leftView());
            ASSERT_TRUE(host);
            EXPECT_EQ(host->panel(), *row.panelAfter);
        }
    }
    EXPECT_EQ(ed.getUndoStack().size(), 0u);

    // "To video": highlighted, never selected; it sends the page to the video.
    DockButton* toVideo = dock.toVideoButton();
    EXPECT_TRUE(toVideo->isHighlight());
    EXPECT_FALSE(toVideo->isSelected());
    EXPECT_EQ(toVideo->text(), "To video");
    EXPECT_EQ(toVideo->toolTip(), "Send this page to the video editor");
    testing::click(toVideo, toVideo->rect().center());
    settle();
    EXPECT_EQ(ed.getWorkspace(), Workspace::montage);
    EXPECT_EQ(ed.getUndoStack().size(), 1u);
}

TEST_F(DesignWorkspaceTest, APanelWithoutAViewSaysWhatWillAppearOnItsSurface) {
    ProjectEditor& ed = openPage();
    // Whatever panels other tests installed: none here.
    WorkspaceSlots::installed().panels.clear();
    ed.setPanel(DesignPanel::projects);
    DesignWorkspace& workspace = showWorkspace(ed);
    auto* host = qobject_cast<DesignPanelHost*>(workspace.leftView());
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->content());
    EXPECT_EQ(host->emptyLine().toStdString(), UnbuiltViews::emptyLine(UnbuiltView::designPanel));
    EXPECT_FALSE(host->emptyLine().isEmpty());
    const QImage picture = grab(*host);
    EXPECT_GT(testing::countNear(picture, Theme::textSecondary(), 40,
                                 QRect(QPoint(0, 0), picture.size())),
              40);
    // An installed panel shows its view instead, made afresh at each change.
    WorkspaceSlots::installed().panels[DesignPanel::text] = [](ProjectEditor&, QWidget* parent) {
        return testing::makeStandIn("textPanel", {330, 400}, parent);
    };
    ed.setPanel(DesignPanel::text);
    settle();
    ASSERT_TRUE(host->content());
    EXPECT_EQ(host->content()->objectName(), "textPanel");
    WorkspaceSlots::installed().panels.clear();
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// Every control that leads to a view of the workspace's slots, in the real window, opens it
// (the view installed by the test).
class WorkspaceInterimTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }
    EditorView& view() { return *qobject_cast<EditorView*>(mainWindow().rootView()->contentView()); }
    DesignWorkspace& workspace() { return *view().designWorkspace(); }

    void openPicture(bool cutOut) {
        ProjectEditor& ed = openProject("Poster");
        // A real picture, so that pixel selections have pixels to take.
        const std::filesystem::path file = scratch / "block.png";
        QImage pixels(64, 48, QImage::Format_ARGB32);
        pixels.fill(qRgba(200, 40, 40, 255));
        pixels.save(QString::fromStdString(file.string()));
        const std::vector<Asset> assets = app->getLibrary().importFiles({file}, AssetOrigin::imported());
        ImageContent content;
        content.assetID = assets.at(0).id;
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content),
                                                      {{100, 100}, {500, 400}});
        if (cutOut) picture.content.getMutable<LayerContent::Image>()->cutoutMaskID = Uuid::random();
        pictureID = picture.id;
        ed.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).layers.push_back(picture); });
        ed.setSelection({picture.id});
        mainWindow();
        settle();
    }
    void press(const char* name) {
        auto* button = mainWindow().findChild<QAbstractButton*>(name);
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        testing::click(button, button->rect().center());
        settle();
    }
    void choose(const QStringList& path) {
        QAction* item = mainWindow().findChild<AppCommands*>()->action(path);
        ASSERT_TRUE(item);
        item->trigger();
        settle();
    }

    Uuid pictureID;
};

TEST_F(WorkspaceInterimTest, RefiningACutOutOpensTheRefinePanelFromEachControl) {
    struct Row {
        const char* control;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"image toolbar: Refine cutout", [this] { press("backgroundButton"); }},
        {"the agent refines the cut-out",
         [this] {
             editor().setCutoutRefineID(pictureID);
             settle();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        const testing::SlotsInstalled views;
        openPicture(true);
        app->setToast(std::nullopt);
        row.act();
        EXPECT_FALSE(app->getToast());
        EXPECT_EQ(editor().getCutoutRefineID(), pictureID);
        EXPECT_TRUE(workspace().refinePanel());
    }
}

}  // namespace
}  // namespace pelmora

// The design canvas and the bars that float over it in the real window at its sizes: the page
// stays fitted when the Pro column opens and when the window is resized (until the user zooms),
// and at the smallest window the context toolbar, the selection's bar and the pages bar keep
// inside the canvas, clear of each other, with no control squeezed below its size: they give
// way (symbols, then a "…" menu) and the side panel closes before anything overlaps.
namespace pelmora {
namespace floatingbars {
namespace {

class FloatingBarsTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    // A 1080 × 1350 post with a picture and a text, on three pages.
    ProjectEditor& openPost() {
        ProjectEditor& ed = openProject("Post");
        QImage pixels(64, 64, QImage::Format_ARGB32);
        pixels.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pixels.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            bytes.toStdString(), AssetKind::image, "Picture", "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        ImageContent content;
        if (asset) content.assetID = asset->id;
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content),
                                                      {{100, 100}, {640, 640}});
        TextContent words;
        words.text = "Summer sale";
        Layer text = ProjectEditor::makePlainLayer("Title", LayerContent::text(words),
                                                   {{100, 900}, {800, 160}});
        pictureID = picture.id;
        textID = text.id;
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = {1080, 1350};
            page.layers = {picture, text};
            Design second = page;
            second.id = Uuid::random();
            p.designs.push_back(second);
            second.id = Uuid::random();
            p.designs.push_back(second);
        });
        return ed;
    }
    // A square of the picture's pixels selected.
    void selectSomePixels() {
        QImage mask(64, 64, QImage::Format_Grayscale8);
        mask.fill(0);
        for (int y = 10; y < 30; ++y) std::fill_n(mask.scanLine(y) + 10, 20, 255);
        editor().setSelectionMask(mask, pictureID, SelectionMode::replace);
    }
    DesignWorkspace& workspace() { return *mainWindow().findChild<DesignWorkspace*>(); }
    DesignCanvas& canvas() { return *workspace().canvas(); }
    void resizeWindow(QSize size) {
        mainWindow().resize(size);
        settle();
    }
    // The zoom that fits the page into the canvas as it is now, clear of the bars.
    double fittedZoom() {
        const QSize seen = canvas().size();
        return *fitZoom({double(seen.width()), double(seen.height())},
                        editor().getCurrentDesign().size, canvas().margins());
    }
    void expectFitted(const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(editor().getZoom(), fittedZoom(), 1e-9);
        EXPECT_FALSE(canvas().scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_FALSE(canvas().scrollArea()->horizontalScrollBar()->isVisible());
    }
    Uuid pictureID;
    Uuid textID;
};

// `inner`'s rectangle in `outer`'s parent's coordinates.
QRect placed(QWidget* inner, QWidget* within) {
    return QRect(inner->mapTo(within, QPoint(0, 0)), inner->size());
}

// Whether `control` lies in a strip that scrolls within `bar` (the pages bar's thumbnails):
// its place there is the strip's business.
bool insideScrolledStrip(QWidget* control, QWidget* bar) {
    for (QWidget* up = control->parentWidget(); up && up != bar; up = up->parentWidget())
        if (qobject_cast<QScrollArea*>(up)) return true;
    return false;
}

// The shown controls of a bar: each whole inside the bar, none over another, none narrower
// than its own size (a title never cut).
void expectControlsWhole(QWidget* bar, const char* what) {
    SCOPED_TRACE(what);
    std::vector<QRect> seen;
    for (auto* control : bar->findChildren<QAbstractButton*>()) {
        if (!control->isVisibleTo(bar) || insideScrolledStrip(control, bar)) continue;
        const QRect box = placed(control, bar);
        EXPECT_TRUE(bar->rect().contains(box))
            << control->accessibleName().toStdString() << " leaves the bar";
        if (!control->text().isEmpty()) {
            EXPECT_GE(control->width(), control->sizeHint().width())
                << control->accessibleName().toStdString() << " is squeezed";
        }
        for (const QRect& other : seen)
            EXPECT_FALSE(box.intersects(other)) << control->accessibleName().toStdString();
        seen.push_back(box);
    }
}

TEST_F(FloatingBarsTest, ThePageStaysFittedAsTheProColumnAndTheWindowChangeUntilZoomedByHand) {
    ProjectEditor& ed = openPost();
    mainWindow();
    settle();
    expectFitted("as opened");
    ed.setShowsPro(true);
    settle();
    expectFitted("with the Pro column");
    resizeWindow(MainWindow::smallestSize);
    expectFitted("at the smallest window");
    resizeWindow({1920, 1200});
    expectFitted("at 1920 × 1200");
    ed.setShowsPro(false);
    settle();
    expectFitted("without the Pro column");

    // The user's own zoom stays through a resize, until a fit is asked for.
    ed.setZoom(0.8);
    resizeWindow(MainWindow::defaultSize);
    EXPECT_EQ(ed.getZoom(), 0.8);
    ed.setFitRequest(ed.getFitRequest() + 1);
    settle();
    expectFitted("after Zoom to fit");
    resizeWindow(MainWindow::smallestSize);
    expectFitted("resized after Zoom to fit");
}

// The three bars inside the canvas, clear of each other, their controls whole; the pages
// bar's strip ends before the controls beside it begin.
void expectBarsClear(DesignWorkspace& shown) {
    auto* toolbar = shown.findChild<ContextToolbar*>();
    auto* selection = shown.findChild<SelectionActionsBar*>();
    PagesBar* pages = shown.pagesBar();
    ASSERT_TRUE(toolbar && selection && pages);
    ASSERT_TRUE(toolbar->isVisible());
    ASSERT_TRUE(selection->isVisible());
    ASSERT_TRUE(pages->isVisible());
    const QRect area = shown.canvas()->geometry();
    const std::pair<const char*, QWidget*> bars[] = {
        {"context toolbar", toolbar}, {"selection bar", selection}, {"pages bar", pages}};
    for (const auto& [name, bar] : bars) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(area.contains(bar->geometry())) << name;
        for (const auto& [otherName, other] : bars)
            if (other != bar) {
                EXPECT_FALSE(bar->geometry().intersects(other->geometry())) << otherName;
            }
        expectControlsWhole(bar, name);
    }
    const QRect strip = placed(pages->findChild<QScrollArea*>("pageStrip"), pages);
    for (QWidget* control : {static_cast<QWidget*>(pages->videoButton()),
                             static_cast<QWidget*>(pages->counter()),
                             static_cast<QWidget*>(pages->zoomSlider()),
                             static_cast<QWidget*>(pages->percent())}) {
        if (control->isVisibleTo(pages)) {
            EXPECT_FALSE(strip.intersects(placed(control, pages))) << control->objectName().toStdString();
        }
    }
}

TEST_F(FloatingBarsTest, AtTheSmallestWindowTheBarsGiveWayAndTheSidePanelClosesOnlyWhenThatIsNotEnough) {
    ProjectEditor& ed = openPost();
    mainWindow();
    resizeWindow(MainWindow::smallestSize);
    ed.setPanel(DesignPanel::text);
    ed.setShowsPro(true);
    settle();
    // A text selected (the widest toolbar) and a pixel selection on the picture.
    ed.setSelection({textID});
    selectSomePixels();
    settle();
    settle();
    testing::saveShot(grab(mainWindow()), "floating-bars-smallest-window");

    // Beside the text panel and the Pro column the toolbar shows symbols and keeps its least
    // used controls in its "…" menu; the panel stays open.
    DesignWorkspace& shown = workspace();
    auto* toolbar = shown.findChild<ContextToolbar*>();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(ed.getPanel(), DesignPanel::text);
    EXPECT_TRUE(toolbar->moreButton()->isVisibleTo(toolbar));
    expectBarsClear(shown);

    // A brand kit's colours widen the text controls past what giving way can make up for:
    // the side panel closes; the Pro column stays (its tools made the selection).
    app->getBrand().addColors({{0.9, 0.2, 0.2, 1}, {0.2, 0.9, 0.2, 1}, {0.2, 0.2, 0.9, 1},
                               {0.9, 0.9, 0.2, 1}, {0.2, 0.9, 0.9, 1}, {0.9, 0.2, 0.9, 1}});
    ed.setSelection({});
    settle();
    ed.setSelection({textID});
    settle();
    settle();
    testing::saveShot(grab(mainWindow()), "floating-bars-smallest-window-brand-colours");
    EXPECT_FALSE(ed.getPanel());
    EXPECT_TRUE(shown.proView());
    expectBarsClear(shown);

    // Reopened, it closes again rather than let the bars overlap.
    ed.setPanel(DesignPanel::text);
    settle();
    settle();
    EXPECT_FALSE(ed.getPanel());
    expectBarsClear(shown);
}

// A bar given too little room lets its least used controls go into its "…" menu, which acts
// for them; given room again, everything comes back.
TEST_F(FloatingBarsTest, TheBarsLetControlsGoIntoTheirMoreMenusAndTakeThemBack) {
    ProjectEditor& ed = openPost();
    mainWindow();
    settle();
    ed.setSelection({pictureID});
    selectSomePixels();
    settle();
    auto* selection = workspace().findChild<SelectionActionsBar*>();
    ASSERT_TRUE(selection && selection->isShowing());

    selection->fitWidth(QWIDGETSIZE_MAX);
    EXPECT_FALSE(selection->moreButton()->isVisibleTo(selection));
    const int full = selection->sizeHint().width();
    selection->fitWidth(full - 40);
    EXPECT_FALSE(selection->moreButton()->isVisibleTo(selection)) << "symbols alone make room first";
    EXPECT_LE(selection->sizeHint().width(), full - 40);
    selection->fitWidth(360);
    EXPECT_LE(selection->sizeHint().width(), 360);
    ASSERT_TRUE(selection->moreButton()->isVisibleTo(selection));
    EXPECT_TRUE(selection->button("Erase")->isVisibleTo(selection));
    EXPECT_FALSE(selection->button("Inverse")->isVisibleTo(selection));
    // "Inverse" from the "…" menu inverts the selection.
    testing::click(selection->moreButton(), QRectF(selection->moreButton()->rect()).center());
    settle();
    auto* more = selection->findChild<QMenu*>("moreSelectionActionsMenu");
    ASSERT_TRUE(more && more->isVisible());
    QAction* inverse = nullptr;
    for (QAction* action : more->actions())
        if (action->text() == "Inverse") inverse = action;
    ASSERT_TRUE(inverse);
    more->close();
    const QImage before = *ed.getPixelSelection()->mask;
    inverse->trigger();
    settle();
    ASSERT_TRUE(ed.getPixelSelection());
    EXPECT_NE(*ed.getPixelSelection()->mask, before);
    selection->fitWidth(QWIDGETSIZE_MAX);
    EXPECT_TRUE(selection->button("Inverse")->isVisibleTo(selection));
    EXPECT_EQ(selection->sizeHint().width(), full);

    // The context toolbar in a narrow canvas: inside it, with its "…" menu holding the rest.
    ed.setSelection({textID});
    settle();
    auto* toolbar = workspace().findChild<ContextToolbar*>();
    ASSERT_TRUE(toolbar->isVisible());
    const int wide = toolbar->width();
    toolbar->setAnchor(QRect(100, 10, 420, 600));
    EXPECT_LE(toolbar->width(), 400);
    EXPECT_GE(toolbar->x(), 110);
    EXPECT_LE(toolbar->geometry().right(), 100 + 420 - 10);
    ASSERT_TRUE(toolbar->moreButton()->isVisibleTo(toolbar));
    auto* moreMenu = qobject_cast<QToolButton*>(toolbar->moreButton())->menu();
    emit moreMenu->aboutToShow();
    QStringList titles;
    for (QAction* action : moreMenu->actions()) titles << action->text();
    EXPECT_TRUE(titles.contains("Delete (⌫)") || titles.contains("Flip")) << titles.join(", ").toStdString();
    toolbar->setAnchor(workspace().canvas()->geometry());
    EXPECT_EQ(toolbar->width(), wide);
    EXPECT_FALSE(toolbar->moreButton()->isVisibleTo(toolbar));
}

}  // namespace
}  // namespace floatingbars
}  // namespace pelmora

// The design workspace around its canvas, on a real editor: the row's widths with and without
// each column, the photo editor only for one selected picture, the refine panel's rule, the
// dock's buttons, the backdrop, clicks between the bars reaching the canvas, and the answer
// of every control whose view is not installed (and its view opening once it is).

#include "ui/design/DesignWorkspace.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QPointer>

#include "app/AppCommands.h"
#include "platform/ui/Motion.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignDock.h"
#include "ui/design/DesignPanelHost.h"
#include "ui/design/PageView.h"
#include "ui/design/PagesBar.h"
#include "ui/design/WorkspaceSlotsFixture.h"
#include "ui/frame/EditorTopBar.h"
#include "ui/frame/EditorView.h"
#include "ui/kit/Theme.h"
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

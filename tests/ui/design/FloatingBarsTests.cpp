// The design canvas and the bars that float over it in the real window at its sizes: the page
// stays fitted when the Pro column opens and when the window is resized (until the user zooms),
// and at the smallest window the context toolbar, the selection's bar and the pages bar keep
// inside the canvas, clear of each other, with no control squeezed below its size: they give
// way (symbols, then a "…" menu) and the side panel closes before anything overlaps.

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QBuffer>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "render/SelectionMode.h"
#include "state/MediaLibrary.h"
#include "support/ui/UiTest.h"
#include "ui/design/CanvasGeometry.h"
#include "ui/design/ContextToolbar.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PagesBar.h"
#include "ui/design/QuietSymbolButton.h"
#include "ui/image/SelectionActionsBar.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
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
    // The zoom that fits the page into the canvas as it is now.
    double fittedZoom() {
        const QSize seen = canvas().size();
        return *fitZoom({double(seen.width()), double(seen.height())},
                        editor().getCurrentDesign().size);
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

// The shown controls of a bar: each whole inside the bar, none over another, none narrower
// than its own size (a title never cut).
void expectControlsWhole(QWidget* bar, const char* what) {
    SCOPED_TRACE(what);
    std::vector<QRect> seen;
    for (auto* control : bar->findChildren<QAbstractButton*>()) {
        if (!control->isVisibleTo(bar)) continue;
        const QRect box = placed(control, bar);
        EXPECT_TRUE(bar->rect().contains(box))
            << control->accessibleName().toStdString() << " leaves the bar";
        EXPECT_GE(control->width(), control->sizeHint().width())
            << control->accessibleName().toStdString() << " is squeezed";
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

TEST_F(FloatingBarsTest, AtTheSmallestWindowTheBarsGiveWayAndTheSidePanelClosesBeforeAnythingOverlaps) {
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

    DesignWorkspace& shown = workspace();
    auto* toolbar = shown.findChild<ContextToolbar*>();
    auto* selection = shown.findChild<SelectionActionsBar*>();
    PagesBar* pages = shown.pagesBar();
    ASSERT_TRUE(toolbar && selection && pages);
    ASSERT_TRUE(toolbar->isVisible());
    ASSERT_TRUE(selection->isVisible());
    ASSERT_TRUE(pages->isVisible());
    testing::saveShot(grab(mainWindow()), "floating-bars-smallest-window");

    // Nothing fitted beside the text panel: it closed; the Pro column stays (its tools made
    // the selection).
    EXPECT_FALSE(ed.getPanel());
    EXPECT_TRUE(shown.proView());
    const QRect area = shown.canvas()->geometry();
    const std::pair<const char*, QWidget*> bars[] = {
        {"context toolbar", toolbar}, {"selection bar", selection}, {"pages bar", pages}};
    for (const auto& [name, bar] : bars) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(area.contains(bar->geometry())) << name;
        for (const auto& [otherName, other] : bars)
            if (other != bar) EXPECT_FALSE(bar->geometry().intersects(other->geometry())) << otherName;
        expectControlsWhole(bar, name);
    }
    // The pages bar's strip ends before the controls beside it begin.
    const QRect strip = placed(pages->findChild<QScrollArea*>("pageStrip"), pages);
    for (QWidget* control : {static_cast<QWidget*>(pages->videoButton()),
                             static_cast<QWidget*>(pages->counter()),
                             static_cast<QWidget*>(pages->zoomSlider()),
                             static_cast<QWidget*>(pages->percent())}) {
        if (control->isVisibleTo(pages))
            EXPECT_FALSE(strip.intersects(placed(control, pages))) << control->objectName().toStdString();
    }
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
}  // namespace pelmora

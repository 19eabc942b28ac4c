/*
 * Drives the toolbar that floats over the design canvas, through the fixture's helpers: open a
 * project with given layers, select some by index, press or pick a control by its object name, and
 * then read the layers and the undo history. Changes made through the opacity menu stay open for a
 * short time, so those tests move the clock with advance before they look at the history. The bar
 * rebuilds its controls when the selection or the design changes, so controls are looked up by
 * name again after such a step. The last test goes through the real main window and checks the
 * bar's place, its pixels and its effect on toasts.
 */
#include "ui/design/ContextToolbar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "editor/ProjectEditor.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/ToolbarButton.h"
#include "ui/design/ToolbarFixture.h"
#include "ui/frame/EditorView.h"
#include "ui/kit/Theme.h"
#include "ui/shell/RootView.h"
#include "ui/shell/ToastOverlay.h"

namespace pelmora {
namespace {

using testing::makeImageLayer;
using testing::makeShapeLayer;
using testing::makeTextLayer;

class ContextToolbarTest : public testing::ToolbarTest {};

TEST_F(ContextToolbarTest, ShowsForASelectionUnlessAnotherKindIsTypedInto) {
    Layer locked = makeShapeLayer({{10, 10}, {100, 100}});
    locked.isLocked = true;
    openWith({makeTextLayer({{0, 0}, {400, 120}}), makeImageLayer({{500, 0}, {200, 200}}), locked});
    struct Case {
        const char* what;
        std::vector<std::size_t> selected;
        // Indices into the layers given to openWith above, with 0 at the bottom of the stack.
        std::optional<std::size_t> typedInto;
        bool shows;
    };
    const Case cases[] = {
        {"nothing selected", {}, std::nullopt, false},
        {"a picture", {1}, std::nullopt, true},
        {"a picture while a text is typed into", {1}, 0, false},
        {"the text typed into", {0}, 0, true},
        {"a locked layer", {2}, std::nullopt, true},
    };
    ContextToolbar& bar = toolbar();
    for (const Case& c : cases) {
        // Set or cleared for each case, so a text being edited in one case does not carry over to
        // the next.
        editor().setEditingTextID(c.typedInto ? std::optional(layer(*c.typedInto).id) : std::nullopt);
        select(c.selected);
        // Three separate things must agree: the rule itself, the bar's own idea of its state, and
        // whether the widget is really visible.
        EXPECT_EQ(ContextToolbar::shouldShow(editor()), c.shows) << c.what;
        EXPECT_EQ(bar.isShowing(), c.shows) << c.what;
        EXPECT_EQ(bar.isVisible(), c.shows) << c.what;
    }
}

TEST_F(ContextToolbarTest, TwoLayersShowTheirCountAndAlignInPlaceOfTheKindControls) {
    openWith({makeTextLayer({{0, 0}, {400, 120}}), makeShapeLayer({{500, 0}, {200, 200}})});
    select({0, 1});
    toolbar();
    auto* count = control<QLabel>("itemsLabel");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "2 items");
    EXPECT_NE(control("alignMenu"), nullptr);
    // The selection mixes a text and a shape, so neither kind's controls appear; the common
    // controls checked below stay.
    EXPECT_EQ(control<QWidget>("textControls"), nullptr);
    EXPECT_EQ(control<QWidget>("shapeControls"), nullptr);
    for (const char* name : {"opacityMenu", "flipMenu", "positionMenu", "lockButton",
                             "duplicateButton", "deleteButton"}) {
        EXPECT_NE(control(name), nullptr) << name;
    }
    EXPECT_EQ(control("duplicateButton")->toolTip(), "Duplicate (Ctrl+D)");
    EXPECT_EQ(control("deleteButton")->toolTip(), "Delete (⌫)");
    EXPECT_EQ(control("flipMenu")->toolTip(), "Flip");

    // One layer: its kind's controls, no count.
    select({1});
    // Looked up afresh, because the count label found earlier belonged to the bar as built for two
    // layers.
    EXPECT_NE(control<QWidget>("shapeControls"), nullptr);
    EXPECT_EQ(control<QLabel>("itemsLabel"), nullptr);
}

TEST_F(ContextToolbarTest, OpacityPicksWithinTheLiveWindowAreOneEntry) {
    // The two layers start at different opacities, so the undo further down can tell whether each
    // one gets its own value back.
    Layer second = makeShapeLayer({{300, 0}, {100, 100}});
    second.opacity = 0.9;
    Layer first = makeShapeLayer({{0, 0}, {100, 100}});
    first.opacity = 0.5;
    openWith({first, second});
    select({0, 1});
    // The help shows the first (bottom-most) layer's opacity.
    EXPECT_EQ(control("opacityMenu")->toolTip(), "Transparency · 50 %");
    std::vector<QString> titles;
    for (QAction* a : control<QToolButton>("opacityMenu")->menu()->actions()) titles.push_back(a->text());
    EXPECT_EQ(titles, (std::vector<QString>{"100 %", "90 %", "75 %", "50 %", "25 %", "10 %"}));

    pick("opacityMenu", "100 %");
    // 0.3 s later the first change is still open, so the second pick joins it. The wait of 0.8 s
    // after that lets it close, and the two picks end up as one entry.
    advance(0.3);
    pick("opacityMenu", "25 %");
    EXPECT_EQ(layer(0).opacity, 0.25);
    EXPECT_EQ(layer(1).opacity, 0.25);
    advance(0.8);
    EXPECT_EQ(history(), (std::vector<std::string>{"Opacity"}));
    // Undo goes back to the values from before the first pick, 0.5 and 0.9, and does not stop at
    // the 100 % in between.
    editor().undo();
    EXPECT_EQ(layer(0).opacity, 0.5);
    EXPECT_EQ(layer(1).opacity, 0.9);

    // The value the layers have already leaves no entry once the live change closes.
    select({0});
    // Layer 0 is at 0.5 again after the undo, so this pick changes nothing.
    pick("opacityMenu", "50 %");
    advance(0.8);
    EXPECT_TRUE(history().empty());
}

TEST_F(ContextToolbarTest, LockFlipsEachLayerOwnFlagAsOneEntry) {
    Layer locked = makeShapeLayer({{0, 0}, {100, 100}});
    locked.isLocked = true;
    openWith({locked, makeShapeLayer({{300, 0}, {100, 100}})});
    select({0, 1});
    // With a mixed selection the tip follows the first layer, which is locked.
    EXPECT_EQ(control("lockButton")->toolTip(), "Unlock");
    // Each layer's flag is inverted on its own, not set to a common value, so the two swap: the
    // first is unlocked and the second locked. The tip follows the first layer again and now says
    // Lock.
    press("lockButton");
    EXPECT_FALSE(layer(0).isLocked);
    EXPECT_TRUE(layer(1).isLocked);
    EXPECT_EQ(history(), (std::vector<std::string>{"Lock"}));
    EXPECT_EQ(control("lockButton")->toolTip(), "Lock");

    pick("flipMenu", "Flip horizontal");
    pick("flipMenu", "Flip vertical");
    EXPECT_TRUE(layer(0).flipX && layer(0).flipY && layer(1).flipX && layer(1).flipY);
    EXPECT_EQ(editor().getUndoName(), "Flip");
}

TEST_F(ContextToolbarTest, StackingActsOnOneLayerOnly) {
    openWith({makeShapeLayer({{0, 0}, {100, 100}}), makeShapeLayer({{300, 0}, {100, 100}})});
    // The ids are kept because the checks below are about which layer sits at which index after a
    // reorder.
    const Uuid bottom = layer(0).id, top = layer(1).id;
    select({0, 1});
    // With two layers selected, none of the four stacking items may change anything or leave an
    // undo entry.
    for (const char* item : {"Bring to Front", "Bring Forward", "Send Backward", "Send to Back"})
        pick("positionMenu", item);
    EXPECT_TRUE(history().empty());
    select({1});
    // The layer is on top already, so it stays where it is. Sending it to the back then swaps the
    // two.
    pick("positionMenu", "Bring Forward");
    EXPECT_EQ(layer(1).id, top);
    pick("positionMenu", "Send to Back");
    EXPECT_EQ(layer(0).id, top);
    EXPECT_EQ(layer(1).id, bottom);
    EXPECT_EQ(editor().getUndoName(), "Layout");
}

TEST_F(ContextToolbarTest, AlignLeftUsesThePageForOneAndTheirBoundsForSeveral) {
    // One layer is aligned to the page, so its left becomes 0. Several are aligned to their shared
    // bounds: lefts of 200 and 300 both become 200. The turned layer counts with its frame's left
    // of 50; its drawn corners would reach to about -41, since 100 by 300 turned by 45 degrees
    // spans 283 around a centre at x = 100.
    struct Case {
        const char* what;
        std::vector<std::size_t> selected;
        std::vector<double> lefts;  // of the three layers afterwards
    };
    const Case cases[] = {
        {"one layer to the page", {1}, {200, 0, 50}},
        {"two layers to the smaller left", {0, 1}, {200, 200, 50}},
        {"a turned layer by its unturned frame", {0, 2}, {50, 300, 50}},
    };
    for (const Case& c : cases) {
        Layer turned = makeShapeLayer({{50, 400}, {100, 300}});
        turned.rotation = 45;
        // The project is opened anew for each case, which resets the frames and lets the history
        // check expect exactly one entry.
        openWith({makeShapeLayer({{200, 0}, {100, 100}}), makeShapeLayer({{300, 0}, {50, 50}}), turned});
        select(c.selected);
        // The same item sits in different menus: alignMenu appears for several layers, while one
        // layer finds it in positionMenu.
        pick(c.selected.size() > 1 ? "alignMenu" : "positionMenu", "Align left");
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(layer(i).frame.minX(), c.lefts[i]) << c.what << " " << i;
        EXPECT_EQ(history(), (std::vector<std::string>{"Align"})) << c.what;
    }
}

TEST_F(ContextToolbarTest, AnOpenMenuSurvivesARebuildThatWaitsForIt) {
    openWith({makeShapeLayer({{0, 0}, {100, 100}})});
    select({0});
    ContextToolbar& bar = toolbar();
    auto* opacity = control<QToolButton>("opacityMenu");
    // A QPointer turns null when its object is deleted, so the test can tell whether the menu was
    // destroyed without touching freed memory.
    QPointer<QMenu> menu = opacity->menu();
    menu->popup(opacity->mapToGlobal(QPoint(0, opacity->height())));
    settle();
    ASSERT_TRUE(menu->isVisible());
    const int builds = bar.buildCount();
    // A design change made while the menu is open would normally rebuild the bar, and that would
    // take the menu away from under the pointer. The build count must stay the same until the menu
    // closes.
    editor().updateDesign("Move", [](Layer& l) { l.frame.origin.x = 40; });
    settle();
    EXPECT_FALSE(menu.isNull());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(bar.buildCount(), builds);
    // A pick closes the menu; then the bar follows.
    menu->actions().at(3)->trigger();
    // trigger runs the action but does not close a popup, so the menu is hidden by hand. Index 3
    // is the 50 % entry.
    menu->hide();
    settle();
    EXPECT_EQ(layer(0).opacity, 0.5);
    EXPECT_GT(bar.buildCount(), builds);
    EXPECT_EQ(control("opacityMenu")->toolTip(), "Transparency · 50 %");
}

TEST_F(ContextToolbarTest, VideosAreLabelledAndNestedPagesOpen) {
    ProjectEditor& ed = openProject();
    ed.addPage();
    const Uuid nested = ed.getProject().designs.at(1).id;
    // Back to the first page, because that is where the layers are added and selected.
    ed.setCurrentDesignID(ed.getProject().designs.at(0).id);
    ed.applyWithoutUndo([&](Project& p) {
        auto& layers = p.designs.mutableAt(0).layers;
        // The media id is random and matches no asset; the label depends on the kind of layer
        // alone.
        layers.push_back(ProjectEditor::makePlainLayer("Clip", LayerContent::video(MediaContent{Uuid::random()}),
                                                       {{0, 0}, {100, 100}}));
        layers.push_back(ProjectEditor::makePlainLayer("Inner", LayerContent::design(nested),
                                                       {{200, 0}, {100, 100}}));
    });
    select({0});
    EXPECT_NE(control("videoLabel"), nullptr);
    select({1});
    press("openPage");
    EXPECT_EQ(editor().getCurrentDesignID(), nested);
}

// The divider parts the kind's controls from the common ones; a layer without a kind part
// starts the bar with its transparency, not with a divider.
TEST_F(ContextToolbarTest, TheBarStartsWithAControlNeverADivider) {
    openWith({makeTextLayer({{0, 0}, {400, 120}}),
              ProjectEditor::makePlainLayer(
                  "Levels", LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::levels)),
                  {{0, 0}, {100, 100}}),
              ProjectEditor::makePlainLayer("Group", LayerContent::group(GroupContent{}), {{0, 0}, {100, 100}})});
    const struct {
        const char* what;
        std::size_t layer;
        const char* first;
        int dividers;
    } cases[] = {{"text", 0, "textControls", 1}, {"adjustment", 1, "opacityMenu", 0},
                 {"group", 2, "opacityMenu", 0}};
    for (const auto& c : cases) {
        select({c.layer});
        QWidget* row = toolbar().row();
        ASSERT_NE(row, nullptr) << c.what;
        QWidget* first = nullptr;
        int dividers = 0;
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Hidden children are skipped, as they take up no visible place in the row and could
            // be mistaken for its first control.
            if (child->isHidden()) continue;
            if (dynamic_cast<ToolbarDivider*>(child)) ++dividers;
            // The first control is the one furthest left on screen, since the order in which
            // children were created need not match the layout.
            if (!first || child->x() < first->x()) first = child;
        }
        ASSERT_NE(first, nullptr) << c.what;
        EXPECT_EQ(first->objectName(), c.first) << c.what;
        EXPECT_EQ(dividers, c.dividers) << c.what;
        EXPECT_EQ(first->x(), ContextToolbar::sidePadding) << c.what;
    }
}

// The bar as it stands in the design workspace, for each kind of selection.
TEST_F(ContextToolbarTest, ScreensOfTheBarInTheWorkspace) {
    TextStyle style;
    style.size = 72;
    openWith({makeTextLayer({{140, 120}, {800, 140}}, "Summer sale", style),
              makeImageLayer({{140, 400}, {380, 380}}),
              makeShapeLayer({{600, 420}, {320, 320}})});
    // The cast gives null if the window shows another view, and the check below stops the test
    // there.
    auto* view = qobject_cast<EditorView*>(mainWindow().rootView()->contentView());
    ASSERT_NE(view, nullptr);
    DesignWorkspace* workspace = view->designWorkspace();
    ASSERT_NE(workspace, nullptr);
    ContextToolbar* bar = workspace->contextToolbar();
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* name;
        std::vector<std::size_t> selected;
    } shots[] = {{"text", {0}}, {"picture", {1}}, {"shape", {2}}, {"two-items", {1, 2}}};
    for (const auto& shot : shots) {
        select(shot.selected);
        ASSERT_TRUE(bar->isVisible()) << shot.name;
        // Centred over the canvas, 10 points below its top.
        const QRect canvas = workspace->canvas()->geometry();
        EXPECT_EQ(bar->y(), canvas.top() + ContextToolbar::topGap) << shot.name;
        // One point of slack, because integer geometry cannot centre an odd width exactly in an
        // even one.
        EXPECT_NEAR(bar->geometry().center().x(), canvas.center().x(), 1) << shot.name;
        EXPECT_EQ(bar->height(), ContextToolbar::barHeight);
        EXPECT_LE(bar->width(), canvas.width()) << shot.name;
        const QImage image = grab(*workspace);
        // The grabbed image is in device pixels while widget geometry is in logical points, so
        // positions are multiplied by this ratio before the image is cut or sampled. At a ratio of
        // 2, a bar at x = 100 starts at pixel 200.
        const double ratio = image.devicePixelRatio();
        const QRect area = QRect(bar->geometry().topLeft() * ratio, bar->size() * ratio);
        testing::saveShot(image.copy(area.adjusted(-20, -10, 20, 10)),
                          std::string("context-toolbar-") + shot.name);
        // The capsule is darker than the stage around it.
        const QColor inside =
            testing::meanColour(image, QRect(int(area.left() + 6 * ratio), area.center().y(), 1, 1));
        EXPECT_LT(inside.lightness(), 80) << shot.name;
    }
    // A toast comes down below the bar, not over its controls; without the bar it keeps its
    // own place.
    auto* toasts = mainWindow().rootView()->findChild<ToastOverlay*>();
    ASSERT_NE(toasts, nullptr);
    app->showToast("Saved to your library", Toast::Style::success);
    settle();
    // The bar and the toast layer have different parents, so their rectangles can be compared only
    // after both are moved into window coordinates.
    const auto inWindow = [](const QWidget* widget, const QRectF& local) {
        return local.translated(QPointF(widget->mapTo(widget->window(), QPoint(0, 0))));
    };
    const QRectF barArea = inWindow(bar, QRectF(bar->rect()));
    QRectF pill = inWindow(toasts, toasts->pillRect());
    EXPECT_FALSE(pill.intersects(barArea)) << "the toast covers the bar";
    EXPECT_NEAR(pill.top(), barArea.bottom() + ToastOverlay::clearGap, 1);
    testing::saveShot(grab(mainWindow()), "context-toolbar-with-toast");
    // The toast is still showing when the selection goes, and it has to move back without a new
    // one being shown.
    select({});
    EXPECT_FALSE(bar->isVisible());
    pill = inWindow(toasts, toasts->pillRect());
    // Taking off the overlay's own top turns the window coordinate back into one measured from the
    // overlay, which is what topMargin refers to.
    EXPECT_DOUBLE_EQ(pill.top() - toasts->mapTo(toasts->window(), QPoint(0, 0)).y(),
                     ToastOverlay::topMargin);
}

}  // namespace
}  // namespace pelmora

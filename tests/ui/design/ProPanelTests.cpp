// The Pro panel on a real editor: the tab table over no layer, two layers, a group, an
// adjustment layer and a picture (content and transform section), the tab picker bound to the
// editor's tab, and the tab kept across hiding and showing the panel in the workspace.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>

#include "editor/ProjectEditor.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/HistoryPanel.h"
#include "ui/design/LayerControls.h"
#include "ui/design/LayersList.h"
#include "ui/design/LayersPanelFixture.h"
#include "ui/design/ProPanel.h"
#include "ui/design/TransformEditor.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/image/AdjustmentLayerEditor.h"
#include "ui/image/AdjustmentsEditor.h"
#include "ui/image/EffectsEditor.h"
#include "ui/image/FilterCard.h"
#include "ui/image/FiltersEditor.h"
#include "ui/image/LayerEffectsFixture.h"
#include "ui/image/MaskEditor.h"
#include "ui/image/SliderDragWatch.h"
#include "ui/kit/SegmentedControl.h"

namespace pelmora {
namespace {

using testing::makeGroupLayer;
using testing::makeImageLayer;
using testing::makeShapeLayer;
using testing::memberOf;
using C = ProPanel::Content;

using ProPanelTest = testing::LayersPanelTest;

TEST_F(ProPanelTest, TheTabTableOverEachKindOfSelection) {
    const Layer group = makeGroupLayer("G");
    const Layer adjustment = ProjectEditor::makePlainLayer(
        "Curves", LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::curves)),
        {{0, 0}, {1080, 1920}});
    const Layer picture = makeImageLayer({{20, 20}, {300, 200}});
    const Layer shape = makeShapeLayer({{40, 40}, {100, 100}});
    // The group is built before its member because memberOf needs it; the cases below select by
    // id, so they don't depend on the order in this list.
    openWith({shape, memberOf(makeShapeLayer({{0, 0}, {10, 10}}), group), group, adjustment, picture});
    QWidget& host = make<QWidget>();
    // The host owns the panel as its Qt parent, so the test doesn't delete it.
    auto* panel = new ProPanel(editor(), &host);
    panel->setGeometry(0, 0, 304, 900);
    show(host, {304, 900});

    struct Case {
        const char* name;
        std::set<Uuid> selection;
        // Indexed by the numeric value of ProTab, so the columns must stay in the order of that
        // enum.
        std::array<C, 6> contents;  // layers, adjust, effects, filters, masks, history
        // Whether the transform section is present on each tab, in the same column order.
        std::array<bool, 6> transform;
    };
    // Value-initialised, so all six are false.
    const std::array<bool, 6> none{};
    const Case cases[] = {
        {"no layer", {}, {C::layersList, C::message, C::message, C::message, C::message, C::historyPanel}, none},
        {"two layers", {shape.id, picture.id},
         {C::layersList, C::message, C::message, C::message, C::message, C::historyPanel}, none},
        {"a group", {group.id},
         {C::layersList, C::message, C::effectsEditor, C::message, C::maskEditor, C::historyPanel},
         {true, true, true, true, false, false}},
        {"an adjustment layer", {adjustment.id},
         {C::layersList, C::adjustmentLayerEditor, C::message, C::message, C::maskEditor, C::historyPanel}, none},
        {"a picture", {picture.id},
         {C::layersList, C::adjustmentsEditor, C::effectsEditor, C::filtersEditor, C::maskEditor, C::historyPanel},
         {true, true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        // The tab isn't reset between cases: each new selection meets the panel on the tab the
        // previous case ended on, which also exercises a selection change under an open tab.
        editor().setSelection(c.selection);
        settle();
        for (ProTab tab : allCases<ProTab>()) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::string(getTitle(tab)));
            // One number serves as enum value, segment position and column of the expected arrays.
            // Reordering the tabs in only one of these places makes the click land on a different
            // tab than the one expected.
            const auto i = static_cast<std::size_t>(tab);
            testing::click(panel->tabPicker(), panel->tabPicker()->segmentRect(static_cast<int>(i)).center());
            settle();
            // Stops here if the click did not switch the tab, since the content checks below would
            // then compare the wrong column.
            ASSERT_EQ(editor().getProTab(), tab);
            EXPECT_EQ(panel->content(), c.contents[i]);
            ASSERT_TRUE(panel->contentView());
            EXPECT_TRUE(panel->contentView()->isVisible());
            EXPECT_EQ(panel->transformEditor() != nullptr, c.transform[i]);
            // The static rule is asked directly as well, so the table checks both the choice of
            // content and the widget the panel built from it.
            EXPECT_EQ(ProPanel::contentFor(tab, editor().getSelectedLayer()), c.contents[i]);
            // Null for any view that isn't a label, which is fine because only the message case
            // reads it.
            const auto* label = qobject_cast<QLabel*>(panel->contentView());
            // There is no default, so compilers that warn about unhandled enum values point here
            // when a kind of content is added.
            switch (c.contents[i]) {
                case C::message:
                    ASSERT_TRUE(label);
                    EXPECT_EQ(label->text(), "Select a layer on the page.");
                    break;
                case C::maskEditor:
                    EXPECT_TRUE(qobject_cast<MaskEditor*>(panel->contentView()));
                    break;
                case C::effectsEditor:
                    EXPECT_TRUE(qobject_cast<EffectsEditor*>(panel->contentView()));
                    break;
                case C::filtersEditor:
                    EXPECT_TRUE(qobject_cast<FiltersEditor*>(panel->contentView()));
                    break;
                case C::layersList:
                    EXPECT_TRUE(qobject_cast<LayersList*>(panel->contentView()));
                    break;
                case C::historyPanel:
                    EXPECT_TRUE(qobject_cast<HistoryPanel*>(panel->contentView()));
                    break;
                case C::adjustmentLayerEditor:
                    EXPECT_TRUE(qobject_cast<AdjustmentLayerEditor*>(panel->contentView()));
                    break;
                case C::adjustmentsEditor:
                    EXPECT_TRUE(qobject_cast<AdjustmentsEditor*>(panel->contentView()));
                    break;
            }
        }
    }
    // Changes of the selected layer are set in place: the editor stays the same widget.
    editor().setSelection({picture.id});
    // On this tab a picture has both a content editor and a transform section, so both can be
    // watched for being rebuilt.
    editor().setProTab(ProTab::adjust);
    settle();
    QWidget* adjust = panel->contentView();
    TransformEditor* transform = panel->transformEditor();
    editor().moveSelectedLayersBy(10, 0);
    settle();
    EXPECT_EQ(panel->contentView(), adjust);
    EXPECT_EQ(panel->transformEditor(), transform);
    // The picture starts at x 20 and moves by 10: the kept widget has received the new layer, not
    // just survived.
    EXPECT_EQ(transform->layer().frame.origin.x, 30);
}

TEST_F(ProPanelTest, TheTabSurvivesHidingAndShowingThePanel) {
    openWith({makeShapeLayer({{40, 40}, {100, 100}})});
    mainWindow();
    auto* workspace = mainWindow().findChild<DesignWorkspace*>();
    ASSERT_TRUE(workspace);
    // The workspace has no Pro view until the editor's flag is set.
    EXPECT_FALSE(workspace->proView());
    editor().setShowsPro(true);
    settle();
    auto* panel = qobject_cast<ProPanel*>(workspace->proView());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->content(), C::layersList);
    // Segment 5 is the sixth and last tab, history.
    testing::click(panel->tabPicker(), panel->tabPicker()->segmentRect(5).center());
    settle();
    EXPECT_EQ(editor().getProTab(), ProTab::history);
    editor().setShowsPro(false);
    settle();
    EXPECT_FALSE(workspace->proView());
    editor().setShowsPro(true);
    settle();
    // Looked up again because hiding left the workspace without a Pro view, so the earlier pointer
    // must not be used.
    panel = qobject_cast<ProPanel*>(workspace->proView());
    ASSERT_TRUE(panel);
    // The choice is held by the editor, not the panel, so the panel shown now opens on history and
    // not on the layers list it began with.
    EXPECT_EQ(panel->content(), C::historyPanel);
    EXPECT_EQ(panel->tabPicker()->selected(), 5);
    // The panel is the deep navy column, 304 wide.
    EXPECT_EQ(panel->width(), 304);
    // The sample is taken 10 pixels above the bottom edge, to read the panel's background. The
    // expected colour is about 14, 18, 40 in 8-bit channels, with a tolerance of 3.
    const QImage picture = grab(*panel);
    EXPECT_TRUE(testing::colourNear(testing::colourAt(picture, QPoint(150, picture.height() - 10)),
                                    QColor::fromRgbF(0.055f, 0.071f, 0.157f), 3));
    // Every tab's title fits its segment whole.
    SegmentedControl* tabs = panel->tabPicker();
    const QFontMetricsF metrics(tabs->font());
    // At least 8 units of each segment's width must stay free beside the title, measured in the
    // picker's own font.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(tabs->item(i).title), tabs->segmentRect(i).width() - 8) << i;
    testing::saveShot(grab(mainWindow()), "pro-panel-history");
}

TEST_F(ProPanelTest, ANewLevelsLayerShowsItsEditorInTheFooterAndTheAdjustTab) {
    openWith({makeShapeLayer({{40, 40}, {300, 300}})});
    select({0});
    QWidget& host = make<QWidget>();
    auto* panel = new ProPanel(editor(), &host);
    panel->setGeometry(0, 0, 304, 1400);
    show(host, {304, 1400});
    // The panel opens on the layers tab, so its content is the list whose footer is used here.
    auto* list = qobject_cast<LayersList*>(panel->contentView());
    ASSERT_TRUE(list);
    list->buttons()->openAdjustmentMenu();
    settle();
    ASSERT_TRUE(list->buttons()->adjustmentMenu());
    list->buttons()->adjustmentMenu()->findItem(AdjustmentKind::levels)->trigger();
    // Triggering an action from code doesn't close its menu as a click would, so it is closed by
    // hand.
    list->buttons()->adjustmentMenu()->close();
    settle();
    EXPECT_EQ(editor().getHistory().applied.back(), "New Levels layer");
    ASSERT_TRUE(list->adjustmentEditor());
    EXPECT_TRUE(list->adjustmentEditor()->isVisible());
    EXPECT_EQ(list->adjustmentEditor()->titleLabel()->text(), "Levels");
    // Adding the layer also selected it, and an adjustment layer has no transform section.
    EXPECT_FALSE(panel->transformEditor());
    testing::saveShot(grab(*panel), "pro-layers-levels-footer");

    // The switch replaces the content view, so list is not used past this point.
    editor().setProTab(ProTab::adjust);
    settle();
    auto* adjust = qobject_cast<AdjustmentLayerEditor*>(panel->contentView());
    ASSERT_TRUE(adjust);
    EXPECT_TRUE(adjust->isVisible());
    EXPECT_EQ(adjust->titleLabel()->text(), "Levels");
    testing::saveShot(grab(*panel), "pro-adjust-levels");
}

// A slider drag of the effects or filters tab cut short by anything but a release ends its
// gesture at once: the tab switched, the layer deselected, the panel hidden.
TEST_F(ProPanelTest, ACutShortSliderDragEndsItsGestureOnEveryPath) {
    struct Path {
        const char* what;
        // Takes both the editor and the host because two of the paths act on the editor's state
        // and one on the widget itself.
        std::function<void(ProjectEditor&, QWidget&)> cut;
    };
    const Path paths[] = {
        {"tab switched", [](ProjectEditor& ed, QWidget&) { ed.setProTab(ProTab::layers); }},
        {"layer deselected", [](ProjectEditor& ed, QWidget&) { ed.setSelection({}); }},
        {"panel hidden", [](ProjectEditor&, QWidget& host) { host.hide(); }},
    };
    // Two tabs by three paths make six runs, each with its own project and panel.
    for (ProTab tab : {ProTab::effects, ProTab::filters}) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(getTitle(tab)) + " / " + path.what);
            Layer picture = makeImageLayer({{20, 20}, {300, 200}});
            // The picture carries both a shadow and a filter, so either tab has a row to drag
            // whichever one the run is on.
            picture.effects.shadow = ShadowEffect{{0, 0, 0, 0.5}, 10, 0, 4};
            picture.filters = std::vector<SmartFilter>{SmartFilter::make(SmartFilterKind::motionBlur)};
            openWith({picture});
            select({0});
            // Set before the panel is built, so the panel comes up with the editor whose row is
            // looked up below.
            editor().setProTab(tab);
            QWidget& host = make<QWidget>();
            auto* panel = new ProPanel(editor(), &host);
            panel->setGeometry(0, 0, 304, 1900);
            show(host, {304, 1900});
            // Belongs to the editor on the current tab, so it is not touched after the cut, which
            // may take that editor away.
            SliderRow* row = nullptr;
            if (tab == ProTab::effects) {
                auto* effects = qobject_cast<EffectsEditor*>(panel->contentView());
                ASSERT_TRUE(effects);
                row = effects->row(EffectValue::shadowBlur);
            } else {
                auto* filters = qobject_cast<FiltersEditor*>(panel->contentView());
                ASSERT_TRUE(filters);
                ASSERT_EQ(filters->cards().size(), 1u);
                row = filters->cards()[0]->row(SmartFilterValue::amount);
            }
            ASSERT_TRUE(row->isVisible());
            // Moves the slider but leaves the button down, so the gesture is still open when the
            // path cuts it short.
            testing::LayerEffectsTest::holdAndDrag(row, 3);
            EXPECT_TRUE(editor().isGestureOpen());
            path.cut(editor(), host);
            settle();
            // Ended at once, with no wait for the gesture's pause, as one entry.
            EXPECT_FALSE(editor().isGestureOpen());
            // However many steps the drag took, one entry is left, named after the value dragged:
            // the shadow's blur gives "Shadow", the motion blur's amount "Distance".
            EXPECT_EQ(history(), std::vector<std::string>{tab == ProTab::effects ? "Shadow" : "Distance"});
            // Undoes the "panel hidden" path so that the release below goes to a visible widget on
            // all three.
            host.show();
            settle();
            // Lets go of the button only after the checks, so the release can't be what ended the
            // gesture, and the next run doesn't start with a drag still held.
            testing::mouseRelease(&host, QPointF(2, 2));
            settle();
        }
    }
}

// A held row whose editor is handed another layer writes nothing more, to either layer.
TEST_F(ProPanelTest, AHeldRowHandedAnotherLayerStopsWriting) {
    Layer first = makeShapeLayer({{0, 0}, {100, 100}});
    first.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 10, 0, 0};
    Layer second = first;
    // The copy needs its own id, as otherwise the two layers could not be told apart when
    // selecting and editing.
    second.id = Uuid::random();
    openWith({first, second});
    select({0});
    QWidget& host = make<QWidget>();
    // The editor stands alone here, without a panel to feed it, so the test passes it each layer
    // itself.
    auto* view = new EffectsEditor(layer(0), makeLayerEditing(editor()), &host);
    view->setGeometry(0, 0, 276, 1600);
    show(host, {276, 1600});
    SliderRow* blur = view->row(EffectValue::shadowBlur);
    testing::LayerEffectsTest::holdAndDrag(blur, 3);
    EXPECT_TRUE(editor().isGestureOpen());
    // The value at the moment of the hand-over, above the starting blur of 10; the first layer
    // must keep exactly this.
    const double reached = layer(0).effects.shadow->blur;
    EXPECT_GT(reached, 10);
    select({1});
    // The row is still held when its layer changes, and by the next line the gesture on the first
    // layer must be closed.
    view->setLayer(layer(1));
    EXPECT_FALSE(editor().isGestureOpen());
    QSlider* slider = blur->slider();
    // Carries on the same drag, 60 pixels to the right with the left button down, far enough to
    // change the blur if the row still wrote.
    testing::mouseMove(slider, testing::sliderThumbCentre(slider) + QPointF(60, 0), {}, Qt::LeftButton);
    testing::mouseRelease(slider, testing::sliderThumbCentre(slider));
    settle();
    EXPECT_EQ(layer(0).effects.shadow->blur, reached);
    // The second layer keeps the 10 it was copied with, so the old drag did not spill over to it.
    EXPECT_EQ(layer(1).effects.shadow->blur, 10);
    EXPECT_EQ(history(), std::vector<std::string>{"Shadow"});
    // Released, the row writes again.
    blur->setUserValue(40);
    // The new value goes to the layer set last.
    EXPECT_EQ(layer(1).effects.shadow->blur, 40);
}

}  // namespace
}  // namespace pelmora

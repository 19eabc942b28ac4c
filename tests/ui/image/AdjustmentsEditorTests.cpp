/*
 * Drives the adjustments editor with clicks, drags and row values, then checks the stored layer,
 * the undo history and what the widgets show. open() builds two shape layers and shows the first,
 * so edits land in layer(0). store() works the other way: it changes the project behind the
 * editor, and the widgets have to follow. Where undo entries matter, the tests compare the names
 * in history(), and advance(1) stands between an edit and a later one or the final look at the
 * history.
 */
#include "ui/image/AdjustmentsEditor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QStyleOptionSlider>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/image/ColorGradingControls.h"
#include "ui/image/ColorMixerControls.h"
#include "ui/image/CurveEditor.h"
#include "ui/image/EditorParts.h"
#include "ui/image/ImageEditorFixture.h"
#include "ui/kit/SegmentedControl.h"

namespace pelmora {
namespace {

using testing::makeShapeLayerFor;

class AdjustmentsEditorTest : public testing::ImageEditorTest {
protected:
    // The editor returned is the one for layer 0. The second layer is there to show that edits
    // stay off it and to be switched to.
    AdjustmentsEditor& open() {
        openWith({makeShapeLayerFor({{100, 100}, {300, 200}}), makeShapeLayerFor({{0, 0}, {50, 50}})});
        return adjustmentsEditor(0);
    }
    // Stores adjustments without an undo entry; the host shows them.
    void store(const std::function<void(Adjustments&)>& change) {
        // Writes to design 0, layer 0, the layer open() shows, so open() has to run first.
        // settle() comes before the return so that callers can read the labels at once.
        editor().applyWithoutUndo([&](Project& p) { change(p.designs.mutableAt(0).layers.mutableAt(0).adjustments); });
        settle();
    }
};

TEST_F(AdjustmentsEditorTest, ResetShowsOnlyWhenChangedAndInvertIsOneEntryPerClick) {
    AdjustmentsEditor& view = open();
    EXPECT_FALSE(view.resetButton()->isVisibleTo(&view));
    view.row(AdjustmentKey::exposure)->setUserValue(0.5);
    view.row(AdjustmentKey::exposure)->setUserValue(0.75);
    EXPECT_EQ(layer(0).adjustments.exposure, 0.75);
    EXPECT_TRUE(view.resetButton()->isVisibleTo(&view));
    advance(1);
    // A check box reacts only inside its style's click area, which may be narrower than the
    // widget. The click therefore goes near the left edge at half height, not to the centre.
    testing::click(view.invertToggle(), QPointF(8, view.invertToggle()->height() / 2.0));
    EXPECT_TRUE(layer(0).adjustments.invert);
    EXPECT_TRUE(view.invertToggle()->isChecked());
    testing::click(view.invertToggle(), QPointF(8, view.invertToggle()->height() / 2.0));
    EXPECT_FALSE(layer(0).adjustments.invert);

    view.row(AdjustmentKey::grain)->setUserValue(0.3);
    // Setting points from code is not a user edit: the history expected below has no "Curves"
    // entry between "Grain" and the reset.
    view.curveEditor()->setPoints({{0, 0}, {1, 0.5}});
    advance(1);
    // Changes levels, mixer, grading and a single channel's curve, so the reset has to clear these
    // groups as well as the rows used above.
    store([](Adjustments& a) {
        a.levels.gamma = 2;
        // Fills the optional before the next line reaches through it; dereferencing an empty one
        // would be undefined. A default mixer has eight bands, so index 3 exists.
        a.mixer = ColorMixer{};
        a.mixer->bands[3] = {0.1, 0, 0};
        a.grading = ColorGrading{};
        a.grading->shadows.saturation = 0.4;
        a.curves.red = {{0, 0.2}, {1, 1}};
    });
    view.resetButton()->click();
    EXPECT_EQ(layer(0).adjustments, Adjustments::makeDefault());
    EXPECT_FALSE(view.resetButton()->isVisibleTo(&view));
    // Exposure was set twice but gives one entry, while the two invert clicks give two although
    // they cancel out. The change made by store() is absent.
    EXPECT_EQ(history(), (std::vector<std::string>{"Exposure", "Invert", "Invert", "Grain",
                                                   "Reset adjustments"}));
    // The second shape was never selected and never changed.
    EXPECT_EQ(layer(1).adjustments, Adjustments::makeDefault());
}

// Pins how numbers become text. Exposure is rounded to one decimal with a sign, also at zero:
// -1.26 gives -1.3. Hue drops its fraction toward zero: -45.9 gives -45°. The others are rounded
// hundredths: 0.126 is 12.6 and gives 13.
TEST_F(AdjustmentsEditorTest, ValueTexts) {
    AdjustmentsEditor& view = open();
    struct Case {
        AdjustmentKey key;
        double value;
        QString text;
    };
    for (const Case& c : {Case{AdjustmentKey::exposure, 0.5, "+0.5"}, Case{AdjustmentKey::exposure, -1.26, "-1.3"},
                          Case{AdjustmentKey::exposure, 0, "+0.0"}, Case{AdjustmentKey::hue, 45.9, "45°"},
                          Case{AdjustmentKey::hue, -45.9, "-45°"}, Case{AdjustmentKey::contrast, -0.254, "-25"},
                          Case{AdjustmentKey::fade, 0.126, "13"}, Case{AdjustmentKey::sharpen, 0.3, "30"}}) {
        // getKeyPath yields a pointer to member, so one loop can set any of these fields. Values
        // from earlier cases stay stored, which is harmless because only the row of the current
        // key is read.
        store([&](Adjustments& a) { a.*getKeyPath(c.key) = c.value; });
        EXPECT_EQ(view.row(c.key)->valueLabel()->text(), c.text) << c.value;
    }
    store([](Adjustments& a) {
        // Levels are shown on a 0 to 255 scale and cut, not rounded: 0.5 * 255 = 127.5 shows 127,
        // and 199.7 shows 199. Gamma is left at its default and shows two decimals.
        a.levels.inBlack = 0.5;
        a.levels.inWhite = 199.7 / 255;
    });
    EXPECT_EQ(view.levelsRow(LevelsField::inBlack)->valueLabel()->text(), "127");
    EXPECT_EQ(view.levelsRow(LevelsField::inWhite)->valueLabel()->text(), "199");
    EXPECT_EQ(view.levelsRow(LevelsField::gamma)->valueLabel()->text(), "1.00");
}

// The curve of the channel shown is the one edited, live under "Curves".
TEST_F(AdjustmentsEditorTest, TheChosenChannelsCurveIsEditedLive) {
    AdjustmentsEditor& view = open();
    testing::click(view.channelPicker(), view.channelPicker()->segmentRect(2).center());
    EXPECT_EQ(view.channel(), 2);
    CurveEditor* curve = view.curveEditor();
    // On an identity curve the point (0.5, 0.5) lies on the line, so the drag starts on the curve.
    // Widget y grows downward, so -30 pulls it up.
    const QPointF from = curve->toView({0.5, 0.5});
    testing::drag(curve, from, from + QPointF(0, -30));
    const Curves& curves = layer(0).adjustments.curves;
    EXPECT_NE(curves.green, Curves::identityPoints);
    EXPECT_EQ(curves.rgb, Curves::identityPoints);
    EXPECT_EQ(curves.red, Curves::identityPoints);
    EXPECT_EQ(curves.blue, Curves::identityPoints);
    EXPECT_EQ(curve->points(), curves.green);
    testing::click(view.channelPicker(), view.channelPicker()->segmentRect(0).center());
    EXPECT_EQ(curve->points(), curves.rgb);
    advance(1);
    // The whole drag is one entry, and switching channels adds none.
    EXPECT_EQ(history(), std::vector<std::string>{"Curves"});
}

// Mixer and grading brought back to neutral are stored as none.
TEST_F(AdjustmentsEditorTest, NeutralMixerAndGradingAreStoredAsNone) {
    AdjustmentsEditor& view = open();
    SliderRow* hue = view.mixerControls()->row(0);
    hue->setUserValue(0.4);
    ASSERT_TRUE(layer(0).adjustments.mixer);
    EXPECT_EQ(layer(0).adjustments.mixer->bands.size(), 8u);
    // Hue was the only shifted value, so returning it to 0 leaves eight zero bands, which are
    // stored as an empty optional.
    hue->setUserValue(0);
    EXPECT_FALSE(layer(0).adjustments.mixer);

    view.gradingControls()->luminanceRow()->setUserValue(-0.3);
    ASSERT_TRUE(layer(0).adjustments.grading);
    view.gradingControls()->balanceRow()->setUserValue(0.5);
    // Balance is still 0.5 here, yet the grading is stored as none: balance alone does not make it
    // count as changed.
    view.gradingControls()->luminanceRow()->setUserValue(0);
    EXPECT_FALSE(layer(0).adjustments.grading);
    // The run ended where it began: its entry is dropped.
    advance(1);
    EXPECT_TRUE(history().empty());
}

// The channel is the view's: it stays when another layer is shown, and a new editor (after the
// panel left the tab) starts on RGB.
TEST_F(AdjustmentsEditorTest, ChannelStaysWithTheViewOnly) {
    AdjustmentsEditor& view = open();
    view.chooseChannel(3);
    view.setLayer(layer(1));
    EXPECT_EQ(view.channel(), 3);
    EXPECT_EQ(view.channelPicker()->selected(), 3);
    // Built directly on layer 1 while the first view still shows channel 3, so a channel kept in
    // shared state would show up here.
    AdjustmentsEditor fresh(layer(1), makeLayerEditing(editor()));
    EXPECT_EQ(fresh.channel(), 0);
    EXPECT_EQ(fresh.channelPicker()->selected(), 0);
}

// A real drag of a slider: its steps change the project, the row is written in place (never
// rebuilt) and keeps the pointer to the end.
TEST_F(AdjustmentsEditorTest, ASliderDragSurvivesTheChangesItMakes) {
    AdjustmentsEditor& view = open();
    SliderRow* row = view.row(AdjustmentKey::brightness);
    QSlider* slider = row->slider();
    // QSlider's own initStyleOption is protected, so the option is filled by hand. initFrom copies
    // only general widget state; without the range and position the style would place the handle
    // for default values and the press could miss it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QPointF start = handle.center();
    testing::mousePress(slider, start);
    for (int step = 1; step <= 5; ++step) {
        // Moves 12 pixels a step, 60 in all, so the release below happens where the last move
        // ended.
        testing::mouseMove(slider, start + QPointF(step * 12, 0), {}, Qt::LeftButton);
        EXPECT_TRUE(slider->isSliderDown()) << step;
        // The same pointer after a step shows that the row was updated and not replaced; a
        // replaced slider would lose the drag.
        EXPECT_EQ(view.row(AdjustmentKey::brightness), row);
    }
    testing::mouseRelease(slider, start + QPointF(60, 0));
    EXPECT_GT(layer(0).adjustments.brightness, 0.1);
    // The label has to match the stored value as rounded hundredths, so 0.254 would read 25.
    EXPECT_EQ(row->valueLabel()->text().toStdString(),
              std::to_string(std::lround(layer(0).adjustments.brightness * 100)));
    advance(1);
    EXPECT_EQ(history(), std::vector<std::string>{"Brightness"});
    testing::saveShot(grab(*view.parentWidget()), "adjustments-editor");
}

}  // namespace
}  // namespace pelmora

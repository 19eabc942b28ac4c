/*
 * Tests the mixer, grading and hue widgets on their own, without a project. The fixture puts a
 * control in a shown holder and collects what its callback sends in mixers or gradings, so the
 * vector's size tells how often it sent and back() what came last. Nothing is fed back by itself:
 * a test passes a value to setMixer or setGrading when it wants the control to show it. The hue
 * tests place a strip or slider directly and mostly check positions, limits and rounding.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/image/ColorGradingControls.h"
#include "ui/image/ColorMixerControls.h"
#include "ui/image/EditorParts.h"
#include "ui/image/HueSlider.h"
#include "ui/image/HueStrip.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"

namespace pelmora {
namespace {

using testing::colourAt;
using testing::colourDistance;

// The controls at a column's width, their host storing what they send (as the editors do).
class ColorControlsTest : public testing::UiTest {
protected:
    // Takes a control made with new; setParent hands its ownership to the holder. The parent is
    // set before show(), because a child added to a visible parent stays hidden until shown
    // itself. The 276 width plus 10 on both sides makes the holder's 296.
    template <class Control>
    Control& place(Control* control, int height) {
        auto& holder = make<QWidget>();
        holder.setAutoFillBackground(true);
        control->setParent(&holder);
        control->setGeometry(10, 10, 276, height);
        show(holder, {296, height + 20});
        return *control;
    }
    ColorMixerControls& mixer(std::optional<ColorMixer> value) {
        auto* made = new ColorMixerControls(value, [this](ColorMixer m) { mixers.push_back(m); });
        return place(made, 170);
    }
    ColorGradingControls& grading(std::optional<ColorGrading> value) {
        auto* made = new ColorGradingControls(value, [this](ColorGrading g) { gradings.push_back(g); });
        return place(made, 260);
    }
    // Replaces the default eight bands with the given list, so a mixer can have any number of
    // them.
    static ColorMixer bandsMixer(std::vector<ColorMixer::Band> bands) {
        ColorMixer m;
        m.bands = std::move(bands);
        return m;
    }

    std::vector<ColorMixer> mixers;
    std::vector<ColorGrading> gradings;
};

// An absent mixer has to look like a neutral one: no swatch marked, no Reset, and the first band
// chosen.
TEST_F(ColorControlsTest, MixerSendsEightBandsAndMarksShiftedOnes) {
    ColorMixerControls& controls = mixer(std::nullopt);
    EXPECT_FALSE(controls.resetButton()->isVisibleTo(&controls));
    for (int b = 0; b < 8; ++b) EXPECT_FALSE(controls.swatch(b)->isShifted());
    EXPECT_TRUE(controls.swatch(0)->isChosen());
    EXPECT_EQ(controls.row(0)->label(), "Red hue");

    controls.row(0)->setUserValue(0.3);
    ASSERT_EQ(mixers.size(), 1u);
    ASSERT_EQ(mixers[0].bands.size(), 8u);
    // The rows follow the order of the band's fields: row 0 writes the first value, row 2 the
    // third.
    EXPECT_EQ(mixers[0].bands[0], (ColorMixer::Band{0.3, 0, 0}));
    for (int b = 1; b < 8; ++b) EXPECT_EQ(mixers[0].bands[std::size_t(b)], (ColorMixer::Band{0, 0, 0}));
    // Plays the host's part by handing the sent value back; the mark and Reset are checked after
    // that.
    controls.setMixer(mixers[0]);
    EXPECT_TRUE(controls.swatch(0)->isShifted());
    EXPECT_TRUE(controls.resetButton()->isVisibleTo(&controls));
    EXPECT_EQ(controls.row(0)->valueLabel()->text(), "30");

    // Choosing a band sends nothing and shows its values.
    testing::click(controls.swatch(5), QPointF(10, 10));
    EXPECT_EQ(mixers.size(), 1u);
    EXPECT_EQ(controls.band(), 5);
    EXPECT_EQ(controls.row(0)->label(), "Blue hue");
    EXPECT_EQ(controls.row(0)->valueLabel()->text(), "0");

    // Reset sends eight neutral bands, not an absent mixer.
    controls.resetButton()->click();
    ASSERT_EQ(mixers.size(), 2u);
    EXPECT_EQ(mixers[1], ColorMixer{});
    EXPECT_EQ(mixers[1].bands.size(), 8u);

    // A neutral mixer shows no Reset; 0.254 shows 25, −1 shows −100.
    controls.setMixer(ColorMixer{});
    EXPECT_FALSE(controls.resetButton()->isVisibleTo(&controls));
    // setMixer keeps the chosen band, still 5 from the click above, so the values are put at index
    // 5. There 0.254 is 25.4 and shows 25.
    controls.setMixer(bandsMixer({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.254, -1, 0}, {0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(controls.row(0)->valueLabel()->text(), "25");
    EXPECT_EQ(controls.row(1)->valueLabel()->text(), "-100");
}

// A stored mixer of another band count (files, tools) is shown and written as eight bands.
TEST_F(ColorControlsTest, MixerOfThreeBandsShowsAndWritesEight) {
    // Three bands are filled up with neutral ones: swatch 2 carries the stored 0.3, while swatch 3
    // has no stored band and must look unshifted.
    ColorMixerControls& controls = mixer(bandsMixer({{0.1, 0, 0}, {0, 0.2, 0}, {0, 0, 0.3}}));
    EXPECT_TRUE(controls.swatch(2)->isShifted());
    EXPECT_FALSE(controls.swatch(3)->isShifted());
    testing::click(controls.swatch(7), QPointF(10, 10));
    // Band 7 lies past the three stored ones, so the list has to be filled up before this write.
    // The stored bands must come through unchanged.
    controls.row(2)->setUserValue(-0.5);
    ASSERT_EQ(mixers.size(), 1u);
    ASSERT_EQ(mixers[0].bands.size(), 8u);
    EXPECT_EQ(mixers[0].bands[1], (ColorMixer::Band{0, 0.2, 0}));
    EXPECT_EQ(mixers[0].bands[7], (ColorMixer::Band{0, 0, -0.5}));

    // Ten bands are cut to eight.
    std::vector<ColorMixer::Band> ten(10, {0.05, 0, 0});
    controls.setMixer(bandsMixer(ten));
    // The count can be checked only on a sent value, so one edit is made. Band 7 is still chosen,
    // which is the last one left after the cut.
    controls.row(0)->setUserValue(0.4);
    EXPECT_EQ(mixers.back().bands.size(), 8u);
}

// An absent grading shows the default one: the middle tone chosen, with hue 30, saturation 0 and
// blending 0.5 shown as 50. A change to one wheel sends the complete grading.
TEST_F(ColorControlsTest, GradingShowsTheDefaultAndSendsWholeValues) {
    ColorGradingControls& controls = grading(std::nullopt);
    EXPECT_EQ(controls.tone(), 1);
    EXPECT_EQ(controls.tonePicker()->selected(), 1);
    EXPECT_EQ(controls.hueBar()->hue(), 30);
    EXPECT_EQ(controls.saturationRow()->valueLabel()->text(), "0");
    EXPECT_EQ(controls.blendingRow()->valueLabel()->text(), "50");
    EXPECT_FALSE(controls.resetButton()->isVisibleTo(&controls));

    // The bar's middle: hue 180, saturation 0 raised to 0.25, the other wheels as they were.
    HueStrip* bar = controls.hueBar();
    testing::mousePress(bar, QPointF(bar->width() / 2.0, 7));
    testing::mouseRelease(bar, QPointF(bar->width() / 2.0, 7));
    // The press sends and the release at the same spot does not, hence one value for the pair.
    ASSERT_EQ(gradings.size(), 1u);
    EXPECT_DOUBLE_EQ(gradings[0].midtones.hue, 180);
    EXPECT_EQ(gradings[0].midtones.saturation, 0.25);
    EXPECT_EQ(gradings[0].shadows, (ColorGrading::Wheel{220, 0, 0}));
    EXPECT_EQ(gradings[0].highlights, (ColorGrading::Wheel{45, 0, 0}));

    // Past the ends: 0 and 360; a saturation already set is kept.
    ColorGrading set = gradings[0];
    // 0.6 differs from the 0.25 that an unset saturation is raised to, so the check below can tell
    // keeping from raising.
    set.midtones.saturation = 0.6;
    controls.setGrading(set);
    testing::mousePress(bar, QPointF(bar->width() - 2, 7));
    // The press was inside the bar, but the moves leave it, as happens in Qt when a button is
    // held. Both ends have to clamp: 80 pixels past the right gives 360, 40 before the left gives
    // 0.
    testing::mouseMove(bar, QPointF(bar->width() + 80, 7), {}, Qt::LeftButton);
    testing::mouseMove(bar, QPointF(-40, 7), {}, Qt::LeftButton);
    testing::mouseRelease(bar, QPointF(-40, 7));
    // The last two values come from the two moves, because the release sends nothing. Counting
    // from the end also skips what the press sent.
    EXPECT_EQ(gradings[gradings.size() - 2].midtones.hue, 360);
    EXPECT_EQ(gradings.back().midtones.hue, 0);
    EXPECT_EQ(gradings.back().midtones.saturation, 0.6);

    // Choosing a tone sends nothing; Reset sends the default grading.
    const std::size_t before = gradings.size();
    testing::click(controls.tonePicker(), controls.tonePicker()->segmentRect(0).center());
    EXPECT_EQ(controls.tone(), 0);
    EXPECT_EQ(gradings.size(), before);
    EXPECT_EQ(controls.hueBar()->hue(), 220);
    // The shadows now shown have saturation 0, but the midtones still have 0.6. Reset depends on
    // the whole grading, not on the chosen tone.
    EXPECT_TRUE(controls.resetButton()->isVisibleTo(&controls));
    controls.resetButton()->click();
    EXPECT_EQ(gradings.back(), ColorGrading{});
    EXPECT_EQ(gradings.back().blending, 0.5);

    // Only balance, blending or hues changed: no Reset.
    ColorGrading quiet;
    quiet.balance = 0.4;
    quiet.blending = 0.9;
    quiet.shadows.hue = 10;
    controls.setGrading(quiet);
    EXPECT_FALSE(controls.resetButton()->isVisibleTo(&controls));
}

// The knob's centre sits on the hue and never leaves the bar.
TEST_F(ColorControlsTest, HueKnobFollowsTheHueByPixel) {
    // The callback is left empty because this test only sets hues from code and sends no mouse
    // input.
    auto* strip = new HueStrip(0, HueStrip::Look::gradingBar, {});
    place(strip, HueStrip::stripHeight);
    const double w = strip->width();
    struct Case {
        double hue;
        double left;
    };
    // The knob is 14 wide and centred at hue / 360 * w. With w = 276, hue 180 is centred at 138,
    // so its left edge is 131. Hue 3 would give 2.3 - 7, below zero, and is held at 0; hue 359
    // would give about 268 and is held at 262.
    for (const Case& c : {Case{0, 0}, Case{180, w / 2 - 7}, Case{360, w - 14}, Case{3, 0}, Case{359, w - 14}}) {
        strip->setHue(c.hue);
        EXPECT_NEAR(strip->knobRect().left(), c.left, 1e-9) << c.hue;
    }
    strip->setHue(180);
    const QImage shot = grab(*strip);
    // The knob's white border at its left edge, the hue's colour inside.
    const QRectF knob = strip->knobRect();
    EXPECT_LT(colourDistance(colourAt(shot, QPoint(int(knob.left() + 1), 7)), Qt::white), 60);
    // Hue 180 is 0.5 on Qt's 0 to 1 scale. Colours are compared by distance, so small drawing
    // differences do not fail the test.
    EXPECT_LT(colourDistance(colourAt(shot, knob.center().toPoint()), QColor::fromHsvF(0.5, 0.9, 1)), 40);
}

// A strip or bar without width changes nothing (no hue from a division by zero).
TEST_F(ColorControlsTest, ZeroWidthStripIsInert) {
    std::vector<double> hues;
    auto* strip = new HueStrip(40, HueStrip::Look::colorizeStrip, [&](double h) { hues.push_back(h); });
    place(strip, HueStrip::stripHeight);
    // place() gives the strip the normal width, so the zero width has to be set after it.
    strip->setGeometry(10, 10, 0, HueStrip::stripHeight);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove}) {
        // The events are sent straight to the strip, since a pointer cannot hit a widget without
        // width. The left button is held in both, so the move counts as a drag.
        QMouseEvent event(type, QPointF(0, 7), QPointF(0, 7), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(strip, &event);
    }
    EXPECT_TRUE(hues.empty());
    // The conversion itself returns 0 for a zero width, whatever the position.
    EXPECT_EQ(HueStrip::hueAt(5, 0), 0);
}

// The colorize read-out cuts toward zero.
TEST_F(ColorControlsTest, HueSliderReadsWholeDegrees) {
    std::vector<double> hues;
    // 359.9 has to read 359°; rounding would show 360°.
    auto* slider = new HueSlider(359.9, [&](double h) { hues.push_back(h); });
    place(slider, 40);
    EXPECT_EQ(slider->valueLabel()->text(), "359°");
    HueStrip* strip = slider->strip();
    testing::mousePress(strip, QPointF(strip->width() * 0.25, 7));
    testing::mouseRelease(strip, QPointF(strip->width() * 0.25, 7));
    ASSERT_EQ(hues.size(), 1u);
    // A quarter of the strip's width is a quarter of 360 degrees. The value arrives through the
    // slider's callback although the press went to the strip inside it.
    EXPECT_NEAR(hues[0], 90, 0.5);
}

}  // namespace
}  // namespace pelmora

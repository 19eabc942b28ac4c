/*
 * Drives a SegmentedControl with synthetic clicks, presses and keys and judges it by the indices
 * its callback reports, by selected() and by the pixels it draws. The fixture puts the control
 * inside a shown holder, and the tests aim at segments through segmentRect() rather than at fixed
 * coordinates. Callbacks append to a vector local to the test, so an empty vector means that
 * nothing was chosen. The shared four-channel control has valid indices 0 to 3; tests go outside
 * that range on purpose.
 */
#include "ui/shell/SegmentedControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/ui/UiTest.h"

namespace pelmora {
namespace {

using testing::meanColour;

class SegmentedControlTest : public testing::UiTest {
protected:
    // Takes a freshly allocated control: setParent() makes the holder its owner, so tests never
    // delete it. The 240-wide control at x = 10 leaves 10 pixels of holder on either side of the
    // 260.
    SegmentedControl& placeControl(SegmentedControl* control) {
        auto& holder = make<QWidget>();
        holder.setAutoFillBackground(true);
        control->setParent(&holder);
        control->setGeometry(QRect(QPoint(10, 10), QSize(240, int(SegmentedControl::height))));
        show(holder, QSize(260, 44));
        return *control;
    }
    static std::vector<SegmentedControl::Item> channels() {
        return SegmentedControl::titled({"RGB", "R", "G", "B"});
    }
    // How bright each segment is drawn.
    static std::vector<int> segmentLightness(SegmentedControl& control) {
        const QImage shot = grab(control);
        std::vector<int> lightness;
        for (int i = 0; i < control.count(); ++i) {
            const QRect inner = control.segmentRect(i).toRect().adjusted(2, 2, -2, -2);
            // The corners, away from the title's ink.
            lightness.push_back(meanColour(shot, QRect(inner.topLeft(), QSize(4, 4))).lightness());
        }
        return lightness;
    }
};

TEST_F(SegmentedControlTest, ClicksChooseAndLightOneSegmentOrNone) {
    struct Case {
        int start;
        int clicked;
        std::vector<int> calls;
        int lit;
    };
    // Clicking the segment already selected (1, 1) reports nothing. Starts 7 and -4 lie outside 0
    // to 3, yet the clicks on 0 and 1 are still reported, so such a start must not be clamped onto
    // an end segment.
    for (const Case& c : {Case{0, 2, {2}, 2}, Case{SegmentedControl::none, 3, {3}, 3},
                          Case{1, 1, {}, 1}, Case{7, 0, {0}, 0}, Case{-4, 1, {1}, 1}}) {
        std::vector<int> calls;
        SegmentedControl& control =
            placeControl(new SegmentedControl(channels(), c.start, [&](int i) { calls.push_back(i); }));
        testing::click(&control, control.segmentRect(c.clicked).center());
        EXPECT_EQ(calls, c.calls) << c.start << " " << c.clicked;
        EXPECT_EQ(control.selected(), c.lit) << c.start << " " << c.clicked;
    }
}

// "None selected" is drawn: no segment stands out until one is set, then only that one.
TEST_F(SegmentedControlTest, DrawsNoneLitUntilOneIsSet) {
    SegmentedControl& control = placeControl(new SegmentedControl(channels(), SegmentedControl::none, {}));
    EXPECT_EQ(control.selected(), SegmentedControl::none);
    std::vector<int> plain = segmentLightness(control);
    for (int l : plain) EXPECT_NEAR(l, plain[0], 2);

    control.setSelected(2);
    testing::saveShot(grab(*control.parentWidget()), "segmented-control");
    const std::vector<int> lit = segmentLightness(control);
    // Each segment is compared with its own earlier reading, so a slight difference between
    // neighbours doesn't count as being lit.
    for (int i = 0; i < control.count(); ++i)
        if (i == 2)
            EXPECT_GT(lit[i], plain[i] + 10);
        else
            EXPECT_NEAR(lit[i], plain[i], 2) << i;

    // 9 is past the last index, 3, so it clears the selection instead of settling on the last
    // segment.
    control.setSelected(9);
    EXPECT_EQ(control.selected(), SegmentedControl::none);
}

// A press that leaves its segment before the release chooses nothing; a refusing caller sets
// its own value back.
TEST_F(SegmentedControlTest, ReleaseElsewhereChoosesNothingAndACallerMayRefuse) {
    std::vector<int> calls;
    // The callback needs the control before placeControl() has returned it, so it goes through
    // this pointer, which is set before the first input event.
    SegmentedControl* self = nullptr;
    SegmentedControl& control = placeControl(new SegmentedControl(channels(), 0, [&](int i) {
        calls.push_back(i);
        self->setSelected(0);
    }));
    self = &control;
    testing::mousePress(&control, control.segmentRect(1).center());
    testing::mouseRelease(&control, control.segmentRect(3).center());
    EXPECT_TRUE(calls.empty());
    testing::click(&control, control.segmentRect(3).center());
    // One entry shows that setSelected() inside the callback doesn't report again. The 0 below
    // shows that the control doesn't write the clicked index over the caller's value once the
    // callback returns.
    EXPECT_EQ(calls, std::vector<int>{3});
    EXPECT_EQ(control.selected(), 0);
}

TEST_F(SegmentedControlTest, ArrowKeysStepAndStopAtTheEnds) {
    std::vector<int> calls;
    SegmentedControl& control =
        placeControl(new SegmentedControl(channels(), SegmentedControl::none, [&](int i) { calls.push_back(i); }));
    control.setFocus();
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left})
        testing::keyClick(&control, key);
    // From none, Right gives 0 and Right again 1, then Left gives 0. The last two Left presses are
    // at the end already and report nothing.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 0}));
}

// Symbol segments are drawn (not blank) and chosen like titled ones.
TEST_F(SegmentedControlTest, SymbolSegmentsDrawAndChoose) {
    std::vector<int> calls;
    SegmentedControl& control = placeControl(new SegmentedControl(
        {{"Square", "square"}, {"Rectangle", "rectangle"}}, 0,
        [&](int i) { calls.push_back(i); }));
    control.setFixedWidth(74);
    settle();
    const QImage shot = grab(control);
    const QRect glyph = control.segmentRect(1).toRect().adjusted(4, 3, -4, -3);
    const QColor ground = testing::colourAt(shot, glyph.topLeft());
    // Ink is whatever differs from the corner pixel: the area less the pixels within 12 of that
    // colour. This holds for any theme's background.
    const int inked = glyph.width() * glyph.height() - testing::countNear(shot, ground, 12, glyph);
    EXPECT_GT(inked, 10);
    testing::click(&control, control.segmentRect(1).center());
    EXPECT_EQ(calls, std::vector<int>{1});
}

}  // namespace
}  // namespace pelmora

/*
 * Checks that a Switch only asks for a change: a click or the space key passes the opposite of the
 * current state to the callback, and the drawn state moves only through setOn(). Requests are
 * collected in a vector, so their order and number can be compared. Drawing is tested by sampling
 * pixels at places worked out from trackRect() and knobRect(), in both sizes.
 */
#include "ui/shell/Switch.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/ui/UiTest.h"
#include "ui/shell/Theme.h"

namespace pelmora {
namespace {

using testing::colourAt;
using testing::colourDistance;

class SwitchTest : public testing::UiTest {
protected:
    // The holder becomes the owner. The width of 160 is fixed but the height comes from
    // sizeHint(), so the control fits either size.
    Switch& placeSwitch(Switch* control) {
        auto& holder = make<QWidget>();
        holder.setAutoFillBackground(true);
        control->setParent(&holder);
        control->setGeometry(QRect(QPoint(10, 10), QSize(160, control->sizeHint().height())));
        show(holder, QSize(180, 50));
        return *control;
    }
};

// A click asks for the other state and flips nothing itself; the caller's value is what shows.
TEST_F(SwitchTest, AsksForTheOtherStateAndShowsOnlyItsCaller) {
    std::vector<bool> asked;
    Switch& control = placeSwitch(new Switch("Colorize", false, [&](bool on) { asked.push_back(on); }));
    const QPointF middle = QRectF(control.rect()).center();
    testing::click(&control, middle);
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(control.isOn());
    testing::click(&control, QPointF(4, middle.y()));  // the title answers too
    // Asks for true again, since the first click left the switch off.
    EXPECT_EQ(asked, (std::vector<bool>{true, true}));

    control.setOn(true);
    testing::click(&control, middle);
    // Only the click adds an entry; setOn(true) changed the state without calling back.
    EXPECT_EQ(asked, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(control.isOn());

    control.setEnabled(false);
    testing::click(&control, middle);
    EXPECT_EQ(asked.size(), 3u);
}

// The track sits at the trailing edge, lit in the accent while on, with the knob at its end.
TEST_F(SwitchTest, DrawsTheKnobAtTheEndOfItsState) {
    for (const Switch::Size size : {Switch::Size::small, Switch::Size::regular}) {
        Switch& control = placeSwitch(new Switch("Contiguous", true, {}, size));
        const QRectF track = control.trackRect();
        // The track stops one pixel short of the width: 159 for a control 160 wide.
        EXPECT_NEAR(track.right(), control.width() - 1, 0.01);
        EXPECT_EQ(track.size(), control.trackSize());
        const QRectF onKnob = control.knobRect();
        EXPECT_GT(onKnob.center().x(), track.center().x());
        QImage shot = grab(control);
        if (size == Switch::Size::regular) testing::saveShot(grab(*control.parentWidget()), "switch-on");
        // Sampled 4 pixels in from the left, where the track is bare while the knob is at the
        // right. Once off, the knob is at the left, so the right end is sampled instead.
        const QPoint accentAt = QPoint(int(track.left() + 4), int(track.center().y()));
        EXPECT_LT(colourDistance(colourAt(shot, accentAt), Theme::accent()), 30);
        EXPECT_LT(colourDistance(colourAt(shot, onKnob.center().toPoint()), Qt::white), 30);

        control.setOn(false);
        EXPECT_LT(control.knobRect().center().x(), track.center().x());
        shot = grab(control);
        EXPECT_GT(colourDistance(colourAt(shot, QPoint(int(track.right() - 4), int(track.center().y()))),
                                 Theme::accent()),
                  100);
        EXPECT_LT(colourDistance(colourAt(shot, control.knobRect().center().toPoint()), Qt::white), 30);
    }
}

// The space key asks as a click does.
TEST_F(SwitchTest, SpaceKeyAsksForTheOtherState) {
    std::vector<bool> asked;
    Switch& control = placeSwitch(new Switch("Tint", true, [&](bool on) { asked.push_back(on); }));
    // Key events need the focus, which a click-only test can do without.
    control.setFocus();
    testing::keyClick(&control, Qt::Key_Space);
    EXPECT_EQ(asked, std::vector<bool>{false});
}

}  // namespace
}  // namespace pelmora

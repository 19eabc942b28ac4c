/*
 * Drives the kit's controls with simulated mouse and keyboard input and checks their callbacks,
 * texts and painted pixels. Most widget tests put a control into a plain window through the
 * fixture, act on it, then compare recorded values or a grab of the window. A rule that recurs is
 * that a control reports a change but goes on showing its caller's value until the caller passes
 * the new one back. The value text, digit widths and checkerboard are tested without a window.
 */
#include "ui/kit/Controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "support/ui/UiTest.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

using testing::colourAt;
using testing::colourNear;
using testing::countNear;

class ControlsTest : public testing::UiTest {
protected:
    // A plain window to hold one control at its size.
    template <class Control>
    Control& place(Control* control, QSize size) {
        // The holder becomes the control's parent and deletes it, so tests don't. It is 20 larger
        // each way with the control at (10, 10), which leaves a margin of 10 all round: a 30 by 24
        // control gets a 50 by 44 window.
        auto& holder = make<QWidget>();
        holder.setAutoFillBackground(true);
        control->setParent(&holder);
        control->setGeometry(QRect(QPoint(10, 10), size));
        show(holder, size + QSize(20, 20));
        return *control;
    }
};

// The value text's digits keep one width, so a changing number does not jitter: the face chosen
// has tabular default digits, in the size and weight the row uses.
TEST(SliderRow, ValueDigitsShareOneAdvance) {
    const QFont font = makeFixedDigitsFont(11, QFont::Medium);
    // QFontInfo names the face really used. If the system had put another in its place, the widths
    // below would be measured on the wrong font.
    EXPECT_EQ(QFontInfo(font).family(), font.family());
    const QFontMetricsF m(font);
    const double zero = m.horizontalAdvance(QChar('0'));
    // Guards the comparisons below, which would also pass if every width were 0.
    EXPECT_GT(zero, 0);
    for (char d = '1'; d <= '9'; ++d) EXPECT_NEAR(m.horizontalAdvance(QChar(d)), zero, 1e-6) << d;
    // Whole strings as well, since kerning between pairs of digits could shift the text even when
    // single digits are equally wide.
    EXPECT_NEAR(m.horizontalAdvance("100"), m.horizontalAdvance("111"), 1e-6);
}

TEST(SliderRow, ValueTextTable) {
    const SliderRow::Range unit{0, 1};
    struct Case {
        double value;
        SliderRow::Range range;
        std::string text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The range doesn't limit finite values: 7 in {0, 1} gives 700. They are held to a billion
    // either way before formatting, so 5e9 becomes 1e9 and prints as 1e11 percent. NaN and
    // infinity fall back to the range's lower end, 0.2 and -1 here. Halves round away from zero:
    // 0.005 is 0.5 percent and gives 1.
    for (const Case& c : {Case{0.255, unit, "26"}, Case{-0.5, unit, "-50"}, Case{0.005, unit, "1"},
                          Case{-0.005, unit, "-1"}, Case{5e9, unit, "100000000000"},
                          Case{-5e9, unit, "-100000000000"}, Case{nan, {0.2, 3}, "20"},
                          Case{inf, {-1, 1}, "-100"}, Case{7, unit, "700"}})
        EXPECT_EQ(SliderRow::valueText(c.value, c.range, SliderRow::percentFormat), c.text)
            << c.value;
    const SliderRow::Format degrees = [](double v) { return std::to_string(int(v)) + "°"; };
    // 2e9 would still fit an int, so the printed 1e9 comes from the limit and not from the cast.
    EXPECT_EQ(SliderRow::valueText(2e9, {0, 360}, degrees), "1000000000°");
}

TEST_F(ControlsTest, SliderRowResetsAndEndsOncePerDragAndFollowsOnlyItsCaller) {
    std::vector<double> changes;
    int ends = 0;
    auto* row = new SliderRow("Opacity", 0.5, {0.2, 3}, [&](double v) { changes.push_back(v); },
                              [&] { ++ends; });
    place(row, {240, 44});
    EXPECT_EQ(row->valueLabel()->text(), "50");
    testing::doubleClick(row->valueLabel(), row->valueLabel()->rect().center());
    // Zero lies outside {0.2, 3}, so the reset lands on 0.2; the row with {-1, 1} further down
    // resets to 0.
    EXPECT_EQ(changes, std::vector<double>{0.2});
    EXPECT_EQ(ends, 1);
    changes.clear();
    ends = 0;

    // A drag of the thumb: changes on the way, one end; the thumb stays with the caller's value.
    QStyleOptionSlider option;
    option.initFrom(row->slider());
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = SliderRow::steps;
    option.sliderPosition = option.sliderValue = row->slider()->value();
    const QRect handle = row->slider()->style()->subControlRect(
        QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, row->slider());
    const int before = row->slider()->value();
    testing::drag(row->slider(), handle.center(), handle.center() + QPoint(80, 0));
    EXPECT_GE(changes.size(), 2u);
    EXPECT_GT(changes.back(), 0.5);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(row->isEditing());
    // The callback only records the values and never calls setValue, so the thumb is back where it
    // began. The setValue below is what moves it.
    EXPECT_EQ(row->slider()->value(), before);
    row->setValue(changes.back());
    EXPECT_GT(row->slider()->value(), before);

    // Never placed in a window, so it has no parent and the test deletes it itself.
    auto* centred = new SliderRow("Balance", 0.4, {-1, 1}, [&](double v) { changes.push_back(v); },
                                  [&] { ++ends; });
    centred->reset();
    EXPECT_EQ(changes.back(), 0.0);
    EXPECT_EQ(ends, 2);
    delete centred;
}

TEST_F(ControlsTest, PrimaryButtonGlowsOnlyWhenEnabled) {
    auto* button = new PrimaryButton("Generate");
    place(button, button->sizeHint());
    const QRectF capsule = button->capsuleRect();
    // Grabs of the button over the window's background.
    const QColor window = Theme::background();
    // The parent is grabbed and cut to the button's area, so the glow is seen blended over the
    // window while the coordinates stay the button's own.
    const QImage enabled = grab(*button->parentWidget()).copy(button->geometry());
    testing::saveShot(enabled, "primary-button");
    // A strip 4 high just below the capsule, 10 in from either end to keep clear of the rounded
    // corners.
    const QRect underneath(int(capsule.left()) + 10, int(capsule.bottom()) + 1,
                           int(capsule.width()) - 20, 4);
    const QColor glow = testing::meanColour(enabled, underneath);
    EXPECT_GT(glow.blue(), window.blue() + 8);
    // Blue must rise more than twice as much as red, so a plain grey lightening doesn't count as
    // the glow.
    EXPECT_GT(glow.blue() - window.blue(), 2 * (glow.red() - window.red()));

    button->setEnabled(false);
    const QPoint top(int(capsule.center().x()), int(capsule.top()) + 3);
    for (const bool pressed : {false, true}) {
        button->setDown(pressed);
        const QImage disabled = grab(*button->parentWidget()).copy(button->geometry());
        EXPECT_TRUE(colourNear(testing::meanColour(disabled, underneath), window, 1)) << pressed;
        // The capsule's light top at 0.4 over the window, pressed or not.
        const QColor light = colourAt(disabled, top);
        // White at 0.4 adds 102 and the window keeps 0.6 of its own: a window red of 10 would give
        // 102 + 6 = 108.
        EXPECT_NEAR(light.red(), 0.4 * 255 + 0.6 * window.red(), 4) << pressed;
    }
}

TEST_F(ControlsTest, ChipsSwatchesAndTheSearchField) {
    auto* chip = new Chip("Bold", false, [] {});
    place(chip, chip->sizeHint());
    const QImage off = grab(*chip);
    chip->setSelected(true);
    const QImage on = grab(*chip);
    // Only the top two pixel rows are counted, where the selected chip's accent outline runs.
    EXPECT_GT(countNear(on, Theme::accent(), 40, QRect(0, 0, chip->width(), 2)), 10);
    EXPECT_EQ(countNear(off, Theme::accent(), 40, QRect(0, 0, chip->width(), 2)), 0);

    // Nine colours wrap to a second row; only an exact match is ringed.
    std::vector<RGBA> colours;
    // Eighths are exact in binary, so the selected 2 / 8.0 equals colour 2 exactly and gets the
    // ring.
    for (int i = 0; i < 9; ++i) colours.push_back({i / 8.0, 0.2, 0.3, 1});
    std::optional<RGBA> picked;
    auto* swatches = new SwatchRow(colours, RGBA{2 / 8.0, 0.2, 0.3, 1}, [&](RGBA c) { picked = c; });
    place(swatches, {SwatchRow::columns * 30, 60});
    // Index 8 stands directly under index 0, one row of 30 down, so it is the first of the second
    // row.
    EXPECT_EQ(swatches->swatchRect(8).top(), 30);
    EXPECT_EQ(swatches->swatchRect(8).left(), swatches->swatchRect(0).left());
    const QImage ringed = grab(*swatches);
    testing::saveShot(ringed, "swatch-row");
    const auto ringPixels = [&](const QImage& image, int index) {
        return countNear(image, Theme::cyan(), 30, swatches->swatchRect(index).toAlignedRect());
    };
    EXPECT_GT(ringPixels(ringed, 2), 30);
    EXPECT_EQ(ringPixels(ringed, 1), 0);
    // Only the alpha differs, 0.99 against 1, and that is enough to lose the ring.
    swatches->setColors(colours, RGBA{2 / 8.0, 0.2, 0.3, 0.99});
    EXPECT_EQ(ringPixels(grab(*swatches), 2), 0);
    testing::click(swatches, swatches->swatchRect(8).center());
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, colours[8]);

    QString text;
    int submits = 0;
    auto* search = new PanelSearchField("Search elements", [&](const QString& t) { text = t; },
                                        [&] { ++submits; });
    place(search, {260, 38});
    EXPECT_FALSE(search->clearButton()->isVisible());
    search->field()->setFocus();
    QTest::keyClicks(search->field(), "s");
    EXPECT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(text, "s");
    testing::keyClick(search->field(), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    testing::click(search->clearButton(), search->clearButton()->rect().center());
    // Clearing reports the empty text through the change callback but is not a submit, so the
    // count stays at 1.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(search->clearButton()->isVisible());
    EXPECT_EQ(submits, 1);
}

TEST_F(ControlsTest, ColorWellTellsPickedColoursAndShowsWhatItIsGiven) {
    std::vector<RGBA> seen;
    // The last argument is for alpha: with false, the panel opens without an alpha channel.
    auto* well = new ColorWell({1, 0, 0, 1}, [&](RGBA c) { seen.push_back(c); }, false);
    place(well, {30, 24});
    EXPECT_TRUE(colourNear(colourAt(grab(*well), {15, 12}), QColor(255, 0, 0), 3));
    testing::click(well, {15, 12});
    ASSERT_TRUE(well->panel());
    EXPECT_FALSE(well->panel()->isModal());
    EXPECT_FALSE(well->panel()->testOption(QColorDialog::ShowAlphaChannel));
    // The colour is reported as soon as it changes in the panel, without waiting for OK.
    well->panel()->setCurrentColor(QColor(0, 0, 255));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (RGBA{0, 0, 1, 1}));
    // The well still shows the caller's colour until the caller passes the new one.
    EXPECT_TRUE(colourNear(colourAt(grab(*well), {15, 12}), QColor(255, 0, 0), 3));
    well->setColor(seen.back());
    EXPECT_TRUE(colourNear(colourAt(grab(*well), {15, 12}), QColor(0, 0, 255), 3));
    well->panel()->close();
}

// Typed into the panel's hex field key by key, with the caller passing each colour back as the
// inspector does, "#ffd400" stays "#ffd400"; OK keeps the colour, Cancel takes it back.
TEST_F(ControlsTest, ColorWellPanelTakesTypedHexAndHasOkAndCancel) {
    std::vector<RGBA> seen;
    // Declared ahead of the well because the callback captures the pointer by reference and reads
    // it when a colour arrives.
    ColorWell* well = nullptr;
    well = new ColorWell({1, 1, 1, 1}, [&](RGBA c) {
        seen.push_back(c);
        // This runs in the middle of typing. If setColor rewrote the hex field, the next keys
        // would land in changed text.
        well->setColor(c);
    }, false);
    place(well, {30, 24});
    testing::click(well, {15, 12});
    QColorDialog* panel = well->panel();
    ASSERT_TRUE(panel);
    QLineEdit* hex = nullptr;
    // The field is recognised by its text, which starts with '#'.
    for (QLineEdit* field : panel->findChildren<QLineEdit*>())
        if (field->text().startsWith('#')) hex = field;
    ASSERT_TRUE(hex);
    hex->selectAll();
    QTest::keyClicks(hex, "#ffd400");
    EXPECT_EQ(hex->text(), "#ffd400");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(toQColor(seen.back()).name(), "#ffd400");

    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(ok && ok->isVisible());
    ok->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(toQColor(well->color()).name(), "#ffd400");

    // Opened a second time, so Cancel has to return to the colour OK kept, #ffd400, not to the
    // white the well was made with.
    testing::click(well, {15, 12});
    ASSERT_TRUE(well->panel());
    well->panel()->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(toQColor(well->color()).name(), "#0000ff");
    well->panel()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(toQColor(well->color()).name(), "#ffd400");
}

TEST(Checkerboard, CellsFromTheOriginCutAtTheEdges) {
    QImage image(20, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        drawCheckerboard(p, 20, 9);
    }
    // 255 * 0.08 is 20.4, so 20; the checks allow 1 either way.
    const int filled = int(std::lround(255 * 0.08));
    // Cells are 8 wide and filled where column plus row is even: (8, 8) is cell 1, 1 and filled,
    // (16, 8) is cell 2, 1 and clear. At 20 by 9 the last column is cut to 4 and the second row to
    // 1.
    for (const QPoint at : {QPoint(0, 0), QPoint(7, 7), QPoint(16, 0), QPoint(19, 7), QPoint(8, 8),
                            QPoint(15, 8)})
        EXPECT_NEAR(colourAt(image, at).alpha(), filled, 1) << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(8, 0), QPoint(0, 8), QPoint(16, 8)})
        EXPECT_EQ(colourAt(image, at).alpha(), 0) << at.x() << "," << at.y();
    QImage empty(4, 4, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter p(&empty);
    // A width of 0 draws nothing, even with a height.
    drawCheckerboard(p, 0, 4);
    EXPECT_EQ(colourAt(empty, {0, 0}).alpha(), 0);
}

}  // namespace
}  // namespace pelmora

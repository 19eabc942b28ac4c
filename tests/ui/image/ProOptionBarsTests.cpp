// The Pro panel's tool strip and option bars on a real editor: the fifteen buttons in rows of
// 6, 6 and 3 with one lit and their tooltips, the bars each tool shows,
// the brush sliders' stored values and texts, the tone range kept across the sponge, the
// bucket's tolerance shared with the wand, and the tool letters. A picture of every bar.

#include <gtest/gtest.h>

#include <map>

#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/LayersPanelFixture.h"
#include "ui/design/ProPanel.h"
#include "ui/image/BrushOptions.h"
#include "ui/image/MoveOptions.h"
#include "ui/image/ProToolButton.h"
#include "ui/image/RetouchOptionsBar.h"
#include "ui/image/ToolStrip.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"

namespace pelmora {
namespace {

using ProOptionBarsTest = testing::LayersPanelTest;

TEST_F(ProOptionBarsTest, TheStripHoldsFifteenToolsInRowsOfSixSixAndThree) {
    openWith({testing::makeShapeLayer({{0, 0}, {10, 10}})});
    QWidget& host = make<QWidget>();
    // The host is the panel's Qt parent and deletes it, so the test does not.
    auto* panel = new ProPanel(editor(), &host);
    panel->setGeometry(0, 0, 304, 900);
    show(host, {304, 900});
    ToolStrip* strip = panel->toolStrip();
    ASSERT_TRUE(strip);
    // Buttons are grouped by their y position. The map is sorted by that key, so the counts read
    // from the top row to the bottom one.
    std::map<int, int> perRow;
    // Going through allCases means a tool added to the enum shows up here and changes the expected
    // row counts.
    for (CanvasTool tool : allCases<CanvasTool>()) {
        ProToolButton* b = strip->button(tool);
        ASSERT_TRUE(b->isVisible());
        EXPECT_EQ(b->size(), QSize(38, 32));
        ++perRow[b->y()];
        EXPECT_TRUE(b->isEnabled()) << getRawValue(tool);
        // The help text is passed with its length, so it need not end in a null byte.
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(getHelp(tool).data(), int(getHelp(tool).size())));
    }
    std::vector<int> counts;
    for (const auto& [y, count] : perRow) counts.push_back(count);
    EXPECT_EQ(counts, (std::vector<int>{6, 6, 3}));
    EXPECT_EQ(strip->button(CanvasTool::clone)->toolTip(), "Clone stamp (S) · Alt-click for the source");
    // A click sets the tool and lights it alone.
    testing::click(strip->button(CanvasTool::lasso), {19, 16});
    settle();
    EXPECT_EQ(editor().getTool(), CanvasTool::lasso);
    // A second click shows that the light moves: the lasso's button has to go out when the healing
    // brush lights up. The point (19, 16) is the middle of a 38 x 32 button.
    testing::click(strip->button(CanvasTool::heal), {19, 16});
    settle();
    EXPECT_EQ(editor().getTool(), CanvasTool::heal);
    // Checking the healing brush alone would miss a second lit button, so the lit ones are counted
    // over all tools.
    int lit = 0;
    for (CanvasTool tool : allCases<CanvasTool>()) lit += strip->button(tool)->isCurrent();
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(strip->button(CanvasTool::heal)->isCurrent());
    testing::saveShot(grab(*strip), "pro-tool-strip");
}

TEST_F(ProOptionBarsTest, EachToolShowsItsBars) {
    openWith({testing::makeShapeLayer({{0, 0}, {10, 10}})});
    QWidget& host = make<QWidget>();
    auto* panel = new ProPanel(editor(), &host);
    panel->setGeometry(0, 0, 304, 900);
    show(host, {304, 900});
    // The bars are listed by object name from top to bottom. The comparison includes the order, so
    // the brush bar must come before the retouch bar.
    struct Case {
        CanvasTool tool;
        std::vector<QString> bars;
    };
    // This table is written by hand, so a new tool is tested only once it has a row here.
    const Case cases[] = {
        {CanvasTool::move, {"moveOptions"}},
        {CanvasTool::marquee, {"selectionOptions"}},
        {CanvasTool::lasso, {"selectionOptions"}},
        {CanvasTool::wand, {"selectionOptions"}},
        {CanvasTool::brush, {"brushOptions"}},
        {CanvasTool::eraser, {"brushOptions"}},
        {CanvasTool::maskBrush, {"brushOptions"}},
        {CanvasTool::heal, {"brushOptions"}},
        {CanvasTool::clone, {"brushOptions"}},
        {CanvasTool::tone, {"brushOptions", "retouchOptions"}},
        {CanvasTool::focus, {"brushOptions", "retouchOptions"}},
        {CanvasTool::liquify, {"brushOptions", "retouchOptions"}},
        {CanvasTool::gradient, {"retouchOptions"}},
        {CanvasTool::eyedropper, {}},
        {CanvasTool::hand, {}},
    };
    for (const Case& c : cases) {
        const std::string name(getRawValue(c.tool));
        // Names the tool in any failure message of this pass.
        SCOPED_TRACE(name);
        editor().setTool(c.tool);
        // Changing the tool changes the bars, so the list is read only after the events have run.
        settle();
        std::vector<QString> shown;
        for (QWidget* bar : panel->optionBars()) {
            EXPECT_TRUE(bar->isVisible());
            shown.push_back(bar->objectName());
        }
        EXPECT_EQ(shown, c.bars);
        // The bars sit between the strip and the tabs.
        if (!panel->optionBars().empty()) {
            // The bars have a parent of their own, so their y() is not in the panel's coordinates.
            // mapTo() brings both sides to the same origin. front() and back() need a bar to
            // exist, hence the check for the eyedropper and the hand.
            EXPECT_GE(panel->optionBars().front()->mapTo(panel, QPoint(0, 0)).y(),
                      panel->toolStrip()->geometry().bottom());
            EXPECT_LT(panel->optionBars().back()->mapTo(panel, QPoint(0, 0)).y(),
                      panel->tabPicker()->mapTo(panel, QPoint(0, 0)).y());
            // The common parent holds every bar of the tool, so one picture shows both where there
            // are two.
            QWidget* barsHost = panel->optionBars().front()->parentWidget();
            testing::saveShot(grab(*barsHost), "pro-bars-" + name);
        }
    }
}

TEST_F(ProOptionBarsTest, TheBrushSlidersStoreWhatTheyAreGivenAndSayItRounded) {
    openWith({testing::makeShapeLayer({{0, 0}, {10, 10}})});
    // The tool is set before the bar is made, as the bar's colour well and hint depend on it.
    editor().setTool(CanvasTool::brush);
    QWidget& host = make<QWidget>();
    auto* bar = new BrushOptions(editor(), &host);
    bar->setGeometry(0, 0, 304, bar->sizeHint().height());
    show(host, {304, bar->sizeHint().height()});
    // The size is shown in pixels, while hardness and opacity are stored from 0 to 1 and shown as
    // hundredths, so a hardness of 0.7 reads "70".
    EXPECT_EQ(bar->sizeRow()->valueLabel()->text(), "40 px");
    EXPECT_EQ(bar->hardnessRow()->valueLabel()->text(), "70");
    EXPECT_EQ(bar->opacityRow()->valueLabel()->text(), "100");
    EXPECT_TRUE(bar->colorWell());
    EXPECT_FALSE(bar->hintLabel());
    // The size is stored as given, but its text drops the fraction: 123.7 reads 123, not 124.
    bar->sizeRow()->setUserValue(123.7);
    EXPECT_EQ(editor().getBrush().size, 123.7);
    EXPECT_EQ(bar->sizeRow()->valueLabel()->text(), "123 px");
    // Hardness is rounded to the nearest hundredth for its text: 0.706 is 70.6 and reads 71, while
    // 0.704 is 70.4 and reads 70. The stored value keeps its third decimal.
    bar->hardnessRow()->setUserValue(0.706);
    EXPECT_EQ(bar->hardnessRow()->valueLabel()->text(), "71");
    bar->hardnessRow()->setUserValue(0.704);
    EXPECT_EQ(bar->hardnessRow()->valueLabel()->text(), "70");
    EXPECT_EQ(editor().getBrush().hardness, 0.704);
    // Opacity has a floor. The 0.01 asked for is stored as 0.05, and the text shows the stored
    // value, not the one asked for.
    bar->opacityRow()->setUserValue(0.01);
    EXPECT_EQ(editor().getBrush().opacity, 0.05);
    EXPECT_EQ(bar->opacityRow()->valueLabel()->text(), "5");
    EXPECT_TRUE(editor().getHistory().applied.empty());

    // The hints of the mask brush, the clone stamp and the healing brush; no colour well.
    const std::pair<CanvasTool, std::string_view> hints[] = {
        {CanvasTool::maskBrush, BrushOptions::maskHint},
        {CanvasTool::clone, BrushOptions::cloneHint},
        {CanvasTool::heal, BrushOptions::healHint},
        {CanvasTool::eraser, {}},
        {CanvasTool::tone, {}},
    };
    // Each tool gets a new bar on the stack, made after the tool is set and gone at the end of the
    // pass.
    for (const auto& [tool, hint] : hints) {
        editor().setTool(tool);
        BrushOptions other(editor());
        EXPECT_FALSE(other.colorWell());
        // A bar without a hint has no label at all, so a null label is compared as an empty
        // string, which is what {} in the table stands for.
        EXPECT_EQ(other.hintLabel() ? other.hintLabel()->text().toStdString() : std::string(),
                  std::string(hint));
    }
    EXPECT_EQ(BrushOptions::maskHint, "Paint to hide, Alt to reveal.");
}

TEST_F(ProOptionBarsTest, TheRetouchBarKeepsTheRangeAndSharesTheWandsTolerance) {
    openWith({testing::makeShapeLayer({{0, 0}, {10, 10}})});
    QWidget& host = make<QWidget>();
    host.resize(304, 300);
    editor().setTool(CanvasTool::tone);
    auto* tone = new RetouchOptionsBar(editor(), &host);
    tone->setGeometry(0, 0, 304, 120);
    show(host, {304, 300});
    ASSERT_TRUE(tone->rangePicker());
    // In Qt, setCurrentIndex() does not emit activated(), which is kept for the user's own choice.
    // The test emits it by hand to stand in for that choice.
    tone->rangePicker()->setCurrentIndex(2);
    emit tone->rangePicker()->activated(2);
    EXPECT_EQ(editor().getToneRange(), ToneRange::highlights);
    // Segment 2 is the sponge, which has no tone range, so the picker gives way to a hint.
    testing::click(tone->modePicker(), tone->modePicker()->segmentRect(2).center());
    settle();
    EXPECT_EQ(editor().getToneMode(), ToneMode::sponge);
    EXPECT_FALSE(tone->rangePicker()->isVisible());
    ASSERT_TRUE(tone->hintLabel()->isVisible());
    EXPECT_EQ(tone->hintLabel()->text(), "Takes colour out; Alt puts it in.");
    // Back on a mode with a range, the picker must still say what was chosen before the sponge.
    testing::click(tone->modePicker(), tone->modePicker()->segmentRect(0).center());
    settle();
    EXPECT_TRUE(tone->rangePicker()->isVisible());
    EXPECT_EQ(tone->rangePicker()->currentText(), "Highlights");
    // Qt takes a deleted child off its parent's list, so the host will not delete this bar a
    // second time.
    delete tone;

    editor().setTool(CanvasTool::liquify);
    RetouchOptionsBar liquify(editor());
    EXPECT_TRUE(liquify.liquifyTile(LiquifyMode::forward)->isCurrent());
    // The tooltip adds what Alt does, while liquifyName() gives the bare name.
    EXPECT_EQ(liquify.liquifyTile(LiquifyMode::twirl)->toolTip(), "Twirl (Alt the other way)");
    EXPECT_EQ(RetouchOptionsBar::liquifyName(LiquifyMode::twirl), "Twirl");
    EXPECT_EQ(RetouchOptionsBar::liquifyName(LiquifyMode::forward), "Forward warp");

    editor().setTool(CanvasTool::gradient);
    // The bucket is the gradient tool with this flag on. It is set before the bar is made, so that
    // the bar has the tolerance row.
    editor().setBucketFill(true);
    RetouchOptionsBar bucket(editor());
    // Values go to the nearest whole number, and a half goes up. 40.5 tells this apart from
    // rounding halves to even, which would give 40.
    const std::pair<double, double> drags[] = {{40.6, 41.0}, {40.5, 41.0}, {40.4, 40.0}};
    for (const auto& [dragged, stored] : drags) {
        bucket.toleranceRow()->setUserValue(dragged);
        EXPECT_EQ(editor().getWandTolerance(), stored);
    }
    EXPECT_EQ(bucket.toleranceRow()->valueLabel()->text(), "40");
    // This change goes the other way, from the editor to the bar, and the switch follows without a
    // settle().
    editor().setWandContiguous(false);
    EXPECT_FALSE(bucket.contiguousSwitch()->isOn());
    EXPECT_TRUE(editor().getHistory().applied.empty());
}

TEST_F(ProOptionBarsTest, LettersPickToolsOnlyWithoutModifiersWhileTheColumnShows) {
    openWith({testing::makeShapeLayer({{0, 0}, {10, 10}})});
    DesignCanvas& canvas = make<DesignCanvas>(editor());
    show(canvas, {600, 400});
    // The Pro column is not showing yet, so the letter leaves the tool at move, which is also the
    // starting tool.
    testing::keyClick(&canvas, Qt::Key_E);
    EXPECT_EQ(editor().getTool(), CanvasTool::move);
    editor().setShowsPro(true);
    // With the column open, Shift alone must be enough to block the letter. The same key without
    // it then picks the eraser.
    testing::keyClick(&canvas, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(editor().getTool(), CanvasTool::move);
    testing::keyClick(&canvas, Qt::Key_E);
    EXPECT_EQ(editor().getTool(), CanvasTool::eraser);
    testing::keyClick(&canvas, Qt::Key_K);
    EXPECT_EQ(editor().getTool(), CanvasTool::liquify);
    // A shifted letter must also leave a tool other than the first one alone.
    testing::keyClick(&canvas, Qt::Key_I, Qt::ShiftModifier);
    EXPECT_EQ(editor().getTool(), CanvasTool::liquify);
}

}  // namespace
}  // namespace pelmora

// The two small editors the clip inspector embeds, on their own: the timing curve editor (its
// handle drag, chips, header, bounciness and preview) and the speed ramp editor (detents,
// pinned ends, neighbours, double clicks, a replaced ramp under a drag).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QLabel>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/montage/SpeedRampEditor.h"
#include "ui/montage/TimingCurveEditor.h"

namespace pelmora {
namespace {

const QRectF graphBounds(0, 0, 300, 124);

TEST(TimingCurveMaths, TheDragMovesTheNearerPointAndReportsTwoDecimals) {
    const QRectF plot = TimingCurveEditor::plotRect(graphBounds);
    auto at = [&](double t, double v) { return TimingCurveEditor::pointAt(plot, t, v); };
    const Curve smooth = Curve::bezier(0.4, 0, 0.2, 1);
    // Near the first point: it follows; the second stays.
    auto [which, moved] = TimingCurveEditor::dragStep(smooth, std::nullopt, plot, at(0.41, 0.02), at(0.123, 0.456));
    EXPECT_EQ(which, 1);
    EXPECT_EQ(moved, Curve::bezier(0.12, 0.46, 0.2, 1));
    // Near the second.
    std::tie(which, moved) = TimingCurveEditor::dragStep(smooth, std::nullopt, plot, at(0.2, 0.95), at(0.5, 0.5));
    EXPECT_EQ(which, 2);
    EXPECT_EQ(moved, Curve::bezier(0.4, 0, 0.5, 0.5));
    // A spring becomes a bezier from its control points; the untouched point stays (0.34, 1.56).
    std::tie(which, moved) = TimingCurveEditor::dragStep(Curve::spring(0.58), std::nullopt, plot,
                                                         at(0.64, 1), at(0.7, 0.9));
    EXPECT_EQ(moved, Curve::bezier(0.34, 1.56, 0.7, 0.9));
    // Clamps: far left and up, far right and down.
    std::tie(which, moved) = TimingCurveEditor::dragStep(smooth, 1, plot, {}, QPointF(-900, -900));
    EXPECT_EQ(moved, Curve::bezier(0, 1.6, 0.2, 1));
    std::tie(which, moved) = TimingCurveEditor::dragStep(smooth, 2, plot, {}, QPointF(900, 900));
    EXPECT_EQ(moved, Curve::bezier(0.4, 0, 1, -0.6));
    // Not a number: 0 and -0.6.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::tie(which, moved) = TimingCurveEditor::dragStep(smooth, 1, plot, {}, QPointF(nan, nan));
    EXPECT_EQ(moved, Curve::bezier(0, -0.6, 0.2, 1));
    // Control points of the other kinds.
    EXPECT_EQ(TimingCurveEditor::controlPoints(Curve::linear()).first, QPointF(0.25, 0.25));
    EXPECT_EQ(TimingCurveEditor::controlPoints(Curve::hold()).second, QPointF(1, 0));
    EXPECT_EQ(TimingCurveEditor::controlPoints(Curve::bounce()).first, QPointF(0.34, 1.56));
}

class CurveEditorTest : public testing::UiTest {};

TEST_F(CurveEditorTest, ChipsHeaderBouncinessAndThePreview) {
    std::vector<std::optional<Curve>> changes;
    int ends = 0;
    auto& editor = make<TimingCurveEditor>(
        std::nullopt, Curve::spring(0.58), true,
        [&](const std::optional<Curve>& c) { changes.push_back(c); }, [&] { ++ends; }, clock);
    show(editor, {320, 300});
    EXPECT_EQ(editor.title(), "Auto · Spring");
    EXPECT_TRUE(editor.isChipSelected("Auto"));
    // The spring's slider shows, at 1 - damping, reading 53 %.
    ASSERT_TRUE(editor.bounciness()->isVisible());
    EXPECT_NEAR(editor.bounciness()->value(), 0.42, 1e-12);
    EXPECT_EQ(editor.bounciness()->valueLabel()->text(), "53 %");
    EXPECT_EQ(TimingCurveEditor::bouncinessText(0), "0 %");
    EXPECT_EQ(TimingCurveEditor::bouncinessText(0.8), "100 %");

    // A chip reports its curve, then the end.
    static_cast<QAbstractButton*>(editor.chip("Back"))->click();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], Curve::bezier(0.34, 1.56, 0.64, 1));
    EXPECT_EQ(ends, 1);
    editor.setCurve(changes[0]);
    EXPECT_EQ(editor.title(), "Back");
    EXPECT_TRUE(editor.isChipSelected("Back"));
    EXPECT_FALSE(editor.isChipSelected("Auto"));
    EXPECT_FALSE(editor.bounciness()->isVisible());
    editor.setCurve(Curve::bezier(0.3, 0.1, 0.2, 1));
    EXPECT_EQ(editor.title(), "Custom");
    for (const CurvePreset& preset : Curve::presets())
        EXPECT_FALSE(editor.isChipSelected(QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size()))));

    // No preview unless the pointer is over the graph or a handle is held.
    EXPECT_FALSE(editor.isPreviewRunning());
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(editor.graph(), &enter);
    EXPECT_TRUE(editor.isHovering());
    EXPECT_TRUE(editor.isPreviewRunning());
    advance(0.05);
    EXPECT_TRUE(editor.isPreviewRunning());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(editor.graph(), &leave);
    EXPECT_FALSE(editor.isPreviewRunning());

    // A click on the graph moves the nearer point there, then ends.
    changes.clear();
    ends = 0;
    const QRectF plot = TimingCurveEditor::plotRect(QRectF(editor.graph()->rect()));
    const QPointF target = TimingCurveEditor::pointAt(plot, 0.25, 0.25);
    testing::click(editor.graph(), target);
    ASSERT_GE(changes.size(), 1u);
    EXPECT_EQ(ends, 1);
    const auto* bezier = std::get_if<Curve::Bezier>(&changes.back()->value);
    ASSERT_TRUE(bezier);
    EXPECT_NEAR(bezier->x1, 0.25, 0.011);
    EXPECT_NEAR(bezier->y1, 0.25, 0.011);
    EXPECT_FALSE(editor.grabbed());
    testing::saveShot(grab(editor), "timing-curve-editor");
}

TEST_F(CurveEditorTest, WithoutAutoAndASmoothCurvePlottedWhereItIsComputed) {
    auto& editor = make<TimingCurveEditor>(Curve::bezier(0.4, 0, 0.2, 1), Curve::linear(), false,
                                           [](const std::optional<Curve>&) {}, [] {}, clock);
    show(editor, {320, 300});
    EXPECT_FALSE(editor.chip("Auto"));
    EXPECT_EQ(editor.title(), "Smooth");
    const QImage shot = testing::grabWidget(editor.graph());
    const QRectF plot = TimingCurveEditor::plotRect(QRectF(editor.graph()->rect()));
    const double v = Curve::bezier(0.4, 0, 0.2, 1).evaluate(0.5);
    const QPointF on = TimingCurveEditor::pointAt(plot, 0.5, v);
    const double scale = shot.devicePixelRatio();
    // The stroke there is bright (cyan to violet), the plot a little above it is dark.
    const QColor there = testing::colourAt(shot, (on * scale).toPoint());
    const QColor above = testing::colourAt(shot, ((on - QPointF(0, 12)) * scale).toPoint());
    EXPECT_GT(there.value(), 150);
    EXPECT_LT(above.value(), 80);
}

TEST(SpeedRampMaths, DetentsRoundingAndPinnedEnds) {
    const SpeedRampEditor::Axis axis{SpeedRampEditor::plotRect(QRectF(0, 0, 300, 118)), std::log2(0.1),
                                     std::log2(5.0)};
    auto at = [&](double a, double s) { return SpeedRampEditor::pointAt(axis, a, s); };
    EXPECT_DOUBLE_EQ(SpeedRampEditor::valuesAt(axis, at(0.5, 1.04)).second, 1);
    EXPECT_DOUBLE_EQ(SpeedRampEditor::valuesAt(axis, at(0.5, 2.9)).second, 3);
    EXPECT_DOUBLE_EQ(SpeedRampEditor::valuesAt(axis, at(0.5, 0.26)).second, 0.25);
    const double free = SpeedRampEditor::valuesAt(axis, at(0.5, 1.5)).second;
    EXPECT_DOUBLE_EQ(free, std::round(free * 100) / 100);
    EXPECT_NEAR(free, 1.5, 0.02);
    EXPECT_NEAR(SpeedRampEditor::valuesAt(axis, QPointF(-50, -999)).second, 5, 1e-9);
    EXPECT_NEAR(SpeedRampEditor::valuesAt(axis, QPointF(999, 999)).second, 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(SpeedRampEditor::valuesAt(axis, QPointF(999, 0)).first, 1);

    std::vector<SpeedRamp::Point> points = {{0, 1}, {0.5, 2}, {1, 1}};
    EXPECT_DOUBLE_EQ(SpeedRampEditor::dragPoint(axis, points, 0, at(0.4, 1)).at(0).at, 0);
    EXPECT_DOUBLE_EQ(SpeedRampEditor::dragPoint(axis, points, 2, at(0.4, 1)).at(2).at, 1);
    EXPECT_DOUBLE_EQ(SpeedRampEditor::dragPoint(axis, points, 1, at(0.001, 1)).at(1).at, 0.02);
    EXPECT_DOUBLE_EQ(SpeedRampEditor::dragPoint(axis, points, 1, at(0.999, 1)).at(1).at, 0.98);
    // Double clicks: at the ends and at 0.99 nothing; a middle point goes; empty space adds.
    EXPECT_FALSE(SpeedRampEditor::doubleClickPoints(axis, points, at(0, 1)));
    EXPECT_FALSE(SpeedRampEditor::doubleClickPoints(axis, points, at(1, 1)));
    EXPECT_FALSE(SpeedRampEditor::doubleClickPoints(axis, points, at(0.99, 3)));
    EXPECT_EQ(SpeedRampEditor::doubleClickPoints(axis, points, at(0.5, 2))->size(), 2u);
    const auto added = SpeedRampEditor::doubleClickPoints(axis, points, at(0.25, 0.5));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->size(), 4u);
    EXPECT_NEAR((*added)[1].at, 0.25, 0.01);
    EXPECT_EQ(SpeedRampEditor::pointReadout({0.4, 1.5}), "×1.5 at 40 %");
}

TEST_F(CurveEditorTest, RampDragsReportSortedPointsAndAReplacedRampEndsTheDragQuietly) {
    std::vector<SpeedRamp> changes;
    int ends = 0;
    SpeedRamp ramp{{{1, 1}, {0, 0.5}, {0.5, 6}}, std::string("velocity")};
    auto& editor = make<SpeedRampEditor>(
        ramp, 0.3, QStringLiteral("4 s of source in 4 s"), [&](const SpeedRamp& r) { changes.push_back(r); },
        [&] { ++ends; });
    show(editor, {320, 220});
    QWidget* graph = editor.graph();
    const SpeedRampEditor::Axis axis = editor.axis();
    // The ×6 point is drawn on the top edge and reads its real speed while held.
    const QPointF top = SpeedRampEditor::pointAt(axis, 0.5, 6);
    EXPECT_DOUBLE_EQ(top.y(), axis.plot.top());
    testing::mousePress(graph, top);
    testing::mouseMove(graph, top + QPointF(1, 0), {}, Qt::LeftButton);
    EXPECT_TRUE(changes.empty());  // under 2 pt
    testing::mouseMove(graph, top + QPointF(0, 3), {}, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].name);
    EXPECT_DOUBLE_EQ(changes[0].points[0].at, 0);
    EXPECT_EQ(editor.grabbed(), std::optional<std::size_t>(1));
    EXPECT_EQ(editor.readout(), "×6 at 50 %");
    // The host replaces the ramp with one of a single point: the drag ends quietly.
    editor.setRamp(SpeedRamp{{{0, 1}}, std::nullopt});
    testing::mouseMove(graph, top + QPointF(0, 20), {}, Qt::LeftButton);
    EXPECT_EQ(changes.size(), 1u);
    testing::mouseRelease(graph, top + QPointF(0, 20));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(editor.readout(), "4 s of source in 4 s");

    editor.setRamp(SpeedRamp{{{0, 1}, {1, 1}}, std::nullopt});
    // A drag far from every point changes nothing and still ends.
    const QPointF empty = SpeedRampEditor::pointAt(axis, 0.5, 0.15);
    testing::drag(graph, empty, empty + QPointF(30, 0));
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(ends, 2);
    testing::doubleClick(graph, SpeedRampEditor::pointAt(axis, 0.5, 2));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].points.size(), 3u);
    EXPECT_EQ(ends, 3);
    editor.setRamp(changes[1]);
    testing::saveShot(grab(editor), "speed-ramp-editor");
}

}  // namespace
}  // namespace pelmora

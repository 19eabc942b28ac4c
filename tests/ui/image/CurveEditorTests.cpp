#include "ui/image/CurveEditor.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QMouseEvent>

#include "editor/ProjectEditor.h"
#include "render/AdjustmentRender.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

using Points = CurveEditor::Points;
using testing::colourAt;
using testing::colourDistance;

// A curve box of 200 × 100 whose host stores every change, as the editors do.
class ToneCurveBoxTest : public testing::UiTest {
protected:
    CurveEditor& box(Points points, bool store = true) {
        auto& holder = make<QWidget>();
        curve_ = new CurveEditor(std::move(points), [this, store](Points next) {
            sent.push_back(next);
            if (store) curve_->setPoints(next);
        }, &holder);
        curve_->setGeometry(0, 0, 200, 100);
        show(holder, {200, 100});
        return *curve_;
    }
    QPointF at(double x, double y) const { return {x * 200, (1 - y) * 100}; }

    std::vector<Points> sent;
    CurveEditor* curve_ = nullptr;
};

TEST(ToneCurveRules, ChoosesByXAloneWithTiesToTheEarlier) {
    const Points points{{0, 0}, {0.4, 0.9}, {0.6, 0.1}, {1, 1}};
    struct Case {
        double x;
        std::optional<int> chosen;
    };
    for (const Case& c : {Case{0.0, 0}, Case{0.19, 0}, Case{0.2, 0}, Case{0.21, 1}, Case{0.5, 1},
                          Case{0.51, 2}, Case{0.81, 3}, Case{1.0, 3}})
        EXPECT_EQ(CurveEditor::choosePoint(points, c.x), c.chosen) << c.x;
    EXPECT_EQ(CurveEditor::choosePoint({}, 0.5), std::nullopt);
    EXPECT_EQ(CurveEditor::choosePoint({{0.7, 0.2}}, 0.0), 0);
}

TEST(ToneCurveRules, EndsMoveVerticallyAndInnerPointsKeepTheirGap) {
    const Points points{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.52, 0.6}, {1, 1}};
    struct Case {
        int index;
        Point location;
        Point moved;
    };
    for (const Case& c : {Case{0, {0.3, 0.4}, {0, 0.4}}, Case{4, {0.2, 0.1}, {1, 0.1}},
                          Case{1, {0.9, 0.3}, {0.48, 0.3}}, Case{1, {0.0, 0.3}, {0.02, 0.3}},
                          Case{1, {0.3, 0.7}, {0.3, 0.7}}, Case{3, {0.9, 0.5}, {0.9, 0.5}},
                          Case{3, {0.1, 0.5}, {0.52, 0.5}}}) {
        const Point moved = CurveEditor::movedPoint(points, c.index, c.location);
        EXPECT_NEAR(moved.x, c.moved.x, 1e-12) << c.index << " " << c.location.x;
        EXPECT_NEAR(moved.y, c.moved.y, 1e-12) << c.index << " " << c.location.x;
    }
    EXPECT_EQ(CurveEditor::movedPoint({{0.7, 0.2}}, 0, {0.1, 0.9}), (Point{0.7, 0.9}));
    // Neighbours less than 0.04 apart: the lower bound wins.
    EXPECT_NEAR(CurveEditor::movedPoint({{0, 0}, {0.5, 0.5}, {0.51, 0.5}, {0.53, 0.5}, {1, 1}}, 2, {0.9, 0.5}).x,
                0.52, 1e-12);
}

// The point is picked once per drag, even when another comes nearer; a press outside the box
// clamps to its edge; the end of the drag sends nothing.
TEST_F(ToneCurveBoxTest, DragsOnePointPerDragAndClampsToTheBox) {
    CurveEditor& curve = box(CurveEditor::resetPoints());
    testing::mousePress(&curve, at(0.3, 0.9));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(curve.dragging(), 1);
    EXPECT_NEAR(sent.back()[1].x, 0.3, 1e-9);
    EXPECT_NEAR(sent.back()[1].y, 0.9, 1e-9);
    testing::mouseMove(&curve, at(0.74, 0.1), {}, Qt::LeftButton);
    EXPECT_EQ(curve.dragging(), 1);
    EXPECT_NEAR(sent.back()[1].x, 0.48, 1e-12);  // 0.02 short of its neighbour
    testing::mouseMove(&curve, QPointF(260, 150), {}, Qt::LeftButton);
    EXPECT_NEAR(sent.back()[1].x, 0.48, 1e-12);
    EXPECT_EQ(sent.back()[1].y, 0);
    const std::size_t before = sent.size();
    testing::mouseRelease(&curve, QPointF(260, 150));
    EXPECT_EQ(sent.size(), before);
    EXPECT_EQ(curve.dragging(), std::nullopt);
    // Every sent list kept its length and order.
    for (const Points& p : sent) {
        ASSERT_EQ(p.size(), 5u);
        for (std::size_t i = 1; i < p.size(); ++i) EXPECT_LT(p[i - 1].x, p[i].x);
    }
}

TEST_F(ToneCurveBoxTest, AnEmptyListNeverCallsBackAndADoubleClickSendsTheIdentity) {
    CurveEditor& curve = box({});
    testing::drag(&curve, at(0.2, 0.2), at(0.8, 0.9));
    EXPECT_TRUE(sent.empty());
    testing::doubleClick(&curve, at(0.5, 0.5));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), CurveEditor::resetPoints());
    EXPECT_EQ(curve.points(), CurveEditor::resetPoints());
}

// An undo (or a tool) shortens the list under the drag: the drag ends, nothing is written past
// the list's end.
TEST_F(ToneCurveBoxTest, AListShortenedMidDragEndsTheDrag) {
    CurveEditor& curve = box({{0, 0}, {0.5, 0.5}, {0.9, 0.8}, {1, 1}});
    testing::mousePress(&curve, at(0.92, 0.5));
    ASSERT_EQ(curve.dragging(), 2);
    curve.setPoints({{0, 0}, {1, 1}});
    const std::size_t before = sent.size();
    testing::mouseMove(&curve, at(0.8, 0.3), {}, Qt::LeftButton);
    testing::mouseMove(&curve, at(0.7, 0.2), {}, Qt::LeftButton);
    EXPECT_EQ(sent.size(), before);
    EXPECT_EQ(curve.points(), (Points{{0, 0}, {1, 1}}));
    testing::mouseRelease(&curve, at(0.7, 0.2));
    // The next drag starts afresh.
    testing::mousePress(&curve, at(0.9, 0.4));
    EXPECT_EQ(curve.dragging(), 1);
    testing::mouseRelease(&curve, at(0.9, 0.4));
}

// A box without width or height takes no input (no division by its size).
TEST_F(ToneCurveBoxTest, AZeroSizedBoxIsInert) {
    CurveEditor& curve = box(CurveEditor::resetPoints());
    curve.setGeometry(0, 0, 0, 100);
    // Straight to the box: the window would give a point of no width to its parent.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, QPointF(0, 50), QPointF(0, 50),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&curve, &event);
    }
    EXPECT_TRUE(sent.empty());
}

// The line drawn is the renderer's curve: at x = 0.5 the accent pixel sits at its value.
TEST_F(ToneCurveBoxTest, DrawsTheRenderersCurve) {
    const Points points{{0, 0.1}, {0.3, 0.7}, {0.7, 0.5}, {1, 0.9}};
    CurveEditor& curve = box(points, false);
    const QImage shot = grab(curve);
    testing::saveShot(shot, "curve-editor");
    const int x = 100;
    const double expected = (1 - evaluateCurve(points, 0.5)) * 100;
    int best = -1;
    int bestDistance = 1000;
    for (int y = 0; y < 100; ++y) {
        const int d = colourDistance(colourAt(shot, {x, y}), Theme::cyan());
        if (d < bestDistance) {
            bestDistance = d;
            best = y;
        }
    }
    EXPECT_LT(bestDistance, 40);
    EXPECT_NEAR(best, expected, 1.5);
    // Handles are white.
    EXPECT_LT(colourDistance(colourAt(shot, curve.toView(points[1]).toPoint()), Qt::white), 30);
}

}  // namespace
}  // namespace pelmora

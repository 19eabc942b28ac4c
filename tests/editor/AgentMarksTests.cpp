#include "editor/AgentMarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/MontageFixture.h"

namespace pelmora {
namespace {

class AgentMarksTest : public testing::EditorTest {
protected:
    ProjectEditor& montage(int fps = 30) {
        Project project = testing::makeMontageProject();
        project.timeline.fps = fps;
        project.workspace = Workspace::montage;
        return open(std::move(project));
    }
    // A zigzag of distinct points (no two neighbours within 0.003).
    static std::vector<Point> line(std::size_t count) {
        std::vector<Point> points;
        for (std::size_t i = 0; i < count; ++i) {
            points.push_back({static_cast<double>(i) / static_cast<double>(count), i % 2 ? 0.9 : 0.1});
        }
        return points;
    }
};

TEST_F(AgentMarksTest, AClickBecomesAPlusAtThePlayheadOnTheFrameGrid) {
    struct Case {
        int fps;
        double playhead;
        double time;
    };
    for (const Case& c : {Case{30, 1.02, 31.0 / 30}, Case{30, 1.016, 1.0}, Case{1, 2.4, 2.0},
                          Case{0, 2.6, 3.0}}) {
        ProjectEditor& editor = montage(c.fps);
        editor.setPlayhead(c.playhead);
        addAgentMark(editor, {{0.5, 0.25}});
        ASSERT_EQ(editor.getAgentMarks().size(), 1u);
        const AgentMark& mark = editor.getAgentMarks()[0];
        const std::vector<Point> plus = {{0.488, 0.25}, {0.512, 0.25}, {0.5, 0.25}, {0.5, 0.238},
                                         {0.5, 0.262}};
        ASSERT_EQ(mark.points.size(), 5u);
        for (std::size_t i = 0; i < plus.size(); ++i) {
            EXPECT_NEAR(mark.points[i].x, plus[i].x, 1e-12);
            EXPECT_NEAR(mark.points[i].y, plus[i].y, 1e-12);
        }
        ASSERT_TRUE(mark.time);
        EXPECT_NEAR(*mark.time, c.time, 1e-12) << c.fps << " " << c.playhead;
        EXPECT_FALSE(mark.pageID);
    }
}

TEST_F(AgentMarksTest, StrokesAreClampedThinnedAndFreeOfRepeatsAndNonFinitePoints) {
    ProjectEditor& editor = montage();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    addAgentMark(editor, {{-0.5, 0.2}, {nan, 0.3}, {0.001, 0.201}, {0.5, 1.7},
                          {0.5, std::numeric_limits<double>::infinity()}});
    ASSERT_EQ(editor.getAgentMarks().size(), 1u);
    EXPECT_EQ(editor.getAgentMarks()[0].points, (std::vector<Point>{{0, 0.2}, {0.5, 1}}));
    const Rect box = getBounds(editor.getAgentMarks()[0]);
    EXPECT_EQ(box, (Rect{{0, 0.2}, {0.5, 0.8}}));

    for (const auto& [count, kept] : std::vector<std::pair<std::size_t, std::size_t>>{
             {1000, 334}, {401, 201}, {800, 267}, {400, 400}}) {
        editor.setAgentMarks({});
        addAgentMark(editor, line(count));
        ASSERT_EQ(editor.getAgentMarks().size(), 1u);
        EXPECT_EQ(editor.getAgentMarks()[0].points.size(), kept) << count;
    }
    // Nothing finite: no mark.
    editor.setAgentMarks({});
    addAgentMark(editor, {{nan, nan}});
    addAgentMark(editor, {});
    EXPECT_TRUE(editor.getAgentMarks().empty());
    EXPECT_EQ(getBounds(AgentMark{}), Rect{});
}

TEST_F(AgentMarksTest, OnlyMarksNearThePlayheadOrOnThePageShow) {
    ProjectEditor& editor = montage();
    editor.setPlayhead(1);
    addAgentMark(editor, {{0.1, 0.1}});
    editor.setPlayhead(4);
    addAgentMark(editor, {{0.2, 0.2}});
    struct Case {
        double playhead;
        std::size_t shown;
    };
    for (const Case& c : {Case{1.2, 1}, Case{1.25, 0}, Case{0.76, 1}, Case{4.2, 1}, Case{4.3, 0}}) {
        editor.setPlayhead(c.playhead);
        EXPECT_EQ(visibleAgentMarks(editor).size(), c.shown) << c.playhead;
    }
    editor.setWorkspace(Workspace::design);
    EXPECT_TRUE(visibleAgentMarks(editor).empty());
    addAgentMark(editor, {{0.3, 0.3}});
    ASSERT_EQ(visibleAgentMarks(editor).size(), 1u);
    EXPECT_EQ(visibleAgentMarks(editor)[0].pageID, editor.getCurrentDesignID());
    EXPECT_FALSE(visibleAgentMarks(editor)[0].time);

    editor.setIsMarking(true);
    clearAgentMarks(editor);
    EXPECT_TRUE(editor.getAgentMarks().empty());
    EXPECT_FALSE(editor.getIsMarking());
}

}  // namespace
}  // namespace pelmora

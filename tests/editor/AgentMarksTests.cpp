/*
 * Checks the marks drawn for the agent on a real ProjectEditor: how addAgentMark turns raw points
 * into a stored mark, which marks visibleAgentMarks returns, and how describeSelection sums up
 * marks and selection in one phrase. Points are clamped to the range 0 to 1 and cleaned before
 * they are stored. The playhead and workspace at the moment of adding decide whether a mark
 * carries a time or a page, and that stamp later decides where it shows. So the order of
 * setPlayhead, setWorkspace and addAgentMark matters here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

class AgentMarksTest : public testing::EditorTest {
protected:
    // The frame rate and workspace are set on the project before it opens, so the editor starts
    // with them. Opening again gives an editor without marks, which the loops below rely on.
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
            // With 401 points x grows by about 0.0025 a step, so the jump in y is what keeps
            // neighbours apart. Points of even index share y 0.1, but every second one is still
            // about 0.005 from the next.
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
    // The time is the playhead rounded to the nearest frame: 1.02 x 30 is 30.6, so frame 31, while
    // 1.016 x 30 is 30.48, so frame 30 or 1.0 s. A rate of 0 acts like 1 and rounds 2.6 to 3.
    for (const Case& c : {Case{30, 1.02, 31.0 / 30}, Case{30, 1.016, 1.0}, Case{1, 2.4, 2.0},
                          Case{0, 2.6, 3.0}}) {
        ProjectEditor& editor = montage(c.fps);
        editor.setPlayhead(c.playhead);
        editor.addAgentMark({{0.5, 0.25}});
        ASSERT_EQ(editor.getAgentMarks().size(), 1u);
        const AgentMark& mark = editor.getAgentMarks()[0];
        // A single point becomes one stroke of five: 0.012 to the left, 0.012 to the right, back
        // to the centre, then up and down. The stop at the centre lets one line draw both arms.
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
    // The first point clamps to (0, 0.2). The third lies about 0.0014 from it and is dropped as a
    // repeat, the fourth clamps to (0.5, 1), and the two that aren't finite vanish, which leaves
    // two points.
    editor.addAgentMark({{-0.5, 0.2}, {nan, 0.3}, {0.001, 0.201}, {0.5, 1.7},
                          {0.5, std::numeric_limits<double>::infinity()}});
    ASSERT_EQ(editor.getAgentMarks().size(), 1u);
    EXPECT_EQ(editor.getAgentMarks()[0].points, (std::vector<Point>{{0, 0.2}, {0.5, 1}}));
    const Rect box = editor.getAgentMarks()[0].bounds();
    // The second pair is a size, not a corner: y runs from 0.2 to 1, so the height is 0.8.
    EXPECT_EQ(box, (Rect{{0, 0.2}, {0.5, 0.8}}));

    // Up to 400 points stay as they are. Above that every nth point is kept, with n matching count
    // / 400 + 1 in whole numbers: 401 gives 2 and keeps 201, 800 gives 3 and keeps 267.
    for (const auto& [count, kept] : std::vector<std::pair<std::size_t, std::size_t>>{
             {1000, 334}, {401, 201}, {800, 267}, {400, 400}}) {
        editor.setAgentMarks({});
        editor.addAgentMark(line(count));
        ASSERT_EQ(editor.getAgentMarks().size(), 1u);
        EXPECT_EQ(editor.getAgentMarks()[0].points.size(), kept) << count;
    }
    // Nothing finite: no mark.
    editor.setAgentMarks({});
    editor.addAgentMark({{nan, nan}});
    editor.addAgentMark({});
    EXPECT_TRUE(editor.getAgentMarks().empty());
    EXPECT_EQ(AgentMark{}.bounds(), Rect{});
}

TEST_F(AgentMarksTest, OnlyMarksNearThePlayheadOrOnThePageShow) {
    ProjectEditor& editor = montage();
    editor.setPlayhead(1);
    editor.addAgentMark({{0.1, 0.1}});
    editor.setPlayhead(4);
    editor.addAgentMark({{0.2, 0.2}});
    struct Case {
        double playhead;
        std::size_t shown;
    };
    // The distance counts on both sides of a mark: 0.24 s before the one at 1 s still shows it,
    // 0.25 s after no longer does.
    for (const Case& c : {Case{1.2, 1}, Case{1.25, 0}, Case{0.76, 1}, Case{4.2, 1}, Case{4.3, 0}}) {
        editor.setPlayhead(c.playhead);
        EXPECT_EQ(editor.visibleAgentMarks().size(), c.shown) << c.playhead;
    }
    editor.setWorkspace(Workspace::design);
    EXPECT_TRUE(editor.visibleAgentMarks().empty());
    // Outside the montage a new mark is stamped with the current page instead of a time, so it
    // shows whatever the playhead says.
    editor.addAgentMark({{0.3, 0.3}});
    ASSERT_EQ(editor.visibleAgentMarks().size(), 1u);
    EXPECT_EQ(editor.visibleAgentMarks()[0].pageID, editor.getCurrentDesignID());
    EXPECT_FALSE(editor.visibleAgentMarks()[0].time);

    // Marking is switched on first because clearing must also end it, not just empty the list.
    editor.setIsMarking(true);
    editor.clearAgentMarks();
    EXPECT_TRUE(editor.getAgentMarks().empty());
    EXPECT_FALSE(editor.getIsMarking());
}

TEST_F(AgentMarksTest, TheSummaryNamesWhatIsPointedAt) {
    const std::string dot = " \xC2\xB7 ";
    const std::string open = "\xE2\x80\x9C", close = "\xE2\x80\x9D selected";
    // 26 characters with an emoji and a decomposed accent, and one more.
    const std::string name26 = "Cafe\xCC\x81 \xF0\x9F\x8E\x89 abcdefghijklmnopqrs";
    // Length counts characters as a reader sees them: the accented e is one, the emoji is one. A
    // name of 26 stays whole; one of 27 is cut to its first 24 plus an ellipsis.
    const std::string name27 = name26 + "t";
    const std::string name24 = "Cafe\xCC\x81 \xF0\x9F\x8E\x89 abcdefghijklmnopq";

    ProjectEditor& editor = montage();
    EXPECT_EQ(editor.describeSelection(), std::optional<std::string>());
    Project project = editor.getProject();
    Track& main = project.timeline.tracks.mutableAt(0);
    main.clips.push_back(testing::makeVideoClip(0, 2, name26));
    main.clips.push_back(testing::makeVideoClip(2, 2, name27));
    editor.editProject("Clips", [&](Project& p) { p = project; });
    const Uuid first = main.clips[0].id, second = main.clips[1].id;

    struct Case {
        std::set<Uuid> clips;
        int marks;
        std::optional<std::string> summary;
    };
    // The number is the size of the selection, unknown ids included. The noun comes from the clips
    // that are found, so one video and one unknown id read as 2 videos, and two unknown ids as 2
    // clips.
    const Case cases[] = {
        {{first}, 0, open + name26 + close},
        {{second}, 0, open + name24 + "\xE2\x80\xA6" + close},
        {{first, second}, 1, "2 videos selected" + dot + "1 mark drawn"},
        {{Uuid::random(), Uuid::random()}, 0, "2 clips selected"},
        {{first, Uuid::random()}, 2, "2 videos selected" + dot + "2 marks drawn"},
        {{second, Uuid::random(), Uuid::random()}, 0, "3 videos selected"},
        {{}, 1, "1 mark drawn"},
    };
    for (const Case& c : cases) {
        editor.setSelectedClips(c.clips);
        editor.setAgentMarks({});
        for (int i = 0; i < c.marks; ++i) editor.addAgentMark({{0.1 * i, 0.5}});
        EXPECT_EQ(editor.describeSelection(), c.summary) << c.clips.size() << " " << c.marks;
    }

    // In 3D only the marks count.
    editor.setWorkspace(Workspace::scene3D);
    editor.setSelectedClips({first});
    editor.setAgentMarks({});
    EXPECT_EQ(editor.describeSelection(), std::optional<std::string>());
    editor.addAgentMark({{0.5, 0.5}});
    EXPECT_EQ(editor.describeSelection(), "1 mark drawn");
}

TEST_F(AgentMarksTest, TheSummaryOfAPageNamesLayersAndAnArea) {
    ProjectEditor& editor = open(makeRichProject());
    editor.setWorkspace(Workspace::design);
    const Design& page = editor.getCurrentDesign();
    const Uuid title = page.layers[0].id, photo = page.layers[1].id;
    editor.setSelection({title, photo});
    editor.addAgentMark({{0.2, 0.2}});
    EXPECT_EQ(editor.describeSelection(), "2 layers selected \xC2\xB7 1 mark drawn");
    editor.setSelection({title});
    EXPECT_EQ(editor.describeSelection(), "\xE2\x80\x9CTitle\xE2\x80\x9D selected \xC2\xB7 1 mark drawn");
    // An id that matches no layer still counts as selected and gets the stand-by name "layer".
    editor.setSelection({Uuid::random()});
    editor.setAgentMarks({});
    EXPECT_EQ(editor.describeSelection(), "\xE2\x80\x9Clayer\xE2\x80\x9D selected");
    editor.setSelection({});
    // The pixel selection is named once no layer is selected; the marks were cleared above, so no
    // second half follows.
    editor.setPixelSelection(PixelSelection{photo, std::make_shared<const QImage>(4, 4, QImage::Format_Grayscale8), {}});
    EXPECT_EQ(editor.describeSelection(), "an area selected");
}

}  // namespace
}  // namespace pelmora

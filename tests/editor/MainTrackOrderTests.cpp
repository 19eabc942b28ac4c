// A clip dragged along the main track: where it lands among the others, and the one "Reorder"
// entry the drop makes (none for a drop that changes nothing).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorMainTrackOrder.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeMontageProject;

Clip namedClip(const std::string& name, double start, double duration) {
    Clip clip = testing::makeClip(start, duration);
    clip.layer.name = name;
    return clip;
}

Timeline threeClipTimeline() {
    Timeline timeline;
    timeline.tracks = {};
    timeline.tracks.push_back(testing::makeTrack(
        TrackKind::video, {namedClip("A", 0, 2), namedClip("B", 2, 3), namedClip("C", 5, 1)},
        true));
    return timeline;
}

TEST(MainTrackOrder, ADroppedClipGoesBeforeTheFirstCentreAfterItsOwn) {
    struct Case {
        double dropped;
        std::vector<std::string> order;
    };
    // A 0–2, B 2–5, C 5–6; A's centre is its dropped start + 1.
    const Case cases[] = {{3.0, {"B", "A", "C"}},
                          {0.0, {"A", "B", "C"}},
                          {2.4, {"A", "B", "C"}},  // centre 3.4 short of B's 3.5
                          {9.0, {"B", "C", "A"}}};
    for (const Case& c : cases) {
        Timeline timeline = threeClipTimeline();
        const Uuid a = timeline.tracks[0].clips[0].id;
        reorderMainTrack(timeline, a, c.dropped);
        std::vector<std::string> order;
        double expectedStart = 0;
        for (const Clip& clip : timeline.tracks[0].clips) {
            order.push_back(clip.layer.name);
            EXPECT_DOUBLE_EQ(clip.start, expectedStart);
            expectedStart += clip.duration;
        }
        EXPECT_EQ(order, c.order) << c.dropped;
    }
    // A clip the main track does not hold changes nothing.
    Timeline timeline = threeClipTimeline();
    const Timeline before = timeline;
    reorderMainTrack(timeline, Uuid::random(), 0);
    EXPECT_EQ(timeline, before);
}

TEST_F(EditorTest, ADropThatReordersIsOneEntryAndADropInPlaceIsNone) {
    Project project = makeMontageProject();
    project.timeline = threeClipTimeline();
    ProjectEditor& editor = open(std::move(project));
    const Uuid a = editor.getProject().timeline.tracks[0].clips[0].id;

    EXPECT_FALSE(reorderMainTrackClip(editor, a, 0.2));
    EXPECT_FALSE(reorderMainTrackClip(editor, Uuid::random(), 3));
    EXPECT_TRUE(editor.getHistory().applied.empty());

    const Project before = editor.getProject();
    EXPECT_TRUE(reorderMainTrackClip(editor, a, 3));
    EXPECT_EQ(editor.getProject().timeline.tracks[0].clips[1].id, a);
    testing::expectOneEntry(editor, before, "Reorder");
}

}  // namespace
}  // namespace pelmora

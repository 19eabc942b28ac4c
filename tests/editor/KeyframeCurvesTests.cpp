// The easing between two keyframes as the keyframe card sets it, on a real editor: one "Edit"
// per drag that one undo takes back, the keyframe found by its id when the stored list is out
// of time order, and the playhead's reach over a clip.

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorKeyframeCurves.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeClip;

ClipKeyframe keyAt(double time) {
    return {Uuid::random(), time, {100, 100}, 1, 0, 1, std::nullopt};
}

class KeyframeCurvesTest : public EditorTest {
protected:
    ProjectEditor& openClip(std::vector<ClipKeyframe> keys, double start = 1, double duration = 4) {
        Project project = makeProject();
        Clip clip = makeClip(start, duration);
        clip.keyframes = std::move(keys);
        project.timeline.tracks.mutableAt(0).clips = {clip};
        clipID = clip.id;
        return open(std::move(project));
    }
    std::vector<ClipKeyframe> keys(const ProjectEditor& editor) const {
        return *editor.getProject().timeline.findClip(clipID)->keyframes;
    }
    Uuid clipID;
};

TEST_F(KeyframeCurvesTest, ADragIsOneEditThatOneUndoTakesBack) {
    ProjectEditor& editor = openClip({keyAt(0), keyAt(2), keyAt(4)});
    const std::vector<ClipKeyframe> before = keys(editor);
    for (double x : {0.2, 0.3, 0.4})
        setKeyframeCurveLive(editor, clipID, 1, before[1].id, Curve::bezier(x, 0, 0.6, 1));
    editor.endGesture();
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit"});
    EXPECT_EQ(keys(editor)[1].curve, Curve::bezier(0.4, 0, 0.6, 1));
    EXPECT_EQ(keys(editor)[0].curve, std::nullopt);

    // The automatic easing is no curve at all.
    setKeyframeCurveLive(editor, clipID, 1, before[1].id, std::nullopt);
    editor.endGesture();
    EXPECT_EQ(keys(editor)[1].curve, std::nullopt);
    editor.undo();
    EXPECT_EQ(keys(editor)[1].curve, Curve::bezier(0.4, 0, 0.6, 1));
    editor.undo();
    EXPECT_EQ(keys(editor), before);
}

TEST_F(KeyframeCurvesTest, TheKeyframeIsFoundByItsIdWhenItsPlaceChanged) {
    // Stored out of time order: the keyframe at 2 s sits first.
    std::vector<ClipKeyframe> stored = {keyAt(2), keyAt(0), keyAt(4)};
    ProjectEditor& editor = openClip(stored);
    setKeyframeCurveLive(editor, clipID, 0, stored[0].id, Curve::linear());
    // A stale place: the id decides.
    setKeyframeCurveLive(editor, clipID, 2, stored[1].id, Curve::hold());
    editor.endGesture();
    EXPECT_EQ(keys(editor)[0].curve, Curve::linear());
    EXPECT_EQ(keys(editor)[1].curve, Curve::hold());
    EXPECT_EQ(keys(editor)[2].curve, std::nullopt);

    // No such keyframe or clip, or no change: no entry.
    const std::size_t entries = editor.getHistory().applied.size();
    setKeyframeCurveLive(editor, clipID, 0, Uuid::random(), Curve::linear());
    setKeyframeCurveLive(editor, Uuid::random(), 0, stored[0].id, Curve::linear());
    setKeyframeCurveLive(editor, clipID, 0, stored[0].id, Curve::linear());
    editor.endGesture();
    EXPECT_EQ(editor.getHistory().applied.size(), entries);
}

TEST_F(KeyframeCurvesTest, ThePlayheadIsOverAClipGiveOrTakeAThousandth) {
    ProjectEditor& editor = openClip({}, 1, 4);
    const Clip clip = *editor.getProject().timeline.findClip(clipID);
    const struct {
        double playhead;
        std::optional<double> local;
    } cases[] = {{0.999, -0.001}, {0.998, std::nullopt}, {1, 0}, {3, 2}, {5.001, 4.001}, {5.0025, std::nullopt}};
    for (const auto& c : cases) {
        editor.setPlayhead(c.playhead);
        const std::optional<double> local = editor.getPlayheadTimeInClip(clip);
        ASSERT_EQ(local.has_value(), c.local.has_value()) << c.playhead;
        if (local) EXPECT_NEAR(*local, *c.local, 1e-9) << c.playhead;
    }
}

}  // namespace
}  // namespace pelmora

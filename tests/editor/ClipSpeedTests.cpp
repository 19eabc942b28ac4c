/*
 * Checks how a change of a clip's speed or ramp alters the clip, the one behind it and the undo
 * history. A case opens a clip in a project, edits it through the editor and reads the first clip
 * back. A constant speed changes the duration so that the same source is played, while a ramp
 * keeps the duration and is slowed down when its video is too short. Several cases end by undoing
 * and comparing the whole project with a copy taken before.
 */
#include <gtest/gtest.h>

#include <limits>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeClip;

class ClipSpeedTest : public EditorTest {
protected:
    // The library takes a whole list, so the asset is appended to a copy of the present one and
    // set back.
    Uuid addVideoAsset(double duration) {
        Asset asset;
        asset.kind = AssetKind::video;
        asset.duration = duration;
        std::vector<Asset> assets = app->getLibrary().assets();
        assets.push_back(asset);
        app->getLibrary().setAssets(assets);
        return asset.id;
    }
    // A main track of `clip` followed by a 2 s clip.
    ProjectEditor& openWith(const Clip& clip) {
        Project project = makeProject();
        // The second clip starts exactly where the first ends, so a change of the first one's
        // duration shows as a move of the second.
        project.timeline.tracks.mutableAt(0).clips = {clip, makeClip(clip.duration, 2)};
        return open(std::move(project));
    }
    static Clip videoClip(const Uuid& asset, double duration, double trimIn) {
        Clip clip = makeClip(0, duration);
        clip.layer.content = LayerContent::video({asset, {{0, 0}, {1, 1}}});
        clip.trimIn = trimIn;
        return clip;
    }
    static const Clip& first(const ProjectEditor& editor) {
        return editor.getProject().timeline.tracks[0].clips[0];
    }
    // One entry under `name`, and undo gives back `before` exactly.
    static void expectOneEntryUndone(ProjectEditor& editor, const Project& before,
                                     const std::string& name) {
        // Comparing the whole list catches a second entry as well as a wrong name, so the project
        // must start without history.
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{name});
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }
};

SpeedRamp flatRamp(double speed, std::optional<std::string> name = std::nullopt) {
    return {{{0, speed}, {0.5, speed}, {1, speed}}, std::move(name)};
}

TEST_F(ClipSpeedTest, AConstantSpeedKeepsTheStretchOfSourcePlayed) {
    struct Row {
        const char* what;
        double duration;
        double speed;
        std::optional<SpeedRamp> ramp;
        double set;
        double newSpeed;
        double newDuration;
    };
    // New duration = source played / new speed, with the new speed held within 0.1 to 8. The flat
    // ramp of 1.5 plays 6 × 1.5 = 9 s, which at 3 lasts 3 s. A stored 0 counts as 0.1, so 10 s
    // play 1 s of source, and at 2 that lasts 0.5 s.
    const Row rows[] = {
        {"faster", 10, 1, {}, 2, 2, 5},
        {"capped at 8", 10, 1, {}, 20, 8, 1.25},
        {"floored at 0.1", 10, 1, {}, 0, 0.1, 100},
        {"below 0", 10, 1, {}, -4, 0.1, 100},
        {"not a number", 10, 1, {}, std::numeric_limits<double>::quiet_NaN(), 0.1, 100},
        {"from a ramp", 6, 1, flatRamp(1.5), 3, 3, 3},
        // A file may hold a speed of 0 or below: it plays as the slowest speed.
        {"stored speed 0", 10, 0, {}, 2, 2, 0.5},
        {"stored speed below 0", 10, -1, {}, 0.5, 0.5, 2},
    };
    for (const Row& row : rows) {
        Clip clip = makeClip(0, row.duration);
        clip.speed = row.speed;
        clip.speedRamp = row.ramp;
        ProjectEditor& editor = openWith(clip);
        const Project before = editor.getProject();
        editor.setClipSpeed(clip.id, row.set);

        const Clip& changed = first(editor);
        EXPECT_DOUBLE_EQ(changed.speed, row.newSpeed) << row.what;
        EXPECT_NEAR(changed.duration, row.newDuration, 1e-9) << row.what;
        EXPECT_FALSE(changed.speedRamp) << row.what;
        // The main track closes up behind the clip.
        EXPECT_NEAR(editor.getProject().timeline.tracks[0].clips[1].start, row.newDuration, 1e-9)
            << row.what;
        expectOneEntryUndone(editor, before, "Speed");
    }
}

// Without a ramp the source played is duration × speed, taken as a product: the difference of
// two source times can be a unit in the last place off (18.979999999999997 for 18.98).
TEST_F(ClipSpeedTest, TheSourcePlayedIsTheProductOfDurationAndSpeed) {
    struct Row {
        double duration;
        double speed;
        double trimIn;
        double set;
        double expected;
    };
    // The trims have no part in the result: 2.73 × 2 / 1 = 5.46 whatever trimIn is. They would
    // bring rounding in if the length came from source times.
    const Row rows[] = {
        {18.98, 1, 4.1, 1, 18.98}, {18.98, 1, 4.4, 2, 9.49}, {5.46, 1, 1.1, 1, 5.46},
        {2.73, 2, 1.4, 1, 5.46},   {2.73, 2, 1.6, 2, 2.73},
    };
    for (const Row& row : rows) {
        Clip clip = makeClip(0, row.duration);
        clip.speed = row.speed;
        clip.trimIn = row.trimIn;
        ProjectEditor& editor = openWith(clip);
        editor.setClipSpeed(clip.id, row.set);
        // Compared exactly, because a tolerance would let the last-place error through.
        EXPECT_EQ(first(editor).duration, row.expected) << row.duration << " " << row.trimIn;
        EXPECT_EQ(first(editor).trimIn, row.trimIn);
    }
}

TEST_F(ClipSpeedTest, ARampThatWouldRunPastItsVideoIsSlowedDown) {
    const Uuid movie = addVideoAsset(12);
    struct Row {
        const char* what;
        Clip clip;
        double factor;
    };
    Clip picture = makeClip(0, 5);
    picture.layer.content = LayerContent::image({Uuid::random(), {{0, 0}, {1, 1}}, {}, {}});
    // A 12 s video trimmed by 4 s leaves 8 s. At 2, a 5 s clip needs 10 s, so the speeds are
    // scaled by 8 / 10 and by 0.995 to 1.592, which uses 7.96 s. A 4 s clip needs exactly 8 s,
    // which still counts as enough. Where there is no length to fit into, the ramp goes in
    // unchanged.
    const Row rows[] = {
        // Needs 10 s of source, has 8.
        {"short of source", videoClip(movie, 5, 4), 0.8 * 0.995},
        {"enough source", videoClip(movie, 4, 4), 1},
        {"no source left", videoClip(movie, 5, 12), 1},
        {"asset gone", videoClip(Uuid::random(), 5, 4), 1},
        {"picture", picture, 1},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openWith(row.clip);
        const Project before = editor.getProject();
        editor.applySpeedRamp(row.clip.id, flatRamp(2, "velocity"));

        const Clip& changed = first(editor);
        ASSERT_TRUE(changed.speedRamp) << row.what;
        ASSERT_EQ(changed.speedRamp->points.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(changed.speedRamp->points[i].at, i * 0.5) << row.what;
            EXPECT_NEAR(changed.speedRamp->points[i].speed, 2 * row.factor, 1e-9) << row.what;
        }
        EXPECT_EQ(changed.speedRamp->name, "velocity") << row.what;
        EXPECT_EQ(changed.duration, row.clip.duration) << row.what;
        expectOneEntryUndone(editor, before, "Speed ramp");
    }
}

TEST_F(ClipSpeedTest, ClearingARampKeepsDurationAndSpeed) {
    Clip clip = makeClip(0, 6);
    clip.speed = 2;
    clip.speedRamp = flatRamp(1.5);
    ProjectEditor& editor = openWith(clip);
    const Project before = editor.getProject();
    // An empty ramp clears the one in place. The stored speed and length stay; neither is worked
    // out anew from the ramp's 1.5.
    editor.applySpeedRamp(clip.id, std::nullopt);
    EXPECT_FALSE(first(editor).speedRamp);
    EXPECT_EQ(first(editor).duration, 6);
    EXPECT_EQ(first(editor).speed, 2);
    expectOneEntryUndone(editor, before, "Constant speed");

    // An unknown clip: no entry.
    editor.applySpeedRamp(Uuid::random(), flatRamp(2));
    editor.applySpeedRamp(Uuid::random(), std::nullopt);
    editor.setClipSpeed(Uuid::random(), 2);
    // The undo above emptied the stack, so an entry from any of the three calls would show here.
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(ClipSpeedTest, RefittingTouchesOnlyRampsThatRunPastTheirVideo) {
    const Uuid movie = addVideoAsset(12);
    struct Row {
        const char* what;
        Clip clip;
        bool entry;
        double speed;  // of the ramp afterwards
    };
    Clip plain = videoClip(movie, 5, 4);
    // Sets the ramp directly on the clip, because applySpeedRamp would already have slowed it down
    // to fit.
    auto ramped = [&](Clip clip) {
        clip.speedRamp = flatRamp(2);
        return clip;
    };
    // 4 × 2 = 8 s just fits the 8 s left and makes no entry; 5 × 2 = 10 s does not, so the speed
    // drops to 1.592. The last clip starts at 13 s of a 12 s video.
    const Row rows[] = {
        {"no ramp", plain, false, 0},
        {"within the source", ramped(videoClip(movie, 4, 4)), false, 2},
        {"asset gone", ramped(videoClip(Uuid::random(), 5, 4)), false, 2},
        {"past the source", ramped(videoClip(movie, 5, 4)), true, 2 * 0.8 * 0.995},
        // Nothing left to fit into: the ramp stays as it is, but the entry is made.
        {"no source left", ramped(videoClip(movie, 5, 13)), true, 2},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openWith(row.clip);
        const Project before = editor.getProject();
        editor.refitSpeedRamp(row.clip.id);
        EXPECT_EQ(editor.canUndo(), row.entry) << row.what;
        // The row without a ramp has no speed to compare, so its 0 is not read.
        if (first(editor).speedRamp) {
            EXPECT_NEAR(first(editor).speedRamp->points[0].speed, row.speed, 1e-9) << row.what;
        }
        if (row.entry) expectOneEntryUndone(editor, before, "Speed ramp");
    }
}

}  // namespace
}  // namespace pelmora

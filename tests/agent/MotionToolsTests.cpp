// The motion tools through the checked call on a real editor: plans, quick styles and the
// contact sheet, decoded.

#include <QImage>
#include <QTimer>

#include <string>
#include <vector>

#include "agent/CoreToolFixture.h"

namespace pelmora::testing {
namespace {

constexpr const char* motionNoProject =
    "No project is open. Call create_project or open_project first.";
constexpr const char* nothingToShow = "Nothing to show: no such clips.";

class MotionToolsTest : public CoreToolTest {
protected:
    // A 64 x 48 montage: three colour shots on the main track and a title on a text track.
    void openMontage() {
        Project project = makeMontageProject(64, 48);
        std::vector<Clip> shots;
        for (int i = 0; i < 3; ++i) {
            Clip shot = makeContentClip(LayerContent::color(Fill::color(RGBA{1, 0, 0, 1})), i, 1,
                                        "Shot");
            shot.layer.frame = {{0, 0}, {64, 48}};
            shots.push_back(shot);
        }
        project.timeline.tracks = {makeTrack(TrackKind::video, shots, true),
                                   makeTrack(TrackKind::text, {makeTitleClip(0.5, 2, "Hi")})};
        open(project);
    }
    const Clip& clip(std::size_t track, std::size_t index) {
        return editor().getProject().timeline.tracks[track].clips[index];
    }
    std::string id(std::size_t track, std::size_t index) { return clip(track, index).id.toString(); }
    static QImage decoded(const ToolResult& result) {
        EXPECT_FALSE(result.isError) << result.text;
        EXPECT_EQ(result.image.mediaType, "image/jpeg");
        return QImage::fromData(reinterpret_cast<const uchar*>(result.image.bytes.data()),
                                static_cast<int>(result.image.bytes.size()), "JPEG");
    }
};

TEST_F(MotionToolsTest, EveryToolNeedsAnOpenProject) {
    EXPECT_EQ(call("animate", {{"clips", Json::array()}}).text, motionNoProject);
    EXPECT_EQ(call("auto_animate", {{"style", "punchy"}}).text, motionNoProject);
    EXPECT_EQ(call("render_motion").text, motionNoProject);
}

TEST_F(MotionToolsTest, AnimateAppliesThePlanAsOneStep) {
    openMontage();
    const std::string done = ". Use render_motion to look at the result.";
    // Clips that are no list animate nothing and leave no entry.
    EXPECT_EQ(call("animate", {{"clips", "all of them"}}).text, "Animated 0 clips" + done);
    EXPECT_TRUE(history().empty());

    const Json clips = {{{"clip_id", id(1, 0)},
                         {"in", {{"preset", "pop"}, {"duration", 10}}},
                         {"loop", "pulse"}},
                        {{"clip_id", id(0, 1)}, {"transition", "whip"}, {"transition_duration", 0}},
                        {{"clip_id", Uuid::random().toString()}, {"loop", "pulse"}}};
    EXPECT_EQ(call("animate", {{"clips", clips}, {"motion_blur", false}}).text,
              "Animated 2 clips" + done);
    EXPECT_EQ(history(), std::vector<std::string>{"Animate (agent)"});
    EXPECT_FALSE(editor().isGestureOpen());
    EXPECT_EQ(clip(1, 0).motionIn, MotionPreset::pop);
    EXPECT_EQ(clip(1, 0).motionInDuration, std::optional(3.0));
    EXPECT_EQ(clip(1, 0).motionLoop, std::optional(LoopMotion::pulse));
    EXPECT_EQ(clip(0, 1).transition, (Transition{TransitionKind::whip, 0.35}));
    EXPECT_EQ(editor().getProject().timeline.motionBlur, std::optional(false));

    // motion_blur is a flag: another type is refused before anything changes.
    const Json noLoop = {{{"clip_id", id(1, 0)}, {"loop", "none"}}};
    EXPECT_EQ(call("animate", {{"clips", noLoop}, {"motion_blur", "on"}}).text,
              "animate: motion_blur must be true or false, not \"on\".");
    EXPECT_TRUE(clip(1, 0).motionLoop);
    EXPECT_EQ(call("animate", {{"clips", noLoop}}).text, "Animated 1 clip" + done);
    EXPECT_EQ(editor().getProject().timeline.motionBlur, std::optional(false));
    EXPECT_FALSE(clip(1, 0).motionLoop);

    // An entry without clip_id is skipped; names outside the lists are the plan reader's to
    // read (an unknown loop removes it); a member the entry does not know is refused.
    EXPECT_EQ(call("animate", {{"clips", {{{"loop", "pulse"}}, {{"clip_id", id(1, 0)},
                                                                {"loop", "wobble"}}}}})
                  .text,
              "Animated 1 clip" + done);
    EXPECT_EQ(call("animate", {{"clips", {{{"clip_id", id(1, 0)},
                                           {"in", {{"preset", "spin"}, {"speed", 2}}}}}}})
                  .text,
              "animate: unknown argument clips[0].in.speed. Expected: curve, duration, intensity, "
              "order, overlap, preset, unit.");
    EXPECT_EQ(call("animate", {{"clips", {{{"clip_id", id(1, 0)}, {"transition_duration", "1"}}}}})
                  .text,
              "animate: clips[0].transition_duration must be a number, not \"1\".");
}

TEST_F(MotionToolsTest, AutoAnimateFallsBackToPremium) {
    openMontage();
    const Project before = editor().getProject();
    EXPECT_EQ(call("auto_animate", {{"style", "disco"}}).text,
              "Premium: Masked reveals, long expo glides, calm captions.");
    EXPECT_EQ(history(), std::vector<std::string>{"Animate: Premium"});
    EXPECT_EQ(clip(0, 1).transition, (Transition{TransitionKind::dissolve, 0.4}));

    // clip_ids as a set of UUIDs: only the title moves; strings that are no UUID are dropped.
    editor().undo();
    EXPECT_EQ(call("auto_animate", {{"style", "glitch"}, {"clip_ids", {id(1, 0), "nope"}}}).text,
              "Glitch: RGB splits, decodes and hard cuts.");
    EXPECT_EQ(clip(1, 0).motionIn, MotionPreset::decode);  // the only text: the hero
    EXPECT_EQ(clip(0, 1), before.timeline.tracks[0].clips[1]);
    EXPECT_EQ(history(), std::vector<std::string>{"Animate: Glitch"});
}

TEST_F(MotionToolsTest, RenderMotionDrawsARowPerClip) {
    openMontage();
    // Cells of 267 x 200 under a 26-pixel band; frames whole, clamped to 3...8.
    const struct {
        Json frames;
        int cells;
    } cases[] = {{20, 8}, {1, 3}, {1e300, 8}, {-1e300, 3}, {4.5, 6}, {5, 5}};
    for (const auto& c : cases) {
        const QImage sheet = decoded(call("render_motion", {{"clip_ids", {id(0, 0)}}, {"frames", c.frames}}));
        EXPECT_EQ(sheet.size(), QSize(267 * c.cells, 226)) << c.frames;
    }
    EXPECT_EQ(call("render_motion", {{"clip_ids", {id(0, 0)}}, {"frames", "5"}}).text,
              "render_motion: frames must be a whole number, not \"5\".");
    // Without clip_ids: the title and the first two shots.
    EXPECT_EQ(decoded(call("render_motion")).size(), QSize(267 * 6, 226 * 3));
    // Listed ids in order, unknown ones skipped; none known: nothing to show.
    EXPECT_EQ(decoded(call("render_motion", {{"clip_ids", {id(0, 2), Uuid::random().toString(), id(0, 2)}}}))
                  .size(),
              QSize(267 * 6, 226 * 2));
    EXPECT_EQ(call("render_motion", {{"clip_ids", {Uuid::random().toString()}}}).text, nothingToShow);
    // So many rows that the sheet would be over 16384 pixels tall: refused, nothing allocated.
    EXPECT_EQ(call("render_motion", {{"clip_ids", std::vector<std::string>(5000, id(0, 0))}}).text,
              nothingToShow);
}

TEST_F(MotionToolsTest, TheMainThreadRunsWhileTheSheetRenders) {
    openMontage();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    const QImage sheet = decoded(call("render_motion", {{"frames", 8}}));
    EXPECT_FALSE(sheet.isNull());
    EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace pelmora::testing

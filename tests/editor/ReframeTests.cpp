#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/AutoReframeAction.h"
#include "editor/MontageFixture.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::EditorTest;
using testing::makeContentClip;
using testing::makeMontageProject;
using testing::makeTrack;

class ReframeTest : public EditorTest {
protected:
    // A file made by the ffmpeg tool from `input` and imported into the library.
    Asset import(const std::string& name, const std::string& input) {
        const std::filesystem::path file = scratch / name;
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y " + input + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    // 2 s of 320 x 180: a light disc crossing a dark picture from left to right.
    Asset importCrossingDisc() {
        return import("disc.mp4",
                      "-f lavfi -i color=c=black:s=320x180:r=10:d=2 -vf "
                      "\"geq=lum='if(lt(hypot(X-(40+T*120)\\,Y-90)\\,30)\\,220\\,40)':cb=128:cr=128\" "
                      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    }
    // A vertical project whose main track holds one clip showing the asset as a video.
    ProjectEditor& openWith(const Asset& asset, Clip& clip) {
        Project project = makeMontageProject(1080, 1920);
        clip = makeContentClip(LayerContent::video(MediaContent{asset.id, {{0, 0}, {1, 1}}}), 0, 2);
        clip.layer.frame = {{0, 656}, {1080, 607.5}};
        clip.layer.rotation = 12;
        clip.kenBurns = true;
        project.timeline.tracks = {makeTrack(TrackKind::video, {clip}, true)};
        return open(project);
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
};

TEST_F(ReframeTest, AClipFollowsItsSubject) {
    const Asset disc = importCrossingDisc();
    Clip clip;
    ProjectEditor& editor = openWith(disc, clip);
    std::optional<bool> reframed;
    AutoReframe::reframeClip(clip.id, editor,
                             [&](const AutoReframe::Report& done) { reframed = done.reframed(); });
    drainBackgroundWork();
    ASSERT_EQ(reframed, true);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Auto reframe"});
    const Clip after = *editor.getProject().timeline.findClip(clip.id);
    // 320 x 180 covering 1080 x 1920: 3413.33 x 1920, centred, upright, no Ken Burns.
    EXPECT_NEAR(after.layer.frame.size.width, 3413.333, 1e-3);
    EXPECT_NEAR(after.layer.frame.origin.x, 540 - 3413.333 / 2, 1e-3);
    EXPECT_EQ(after.layer.rotation, 0);
    EXPECT_FALSE(after.kenBurns);
    ASSERT_TRUE(after.keyframes);
    const std::vector<ClipKeyframe>& keys = *after.keyframes;
    ASSERT_GE(keys.size(), 2u);
    // The subject moves right, so the layer moves left.
    for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i].center.x, keys[i - 1].center.x);
    EXPECT_EQ(keys.back().time, 1.5);
    EXPECT_EQ(toastText(), "Reframed · follows the subject with " +
                               std::to_string(keys.size()) + " keyframes");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
}

// Footage without a subject gets no keyframes that would only hold the centre or pan at
// random: the toast says so and the project is left as it was.
TEST_F(ReframeTest, FootageWithoutASubjectIsLeftAsItWasAndSaysSo) {
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"flat.mp4", "-f lavfi -i color=c=gray:s=320x180:r=10:d=2 -c:v libx264 -preset ultrafast "
                     "-pix_fmt yuv420p"},
        // Bricks drifting in a flat light.
        {"bricks.mp4",
         "-loop 1 -framerate 10 -i /usr/lib/python3/dist-packages/skimage/data/brick.png "
         "-vf \"crop=320:180:x='40*t':y=100,format=yuv420p\" -t 2 -c:v libx264 -preset ultrafast"},
    };
    for (const auto& footage : cases) {
        SCOPED_TRACE(footage.name);
        app->setToast(std::nullopt);
        const Asset asset = import(footage.name, footage.input);
        Clip clip;
        ProjectEditor& editor = openWith(asset, clip);
        const Project before = editor.getProject();
        std::optional<AutoReframe::Report> report;
        AutoReframe::reframeClip(clip.id, editor,
                                 [&](const AutoReframe::Report& done) { report = done; });
        drainBackgroundWork();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->outcome, AutoReframe::Report::Outcome::noSubject);
        EXPECT_EQ(toastText(), AutoReframe::kNoSubjectMessage);
        EXPECT_TRUE(editor.getHistory().applied.empty());
        EXPECT_EQ(editor.getProject(), before);
    }
}

TEST_F(ReframeTest, UnreadableOrChangedClipsAreLeftAlone) {
    {
        // A sound shown as a video: no frame to read.
        const Asset tone = import("tone.wav", "-f lavfi -i sine=frequency=440:duration=1");
        Clip clip;
        ProjectEditor& editor = openWith(tone, clip);
        AutoReframe::reframeClip(clip.id, editor);
        drainBackgroundWork();
        EXPECT_EQ(toastText(), "Couldn't read this clip's frames");
        EXPECT_EQ(app->getToast()->style, Toast::Style::error);
        EXPECT_TRUE(editor.getHistory().applied.empty());
        // No such clip: nothing at all.
        std::optional<bool> reframed;
        AutoReframe::reframeClip(Uuid::random(), editor, [&](const AutoReframe::Report& done) {
            reframed = done.reframed();
        });
        EXPECT_EQ(reframed, false);
    }
    {
        // Deleted while its frames are read: nothing written, no success shown.
        const Asset disc = importCrossingDisc();
        Clip clip;
        ProjectEditor& editor = openWith(disc, clip);
        const std::string before = toastText();
        AutoReframe::reframeClip(clip.id, editor);
        editor.editProject("Delete", [&](Project& p) {
            p.timeline.tracks.mutableAt(0).clips.erase(0);
        });
        drainBackgroundWork();
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Delete"});
        EXPECT_EQ(toastText(), before);
    }
}

}  // namespace
}  // namespace pelmora

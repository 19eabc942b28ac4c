// track_motion, auto_reframe and check_video on a real application model: what they answer when
// the clip's frames cannot be read or show no subject, and when the project is closed while they
// wait.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "agent/CoreToolFixture.h"
#include "editor/AutoReframeAction.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "storage/AssetFiles.h"

namespace pelmora::testing {
namespace {

class TrackingToolsTest : public CoreToolTest {
protected:
    // 2 s of 320 x 180 at 10 fps: a light disc crossing a dark picture, imported.
    Asset importDisc(const std::string& name) {
        const std::filesystem::path file = scratch / name;
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=320x180:r=10:d=2 "
            "-vf \"geq=lum='if(lt(hypot(X-(40+T*120)\\,Y-90)\\,30)\\,220\\,40)':cb=128:cr=128\" "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
            file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    // The disc on the main track, a title over it.
    void openWith(const Asset& asset) {
        Project project = makeMontageProject(1080, 1920);
        Clip video = makeContentClip(LayerContent::video(MediaContent{asset.id, {{0, 0}, {1, 1}}}),
                                     0, 2, "Disc");
        video.layer.frame = {{0, 656}, {1080, 607.5}};
        videoID = video.id;
        Clip title = makeTitleClip(0, 2, "Follow");
        titleID = title.id;
        project.timeline.tracks = {makeTrack(TrackKind::video, {video}, true),
                                   makeTrack(TrackKind::text, {title})};
        open(project);
    }
    // Starts the tool, closes the project while it waits, and gives what it answered.
    // The answer is held apart from this frame: on a machine so busy that the wait runs out, the
    // tool still answers later, and must not write into a frame that has returned.
    ToolResult closedMeanwhile(const std::string& name, Json arguments) {
        auto held = std::make_shared<std::optional<TaskResult<ToolOutput>>>();
        startTask(AgentTools::callTool(*AgentTools::findTool(name), std::move(arguments)),
                  std::function<void(TaskResult<ToolOutput>)>(
                      [held](TaskResult<ToolOutput> r) { *held = std::move(r); }));
        EXPECT_FALSE(*held) << name << " answered before reading the frames";
        app->closeEditor();
        EXPECT_TRUE(pumpUntil([&] { return held->has_value(); }));
        const std::optional<TaskResult<ToolOutput>>& result = *held;
        ToolResult answer;
        if (result && result->failed()) {
            answer.isError = true;
            answer.text = AgentTools::describeFailure(result->error());
        }
        return answer;
    }

    Uuid videoID, titleID;
};

TEST_F(TrackingToolsTest, AutoReframeSaysWhatHappened) {
    const Asset disc = importDisc("disc.mp4");
    openWith(disc);
    const ToolResult reframed = call("auto_reframe", {{"clip_id", videoID.toString()}});
    EXPECT_FALSE(reframed.isError);
    EXPECT_EQ(reframed.text, "Reframed.");
    EXPECT_EQ(history(), std::vector<std::string>{"Auto reframe"});
    EXPECT_EQ(call("auto_reframe", {{"clip_id", titleID.toString()}}).text, "unknown clip_id");

    // A file that is no movie any more: its frames cannot be read, and nothing changes.
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(disc.id);
    ASSERT_TRUE(file);
    std::filesystem::resize_file(*file, 100);
    const Project before = editor().getProject();
    const ToolResult unreadable = call("auto_reframe", {{"clip_id", videoID.toString()}});
    EXPECT_TRUE(unreadable.isError);
    EXPECT_EQ(unreadable.text, "Couldn't read this clip's frames");
    EXPECT_EQ(editor().getProject(), before);
}

TEST_F(TrackingToolsTest, AutoReframeOnFootageWithoutASubjectSaysItFoundNothing) {
    const std::filesystem::path file = scratch / "flat.mp4";
    const std::string command =
        "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:s=320x180:r=10:d=2 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<Asset> flat = app->getLibrary().importFiles({file}, AssetOrigin::imported());
    ASSERT_EQ(flat.size(), 1u);
    openWith(flat[0]);
    const Project before = editor().getProject();
    const ToolResult answer = call("auto_reframe", {{"clip_id", videoID.toString()}});
    EXPECT_TRUE(answer.isError);
    EXPECT_EQ(answer.text, AutoReframe::kNoSubjectMessage);
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(editor().getProject(), before);
}

TEST_F(TrackingToolsTest, AClosedProjectIsNoSuccess) {
    const Asset disc = importDisc("disc.mp4");
    openWith(disc);
    const ToolResult reframe = closedMeanwhile("auto_reframe", {{"clip_id", videoID.toString()}});
    EXPECT_TRUE(reframe.isError);
    EXPECT_EQ(reframe.text, AgentTools::noProjectMessage);

    // The tracking that ends after the close writes nothing: not into the closed editor, its
    // history or the saved project.
    openWith(disc);
    const std::shared_ptr<ProjectEditor> closed = app->shareEditor();
    const Uuid projectID = closed->getProject().id;
    const std::vector<std::string> edits = history();
    const ToolResult track = closedMeanwhile(
        "track_motion", {{"target_clip_id", titleID.toString()}, {"box", {0.05, 0.33, 0.2, 0.34}}});
    EXPECT_TRUE(track.isError);
    EXPECT_EQ(track.text, AgentTools::noProjectMessage);
    EXPECT_FALSE(app->getEditor());
    EXPECT_FALSE(closed->getProject().timeline.findClip(titleID)->hasKeyframes());
    EXPECT_EQ(closed->getHistory().applied, edits);
    const std::optional<Project> stored = ProjectStore::readProjectFile(projectID);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->timeline.findClip(titleID)->hasKeyframes());

    // A review cut short by the close found nothing because it never finished: no clean film.
    openWith(disc);
    const ToolResult review = closedMeanwhile("check_video", {{"sound", false}});
    EXPECT_TRUE(review.isError);
    EXPECT_EQ(review.text, AgentTools::noProjectMessage);
}

TEST_F(TrackingToolsTest, TrackMotionAnswersKeyframesAndTheSeenShare) {
    const Asset disc = importDisc("disc.mp4");
    openWith(disc);
    const Json answer = callJSON(
        "track_motion", {{"target_clip_id", titleID.toString()}, {"box", {0.03, 0.33, 0.2, 0.34}}});
    EXPECT_EQ(answer["keyframes"], 31);
    ASSERT_TRUE(answer["object_seen"].is_number());
    const double seen = answer["object_seen"].get<double>();
    EXPECT_DOUBLE_EQ(seen, std::round(seen * 100) / 100);
    EXPECT_GT(seen, 0.5);
    EXPECT_EQ(history(), std::vector<std::string>{"Track motion"});
    // A box that is not four numbers is no box; anything else is refused before a change.
    EXPECT_EQ(call("track_motion", {{"target_clip_id", Uuid::random().toString()}}).text,
              "unknown target_clip_id");
    EXPECT_EQ(call("track_motion", {{"target_clip_id", titleID.toString()}, {"from", 5}}).text,
              "No video under the target: pass video_clip_id.");
    EXPECT_EQ(history(), std::vector<std::string>{"Track motion"});
}

}  // namespace
}  // namespace pelmora::testing

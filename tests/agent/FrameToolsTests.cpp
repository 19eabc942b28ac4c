// The frame, export and freeze frame tools against a real editor and movies made by the
// ffmpeg tool.

#include <fstream>
#include <iterator>
#include <string>

#include <QImage>

#include "agent/CoreToolFixture.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "support/MediaFixtures.h"
#include "support/MediaReadback.h"

namespace pelmora::testing {
namespace {

constexpr const char* frameNoProject =
    "No project is open. Call create_project or open_project first.";

class FrameToolsTest : public CoreToolTest {
protected:
    Asset importIndexed() {
        const std::vector<Asset> assets = app->getLibrary().importFiles(
            {MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    // A montage on a 64 x 48 canvas whose main track plays "indexed.mp4" from 0.22 s for 2 s.
    Project indexedMontage() {
        const Asset video = importIndexed();
        Project project = makeMontageProject(64, 48);
        Clip clip = makeContentClip(LayerContent::video(MediaContent{video.id}), 0, 2, "Shot");
        clip.layer.frame = {{0, 0}, {64, 48}};
        clip.trimIn = 0.22;
        project.timeline.tracks.mutableAt(0).clips = {clip};
        return project;
    }
    static QImage decoded(const ToolResult& result) {
        EXPECT_FALSE(result.isError) << result.text;
        EXPECT_EQ(result.image.mediaType, "image/jpeg");
        return QImage::fromData(reinterpret_cast<const uchar*>(result.image.bytes.data()),
                                static_cast<int>(result.image.bytes.size()), "JPEG");
    }
};

TEST_F(FrameToolsTest, EveryToolNeedsAnOpenProject) {
    EXPECT_EQ(call("render_frame").text, frameNoProject);
    EXPECT_EQ(call("freeze_frame", {{"time", 1}}).text, frameNoProject);
    EXPECT_EQ(call("export_video").text, frameNoProject);
}

TEST_F(FrameToolsTest, RenderFrameShowsTheMontageAtATimeOrTheCurrentPage) {
    Project project = indexedMontage();
    project.designs.mutableAt(0).size = {1080, 1920};
    project.designs.mutableAt(0).background = Fill::color(RGBA{1, 0, 0, 1});
    open(project);
    editor().setWorkspace(Workspace::montage);

    // A small format is never enlarged; 1 s in shows source 1.22 s: frame 12, as playback.
    const QImage frame = decoded(call("render_frame", {{"time", 1.0}}));
    ASSERT_EQ(frame.size(), QSize(64, 48));
    EXPECT_EQ(indexedFrame(qRed(frame.pixel(32, 24))), 12);
    // Without a time, the playhead's frame.
    editor().setPlayhead(0.5);
    EXPECT_EQ(indexedFrame(qRed(decoded(call("render_frame")).pixel(32, 24))), 7);

    // In the design workspace the time is ignored: the page, its longer side 900 pixels.
    editor().setWorkspace(Workspace::design);
    const QImage page = decoded(call("render_frame", {{"time", 3}}));
    EXPECT_EQ(page.size(), QSize(506, 900));
    EXPECT_GT(qRed(page.pixel(253, 450)), 240);
    EXPECT_LT(qGreen(page.pixel(253, 450)), 20);
}

TEST_F(FrameToolsTest, FreezeFrameHoldsTheFrameAtTheTimeNeverBeforeZero) {
    open(indexedMontage());

    ToolResult answer = call("freeze_frame", {{"time", -2}});
    EXPECT_FALSE(answer.isError) << answer.text;
    EXPECT_EQ(answer.text, "Freeze frame added.");
    EXPECT_EQ(editor().getPlayhead(), 0);
    EXPECT_EQ(history(), (std::vector<std::string>{"Split", "Add to video"}));
    const auto& clips = editor().getProject().timeline.tracks[0].clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].layer.name, "Freeze frame");
    EXPECT_EQ(clips[0].duration, 3);

    answer = call("freeze_frame", {{"time", 4.0}});  // the video now lies at 3...5 s
    EXPECT_EQ(answer.text, "Freeze frame added.");
    EXPECT_EQ(editor().getProject().timeline.tracks[0].clips.size(), 4u);

    // Past the last clip there is nothing to freeze: the tool says so and nothing changes.
    const std::size_t edits = history().size();
    answer = call("freeze_frame", {{"time", 60.0}});
    EXPECT_TRUE(answer.isError);
    EXPECT_EQ(answer.text, ProjectEditor::freezeHintMessage);
    EXPECT_EQ(history().size(), edits);
}

TEST_F(FrameToolsTest, ExportVideoWritesAnMP4AndAnswersItsPath) {
    ScopedEnvironment home("HOME", (scratch / "home").string());
    ScopedEnvironment movies("XDG_VIDEOS_DIR", (scratch / "Movies").string());
    Project project = makeMontageProject(64, 48);
    project.name = "Trip/Day 1";
    project.timeline.tracks.mutableAt(0).clips = {
        makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0.5, 1, 1})), 0, 0.2)};
    open(project);

    // A resolution outside the list writes nothing.
    EXPECT_EQ(call("export_video", {{"resolution", "8K"}}).text,
              "export_video: resolution must be one of 720p, 1080p, 2K, 4K; not \"8K\".");
    EXPECT_FALSE(std::filesystem::exists(scratch / "Movies"));
    // By default into the export folder, the name's slash made a hyphen; no resolution is
    // 1080p: the shorter side becomes 1080.
    const Json answer = callJSON("export_video");
    const std::filesystem::path expected = scratch / "Movies" / "Pelmora" / "Trip-Day 1.mp4";
    EXPECT_EQ(answer, (Json{{"path", expected.string()}}));
    const MediaReadback movie = readMedia(expected);
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(movie.streams.empty());
    EXPECT_EQ(movie.streams[0].codec, AV_CODEC_ID_H264);
    EXPECT_EQ(movie.streams[0].width, 1440);
    EXPECT_EQ(movie.streams[0].height, 1080);

    // A leading tilde is the home folder, whose missing folders are made.
    const Json home720 =
        callJSON("export_video", {{"path", "~/out/clip.mp4"}, {"resolution", "720p"}});
    const std::filesystem::path written = scratch / "home" / "out" / "clip.mp4";
    EXPECT_EQ(home720, (Json{{"path", written.string()}}));
    const MediaReadback small = readMedia(written);
    ASSERT_TRUE(small.opened && !small.streams.empty());
    EXPECT_EQ(small.streams[0].height, 720);

    // An earlier movie at the path is replaced; anything else standing there (a link to a
    // document) is refused, and what it leads to is kept as it was.
    EXPECT_FALSE(call("export_video", {{"path", written.string()}}).isError);
    const std::filesystem::path notes = scratch.write("notes.txt", "keep me");
    std::filesystem::create_symlink(notes, scratch / "notes.mp4");
    const ToolResult refused = call("export_video", {{"path", (scratch / "notes.mp4").string()}});
    EXPECT_TRUE(refused.isError);
    EXPECT_NE(refused.text.find("is a symbolic link"), std::string::npos) << refused.text;
    std::ifstream kept(notes);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

    // A folder that cannot be made (a file stands in its way): the export's own failure
    // passes through and no path is answered.
    const std::filesystem::path blocker = scratch.write("blocker", "a file");
    const ToolResult failed = call("export_video", {{"path", (blocker / "clip.mp4").string()}});
    EXPECT_TRUE(failed.isError);
    EXPECT_FALSE(failed.text.empty());
    EXPECT_TRUE(failed.json.is_null());
}

}  // namespace
}  // namespace pelmora::testing

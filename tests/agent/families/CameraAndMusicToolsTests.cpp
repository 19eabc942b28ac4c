// The camera and music tools on a real editor: camera clips made or reused with their hits,
// and songs from the library or from files (a 180 s one made by the ffmpeg tool).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/families/MotionToolFixture.h"
#include "platform/ScratchFolder.h"

namespace pelmora::testing {
namespace {

// --- camera ------------------------------------------------------------------------------

std::size_t cameraTrackCount(const Timeline& timeline) {
    std::size_t n = 0;
    for (const Track& track : timeline.tracks) n += track.kind == TrackKind::camera;
    return n;
}

TEST_F(MotionToolTest, TheCameraMakesItsClipThenReusesItWhenItCovers) {
    openMontage({makeVideoClip(0, 10)});
    const Json first = callJSON("camera", {{"kind", "punch"}, {"times", {2.0, 4.5}}, {"start", 0}, {"duration", 6}});
    EXPECT_EQ(first["hits"], 2);
    EXPECT_EQ(history(), (std::vector<std::string>{"Camera", "Camera"}));
    ASSERT_EQ(cameraTrackCount(timeline()), 1u);
    const Track& track = timeline().tracks.back();
    EXPECT_EQ(track.kind, TrackKind::camera);
    EXPECT_FALSE(track.isMain || track.isHidden || track.isMuted || track.isLocked);
    const Clip camera = clipOf(first, "camera_clip_id");
    EXPECT_EQ(camera.start, 0);
    EXPECT_EQ(camera.duration, 6);
    EXPECT_EQ(camera.layer.name, "Camera");
    EXPECT_EQ(camera.layer.content, LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})));
    EXPECT_EQ(camera.layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    ASSERT_EQ(camera.keyframes->size(), 6u);
    EXPECT_NEAR((*camera.keyframes)[1].time, 2.05, 1e-9);

    // 1 to 3 s lies within it: reused, its moments counted from the clip's start at 0.
    const Json again = callJSON("camera", {{"kind", "punch"}, {"times", {3.0}}, {"start", 1}, {"duration", 2}});
    EXPECT_EQ(again["camera_clip_id"], first["camera_clip_id"]);
    EXPECT_EQ(again["hits"], 1);
    EXPECT_EQ(history().size(), 3u);
    EXPECT_TRUE(clipOf(again, "camera_clip_id").findKeyframe(3.05));

    // 5 to 8 s is not covered: a new clip, on a new camera track since the first is busy.
    const Json later = callJSON("camera", {{"start", 5}, {"duration", 3}, {"times", {-1, 9}}});
    EXPECT_NE(later["camera_clip_id"], first["camera_clip_id"]);
    EXPECT_EQ(later["hits"], 0);
    EXPECT_EQ(cameraTrackCount(timeline()), 2u);
    // 7 to 9 s: the first camera track is free there again... but the last free one, going back
    // from the end, is taken first.
    const Json free = callJSON("camera", {{"start", 8.5}, {"duration", 1}});
    EXPECT_EQ(cameraTrackCount(timeline()), 2u);
    EXPECT_EQ(trackOf(clipOf(free, "camera_clip_id").id), timeline().tracks.size() - 1);
    const Json none = callJSON("camera", {{"start", 0}, {"duration", 6}, {"times", {-1, 7}}, {"kind", "shake"}});
    EXPECT_EQ(none["hits"], 0);
}

TEST_F(MotionToolTest, OnCutsHitsTheMainTrackCutsInsideTheSpan) {
    openMontage({makeVideoClip(0, 2), makeVideoClip(2, 2), makeVideoClip(4, 2), makeVideoClip(6, 2)});
    EXPECT_EQ(callJSON("camera", {{"on_cuts", true}, {"kind", "punch"}, {"start", 0}, {"duration", 8}})["hits"], 3);
    // A cut exactly at start + 0.01, and one within 0.05 s of the end, are left alone.
    openMontage({makeVideoClip(0, 2), makeVideoClip(2, 2), makeVideoClip(4, 2), makeVideoClip(6, 2)});
    const Json edges = callJSON("camera", {{"on_cuts", true}, {"kind", "punch"}, {"start", 1.99}, {"duration", 4.06}});
    EXPECT_EQ(edges["hits"], 1);
    const Clip camera = clipOf(edges, "camera_clip_id");
    EXPECT_TRUE(camera.findKeyframe(4 - 1.99 + 0.05));
    // Given times come first, in their order, then the cuts.
    EXPECT_EQ(callJSON("camera", {{"on_cuts", true}, {"times", {1}}, {"start", 0}, {"duration", 8}})["hits"], 4);

    // A timeline without tracks has no cuts.
    Project empty = makeMontageProject();
    empty.timeline.tracks.clear();
    open(empty);
    EXPECT_EQ(callJSON("camera", {{"on_cuts", true}, {"start", 0}, {"duration", 3}})["hits"], 0);
}

TEST_F(MotionToolTest, CameraStrengthPresetsAndLoops) {
    struct Case {
        Json strength;
        double peak;
    };
    for (const Case& c : {Case{10, 1.36}, Case{0, 1.024}, Case{1, 1.12}}) {
        openMontage();
        const Clip camera = clipOf(callJSON("camera", {{"kind", "punch"},
                                                       {"times", {1}},
                                                       {"start", 0},
                                                       {"duration", 3},
                                                       {"strength", c.strength}}),
                                   "camera_clip_id");
        EXPECT_NEAR(camera.findKeyframe(1.05)->scale, c.peak, 1e-9) << c.strength;
    }

    openMontage();
    // Without a kind the moments are counted, no keyframe is added; presets still apply.
    const Json plain = callJSON("camera", {{"times", {1, 2}},
                                           {"start", 0},
                                           {"duration", 3},
                                           {"animation", "zoomOut"},
                                           {"loop", "shake"}});
    EXPECT_EQ(plain["hits"], 2);
    Clip camera = clipOf(plain, "camera_clip_id");
    EXPECT_FALSE(camera.hasKeyframes());
    EXPECT_EQ(camera.motionIn, MotionPreset::zoomOut);
    EXPECT_EQ(camera.motionLoop, LoopMotion::shake);

    // Reused: an unknown preset leaves the entrance, "none" removes the loop, an unknown kind
    // counts its moment and adds nothing.
    const Json reused = callJSON("camera", {{"times", {1}},
                                            {"start", 0},
                                            {"duration", 3},
                                            {"kind", "wobble"},
                                            {"animation", "explode"},
                                            {"loop", "none"}});
    EXPECT_EQ(reused["hits"], 1);
    camera = clipOf(reused, "camera_clip_id");
    EXPECT_EQ(camera.motionIn, MotionPreset::zoomOut);
    EXPECT_EQ(camera.motionLoop, std::nullopt);
    EXPECT_FALSE(camera.hasKeyframes());

    // A long hit: the zoom runs over the given hit duration.
    const Json pushed = callJSON("camera", {{"kind", "zoom_in"}, {"times", {0.5}}, {"start", 0},
                                            {"duration", 3}, {"hit_duration", 2}});
    EXPECT_TRUE(clipOf(pushed, "camera_clip_id").findKeyframe(2.5));
    // An empty list is no hits; times that are not all numbers are refused by their place.
    EXPECT_EQ(callJSON("camera", {{"times", Json::array()}, {"start", 0}, {"duration", 3}})["hits"], 0);
    expectRefused("camera", {{"times", {1, "2"}}, {"start", 0}, {"duration", 3}},
                  "camera: times[1] must be a number, not \"2\".");
}

// --- add_music ---------------------------------------------------------------------------

// A 180 s song, made once per test program by the ffmpeg tool (quiet, 8 kHz mono).
const std::filesystem::path& longSong() {
    static ScratchFolder folder;
    static const std::filesystem::path song = [] {
        const std::filesystem::path out = folder.path() / "Anthem.wav";
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
            "sine=frequency=220:sample_rate=8000:duration=180 -ac 1 -c:a pcm_s16le '" +
            out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }();
    return song;
}

class MusicToolTest : public MotionToolTest {
protected:
    Asset importSong() {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({longSong()}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
};

TEST_F(MusicToolTest, ASongFromTheLibraryPlaysToItsEnd) {
    openMontage();
    const Asset song = importSong();
    ASSERT_NEAR(song.duration, 180, 0.01);

    const Json answer = callJSON("add_music", {{"asset_id", song.id.toString()}});
    EXPECT_EQ(answer["asset_id"], song.id.toString());
    const Clip clip = clipOf(answer);
    EXPECT_EQ(history(), std::vector<std::string>{"Add music"});
    EXPECT_EQ(timeline().tracks[trackOf(clip.id)].kind, TrackKind::audio);
    EXPECT_EQ(clip.start, 0);
    EXPECT_DOUBLE_EQ(clip.duration, song.duration);
    EXPECT_EQ(clip.volume, 1);
    EXPECT_EQ(clip.trimIn, 0);
    EXPECT_EQ(clip.layer.name, song.name);
    EXPECT_EQ(clip.layer.content, LayerContent::audio(MediaContent{song.id, {{0, 0}, {1, 1}}}));
    EXPECT_EQ(clip.layer.frame, Rect{});

    const Clip trimmed = clipOf(callJSON("add_music", {{"asset_id", song.id.toString()}, {"trim_in", 30}}));
    EXPECT_DOUBLE_EQ(trimmed.duration, song.duration - 30);
    EXPECT_EQ(trimmed.trimIn, 30);
    // Two songs at one time land on two audio tracks.
    EXPECT_NE(trackOf(trimmed.id), trackOf(clip.id));

    const Clip past = clipOf(callJSON("add_music", {{"asset_id", song.id.toString()}, {"trim_in", 500}, {"volume", 3}}));
    EXPECT_EQ(past.duration, 0.1);
    EXPECT_EQ(past.volume, 2);
    const Clip quiet = clipOf(callJSON("add_music", {{"asset_id", song.id.toString()}, {"start", -4}, {"duration", 12}, {"volume", -1}}));
    EXPECT_EQ(quiet.start, 0);
    EXPECT_EQ(quiet.duration, 12);
    EXPECT_EQ(quiet.volume, 0);
}

TEST_F(MusicToolTest, APathIsImportedOnlyWhenNoAssetIsNamed) {
    openMontage();
    const Asset song = importSong();
    const std::size_t assets = app->getLibrary().assets().size();

    // A valid asset wins; the path is not read.
    callJSON("add_music", {{"asset_id", song.id.toString()}, {"path", longSong().string()}});
    EXPECT_EQ(app->getLibrary().assets().size(), assets);

    // A path from the home folder, with an unknown asset beside it.
    const auto home = scratch / "home";
    std::filesystem::create_directories(home / "Music");
    std::filesystem::copy_file(longSong(), home / "Music" / "Theme.wav");
    ScopedEnvironment homeVariable{"HOME", home.string()};
    const Json imported = callJSON("add_music", {{"asset_id", Uuid::random().toString()},
                                                 {"path", "~/Music/Theme.wav"},
                                                 {"trim_in", 30}});
    EXPECT_EQ(app->getLibrary().assets().size(), assets + 1);
    const std::optional<Asset> theme =
        app->getLibrary().findAsset(*Uuid::parse(imported["asset_id"].get<std::string>()));
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->name, "Theme");
    EXPECT_EQ(theme->kind, AssetKind::audio);
    EXPECT_NEAR(clipOf(imported).duration, 150, 0.01);
}

TEST_F(MusicToolTest, WithoutAReadableSongTheToolAsksForOne) {
    openMontage();
    const std::string message = "Give a path or an asset_id.";
    // Outside paths are read only when they name a regular file: never a folder, a pipe or a
    // device (reading those could hang or never end), nor a file of no sound kind.
    const auto pipe = scratch / "song.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto folder = scratch / "album.wav";
    std::filesystem::create_directories(folder);
    const auto text = scratch / "notes.txt";
    std::ofstream(text) << "la la la";
    for (const Json& arguments :
         {Json::object(), Json{{"asset_id", "not an id"}}, Json{{"asset_id", Uuid::random().toString()}},
          Json{{"path", (scratch / "missing.wav").string()}},
          Json{{"path", pipe.string()}}, Json{{"path", folder.string()}},
          Json{{"path", "/dev/zero"}}, Json{{"path", text.string()}}})
        expectRefused("add_music", arguments, message);
    expectRefused("add_music", {{"path", 5}}, "add_music: path must be a text, not 5.");
    EXPECT_TRUE(app->getLibrary().assets().empty());
}

}  // namespace
}  // namespace pelmora::testing

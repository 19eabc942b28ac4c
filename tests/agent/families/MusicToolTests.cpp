// The music tool on a real editor: songs from the library or from files (a 180 s one made by
// the ffmpeg tool).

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
          Json{{"path", 5}}, Json{{"path", (scratch / "missing.wav").string()}},
          Json{{"path", pipe.string()}}, Json{{"path", folder.string()}},
          Json{{"path", "/dev/zero"}}, Json{{"path", text.string()}}})
        expectRefused("add_music", arguments, message);
    EXPECT_TRUE(app->getLibrary().assets().empty());
}

}  // namespace
}  // namespace pelmora::testing

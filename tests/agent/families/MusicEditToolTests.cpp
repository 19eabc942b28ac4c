// music_edit called as every caller calls it (found in the whole table, run through the checked
// call) on a real editor, with a song and footage made by the ffmpeg tool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/families/MotionToolFixture.h"
#include "autoedit/MusicEditMedia.h"
#include "state/MediaLibrary.h"

namespace pelmora::testing {
namespace {

class MusicEditToolTest : public MotionToolTest {
protected:
    Asset importMedia(const std::string& name) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({MusicEditMedia::get(name)}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u) << name;
        return assets.empty() ? Asset{} : assets.front();
    }
    std::vector<Clip> mainClips() {
        const Track& main = timeline().tracks[timeline().findMainTrackIndex()];
        return {main.clips.begin(), main.clips.end()};
    }
};

TEST_F(MusicEditToolTest, ReadsItsChoicesLeniently) {
    const Json noProject = Json{{"song", Uuid::random().toString()}};
    EXPECT_EQ(call("music_edit", noProject).text,
              "No project is open. Call create_project or open_project first.");
    openMontage();
    const Asset song = importMedia("steady-song.m4a");
    const Asset still = importMedia("still.png");
    const Asset movie = importMedia("clip-4.mp4");
    expectRefused("music_edit", {{"song", Uuid::random().toString()}},
                  "Give the song: an asset_id (song) or a file (song_path).");
    expectRefused("music_edit", {{"song", song.id.toString()}, {"footage", {song.id.toString()}}},
                  "No footage: pass footage asset_ids, or put clips on the main track first.");

    const Json base{{"song", song.id.toString()},
                    {"footage", {still.id.toString(), movie.id.toString()}},
                    {"length", 4},
                    {"pace", "hype"}};
    struct Case {
        const char* key;
        const char* value;
        Size stillSize;
    };
    // Only "fit" exactly shows the whole picture; anything else fills the frame.
    for (const Case& c : {Case{"framing", "fit", {1080, 810}}, Case{"framing", "Fit", {2560, 1920}},
                          Case{"framing", "fill", {2560, 1920}}}) {
        Json arguments = base;
        arguments[c.key] = c.value;
        const Json cut = callJSON("music_edit", arguments);
        const std::vector<Clip> clips = mainClips();
        ASSERT_EQ(cut["main_clip_ids"].size(), clips.size()) << c.value;
        EXPECT_EQ(clips.front().layer.frame.size, c.stillSize) << c.value;
        EXPECT_EQ(clips.at(1).volume, 0);  // the footage's own sound off by default
        EXPECT_EQ(cut["song_from"], 0);
    }

    // "STORY" is not story: the cut is the one of the liveliest moments.
    const auto trims = [&](const char* order) {
        Json arguments = base;
        arguments["order"] = order;
        arguments["keep_sound"] = true;
        arguments["length"] = 7;
        callJSON("music_edit", arguments);
        std::vector<double> out;
        for (const Clip& clip : mainClips()) {
            out.push_back(clip.trimIn);
            if (clip.layer.content.is<LayerContent::Video>()) {
                EXPECT_EQ(clip.volume, 1);
            }
        }
        return out;
    };
    EXPECT_EQ(trims("STORY"), trims("best"));
    EXPECT_EQ(history().back(), "Edit to the music");
}

}  // namespace
}  // namespace pelmora::testing

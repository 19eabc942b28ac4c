// script_to_video called as every caller calls it, against a real editor and a click track
// made by the ffmpeg tool: where in the song it starts, the style it falls back on, and the
// summary's keys and rounding.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/CoreToolFixture.h"
#include "autoedit/ScriptVideo.h"

namespace pelmora::testing {
namespace {

constexpr const char* noProjectMessage =
    "No project is open. Call create_project or open_project first.";

class ScriptToVideoToolTest : public CoreToolTest {
protected:
    // 20 s of clicks at 128 BPM, imported into the library.
    Asset importClickSong() {
        const std::filesystem::path song = scratch / "Clicks.m4a";
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
            "\"aevalsrc=exprs='0.4*gte(t\\,0.25)*lt(mod(t-0.25\\,0.46875)\\,0.005)':s=44100:d=20\" "
            "-c:a aac '" + song.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets = app->getLibrary().importFiles({song}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }

    // The song clip's start in the song, or none without a song clip.
    std::optional<double> songStart() {
        for (const Track& track : editor().getProject().timeline.tracks)
            if (track.kind == TrackKind::audio && !track.clips.empty())
                return track.clips.front().trimIn;
        return std::nullopt;
    }
};

TEST_F(ScriptToVideoToolTest, SummaryKeysAndRounding) {
    EXPECT_EQ(call("script_to_video", {{"script", "Go now."}}).text, noProjectMessage);
    open(makeMontageProject());
    const ToolResult empty = call("script_to_video", {{"script", " . "}});
    EXPECT_TRUE(empty.isError);
    EXPECT_EQ(empty.text, ScriptVideo::emptyScriptMessage);
    EXPECT_TRUE(history().empty());

    // Two cards of two beats at 118 BPM: 4 x 60 / 118 = 2.034 s, written 2.0; no tempo.
    const Json summary = callJSON("script_to_video", {{"script", "Go now. See you."}});
    EXPECT_EQ(summary, (Json{{"cards", 2}, {"duration", 2.0}, {"icons_3d", 0}, {"bpm", nullptr}}));
    EXPECT_EQ(history(), std::vector<std::string>{"Script to video"});

    const Json icons = callJSON("script_to_video", {{"script", "More money now. Love it."}});
    EXPECT_EQ(icons["icons_3d"], 2);
}

TEST_F(ScriptToVideoToolTest, UnknownStylesAreHype) {
    open(makeMontageProject());
    const auto& hype = ScriptVideo::makePalette(ScriptVideo::Style::hype).front();
    const auto& luxury = ScriptVideo::makePalette(ScriptVideo::Style::luxury).front();
    const auto background = [&] {
        return editor().getProject().timeline.tracks[0].clips.front().layer.content;
    };
    const auto gradient = [](const std::pair<RGBA, RGBA>& pair) {
        return LayerContent::color(Fill::linear({{pair.first, 0}, {pair.second, 1}}, 90));
    };
    for (const Json& style : {Json("Luxury"), Json("neon")}) {
        SCOPED_TRACE(style.dump());
        callJSON("script_to_video", {{"script", "Go now."}, {"style", style}});
        EXPECT_EQ(background(), gradient(hype));
    }
    // A style that is no text is refused before anything is made.
    const Project made = editor().getProject();
    EXPECT_EQ(call("script_to_video", {{"script", "Go now."}, {"style", 3}}).text,
              "script_to_video: style must be a text, not 3.");
    EXPECT_EQ(call("script_to_video", {{"script", "Go now."}, {"style", nullptr}}).text,
              "script_to_video: style must be a text, not null.");
    EXPECT_EQ(editor().getProject(), made);
    callJSON("script_to_video", {{"script", "Go now."}, {"style", "luxury"}});
    EXPECT_EQ(background(), gradient(luxury));
}

TEST_F(ScriptToVideoToolTest, WhereTheSongStarts) {
    const Asset song = importClickSong();
    open(makeMontageProject());
    const auto startFor = [&](Json from) {
        Json arguments{{"script", "Go now. See you."}, {"song", song.id.toString()}};
        if (!from.is_null()) arguments["from"] = std::move(from);
        const Json summary = callJSON("script_to_video", arguments);
        EXPECT_TRUE(summary["bpm"].is_number());
        if (summary["bpm"].is_number()) {
            const double bpm = summary["bpm"].get<double>();
            EXPECT_NEAR(bpm, 128, 1);
            EXPECT_DOUBLE_EQ(bpm, std::round(bpm * 10) / 10);
        }
        return songStart();
    };
    EXPECT_EQ(startFor(12), 12);
    EXPECT_EQ(startFor(12.0), 12);
    EXPECT_EQ(startFor(2.5), 2.5);
    // Only "drop" itself is the keyword, and a number written as text is no number.
    EXPECT_EQ(startFor("Drop"), 0);
    EXPECT_EQ(startFor("12"), 0);
    EXPECT_EQ(startFor(nullptr), 0);
    // Steady clicks have no drop: the start before it is 0.
    EXPECT_EQ(startFor("drop"), 0);
    // Before the song or past its end: its beginning.
    EXPECT_EQ(startFor(-3), 0);
    EXPECT_EQ(startFor(60), 0);

    // "drop" without a song starts at 0 and goes on, without a song clip.
    const Json summary = callJSON("script_to_video", {{"script", "Go now."}, {"from", "drop"}});
    EXPECT_TRUE(summary["bpm"].is_null());
    EXPECT_EQ(songStart(), std::nullopt);
    // An id that names no asset is no song.
    callJSON("script_to_video", {{"script", "Go now."}, {"song", Uuid::random().toString()}});
    EXPECT_EQ(songStart(), std::nullopt);
}

}  // namespace
}  // namespace pelmora::testing

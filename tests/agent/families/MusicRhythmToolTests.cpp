// music_rhythm without an open project, as every caller calls it, on sounds made by the ffmpeg
// tool; the bar phase on beat and accent lists made here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/families/MotionToolFixture.h"
#include "agent/families/MusicRhythm.h"
#include "platform/ScratchFolder.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// Sounds made once per test program by the ffmpeg tool (mono 44.1 kHz WAV):
// - "clicks": 6 s, a 5 ms click every 0.5 s from 0.2 s, beats 1, 5 and 9 (from 0) louder and
//   each followed by a roll of loud clicks for 0.3 s, so that their hits fill the top 7 % of the
//   onset envelope and the plain beats fall under the accent threshold;
// - "blip": 0.3 s of a tone, too short for a beat.
fs::path sound(const std::string& name) {
    static ScratchFolder folder;
    const fs::path out = folder.path() / (name + ".wav");
    if (fs::exists(out)) return out;
    std::string source;
    if (name == "clicks") {
        const std::string beat = "gte(t\\,0.2)*lt(mod(t-0.2\\,0.5)\\,0.005)";
        const std::string loud = "eq(mod(floor((t-0.2)/0.5)\\,4)\\,1)";
        const std::string roll = loud + "*gte(t\\,0.2)*lt(mod(t-0.2\\,0.5)\\,0.3)*"
                                        "lt(mod(t-0.2\\,0.0464)\\,0.005)";
        source = "aevalsrc=exprs='if(" + beat + "\\,if(" + loud + "\\,0.9\\,0.3)\\,0)+if(" +
                 roll + "\\,0.9\\,0)':s=44100:d=6";
    } else if (name == "blip") {
        source = "sine=frequency=440:sample_rate=44100:duration=0.3";
    }
    const std::string command = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i \"" + source +
                                "\" -c:a pcm_s16le '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

class MusicRhythmToolTest : public MotionToolTest {};

TEST_F(MusicRhythmToolTest, AClickTrackGivesItsBeatsAndBarsFromTheAccents) {
    ASSERT_FALSE(app->getEditor());  // no project is needed
    const Json rhythm = callJSON("music_rhythm", {{"path", sound("clicks").string()}});
    std::vector<std::string> keys;
    for (const auto& [key, value] : rhythm.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"accents", "bars", "beat_length", "beats", "bpm",
                                              "drops", "energy", "energy_step"}));
    // The detector's period lies between envelope frames of 23 ms: within a percent of 120.
    EXPECT_NEAR(rhythm["beat_length"].get<double>(), 0.5, 0.005);
    EXPECT_NEAR(rhythm["bpm"].get<double>(), 120, 1.2);
    EXPECT_EQ(rhythm["beat_length"], std::round(60000 / rhythm["bpm"].get<double>()) / 1000);
    EXPECT_EQ(rhythm["energy_step"], 0.2);
    const auto beats = rhythm["beats"].get<std::vector<double>>();
    ASSERT_EQ(beats.size(), 12u);
    for (std::size_t i = 0; i < beats.size(); ++i) {
        EXPECT_NEAR(beats[i], 0.2 + 0.5 * double(i), 0.06) << i;
        EXPECT_EQ(beats[i], std::round(beats[i] * 1000) / 1000) << i;
    }
    // The loud clicks are the accents; the bars start on the second beat.
    const auto accents = rhythm["accents"].get<std::vector<double>>();
    for (std::size_t i : {1u, 5u, 9u})
        EXPECT_TRUE(std::any_of(accents.begin(), accents.end(),
                                [&](double a) { return std::abs(a - beats[i]) < 0.07; })) << i;
    for (std::size_t i : {0u, 2u, 3u, 4u, 6u, 7u, 8u, 10u, 11u})
        EXPECT_TRUE(std::none_of(accents.begin(), accents.end(),
                                 [&](double a) { return std::abs(a - beats[i]) < 0.07; })) << i;
    EXPECT_EQ(rhythm["bars"], (Json{beats[1], beats[5], beats[9]}));
    // Loudness every 0.2 s: 6 s make 60 windows, of which every second one is listed.
    EXPECT_EQ(rhythm["energy"].size(), 30u);
}

TEST_F(MusicRhythmToolTest, AVeryShortSoundHasTheDefaultTempoAndNoBeats) {
    const Json rhythm = callJSON("music_rhythm", {{"path", sound("blip").string()}});
    EXPECT_EQ(rhythm["bpm"], 120);
    EXPECT_EQ(rhythm["beat_length"], 0.5);
    EXPECT_EQ(rhythm["beats"], Json::array());
    EXPECT_EQ(rhythm["bars"], Json::array());
    EXPECT_EQ(rhythm["accents"], Json::array());
    EXPECT_EQ(rhythm["drops"], Json::array());
    // 0.3 s is under the 4409 samples the loudness needs.
    EXPECT_EQ(rhythm["energy"], Json::array());
}

TEST_F(MusicRhythmToolTest, ALibraryAssetIsReadAndAnUnreadableFileRefused) {
    const std::vector<Asset> assets =
        app->getLibrary().importFiles({sound("clicks")}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    const Json byAsset = callJSON("music_rhythm", {{"asset_id", assets.front().id.toString()}});
    EXPECT_EQ(byAsset, callJSON("music_rhythm", {{"path", sound("clicks").string()}}));

    ScratchFolder folder;
    const fs::path text = folder.path() / "notes.mp3";
    std::ofstream(text) << "not a sound";
    const ToolResult unreadable = call("music_rhythm", {{"path", text.string()}});
    EXPECT_TRUE(unreadable.isError);
    EXPECT_FALSE(unreadable.text.empty());
    const ToolResult missing = call("music_rhythm", {{"path", (folder.path() / "none.mp3").string()}});
    EXPECT_EQ(missing.text, "No file at " + (folder.path() / "none.mp3").string());
}

TEST(MusicRhythm, TheBarPhaseIsTheFirstWithTheMostAccentedBeats) {
    const std::vector<double> beats{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
    struct Case {
        std::vector<double> accents;
        std::size_t phase;
    };
    const std::vector<Case> cases{
        {{0.5, 2.5, 4.5}, 1},           // beats 1, 5 and 9
        {{0.52, 2.45, 4.56}, 1},        // within 0.07 s
        {{0.58, 2.42, 4.58}, 0},        // 0.08 s away is too far
        {{1.0, 1.5, 3.0, 3.5}, 2},      // two phases tie: the lower wins
        {{1.5, 3.5, 1.0}, 3},           // phase 3 has two, phase 2 one
        {{}, 0},
        {{9.0}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(StudyTools::findBarPhase(beats, c.accents), c.phase) << c.accents.size();
    EXPECT_EQ(StudyTools::findBarPhase({}, {0.5}), 0u);
}

TEST(MusicRhythm, TheAnswerRoundsEachKeyAsItsTableSays) {
    BeatDetector::Result tempo;
    tempo.bpm = 123.45678;
    tempo.beats = {0.12345, 0.6100049, 1.0976, 1.58449, 2.0716, 2.5586};
    VideoStudier::AccentsAndDrops sound;
    sound.accents = {0.61, 2.559};
    sound.drops = {2.1};
    sound.energy = {0.12345, 0.5, 0.99999, 1, 0.00049};
    const Json answer = StudyTools::describeRhythm(tempo, sound);
    EXPECT_EQ(answer["bpm"], 123.457);
    EXPECT_EQ(answer["beat_length"], 0.486);
    EXPECT_EQ(answer["beats"], (Json{0.123, 0.61, 1.098, 1.584, 2.072, 2.559}));
    // Accents on beats 1 and 5: bars from the second beat.
    EXPECT_EQ(answer["bars"], (Json{0.61, 2.559}));
    EXPECT_EQ(answer["accents"], (Json{0.61, 2.559}));
    EXPECT_EQ(answer["drops"], (Json{2.1}));
    EXPECT_EQ(answer["energy"], (Json{0.123, 1, 0}));
    EXPECT_EQ(answer["energy_step"], 0.2);

    // A tempo under 1 beat a minute still gives a finite beat length.
    tempo.bpm = 0;
    EXPECT_EQ(StudyTools::describeRhythm(tempo, sound)["beat_length"], 60);
}

}  // namespace
}  // namespace pelmora::testing

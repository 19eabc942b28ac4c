// The reel group's exports in process: a movie and its still per reel, in order, and a
// failed export reported without stopping the ones after it. Reels are cut to 2 s: the nine
// full reels of the group are its own (the process test covers the group's failure path).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QImage>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "appmodel/AppModelFixture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/TitleReels.h"
#include "platform/ScratchFolder.h"
#include "support/CommandOutput.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

// The reel cut to two seconds: its night sky and its title both end at 2 s.
Seed::LabelledReel shortReel(Seed::LabelledReel reel, std::string label) {
    reel.label = std::move(label);
    reel.project.timeline.tracks.edit(
        0, [](Track& t) { t.clips.edit(0, [](Clip& c) { c.duration = 2; }); });
    reel.project.timeline.tracks.edit(
        1, [](Track& t) { t.clips.edit(0, [](Clip& c) { c.duration = 1.85; }); });
    return reel;
}

class ReelGroupTest : public testing::AppModelTest {};

TEST_F(ReelGroupTest, EachReelIsExportedThenShotAndAFailureDoesNotStopTheRest) {
    testing::ScratchFolder scratch;
    const std::filesystem::path out = scratch / "out";
    std::filesystem::create_directories(out / "reel");
    // A stale movie of an earlier run (its signature) is replaced.
    std::ofstream(out / "reel" / "kinetic.mp4", std::ios::binary)
        << std::string("\0\0\0\x14" "ftypisom\0\0\0\0isom", 20) << "a stale file of an earlier run";
    std::ostringstream lines;
    auto session = std::make_shared<ShotSession>(*app, out, lines, clock, true);

    std::vector<Seed::LabelledReel> all = Seed::makeMotionTextReels();
    std::vector<Seed::LabelledReel> reels;
    reels.push_back(shortReel(all[1], "missing/kinetic"));  // its folder does not exist
    reels.push_back(shortReel(all[1], "kinetic"));

    bool done = false;
    startTask<void>(Shots::exportReels(session, std::move(reels)), [&](TaskResult<void> result) {
        EXPECT_FALSE(result.failed());
        done = true;
    });
    ASSERT_TRUE(testing::runEventsUntil([&] { return done; }, std::chrono::seconds(600)));

    std::vector<std::string> printed;
    std::istringstream text(lines.str());
    for (std::string line; std::getline(text, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 3u) << lines.str();
    EXPECT_TRUE(printed[0].starts_with("EXPORT failed missing/kinetic: ")) << printed[0];
    const std::filesystem::path movie = std::filesystem::absolute(out / "reel" / "kinetic.mp4");
    EXPECT_EQ(printed[1], "EXPORT " + movie.string());
    EXPECT_EQ(printed[2], "SHOT " + (out / "reel" / "kinetic.png").string() + " 720x720");

    const auto probe = nlohmann::json::parse(testing::commandOutput(
        "ffprobe -v error -of json -show_entries stream=codec_name,width,height " +
        testing::shellQuoted(movie)));
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][0]["width"], 720);
    EXPECT_EQ(probe["streams"][0]["height"], 720);
    // The still is the movie's frame at 1.6 s.
    const std::filesystem::path frame = scratch / "kinetic-1.6.png";
    testing::commandOutput("ffmpeg -v error -y -ss 1.6 -i " + testing::shellQuoted(movie) +
                           " -frames:v 1 " + testing::shellQuoted(frame));
    const std::string psnr =
        testing::commandOutput("compare -metric PSNR " + testing::shellQuoted(frame) + " " +
                               testing::shellQuoted(out / "reel" / "kinetic.png") + " null: 2>&1");
    EXPECT_GE(std::atof(psnr.c_str()), 30) << psnr;
}

}  // namespace
}  // namespace pelmora

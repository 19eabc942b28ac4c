// The montage-side scene groups' own readings and lines: the behind group's start and file
// readings, the talk group's screenshot folder, and the lines the checks, behind and reel
// exports print.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "automation/BehindGroup.h"
#include "automation/ChecksGroup.h"
#include "automation/DemoFilms.h"
#include "automation/SceneReelExport.h"
#include "automation/TalkGroup.h"
#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

// Stands in for an imported movie: a picture size lets a film be made from it, and the duration
// sets how far in a start may lie.
Asset behindVideo(double duration) {
    Asset asset;
    asset.kind = AssetKind::video;
    asset.pixelWidth = 1280;
    asset.pixelHeight = 720;
    asset.duration = duration;
    return asset;
}

// A start that is no finite number never reaches the clip (a project holding NaN cannot be
// saved); the others are pulled into 0 … duration − 1.
TEST(BehindSceneStart, EveryTextGivesAFiniteStartWithinTheFilm) {
    // `read` is what the text gives before any film is known; the two trims are that start after
    // makeBehindProject has fitted it to a 5 s and a 20 s film.
    struct Case {
        const char* text;
        double read;
        double trimOn5;
        double trimOn20;
    };
    // The reader keeps finite numbers as they are, so -3 and 100 come through whole and only the
    // film pulls them in: 100 becomes 4 on 5 s and 19 on 20 s. Text with anything after the
    // number, such as "2x", counts as no number and reads as 0.
    const Case cases[] = {
        {"abc", 0, 0, 0}, {"-3", -3, 0, 0},   {"100", 100, 4, 19},
        {"nan", 0, 0, 0}, {"inf", 0, 0, 0},   {"2", 2, 2, 2},
        {"2x", 0, 0, 0},  {"", 0, 0, 0},      {"-inf", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const double start = Shots::readBehindStart(c.text);
        EXPECT_EQ(start, c.read) << c.text;
        for (const auto& [duration, trim] : {std::pair{5.0, c.trimOn5}, std::pair{20.0, c.trimOn20}}) {
            const auto film = Seed::makeBehindProject(behindVideo(duration), start, 8, "LISTEN");
            ASSERT_TRUE(film) << c.text;
            const Clip& video = film->project.timeline.tracks[0].clips[0];
            EXPECT_EQ(video.trimIn, trim) << c.text << " on " << duration;
            // The clip takes the 8 s asked for or what is left after the trim, and at least 1 s.
            // Start 2 leaves 3 s of the 5 s film but the full 8 s of the 20 s one; start 100
            // leaves exactly 1 s on both.
            EXPECT_EQ(video.duration, std::max(std::min(8.0, duration - trim), 1.0)) << c.text;
            EXPECT_TRUE(std::isfinite(film->project.timeline.computeDuration()));
        }
    }
    EXPECT_EQ(Shots::readBehindStart(nullptr), 0);
}

// An audio-only movie is a "video" by its extension but has no picture size: no film.
TEST(BehindSceneStart, AVideoWithoutAPictureMakesNoFilm) {
    Asset sound = behindVideo(5);
    // The kind stays video, so the missing picture size alone must cause the refusal.
    sound.pixelWidth = 0;
    sound.pixelHeight = 0;
    EXPECT_FALSE(Seed::makeBehindProject(sound, 0, 8, "LISTEN"));
}

TEST(SceneFileReadings, OnlyRegularFilesAreImportedAndTheTalkFolderGivesItsPngFiles) {
    testing::ScratchFolder scratch;
    const auto folder = scratch / "shots";
    // A folder whose name ends in .png: the extension alone must not get it listed.
    std::filesystem::create_directories(folder / "sub.png");
    for (const char* name : {"x.png", "y.PNG", "z.jpg", ".h.png"})
        std::ofstream(folder / name) << "picture";
    // The target is never written, so the link has the right extension but leads to no regular
    // file.
    std::filesystem::create_symlink(folder / "gone.png", folder / "dangling.png");

    EXPECT_TRUE(Shots::keepRegularFile(nullptr).empty());
    EXPECT_TRUE(Shots::keepRegularFile("").empty());
    EXPECT_TRUE(Shots::keepRegularFile(folder.c_str()).empty());
    EXPECT_TRUE(Shots::keepRegularFile((folder / "missing.png").c_str()).empty());
    const std::string file = (folder / "x.png").string();
    EXPECT_EQ(Shots::keepRegularFile(file.c_str()),
              std::vector<std::filesystem::path>{folder / "x.png"});

    std::vector<std::filesystem::path> shots = Shots::listTalkScreenshots(folder.c_str());
    // Directory iteration has no fixed order, so the list is sorted before comparing. The
    // extension match is case-sensitive, which drops y.PNG, while the hidden .h.png stays.
    std::sort(shots.begin(), shots.end());
    EXPECT_EQ(shots, (std::vector<std::filesystem::path>{folder / ".h.png", folder / "x.png"}));
    EXPECT_TRUE(Shots::listTalkScreenshots("").empty());
    // A path to a file, like a missing folder, gives an empty list rather than an exception.
    EXPECT_TRUE(Shots::listTalkScreenshots(file.c_str()).empty());
    EXPECT_TRUE(Shots::listTalkScreenshots((scratch / "none").c_str()).empty());
}

TEST(SceneLines, ChecksBehindAndReelLinesReadAsTheRunPrintsThem) {
    EXPECT_EQ(Shots::describeChecksSummary(1, 0.44), "PERF checks: 1 findings in 0.4 s");
    EXPECT_EQ(Shots::describeChecksSummary(0, 12), "PERF checks: 0 findings in 12.0 s");
    VideoCheck check;
    check.kind = VideoCheck::Kind::offFrame;
    check.weight = VideoCheck::Weight::fix;
    // Seconds are cut, not rounded: 75.6 prints as 1:15.
    check.time = 75.6;
    check.title = "Text runs off the frame";
    check.detail = "Move it inside";
    EXPECT_EQ(Shots::describeCheckFinding(check),
              "PERF fix 1:15 offFrame: Text runs off the frame | Move it inside");
    // A time before the start prints as 0:00, with no minus sign.
    check.time = -2;
    check.weight = VideoCheck::Weight::look;
    EXPECT_TRUE(Shots::describeCheckFinding(check).starts_with("PERF look 0:00 offFrame: "));

    EXPECT_EQ(Shots::describeBehindPass(2, 88, 2.996, 0),
              "PERF behind, pass 2: 88 frames drawn in 3 s (3.00 s of film), 0 of them looked at");

    // A null exception means the export succeeded, and the line then gives the path and not the
    // reel's name. 12.25 is an exact tie in binary and rounds to the even digit, 12.2.
    EXPECT_EQ(Shots::describeReelExport("blocks", "/out/21f-blocks-reel.mp4", nullptr, 12.25),
              "EXPORT /out/21f-blocks-reel.mp4 12.2s");
    // On failure the reel's name and the exception's message replace the path and the seconds.
    EXPECT_EQ(Shots::describeReelExport("captions", "/out/x.mp4",
                                        std::make_exception_ptr(std::runtime_error("disk full")), 3),
              "EXPORT captions reel failed disk full");
}

}  // namespace
}  // namespace pelmora

// The study on movies made by the ffmpeg tool: hard cuts (checked against ffmpeg's own scene
// detection), a white flash, a fade through black, a turned phone clip, camera moves made with
// ffmpeg's crop and zoom filters, a full-size phone movie with a beat track, broken and
// soundless files; and contact sheets.

#include <gtest/gtest.h>

#include <QColor>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "model/AIError.h"
#include "model/Json.h"
#include "platform/ScratchFolder.h"
#include "study/VideoStudier.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::MediaFixtures;

// Movies made once per test program.
class StudyClips {
public:
    static const std::filesystem::path& get(const std::string& name) {
        static StudyClips clips;
        auto found = clips.made_.find(name);
        if (found == clips.made_.end()) found = clips.made_.emplace(name, clips.make(name)).first;
        return found->second;
    }

private:
    std::filesystem::path make(const std::string& name) {
        const std::filesystem::path out = folder_.path() / name;
        const std::string h264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 ";
        const std::string small = "s=160x90:r=30";
        if (name == "cuts.mp4") {
            // Four pictures of 21 frames each: cuts at frames 21, 42 and 63.
            run("-f lavfi -i smptebars=" + small + ":d=0.7 -f lavfi -i color=c=orange:" + small +
                ":d=0.7 -f lavfi -i rgbtestsrc=" + small + ":d=0.7 -f lavfi -i color=c=0x204080:" +
                small + ":d=0.7 -filter_complex \"[0][1][2][3]concat=n=4:v=1:a=0\"" + h264 +
                quote(out));
        } else if (name == "cuts-faststart.mp4") {
            run("-i " + quote(get("cuts.mp4")) + " -c copy -movflags +faststart " + quote(out));
        } else if (name == "broken.mp4") {
            // The movie's index up front, its pictures cut off part way.
            const auto whole = get("cuts-faststart.mp4");
            const auto size = std::filesystem::file_size(whole);
            std::filesystem::copy_file(whole, out);
            std::filesystem::resize_file(out, size * 6 / 10);
        } else if (name == "flash.mp4") {
            // One white frame between bars and a light grey: the jump into the white frame is
            // the larger one.
            run("-f lavfi -i smptebars=" + small + ":d=0.7 -f lavfi -i color=c=white:" + small +
                ":d=1 -f lavfi -i color=c=0xB0B0B0:" + small +
                ":d=0.7 -filter_complex \"[1]trim=end_frame=1,setpts=PTS-STARTPTS[w];"
                "[0][w][2]concat=n=3:v=1:a=0\"" +
                h264 + quote(out));
        } else if (name == "fade.mp4") {
            // Out of the bars into black for 0.3 s, then into orange.
            run("-f lavfi -i smptebars=" + small + ":d=1 -f lavfi -i color=c=black:" + small +
                ":d=0.3 -f lavfi -i color=c=orange:" + small +
                ":d=1 -filter_complex \"[0][1][2]concat=n=3:v=1:a=0\"" + h264 + quote(out));
        } else if (name == "turned.mp4") {
            // Stored 160 x 90 with its left half black; shown a quarter turn counter-clockwise
            // (as ffmpeg shows it), upright 90 x 160 with its bottom half black.
            const auto stored = folder_.path() / "stored.mp4";
            run("-f lavfi -i color=c=white:" + small +
                ":d=0.5 -vf drawbox=x=0:y=0:w=80:h=90:color=black:t=fill" + h264 +
                quote(stored));
            run("-i " + quote(stored) + " -c copy -metadata:s:v:0 rotate=90 " + quote(out));
        } else if (name == "texture.png") {
            run("-f lavfi -i \"color=c=gray:s=960x540:d=1,format=gray,geq=lum='128+60*sin(X/7)*"
                "cos(Y/9)+40*sin((X+Y)/13)+20*cos(X/3.1)'\" -frames:v 1 " +
                quote(out));
        } else if (name == "pan.mp4" || name == "still.mp4" || name == "shake.mp4") {
            const std::map<std::string, std::string> crops{
                {"pan.mp4", "crop=320:180:x='100+t*60':y=100"},
                {"still.mp4", "crop=320:180:x=300:y=200"},
                {"shake.mp4", "crop=320:180:x='300+5*sin(n*2.1)':y='200+4*cos(n*2.9)'"}};
            run("-loop 1 -framerate 30 -t 2 -i " + quote(get("texture.png")) + " -vf \"" +
                crops.at(name) + "\"" + h264 + quote(out));
        } else if (name == "zoom.mp4") {
            run("-loop 1 -framerate 30 -i " + quote(get("texture.png")) +
                " -vf \"zoompan=z='1+0.004*on':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:"
                "s=320x180:fps=30\" -frames:v 60" +
                h264 + quote(out));
        } else if (name == "beat-1080.mp4") {
            // Full size, as a phone records: two pictures of 1.5 s, the cut on a beat of a
            // click track at 120 BPM.
            const std::string tall = "s=1080x1920:r=30";
            run("-f lavfi -i smptebars=" + tall + ":d=1.5 -f lavfi -i testsrc=" + tall +
                ":d=1.5 -f lavfi -i \"aevalsrc=exprs='if(lt(mod(t,0.5),0.01),0.9,0)':s=44100:d=3\" "
                "-filter_complex \"[0][1]concat=n=2:v=1:a=0[v]\" -map \"[v]\" -map 2:a" +
                h264 + " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:a aac " +
                quote(out));
        } else if (name == "tone.mp4") {
            // Two pictures cut at 1.5 s whose only sound is a steady 440 Hz tone, as AAC.
            run("-f lavfi -i smptebars=" + small + ":d=1.5 -f lavfi -i testsrc=" + small +
                ":d=1.5 -f lavfi -i sine=frequency=440:duration=3 -filter_complex "
                "\"[0][1]concat=n=2:v=1:a=0[v]\" -map \"[v]\" -map 2:a" + h264 + " -c:a aac " +
                quote(out));
        } else {
            ADD_FAILURE() << "no clip " << name;
        }
        return out;
    }

    static std::string quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
    static void run(const std::string& arguments) {
        const std::string command = "timeout 120 ffmpeg -nostdin -v error -y " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    testing::ScratchFolder folder_;
    std::map<std::string, std::filesystem::path> made_;
};

// The study on a worker thread, as every caller runs it, with the progress it reported.
struct Studied {
    std::optional<VideoStudy> study;
    std::string error;
    std::vector<std::string> progress;
};

Studied studyOffMain(const std::filesystem::path& file) {
    Studied result;
    std::thread worker([&] {
        try {
            result.study = VideoStudier::studyFile(
                file, true, true, [&](const std::string& message) { result.progress.push_back(message); });
        } catch (const AIError& e) {
            result.error = e.what();
        }
    });
    worker.join();
    return result;
}

std::vector<std::string> boundaries(const VideoStudy& study) {
    std::vector<std::string> kinds;
    for (const auto& shot : study.shots) kinds.push_back(shot.boundary);
    return kinds;
}

std::vector<double> starts(const VideoStudy& study) {
    std::vector<double> times;
    for (const auto& shot : study.shots) times.push_back(shot.start);
    return times;
}

// The frame times at which ffmpeg's scene filter sees a new scene.
std::vector<double> ffmpegSceneChanges(const std::filesystem::path& movie) {
    const std::string command = "ffmpeg -nostdin -hide_banner -i '" + movie.string() +
                                "' -vf \"select='gt(scene,0.3)',metadata=print\" -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    if (pipe) pclose(pipe);
    std::vector<double> times;
    const std::regex time("pts_time:([0-9.]+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), time);
         it != std::sregex_iterator(); ++it)
        times.push_back(std::stod((*it)[1]));
    return times;
}

TEST(VideoStudyMovies, HardCutsAreFoundOnTheFramesFfmpegFinds) {
    const Studied studied = studyOffMain(StudyClips::get("cuts.mp4"));
    ASSERT_TRUE(studied.study) << studied.error;
    const VideoStudy& study = *studied.study;
    EXPECT_EQ(boundaries(study), (std::vector<std::string>{"start", "cut", "cut", "cut"}));
    EXPECT_EQ(starts(study), (std::vector<double>{0, 0.7, 1.4, 2.1}));
    std::vector<double> peer = ffmpegSceneChanges(StudyClips::get("cuts.mp4"));
    for (double& t : peer) t = roundStudyValue(t);
    const std::vector<double> found = starts(study);
    EXPECT_EQ(peer, (std::vector<double>(found.begin() + 1, found.end())));

    // The record's plain figures: no sound, so no music and no beat offsets.
    EXPECT_EQ(study.source, "cuts.mp4");
    EXPECT_EQ(study.width, 160);
    EXPECT_EQ(study.height, 90);
    EXPECT_EQ(study.fps, 30);
    EXPECT_NEAR(study.duration, 2.8, 0.001);
    EXPECT_EQ(study.shots.back().end, study.duration);
    EXPECT_EQ(study.bpm, 0);
    EXPECT_TRUE(study.beats.empty() && study.energy.empty() && study.flashes.empty());
    EXPECT_TRUE(study.rhythm.accents.empty() && study.rhythm.drops.empty());
    for (const auto& shot : study.shots) EXPECT_FALSE(shot.beatOffset);
    EXPECT_EQ(study.rhythm.summary, "4 shots in 2.8 s (one every 0.70 s)");
    EXPECT_EQ(study.shots[1].colors.front(), "#FE7F00");  // orange
    EXPECT_TRUE(study.texts.empty());
    // No text or element step is installed: neither is reported.
    EXPECT_EQ(studied.progress,
              (std::vector<std::string>{"Reading every frame…", "Finding the cuts…",
                                        "Listening to the music…", "Watching the camera…"}));
}

TEST(VideoStudyMovies, AWhiteFrameIsAFlashAndAFadeThroughBlackAFade) {
    const Studied flash = studyOffMain(StudyClips::get("flash.mp4"));
    ASSERT_TRUE(flash.study) << flash.error;
    EXPECT_EQ(boundaries(*flash.study), (std::vector<std::string>{"start", "flash"}));
    EXPECT_EQ(flash.study->flashes, std::vector<double>{0.7});
    EXPECT_EQ(flash.study->rhythm.summary,
              "2 shots in 1.4 s (one every 0.72 s); 1 white flash between shots");
    // The frame after the white one is never taken for a cut of its own.
    EXPECT_EQ(flash.study->shots[1].start, 0.7);

    const Studied fade = studyOffMain(StudyClips::get("fade.mp4"));
    ASSERT_TRUE(fade.study) << fade.error;
    EXPECT_EQ(boundaries(*fade.study), (std::vector<std::string>{"start", "fade", "fade"}));
    EXPECT_EQ(starts(*fade.study), (std::vector<double>{0, 1, 1.3}));
    EXPECT_EQ(fade.study->shots[1].colors, std::vector<std::string>{"#000000"});
}

TEST(VideoStudyMovies, ATurnedPhoneClipIsStudiedUpright) {
    const auto& movie = StudyClips::get("turned.mp4");
    std::vector<VideoStudier::Frame> frames;
    std::thread worker([&] { frames = VideoStudier::readFrames(movie); });
    worker.join();
    ASSERT_EQ(frames.size(), 15u);
    // The top half of the upright thumbnail is white, the bottom half black, as ffmpeg shows
    // the movie.
    const auto& luma = frames[4].luma;
    EXPECT_GT(luma[2 * VideoStudier::thumbnailColumns + 12], 0.9);
    EXPECT_LT(luma[38 * VideoStudier::thumbnailColumns + 12], 0.1);
    // Motion only on even frames from 2.
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].motion.has_value(), i >= 2 && i % 2 == 0) << i;
    EXPECT_DOUBLE_EQ(frames[1].time, 1.0 / 30);

    const Studied studied = studyOffMain(movie);
    ASSERT_TRUE(studied.study) << studied.error;
    EXPECT_EQ(studied.study->width, 90);
    EXPECT_EQ(studied.study->height, 160);
}

TEST(VideoStudyMovies, CameraMovesMadeWithFfmpegFilters) {
    struct Case {
        const char* movie;
        const char* label;
    };
    for (const Case& c : {Case{"pan.mp4", "pan right"}, Case{"zoom.mp4", "push in"},
                          Case{"still.mp4", "static"}, Case{"shake.mp4", "shake"}}) {
        const Studied studied = studyOffMain(StudyClips::get(c.movie));
        ASSERT_TRUE(studied.study) << c.movie << " " << studied.error;
        ASSERT_EQ(studied.study->shots.size(), 1u) << c.movie;
        const VideoStudy::Shot& shot = studied.study->shots[0];
        EXPECT_EQ(shot.camera, c.label) << c.movie;
        if (std::string(c.movie) == "pan.mp4") {
            // The picture moves 60 of 320 pixels a second to the left: the camera pans right.
            EXPECT_NEAR(shot.pan[0], 60.0 / 320, 0.05);
        } else if (std::string(c.movie) == "zoom.mp4") {
            // Zoomed from 1 to 1 + 0.004 x 58 between the first and last measured frames; the
            // fastest flow sees a little less at the edges, where the picture leaves the frame.
            EXPECT_NEAR(shot.zoom, 1 + 0.004 * 58, 0.1);
        } else if (std::string(c.movie) == "still.mp4") {
            EXPECT_EQ(shot.zoom, 1);
            EXPECT_EQ(shot.pan, (std::array<double, 2>{0, 0}));
        }
    }
}

TEST(VideoStudyMovies, AFullSizePhoneMovieWithABeatTrack) {
    const Studied studied = studyOffMain(StudyClips::get("beat-1080.mp4"));
    ASSERT_TRUE(studied.study) << studied.error;
    const VideoStudy& study = *studied.study;
    EXPECT_EQ(study.width, 1080);
    EXPECT_EQ(study.height, 1920);
    EXPECT_EQ(boundaries(study), (std::vector<std::string>{"start", "cut"}));
    EXPECT_EQ(study.shots[1].start, 1.5);
    EXPECT_NEAR(study.bpm, 120, 2);
    ASSERT_FALSE(study.beats.empty());
    ASSERT_TRUE(study.shots[1].beatOffset);
    EXPECT_LE(std::abs(*study.shots[1].beatOffset), 0.07);
    EXPECT_EQ(study.rhythm.cutsOnBeat, 1);
    EXPECT_EQ(study.energy.size(), 30u);  // one value per 0.1 s of 3 s
    EXPECT_EQ(study.rhythm.shotBeats, (std::map<std::string, std::int64_t>{{"3", 2}}));
    EXPECT_NE(study.rhythm.summary.find(", music at 120 BPM; a shot lasts 3 beats typically; "
                                        "100 % of cuts land on a beat"),
              std::string::npos)
        << study.rhythm.summary;
}

TEST(VideoStudyMovies, ASteadyToneHasNoBeatAndNoTempo) {
    const Studied studied = studyOffMain(StudyClips::get("tone.mp4"));
    ASSERT_TRUE(studied.study) << studied.error;
    const VideoStudy& study = *studied.study;
    // Sound without beats says none: no tempo, no beats, no beat offsets, no BPM in the summary.
    EXPECT_EQ(study.bpm, 0);
    EXPECT_TRUE(study.beats.empty());
    EXPECT_FALSE(study.energy.empty());
    for (const auto& shot : study.shots) EXPECT_FALSE(shot.beatOffset);
    EXPECT_EQ(study.rhythm.summary.find("BPM"), std::string::npos) << study.rhythm.summary;
}

TEST(VideoStudyMovies, TheNominalRateIsASinglePrecisionValueWidened) {
    const Studied studied = studyOffMain(MediaFixtures::get("rate-ntsc.mp4"));
    ASSERT_TRUE(studied.study) << studied.error;
    EXPECT_EQ(studied.study->fps, double(float(30000.0 / 1001)));
    // 30000/1001 as a single-precision value, widened and written unrounded.
    const std::string text = json::dump(Json(*studied.study));
    EXPECT_NE(text.find("\"fps\":29.970029830932617"), std::string::npos) << text;
}

TEST(VideoStudyMovies, FailuresSayWhyAndLeaveNothing) {
    // Sound alone: no picture, and nothing reported before the failure.
    const Studied sound = studyOffMain(MediaFixtures::get("tone.wav"));
    EXPECT_EQ(sound.error, "This file has no picture.");
    EXPECT_TRUE(sound.progress.empty());
    EXPECT_FALSE(sound.study);

    // A movie whose pictures stop part way fails with the reader's reason.
    const Studied broken = studyOffMain(StudyClips::get("broken.mp4"));
    EXPECT_FALSE(broken.study);
    EXPECT_FALSE(broken.error.empty());
    EXPECT_NE(broken.error, "This file has no picture.");
    EXPECT_EQ(broken.progress.size(), 1u);

    const Studied missing = studyOffMain("/nonexistent/movie.mp4");
    EXPECT_EQ(missing.error, "Couldn't read the video.");
    testing::ScratchFolder scratch;
    const auto text = scratch.path() / "notes.mp4";
    std::ofstream(text) << "not a movie";
    EXPECT_EQ(studyOffMain(text).error, "Couldn't read the video.");
}

TEST(VideoStudyMovies, NeverOnTheMainThread) {
    EXPECT_THROW(VideoStudier::studyFile(StudyClips::get("cuts.mp4"), false, false, {}),
                 std::logic_error);
}

// --- contact sheets ------------------------------------------------------------------------

// How many pixels of the label band of cell (column, row) are of the marked (reddish) and the
// plain (yellowish) label colour.
std::pair<int, int> labelInk(const QImage& sheet, int cellWidth, int cellHeight, int column, int row) {
    int red = 0, yellow = 0;
    const int top = (cellHeight + 20) * row + cellHeight;
    for (int y = top; y < top + 20; ++y)
        for (int x = cellWidth * column; x < cellWidth * (column + 1); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 140 && c.blue() > 60) ++red;
            if (c.red() > 180 && c.green() > 160 && c.blue() < 110) ++yellow;
        }
    return {red, yellow};
}

double meanLevel(const QImage& sheet, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            sum += c.red() + c.green() + c.blue();
        }
    return sum / (3.0 * area.width() * area.height());
}

TEST(VideoStudyContactSheets, CellsLabelsMarksAndBlackCells) {
    const auto& movie = StudyClips::get("cuts.mp4");
    const std::vector<double> cuts{0.6};
    // 0, 0.25, 0.5, 0.75 (to 1.00005 still gives four), in four columns of ten asked.
    const std::optional<QImage> sheet =
        VideoStudier::grabFrames(movie, 10, cuts, 0, 1.00005, 0.25, 220);
    ASSERT_TRUE(sheet);
    const int cellHeight = 124;  // 220 x 90 / 160
    EXPECT_EQ(sheet->size(), QSize(880, cellHeight + 20));
    for (int column = 0; column < 4; ++column) {
        const auto [red, yellow] = labelInk(*sheet, 220, cellHeight, column, 0);
        // A cut 0.1 from 0.5 marks it; 0.15 from 0.75 does not.
        if (column == 2) {
            EXPECT_GT(red, 20) << column;
            EXPECT_EQ(yellow, 0) << column;
        } else {
            EXPECT_GT(yellow, 20) << column;
            EXPECT_EQ(red, 0) << column;
        }
    }
    // The picture of the smpte bars fills the cell; the band under it is black but for ink.
    EXPECT_GT(meanLevel(*sheet, QRect(20, 20, 180, 40)), 60);

    // 2.5, 3 and 3.5 of a 2.8 s movie: the later two cells stay black, their labels drawn.
    const std::optional<QImage> late = VideoStudier::grabFrames(movie, 6, {}, 2.5, 4, 0.5, 160);
    ASSERT_TRUE(late);
    const int lateHeight = 90;
    EXPECT_EQ(late->size(), QSize(480, lateHeight + 20));
    EXPECT_GT(meanLevel(*late, QRect(10, 10, 140, 70)), 30);
    EXPECT_LT(meanLevel(*late, QRect(170, 10, 140, 70)), 1);
    EXPECT_GT(labelInk(*late, 160, lateHeight, 2, 0).second, 20);

    // Rows: 61 times are cut to 60, in six columns.
    const std::optional<QImage> many = VideoStudier::grabFrames(movie, 6, {}, 0, 2.8, 2.8 / 61, 40);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->height(), (23 + 20) * 10);
    // No time, or a first frame that can't be grabbed: no sheet.
    EXPECT_FALSE(VideoStudier::grabFrames(movie, 6, {}, 1, 1, 0.5, 220));
    EXPECT_FALSE(VideoStudier::grabFrames(movie, 6, {}, 5, 8, 0.5, 220));
    EXPECT_FALSE(VideoStudier::grabFrames(MediaFixtures::get("tone.wav"), 6, {}, 0, 1, 0.5, 220));
}

}  // namespace
}  // namespace pelmora

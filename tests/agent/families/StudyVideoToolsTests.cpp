// study_video and video_frames without an open project, as every caller calls them, on movies
// made by the ffmpeg tool: the study's JSON, its cache and progress lines, the failures that
// cache nothing, and contact sheets decoded back from their JPEG bytes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/families/LayerToolFixture.h"
#include "agent/families/StudyCache.h"
#include "agent/families/StudyTools.h"
#include "model/Json.h"
#include "platform/ScratchFolder.h"
#include "support/MediaFixtures.h"
#include "support/SubjectPictures.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// Three pictures of one second each at 160 x 90 over a click track at 120 BPM, made once per
// test program and copied under each name a test asks for (the study cache is keyed by path).
fs::path referenceMovie(const std::string& name) {
    static ScratchFolder folder;
    static const fs::path made = [] {
        const fs::path out = folder.path() / "made.mp4";
        const std::string small = "s=160x90:r=30:d=1";
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i smptebars=" + small +
            " -f lavfi -i color=c=orange:" + small + " -f lavfi -i rgbtestsrc=" + small +
            " -f lavfi -i \"aevalsrc=exprs='if(lt(mod(t,0.5),0.01),0.9,0)':s=44100:d=3\" "
            "-filter_complex \"[0][1][2]concat=n=3:v=1:a=0[v]\" -map \"[v]\" -map 3:a "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
            out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }();
    const fs::path copy = folder.path() / name;
    if (!fs::exists(copy)) fs::copy_file(made, copy);
    return copy;
}

class StudyVideoToolTest : public LayerToolTest {
protected:
    QImage sheetOf(const ToolResult& result) {
        EXPECT_FALSE(result.isError) << result.text;
        EXPECT_EQ(result.image.mediaType, "image/jpeg");
        const QImage picture = QImage::fromData(
            QByteArray::fromRawData(result.image.bytes.data(), qsizetype(result.image.bytes.size())),
            "JPEG");
        EXPECT_FALSE(picture.isNull());
        return picture;
    }
    // The run itself, past the table's check of required arguments.
    ToolResult runVideoFrames(Json arguments) {
        ToolResult result;
        auto outcome = runTask(StudyTools::videoFrames(std::move(arguments)));
        if (outcome.failed()) {
            result.isError = true;
            result.text = AgentTools::describeFailure(outcome.error());
            return result;
        }
        result.image = std::get<ToolOutput::Image>(outcome.get().value);
        return result;
    }
};

// Pixels of the reddish (marked) label ink in the label band of one cell.
int markedInk(const QImage& sheet, int cellWidth, int cellHeight, int column) {
    int count = 0;
    for (int y = cellHeight; y < cellHeight + 20; ++y)
        for (int x = cellWidth * column; x < cellWidth * (column + 1); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 140 && c.blue() > 50) ++count;
        }
    return count;
}

TEST_F(StudyVideoToolTest, StudiesOnceAndAnswersTheSameJson) {
    ASSERT_FALSE(app->getEditor());
    const fs::path movie = referenceMovie("Reference.mp4");
    ::testing::internal::CaptureStdout();
    const ToolResult first = call("study_video", {{"path", movie.string()}});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(first.isError) << first.text;
    for (const char* line : {"s: Reading every frame…\n", "s: Finding the cuts…\n",
                             "s: Listening to the music…\n", "s: Watching the camera…\n",
                             "STUDY done in "})
        EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_EQ(printed.rfind("STUDY 0.", 0), 0u) << printed;

    const Json answer = json::parse(first.text);
    EXPECT_EQ(answer["source"], "Reference.mp4");
    ASSERT_EQ(answer["shots"].size(), 3u);
    EXPECT_EQ(answer["shots"][1]["start"], 1);
    EXPECT_EQ(answer["shots"][2]["boundary"], "cut");
    // Every fifth loudness value of the 30 cached.
    EXPECT_EQ(answer["energy"].size(), 6u);
    ASSERT_TRUE(StudyTools::studyCache().contains(movie.string()));
    EXPECT_EQ(StudyTools::studyCache().at(movie.string()).study.energy.size(), 30u);
    EXPECT_EQ(answer["energy"][1], StudyTools::studyCache().at(movie.string()).study.energy[5]);
    // Keys in sorted order, as written.
    EXPECT_LT(first.text.find("\"beats\""), first.text.find("\"bpm\""));

    ::testing::internal::CaptureStdout();
    const ToolResult again = call("study_video", {{"path", movie.string()}, {"read_text", false}});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(again.text, first.text);
}

// A title over a thing that stands out, two seconds long: the study holds the title with its
// times and the thing's box, and the cache keeps both.
TEST_F(StudyVideoToolTest, TheTextOnScreenAndTheElementsAreStudiedAndKept) {
    ScratchFolder scratch;
    // The thing apart from the title's line, which the engine would read as a sign otherwise.
    QImage still = makeDiscsPicture(640, 360, {{520, 100, 55}});
    {
        QPainter painter(&still);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        QFont font("Liberation Sans");
        font.setBold(true);
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(QPoint(30, 290), "BIG NEWS");
    }
    const fs::path png = scratch.path() / "still.png";
    ASSERT_TRUE(still.save(QString::fromStdString(png.string())));
    const fs::path movie = scratch.path() / "Titled.mp4";
    const std::string command = "timeout 120 ffmpeg -nostdin -v error -y -loop 1 -framerate 8 -t 2 -i '" +
                                png.string() + "' -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
                                movie.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // A study made without the text and the elements first: it answers none of either, and is
    // no answer when they are asked for later.
    ::testing::internal::CaptureStdout();
    const ToolResult bare =
        call("study_video", {{"path", movie.string()}, {"read_text", false}, {"elements", false}});
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Reading the text"), std::string::npos);
    ASSERT_FALSE(bare.isError) << bare.text;
    EXPECT_TRUE(json::parse(bare.text)["texts"].empty());

    ::testing::internal::CaptureStdout();
    const ToolResult studied = call("study_video", {{"path", movie.string()}});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(studied.isError) << studied.text;
    EXPECT_LT(printed.find("s: Separating what stands out…\n"),
              printed.find("s: Reading the text on screen…\n"));
    EXPECT_NE(printed.find("s: Reading the text on screen…\n"), std::string::npos) << printed;

    const Json answer = json::parse(studied.text);
    ASSERT_EQ(answer["texts"].size(), 1u) << answer["texts"].dump();
    const Json& title = answer["texts"][0];
    EXPECT_EQ(title["text"], "BIG NEWS");
    EXPECT_EQ(title["start"], 0);
    EXPECT_EQ(title["end"], 2);
    EXPECT_EQ(title["entrance"], "cut");
    EXPECT_LT(title["box"][0].get<double>(), 0.1);
    ASSERT_EQ(answer["shots"].size(), 1u);
    // A box around the disc's centre (520, 100 of 640 x 360).
    bool found = false;
    for (const Json& box : answer["shots"][0]["elements"]) {
        const double x = box[0], y = box[1], w = box[2], h = box[3];
        found = found || (x < 0.8125 && x + w > 0.8125 && y < 0.278 && y + h > 0.278);
    }
    EXPECT_TRUE(found) << answer["shots"][0]["elements"].dump();

    const VideoStudy& kept = StudyTools::studyCache().at(movie.string()).study;
    EXPECT_EQ(Json(kept.texts), answer["texts"]);
    EXPECT_EQ(Json(kept.shots[0].elements), answer["shots"][0]["elements"]);
    // The fuller study took the bare one's place and answers every later ask.
    for (const bool readText : {true, false}) {
        ::testing::internal::CaptureStdout();
        const ToolResult again =
            call("study_video", {{"path", movie.string()}, {"read_text", readText}});
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(again.text, studied.text);
    }
}

TEST_F(StudyVideoToolTest, FailuresCacheNothing) {
    ScratchFolder scratch;
    const fs::path fifo = scratch.path() / "pipe.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        Json arguments;
        std::string message;
    };
    const fs::path truncated = scratch.path() / "Broken.mp4";
    {
        const fs::path whole = scratch.path() / "Whole.mp4";
        const std::string command = "ffmpeg -nostdin -v error -y -i '" +
                                    referenceMovie("ForBroken.mp4").string() +
                                    "' -c copy -movflags +faststart '" + whole.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        fs::copy_file(whole, truncated);
        fs::resize_file(truncated, fs::file_size(whole) * 6 / 10);
    }
    const std::vector<Case> cases{
        {{{"path", fifo.string()}}, "No file at " + fifo.string()},
        {{{"path", scratch.path().string()}}, "No file at " + scratch.path().string()},
        {{{"path", "/dev/zero"}}, "No file at /dev/zero"},
        {{{"path", MediaFixtures::get("tone.wav").string()}}, "This file has no picture."},
        {Json::object(), "Give a path to a file or an asset_id from list_media."},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        const ToolResult result = call("study_video", c.arguments);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.text, c.message);
        EXPECT_EQ(printed, "") << c.message;
    }
    const ToolResult broken = call("study_video", {{"path", truncated.string()}});
    EXPECT_TRUE(broken.isError);
    EXPECT_FALSE(broken.text.empty());
    EXPECT_FALSE(StudyTools::studyCache().contains(truncated.string()));
    EXPECT_FALSE(StudyTools::studyCache().contains(MediaFixtures::get("tone.wav").string()));
}

TEST_F(StudyVideoToolTest, ContactSheetsWithDefaultsColumnsAndCutMarks) {
    const fs::path movie = referenceMovie("Sheets.mp4");
    // 0 to 3 every 0.5: six frames in one row of cells 220 wide (124 + 20 tall).
    const QImage six = sheetOf(call("video_frames", {{"path", movie.string()}, {"start", 0}, {"end", 3}}));
    EXPECT_EQ(six.size(), QSize(1320, 144));
    // Without "end" the run covers 3 s; the table itself asks for it.
    EXPECT_EQ(sheetOf(runVideoFrames({{"path", movie.string()}})).size(), QSize(1320, 144));
    const ToolResult refused = call("video_frames", {{"path", movie.string()}, {"start", 0}});
    EXPECT_EQ(refused.text, "video_frames: missing end.");
    // Columns 0: one column of 220; 12: ten columns of 160 (90 + 20 tall), two rows.
    EXPECT_EQ(sheetOf(call("video_frames", {{"path", movie.string()}, {"start", 0}, {"end", 1},
                                            {"columns", 0}})).size(),
              QSize(220, 144 * 2));
    EXPECT_EQ(sheetOf(call("video_frames", {{"path", movie.string()}, {"start", 0}, {"end", 3},
                                            {"step", 0.25}, {"columns", 12}})).size(),
              QSize(1600, 110 * 2));

    // Cut marks only from a study of the same path: the frame at 1 s is marked afterwards.
    EXPECT_EQ(markedInk(six, 220, 124, 2), 0);
    ASSERT_FALSE(call("study_video", {{"path", movie.string()}, {"read_text", false},
                                      {"elements", false}}).isError);
    const QImage marked = sheetOf(call("video_frames", {{"path", movie.string()}, {"start", 0}, {"end", 3}}));
    EXPECT_GT(markedInk(marked, 220, 124, 2), 20);
    EXPECT_GT(markedInk(marked, 220, 124, 4), 20);
    EXPECT_EQ(markedInk(marked, 220, 124, 1), 0);

    // A stretch that starts past the end draws nothing.
    const ToolResult past = call("video_frames", {{"path", movie.string()}, {"start", 9}, {"end", 10}});
    EXPECT_TRUE(past.isError);
    EXPECT_EQ(past.text, "Couldn't draw that.");
}

}  // namespace
}  // namespace pelmora::testing

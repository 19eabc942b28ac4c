// The real pelmora running the blocks group off screen (`--shot <dir> --offscreen --only blocks`)
// in a scratch home: the sheets, grids and captures in order at their sizes, and the reel read
// back by ffprobe, its frame at 1 s set beside stills of the reel drawn here with and without
// the "Tova Lind" strap (the strap is taken out before the export). The pictures are kept in
// build/ui-shots/shot-run/blocks/.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>
#include <nlohmann/json.hpp>

#include "appmodel/AppModelFixture.h"
#include "automation/DemoFilms.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorBlocks.h"
#include "support/BuildPaths.h"
#include "support/CommandOutput.h"
#include "support/ShotRunProcess.h"
#include "video/CompositionStills.h"

namespace pelmora {
namespace {

// Mean difference per channel of `picture` from `other` over the points of `where`.
double meanDifferenceOver(const QImage& picture, const QImage& other, const std::vector<QPoint>& where) {
    if (where.empty()) return 0;
    double total = 0;
    for (const QPoint& point : where) {
        const QColor a = picture.pixelColor(point);
        const QColor b = other.pixelColor(point);
        total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
    return total / (3.0 * static_cast<double>(where.size()));
}

// The points where the two pictures (of one size) plainly differ.
std::vector<QPoint> plainlyDifferentPoints(const QImage& a, const QImage& b) {
    std::vector<QPoint> points;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 90)
                points.emplace_back(x, y);
        }
    return points;
}

class BlocksGroupProcess : public testing::AppModelTest {};

TEST_F(BlocksGroupProcess, SheetsCapturesAndTheReelExportedWithoutTheStrap) {
    const testing::ScratchFolder child;
    const std::filesystem::path out = child / "out";
    // The 55 s reel's first 2 s exported under the sanitizers at 360 lines, where its time goes by
    // its frames and pixels (the scene's own export is the whole reel at 720p).
    const testing::ChildRunOutput run = testing::runShotGroups(
        child, out, "blocks", {{"PELMORA_SHOT_REEL_SIDE", "360"}, {"PELMORA_SHOT_REEL_SPAN", "2"}},
        std::chrono::seconds(1500));
    const std::vector<testing::ShotLine> shots = testing::keepShots(run, "blocks");
    ASSERT_TRUE(run.ended) << "no end within the limit";
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "DONE");

    const std::vector<std::pair<std::string, QSize>> expected = {
        {"21-blocks-names", {3440, 2300}},
        {"21-blocks-social", {3440, 690}},
        {"21-blocks-numbers", {3440, 460}},
        {"21a-blocks-placed-landscape", {1980, 688}},
        {"21b-blocks-placed-portrait", {1818, 798}},
        {"21c-blocks-panel", {600, 1520}},
        {"21d-blocks-inspector", {600, 1240}},
        {"21e-blocks-timeline", {1480, 920}},
    };
    ASSERT_EQ(shots.size(), expected.size()) << run.errors;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shots[i].name, expected[i].first);
        EXPECT_EQ(shots[i].printed, expected[i].second) << shots[i].name;
        EXPECT_EQ(QImage(QString::fromStdString(shots[i].file.string())).size(), expected[i].second)
            << shots[i].name;
    }

    // "EXPORT <path> <seconds>s": the reel's length after the undo, one decimal.
    const std::filesystem::path movie = out / "21f-blocks-reel.mp4";
    const std::vector<std::string> exported = run.startingWith("EXPORT " + movie.string() + " ");
    ASSERT_EQ(exported.size(), 1u) << run.errors;
    const std::string seconds = exported[0].substr(("EXPORT " + movie.string() + " ").size());
    ASSERT_TRUE(seconds.ends_with("s")) << exported[0];
    const double length = std::stod(seconds.substr(0, seconds.size() - 1));
    const Project reel = Seed::makeBlocksReelProject(1920, 1080);
    EXPECT_NEAR(length, reel.timeline.computeDuration(), 0.05);
    const nlohmann::json probed = nlohmann::json::parse(testing::commandOutput(
        "ffprobe -v error -of json -show_entries stream=codec_type,width,height:format=duration " +
        testing::shellQuoted(movie)));
    bool video = false;
    for (const auto& stream : probed["streams"])
        if (stream["codec_type"] == "video") {
            video = true;
            EXPECT_EQ(stream["width"], 640);
            EXPECT_EQ(stream["height"], 360);
        }
    EXPECT_TRUE(video) << probed.dump();
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 2, 0.1);

    // The movie's frame at 1 s against the reel drawn here at 1 s, with and without the strap
    // the group added (the same kind, texts and start), where the two stills differ.
    const std::filesystem::path frameFile = child / "frame-1s.png";
    testing::commandOutput("ffmpeg -v error -y -ss 1 -i " + testing::shellQuoted(movie) +
                           " -frames:v 1 " + testing::shellQuoted(frameFile) + " 2>&1");
    const QImage frame = QImage(QString::fromStdString(frameFile.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.size(), QSize(640, 360));
    app->openEditor(reel);
    const std::shared_ptr<ProjectEditor> editor = app->shareEditor();
    ASSERT_NE(editor, nullptr);
    const std::optional<QImage> without = CompositionBuilder::grabFrameNow(editor->getProject(), 1.0, 640);
    ProjectEditorBlocks::addBlock(
        *editor, BlockKind::cleanBar,
        {{BlockField::name, "Tova Lind"}, {BlockField::role, "Host \u00B7 Neuroscientist"}}, 0.5,
        std::nullopt, {});
    const std::optional<QImage> with = CompositionBuilder::grabFrameNow(editor->getProject(), 1.0, 640);
    ASSERT_TRUE(without && with);
    const QImage plain = without->convertToFormat(QImage::Format_RGB32);
    const QImage strapped = with->convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), frame.size());
    const std::vector<QPoint> strap = plainlyDifferentPoints(plain, strapped);
    ASSERT_GT(strap.size(), 500u) << "the strap shows at 1 s";
    const double fromPlain = meanDifferenceOver(frame, plain, strap);
    const double fromStrapped = meanDifferenceOver(frame, strapped, strap);
    EXPECT_LT(fromPlain, fromStrapped);
    EXPECT_LT(fromPlain, 20.0) << "the frame is the reel without the strap";
    std::error_code ignored;
    std::filesystem::copy_file(frameFile, std::filesystem::path(pelmora::testing::uiShotsFolder()) / "shot-run" / "blocks" / "reel-frame-1s.png",
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

}  // namespace
}  // namespace pelmora

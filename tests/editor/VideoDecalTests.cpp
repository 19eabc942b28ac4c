// The video decal in the editor: a three-shot 1080 x 1920 H.264 video made by the ffmpeg tool
// (flat discs over plain colours, a title) cut into library pictures in shot and element
// order with their names, origin and tags; the nesting, size and coverage filters on cut-outs
// of known boxes; a cut that can't be stored keeps its number; a video without a file changes
// nothing; the timing line; and an editor closed before the rebuild.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <QFont>
#include <QPainter>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditorDecal.h"
#include "editor/VideoDecal.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "study/VideoStudier.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using VideoStudier::CutOut;
namespace fs = std::filesystem;

// Tests for cutting a video's flat elements into library pictures, run on a movie that is drawn
// and encoded here, so the position, size and colour of its discs are known numbers. The study is
// written by hand to fit that movie, which leaves the analysis out of the test. Two tests call the
// filter and naming functions directly on synthetic rasters; the others open a project in the
// fixture and either hand cuts to the storing step or start the whole task and pump the event loop
// until its callback has delivered a result. The checks then compare the returned records with the
// library, the editor's history and the project.
struct Disc {
    int cx, cy, radius;
    QColor colour;
};

// One shot's picture: a plain colour, flat discs and maybe a title.
QImage shotPicture(QColor background, const std::vector<Disc>& discs, const QString& title = {}) {
    QImage picture(1080, 1920, QImage::Format_RGB32);
    picture.fill(background);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Disc& disc : discs) {
        painter.setBrush(disc.colour);
        // This overload takes the centre and the two radii, so a disc spans twice its radius:
        // {540, 900, 160} covers x 380 to 700 and y 740 to 1060.
        painter.drawEllipse(QPoint(disc.cx, disc.cy), disc.radius, disc.radius);
    }
    if (!title.isEmpty()) {
        QFont font("Liberation Sans");
        font.setPixelSize(70);
        font.setBold(true);
        painter.setFont(font);
        // Text is drawn with the pen, which was switched off for the discs; without this line the
        // title would be missing from the picture.
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 1650, 1080, 120), Qt::AlignCenter, title);
    }
    return picture;
}

// The three shots of one second each, made once per test program: two discs over a light grey
// with a title, one disc over a light beige, three discs over a light blue; a tone under them.
class DecalMovie {
public:
    // The first call draws the stills and runs ffmpeg; later calls return the same path. Tests
    // that never ask for the file don't pay for the encoding.
    static const fs::path& file() { return shared().movie_; }

private:
    static DecalMovie& shared() {
        static DecalMovie movie;
        return movie;
    }
    DecalMovie() {
        // Strong, dark hues set far apart, against the pale backgrounds below.
        const QColor red = QColor::fromHsv(0, 230, 220), green = QColor::fromHsv(137, 230, 220),
                     purple = QColor::fromHsv(274, 230, 220);
        // The discs of a shot don't touch, and even the smallest is well above the area limit of
        // 0.01: radius 120 gives a box of 240 x 240 in 1080 x 1920, about 0.028 of the frame.
        const std::vector<QImage> shots{
            shotPicture(QColor(205, 205, 200), {{300, 600, 150, red}, {780, 1100, 130, green}},
                        "BIG NEWS"),
            shotPicture(QColor(225, 215, 195), {{540, 900, 160, purple}}),
            shotPicture(QColor(200, 210, 225),
                        {{270, 500, 140, red}, {800, 900, 130, green}, {400, 1400, 120, purple}}),
        };
        std::string inputs, streams;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            const fs::path still = folder_.path() / ("shot" + std::to_string(i) + ".png");
            EXPECT_TRUE(shots[i].save(QString::fromStdString(still.string()), "PNG"));
            // These are input options, so they have to stand before the -i they belong to: they
            // loop a single still into one second at 30 frames a second.
            inputs += "-loop 1 -framerate 30 -t 1 -i '" + still.string() + "' ";
            // Collects the video inputs for the concat filter, here "[0:v][1:v][2:v]".
            streams += "[" + std::to_string(i) + ":v]";
        }
        // The stills are inputs 0 to 2, which makes the tone input 3, hence "-map 3:a". Another
        // number of shots would need n=3, the tone's duration and that index changed together. The
        // timeout ends an ffmpeg that hangs, so the test program can't wait forever.
        const std::string command =
            "timeout 180 ffmpeg -nostdin -v error -y " + inputs +
            "-f lavfi -i sine=frequency=440:duration=3 -filter_complex \"" + streams +
            "concat=n=3:v=1:a=0,format=yuv420p[v]\" -map \"[v]\" -map 3:a -c:v libx264 "
            "-preset ultrafast -c:a aac -shortest '" + movie_.string() + "'";
        // A fatal assertion can't be used in a constructor, so the failure is recorded with the
        // whole command and the tests run on.
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }
    // Declared before the movie's path, which is initialised from it; members are initialised in
    // the order of their declaration.
    testing::ScratchFolder folder_;
    fs::path movie_ = folder_.path() / "Reference.mp4";
};

// The study of the movie as the studier would write its shots and title.
VideoStudy movieStudy() {
    VideoStudy study;
    study.duration = 3;
    for (int i = 0; i < 3; ++i) {
        VideoStudy::Shot shot;
        shot.index = i;
        // Shot i lasts from second i to second i + 1, as long as its still in the encoded movie.
        shot.start = i;
        shot.end = i + 1;
        shot.boundary = i == 0 ? "start" : "cut";
        shot.camera = "static";
        study.shots.push_back(shot);
    }
    // The title's box in fractions of the frame: y 0.87 of 1920 is about 1670, inside the band
    // from 1650 to 1770 where the first shot's title is drawn.
    study.texts.push_back({"BIG NEWS", 0, 1, {0.3, 0.87, 0.4, 0.03}, 0.03, "cut"});
    return study;
}

// A picture of the size, opaque over the left `opaque` share of its width.
QImage partlyOpaque(int width, int height, double opaque) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the part that isn't painted has to be cleared or
    // its alpha would be random.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // A share of 0.5 at a width of 96 fills 48 columns; a share of 0 draws nothing.
    painter.fillRect(QRectF(0, 0, width * opaque, height), Qt::red);
    return picture;
}

// The box is independent of the raster's 96 x 96 pixels, so a case can set the area in the frame
// and the opaque share separately.
CutOut cutOut(std::array<double, 4> box, double opaque = 0.5) {
    return CutOut{partlyOpaque(96, 96, opaque), box};
}

// Reduces the cut-outs to their boxes, which identify them in the table below; the order is kept,
// so a comparison checks it too.
std::vector<std::array<double, 4>> boxesOf(const std::vector<CutOut>& kept) {
    std::vector<std::array<double, 4>> boxes;
    for (const CutOut& cut : kept) boxes.push_back(cut.box);
    return boxes;
}

// Runs the filters on a table of small cases, most of them on either side of one limit, and
// compares the kept boxes and their order exactly.
TEST(VideoDecalFilters, NestingSizeCoverageAndCount) {
    using Boxes = std::vector<std::array<double, 4>>;
    // Boxes are x, y, width and height in fractions of the frame. "both" runs from x 0.1 to 0.8
    // and so encloses left and right. outer has an area of 0.25: about 4 % more than nearlyOuter
    // (0.24), but far more than inner (0.09). The limits are met exactly, since a product with 1
    // or 0.5 adds no rounding: exact is 0.6 and tiny is 0.01, while small is 0.0105.
    const std::array<double, 4> left{0.1, 0.1, 0.2, 0.2}, right{0.6, 0.1, 0.2, 0.2},
        both{0.1, 0.1, 0.7, 0.2}, outer{0, 0, 0.5, 0.5}, inner{0.1, 0.1, 0.3, 0.3},
        nearlyOuter{0, 0, 0.5, 0.48}, large{0, 0, 1, 0.61}, exact{0, 0, 1, 0.6},
        tiny{0, 0, 0.5, 0.02}, small{0.5, 0.5, 0.5, 0.021};
    struct Case {
        const char* name;
        std::vector<CutOut> elements;
        int most;
        Boxes kept;
    };
    const std::vector<Case> cases{
        {"the union of two instances goes", {cutOut(both), cutOut(left), cutOut(right)}, 4, {left, right}},
        {"an outer box more than 5 % larger goes", {cutOut(outer), cutOut(inner)}, 4, {inner}},
        {"an outer box at most 5 % larger stays", {cutOut(outer), cutOut(nearlyOuter)}, 4,
         {outer, nearlyOuter}},
        {"0.6 of the frame is kept without the coverage test", {cutOut(exact, 1)}, 4, {exact}},
        {"0.61 covering its raster goes", {cutOut(large, 1)}, 4, {}},
        {"0.61 covering half its raster stays", {cutOut(large, 0.5)}, 4, {large}},
        {"an area of 0.01 goes, above it stays", {cutOut(small), cutOut(tiny)}, 4, {small}},
        {"the first ones only", {cutOut(left), cutOut(right), cutOut(small)}, 2, {left, right}},
        {"a negative count takes none", {cutOut(left)}, -1, {}},
        {"one element skips the nesting filter", {cutOut(both)}, 2, {both}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into a failure message, as the expectation's line is the same for
        // the whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boxesOf(VideoDecal::keepElements(c.elements, c.most)), c.kept);
    }
}

TEST(VideoDecalFilters, CoverageOfTheAlphaRaster) {
    EXPECT_DOUBLE_EQ(VideoDecal::maskCoverage(partlyOpaque(200, 100, 1)), 1);
    EXPECT_DOUBLE_EQ(VideoDecal::maskCoverage(partlyOpaque(200, 100, 0)), 0);
    // The tolerance of 1/48 equals 10 of the 480 columns, so the coverage needn't be exact to the
    // pixel.
    EXPECT_NEAR(VideoDecal::maskCoverage(partlyOpaque(480, 100, 0.5)), 0.5, 1.0 / 48);
    // A null image has no pixels to divide by; the result has to be 0, not NaN.
    EXPECT_DOUBLE_EQ(VideoDecal::maskCoverage(QImage()), 0);
    // 2.25 is exact in binary and so a true tie, which goes to the even digit: 2.2, not 2.3.
    EXPECT_EQ(VideoDecal::formatDecalTime(2.25), "DECAL done in 2.2 s");
    // The shot is passed counted from 0 and shown from 1, while the element is already counted
    // from 1: 4 and 3 give "Shot 5" and "element 3".
    EXPECT_EQ(VideoDecal::elementName(4, 3), "Shot 5 \u00B7 element 3");
}

class VideoDecalTest : public EditorTest {
protected:
    Asset importMovie() {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({DecalMovie::file()}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        // After a failed import the expectation above has reported it; an empty asset is returned
        // because front() of an empty vector is undefined.
        return assets.empty() ? Asset{} : assets.front();
    }

    // Runs the task from start to end as a blocking call: the callback stores the outcome while
    // the event loop is pumped here. Lines of progress are collected if the caller passes a
    // vector; otherwise the report stays an empty function.
    VideoDecal::Result decal(const Asset& video, const VideoStudy& study, int perShot,
                             bool rebuild, std::vector<std::string>* progress = nullptr) {
        std::optional<TaskResult<VideoDecal::Result>> outcome;
        DecalProgress report;
        if (progress) report = [progress](const std::string& line) { progress->push_back(line); };
        startTask<VideoDecal::Result>(
            decalVideo(*app->getEditor(), video, study, perShot, rebuild, true, report),
            [&](TaskResult<VideoDecal::Result> result) { outcome = std::move(result); });
        EXPECT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }));
        return outcome->get();
    }

    // The library's pictures tagged "decal", in the order they were stored, so that they can be
    // compared with the result's records index by index.
    std::vector<Asset> decalAssets() {
        std::vector<Asset> found;
        for (const Asset& asset : app->getLibrary().assets())
            if (std::find(asset.tags.begin(), asset.tags.end(), "decal") != asset.tags.end())
                found.push_back(asset);
        std::reverse(found.begin(), found.end());  // the library lists the newest first
        return found;
    }
};

TEST_F(VideoDecalTest, EveryShotsElementsIntoTheLibraryInOrder) {
    open(testing::makeMontageProject());
    const Asset video = importMovie();
    std::vector<std::string> progress;
    ::testing::internal::CaptureStderr();
    const VideoDecal::Result result = decal(video, movieStudy(), 2, false, &progress);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Capturing swallows the output, so it is written out again for the test's log.
    std::cerr << errors;

    EXPECT_EQ(progress, std::vector<std::string>{"Cutting out the elements of 3 shots\u2026"});
    // Anchored to a whole line, since other messages may stand before or after it on the error
    // stream.
    EXPECT_TRUE(std::regex_search(errors, std::regex("(^|\n)DECAL done in \\d+\\.\\d s\n")))
        << errors;
    EXPECT_EQ(result.shots, 3);
    EXPECT_EQ(result.texts, 1);
    EXPECT_EQ(result.duration, 3);

    // Each shot's elements in order, numbered from 1 in their shot: as many as the shot's
    // frame gives (the first shot's two discs at least, their union dropped).
    std::vector<std::string> expected;
    std::vector<std::size_t> counts;
    // The expected names come from cutting the same shots again with the same limit of 2, so the
    // test doesn't fix how many elements the later shots give; it relies on the same frame giving
    // the same cut-outs.
    for (const VideoStudy::Shot& shot : movieStudy().shots) {
        counts.push_back(VideoDecal::cutOutShot(shot, DecalMovie::file(), 2).size());
        for (std::size_t k = 1; k <= counts.back(); ++k)
            expected.push_back(VideoDecal::elementName(shot.index, k));
    }
    EXPECT_EQ(counts[0], 2u);
    EXPECT_GE(counts[1], 1u);
    EXPECT_GE(counts[2], 1u);
    const std::vector<Asset> assets = decalAssets();
    // Fatal, because the loop below reads both lists with one index.
    ASSERT_EQ(assets.size(), result.records.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const Asset& asset = assets[i];
        const VideoDecal::Record& record = result.records[i];
        names.push_back(asset.name);
        EXPECT_EQ(asset.id, record.assetID);
        EXPECT_EQ(asset.kind, AssetKind::image);
        EXPECT_EQ(asset.origin, AssetOrigin::edited("decal"));
        // Tags count shots from 1 while the record counts from 0: a record of shot 0 is tagged
        // "shot-1".
        EXPECT_EQ(asset.tags, (std::vector<std::string>{"decal", "shot-" + std::to_string(record.shot + 1),
                                                        video.name}));
        EXPECT_TRUE(asset.hasAlpha);
        EXPECT_TRUE(asset.fileName.ends_with(".png")) << asset.fileName;
        const double area = record.box[2] * record.box[3];
        EXPECT_GT(area, 0.01);
        EXPECT_LE(area, 0.6);
    }
    EXPECT_EQ(names, expected);
    // The purple disc of the second shot, in its place.
    const auto second = std::find_if(result.records.begin(), result.records.end(),
                                     [](const VideoDecal::Record& r) { return r.shot == 1; });
    ASSERT_NE(second, result.records.end());
    const auto& [x, y, w, h] = second->box;
    // The disc was drawn at (540, 900) with radius 160, so its centre is at 0.5 and 900 / 1920 =
    // 0.469, and its width is 320 / 1080 = 0.296. The margins leave some 20 to 40 pixels for the
    // edge of the cut-out.
    EXPECT_NEAR(x + w / 2, 0.5, 0.02);
    EXPECT_NEAR(y + h / 2, 900.0 / 1920, 0.02);
    EXPECT_NEAR(w, 320.0 / 1080, 0.03);
    // Without a rebuild, the project is left as it was.
    EXPECT_TRUE(app->getEditor()->getHistory().applied.empty());

    // One element a shot: the largest of each.
    const VideoDecal::Result one = decal(video, movieStudy(), 1, true);
    ASSERT_EQ(one.records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(one.records[i].shot, std::int64_t(i));
    EXPECT_EQ(one.texts, 1);
    // One entry in the history: the rebuild reaches the project as a single edit.
    EXPECT_EQ(app->getEditor()->getHistory().applied, std::vector<std::string>{"Decal the video"});
}

// Calls the storing step directly with a store function that makes the second of four writes fail,
// to check that later elements don't move up into the missing number.
TEST_F(VideoDecalTest, ACutThatCantBeStoredKeepsItsNumber) {
    open(testing::makeMontageProject());
    MediaLibrary& library = app->getLibrary();
    const fs::path media = MediaLibrary::storageRoot() / "Media";
    const fs::path aside = MediaLibrary::storageRoot() / "Media.aside";
    int calls = 0;
    const VideoDecal::StoreCut store = [&](const VideoDecal::Cut& cut, std::string name,
                                           std::vector<std::string> tags) {
        // The second write finds a file where the media folder was.
        const bool broken = ++calls == 2;
        // A plain file in place of the media folder makes the library's own write fail, so its
        // real error path is used rather than a made-up empty result.
        if (broken) {
            fs::rename(media, aside);
            std::ofstream(media) << "not a folder";
        }
        std::optional<Asset> asset = library.addData(cut.png, AssetKind::image, std::move(name),
                                                     "png", AssetOrigin::edited("decal"), std::move(tags));
        // Put back before the next call, so that the later cuts succeed. The file has to go first,
        // because a folder can't be renamed onto a file.
        if (broken) {
            fs::remove(media);
            fs::rename(aside, media);
        }
        return asset;
    };
    // Not a decodable picture: storing is expected to take the bytes as they are.
    const std::string png = "\x89PNG";
    // One inner list per shot. The empty second list checks that a shot without elements is passed
    // over and the third one is still named "Shot 3".
    const std::vector<std::vector<VideoDecal::Cut>> cuts{
        {{0, png, {0, 0, 0.2, 0.2}}, {0, png, {0.3, 0, 0.2, 0.2}}, {0, png, {0.6, 0, 0.2, 0.2}}},
        {},
        {{2, png, {0, 0, 0.5, 0.5}}},
    };
    const std::vector<VideoDecal::Record> records = VideoDecal::storeCuts(cuts, "Reference", store);
    ASSERT_EQ(records.size(), 3u);
    // The failed cut leaves no record, so the third cut, with x 0.6, comes second.
    EXPECT_EQ(records[1].box, (std::array<double, 4>{0.6, 0, 0.2, 0.2}));
    std::vector<std::string> names;
    for (const VideoDecal::Record& record : records)
        names.push_back(library.findAsset(record.assetID)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Shot 1 \u00B7 element 1", "Shot 1 \u00B7 element 3",
                                               "Shot 3 \u00B7 element 1"}));
    EXPECT_EQ(library.findAsset(records[2].assetID)->tags,
              (std::vector<std::string>{"decal", "shot-3", "Reference"}));
}

TEST_F(VideoDecalTest, AVideoWithoutAFileChangesNothing) {
    ProjectEditor& editor = open(testing::makeMontageProject());
    const Project before = editor.getProject();
    const std::size_t assets = app->getLibrary().assets().size();
    std::vector<std::string> progress;
    ::testing::internal::CaptureStderr();
    // A rebuild is asked for, so an unchanged project can't be put down to the flag. The text
    // count and duration are expected as 0 although the study holds one title and 3 seconds.
    const VideoDecal::Result result =
        decal(testing::makeAsset(AssetKind::video, "Gone", 1080, 1920, 3), movieStudy(), 2, true,
              &progress);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.shots, 0);
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(result.texts, 0);
    EXPECT_EQ(result.duration, 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(errors.find("DECAL"), std::string::npos);
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(editor.getHistory().applied.empty());
    EXPECT_EQ(app->getLibrary().assets().size(), assets);
}

TEST_F(VideoDecalTest, AnEditorClosedBeforeTheRebuildKeepsItsProject) {
    const Project project = testing::makeMontageProject();
    open(project);
    const Asset video = importMovie();
    // Shared ownership keeps the editor alive after the app closes it; the task was given a
    // reference to it, and the checks below read its history and project.
    const std::shared_ptr<ProjectEditor> closed = app->shareEditor();
    std::optional<TaskResult<VideoDecal::Result>> outcome;
    startTask<VideoDecal::Result>(decalVideo(*closed, video, movieStudy(), 1, true, true),
                                  [&](TaskResult<VideoDecal::Result> result) { outcome = std::move(result); });
    // Closed before this test pumps the event loop, so the result arrives with the editor already
    // closed.
    app->closeEditor();
    ASSERT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }));
    const VideoDecal::Result result = outcome->get();
    // The cuts are still stored, one for each of the three shots; what the closed editor skips is
    // the rebuild.
    EXPECT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.texts, 1);  // the study's, with no rebuild
    EXPECT_EQ(decalAssets().size(), result.records.size());
    EXPECT_TRUE(closed->getHistory().applied.empty());
    EXPECT_EQ(closed->getProject().timeline, project.timeline);
    // Lets pending work finish before the project is read back, so that a late write of a changed
    // timeline would be seen.
    testing::drainBackgroundWork();
    const std::optional<Project> saved = app->getProjects().load(project.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->timeline, project.timeline);
}

}  // namespace
}  // namespace pelmora

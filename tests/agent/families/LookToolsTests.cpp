// video_frame and view_asset without an open project, as every caller calls them: movies made
// by the ffmpeg tool, pictures made here, answers decoded back from their JPEG bytes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agent/families/LayerToolFixture.h"
#include "agent/families/StudyMedia.h"
#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "support/PixelProbes.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// 2 s at 10 frames a second, 1440 x 810, a key frame every 5 frames; frame k is filled with
// red 20 + 10 k, green 200 - 8 k, blue 60. Made once per test program.
const fs::path& colouredMovie() {
    static ScratchFolder folder;
    static const fs::path movie = [] {
        const fs::path out = folder.path() / "Coloured.mp4";
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=64x36:r=10:d=2 "
            "-vf \"format=rgb24,geq=r='20+N*10':g='200-N*8':b='60',"
            "scale=1440:810:flags=neighbor,format=yuv420p\" -c:v libx264 -preset ultrafast "
            "-x264-params keyint=5:min-keyint=5:scenecut=0 '" +
            out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }();
    return movie;
}

// The frame of the coloured movie that a picture shows, from its red at the centre (its green
// must agree).
int frameShown(const QImage& picture) {
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    const int frame = static_cast<int>(std::lround((centre.red() - 20) / 10.0));
    EXPECT_NEAR(centre.green(), 200 - 8 * frame, 6) << "frame " << frame;
    EXPECT_NEAR(centre.blue(), 60, 6);
    return frame;
}

class LookToolTest : public LayerToolTest {
protected:
    // The answer's JPEG, decoded.
    QImage pictureOf(const ToolResult& result) {
        EXPECT_FALSE(result.isError) << result.text;
        EXPECT_EQ(result.image.mediaType, "image/jpeg");
        const QImage picture = QImage::fromData(
            QByteArray::fromRawData(result.image.bytes.data(), qsizetype(result.image.bytes.size())),
            "JPEG");
        EXPECT_FALSE(picture.isNull());
        return picture;
    }
    Uuid importMovie() {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({colouredMovie()}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Uuid() : assets.front().id;
    }
    Uuid addJPEG(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, "Photo", "jpg", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
};

// --- video_frame -------------------------------------------------------------------------

TEST_F(LookToolTest, VideoFrameShowsExactlyTheFrameOnScreenLarge) {
    ASSERT_FALSE(app->getEditor());  // no project is needed
    const std::string path = colouredMovie().string();
    // Key frames at 0, 0.5, 1 and 1.5 s: these times lie between them, some just before the
    // next frame, which a nearby grab would show instead.
    const std::vector<std::pair<double, int>> cases{{0.75, 7}, {0.79, 7}, {1.21, 12}, {1.99, 19},
                                                    {0, 0},    {-3, 0}};
    for (const auto& [time, frame] : cases) {
        const QImage picture = pictureOf(call("video_frame", {{"path", path}, {"time", time}}));
        EXPECT_EQ(picture.size(), QSize(1080, 608)) << time;
        EXPECT_EQ(frameShown(picture), frame) << time;
    }
    // A time that is not a number is refused; without one, the first
    // frame.
    EXPECT_EQ(call("video_frame", {{"path", path}, {"time", std::numeric_limits<double>::quiet_NaN()}})
                  .text,
              "video_frame: time must be a finite number, not NaN.");
    const QImage first = pictureOf(call("video_frame", {{"path", path}, {"time", 0}}));
    EXPECT_EQ(frameShown(first), 0);
}

TEST_F(LookToolTest, VideoFrameSizeIsHeldWithinBoundsAndNeverEnlarges) {
    const std::string path = colouredMovie().string();
    const std::vector<std::pair<Json, QSize>> cases{
        {100, {100, 56}},        {0, {16, 9}},          {-50, {16, 9}},
        {5000, {1440, 810}},     {int64_t(1) << 50, {1440, 810}},
        {1080.0, {1080, 608}},   {99.5, {1080, 608}}};
    for (const auto& [size, expected] : cases) {
        const QImage picture =
            pictureOf(call("video_frame", {{"path", path}, {"time", 1}, {"size", size}}));
        EXPECT_EQ(picture.size(), expected) << size;
    }
    // A size that is no number is refused.
    EXPECT_EQ(call("video_frame", {{"path", path}, {"time", 1}, {"size", "large"}}).text,
              "video_frame: size must be a whole number, not \"large\".");
}

TEST_F(LookToolTest, VideoFrameFailsWhereNoFrameIsDrawn) {
    ScratchFolder folder;
    const fs::path picture = folder.path() / "Still.png";
    QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(picture.string()));
    const std::vector<Json> cases{
        {{"path", colouredMovie().string()}, {"time", 2.5}},
        {{"path", colouredMovie().string()}, {"time", 86000}},
        {{"path", picture.string()}, {"time", 0}}};
    for (const Json& arguments : cases) {
        const ToolResult result = call("video_frame", arguments);
        EXPECT_TRUE(result.isError) << arguments;
        EXPECT_EQ(result.text, "Couldn't draw that.") << arguments;
    }
}

TEST_F(LookToolTest, ThePathWinsAndMustBeARegularFile) {
    ScratchFolder folder;
    const fs::path fifo = folder.path() / "pipe.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string asset = importMovie().toString();
    const std::string missing = (folder.path() / "missing.mp4").string();
    struct Case {
        Json arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        // A missing path fails even beside a valid asset.
        {{{"path", missing}, {"asset_id", asset}, {"time", 0}}, "No file at " + missing},
        // Folders, pipes and devices are no files and are never opened.
        {{{"path", folder.path().string()}, {"time", 0}}, "No file at " + folder.path().string()},
        {{{"path", fifo.string()}, {"time", 0}}, "No file at " + fifo.string()},
        {{{"path", "/dev/zero"}, {"time", 0}}, "No file at /dev/zero"},
        // A relative path is taken from the current folder.
        {{{"path", "missing-here.mp4"}, {"time", 0}},
         "No file at " + (fs::current_path() / "missing-here.mp4").string()},
        // Without a path: the asset, else the request for one.
        {{{"time", 0}}, "Give a path to a file or an asset_id from list_media."},
        {{{"path", 3}, {"asset_id", "nope"}, {"time", 0}},
         "video_frame: path must be a text, not 3."},
        {{{"asset_id", "nope"}, {"time", 0}},
         "Give a path to a file or an asset_id from list_media."},
        {{{"asset_id", Uuid::random().toString()}, {"time", 0}},
         "Give a path to a file or an asset_id from list_media."}};
    for (const Case& c : cases) {
        const ToolResult result = call("video_frame", c.arguments);
        EXPECT_TRUE(result.isError) << c.arguments;
        EXPECT_EQ(result.text, c.message) << c.arguments;
    }
    // An empty path gives way to the asset.
    const QImage picture =
        pictureOf(call("video_frame", {{"path", ""}, {"asset_id", asset}, {"time", 0.5}}));
    EXPECT_EQ(frameShown(picture), 5);
}

TEST_F(LookToolTest, ATildeReachesTheHomeFolder) {
    ScratchFolder home;
    fs::copy_file(colouredMovie(), home.path() / "Clip.mp4");
    const char* saved = std::getenv("HOME");
    const std::string previous = saved ? saved : "";
    ::setenv("HOME", home.path().c_str(), 1);
    const ToolResult found = call("video_frame", {{"path", "~/Clip.mp4"}, {"time", 1.05}});
    const ToolResult missing = call("video_frame", {{"path", "~/Other.mp4"}, {"time", 0}});
    if (saved) ::setenv("HOME", previous.c_str(), 1); else ::unsetenv("HOME");
    EXPECT_EQ(frameShown(pictureOf(found)), 10);
    EXPECT_EQ(missing.text, "No file at " + (home.path() / "Other.mp4").string());
}

// --- view_asset --------------------------------------------------------------------------

TEST_F(LookToolTest, TransparencyShowsOverTheCheckerboard) {
    struct Case {
        QSize size;
        int cell;
    };
    // From 192 pixels on the shorter side a cell is a 24th of it; below, 8 pixels.
    for (const Case c : {Case{{240, 300}, 10}, Case{{480, 200}, 8}, Case{{150, 100}, 8}}) {
        // The left half clear, the right half opaque blue.
        QImage cutOut(c.size, QImage::Format_ARGB32);
        cutOut.fill(Qt::transparent);
        for (int y = 0; y < cutOut.height(); ++y)
            for (int x = cutOut.width() / 2; x < cutOut.width(); ++x)
                cutOut.setPixelColor(x, y, QColor(0, 0, 255));
        const QImage shown = pictureOf(call("view_asset", {{"asset_id", addPicture(cutOut).toString()}}));
        ASSERT_EQ(shown.size(), c.size);
        const int half = c.cell / 2;
        // Two neighbouring cells under clear pixels, both ways, and the next row.
        const Rgba8 even{158, 158, 158, 255}, odd{209, 209, 209, 255};
        EXPECT_TRUE(near(probe(shown, half, half), even, 4)) << c.size.width();
        EXPECT_TRUE(near(probe(shown, c.cell + half, half), odd, 4)) << c.size.width();
        EXPECT_TRUE(near(probe(shown, half, c.cell + half), odd, 4)) << c.size.width();
        EXPECT_TRUE(near(probe(shown, c.cell + half, c.cell + half), even, 4)) << c.size.width();
        EXPECT_TRUE(near(probe(shown, 2 * c.cell + half, half), even, 4)) << c.size.width();
        // The opaque half as it is.
        EXPECT_TRUE(near(probe(shown, c.size.width() * 3 / 4, c.size.height() / 2), {0, 0, 255, 255}, 8));
    }
}

TEST_F(LookToolTest, AnOpaquePhotoIsShownUnchanged) {
    QImage photo(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 199, 90));
    const Uuid id = addJPEG(photo);
    const QImage shown = pictureOf(call("view_asset", {{"asset_id", id.toString()}}));
    ASSERT_EQ(shown.size(), photo.size());
    long long difference = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const QColor a = photo.pixelColor(x, y), b = shown.pixelColor(x, y);
            difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                          std::abs(a.blue() - b.blue());
        }
    EXPECT_LT(double(difference) / (3.0 * photo.width() * photo.height()), 2.0);

    // A large picture is brought within 900 pixels.
    QImage large(1800, 1200, QImage::Format_RGB32);
    large.fill(QColor(200, 40, 40));
    const QImage fitted = pictureOf(call("view_asset", {{"asset_id", addJPEG(large).toString()}}));
    EXPECT_EQ(fitted.size(), QSize(900, 600));
}

TEST_F(LookToolTest, AVideoAssetShowsItsFrameAtTheTime) {
    const std::string id = importMovie().toString();
    for (const auto& [time, frame] : std::vector<std::pair<Json, int>>{
             {0.77, 7}, {1.5, 15}, {-2, 0}}) {
        const QImage shown = pictureOf(call("view_asset", {{"asset_id", id}, {"time", time}}));
        EXPECT_EQ(shown.size(), QSize(900, 506)) << time;
        EXPECT_EQ(frameShown(shown), frame) << time;
    }
    // A time that is no number is refused; without one, the first frame.
    EXPECT_EQ(call("view_asset", {{"asset_id", id}, {"time", "soon"}}).text,
              "view_asset: time must be a number, not \"soon\".");
    EXPECT_EQ(frameShown(pictureOf(call("view_asset", {{"asset_id", id}}))), 0);
    const ToolResult past = call("view_asset", {{"asset_id", id}, {"time", 3}});
    EXPECT_EQ(past.text, "Couldn't draw that.");
}

TEST_F(LookToolTest, AnUnknownAssetIsRefused) {
    EXPECT_EQ(call("view_asset", {{"asset_id", 7}}).text, "view_asset: asset_id must be a text, not 7.");
    for (const Json& id : {Json(Uuid::random().toString()), Json("nope")}) {
        const ToolResult result = call("view_asset", {{"asset_id", id}});
        EXPECT_TRUE(result.isError) << id;
        EXPECT_EQ(result.text, "unknown asset_id") << id;
    }
}

// --- the shared operations ---------------------------------------------------------------

TEST(StudyMedia, FlatteningLeavesPicturesWithoutAlphaAlone) {
    QImage opaque(30, 20, QImage::Format_RGB32);
    opaque.fill(QColor(10, 20, 30));
    EXPECT_EQ(StudyTools::flattenOnCheckerboard(opaque), opaque);
    EXPECT_TRUE(StudyTools::flattenOnCheckerboard(QImage()).isNull());

    // Half-clear red over the board: the grey shows through by half.
    QImage glass(16, 16, QImage::Format_ARGB32);
    glass.fill(QColor(255, 0, 0, 128));
    const QImage flat = StudyTools::flattenOnCheckerboard(glass);
    EXPECT_FALSE(flat.hasAlphaChannel());
    EXPECT_TRUE(near(probe(flat, 2, 2), {206, 79, 79, 255}, 2));
    EXPECT_TRUE(near(probe(flat, 10, 2), {232, 104, 104, 255}, 2));
}

TEST(StudyMedia, AMissingPictureCannotBeDrawn) {
    for (const std::optional<QImage>& picture : {std::optional<QImage>(), std::optional<QImage>(QImage())}) {
        try {
            StudyTools::imageOutput(picture, 0.8);
            ADD_FAILURE() << "no failure";
        } catch (const AIError& error) {
            EXPECT_STREQ(error.what(), "Couldn't draw that.");
        }
    }
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const ToolOutput output = StudyTools::imageOutput(red, 0.8);
    const auto& image = std::get<ToolOutput::Image>(output.value);
    EXPECT_EQ(image.mediaType, "image/jpeg");
    EXPECT_EQ(image.bytes.substr(0, 2), "\xff\xd8");
}

}  // namespace
}  // namespace pelmora::testing

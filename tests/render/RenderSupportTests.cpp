/*
 * Exercises picture loading, video frame grabs, rendering to bitmaps, encoding and cache purging
 * on real files, many of them made on the spot with ffmpeg. mediaFolder, movie and runFfmpeg
 * prepare the input, and frameIndex reads back from a grab which frame it shows. The asset tests
 * put a file into the media folder, register it with AssetFiles and then load it by identifier.
 * That folder, the registry and the picture cache are shared by the whole process, so those tests
 * empty the cache and replace the registry before they start.
 */
#include "render/AssetImageCache.h"
#include "render/BitmapRender.h"
#include "render/ImageEncoders.h"
#include "render/RenderContext.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImageReader>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/ScratchFolder.h"
#include "platform/core/CachePurges.h"
#include "platform/core/DataFolder.h"
#include "platform/imaging/ImageRenderer.h"
#include "storage/AssetFiles.h"
#include "support/MediaFixtures.h"
#include "support/PictureFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The data folder of this test program, fixed on first use like the application's.
const fs::path& mediaFolder() {
    // Both statics last until the program ends, so every test sees the same folder. The variable
    // has to be set before the first call of fixedDataFolder, which settles the path; a test that
    // needs the media folder must therefore come through here before anything else asks for it.
    static ScratchFolder folder;
    static const fs::path media = [] {
        ::setenv("PELMORA_HOME", (folder / "Pelmora").c_str(), 1);
        const fs::path path = fixedDataFolder() / "Media";
        fs::create_directories(path);
        return path;
    }();
    return media;
}

// A run that exceeds 60 seconds is ended by timeout with a non-zero status and so fails like any
// other error. The assertion returns from this function only; the caller goes on.
void runFfmpeg(const std::string& arguments) {
    const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The command passes through a shell, where single quotes keep spaces and special signs in a path
// literal.
std::string quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Movies made once per test program:
// - "indexed.mp4": 2 s of 64 x 48 at 10 frames per second, H.264; frame n is a flat grey whose
//   level tells n (studio-range luma 16 + 10 n);
// - "turned.mp4": a test pattern with a quarter turn in its display matrix.
const fs::path& movie(const std::string& name) {
    static ScratchFolder folder;
    static std::map<std::string, fs::path> made;
    // Entries of a std::map stay where they are when others are added, so the references handed
    // out earlier remain valid.
    if (auto found = made.find(name); found != made.end()) return found->second;
    const fs::path out = folder / name;
    if (name == "indexed.mp4") {
        runFfmpeg(
            "-f lavfi -i color=c=black:s=64x48:r=10:d=2 -vf \"geq=lum='16+N*10':cb=128:cr=128\""
            " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 5 " +
            quote(out));
    } else if (name == "turned.mp4") {
        const fs::path plain = folder / "plain.mp4";
        runFfmpeg(
            "-f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v libx264 -preset ultrafast"
            " -pix_fmt yuv444p " +
            quote(plain));
        // The streams are copied without encoding again: the stored picture stays 64 x 48 and just
        // the rotation is added, for the reader to apply.
        runFfmpeg("-i " + quote(plain) + " -c copy -metadata:s:v:0 rotate=90 " + quote(out));
    }
    return made.emplace(name, out).first->second;
}

// The frame index that a grab of "indexed.mp4" shows.
int frameIndex(const QImage& frame) {
    // Studio-range luma spans 219 levels and is stretched to 255, so one frame step of 10 becomes
    // about 11.64. Frame 10 has luma 116 and shows as about 116; 116 / 11.64 = 9.96 rounds to 10.
    // Rounding absorbs errors of up to almost 6 levels from encoding.
    const double level = qRed(frame.pixel(frame.width() / 2, frame.height() / 2));
    return static_cast<int>(std::lround(level / (10 * 255.0 / 219)));
}

TEST(RenderSupportTest, SizeBuckets) {
    struct Case {
        double size;
        int bucket;
    };
    // Sizes go up to the next bucket: 128 stays, 129 becomes 256 and 1025 becomes 1536. Zero and
    // negative sizes take the smallest bucket, and anything above 8192 the largest. NaN compares
    // false with every number, so it has a row of its own; it is expected to end up at 12000 like
    // infinity.
    for (const Case c :
         {Case{100, 128}, Case{0, 128}, Case{-5, 128}, Case{128, 128}, Case{129, 256},
          Case{1000, 1024}, Case{1025, 1536}, Case{8192, 8192}, Case{8193, 12000},
          Case{20000, 12000}, Case{INFINITY, 12000}, Case{std::nan(""), 12000}}) {
        EXPECT_EQ(imageSizeBucket(c.size), c.bucket) << c.size;
    }
}

TEST(RenderSupportTest, ImageFilesLoadUprightAndNeverEnlarged) {
    ScratchFolder folder;
    const fs::path wide = testing::writePng(folder / "wide.png", 400, 200, false);
    struct Case {
        double size;
        QSize expected;
    };
    // The size bounds the longer side, so 100 turns 400 x 200 into 100 x 50. Requests below 16 are
    // raised to 16, hence 16 x 8 for 5, and NaN gives that minimum too, unlike in imageSizeBucket.
    for (const Case c : {Case{100, {100, 50}}, Case{5, {16, 8}}, Case{1000, {400, 200}},
                         Case{std::nan(""), {16, 8}}}) {
        const std::optional<QImage> image = loadImageFile(wide, c.size);
        ASSERT_TRUE(image) << c.size;
        EXPECT_EQ(image->size(), c.expected) << c.size;
    }
    // Stored 60 x 30 and turned a quarter by its EXIF orientation: shown 30 x 60.
    const fs::path turned = testing::writeJpeg(folder / "turned.jpg", 60, 30, 6);
    EXPECT_EQ(loadImageFile(turned, 1000)->size(), QSize(30, 60));

    // An SVG in capitals goes through the vector path; without a size it is 512 x 512, fitted
    // (and so enlarged) into the square.
    const fs::path svg = folder.write(
        "shape.SVG",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="red"/></svg>)");
    const std::optional<QImage> drawn = loadImageFile(svg, 1024);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), QSize(1024, 1024));
    EXPECT_EQ(QColor(drawn->pixel(512, 512)), QColor(Qt::red));

    // A file that doesn't exist and one that can't be decoded both give an empty result, with no
    // exception.
    EXPECT_FALSE(loadImageFile(folder / "missing.png", 100));
    EXPECT_FALSE(loadImageFile(folder.write("junk.png", "not a picture"), 100));
}

TEST(RenderSupportTest, AssetPicturesShareOneEntryPerBucketAndFailuresAreNotCached) {
    const fs::path media = mediaFolder();
    // The counts below are exact, so entries left by other tests have to go first.
    assetImageCache().removeAll();
    Asset picture = Asset::make(AssetKind::image, "Picture", "picture.png");
    testing::writePng(media / "picture.png", 3000, 1500, false);
    Asset late = Asset::make(AssetKind::image, "Late", "late.png");
    Asset clip = Asset::make(AssetKind::video, "Clip", "clip.mp4");
    // The media folder outlives a single test, so a copy from an earlier run in the same process
    // may already be there.
    fs::copy_file(movie("indexed.mp4"), media / "clip.mp4", fs::copy_options::overwrite_existing);
    AssetFiles::shared().replace({picture, late, clip});

    // 900 and 1000 both fall into the 1024 bucket, and 3000 x 1500 fitted into it gives 1024 x
    // 512.
    const std::optional<QImage> at900 = loadAssetImage(picture.id, 900);
    const std::optional<QImage> at1000 = loadAssetImage(picture.id, 1000);
    ASSERT_TRUE(at900 && at1000);
    EXPECT_EQ(at900->size(), QSize(1024, 512));
    // Copies of a QImage share their cache key while a second decoding would get a new one, so
    // equal keys show that the second request was served from the first.
    EXPECT_EQ(at900->cacheKey(), at1000->cacheKey());  // one decoded picture
    EXPECT_EQ(assetImageCache().count(), 1u);
    EXPECT_TRUE(assetImageCache().contains(picture.id.toString() + "-1024"));
    // An entry costs its bytes in memory, stride times rows: at four bytes a pixel, 4096 * 512 =
    // 2,097,152.
    EXPECT_EQ(assetImageCache().totalCost(), std::size_t(at900->bytesPerLine()) * 512);

    // A file that is missing now is tried again later.
    EXPECT_FALSE(loadAssetImage(late.id, 100));
    // The file appears between two equal requests. Had the first failure been stored, the second
    // would still come back empty.
    testing::writePng(media / "late.png", 20, 10, false);
    EXPECT_TRUE(loadAssetImage(late.id, 100));

    // A video asset gives its first frame within the bucket (128 here), never enlarged.
    const std::optional<QImage> frame = loadAssetImage(clip.id, 10);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(64, 48));
    EXPECT_TRUE(assetImageCache().contains(clip.id.toString() + "-128"));
    EXPECT_EQ(frameIndex(*frame), 0);

    // An identifier that is not registered gives no picture.
    EXPECT_FALSE(loadAssetImage(Uuid::random(), 100));

    // The cache empties through its purge slot.
    CachePurges::shared().run(CacheSlot::assetImages, PurgeLevel::critical);
    EXPECT_EQ(assetImageCache().count(), 0u);
}

TEST(RenderSupportTest, VideoFramesByTime) {
    const fs::path clip = movie("indexed.mp4");
    struct Case {
        double seconds;
        std::optional<int> index;
    };
    // At 10 frames per second, 0.95 s lies halfway between frames 9 and 10 and gives the later
    // one. Negative times give the first frame, 1.9 s is the last of the 20, and a time past the
    // end or one that is not finite gives none.
    for (const Case c :
         {Case{0, 0}, Case{1, 10}, Case{0.95, 10}, Case{-3, 0}, Case{1.9, 19},
          Case{5, std::nullopt}, Case{std::nan(""), std::nullopt}, Case{INFINITY, std::nullopt}}) {
        const std::optional<QImage> frame = grabVideoFrame(clip, c.seconds, 1000);
        // Checked before the index is read: once both sides agree, a frame implies that the case
        // has an index.
        ASSERT_EQ(frame.has_value(), c.index.has_value()) << c.seconds;
        if (frame) {
            EXPECT_EQ(frameIndex(*frame), *c.index) << c.seconds;
            EXPECT_EQ(frame->size(), QSize(64, 48));  // never enlarged
        }
    }
    const std::optional<QImage> small = grabVideoFrame(clip, 0, 32);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(32, 24));

    // A turned clip comes upright, as ffmpeg itself shows it.
    const fs::path turned = movie("turned.mp4");
    ScratchFolder folder;
    // ffmpeg applies the display matrix by itself when it decodes, so its PNG serves as the
    // upright reference.
    runFfmpeg("-i " + quote(turned) + " -frames:v 1 " + quote(folder / "peer.png"));
    const QImage peer(QString::fromStdString((folder / "peer.png").string()));
    const std::optional<QImage> ours = grabVideoFrame(turned, 0, 1000);
    ASSERT_TRUE(ours);
    ASSERT_EQ(ours->size(), QSize(48, 64));
    // The loop below reads both pictures at the same coordinates, so equal sizes are a
    // precondition.
    ASSERT_EQ(peer.size(), ours->size());
    double difference = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x) {
            const QRgb a = ours->pixel(x, y), b = peer.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
        }
    // The mean difference per channel over 9216 values; some slack is needed because two decoding
    // paths may convert colours a little differently. The pixels matter because a turn the wrong
    // way would also measure 48 x 64.
    EXPECT_LT(difference / (48 * 64 * 3), 12);

    // Damaged files give none.
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // ffmpeg writes the index of an mp4 at its end unless told otherwise, so the first third has
    // picture data but no index to find it by.
    const fs::path cut = folder.write("cut.mp4", bytes.substr(0, bytes.size() / 3));
    EXPECT_FALSE(grabVideoFrame(cut, 0, 100));
    EXPECT_FALSE(grabVideoFrame(folder.write("junk.mp4", "not a movie at all"), 0, 100));
}

TEST(RenderSupportTest, RenderingToBitmaps) {
    const Image red = Image::constant({1, 0, 0, 1});
    struct Case {
        std::optional<ImageRect> rect;
        std::optional<QSize> size;
    };
    // The limit applies to the pixels covered, not to the rectangle's width: 0.5 to 19999.5
    // touches 20000 columns and is refused, while 0 to 19999 passes. Likewise x from 0.25 to 3.25
    // and y from 0.5 to 2.5 touch 4 x 3 pixels. Empty, NaN and infinite rectangles give nothing,
    // and neither does leaving the rectangle out here, as a constant image has no finite extent.
    for (const Case& c :
         {Case{std::nullopt, std::nullopt}, Case{ImageRect::make(0.5, 0, 19999, 10), std::nullopt},
          Case{ImageRect::make(0, 0, 19999, 10), QSize(19999, 10)},
          Case{ImageRect::make(0, 0, 10, 20000), std::nullopt},
          Case{ImageRect::make(0.25, 0.5, 3, 2), QSize(4, 3)},
          Case{ImageRect::make(0, 0, 0, 10), std::nullopt},
          Case{ImageRect::make(std::nan(""), 0, 10, 10), std::nullopt},
          Case{ImageRect::make(0, 0, INFINITY, 10), std::nullopt},
          Case{ImageRect::infinite(), std::nullopt}}) {
        const std::optional<QImage> bitmap = renderCGImage(red, c.rect);
        ASSERT_EQ(bitmap.has_value(), c.size.has_value());
        if (bitmap) {
            EXPECT_EQ(bitmap->size(), *c.size);
            EXPECT_EQ(bitmap->format(), QImage::Format_RGBA8888_Premultiplied);
            // The last column is fully opaque even where the rectangle covers just a part of it,
            // as in the 4 x 3 case: the rectangle selects pixels and does not fade them.
            EXPECT_EQ(bitmap->pixel(bitmap->width() - 1, 0), qRgba(255, 0, 0, 255));
        }
    }
    // Without a rectangle a finite image renders its extent.
    const Image box = red.cropped(ImageRect::make(0, 0, 5, 3));
    EXPECT_EQ(renderCGImage(box)->size(), QSize(5, 3));
}

TEST(RenderSupportTest, EncodedPicturesReadBack) {
    QImage picture(8, 6, QImage::Format_RGBA8888_Premultiplied);
    // This overload of fill takes the raw pixel value. Red and blue are both 0, so their order in
    // memory makes no difference, and green 128 at alpha 128 is full green, premultiplied.
    picture.fill(qRgba(0, 128, 0, 128));
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));

    const std::optional<std::string> png = encodePNG(picture);
    ASSERT_TRUE(png);
    QByteArray pngBytes = QByteArray::fromStdString(*png);
    // QBuffer works on the array it is given without owning it, so pngBytes has to outlive both
    // buffer and reader. There is no file name, so the format reported below comes from the bytes
    // themselves.
    QBuffer pngBuffer(&pngBytes);
    QImageReader pngReader(&pngBuffer);
    EXPECT_EQ(pngReader.format(), "png");
    const QImage pngBack = pngReader.read().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(pngBack.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(pngBack.pixel(3, 3)), 128);

    // 7.0 lies outside the range of 0 to 1 and must still encode. JPEG has no alpha and loses
    // detail, so only format and size are compared.
    for (const double quality : {0.0, 0.8, 1.0, 7.0}) {
        const std::optional<std::string> jpeg = encodeJPEG(picture, quality);
        ASSERT_TRUE(jpeg);
        QByteArray jpegBytes = QByteArray::fromStdString(*jpeg);
        QBuffer jpegBuffer(&jpegBytes);
        QImageReader jpegReader(&jpegBuffer);
        EXPECT_EQ(jpegReader.format(), "jpeg");
        EXPECT_EQ(jpegReader.read().size(), QSize(8, 6));
    }
    // A null picture gives an empty result from both encoders.
    EXPECT_FALSE(encodePNG(QImage()));
    EXPECT_FALSE(encodeJPEG(QImage(), 0.5));
}

TEST(RenderSupportTest, TheContextDropsItsWorkingBuffers) {
    // Two routes must empty the same buffers: the context's own call and the purge slot, for which
    // the warning level is enough.
    for (const bool throughSlot : {false, true}) {
        // Each pass renders first, so that there is something to drop; the check above zero keeps
        // the final one from passing on an empty cache.
        ASSERT_TRUE(renderCGImage(Image::constant({1, 1, 1, 1}), ImageRect::make(0, 0, 64, 64)));
        EXPECT_GT(renderCacheBytes(), 0u);
        if (throughSlot) {
            CachePurges::shared().run(CacheSlot::contextCaches, PurgeLevel::warning);
        } else {
            sharedCIContext().clearCaches();
        }
        EXPECT_EQ(renderCacheBytes(), 0u);
    }
}

TEST(RenderSupportTest, AFullSizeMovieGivesTheFramesFfmpegTakes) {
    const fs::path media = mediaFolder();
    assetImageCache().removeAll();
    const fs::path source = testing::MediaFixtures::get("portrait-1080.mp4");
    fs::copy_file(source, media / "portrait.mp4", fs::copy_options::overwrite_existing);
    const Asset clip = Asset::make(AssetKind::video, "Portrait", "portrait.mp4");
    AssetFiles::shared().replace({clip});
    ScratchFolder folder;
    // The canvas's picture of a video asset (its first frame) and a grab by time, full size.
    const std::optional<QImage> first = loadAssetImage(clip.id, 4000);
    const std::optional<QImage> later = grabVideoFrame(source, 1.0, 4096);
    ASSERT_TRUE(first && later);
    struct Row {
        const QImage& picture;
        double seconds;
    };
    // Row holds a reference to its picture, which is valid because first and later live until the
    // end of the test.
    for (const Row row : {Row{*first, 0.0}, Row{*later, 1.0}}) {
        ASSERT_EQ(row.picture.size(), QSize(1080, 1920)) << row.seconds;
        const testing::PictureDistance d = testing::pictureDistance(
            row.picture, testing::ffmpegFrame(source, row.seconds, folder.path()));
        // Two bounds work together: a mean alone could hide a small area that is far off, so the
        // share of such places is limited to 2 percent as well.
        EXPECT_LT(d.meanLevels, 2.5) << row.seconds << ": " << d;
        EXPECT_LT(d.farShare, 0.02) << row.seconds << ": " << d;
    }
    // Removes the full-size picture from the shared cache, so that it doesn't stay in memory for
    // the tests that follow.
    assetImageCache().removeAll();
}

}  // namespace
}  // namespace pelmora

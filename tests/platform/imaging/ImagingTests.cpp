/*
 * Writes small pictures into a scratch folder and checks what the probe, the scaled reader and the
 * JPEG writer make of them. The helpers build the inputs, and the tests compare sizes,
 * orientation, alpha and chosen pixels with values worked out by hand. Each test makes its own
 * folder, so none relies on another's files. One test needs that no Qt application exists when it
 * begins, and creates one halfway through.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include "platform/ScratchFolder.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/imaging/ImageProbe.h"
#include "support/PictureFixtures.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

// Red grows from 0 at the left and green from 0 at the top, so a colour tells where its pixel came
// from after a turn. Every pixel is opaque, even in a format with an alpha channel.
QImage gradient(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 128, 255));
        }
    }
    return image;
}

// The format argument picks the encoder, not the extension in the name, which lets a test store
// PNG data as .jpg. A failed save is reported here, but the path is still returned.
std::filesystem::path save(const ScratchFolder& folder, const char* name, const QImage& image,
                           const char* format) {
    const auto path = folder / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
    return path;
}

// A JPEG whose EXIF block says "turn a quarter clockwise to show" (orientation 6).
std::filesystem::path saveTurnedJpeg(const ScratchFolder& folder, const char* name, int width,
                                     int height) {
    return testing::writeJpeg(folder / name, gradient(width, height, QImage::Format_RGB32), 6);
}

// The red square fills the left half of the 200 by 100 area. Nothing paints the right half, which
// must come out transparent.
const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)"
                   R"(<rect x="0" y="0" width="100" height="100" fill="#ff0000"/></svg>)";

TEST(ImageProbe, ReadsSizeOrientationAndAlpha) {
    ScratchFolder folder;
    // Entry 0 of the colour table is transparent, but the fill uses only the opaque entry 1. The
    // expected alpha is still true, so the table counts and not the pixels.
    QImage palette(10, 6, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 255)});
    palette.fill(1);
    // The first width and height are as stored, the oriented pair as shown: orientation 6 makes 30
    // by 40 out of 40 by 30.
    const struct {
        std::filesystem::path path;
        std::int64_t width, height;
        int orientation;
        bool hasAlpha;
        std::int64_t orientedWidth, orientedHeight;
    } cases[] = {
        {save(folder, "alpha.png", gradient(30, 20, QImage::Format_ARGB32), "png"), 30, 20, 1, true,
         30, 20},
        {save(folder, "opaque.png", gradient(30, 20, QImage::Format_RGB32), "png"), 30, 20, 1,
         false, 30, 20},
        {save(folder, "palette.png", palette, "png"), 10, 6, 1, true, 10, 6},
        {save(folder, "plain.jpg", gradient(40, 30, QImage::Format_RGB32), "jpeg"), 40, 30, 1,
         false, 40, 30},
        {saveTurnedJpeg(folder, "phone.jpg", 40, 30), 40, 30, 6, false, 30, 40},
        // Named for another format: the content decides.
        {save(folder, "misnamed.jpg", gradient(12, 8, QImage::Format_ARGB32), "png"), 12, 8, 1,
         true, 12, 8},
    };
    for (const auto& c : cases) {
        const std::optional<ImageProperties> properties = readImageProperties(c.path);
        ASSERT_TRUE(properties.has_value()) << c.path;
        EXPECT_EQ(properties->pixelWidth, c.width) << c.path;
        EXPECT_EQ(properties->pixelHeight, c.height) << c.path;
        EXPECT_EQ(properties->orientation, c.orientation) << c.path;
        EXPECT_EQ(properties->hasAlpha, c.hasAlpha) << c.path;
        EXPECT_EQ(properties->orientedWidth(), c.orientedWidth) << c.path;
        EXPECT_EQ(properties->orientedHeight(), c.orientedHeight) << c.path;
    }
}

TEST(ImageProbe, NothingForVectorsAndNonImages) {
    ScratchFolder folder;
    const std::filesystem::path files[] = {
        folder.write("logo.svg", kSvg),
        folder.write("notes.png", "not a picture"),
        folder / "absent.png",
    };
    for (const auto& file : files) EXPECT_FALSE(readImageProperties(file).has_value()) << file;
}

TEST(ImageFiles, RasterIsUprightAndReducedNeverEnlarged) {
    ScratchFolder folder;
    const auto turned = saveTurnedJpeg(folder, "phone.jpg", 80, 60);
    const auto alpha = save(folder, "alpha.png", gradient(30, 20, QImage::Format_ARGB32), "png");
    // The JPEG is stored 80 by 60 and shown 60 by 80, so a limit of 40 halves it to 30 by 40. For
    // the 30 by 20 PNG a limit of 15 is raised to 16, and 20 × 16 / 30 = 10.67 rounds to 11.
    const struct {
        std::filesystem::path path;
        double limit;
        int width, height;
    } cases[] = {
        {turned, 40, 30, 40},    // turned, then fitted
        {turned, 1000, 60, 80},  // never enlarged
        {alpha, 15, 16, 11},     // the limit is at least 16
        {alpha, 0, 16, 11},     {alpha, 30, 30, 20},
    };
    for (const auto& c : cases) {
        const QImage image = readImageScaled(c.path, c.limit);
        ASSERT_FALSE(image.isNull()) << c.path << " " << c.limit;
        EXPECT_EQ(image.width(), c.width) << c.path << " " << c.limit;
        EXPECT_EQ(image.height(), c.height) << c.path << " " << c.limit;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    }
    // The top-left of the stored picture ends at the top-right once turned.
    const QImage upright = readImageScaled(turned, 1000);
    // Pixel (58, 1) of the upright 60 by 80 picture is stored pixel (1, 1), with red 3 and green
    // 4. The bound of 40 leaves room for JPEG loss.
    EXPECT_LT(upright.pixelColor(upright.width() - 2, 1).red(), 40);
    EXPECT_LT(upright.pixelColor(upright.width() - 2, 1).green(), 40);
    EXPECT_TRUE(readImageScaled(folder.write("broken.png", "nope"), 100).isNull());
}

TEST(ImageFiles, SvgIsDrawnFittedIntoTheSquare) {
    ScratchFolder folder;
    // The longer side meets the limit: 200 by 100 at 2048 grows to 2048 by 1024, and a 30 by 90
    // view box at 100 gives a width of 33.3, cut to 33. With neither size nor view box, the
    // drawing gets the whole square.
    const struct {
        std::string svg;
        double limit;
        int width, height;
    } cases[] = {
        {kSvg, 2048, 2048, 1024},  // enlarged as well as reduced
        {kSvg, 50, 50, 25},
        {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 90"/>)", 100, 33, 100},
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><circle r="5"/></svg>)", 100, 100, 100},
    };
    for (const auto& c : cases) {
        const QImage image = readImageScaled(folder.write("art.SVG", c.svg), c.limit);
        ASSERT_FALSE(image.isNull()) << c.svg;
        EXPECT_EQ(image.width(), c.width) << c.svg;
        EXPECT_EQ(image.height(), c.height) << c.svg;
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    const QImage drawn = readImageScaled(folder.write("logo.svg", kSvg), 200);
    // A limit of 200 draws the picture at its own size, so the SVG's coordinates are also pixel
    // positions here.
    EXPECT_EQ(drawn.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(drawn.pixelColor(150, 50).alpha(), 0);

    EXPECT_TRUE(readImageScaled(folder.write("bad.svg", "<svg"), 100).isNull());
    // A raster limit of 0 is raised to 16, but for an SVG it gives no image.
    EXPECT_TRUE(readImageScaled(folder.write("logo2.svg", kSvg), 0).isNull());
    EXPECT_TRUE(readImageScaled(folder.write("tiny.svg", kSvg), 1.5).isNull());  // 1 x 0 pixels
}

TEST(ImageFiles, SvgTextNeedsAGuiApplication) {
    ScratchFolder folder;
    const auto path = folder.write(
        "title.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40">)"
                     R"(<text x="4" y="30" font-size="24">Hello</text></svg>)");
    const auto prefixed = folder.write(
        "prefixed.svg", R"(<s:svg xmlns:s="http://www.w3.org/2000/svg" width="120" height="40">)"
                        R"(<s:text x="4" y="30">Hi</s:text></s:svg>)");
    // The refusal shows only while no application exists, so the test stops here if one is already
    // running.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(readImageScaled(path, 120).isNull());  // refused, not a crash
    EXPECT_TRUE(readImageScaled(prefixed, 120).isNull());

    // The offscreen platform lets the application start without a display. A platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps using argc and argv, so they are declared before it and outlive it.
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    const QImage image = readImageScaled(path, 120);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(120, 40));
    EXPECT_FALSE(readImageScaled(prefixed, 120).isNull());
}

TEST(ImageFiles, JpegAtTheGivenQuality) {
    ScratchFolder folder;
    const QImage picture = gradient(64, 48, QImage::Format_ARGB32_Premultiplied);
    const std::optional<std::string> good = encodeJpeg(picture, 0.8);
    const std::optional<std::string> poor = encodeJpeg(picture, 0.1);
    ASSERT_TRUE(good && poor);
    EXPECT_EQ(good->substr(0, 2), "\xFF\xD8");
    EXPECT_GT(good->size(), poor->size());
    const QImage decoded = QImage::fromData(QByteArray::fromStdString(*good), "jpeg");
    EXPECT_EQ(decoded.size(), picture.size());

    // Transparent parts show over black.
    QImage clear(8, 8, QImage::Format_ARGB32);
    // White with alpha 0: if the alpha were simply dropped, the picture would come out white
    // instead of near black.
    clear.fill(QColor(255, 255, 255, 0));
    const QImage flattened =
        QImage::fromData(QByteArray::fromStdString(*encodeJpeg(clear, 0.8)), "jpeg");
    EXPECT_LT(flattened.pixelColor(4, 4).lightness(), 10);

    EXPECT_FALSE(encodeJpeg(QImage(), 0.8).has_value());
}

TEST(ImageFiles, JpegFileIsWrittenWholeOrNotAtAll) {
    ScratchFolder folder;
    const auto path = folder / "D3F1C0A2-0000-4000-8000-000000000001.jpg";
    ASSERT_TRUE(writeJpegAtomically(path, gradient(32, 24, QImage::Format_RGB32), 0.8));
    EXPECT_EQ(QImage(QString::fromStdString(path.string())).size(), QSize(32, 24));

    // Both failures below, an empty picture and a folder that does not exist, must leave the
    // earlier file's bytes as they were.
    const std::string before = testing::readFile(path);
    EXPECT_FALSE(writeJpegAtomically(path, QImage(), 0.8));
    EXPECT_FALSE(
        writeJpegAtomically(folder / "missing/x.jpg", gradient(4, 4, QImage::Format_RGB32), 0.8));
    EXPECT_EQ(testing::readFile(path), before);
}

}  // namespace
}  // namespace pelmora

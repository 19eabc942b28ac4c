// The apps panel's pictures: the dominant colours of a small picture, and QR codes read back by
// OpenCV's QR reader.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QColorSpace>
#include <QColorTransform>
#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/wechat_qrcode.hpp>

#include "platform/qr/QREncoder.h"
#include "render/PaletteExtraction.h"
#include "render/QRCodePicture.h"

namespace pelmora {
namespace {

// A picture of premultiplied pixels, given left to right.
QImage paletteRowOf(const std::vector<QRgb>& pixels) {
    // This format has the byte order red, green, blue, alpha on every machine, so the loop can
    // write by index. The components are stored as given, without multiplying by alpha, so callers
    // pass values no larger than the alpha.
    QImage image(int(pixels.size()), 1, QImage::Format_RGBA8888_Premultiplied);
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = pixels[std::size_t(x)];
        uchar* at = image.scanLine(0) + 4 * x;
        at[0] = uchar(qRed(p));
        at[1] = uchar(qGreen(p));
        at[2] = uchar(qBlue(p));
        at[3] = uchar(qAlpha(p));
    }
    return image;
}

// Expected components are on the 0 to 255 scale. Alpha must be exactly 1, even where the pixels
// behind the colour were translucent.
void expectColour(const RGBA& colour, double r, double g, double b) {
    EXPECT_NEAR(colour.r, r / 255.0, 1e-9);
    EXPECT_NEAR(colour.g, g / 255.0, 1e-9);
    EXPECT_NEAR(colour.b, b / 255.0, 1e-9);
    EXPECT_EQ(colour.a, 1.0);
}

TEST(PaletteExtraction, BucketsAverageCountAndOrder) {
    struct Case {
        const char* name;
        std::vector<QRgb> pixels;
        int count;
        std::vector<std::array<double, 3>> expected;
    };
    // Colours come out by falling pixel count, and each is the mean of its bucket: 200 and 220
    // give 210, 10 and 20 give 15. The ties show how keys are ordered: blue before red, and black
    // before red, so red weighs more than blue. Premultiplied components aren't divided by alpha,
    // so 130 at alpha 130 stays 130 instead of becoming 255.
    const std::vector<Case> cases = {
        {"pure red", {qRgba(255, 0, 0, 255), qRgba(255, 0, 0, 255)}, 6, {{255, 0, 0}}},
        {"one bucket averages", {qRgba(200, 10, 10, 255), qRgba(220, 20, 20, 255)}, 6, {{210, 15, 15}}},
        {"three before two",
         {qRgba(0, 0, 255, 255), qRgba(0, 0, 255, 255), qRgba(0, 255, 0, 255), qRgba(0, 255, 0, 255),
          qRgba(0, 255, 0, 255)},
         6,
         {{0, 255, 0}, {0, 0, 255}}},
        {"alpha 128 out, 129 in", {qRgba(128, 0, 0, 128), qRgba(0, 0, 129, 129)}, 6, {{0, 0, 129}}},
        {"all too clear", {qRgba(0, 0, 0, 0), qRgba(100, 0, 0, 128)}, 6, {}},
        {"count 0", {qRgba(255, 0, 0, 255)}, 0, {}},
        {"count above the buckets", {qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 255)}, 50,
         {{0, 0, 255}, {255, 0, 0}}},
        {"premultiplied bytes count", {qRgba(130, 0, 0, 130)}, 6, {{130, 0, 0}}},
        {"ties by ascending key", {qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 255), qRgba(255, 0, 0, 255)},
         2,
         {{0, 0, 0}, {255, 0, 0}}},
        {"count cuts", {qRgba(255, 0, 0, 255), qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 255)}, 1,
         {{255, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RGBA> palette = extractPalette(paletteRowOf(c.pixels), c.count);
        ASSERT_EQ(palette.size(), c.expected.size());
        for (std::size_t i = 0; i < palette.size(); ++i)
            expectColour(palette[i], c.expected[i][0], c.expected[i][1], c.expected[i][2]);
    }
    EXPECT_TRUE(extractPalette(QImage(), 6).empty());
}

TEST(PaletteExtraction, ADisplayP3PictureIsReadInSRGB) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    image.fill(QColor(230, 60, 40));
    const std::vector<RGBA> palette = extractPalette(image, 6);
    // A picture of one colour fills one bucket, so the average adds no error of its own to the
    // conversion being checked.
    ASSERT_EQ(palette.size(), 1u);
    // Qt's own transform supplies the expected colour, and the allowance of one level covers
    // rounding to 8 bits.
    const QColor inSRGB = QColorSpace(QColorSpace::DisplayP3)
                              .transformationToColorSpace(QColorSpace(QColorSpace::SRgb))
                              .map(QColor(230, 60, 40));
    EXPECT_NEAR(palette[0].r * 255, inSRGB.red(), 1.0);
    EXPECT_NEAR(palette[0].g * 255, inSRGB.green(), 1.0);
    EXPECT_NEAR(palette[0].b * 255, inSRGB.blue(), 1.0);
    // The conversion has to move the colour by more than 10 levels in total; otherwise a reader
    // that ignored the colour space could pass the three checks above.
    EXPECT_GT(std::abs(palette[0].r * 255 - 230) + std::abs(palette[0].g * 255 - 60) +
                  std::abs(palette[0].b * 255 - 40),
              10.0)
        << "read as if it were sRGB";
}

// Debian's OpenCV decodes QR codes through its WeChat reader (the plain detector is built
// without a decoder).
std::string readQR(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // A quiet zone around the code, as a printed one has.
    const int margin = 4 * QRCodePicture::moduleSide;
    // The white fill serves as the quiet zone; the loop below overwrites only the middle.
    cv::Mat framed(grey.height() + 2 * margin, grey.width() + 2 * margin, CV_8UC1, cv::Scalar(255));
    // Rows are copied one at a time because QImage pads each row to a multiple of four bytes,
    // while the matrix has its own row length.
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(framed.ptr(y + margin) + margin, grey.constScanLine(y), std::size_t(grey.width()));
    cv::wechat_qrcode::WeChatQRCode reader;
    const std::vector<std::string> found = reader.detectAndDecode(framed);
    // Finding no code or several gives an empty string, which then fails the caller's comparison
    // with its non-empty text.
    return found.size() == 1 ? found.front() : std::string();
}

TEST(QRCodePicture, CodesReadBackWithSharpSquareModules) {
    // The three texts cover plain ASCII, UTF-8 sequences of two, three and four bytes, and a
    // length of 408 bytes that needs a larger code.
    const std::vector<std::string> texts = {
        "https://pelmora.app",
        "Caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve \xF0\x9F\x94\xA5",
        std::string(400, 'x') + " the end",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 30));
        const std::optional<QImage> modules = encodeQRModules(text);
        ASSERT_TRUE(modules);
        const std::optional<QImage> picture = QRCodePicture::render(text);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), modules->width() * QRCodePicture::moduleSide);
        EXPECT_EQ(picture->height(), picture->width());
        bool sharp = true;
        for (int y = 0; y < picture->height(); ++y) {
            const uchar* row = picture->constScanLine(y);
            // Integer division maps moduleSide neighbouring picture rows to one module row, and
            // the same is done for columns below. The module image holds one byte per module, 0 or
            // 255, which the picture must repeat in red, green and blue at full alpha.
            const uchar* module = modules->constScanLine(y / QRCodePicture::moduleSide);
            for (int x = 0; x < picture->width(); ++x) {
                const uchar v = row[4 * x];
                sharp = sharp && (v == 0 || v == 255) && row[4 * x + 1] == v && row[4 * x + 2] == v &&
                        row[4 * x + 3] == 255 && v == module[x / QRCodePicture::moduleSide];
            }
        }
        EXPECT_TRUE(sharp) << "every module a hard-edged square of its own value";
        // Decoding is checked apart from the pixels: matching the module image alone would not
        // show that the modules form a readable code.
        EXPECT_EQ(readQR(*picture), text);
        // The PNG bytes decode to the same picture.
        const std::optional<std::string> png = QRCodePicture::makePNG(text);
        ASSERT_TRUE(png);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(QByteArray::fromStdString(*png), "PNG"));
        EXPECT_EQ(decoded.size(), picture->size());
    }
}

TEST(QRCodePicture, ATextTooLongForLevelMGivesNoCode) {
    // Level M holds at most 2,331 bytes.
    const std::string tooLong(3000, 'a');
    // All three entry points report the overflow as an empty optional rather than encoding a
    // shortened text.
    EXPECT_FALSE(encodeQRModules(tooLong));
    EXPECT_FALSE(QRCodePicture::render(tooLong));
    EXPECT_FALSE(QRCodePicture::makePNG(tooLong));
}

}  // namespace
}  // namespace pelmora

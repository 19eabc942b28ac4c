// PNG files made in bands: what decoders read from them, against Qt's writer and ffmpeg's PNG
// decoder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QColorSpace>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/imaging/BandedPNG.h"
#include "platform/imaging/ImageFiles.h"
#include "support/CommandOutput.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

QImage decodedPNG(const std::string& png) {
    return QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                            static_cast<int>(png.size()), "png");
}

// The same format, size and pixel bytes.
bool samePixelBytes(const QImage& a, const QImage& b) {
    if (a.format() != b.format() || a.size() != b.size()) return false;
    const auto row = std::size_t(a.width()) * std::size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
    return true;
}

QImage bandNoise(int width, int height, QImage::Format format, std::uint32_t seed) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = image.scanLine(y);
        for (int i = 0; i < image.bytesPerLine(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Smooth runs and noise, so the filter and the runs both have work.
            line[i] = (i / 64 + y / 32) % 2 ? std::uint8_t(seed >> 24) : std::uint8_t(i / 4 + y);
        }
    }
    return image;
}

// Premultiplied R, G, B, A pixels: valid only with each colour at most alpha.
QImage premultipliedBandNoise(int width, int height, std::uint32_t seed) {
    QImage image = bandNoise(width, height, QImage::Format_RGBA8888_Premultiplied, seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4)
            for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
    }
    return image;
}

TEST(BandedPNG, DecodersReadWhatTheyReadFromQtsWriter) {
    // Every colour with every alpha, premultiplied in either byte order, and straight pictures.
    QImage pairs(256, 256, QImage::Format_RGBA8888_Premultiplied);
    for (int a = 0; a < 256; ++a) {
        std::uint8_t* line = pairs.scanLine(a);
        for (int c = 0; c < 256; ++c) {
            const int v = std::min(c, a);
            line[4 * c] = std::uint8_t(v), line[4 * c + 1] = std::uint8_t(v / 3);
            line[4 * c + 2] = std::uint8_t(a - v), line[4 * c + 3] = std::uint8_t(a);
        }
    }
    const QImage pictures[] = {
        pairs,
        pairs.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        bandNoise(131, 77, QImage::Format_RGBA8888, 5),
        bandNoise(131, 77, QImage::Format_ARGB32, 6),
        bandNoise(131, 77, QImage::Format_Grayscale8, 7),
        premultipliedBandNoise(3, 1, 8),
        bandNoise(1, 1, QImage::Format_Grayscale8, 9),
    };
    for (const QImage& picture : pictures) {
        const std::optional<std::string> ours = encodeBandedPNG(picture), qt = encodePng(picture);
        ASSERT_TRUE(ours && qt) << picture.format();
        EXPECT_NE(*ours, *qt) << picture.format();  // the file is ours, not Qt's
        EXPECT_TRUE(samePixelBytes(decodedPNG(*ours), decodedPNG(*qt))) << picture.format();
        EXPECT_EQ(decodedPNG(*ours).dotsPerMeterX(), picture.dotsPerMeterX());
    }
}

TEST(BandedPNG, BandsJoinIntoOneStreamThatFfmpegReads) {
    const fs::path folder =
        fs::temp_directory_path() / ("banded-png-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Several bands each, the last one short: 1029 bytes a filtered row, 1019 rows a band; a
    // grey picture of 4098 bytes a row, 255 rows a band. Also one band alone.
    const QImage straight = bandNoise(257, 2500, QImage::Format_RGBA8888, 21);
    const QImage premultiplied = premultipliedBandNoise(257, 2100, 22);
    const QImage grey = bandNoise(4097, 700, QImage::Format_Grayscale8, 23);
    const QImage small = bandNoise(40, 30, QImage::Format_RGBA8888, 24);
    for (const QImage& picture : {straight, premultiplied, grey, small}) {
        const std::optional<std::string> png = encodeBandedPNG(picture);
        ASSERT_TRUE(png);
        EXPECT_EQ(encodeBandedPNG(picture), png);  // the same bytes every time
        const bool isGrey = picture.format() == QImage::Format_Grayscale8;
        const QImage want =
            picture.convertToFormat(isGrey ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888);
        EXPECT_TRUE(samePixelBytes(decodedPNG(*png).convertToFormat(want.format()), want));

        const fs::path file = folder / "picture.png", raw = folder / "picture.raw";
        std::ofstream(file, std::ios::binary) << *png;
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -err_detect crccheck+explode -i " +
            testing::shellQuoted(file) + " -f rawvideo -pix_fmt " + (isGrey ? "gray " : "rgba ") +
            testing::shellQuoted(raw);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_EQ(bytes.size(), std::size_t(want.width()) * want.height() * (isGrey ? 1 : 4));
        const qsizetype rowBytes = qsizetype(want.width()) * (isGrey ? 1 : 4);
        EXPECT_TRUE(samePixelBytes(QImage(reinterpret_cast<const uchar*>(bytes.data()),
                                          want.width(), want.height(), rowBytes, want.format()),
                                   want))
            << want.width() << " × " << want.height();
    }
    fs::remove_all(folder);
}

TEST(BandedPNG, OtherPicturesGoToQtsWriter) {
    QImage described = bandNoise(9, 5, QImage::Format_RGBA8888, 31);
    described.setColorSpace(QColorSpace::SRgb);
    QImage labelled = bandNoise(9, 5, QImage::Format_RGBA8888, 32);
    labelled.setText("Title", "A picture");
    for (const QImage& picture :
         {bandNoise(9, 5, QImage::Format_RGB32, 30), bandNoise(9, 5, QImage::Format_RGBA64, 33),
          described, labelled}) {
        EXPECT_EQ(encodeBandedPNG(picture), encodePng(picture)) << picture.format();
    }
    EXPECT_FALSE(encodeBandedPNG(QImage()));
}

}  // namespace
}  // namespace pelmora

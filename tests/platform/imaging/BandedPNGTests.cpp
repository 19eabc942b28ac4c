// PNG files made in bands: what decoders read from them, against Qt's writer and ffmpeg's PNG
// decoder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QColorSpace>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ScratchFolder.h"
#include "platform/imaging/BandedPNG.h"
#include "platform/imaging/ImageFiles.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The format is named, so Qt tries its PNG reader and does not guess from the content. Data it
// can't read gives a null image, not an error.
QImage decodedPNG(const std::string& png) {
    return QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                            static_cast<int>(png.size()), "png");
}

// The same format, size and pixel bytes.
bool samePixelBytes(const QImage& a, const QImage& b) {
    // Must come before the rows are read: the loop takes the height and row length from one
    // picture and applies them to both. Two null images count as the same, since there are no rows
    // to compare.
    if (a.format() != b.format() || a.size() != b.size()) return false;
    // Only the bytes that hold pixels: QImage pads its lines to a multiple of 4, and the padding
    // may differ between equal pictures. A grey row of 131 pixels compares 131 bytes of a 132-byte
    // line.
    const auto row = std::size_t(a.width()) * std::size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
    return true;
}

// Fills raw bytes whatever the format means by them, padding and unused fourth bytes included. The
// same arguments give the same picture, so a failure can be repeated.
QImage bandNoise(int width, int height, QImage::Format format, std::uint32_t seed) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = image.scanLine(y);
        for (int i = 0; i < image.bytesPerLine(); ++i) {
            // Unsigned arithmetic wraps, as this generator needs, and its high byte is used
            // because the low bits repeat after few steps. It advances for smooth bytes too. In
            // row 0, bytes 0 to 63 are smooth (byte 40 is 10) and bytes 64 to 127 are noise.
            seed = seed * 1664525u + 1013904223u;
            // Smooth runs and noise, so the filter and the runs both have work.
            line[i] = (i / 64 + y / 32) % 2 ? std::uint8_t(seed >> 24) : std::uint8_t(i / 4 + y);
        }
    }
    return image;
}

// Premultiplied R, G, B, A pixels: valid only with each colour at most alpha.
QImage premultipliedBandNoise(int width, int height, std::uint32_t seed) {
    // The fourth byte is alpha on any machine, as this format fixes the byte order. Alpha stays
    // and larger colours come down to it: 200, 40, 90, 100 becomes 100, 40, 90, 100.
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
    // The row is the alpha and the column the colour.
    for (int a = 0; a < 256; ++a) {
        std::uint8_t* line = pairs.scanLine(a);
        for (int c = 0; c < 256; ++c) {
            // Capping at alpha keeps the pixel valid, so the columns past alpha repeat. Alpha 100
            // with colour 40 gives 40, 13, 60, 100; with colour 200 it gives 100, 33, 0, 100.
            const int v = std::min(c, a);
            line[4 * c] = std::uint8_t(v), line[4 * c + 1] = std::uint8_t(v / 3);
            line[4 * c + 2] = std::uint8_t(a - v), line[4 * c + 3] = std::uint8_t(a);
        }
    }
    // A width of 131 leaves padding after the rows of the grey and 3-byte formats, which must not
    // get into the file. The wide picture has 270000 * 4 + 1 = 1080001 bytes a filtered row, more
    // than the 1 << 20 of a band, so a band must still take at least one row.
    const QImage pictures[] = {
        pairs,
        pairs.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        bandNoise(131, 77, QImage::Format_RGBA8888, 5),
        bandNoise(131, 77, QImage::Format_ARGB32, 6),
        bandNoise(131, 77, QImage::Format_Grayscale8, 7),
        bandNoise(131, 77, QImage::Format_RGB32, 10),
        bandNoise(131, 77, QImage::Format_RGBX8888, 11),
        bandNoise(131, 77, QImage::Format_RGB888, 12),
        bandNoise(270000, 2, QImage::Format_RGBA8888, 13),  // a row longer than a band
        premultipliedBandNoise(3, 1, 8),
        bandNoise(1, 1, QImage::Format_Grayscale8, 9),
    };
    for (const QImage& picture : pictures) {
        const std::optional<std::string> ours = encodeBandedPNG(picture), qt = encodePng(picture);
        ASSERT_TRUE(ours && qt) << picture.format();
        EXPECT_NE(*ours, *qt) << picture.format();  // the file is ours, not Qt's
        // Compared with Qt's file and not with the picture, because PNG stores straight alpha and
        // a premultiplied picture does not come back in its own format.
        EXPECT_TRUE(samePixelBytes(decodedPNG(*ours), decodedPNG(*qt))) << picture.format();
        EXPECT_EQ(decodedPNG(*ours).dotsPerMeterX(), picture.dotsPerMeterX());
    }
}

TEST(BandedPNG, BandsJoinIntoOneStreamThatFfmpegReads) {
    // The process number keeps test runs going on at the same time out of each other's files.
    const fs::path folder =
        fs::temp_directory_path() / ("banded-png-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Several bands each, the last one short: 1029 bytes a filtered row, 1019 rows a band; a
    // grey picture of 4098 bytes a row, 255 rows a band. Also one band alone.
    const QImage straight = bandNoise(257, 2500, QImage::Format_RGBA8888, 21);
    // By those band sizes, 2500 rows split into 1019, 1019 and 462, these 2100 into 1019, 1019 and
    // 62, and the grey 700 into 255, 255 and 190.
    const QImage premultiplied = premultipliedBandNoise(257, 2100, 22);
    const QImage grey = bandNoise(4097, 700, QImage::Format_Grayscale8, 23);
    const QImage small = bandNoise(40, 30, QImage::Format_RGBA8888, 24);
    for (const QImage& picture : {straight, premultiplied, grey, small}) {
        const std::optional<std::string> png = encodeBandedPNG(picture);
        ASSERT_TRUE(png);
        EXPECT_EQ(encodeBandedPNG(picture), png);  // the same bytes every time
        const bool isGrey = picture.format() == QImage::Format_Grayscale8;
        // Qt's own conversion to straight alpha is the measure, and the comparison is exact, so
        // the encoder has to round its division by alpha just as Qt does.
        const QImage want =
            picture.convertToFormat(isGrey ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888);
        EXPECT_TRUE(samePixelBytes(decodedPNG(*png).convertToFormat(want.format()), want));

        const fs::path file = folder / "picture.png", raw = folder / "picture.raw";
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete before ffmpeg opens it.
        std::ofstream(file, std::ios::binary) << *png;
        // Checksums are verified and an error ends the decoding, so a bad joint between bands
        // fails the command instead of being patched over. The time limit also ends in a nonzero
        // status. Overwriting is needed because each picture reuses the same two names.
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -err_detect crccheck+explode -i " +
            testing::shellQuoted(file) + " -f rawvideo -pix_fmt " + (isGrey ? "gray " : "rgba ") +
            testing::shellQuoted(raw);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        // Checked before the bytes are wrapped below: QImage takes a bare pointer and would read
        // past the end of a short file.
        ASSERT_EQ(bytes.size(), std::size_t(want.width()) * want.height() * (isGrey ? 1 : 4));
        // Raw video has no padding, so the row length is passed on. Left to itself QImage would
        // assume lines of a multiple of 4 bytes: 4100 instead of 4097 for the grey picture.
        const qsizetype rowBytes = qsizetype(want.width()) * (isGrey ? 1 : 4);
        EXPECT_TRUE(samePixelBytes(QImage(reinterpret_cast<const uchar*>(bytes.data()),
                                          want.width(), want.height(), rowBytes, want.format()),
                                   want))
            << want.width() << " × " << want.height();
    }
    fs::remove_all(folder);
}

// What a reader sees besides the pixels: colour space, resolution, offset and text.
void expectSameDescription(const QImage& ours, const QImage& qts) {
    EXPECT_EQ(ours.colorSpace(), qts.colorSpace());
    EXPECT_EQ(ours.dotsPerMeterX(), qts.dotsPerMeterX());
    EXPECT_EQ(ours.dotsPerMeterY(), qts.dotsPerMeterY());
    EXPECT_EQ(ours.offset(), qts.offset());
    EXPECT_EQ(ours.textKeys(), qts.textKeys());
    for (const QString& key : qts.textKeys()) EXPECT_EQ(ours.text(key), qts.text(key));
}

TEST(BandedPNG, KeepsColourSpaceResolutionOffsetAndText) {
    const QImage base = premultipliedBandNoise(40, 30, 40);
    QImage p3 = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // This only labels the pixels with the space; their values stay as they are.
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QImage srgb = bandNoise(40, 30, QImage::Format_RGB32, 41);
    srgb.setColorSpace(QColorSpace(QColorSpace::SRgb));
    QImage gamma = base;
    gamma.setColorSpace(
        QColorSpace(QColorSpace::Primaries::AdobeRgb, QColorSpace::TransferFunction::Gamma, 2.2f));
    QImage marked = base;
    // The two resolutions differ, and so do the offsets below, so that swapped axes or a lost sign
    // would show.
    marked.setDotsPerMeterX(5000);
    marked.setDotsPerMeterY(7000);
    marked.setOffset(QPoint(3, -4));
    // PNG's plain text chunks hold Latin-1 only, so the Cyrillic comment needs the UTF-8 kind. The
    // three texts cover both character sets and a long value.
    marked.setText("Title", "Plain Latin-1 text, \u00fcnd so weiter");
    marked.setText("Comment", QString::fromUtf8("Не только латиница \u2603"));
    marked.setText("Long", QString(300, QChar('x')));
    for (const QImage& picture : {p3, srgb, gamma, marked}) {
        const std::optional<std::string> ours = encodeBandedPNG(picture), qt = encodePng(picture);
        ASSERT_TRUE(ours && qt) << picture.format();
        EXPECT_NE(*ours, *qt) << picture.format();
        EXPECT_TRUE(samePixelBytes(decodedPNG(*ours), decodedPNG(*qt))) << picture.format();
        expectSameDescription(decodedPNG(*ours), decodedPNG(*qt));
        // Checked against the source as well: agreement with Qt's file alone would also hold if
        // both had dropped the colour space.
        EXPECT_EQ(decodedPNG(*ours).colorSpace(), picture.colorSpace());
    }
    // An RGB colour space has no place in a grey file: left out, as Qt's writer leaves it.
    QImage grey = bandNoise(40, 30, QImage::Format_Grayscale8, 42);
    grey.setColorSpace(QColorSpace(QColorSpace::SRgb));
    const std::optional<std::string> ours = encodeBandedPNG(grey), qt = encodePng(grey);
    ASSERT_TRUE(ours && qt);
    // Chunk names stand uncompressed in a PNG file, so a search of its bytes shows whether a
    // colour profile was written.
    EXPECT_EQ(ours->find("iCCP"), std::string::npos);
    EXPECT_EQ(qt->find("iCCP"), std::string::npos);
    EXPECT_TRUE(samePixelBytes(decodedPNG(*ours), decodedPNG(*qt)));
    expectSameDescription(decodedPNG(*ours), decodedPNG(*qt));
}

TEST(BandedPNG, SameBytesOnAnyNumberOfThreads) {
    // At 1500 * 4 + 1 = 6001 bytes a filtered row, a band of 1 << 20 bytes holds 174 rows, so 1400
    // rows make nine bands to spread over threads.
    const QImage picture = premultipliedBandNoise(1500, 1400, 43);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    const std::optional<std::string> spread = encodeBandedPNG(picture);
    pool->setMaxThreadCount(1);
    const std::optional<std::string> alone = encodeBandedPNG(picture);
    // The pool is shared by the whole process, so its limit is put back before the assertions, one
    // of which can leave the test early.
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(spread);
    EXPECT_EQ(spread, alone);
}

struct TwoSteps {
    const char* label;
    int first, last;  // rows flagged as changing, inclusive; first > last for none
};

// The bands made before the flagged rows change, the rest after: the bytes of one encoding of
// the final picture, whatever rows change. 1000 rows of 600 RGBA pixels are bands of 436 rows.
TEST(BandedPNG, BandsMadeBeforeSomeRowsChangeGiveTheFinalPicturesFile) {
    // The added 1 is the filter byte that PNG puts before each row: 1048576 / 2401 rounds down to
    // 436. The bands are rows 0 to 435, 436 to 871 and 872 to 999. The assertion guards the cases
    // below, whose row numbers and labels rely on this split.
    constexpr int kBandRows = (1 << 20) / (600 * 4 + 1);
    static_assert(kBandRows == 436);
    const TwoSteps cases[] = {
        {"none", 1, 0},
        {"every row", 0, 999},
        {"inside the second band", 500, 520},
        {"across a band boundary", kBandRows - 3, kBandRows + 2},
        {"the first row of a band (the band above keeps it)", kBandRows, kBandRows},
        {"the last row of a band (the band below reads it)", 2 * kBandRows - 1, 2 * kBandRows - 1},
        {"the first row", 0, 0},
        {"the last row", 999, 999},
    };
    // All have 4 bytes a pixel, which the band size above and the writing of whole QRgb values
    // below both need.
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGBA8888, QImage::Format_RGB32};
    for (const QImage::Format format : formats) {
        for (const TwoSteps& c : cases) {
            const std::string label = std::string(c.label) + ", format " + std::to_string(format);
            QImage picture = format == QImage::Format_ARGB32_Premultiplied
                                 ? premultipliedBandNoise(600, 1000, 50).convertToFormat(format)
                                 : bandNoise(600, 1000, format, 51);
            std::vector<bool> changing(1000, false);
            for (int y = c.first; y <= c.last; ++y) changing[std::size_t(y)] = true;
            BandedPNGBands bands;
            // The flagged rows still hold their old pixels here. A band that used one of them and
            // was kept would make the joined file differ from the fresh encoding below.
            bands.encodeSteadyRows(picture, changing);
            // The flagged rows change after the first step: opaque grey, valid in any format.
            for (int y = c.first; y <= c.last; ++y) {
                // qRgb sets alpha to 255, so any colour is valid even where the format is
                // premultiplied.
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < 600; ++x) row[x] = qRgb(x % 256, y % 256, 7);
            }
            const std::optional<std::string> joined = bands.finish(picture);
            ASSERT_TRUE(joined) << label;
            EXPECT_EQ(joined, encodeBandedPNG(picture)) << label;
            // Equal bytes would not reveal a mistake common to both ways of encoding, so the
            // pixels are also held against Qt's file.
            EXPECT_TRUE(samePixelBytes(decodedPNG(*joined), decodedPNG(*encodePng(picture))))
                << label;
        }
    }
    // Bands made for a picture of another size or format are not used for this one.
    const QImage picture = bandNoise(600, 1000, QImage::Format_RGBA8888, 52);
    // Each differs from the picture in one respect. With 900 rows the first two bands span the
    // same rows as with 1000, and RGBX has rows of the same length, so the size of the data alone
    // would not tell them apart.
    const QImage others[] = {bandNoise(600, 900, QImage::Format_RGBA8888, 53),
                             bandNoise(600, 1000, QImage::Format_RGBX8888, 54)};
    for (const QImage& other : others) {
        BandedPNGBands bands;
        // With no row flagged, nothing keeps a band from being made early, so there is stale work
        // for the next step to refuse.
        bands.encodeSteadyRows(other, std::vector<bool>(std::size_t(other.height()), false));
        EXPECT_EQ(bands.finish(picture), encodeBandedPNG(picture)) << other.height();
    }
}

// A 1080 x 1920 frame of an H.264 phone clip read back by FFmpeg's own PNG decoder (not libpng),
// opaque, partly transparent and grey: the bytes Qt reads.
TEST(BandedPNG, FfmpegReadsAFullSizeFrameAsQtDoes) {
    ScratchFolder folder;
    const QImage frame =
        testing::ffmpegFrame(testing::MediaFixtures::get("portrait-1080.mp4"), 0.5, folder.path());
    // Also stops the test when no frame was read, as a null image has no size.
    ASSERT_EQ(frame.size(), QSize(1080, 1920));
    QImage faded = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 900; y < 1000; ++y) {
        // The mask works on straight colour, hence the way there and back. It keeps only the top
        // bit of alpha, so 255 becomes 128, and an opaque red of 200 is stored as 100 once
        // premultiplied again.
        auto* row = reinterpret_cast<QRgb*>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x)
            row[x] = qPremultiply(qUnpremultiply(row[x]) & 0x80FFFFFFu);
    }
    // The last two fields must name the same byte layout, since ffmpeg's output is compared with
    // Qt's pixels byte for byte. The opaque picture is also read with alpha, which both sides then
    // fill with 255.
    const struct {
        QImage picture;
        const char* ffmpegFormat;
        QImage::Format readAs;
    } cases[] = {
        {frame.convertToFormat(QImage::Format_RGB32), "rgba", QImage::Format_RGBA8888},
        {faded, "rgba", QImage::Format_RGBA8888},
        {frame.convertToFormat(QImage::Format_Grayscale8), "gray", QImage::Format_Grayscale8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ffmpegFormat);
        const std::optional<std::string> png = encodeBandedPNG(c.picture);
        ASSERT_TRUE(png);
        const fs::path file = folder.write("frame.png", *png), raw = folder / "frame.raw";
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -err_detect crccheck+explode -i " +
            testing::shellQuoted(file) + " -f rawvideo -pix_fmt " + c.ffmpegFormat + " " +
            testing::shellQuoted(raw);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        const QImage qt = decodedPNG(*png).convertToFormat(c.readAs);
        const qsizetype rowBytes = qsizetype(qt.width()) * (qt.depth() / 8);
        ASSERT_EQ(bytes.size(), std::size_t(rowBytes) * std::size_t(qt.height()));
        EXPECT_TRUE(samePixelBytes(QImage(reinterpret_cast<const uchar*>(bytes.data()), qt.width(),
                                          qt.height(), rowBytes, qt.format()),
                                   qt));
    }
}

TEST(BandedPNG, OtherPicturesGoToQtsWriter) {
    // The bytes written here serve as colour indices and can take any value, so the table below
    // needs all 256 entries. Its alpha varies too: entry 100 is red 100, green 155, blue 50, alpha
    // 100.
    QImage palette = bandNoise(9, 5, QImage::Format_Indexed8, 34);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table.push_back(qRgba(i, 255 - i, i / 2, i));
    palette.setColorTable(table);
    for (const QImage& picture : {bandNoise(9, 5, QImage::Format_RGBA64, 33), palette}) {
        // Here the files themselves must be equal, where the tests above require them to differ:
        // these formats are handed over whole.
        EXPECT_EQ(encodeBandedPNG(picture), encodePng(picture)) << picture.format();
    }
    // A null picture gives an empty result, not an empty file.
    EXPECT_FALSE(encodeBandedPNG(QImage()));
}

}  // namespace
}  // namespace pelmora

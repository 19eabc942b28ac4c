// The merged picture of Photoshop files written by ImageMagick: 8 and 16 bits, RGB, grey and
// CMYK, raw and PackBits, and ZIP streams made here from ImageMagick's raw data.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QImage>

#include "platform/ScratchFolder.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/imaging/ImageProbe.h"
#include "platform/imaging/PhotoshopComposite.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;
using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened gives an empty vector rather than an error, so a missing file shows
// up only in what the caller checks next.
Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The folder and its source pictures are made once for the suite and shared by its tests, so
// output names must not clash between tests.
class PhotoshopComposite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        // Every alpha level of a row in use, straight colours.
        QImage picture(23, 11, QImage::Format_ARGB32);
        // Red runs from 0 to 242 and green from 250 down to 50, so neither wraps; blue and alpha
        // wrap at 256. Row 0 is fully opaque, while the other rows mix low and high alpha: in row
        // 1, x = 0 has alpha 5 and x = 6 has 227.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, qRgba(x * 11, 250 - y * 20, (x * y * 7) % 256, y == 0 ? 255 : (x * 37 + y * 5) % 256));
            }
        }
        // Must be saved before any convert command runs, since each of them reads a.png from this
        // folder.
        ASSERT_TRUE(picture.save(QString::fromStdString((*folder_ / "a.png").string())));
        // The grey picture as ImageMagick makes it.
        ASSERT_EQ(std::system(("cd '" + folder_->path().string() + "' && convert-im6.q16 a.png -colorspace Gray grey.png").c_str()), 0);
    }
    static void TearDownTestSuite() { delete folder_; }

    // ImageMagick's file of a.png; `expected` names the PNG of what it should show.
    static std::filesystem::path make(const std::string& name, const std::string& options) {
        const auto out = *folder_ / name;
        const std::string command =
            "cd '" + folder_->path().string() + "' && convert-im6.q16 a.png " + options + " '" + name + "'";
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }
    // Premultiplied like the reader's output, so both sides lose the same precision at low alpha
    // and colours under zero alpha don't count.
    static QImage expected(const std::string& png) {
        return QImage(QString::fromStdString((*folder_ / png).string())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    static ScratchFolder* folder_;
};

ScratchFolder* PhotoshopComposite::folder_ = nullptr;

int largestDifference(const QImage& a, const QImage& b) {
    // Above 255, the largest difference a channel can have, so a wrong size fails every tolerance.
    // Two null images have equal sizes and give 0, so callers check for null first.
    if (a.size() != b.size()) return 1000;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
                worst = std::max(worst, std::abs(d));
            }
        }
    }
    return worst;
}

// The file with its merged picture (raw, 8 or 16 bits) stored again as a ZIP stream.
Bytes rezipped(Bytes file, bool predicted, int depth) {
    // The header takes 26 bytes. Three sections follow, each with a big-endian 4-byte length in
    // front; after skipping them, `at` stands on the 2-byte compression code of the merged
    // picture.
    std::size_t at = 26;
    for (int i = 0; i < 3; ++i) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        at += 4 + length;
    }
    EXPECT_EQ(file[at + 1], 0);  // raw
    Bytes data(file.begin() + long(at) + 2, file.end());
    const std::size_t width = (std::size_t(file[18]) << 24) | (file[19] << 16) | (file[20] << 8) | file[21];
    // Bytes in one row of one channel: 23 pixels take 23 bytes at 8 bits and 46 at 16 bits.
    const std::size_t row = width * depth / 8;
    if (predicted) {
        // Channels are stored one after another, so walking row by row to the end of the data
        // covers them all without knowing their number. The difference starts afresh in each row.
        for (std::size_t start = 0; start + row <= data.size(); start += row) {
            if (depth == 8) {
                // Right to left, so that the left neighbour still holds its original value: 10,
                // 13, 20 becomes 10, 3, 7. Results wrap modulo 256.
                for (std::size_t x = row - 1; x > 0; --x) data[start + x] -= data[start + x - 1];
            } else {
                // The same on big-endian 16-bit samples, with the borrow carried across both
                // bytes: 0x0100 after 0x00FF is stored as 0x0001.
                for (std::size_t x = row - 2; x >= 2; x -= 2) {
                    const unsigned v = (data[start + x] << 8 | data[start + x + 1]) -
                                       (data[start + x - 2] << 8 | data[start + x - 1]);
                    data[start + x] = std::uint8_t(v >> 8), data[start + x + 1] = std::uint8_t(v);
                }
            }
        }
    }
    // `size` goes in as the capacity for the worst case and comes back as the length written,
    // which the resize below relies on.
    uLongf size = compressBound(data.size());
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, data.data(), data.size(), 9), Z_OK);
    packed.resize(size);
    // Keeps the header and the three sections, then writes a new compression code, 2 for plain ZIP
    // or 3 for ZIP with prediction, and the stream.
    file.resize(at);
    file.push_back(0);
    file.push_back(predicted ? 3 : 2);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

TEST_F(PhotoshopComposite, ReadsWhatImageMagickWrites) {
    struct Case {
        const char* name;
        const char* options;
        const char* shows;
        int tolerance;
    };
    // The tolerance is per channel, in 8-bit steps: 16-bit and CMYK files pass through conversions
    // that may round, the others must match exactly.
    for (const Case& c : {Case{"raw.psd", "-depth 8 -compress None", "a.png", 0},
                          Case{"rle.psd", "-depth 8 -compress RLE", "a.png", 0},
                          Case{"deep.psd", "-depth 16 -compress RLE", "a.png", 1},
                          Case{"deep-raw.psd", "-depth 16 -compress None", "a.png", 1},
                          Case{"large.psb", "-depth 8", "a.png", 0},
                          Case{"cmyk.psd", "-colorspace CMYK -depth 8", "a.png", 2},
                          Case{"grey.psd", "-colorspace Gray -depth 8", "grey.png", 0},
                          Case{"opaque.psd", "-alpha off -depth 8", "opaque.png", 0}}) {
        const auto file = make(c.name, c.options);
        const QImage read = readPhotoshopComposite(file);
        ASSERT_FALSE(read.isNull()) << c.name;
        EXPECT_EQ(read.format(), QImage::Format_ARGB32_Premultiplied);
        QImage shown = expected(c.shows);
        // No opaque.png is ever written, so `shown` is null here and is replaced by a.png with its
        // alpha dropped.
        if (std::string(c.shows) == "opaque.png") {
            shown = QImage(QString::fromStdString((*folder_ / "a.png").string())).convertToFormat(QImage::Format_RGB32);
            shown = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        EXPECT_LE(largestDifference(read, shown), c.tolerance) << c.name;
        const auto properties = readImageProperties(file);
        ASSERT_TRUE(properties) << c.name;
        EXPECT_EQ(properties->pixelWidth, 23);
        EXPECT_EQ(properties->pixelHeight, 11);
        EXPECT_EQ(properties->hasAlpha, std::string(c.name) != "opaque.psd") << c.name;
    }

    // ZIP, with and without prediction, gives what the raw data gives.
    for (const auto& [name, depth] : {std::pair{"raw.psd", 8}, std::pair{"deep-raw.psd", 16}}) {
        const Bytes raw = readBytes(*folder_ / name);
        const QImage plain = decodePhotoshopComposite(raw);
        for (const bool predicted : {false, true}) {
            const Bytes zipped = rezipped(raw, predicted, depth);
            EXPECT_EQ(decodePhotoshopComposite(zipped), plain) << name << predicted;
            // Cut short anywhere in the stream: nothing.
            for (std::size_t n = zipped.size() - 40; n < zipped.size() - 6; n += 3) {  // before the checksum
                EXPECT_TRUE(decodePhotoshopComposite(Bytes(zipped.begin(), zipped.begin() + long(n))).isNull()) << n;
            }
        }
    }

    // Scaled through the picture loader, as the library and the renderer load it.
    EXPECT_EQ(readImageScaled(*folder_ / "rle.psd", 16).width(), 16);
}

TEST_F(PhotoshopComposite, RefusesCutShortHugeAndOddFiles) {
    const auto file = make("cut.psd", "-depth 8 -compress RLE");
    const Bytes whole = readBytes(file);
    // Shows that the uncut file decodes, so the refusals below come from the changes made to it.
    ASSERT_FALSE(decodePhotoshopComposite(whole).isNull());
    // Every prefix, from the empty file to one byte short.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_TRUE(decodePhotoshopComposite(Bytes(whole.begin(), whole.begin() + long(n))).isNull()) << n;
    }
    // Larger than the budget: refused before anything is allocated.
    EXPECT_TRUE(decodePhotoshopComposite(whole, 23 * 11 * 4 - 1).isNull());
    Bytes huge = whole;
    huge[14] = 0, huge[15] = 0, huge[16] = 0x75, huge[17] = 0x30;  // 30000 rows
    // The width as well: 30000 by 30000 at four bytes per pixel would take 3.6 GB.
    huge[18] = 0, huge[19] = 0, huge[20] = 0x75, huge[21] = 0x30;
    EXPECT_TRUE(decodePhotoshopComposite(huge).isNull());
    // Lab and 32-bit files are not read.
    Bytes lab = whole;
    // Low byte of the big-endian colour mode at offset 24; the depth changed below sits at offset
    // 22.
    lab[25] = 9;
    EXPECT_FALSE(readPhotoshopCompositeInfo(lab));
    Bytes deep = whole;
    deep[23] = 32;
    EXPECT_FALSE(readPhotoshopCompositeInfo(deep));

    // A FIFO is never waited on.
    const auto fifo = *folder_ / "pipe.psd";
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(readImageProperties(fifo));
    EXPECT_TRUE(readImageScaled(fifo, 100).isNull());
}

}  // namespace
}  // namespace pelmora

// Files written by ImageMagick from pictures made here: our layers must carry the same pixels,
// premultiplied.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QImage>

#include "psd/PSDReader.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives empty bytes rather than an error, so the failure shows up
// later, in the parse.
PSDBytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return PSDBytes(std::istreambuf_iterator<char>(in), {});
}

// The folder and both pictures are made once and shared by the tests of this suite; the process id
// in the folder name keeps parallel runs apart.
class ImageMagickFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("psd-im-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // Two pictures with every alpha level in use, straight (not premultiplied) colours.
        QImage a(17, 9, QImage::Format_ARGB32);
        QImage b(6, 13, QImage::Format_ARGB32);
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                // Alpha wraps at 256 while the colours stay in range without it: at most 240 red,
                // 224 green and 200 blue.
                a.setPixel(x, y, qRgba(x * 15, y * 28, 200 - x * 3, (x * 37 + y * 11) % 256));
            }
        }
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) {
                // Rows 0 to 5 are opaque; below them alpha falls by 20 a column, from 255 to 155.
                b.setPixel(x, y, qRgba(250, x * 40, y * 19, y < 6 ? 255 : 255 - x * 20));
            }
        }
        // PNG keeps straight alpha without loss, so ImageMagick starts from the same values as
        // pictures_.
        ASSERT_TRUE(a.save(QString::fromStdString((folder_ / "a.png").string())));
        ASSERT_TRUE(b.save(QString::fromStdString((folder_ / "b.png").string())));
        pictures_ = {a, b};
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // ImageMagick writes the first image as the merged picture and the rest as layers.
    static fs::path make(const std::string& name, const std::string& compression) {
        // The offsets keep both pictures inside the 30 × 20 canvas: `b` ends at x 26 and y 18. The
        // depth is forced to 8 because the reader refuses 16-bit files, and the PSB: prefix picks
        // the large format.
        const fs::path out = folder_ / name;
        const std::string command = "cd '" + folder_.string() +
                                    "' && convert-im6.q16 -size 30x20 xc:'#336699' \\( a.png -repage +2+3 \\) "
                                    "\\( b.png -repage +20+5 \\) -depth 8 -compress " + compression + " '" +
                                    (name.ends_with(".psb") ? "PSB:" : "") + out.string() + "'";
        // A missing or failing convert fails the test here, with the command shown.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    static inline fs::path folder_;
    // In layer order, so pictures_[i] belongs to document.layers[i].
    static inline std::vector<QImage> pictures_;
};

TEST_F(ImageMagickFiles, LayersCarryThePicturesPremultiplied) {
    for (const auto& [name, compression] : std::vector<std::pair<std::string, std::string>>{
             {"raw.psd", "None"}, {"rle.psd", "RLE"}, {"raw.psb", "None"}, {"rle.psb", "RLE"}}) {
        const PSDDocument document = PSDReader::parse(readFile(make(name, compression)));
        EXPECT_EQ(document.width, 30) << name;
        EXPECT_EQ(document.height, 20) << name;
        ASSERT_EQ(document.layers.size(), 2u) << name;
        const Point origins[] = {{2, 3}, {20, 5}};
        for (std::size_t i = 0; i < 2; ++i) {
            const PSDRecord& layer = document.layers[i];
            const QImage& picture = pictures_[i];
            EXPECT_EQ(layer.kind, PSDKind::raster);
            EXPECT_EQ(layer.bounds, (Rect{origins[i], {double(picture.width()), double(picture.height())}}));
            ASSERT_TRUE(layer.image) << name;
            int differing = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    const int a = qAlpha(p);
                    const std::uint8_t* got = layer.image->constScanLine(y) + 4 * x;
                    // Adding 127 before dividing rounds to the nearest value. For picture `a` at
                    // (1, 0), red 15 with alpha 37 gives (555 + 127) / 255 = 2.
                    const int want[4] = {(qRed(p) * a + 127) / 255, (qGreen(p) * a + 127) / 255,
                                         (qBlue(p) * a + 127) / 255, a};
                    // Differences are counted so that a bad layer gives one message, not hundreds.
                    for (int c = 0; c < 4; ++c) differing += got[c] != want[c];
                }
            }
            EXPECT_EQ(differing, 0) << name << " layer " << i;
        }
    }
}

TEST_F(ImageMagickFiles, ZipCompressionIsNotSupported) {
    const PSDBytes bytes = readFile(make("zip.psd", "Zip"));
    try {
        PSDReader::parse(bytes);
        // Reached only when parse returns; an exception of another type escapes the catch and
        // fails the test too.
        ADD_FAILURE() << "no error";
    } catch (const PSDError& e) {
        EXPECT_EQ(e.getCase(), PSDError::unsupportedCompression);
    }
}

}  // namespace
}  // namespace pelmora

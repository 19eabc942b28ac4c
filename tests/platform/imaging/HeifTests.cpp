/*
 * Encodes a small two-colour HEIC file into a scratch folder and reads it back through
 * readImageScaled, checking size, colours, reduction and a file that holds no picture. Where the
 * file cannot be made, the test is skipped.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <libheif/heif.h>

#include "platform/ScratchFolder.h"
#include "platform/imaging/ImageFiles.h"

// The HEVC encoder that makes the test picture keeps one block for the whole process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by name and ignores leaks with a matching stack frame; other
    // leaks are still reported.
    return "leak:libx265\n";
}

namespace pelmora {
namespace {

using testing::ScratchFolder;

// A HEIC picture made with libheif's own encoder: orange on the left half, blue on the right.
bool writeHeic(const std::filesystem::path& path, int width, int height) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    bool written = false;
    // The chain stops at the first failure, leaving the later pointers null, hence the checks
    // before the releases below.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code ==
            heif_error_Ok) {
        int stride = 0;
        std::uint8_t* data = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stride bytes apart, which may exceed 3 * width because of padding.
                std::uint8_t* p = data + y * stride + 3 * x;
                const bool left = x < width / 2;
                p[0] = left ? 240 : 20, p[1] = left ? 140 : 60, p[2] = left ? 20 : 220;
            }
        heif_encoder_set_lossy_quality(encoder, 90);
        written = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
                      heif_error_Ok &&
                  heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    }
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

TEST(HeifTest, HeicPicturesDecodeThroughLibheif) {
    ScratchFolder folder;
    const auto path = folder / "photo.HEIC";
    if (!writeHeic(path, 64, 32)) GTEST_SKIP() << "no HEVC encoder in this libheif";
    // The limit of 1000 exceeds both sides, so the picture must keep its 64 x 32 and not be
    // enlarged.
    const QImage full = readImageScaled(path, 1000);
    ASSERT_FALSE(full.isNull());
    EXPECT_EQ(full.size(), QSize(64, 32));
    // Lossy coding shifts colours, so the samples lie 24 pixels from the seam at x = 32 and may
    // differ by 24.
    EXPECT_NEAR(QColor(full.pixel(8, 16)).red(), 240, 24);
    EXPECT_NEAR(QColor(full.pixel(56, 16)).blue(), 220, 24);
    // The longer side is brought to 16, a quarter of 64, so 32 becomes 8.
    EXPECT_EQ(readImageScaled(path, 16).size(), QSize(16, 8));
    EXPECT_TRUE(readImageScaled(folder.write("broken.heic", "not a picture"), 100).isNull());
}

}  // namespace
}  // namespace pelmora

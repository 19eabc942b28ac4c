// Emoji from a colour font draw in their own colours, whatever the text's fill.

#include <gtest/gtest.h>

#include <QImage>

#include "render/TextLayout.h"
#include "render/TextRasterizer.h"

namespace pelmora {
namespace {

int countWarm(const QImage& image) {
    // Unpremultiplied 32-bit pixels let the thresholds below compare true colours, and let each
    // row be read as QRgb.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int warm = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // White has equal red and blue, so the letter's fill is not counted, while an opaque
        // orange such as 255, 140, 0 is.
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) > 200 && qRed(row[x]) > 180 && qRed(row[x]) - qBlue(row[x]) > 90) ++warm;
    }
    return warm;
}

TEST(ColorGlyphs, AnEmojiDrawsInColourBesideOutlinedLetters) {
    TextContent content;
    content.text = "A\xF0\x9F\x94\xA5";  // "A🔥"
    content.style.fontName = "Apple Color Emoji";
    content.style.size = 120;
    content.style.fill = Fill::color(RGBA{1, 1, 1, 1});
    for (double scale : {1.0, 0.5, 2.0}) {
        SCOPED_TRACE(scale);
        const std::optional<QImage> image = TextRasterizer::render(
            content, std::nullopt, std::nullopt, {}, false, std::nullopt, 400 * scale, 200 * scale, scale, 0);
        // Stops here on an empty result, which the next line would dereference.
        ASSERT_TRUE(image);
        // The minimum follows the area: 800 pixels at scale 1, 200 at 0.5 and 3200 at 2.
        EXPECT_GT(countWarm(*image), int(800 * scale * scale)) << "the flame's orange";
    }
}

}  // namespace
}  // namespace pelmora

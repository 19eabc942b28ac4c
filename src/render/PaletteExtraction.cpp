/*
 * Sorts pixels into a fixed table of 512 colour buckets in one pass, then ranks the used buckets
 * and averages their sums into colours. The picture is first converted to one byte layout and
 * colour space, so the top bits of its bytes index the table directly. No state outlives a call.
 */
#include "render/PaletteExtraction.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <QColorSpace>

namespace pelmora {

namespace {

struct PaletteBucket {
    int key = 0;
    std::int64_t n = 0;
    std::int64_t r = 0;
    std::int64_t g = 0;
    std::int64_t b = 0;
};

// The picture as premultiplied sRGB bytes R, G, B, A (the drawing QPainter would make, which
// ignores colour spaces: convert first).
QImage makeWorkingBitmap(const QImage& image) {
    QImage source = image;
    const QColorSpace space = source.colorSpace();
    // A picture without a valid colour space is not converted, so its values count as sRGB
    // already.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        source = source.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
    return source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

}  // namespace

std::vector<RGBA> extractPalette(const QImage& image, int count) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || count <= 0) return {};
    const QImage bitmap = makeWorkingBitmap(image);
    if (bitmap.isNull()) return {};
    std::array<PaletteBucket, 512> buckets{};
    for (int key = 0; key < 512; ++key) buckets[std::size_t(key)].key = key;
    for (int y = 0; y < bitmap.height(); ++y) {
        const uchar* row = bitmap.constScanLine(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            const uchar* p = row + 4 * x;
            if (p[3] <= 128) continue;
            // Three bits per channel give keys 0 to 511: R 200, G 100, B 50 becomes 6 * 64 + 3 * 8
            // + 1 = 409.
            const int key = (p[0] >> 5) * 64 + (p[1] >> 5) * 8 + (p[2] >> 5);
            PaletteBucket& bucket = buckets[std::size_t(key)];
            ++bucket.n;
            bucket.r += p[0];
            bucket.g += p[1];
            bucket.b += p[2];
        }
    }
    std::vector<PaletteBucket> found;
    for (const PaletteBucket& bucket : buckets)
        if (bucket.n > 0) found.push_back(bucket);
    // The buckets arrive in key order, and a stable sort keeps that order among equal counts.
    std::stable_sort(found.begin(), found.end(),
                     [](const PaletteBucket& a, const PaletteBucket& b) { return a.n > b.n; });
    if (found.size() > std::size_t(count)) found.resize(std::size_t(count));
    std::vector<RGBA> colors;
    colors.reserve(found.size());
    for (const PaletteBucket& bucket : found) {
        const double n = double(bucket.n);
        // The mean comes from the full bytes, not the bucket's coarse bits: reds 200 and 210 give
        // 205 / 255, about 0.80.
        colors.push_back(RGBA{double(bucket.r) / n / 255.0, double(bucket.g) / n / 255.0,
                              double(bucket.b) / n / 255.0, 1.0});
    }
    return colors;
}

}  // namespace pelmora

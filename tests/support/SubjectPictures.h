#pragma once
// Pictures with a known subject, made by the tests: a disc of bright random texture over a
// plain or gradient background, plus flat and noise pictures that have none.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <QColor>
#include <QImage>

namespace pelmora::testing {

enum class Backdrop { plain, gradient };

struct DiscSpec {
    int width = 240, height = 160;
    double cx = 120, cy = 80, radius = 45;
    Backdrop backdrop = Backdrop::plain;
    unsigned seed = 7;
};

inline bool insideDisc(const DiscSpec& spec, int x, int y) {
    const double dx = x + 0.5 - spec.cx, dy = y + 0.5 - spec.cy;
    return dx * dx + dy * dy <= spec.radius * spec.radius;
}

// Opaque (Format_RGB32): the disc in saturated random colours in 4-pixel cells.
inline QImage makeDiscPicture(const DiscSpec& spec) {
    QImage picture(spec.width, spec.height, QImage::Format_RGB32);
    std::mt19937 random(spec.seed);
    std::uniform_int_distribution<int> hue(0, 359);
    const int cellsX = (spec.width + 3) / 4, cellsY = (spec.height + 3) / 4;
    std::vector<QRgb> cells(std::size_t(cellsX * cellsY));
    for (QRgb& cell : cells) cell = QColor::fromHsv(hue(random), 230, 240).rgb();
    for (int y = 0; y < spec.height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < spec.width; ++x) {
            if (insideDisc(spec, x, y)) {
                row[x] = cells[std::size_t((y / 4) * cellsX + x / 4)];
            } else if (spec.backdrop == Backdrop::plain) {
                row[x] = qRgb(205, 205, 200);
            } else {
                const int v = 40 + (150 * x) / std::max(spec.width - 1, 1);
                row[x] = qRgb(v / 2, v / 2 + 20, v);
            }
        }
    }
    return picture;
}

// Opaque discs of saturated colours (centre x, centre y, radius in pixels) on a plain light
// grey: each disc one thing that stands out.
struct PlacedDisc {
    double cx, cy, radius;
};
inline QImage makeDiscsPicture(int width, int height, const std::vector<PlacedDisc>& discs) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(205, 205, 200));
    int hue = 0;
    for (const PlacedDisc& disc : discs) {
        const QColor colour = QColor::fromHsv(hue, 230, 220);
        hue = (hue + 137) % 360;
        for (int y = 0; y < height; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const double dx = x + 0.5 - disc.cx, dy = y + 0.5 - disc.cy;
                if (dx * dx + dy * dy <= disc.radius * disc.radius) row[x] = colour.rgb();
            }
        }
    }
    return picture;
}

inline QImage makeFlatPicture(int width, int height, int grey = 128) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(grey, grey, grey));
    return picture;
}

inline QImage makeNoisePicture(int width, int height, unsigned seed = 3) {
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb(value(random), value(random), value(random));
    }
    return picture;
}

// Intersection over union of a grey mask (128 and up counts) with the disc.
inline double discIoU(const QImage& grey, const DiscSpec& spec) {
    std::int64_t both = 0, either = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            const bool found = row[x] >= 128, truth = insideDisc(spec, x, y);
            both += found && truth;
            either += found || truth;
        }
    }
    return either == 0 ? 0 : double(both) / double(either);
}

}  // namespace pelmora::testing

#include "render/CoverageRaster.h"

#include <gtest/gtest.h>

#include <QImage>

#include "render/FillPainter.h"

namespace pelmora {
namespace {

// Gradient colours taken for a stretch of a row (two pixels at a time) are those of each
// pixel by itself, at odd starts and lengths, inside the fill's rectangle and past its ends.
TEST(FillRows, StretchesMatchTheirPixelsOneByOne) {
    const std::vector<GradientStop> stops = {
        {RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0.5, 1, 0.6}, 0.7}, {RGBA{0, 0, 1, 1}, 1}};
    const QRectF rect(13.5, 7.25, 301, 187);
    const Fill fills[] = {Fill::linear(stops, 0),   Fill::linear(stops, 45),
                          Fill::linear(stops, 90),  Fill::linear(stops, 110),
                          Fill::linear(stops, 200), Fill::radial(stops)};
    const int spans[][2] = {{0, 1}, {0, 2}, {1, 4}, {3, 10}, {-40, 7}, {290, 77}, {0, 400}};
    for (std::size_t f = 0; f < std::size(fills); ++f) {
        const FillRows rows(fills[f], rect);
        for (const int y : {-20, 0, 7, 100, 193, 260}) {
            for (const auto& span : spans) {
                const int x0 = span[0], x1 = span[0] + span[1];
                std::vector<QRgb> colours(static_cast<std::size_t>(span[1]));
                rows.pixels(y, x0, x1, colours.data());
                for (int x = x0; x < x1; ++x)
                    ASSERT_EQ(colours[std::size_t(x - x0)], rows.at(x, y))
                        << "fill " << f << " at " << x << ", " << y;
            }
        }
    }
}

// A solid colour painted over a stretch of coverage four pixels at a time gives what it gives
// pixel by pixel, over clear and coloured pixels, added or over, at every coverage the
// painter tells apart (none, whole, between).
TEST(CoverageRaster, SolidSpansMatchTheirPixelsOneByOne) {
    const float coverage[] = {0, 0.0005f, 0.001f, 0.0011f, 0.25f, 0.5f,  1,     0.999f, 0.9985f,
                              1, 1,       1,      0.73f,   0,     0.02f, 0.61f, 1,      0.3f};
    const int n = int(std::size(coverage));
    const float colours[][4] = {{1, 0, 0, 1}, {0.2f, 0.5f, 0.1f, 0.6f}, {0, 0, 0, 0}};
    for (const auto& rgba : colours) {
        for (const auto blend : {CoverageRaster::Blend::over, CoverageRaster::Blend::plus}) {
            for (const double opacity : {1.0, 0.55}) {
                for (int from = 0; from < 5; ++from) {
                    QImage whole(n, 1, QImage::Format_ARGB32_Premultiplied);
                    QRgb* pixels = reinterpret_cast<QRgb*>(whole.scanLine(0));
                    for (int x = 0; x < n; ++x)
                        pixels[x] = x % 3 == 0 ? 0 : qRgba(40 * (x % 4), 17 * x, 90, 100 + 8 * x);
                    QImage single = whole.copy();
                    CoverageRaster::SolidPaint(whole, rgba, opacity, blend)
                        .span(0, from, n, coverage + from);
                    CoverageRaster::SolidPaint one(single, rgba, opacity, blend);
                    for (int x = from; x < n; ++x) one.span(0, x, x + 1, coverage + x);
                    for (int x = 0; x < n; ++x)
                        ASSERT_EQ(reinterpret_cast<const QRgb*>(whole.constScanLine(0))[x],
                                  reinterpret_cast<const QRgb*>(single.constScanLine(0))[x])
                            << "pixel " << x << " from " << from << " blend " << int(blend)
                            << " opacity " << opacity << " alpha " << rgba[3];
                }
            }
        }
    }
}

}  // namespace
}  // namespace pelmora

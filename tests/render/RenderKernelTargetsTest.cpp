/*
 * Draws dabs, liquify maps, linear fills, coverage fills and shatter pieces under different
 * Highway targets and compares the results as flat byte strings. Each test hands a lambda to
 * holdsToOneLane, which calls it once for the reference and again for each target, so a lambda
 * must start afresh and depend on nothing an earlier call left behind. targetPicture computes the
 * starting pixels by formula and bytesOf flattens a finished picture. The forced target is state
 * of the whole process, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageRenderer.h"
#include "render/CoverageRaster.h"
#include "render/FillPainter.h"
#include "render/LiquifyField.h"
#include "render/RadialDab.h"
#include "render/Shatter.h"

namespace pelmora {
namespace {

// The drawers' vector kernels at every width this build compiled and this processor runs, each
// forced in turn, held bit for bit to the one-lane build, where every kernel leaves its rows to
// the per-pixel code. Odd sizes put the cut between vectors and the per-pixel tail everywhere.
class RenderKernelTargets : public ::testing::Test {
protected:
    // Passing 0 lifts the forced target; without it, tests that run later in this process would
    // stay on the last one forced here.
    void TearDown() override { hwy::SetSupportedTargetsForTest(0); }

    // `make` run with the one-lane build, then with each compiled target: the same bytes.
    void holdsToOneLane(const std::function<std::vector<std::uint8_t>()>& make,
                        const std::string& what) {
        // The override has to be lifted before the list is read, because a forced target would
        // also narrow what SupportedAndGeneratedTargets reports.
        hwy::SetSupportedTargetsForTest(0);
        const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
        // With a single target there would be nothing to compare, so that counts as a failure and
        // not as a silent pass. The assertion leaves this helper alone, not the test that called
        // it.
        ASSERT_GT(targets.size(), 1u);
        hwy::SetSupportedTargetsForTest(HWY_SCALAR);
        const std::vector<std::uint8_t> plain = make();
        for (const std::int64_t target : targets) {
            hwy::SetSupportedTargetsForTest(target);
            // Comparing inside EXPECT_TRUE keeps a mismatch from dumping whole pictures into the
            // log; the label and the target name say where it happened.
            EXPECT_TRUE(make() == plain) << what << " on " << hwy::TargetName(target);
        }
    }
};

// Translucent premultiplied pixels, some clear.
QImage targetPicture(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Each colour byte is a * c / 255 with c at most 255, so it cannot exceed alpha and
            // the pixel stays validly premultiplied. At x = 20, y = 10 alpha is 100 + 110 = 210
            // and c is 110, 120 and 130, which gives the bytes 90, 98, 107, 210.
            const int a = (x + 2 * y) % 7 == 0 ? 0 : (x * 5 + y * 11) % 256;
            for (int k = 0; k < 3; ++k)
                row[4 * x + k] = std::uint8_t(a * ((x * (k + 3) + y * (5 - k)) % 256) / 255);
            row[4 * x + 3] = std::uint8_t(a);
        }
    }
    return image;
}

std::vector<std::uint8_t> bytesOf(const QImage& image) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.constScanLine(y);
        // Takes just the bytes of the pixels in a row, not the stride, so that padding, whose
        // content is undefined, can't cause a difference.
        out.insert(out.end(), row, row + image.width() * (image.depth() / 8));
    }
    return out;
}

TEST_F(RenderKernelTargets, RadialDabs) {
    holdsToOneLane(
        [] {
            QImage image = targetPicture(71, 29);
            // The dabs pile up on one picture, so a deviation in an early one is carried into
            // those drawn over it. Centres run from x = -3.3 to 71.5 on a picture 71 wide and
            // radii from 0.7 to 30.3: the first dab misses the picture altogether, and the last,
            // with radius 15.5, hangs over the right edge.
            for (int i = 0; i < 23; ++i) {
                DabShape dab;
                dab.cx = -3.3 + i * 3.4;
                dab.cy = 1.7 + (i * 7 % 13) * 2.3;
                dab.radius = 0.7 + (i % 9) * 3.7;
                dab.hardness = 0.1 * (i % 10);
                dab.alpha = 0.3 + 0.07 * (i % 10);
                drawRadialDab(image.bits(), image.width(), image.height(), image.bytesPerLine(),
                              {2, 1, 0}, {0.9f, 0.3f, 0.6f}, dab, DabBlend::normal);
            }
            return bytesOf(image);
        },
        "dabs");
}

TEST_F(RenderKernelTargets, LiquifyMaps) {
    holdsToOneLane(
        [] {
            const QImage source = targetPicture(53, 31);
            LiquifyField field(source.constBits(), source.width(), source.height(),
                               source.bytesPerLine());
            // A deep copy, so that rendering writes to other memory than the pixels the field was
            // built from.
            QImage target = source.copy();
            std::vector<std::uint8_t> out;
            int m = 0;
            for (const LiquifyMode mode : {LiquifyMode::forward, LiquifyMode::twirl,
                                           LiquifyMode::bloat}) {
                // The one field takes all three warps in turn, at x = 12.5, 21.5 and 30.5, and is
                // rendered after each, so the bytes of every stage are compared.
                field.warp(mode, false, 12.5f + 9 * float(m), 14, 17, 0.4f, 0.8f, {6.3f, -4.1f});
                // The rectangle spans x from -2 to 48.5 and y from 1.5 to 37.5 on a 53 x 31
                // picture: it overhangs at the left and below, leaves columns free at the right,
                // and has edges between pixels.
                field.render(target.bits(), QRectF(-2, 1.5, 50.5, 36));
                const std::vector<std::uint8_t> bytes = bytesOf(target);
                out.insert(out.end(), bytes.begin(), bytes.end());
                ++m;
            }
            return out;
        },
        "liquify");
}

TEST_F(RenderKernelTargets, LinearFillRows) {
    const std::vector<GradientStop> stops = {
        {RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0.5, 1, 0.6}, 0.7}, {RGBA{0, 0, 1, 1}, 1}};
    holdsToOneLane(
        [&] {
            std::vector<std::uint8_t> out;
            for (const double angle : {0.0, 45.0, 110.0, 200.0}) {
                const FillRows rows(Fill::linear(stops, angle), QRectF(13.5, 7.25, 61, 37));
                // The fill's rectangle covers y from 7.25 to 44.25, so rows -20 and 3 lie above
                // it, 40 inside and 70 below.
                for (const int y : {-20, 3, 40, 70}) {
                    for (const int x0 : {-30, 0, 5}) {
                        // The buffer holds exactly the columns from x0 up to but not including
                        // 107: 137, 107 or 102 pixels. With eight lanes that leaves tails of 1, 3
                        // and 6 pixels. It starts zeroed, so its content is defined before the
                        // call.
                        std::vector<QRgb> colours(std::size_t(107 - x0));
                        rows.pixels(y, x0, 107, colours.data());
                        const auto* bytes = reinterpret_cast<const std::uint8_t*>(colours.data());
                        out.insert(out.end(), bytes, bytes + colours.size() * 4);
                    }
                }
            }
            return out;
        },
        "linear fill");
}

// Coverage swept and painted: solid colours over and added, opaque and translucent, and
// gradient rows, in a clip a few blocks wide (blocks and runs) and a narrow one (whole rows),
// over clear and coloured pixels.
TEST_F(RenderKernelTargets, CoverageFills) {
    const std::vector<GradientStop> stops = {{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0.5, 1, 0.6}, 0.7}};
    holdsToOneLane(
        [&] {
            std::vector<std::uint8_t> out;
            for (const QSize size : {QSize(45, 19), QSize(163, 21)}) {
                // All twelve fills of one size, eight solid and four gradient, land on this
                // picture one over the other.
                QImage target = targetPicture(size.width(), size.height());
                QPainterPath path;
                // Both shapes reach past the picture: the ellipse at the left and the bottom, the
                // rectangle at the top and the right. Coverage therefore has to be cut at the clip
                // as well as at the outlines.
                path.addEllipse(QRectF(-5.3, 2.7, size.width() * 0.8, size.height() * 1.1));
                path.addRect(QRectF(size.width() * 0.3, -4, size.width() * 0.9, 7.5));
                const QRect clips[] = {QRect(0, 0, size.width(), size.height()),
                                       QRect(3, 2, size.width() - 7, size.height() - 5)};
                int k = 0;
                for (const QRect& clip : clips) {
                    for (const auto blend : {CoverageRaster::Blend::over, CoverageRaster::Blend::plus}) {
                        for (const double opacity : {1.0, 0.55}) {
                            CoverageRaster raster(clip);
                            // k moves on here, before the colour below reads it. The angles run 5,
                            // 12, 19 and so on to 54 degrees, and the odd k after the step means
                            // that alpha 1.0 goes with opacity 1.0, and alpha 0.8 with 0.55.
                            raster.addPath(path, QTransform().rotate(5 + 7 * k++));
                            raster.setWeight(0.6f);
                            raster.addPath(path, QTransform().translate(3.3, 1.7));
                            const float rgba[4] = {0.8f, 0.5f, 0.1f, k % 2 ? 1.0f : 0.8f};
                            raster.fillSolid(target, rgba, opacity, blend);
                        }
                    }
                    for (const Fill& fill : {Fill::linear(stops, 30), Fill::radial(stops)}) {
                        CoverageRaster raster(clip);
                        raster.addPath(path, QTransform().scale(0.7, 0.8).translate(4.1, 3.3));
                        raster.fillRows(target, FillRows(fill, QRectF(2.5, 1.25, 40, 17)));
                    }
                }
                const std::vector<std::uint8_t> bytes = bytesOf(target);
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
            return out;
        },
        "coverage");
}

// Flying pieces over a bitmap's bytes (both byte orders) and over float pixels, the frame at the
// bitmap's corner and inside it: pixels inside the pieces' boxes, on their edges and past the
// picture.
TEST_F(RenderKernelTargets, ShatterPieces) {
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied}) {
        const QImage bitmap = targetPicture(57, 39, format);
        const Image bytes = Image::fromBitmap(bitmap);
        ColorMatrix fade;
        // Only the alpha row is set, scaling alpha by 0.9.
        fade.a = {0, 0, 0, 0.9f};
        const Image floats = bytes.colorMatrix(fade);
        for (const ImageRect& rect : {ImageRect::make(0, 0, 57, 39), ImageRect::make(5, 3, 47, 31)}) {
            holdsToOneLane(
                [&] {
                    std::vector<std::uint8_t> out;
                    for (const Image* source : {&bytes, &floats}) {
                        for (const double progress : {0.3, 0.75}) {
                            // Cached pixels from the previous target could otherwise answer this
                            // render, and the comparison would hold without the kernel having run.
                            clearRenderCaches();
                            cv::Mat mat;
                            // The area reaches 9 pixels past the 57 x 39 picture at both sides and
                            // 7 above and below. The check is an EXPECT because an ASSERT can't be
                            // used in a lambda that returns a value.
                            EXPECT_TRUE(renderPixels(Shatter::shatterImage(*source, false, progress, rect),
                                                     PixelRect{-9, -7, 75, 53}, mat));
                            // The copy is continuous in memory, which the insert below needs,
                            // since it reads all rows as one block from data onwards.
                            const cv::Mat whole = mat.clone();
                            out.insert(out.end(), whole.data,
                                       whole.data + whole.total() * whole.elemSize());
                        }
                    }
                    return out;
                },
                "shatter");
        }
    }
}

}  // namespace
}  // namespace pelmora

// A shrinking live raster frame averages the raster over blocks once and afterwards only the
// tiles whose pixels changed: the frame equals one drawn afresh, and a dab redoes few tiles.
// Brush and liquify drags over a phone photo made by ffmpeg, shown shrunk, turned and mirrored,
// enlarged and as a mask, into the two frame buffers a view alternates: every frame equals one
// drawn afresh, and a move redraws a small part of the frame.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QPainter>

#include "platform/ScratchFolder.h"
#include "render/LiveRaster.h"
#include "render/LiveRasterFrame.h"
#include "render/RasterSession.h"

namespace pelmora {
namespace {

TEST(LiveRasterFrame, ADabRedrawsOnlyTheTilesItTouches) {
    const std::shared_ptr<LiveRaster> raster = LiveRaster::make(4096, 4096, false);
    ASSERT_TRUE(raster);
    {
        std::optional<QImage> context = raster->makeContext();
        ASSERT_TRUE(context);
        context->fill(QColor(200, 200, 200));
    }
    LiveRasterPlacement placement;
    placement.size = {1000, 1000};
    QImage frame(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    LiveRasterScratch scratch;
    ASSERT_EQ(drawLiveRaster(raster->makeImage(), placement, {}, 1, frame, scratch, raster->takeChanged()),
              LiveResample::lanczos);
    EXPECT_EQ(scratch.tilesRedone, scratch.tileCount);
    EXPECT_GT(scratch.tileCount, 4);

    // A red disc near one corner, noted as changed.
    {
        std::optional<QImage> context = raster->makeContext();
        QPainter painter(&*context);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        painter.drawEllipse(QPointF(300, 300), 60, 60);
    }
    raster->markChanged(QRectF(238, 238, 124, 124));
    drawLiveRaster(raster->makeImage(), placement, {}, 1, frame, scratch, raster->takeChanged());
    EXPECT_EQ(scratch.tilesRedone, 1);
    // The same as a frame drawn afresh.
    QImage fresh(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    LiveRasterScratch other;
    drawLiveRaster(raster->makeImage(), placement, {}, 1, fresh, other);
    EXPECT_EQ(frame, fresh);
    EXPECT_GT(qRed(frame.pixel(73, 73)), 200);
    EXPECT_LT(qGreen(frame.pixel(73, 73)), 60);

    // Nothing changed: no tile redone; a frame of another kind forgets the cache.
    drawLiveRaster(raster->makeImage(), placement, {}, 1, frame, scratch, raster->takeChanged());
    EXPECT_EQ(scratch.tilesRedone, 0);
    placement.size = {4096, 4096};
    QImage large(4096, 4096, QImage::Format_ARGB32_Premultiplied);
    drawLiveRaster(raster->makeImage(), placement, {}, 1, large, scratch, raster->takeChanged());
    EXPECT_EQ(scratch.reducedFrom, nullptr);
}

// A 4032 x 3024 picture with a photo's mix of smooth areas, detail and grain, made once.
const QImage& phonePhoto() {
    static const QImage photo = [] {
        const testing::ScratchFolder folder;
        const std::filesystem::path out = folder.path() / "photo.png";
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
            "mandelbrot=size=4032x3024:maxiter=64,noise=alls=12:allf=u -frames:v 1 -pix_fmt "
            "rgba '" + out.string() + "'";
        if (std::system(command.c_str()) != 0) return QImage();
        return QImage(QString::fromStdString(out.string()))
            .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }();
    return photo;
}

TEST(LiveRasterFrame, DragsOverAPhotoRedrawLittleAndMatchAFreshFrame) {
    const QImage& photo = phonePhoto();
    ASSERT_EQ(photo.size(), QSize(4032, 3024));
    Layer layer;
    layer.content = LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}});
    layer.frame = {{0, 0}, {1008, 756}};
    struct Case {
        const char* name;
        RasterSession::Target target;
        CanvasTool tool;
        LiveRasterPlacement placement;
        double scale;
        LiveResample path;
    };
    LiveRasterPlacement shrunk;
    shrunk.size = {1008, 756};
    LiveRasterPlacement turned = shrunk;
    turned.crop = {{0.05, 0.1}, {0.9, 0.8}};
    turned.rotation = 12;
    turned.flipX = true;
    LiveRasterPlacement enlarged;
    enlarged.crop = {{0.1, 0.3}, {0.1, 0.1}};
    enlarged.size = {600, 450};
    const Case cases[] = {
        {"brush shrunk", RasterSession::Target::pixels, CanvasTool::brush, shrunk, 1.5,
         LiveResample::lanczos},
        {"liquify turned", RasterSession::Target::pixels, CanvasTool::liquify, turned, 1,
         LiveResample::lanczos},
        {"brush enlarged", RasterSession::Target::pixels, CanvasTool::brush, enlarged, 1,
         LiveResample::affine},
        {"mask shrunk", RasterSession::Target::mask, CanvasTool::maskBrush, shrunk, 1,
         LiveResample::lanczos},
    };
    BrushSettings brush;
    brush.size = 40;
    brush.hardness = 0.6;
    brush.opacity = 1;
    brush.color = RGBA{0.9, 0.2, 0.1, 1};
    RetouchOptions options;
    options.liquifyMode = LiquifyMode::forward;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mask is painted on a text layer of the same frame, starting from the photo's greys.
        Layer painted = layer;
        if (c.target == RasterSession::Target::mask)
            painted.content = LayerContent::text(TextContent{"Hi", {}});
        auto session = RasterSession::make(painted, c.target, std::nullopt, true, std::nullopt, photo);
        ASSERT_TRUE(session && session->live());
        LiveRaster& live = *session->live();
        const RasterLook look =
            c.target == RasterSession::Target::mask ? RasterLook(&LiveRaster::maskLookInto) : RasterLook();
        const int w = int(std::lround(c.placement.size.width * c.scale));
        const int h = int(std::lround(c.placement.size.height * c.scale));
        // The two buffers a view alternates between.
        QImage buffers[2] = {QImage(w, h, QImage::Format_ARGB32_Premultiplied),
                             QImage(w, h, QImage::Format_ARGB32_Premultiplied)};
        LiveRasterScratch scratch;
        const auto drawFresh = [&] {
            QImage fresh(w, h, QImage::Format_ARGB32_Premultiplied);
            LiveRasterScratch other;
            drawLiveRaster(live.makeImage(), c.placement, look, c.scale, fresh, other);
            return fresh;
        };
        // Across the part shown, from its centre; the brush a tenth as large when it is enlarged.
        const Rect& crop = c.placement.crop;
        const double cx = (crop.minX() + crop.width() / 2) * 1008;
        const double cy = (crop.minY() + crop.height() / 2) * 756;
        const double stepX = crop.width() * 1008 / 12, stepY = crop.height() * 756 / 12;
        BrushSettings sized = brush;
        sized.size = brush.size * crop.width();
        for (int move = 0; move < 9; ++move) {
            // No move at 5 and 6: the buffers catch up, then nothing is drawn.
            if (move > 0 && move != 5 && move != 6) {
                session->strokeTo(sized, c.tool, false, options,
                                  {cx + stepX * (move - 4), cy + stepY * ((move % 3) - 1)});
            }
            QImage& frame = buffers[move % 2];
            const std::lock_guard guard(live.pixelsLock());
            ASSERT_EQ(drawLiveRaster(live.makeImage(), c.placement, look, c.scale, frame, scratch,
                                     live.takeChanged()),
                      c.path);
            ASSERT_EQ(frame, drawFresh()) << "move " << move;
            if (move >= 2) {
                // Past each buffer's first frame, a move redraws a small part of it.
                EXPECT_LT(scratch.frameTilesRedone * 4, scratch.frameTileCount) << "move " << move;
                if (move == 6) {
                    EXPECT_EQ(scratch.frameTilesRedone, 0);
                }
            }
        }
        session->endStroke();
    }
}

}  // namespace
}  // namespace pelmora

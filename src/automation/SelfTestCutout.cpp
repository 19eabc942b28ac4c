// The cut-out checks: the subject of a drawn portrait found on this computer, then on a page the
// cut made with a mask while the layer keeps its photo, a painted refinement, the hidden mask
// files, the reset, the page rendered over its background and the background restored.

#include <cmath>
#include <cstdlib>

#include <QBuffer>
#include <QPainter>
#include <fmt/format.h>

#include "agent/EditorCompletion.h"
#include "appmodel/AppModel.h"
#include "automation/SelfTest.h"
#include "automation/ShotCapture.h"
#include "automation/ShotSession.h"
#include "automation/TestPicture.h"
#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "render/BitmapRender.h"
#include "render/FillImage.h"
#include "render/LayerCompositor.h"
#include "render/LayerRasterizer.h"
#include "render/RasterSession.h"
#include "render/RenderScope.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace SelfTest {

namespace {

// The shapes drawn in makePortraitPicture have fixed sizes and reach 620 up from the bottom edge
// (380 + 240), so a side below that would cut off the disc.
constexpr int kPortraitSide = 800;

// Encodes in memory, with no temporary file. A null picture or a failed save gives none, which
// runCutoutPageChecks reports as a failed setup.
std::optional<std::string> encodePortraitPNG(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

// Answers a copy of the layer as it is now. Later edits do not show in it, so the checks look the
// layer up again after each edit.
std::optional<Layer> findPageLayer(const ProjectEditor& editor, const Uuid& layerID) {
    return editor.getCurrentDesign().findLayer(layerID);
}

// The pointer leads into the layer passed in, so it must not be used once that layer is reassigned
// or gone. Null for a layer without image content.
const ImageContent* imageOf(const Layer& layer) {
    return layer.content.get<LayerContent::Image>();
}

// The mask the layer wears now, as opposed to the one its image records as the cut's own
// (cutoutMaskOf). The checks compare the two: equal after a cut or a reset, different after a
// refinement.
std::optional<Uuid> maskAssetOf(const Layer& layer) {
    return layer.mask ? std::optional<Uuid>(layer.mask->assetID) : std::nullopt;
}

std::optional<Uuid> cutoutMaskOf(const Layer& layer) {
    const ImageContent* image = imageOf(layer);
    return image ? image->cutoutMaskID : std::nullopt;
}

// Masks are told apart by the tool in their origin; an asset that was not made by an edit has no
// such origin and is never one.
bool isHiddenMask(const Asset& asset) {
    const auto* edited = std::get_if<AssetOrigin::Edited>(&asset.origin.value);
    return edited && (edited->tool == "cutout-mask" || edited->tool == "maskBrush");
}

// The page without one layer, over its background, at scale 1 and the page's size; none when it
// cannot be drawn.
std::optional<QImage> renderPageWithout(const Project& project, const Design& design,
                                        const Uuid& layerID) {
    static const std::vector<Scene3D> noScenes;
    const RenderScope scope = RenderScope::init(project.designs, noScenes);
    const double width = std::round(design.size.width), height = std::round(design.size.height);
    // Holds the scope by reference, which is fine only because the compositor uses it within this
    // function.
    const LayerSource source = [&scope](const Layer& layer) {
        return std::optional<LayerPicture>(
            LayerRasterizer::renderLayerShared(layer, scope, 0, true, 1.0));
    };
    const Image composite = LayerCompositor::composite(
        design, makeFillImage(design.background, width, height), {layerID}, {}, source, 1.0);
    if (composite.isEmpty()) return std::nullopt;
    return renderCGImage(composite, ImageRect::make(0, 0, width, height));
}

}  // namespace

QImage makePortraitPicture() {
    QImage picture = Shots::drawTestPicture(kPortraitSide, kPortraitSide, 1);
    if (picture.isNull()) return {};
    // Gives the painter a known format with alpha, whatever format the drawn picture came in.
    picture = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull()) return {};
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(249, 115, 22));
    // Placed with the origin at the bottom left: the block x 250, y 80, 300 × 320 and the disc
    // x 280, y 380, 240 × 240 on top of it.
    const auto flipped = [](double x, double y, double w, double h) {
        // Qt counts y downwards, so the bottom-left origin is flipped: the block's top becomes 800
        // - 80 - 320 = 400 and the disc's 800 - 380 - 240 = 180. The disc then ends at 420 and
        // overlaps the block by 20 rows, which makes them one connected subject.
        return QRectF(x, kPortraitSide - y - h, w, h);
    };
    painter.drawRect(flipped(250, 80, 300, 320));
    painter.drawEllipse(flipped(280, 380, 240, 240));
    // Ended before the return, so that no painter is still active on the picture when it is handed
    // out.
    painter.end();
    return picture;
}

int brightnessAt(const QImage& image, const Design& design, double x, double y) {
    // Written as "not greater than zero" so that a NaN size is turned away as well as zero and
    // negative ones.
    if (image.isNull() || !(design.size.width > 0) || !(design.size.height > 0)) return -1;
    // Page points are scaled to the image's own pixels: x 400 on a page 1080 wide falls in column
    // 200 of an image 540 wide.
    const double column = std::trunc(x / design.size.width * image.width());
    const double row = std::trunc(y / design.size.height * image.height());
    // Tested while still floating point, because converting a non-finite or far too large value to
    // int is undefined.
    if (!std::isfinite(column) || !std::isfinite(row) || column < 0 || row < 0 ||
        column >= image.width() || row >= image.height())
        return -1;
    // Only the one pixel is converted, which fixes the byte order as red, green, blue, alpha
    // without converting the whole image.
    const QImage pixel = image.copy(int(column), int(row), 1, 1)
                             .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* bytes = pixel.constBits();
    if (bytes[3] == 0) return -1;
    const double alpha = bytes[3];
    // Dividing by alpha undoes the premultiplication. The portrait's opaque orange (249, 115, 22)
    // sums to about 1.514, and times 85 that is cut to 128; opaque white gives 255.
    const double sum = std::min(1.0, bytes[0] / alpha) + std::min(1.0, bytes[1] / alpha) +
                       std::min(1.0, bytes[2] / alpha);
    return int(std::trunc(sum * 85));
}

bool rendersCutout(int cornerPage, int cornerBackground, int middlePage, int middleBackground) {
    // Corners of 100 and 105 with middles of 128 and 100 pass (5 and 28). A difference of exactly
    // 12 fails on either side.
    return std::abs(cornerPage - cornerBackground) < 12 &&
           std::abs(middlePage - middleBackground) >= 13;
}

void checkVisionCutout(const std::shared_ptr<ShotSession>& session, const QImage& portrait) {
    // A portrait that was not made and one without a found subject take the same path: one failure
    // line and no shot.
    const std::optional<QImage> cut =
        portrait.isNull() ? std::nullopt : cutOutSubject(portrait);
    if (!cut) {
        report(*session, "vision.cutout", false, "no subject");
        return;
    }
    report(*session, "vision.cutout", true,
           fmt::format("{}\u00D7{}", cut->width(), cut->height()));
    Shots::writeShot(*session, *cut, "31-cutout");
}

// Works on one image layer through a chain of edits: cut, refine, reset, render, restore. Each
// check reads the state the edit before it left behind, so the order cannot be changed freely.
Task<void> runCutoutPageChecks(std::shared_ptr<ShotSession> session, QImage portrait) {
    std::shared_ptr<ProjectEditor> editor = session->app().shareEditor();
    // A missing editor, a failed encoding and a failed import all end up as a missing photo, so
    // one test covers them and the editor is known to exist after it.
    const std::optional<std::string> png = editor ? encodePortraitPNG(portrait) : std::nullopt;
    const std::optional<Asset> photo =
        png ? session->app().getLibrary().addData(*png, AssetKind::image, "Portrait", "png",
                                                  AssetOrigin::imported(), {})
            : std::nullopt;
    if (!photo) {
        report(*session, "cutout.setup", false);
        co_return;
    }

    const Uuid layerID = editor->addImageLayer(*photo, std::nullopt, false).id;
    // The callback holds the editor and the id by value, so both stay valid while the cut is under
    // way. A wait that ends without a result counts as not cut.
    EditorCompletion<bool> cutting(
        [editor, layerID](EditorCompletion<bool>::Done done) { cutOutSubject(*editor, layerID, std::move(done)); });
    const std::optional<bool> cutResult = co_await cutting;
    const bool cut = cutResult.value_or(false);

    // The editor may have been replaced meanwhile: the checks read the one still open.
    if (session->app().getEditor() != editor.get()) co_return;
    std::optional<Layer> layer = findPageLayer(*editor, layerID);
    {
        const ImageContent* image = layer ? imageOf(*layer) : nullptr;
        // The image must still point at the imported photo: the cut may add a mask but not replace
        // the picture, and the layer's mask must be the one recorded as the cut's own.
        report(*session, "cutout.keeps-photo",
               cut && image && image->assetID == photo->id && layer->mask &&
                   image->cutoutMaskID == maskAssetOf(*layer));
    }
    if (!layer) co_return;

    // Refine: one white stroke along the layer's middle line.
    std::unique_ptr<RasterSession> painting = RasterSession::make(
        *layer, RasterSession::Target::mask, std::nullopt, false, std::nullopt, std::nullopt);
    if (!painting) co_return;
    const Rect frame = layer->frame;
    BrushSettings brush;
    // Wider than the layer is high, so a single pass along the middle covers it from top to
    // bottom: 600 for a frame 500 high.
    brush.size = 1.2 * frame.size.height;
    brush.hardness = 1;
    brush.opacity = 1;
    brush.color = {96.0 / 255, 165.0 / 255, 250.0 / 255, 1};
    for (int step = 0;; ++step) {
        // Worked out from the step number, so rounding errors do not add up. A frame from 100 to
        // 600 gets 26 points, the last one exactly on its right edge.
        const double x = frame.minX() + 20.0 * step;
        if (x > frame.maxX()) break;
        painting->strokeTo(brush, CanvasTool::maskBrush, true, RetouchOptions{},
                           Point{x, frame.midY()});
    }
    painting->endStroke();
    if (const std::optional<std::string> maskPNG = painting->makePNGData()) {
        // The origin given here is one that isHiddenMask recognises, so the painted mask also
        // counts in the media check below.
        if (const std::optional<Asset> mask = session->app().getLibrary().addData(
                *maskPNG, AssetKind::image, "mask", "png", AssetOrigin::edited("cutout-mask"), {}))
            refineCutoutMask(*editor, layerID, mask->id);
    }
    layer = findPageLayer(*editor, layerID);
    // The refinement changes only the mask the layer wears; the image goes on recording the cut's
    // own, which is what the reset returns to.
    report(*session, "cutout.refine-paints-mask",
           layer && maskAssetOf(*layer) != cutoutMaskOf(*layer));

    {
        MediaLibrary& library = session->app().getLibrary();
        bool shown = false, kept = false;
        // Two lists are searched because a mask absent from the visible one proves nothing by
        // itself: it must also be found among all assets, or the check would pass with no mask
        // made.
        for (const Asset& asset : library.listVisibleAssets()) shown = shown || isHiddenMask(asset);
        for (const Asset& asset : library.assets()) kept = kept || isHiddenMask(asset);
        report(*session, "cutout.masks-hidden-from-media", !shown && kept);
    }

    resetCutout(*editor, layerID);
    layer = findPageLayer(*editor, layerID);
    report(*session, "cutout.reset", layer && maskAssetOf(*layer) == cutoutMaskOf(*layer));

    // Rendered after the reset, so the page shows the cut's own mask and not the painted one.
    const std::optional<QImage> page = editor->renderCurrentPage(std::nullopt, 1.0);
    if (page && layer) {
        const Design design = editor->getCurrentDesign();
        if (const std::optional<QImage> background =
                renderPageWithout(editor->getProject(), design, layerID)) {
            const Rect box = layer->frame;
            // Six units inside the frame's top left corner the portrait has only backdrop, so the
            // cut should let the page background through. The portrait's middle (400, 400) lies on
            // the orange disc, which should stay and differ from the background.
            const double cx = box.minX() + 6, cy = box.minY() + 6;
            const int cornerPage = brightnessAt(*page, design, cx, cy);
            const int cornerBackground = brightnessAt(*background, design, cx, cy);
            const int middlePage = brightnessAt(*page, design, box.midX(), box.midY());
            const int middleBackground = brightnessAt(*background, design, box.midX(), box.midY());
            report(*session, "cutout.renders",
                   rendersCutout(cornerPage, cornerBackground, middlePage, middleBackground),
                   fmt::format("corner {} vs page {}, middle {} vs {}", cornerPage,
                               cornerBackground, middlePage, middleBackground));
            Shots::writeShot(*session, *page, "31b-cutout-page");
        }
    }

    // Comes last because it takes away the mask that the earlier checks and the rendered page
    // depend on.
    restoreBackground(*editor, layerID);
    layer = findPageLayer(*editor, layerID);
    report(*session, "cutout.restore-background",
           !layer || (!layer->mask && !cutoutMaskOf(*layer)));
}

}  // namespace SelfTest

}  // namespace pelmora

// A layer's raster mask: made to show all or nothing, the picture's subject or the pixel
// selection, and its switches (invert, on, off, delete, feather).

#include <memory>

#include <QImage>

#include "agent/AgentTools.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/LayerMasks.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora::PhotoshopTools {

namespace {

constexpr std::string_view noMaskMessage = "couldn't make the mask";
// The side of a mask that shows everything or nothing.
constexpr int kPlainMaskSide = 512;
// The largest side a subject mask is worked out at.
constexpr double kSubjectSide = 4096;

std::optional<std::string> plainMaskPNG(bool reveal) {
    QImage grey(kPlainMaskSide, kPlainMaskSide, QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    grey.fill(reveal ? 255 : 0);
    return encodePNG(grey);
}

// Stores the bytes as the mask picture and gives the layer a new mask over it.
void installMask(const std::optional<std::string>& png, ProjectEditor& editor, const Uuid& layerID) {
    if (!png) throw AIError(std::string(noMaskMessage));
    const std::optional<Asset> asset = editor.getApp().getLibrary().addData(
        *png, AssetKind::image, "Mask", "png", AssetOrigin::edited("mask"), {});
    if (!asset) throw AIError(std::string(noMaskMessage));
    useMaskPicture(editor, layerID, asset->id, "Mask");
}

// The subject mask of an image layer's picture, to be worked out on a worker.
auto subjectMaskPNG(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    std::optional<std::filesystem::path> file;
    if (image) file = AssetFiles::shared().lookupURL(image->assetID);
    if (!file) throw AIError("subject: an image layer");
    return onWorker([file = std::move(*file)]() -> std::optional<std::string> {
        const std::optional<QImage> picture = loadImageFile(file, kSubjectSide);
        if (!picture) return std::nullopt;
        const std::optional<QImage> mask = makeSubjectMask(*picture);
        if (!mask) return std::nullopt;
        return encodePNG(*mask);
    });
}

}  // namespace

Task<ToolOutput> setLayerMask(Json arguments) {
    // Held by this frame: the editor outlives a close while the subject is worked out.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));

    if (const std::optional<std::string> action = args::readText(arguments, "action")) {
        if (*action == "reveal_all" || *action == "hide_all") {
            installMask(plainMaskPNG(*action == "reveal_all"), *editor, layer.id);
        } else if (*action == "subject") {
            // A named awaiter: g++ 12 destroys temporaries of a co_await expression twice.
            auto matting = subjectMaskPNG(layer);
            const std::optional<std::string> png = co_await matting;
            if (!AgentTools::isOpenEditor(editor))
                throw AIError(std::string(AgentTools::noProjectMessage));
            installMask(png, *editor, layer.id);
        } else if (*action == "from_selection") {
            const std::optional<PixelSelection>& selection = editor->getPixelSelection();
            if (!selection || selection->layerID != layer.id || !selection->mask)
                throw AIError("from_selection: select pixels on this layer first (select_pixels)");
            installMask(encodePNG(*selection->mask), *editor, layer.id);
        } else if (*action == "invert") {
            invertLayerMask(*editor, layer.id);
        } else if (*action == "enable" || *action == "disable") {
            setLayerMaskEnabled(*editor, layer.id, *action == "enable");
        } else if (*action == "delete") {
            deleteLayerMask(*editor, layer.id);
        } else {
            throw AIError("unknown action");
        }
    }

    if (const std::optional<double> feather = args::readDouble(arguments, "feather")) {
        // A softness wider than the page blurs nothing more and only costs every render.
        const double f = std::min(std::max(*feather, 0.0), pageUnit(editor->getCurrentDesign().size));
        setLayerMaskFeather(*editor, layer.id, f);
    }
    const std::optional<Layer> after = editor->getCurrentDesign().findLayer(layer.id);
    co_return ToolOutput::json({{"mask", after && after->mask.has_value()}});
}

}  // namespace pelmora::PhotoshopTools

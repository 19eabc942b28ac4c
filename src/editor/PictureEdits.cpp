/*
 * Changes which picture an image layer shows, and turns the subject of that picture into a pixel
 * selection. Layers are looked up by id at the moment of use, because a result can arrive after
 * the page has changed. Late results are applied only if the layer still shows the picture the
 * work began with. The changes to a layer go through the editor's updateLayer, while the selection
 * is set on the editor itself.
 */
#include "editor/PictureEdits.h"

#include <memory>

#include "editor/LayerChanges.h"
#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "render/SelectionMasks.h"
#include "render/SubjectMatte.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

std::optional<Uuid> shownPicture(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return std::nullopt;
    return image->assetID;
}

// The grey subject selection of a picture, at the picture's size.
std::optional<QImage> subjectSelectionMask(const QImage& picture) {
    const std::optional<std::string> png = makeSubjectMaskPNG(picture, false);
    if (!png) return std::nullopt;
    const std::optional<QImage> decoded = decodeCGImage(*png);
    if (!decoded || decoded->isNull()) return std::nullopt;
    QImage grey = decoded->convertToFormat(QImage::Format_Grayscale8);
    // The selection must match the picture pixel for pixel, so a mask of another size is stretched
    // to it without keeping its proportions.
    if (grey.size() != picture.size())
        grey = grey.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A mask with nothing selected counts as no subject, so the caller never gets an empty
    // selection.
    if (grey.isNull() || !findMaskBounds(grey)) return std::nullopt;
    return grey;
}

}  // namespace

std::optional<std::string> encodeLayerPicture(const Layer& layer, double longestSide) {
    const std::optional<Uuid> asset = shownPicture(layer);
    if (!asset) return std::nullopt;
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(*asset);
    if (!file) return std::nullopt;
    const std::optional<QImage> picture = loadImageFile(*file, longestSide);
    if (!picture || picture->isNull()) return std::nullopt;
    return encodePNG(*picture);
}

bool applyEditedPicture(ProjectEditor& editor, const Uuid& layerID, const Uuid& startedFrom,
                        std::string_view name, const Uuid& edited) {
    const std::optional<Layer> layer = findImageLayer(editor, layerID);
    // An absent layer, one of another kind and one showing a different picture all end here,
    // before any undo entry is made.
    if (!layer || shownPicture(*layer) != startedFrom) return false;
    showEditedPicture(editor, layerID, name, edited);
    return true;
}

void showEditedPicture(ProjectEditor& editor, const Uuid& layerID, std::string_view name,
                       const Uuid& edited) {
    editor.updateLayer(layerID, name, [&edited](Layer& target) { useEditedPicture(target, edited); });
}

void restoreOriginal(ProjectEditor& editor, const Uuid& layerID) {
    const std::optional<Layer> layer = findImageLayer(editor, layerID);
    // The content is read without a test for its kind, so this relies on findImageLayer giving
    // image layers only.
    if (!layer || !layer->content.get<LayerContent::Image>()->originalAssetID) return;
    editor.updateLayer(layerID, kRestoreOriginalName, &restoreOriginalPicture);
}

void selectLayerSubject(ProjectEditor& editor, const Uuid& layerID, std::function<void(bool)> done) {
    const auto noSubject = [&editor](const std::function<void(bool)>& callback) {
        editor.getApp().showToast(std::string(kNoSubjectChipMessage), Toast::Style::error);
        if (callback) callback(false);
    };
    const std::optional<Layer> layer = findImageLayer(editor, layerID);
    if (!layer) return noSubject(done);
    // Remembered by id: the worker loads this picture, and the callback compares the layer against
    // it.
    const Uuid shown = *shownPicture(*layer);
    // The first function runs on the worker and captures only the id. The second holds the editor
    // by reference, so it must not run once the editor is gone.
    editor.runInBackground(
        [shown]() -> std::optional<QImage> {
            const std::optional<QImage> picture = loadAssetImage(shown, kSubjectSelectionSide);
            if (!picture || picture->isNull()) return std::nullopt;
            return subjectSelectionMask(*picture);
        },
        [&editor, layerID, shown, done = std::move(done), noSubject](std::optional<QImage> mask) {
            if (!mask) return noSubject(done);
            const std::optional<Layer> now = findImageLayer(editor, layerID);
            // A subject was found, but in a picture the layer no longer shows, so done gets false
            // and no toast appears.
            if (!now || shownPicture(*now) != shown) {
                if (done) done(false);
                return;
            }
            PixelSelection selection;
            selection.layerID = layerID;
            // The outline has to be traced before the next line moves the mask away.
            selection.outline = traceMaskOutline(*mask);
            selection.mask = std::make_shared<const QImage>(std::move(*mask));
            editor.setPixelSelection(std::move(selection));
            editor.setShowsPro(true);
            editor.setTool(CanvasTool::lasso);
            if (done) done(true);
        });
}

}  // namespace pelmora

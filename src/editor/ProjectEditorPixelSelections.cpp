// The pixel selection of the photo tools: making, combining and changing it, and the edits that
// use it (layer via copy or cut, fill, crop to selection).

#include <algorithm>
#include <cmath>

#include "editor/LayerPixels.h"
#include "editor/ProjectEditor.h"
#include "render/ImageEncoders.h"
#include "render/SelectionMasks.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// The selection and its layer when that layer is on the page.
std::optional<std::pair<PixelSelection, Layer>> selectionOnPage(
    const std::optional<PixelSelection>& selection, const Design& page) {
    // The result holds copies, so it stays usable while the page or the selection is changed. The
    // mask pixels themselves are shared through the pointer.
    if (!selection || !selection->mask) return std::nullopt;
    const std::optional<std::size_t> index = page.findLayerIndex(selection->layerID);
    if (!index) return std::nullopt;
    return std::pair{*selection, page.layers[*index]};
}

// Taken before a background job and compared again after it, to tell whether the layer still shows
// the same picture. Layers that aren't images give no asset.
std::optional<Uuid> shownAsset(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return std::nullopt;
    return image->assetID;
}

// PNG data passed from the background job to its completion. A missing piece means nothing could
// be extracted; the rest is filled only for a cut.
struct CutPieces {
    std::optional<std::string> piece;
    std::optional<std::string> rest;
};

}  // namespace

// The layer that carries the pixel selection wins over the selected layer, so the tools keep
// working on it even when another layer is selected. The selected layer counts only if it is an
// image.
std::optional<Layer> ProjectEditor::findPixelTargetLayer() const {
    const Design& page = getCurrentDesign();
    if (const auto selected = selectionOnPage(pixelSelection_, page)) return selected->second;
    const std::optional<Layer> layer = getSelectedLayer();
    if (layer && layer->isImageLayer()) return layer;
    return std::nullopt;
}

// The other selection tools here end in this method. A selection on a different layer is never
// combined with the new mask: it doesn't become the previous one, so it is replaced or cleared.
void ProjectEditor::setSelectionMask(const std::optional<QImage>& mask, const Uuid& layerID,
                                     SelectionMode mode) {
    std::optional<QImage> previous;
    if (pixelSelection_ && pixelSelection_->layerID == layerID && pixelSelection_->mask) {
        previous = *pixelSelection_->mask;
        // The picture changed size since (an enhance, an AI edit, an undo): the old selection
        // still covers the same part of it.
        if (mask && !mask->isNull() && previous->size() != mask->size())
            previous = fitMaskToSize(*previous, mask->size());
    }
    const std::optional<QImage> combined =
        mask ? combine(mode, previous, *mask) : std::optional<QImage>();
    if (combined) {
        // A mask with no selected pixels is stored as no selection at all, for instance after
        // subtracting everything. Code that finds a selection can thus expect some pixels in it.
        if (!findMaskBounds(*combined)) {
            setPixelSelection(std::nullopt);
            return;
        }
        PixelSelection selection;
        selection.layerID = layerID;
        selection.mask = std::make_shared<const QImage>(*combined);
        selection.outline = traceMaskOutline(*combined);
        setPixelSelection(std::move(selection));
        return;
    }
    // Reached when there is no combined mask. A failed add or subtract leaves the earlier
    // selection on this layer as it was; in the other modes, or with nothing to keep, the
    // selection is cleared.
    const bool keeps = mode == SelectionMode::add || mode == SelectionMode::subtract;
    if (!(keeps && previous)) setPixelSelection(std::nullopt);
}

void ProjectEditor::selectAllPixels() {
    const std::optional<Layer> target = findPixelTargetLayer();
    if (!target) return;
    const std::optional<LayerPixels> pixels = loadLayerPicture(*target);
    if (!pixels) return;
    // The mask takes the size of the loaded picture. Every early return in this method leaves the
    // present selection alone.
    const std::optional<QImage> mask =
        makeFullMask(pixels->picture.width(), pixels->picture.height());
    if (!mask) return;
    setSelectionMask(mask, target->id, SelectionMode::replace);
}

void ProjectEditor::invertSelection() {
    const auto selected = selectionOnPage(pixelSelection_, getCurrentDesign());
    // The inverse of no selection is the whole picture.
    if (!selected) return selectAllPixels();
    // Inverting a full selection leaves no pixels, which setSelectionMask() turns into no
    // selection.
    const std::optional<QImage> inverted = invertMask(*selected->first.mask);
    setSelectionMask(inverted, selected->first.layerID, SelectionMode::replace);
}

void ProjectEditor::selectLayerTransparency() {
    const std::optional<Layer> target = findPixelTargetLayer();
    if (!target) return;
    const std::optional<LayerPixels> pixels = loadLayerPicture(*target);
    if (!pixels) return;
    const std::optional<QImage> mask = maskFromAlpha(pixels->picture);
    if (!mask) return;
    setSelectionMask(mask, target->id, SelectionMode::replace);
}

// Finds the subject in the background and then combines it with the selection by the given mode.
// The callback, if there is one, runs once on each path, including the ones that select nothing.
void ProjectEditor::selectSubject(SelectionMode mode, std::function<void()> done) {
    const std::optional<Layer> target = findPixelTargetLayer();
    std::optional<LayerPixels> pixels = target ? loadLayerPicture(*target) : std::nullopt;
    if (!pixels) {
        app_.showToast(std::string(selectImageFirstMessage), Toast::Style::info);
        if (done) done();
        return;
    }
    // The job gets its own picture and doesn't touch the editor. The layer ID and asset travel
    // with the completion, which looks the layer up afresh.
    runInBackground(
        [picture = pixels->picture]() -> std::optional<QImage> {
            const std::optional<Image> mask = generateSubjectMask(picture);
            if (!mask) return std::nullopt;
            // The mask's extent may differ from the picture's size, so it is stretched per axis. A
            // mask 512 wide for a picture 2048 wide is scaled by 4.
            const ImageRect extent = mask->extent();
            const Image scaled = mask->transformed(Affine::scale(
                picture.width() / extent.width, picture.height() / extent.height));
            return renderMask(scaled, picture.width(), picture.height());
        },
        [this, layerID = target->id, startAsset = shownAsset(*target), mode,
         done = std::move(done)](std::optional<QImage> mask) {
            // A subject found in a picture the layer no longer shows selects nothing.
            const std::optional<Layer> now = getCurrentDesign().findLayer(layerID);
            // The layer is looked up on the page that is current now, so moving to another page
            // also ends here, without a message.
            if (!now || shownAsset(*now) != startAsset) {
                if (done) done();
                return;
            }
            if (mask) {
                setSelectionMask(mask, layerID, mode);
            } else {
                app_.showToast(std::string(noSubjectFoundMessage), Toast::Style::error);
            }
            if (done) done();
        });
}

// The amount is measured in page units and converted to mask pixels, so the same amount looks
// equally large on the page whatever the picture's resolution.
void ProjectEditor::modifySelection(Modify operation, double amount) {
    const auto selected = selectionOnPage(pixelSelection_, getCurrentDesign());
    if (!selected) return;
    const auto& [selection, layer] = *selected;
    // Refers to the image kept alive by the local copy of the selection, so it outlasts the
    // replacement at the end.
    const QImage& mask = *selection.mask;
    // The on-page width of the whole picture, not just its cropped part.
    double width = layer.frame.width();
    if (const ImageContent* image = layer.content.get<LayerContent::Image>())
        width /= std::max(image->crop.width(), 0.01);
    // A frame 400 wide showing half the picture's width gives a whole width of 800. With a mask
    // 1600 pixels wide, an amount of 10 becomes r = 20. The lower bounds of 0.01 and 1.0 keep both
    // divisions away from zero.
    const double r = amount * (double(mask.width()) / std::max(width, 1.0));
    std::optional<QImage> changed;
    switch (operation) {
        case Modify::expand:
            changed = expandMask(mask, r);
            break;
        case Modify::contract:
            changed = contractMask(mask, r);
            break;
        case Modify::feather:
            changed = featherMask(mask, r);
            break;
        case Modify::smooth:
            changed = smoothMask(mask, r);
            break;
        case Modify::border:
            changed = borderMask(mask, r);
            break;
    }
    // Replaces, since the old mask is already part of the result. Contracting until nothing is
    // left clears the selection, and so does an operation that gives no mask.
    setSelectionMask(changed, selection.layerID, SelectionMode::replace);
}

// Copies or cuts the selected pixels into a new layer. The picture work and PNG encoding run in
// the background; the library and the page are changed only in the completion, after the layer has
// been checked again.
void ProjectEditor::newLayerFromSelection(bool cut, std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    const std::optional<Layer> target = findPixelTargetLayer();
    if (!target) return finish();
    std::optional<LayerPixels> pixels = loadLayerPicture(*target);
    if (!pixels) return finish();
    std::optional<QImage> mask;
    // Without a selection on the target the full mask is used, so the whole picture is copied or
    // cut.
    if (const auto selected = selectionOnPage(pixelSelection_, getCurrentDesign());
        selected && selected->first.layerID == target->id)
        mask = *selected->first.mask;
    else
        mask = makeFullMask(pixels->picture.width(), pixels->picture.height());
    if (!mask) return finish();

    runInBackground(
        [picture = pixels->picture, selected = *mask, cut] {
            CutPieces out;
            // The selection may have been made at another picture size. If it can't be fitted, the
            // null image stands for failure and both pieces stay empty.
            const QImage mask = fitMaskToSize(selected, picture.size()).value_or(QImage());
            if (mask.isNull()) return out;
            if (const std::optional<QImage> piece = extractSelection(picture, mask))
                out.piece = encodePNG(*piece);
            if (cut) {
                if (const std::optional<QImage> rest = eraseSelection(picture, mask))
                    out.rest = encodePNG(*rest);
            }
            return out;
        },
        [this, target = *target, startAsset = shownAsset(*target), reduced = pixels->reduced, cut,
         done = std::move(done)](CutPieces pieces) mutable {
            // The callback has been moved into this lambda, so it needs a helper bound to its own
            // copy; the outer one refers to a local of a call that may have returned.
            const auto finish = [&done] {
                if (done) done();
            };
            const auto refuse = [&] {
                app_.showToast(std::string(cutFailedMessage), Toast::Style::error);
                finish();
            };
            // Nothing was extracted, so the job ends without a message, for a cut too.
            if (!pieces.piece) return finish();
            // A cut that cannot take the pixels out of the layer, or whose layer shows another
            // picture by now, would only copy or would overwrite that picture.
            const Design& page = getCurrentDesign();
            const std::optional<std::size_t> at = page.findLayerIndex(target.id);
            if (cut && (!pieces.rest || !at || shownAsset(page.layers[*at]) != startAsset))
                return refuse();
            MediaLibrary& library = app_.getLibrary();
            const std::optional<Asset> piece =
                library.addData(*pieces.piece, AssetKind::image, target.name + " copy", "png",
                                AssetOrigin::edited(cut ? "cut" : "copy"), {});
            // A failed copy ends quietly, while a failed cut tells the user. Both assets are
            // stored before the page is edited, so a failure here leaves the source layer with all
            // its pixels.
            if (!piece) return cut ? refuse() : finish();
            std::optional<Asset> rest;
            if (cut) {
                rest = library.addData(*pieces.rest, AssetKind::image, target.name, "png",
                                       AssetOrigin::edited("cut"), {});
                if (!rest) return refuse();
            }
            // A cut without its layer was refused above, so only a copy can end here. Its piece is
            // in the library, but no layer is added.
            if (!at) return finish();

            // Starts from the layer as it was when the job began, so the new one keeps its frame,
            // rotation and flips. The image content is built anew and takes over only the crop.
            Layer layer = target;
            layer.id = Uuid::random();
            layer.name = target.name + (cut ? " (cut)" : " copy");
            ImageContent image;
            image.assetID = piece->id;
            if (const ImageContent* source = target.content.get<LayerContent::Image>())
                image.crop = source->crop;
            layer.content = LayerContent::image(image);
            // Clipping depends on where the layer lands, so it is reset here and set again from
            // the insertion point.
            layer.clipped.reset();
            // The source's new picture and the new layer go into one edit, so undo can't bring
            // back one without the other.
            editCurrentDesign(cut ? "Layer via cut" : "Layer via copy", [&](Design& d) {
                const std::optional<std::size_t> index = d.findLayerIndex(target.id);
                if (!index) return;
                if (rest) {
                    Layer& source = d.layers.mutableAt(*index);
                    if (ImageContent* shown = source.content.getMutable<LayerContent::Image>()) {
                        // Only the first edit records the original. If A is cut to B, the original
                        // is A; cutting again to C leaves it at A.
                        if (!shown->originalAssetID) shown->originalAssetID = shown->assetID;
                        shown->assetID = rest->id;
                    }
                }
                // Asked for inside the edit, on the page being changed, so the index fits the
                // layer list it is used on.
                const Design::InsertPoint point = d.findInsertIndexAbove(target.id, true);
                if (point.clipped) layer.clipped = true;
                d.layers.insert(point.index, layer);
                d.normalizeLayerTree();
            });
            // With the pixel selection gone, findPixelTargetLayer() falls through to the selected
            // layer, so the next tool works on the new piece.
            setPixelSelection(std::nullopt);
            setSelection({layer.id});
            // Only a cut puts the reduced picture into the source layer. A copy leaves the source
            // as it was, so it gives no notice.
            if (cut && reduced)
                app_.showToast(std::string(reducedPictureMessage), Toast::Style::info);
            finish();
        });
}

// Unlike newLayerFromSelection(), this does nothing without a selection rather than taking the
// whole picture. Failures end without a message, but the callback still runs.
void ProjectEditor::fillPixelSelection(double red, double green, double blue, double alpha,
                                       std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    const auto selected = selectionOnPage(pixelSelection_, getCurrentDesign());
    if (!selected) return finish();
    const auto& [selection, layer] = *selected;
    std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return finish();
    runInBackground(
        [picture = pixels->picture, selected = *selection.mask, red, green, blue, alpha] {
            // Fits the selection to the loaded picture, whose size may differ from the mask's. No
            // fit means no PNG, and the completion then leaves the layer alone.
            const std::optional<QImage> mask = fitMaskToSize(selected, picture.size());
            if (!mask) return std::optional<std::string>();
            const std::optional<QImage> filled =
                fillSelection(picture, *mask, red, green, blue, alpha);
            return filled ? encodePNG(*filled) : std::nullopt;
        },
        [this, layerID = layer.id, startAsset = shownAsset(layer), reduced = pixels->reduced,
         done = std::move(done)](std::optional<std::string> png) mutable {
            const auto finish = [&done] {
                if (done) done();
            };
            if (!png) return finish();
            // Only over the picture the fill was made from.
            const Design& page = getCurrentDesign();
            const std::optional<std::size_t> at = page.findLayerIndex(layerID);
            // Had the layer received another picture during the job, the fill would overwrite it
            // with the older one.
            if (!at || shownAsset(page.layers[*at]) != startAsset) return finish();
            const std::optional<Asset> asset = app_.getLibrary().addData(
                *png, AssetKind::image, "Fill", "png", AssetOrigin::edited("fill"), {});
            if (!asset) return finish();
            // The asset is already in the library here, so the layer never points to a picture
            // that failed to be stored.
            updateLayer(layerID, "Fill",
                        [&](Layer& target) { useEditedPicture(target, asset->id); });
            if (reduced) app_.showToast(std::string(reducedPictureMessage), Toast::Style::info);
            finish();
        });
}

// Crops to the box around the selection, not to its shape. Only the crop and frame change; the
// picture's pixels stay, and the frame is moved so that the visible part keeps its place on the
// page.
void ProjectEditor::cropToSelection() {
    const auto selected = selectionOnPage(pixelSelection_, getCurrentDesign());
    if (!selected) return;
    const auto& [selection, layer] = *selected;
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return;
    const QImage& mask = *selection.mask;
    const std::optional<QRect> bounds = findMaskBounds(mask);
    if (!bounds) return;
    // Doubles, so the divisions below give fractions of the picture. In a mask 1000 wide, bounds
    // from 250 with a width of 500 become 0.25 to 0.75.
    const double mw = mask.width(), mh = mask.height();
    const Rect s{{bounds->x() / mw, bounds->y() / mh},
                 {bounds->width() / mw, bounds->height() / mh}};
    const Rect c = image->crop;
    // The selection may reach into parts the present crop hides. Keeping the overlap means
    // cropping never brings hidden parts back.
    const double x0 = std::max(s.minX(), c.minX()), y0 = std::max(s.minY(), c.minY());
    const double x1 = std::min(s.maxX(), c.maxX()), y1 = std::min(s.maxY(), c.maxY());
    // Written as negated comparisons so that a NaN edge also ends here, along with an empty
    // overlap.
    if (!(x1 > x0) || !(y1 > y0)) return;
    const Rect cropped{{x0, y0}, {x1 - x0, y1 - y0}};
    const Rect f = layer.frame;
    // Page units per whole picture: a frame 400 wide showing a crop 0.5 wide gives sx = 800, so a
    // new crop 0.25 wide becomes 200 on the page.
    const double sx = f.width() / c.width(), sy = f.height() / c.height();
    const double w = cropped.width() * sx, h = cropped.height() * sy;
    const double dx = (cropped.minX() - c.minX()) * sx, dy = (cropped.minY() - c.minY()) * sy;
    // Offset of the new centre from the old one, before flip and rotation. With the frame at 100
    // to 500, the crop cut from 0 to 0.5 down to 0.25 to 0.5 gives dx = 200, w = 200 and ox = 100,
    // a frame from 300 to 500.
    double ox = f.minX() + dx + w / 2 - f.midX();
    double oy = f.minY() + dy + h / 2 - f.midY();
    // A mirrored layer shows the kept part on the opposite side, so the offset changes sign. This
    // has to precede the rotation, because the flip is along the layer's own axes.
    if (layer.flipX) ox = -ox;
    if (layer.flipY) oy = -oy;
    // The layer turns about its frame's centre, so the offset is turned by the same angle. At 90
    // degrees an offset of (100, 0) becomes (0, 100).
    const double theta = layer.rotation * M_PI / 180;
    const double cx = f.midX() + ox * std::cos(theta) - oy * std::sin(theta);
    const double cy = f.midY() + ox * std::sin(theta) + oy * std::cos(theta);
    const Rect frame{{cx - w / 2, cy - h / 2}, {w, h}};
    updateLayer(layer.id, "Crop to selection", [&](Layer& target) {
        if (ImageContent* shown = target.content.getMutable<LayerContent::Image>())
            shown->crop = cropped;
        target.frame = frame;
    });
    // The crop has used up the selection, so it is dropped after the edit.
    setPixelSelection(std::nullopt);
}

}  // namespace pelmora

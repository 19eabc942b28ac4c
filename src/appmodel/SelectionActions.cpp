/*
 * Turns the selection bar's controls into edits of the project. Slow work starts from copies of
 * the picture and mask, and its outcome comes back as a new library asset that is put on the layer
 * if the layer still shows the picture the work began with. Lighter actions are either queued on
 * the editor's event loop or passed straight to the editor. Jobs share the busy flag and the
 * request text through a state object they own jointly, so they can finish after this object is
 * gone.
 */
#include "appmodel/SelectionActions.h"

#include <QMetaObject>

#include "cloud/GenerationCenter.h"
#include "editor/LayerMasks.h"
#include "editor/LayerPixels.h"
#include "editor/PictureEdits.h"
#include "editor/ProjectEditor.h"
#include "render/ImageEncoders.h"
#include "render/SelectionFiles.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// None for a layer whose content is not an image. Jobs record this value at their start and
// compare it at their end.
std::optional<Uuid> shownAsset(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return std::nullopt;
    return image->assetID;
}

// The layer of the current page with the id, while it still shows `asset`.
bool stillShows(const ProjectEditor& editor, const Uuid& layerID, const std::optional<Uuid>& asset) {
    // Looked up afresh by id, since the layer may have been deleted, or another page opened, while
    // the job ran.
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    return layer && shownAsset(*layer) == asset;
}

}  // namespace

const std::vector<double>& SelectionActions::modifyAmounts() {
    static const std::vector<double> amounts{1, 2, 5, 10, 20, 50};
    return amounts;
}

void SelectionActions::State::setBusy(bool value) {
    // Setting the same value again is silent, so the observer hears changes only.
    if (busy == value) return;
    busy = value;
    if (observer) observer(value);
}

SelectionActions::SelectionActions(ProjectEditor& editor, GenerationCenter& generator)
    : editor_(&editor), generator_(&generator) {}

void SelectionActions::erase(const Layer& layer, const PixelSelection& selection,
                             std::function<void()> done) {
    runPixelJob(layer, selection, &eraseSelectionToPNG, eraseName, "erase", std::move(done));
}

void SelectionActions::contentAwareFill(const Layer& layer, const PixelSelection& selection,
                                        std::function<void()> done) {
    runPixelJob(layer, selection, &inpaintSelectionToPNG, contentAwareFillName, "content-aware-fill",
                std::move(done));
}

// Runs in three steps: load the picture here, compute the PNG in the background, then store and
// show it in the second callback. Erase and content-aware fill differ only in the pixel function
// and the labels they pass.
void SelectionActions::runPixelJob(const Layer& layer, const PixelSelection& selection,
                                   PixelOperation operation, std::string_view undoName,
                                   std::string_view tool, std::function<void()> done) {
    // These early returns come before the busy flag is set, and `done` is not called for a job
    // that never started.
    if (!editor_ || !selection.mask) return;
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return;
    state_->setBusy(true);
    // The worker gets its own picture and mask, because the layer and selection references may be
    // gone by the time it runs.
    editor_->runInBackground(
        [operation = std::move(operation), picture = pixels->picture,
         mask = *selection.mask]() -> std::optional<std::string> {
            // A selection made before the picture changed size covers the same part of it.
            const std::optional<QImage> fitted = fitMaskToSize(mask, picture.size());
            // An empty result here takes the same path as a failed operation: the error toast,
            // then `done`.
            if (!fitted) return std::nullopt;
            return operation(picture, *fitted);
        },
        // Runs only while the editor lives.
        [editor = editor_, state = state_, layerID = layer.id, base = shownAsset(layer),
         name = std::string(undoName), tool = std::string(tool),
         done = std::move(done)](std::optional<std::string> png) {
            // Cleared before any of the exits below, so no outcome leaves the bar busy.
            state->setBusy(false);
            const auto finish = [&done] {
                if (done) done();
            };
            if (!editor) return finish();
            const auto failed = [&] {
                editor->getApp().showToast(kInpaintFailedMessage, Toast::Style::error);
                finish();
            };
            if (!png) return failed();
            // A picture made from what the layer no longer shows would undo the later change.
            if (!stillShows(*editor, layerID, base)) return finish();
            // The picture must be in the library before the layer can refer to it by id. The same
            // name labels the asset and the edit.
            const std::optional<Asset> asset = editor->getApp().getLibrary().addData(
                *png, AssetKind::image, name, "png", AssetOrigin::edited(tool), {});
            if (!asset) return failed();
            showEditedPicture(*editor, layerID, name, asset->id);
            finish();
        });
}

void SelectionActions::maskFromSelection(const Layer& layer, const PixelSelection& selection,
                                         std::function<void()> done) {
    if (!editor_ || !selection.mask) return;
    // Encoded during the call, so the queued step needs only the bytes and not the selection.
    std::optional<std::string> png = encodePNG(*selection.mask);
    if (!png) return;
    soon([layerID = layer.id, png = std::move(*png), done = std::move(done)](ProjectEditor& editor) {
        const std::optional<Asset> asset = editor.getApp().getLibrary().addData(
            png, AssetKind::image, "Mask", "png", AssetOrigin::edited("mask"), {});
        // The selection is dropped only once the mask is in place; if the asset could not be
        // stored it stays, and `done` still runs.
        if (asset) {
            useMaskPicture(editor, layerID, asset->id, maskName);
            editor.setPixelSelection(std::nullopt);
        }
        if (done) done();
    });
}

void SelectionActions::copyToLayer(std::function<void()> done) {
    soon([done = std::move(done)](ProjectEditor& editor) {
        // The flag tells copy from cut: false leaves the selected pixels in the source layer, true
        // takes them out. The editor receives `done` and reports the end itself.
        editor.newLayerFromSelection(false, std::move(done));
    });
}

void SelectionActions::cutToLayer(std::function<void()> done) {
    soon([done = std::move(done)](ProjectEditor& editor) {
        editor.newLayerFromSelection(true, std::move(done));
    });
}

void SelectionActions::fill(std::function<void()> done) {
    soon([done = std::move(done)](ProjectEditor& editor) {
        const RGBA color = editor.getBrush().color;
        editor.fillPixelSelection(color.r, color.g, color.b, color.a, std::move(done));
    });
}

void SelectionActions::crop() {
    if (editor_) editor_->cropToSelection();
}

void SelectionActions::inverse() {
    if (editor_) editor_->invertSelection();
}

void SelectionActions::modify(SelectionModify operation, double amount) {
    if (editor_) editor_->modifySelection(operation, amount);
}

void SelectionActions::deselect() {
    if (editor_) editor_->setPixelSelection(std::nullopt);
}

void SelectionActions::generativeFill(const Layer& layer, const PixelSelection& selection,
                                      std::function<void(bool)> done) {
    if (!editor_ || !selection.mask) return;
    // Line breaks are part of the request; only other white space around it goes.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    // Trimmed on a copy, so the field keeps what was typed while the job runs: "  a red boat " is
    // sent as "a red boat".
    std::string request = state_->prompt;
    while (!request.empty() && blank(request.back())) request.pop_back();
    std::size_t first = 0;
    while (first < request.size() && blank(request[first])) ++first;
    request.erase(0, first);
    if (request.empty()) return;
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return;
    std::optional<std::string> picture = encodePNG(pixels->picture);
    const std::optional<QImage> fitted = fitMaskToSize(*selection.mask, pixels->picture.size());
    // The mask is brought to the picture's size first, so that both files cover the same pixels.
    // If either is missing, nothing is sent and busy stays unset.
    std::optional<std::string> mask = fitted ? encodePNG(*fitted) : std::nullopt;
    if (!picture || !mask) return;
    state_->setBusy(true);
    startTask(generator_->fillImage(std::move(*picture), std::move(*mask), std::move(request)),
              std::function<void(TaskResult<Asset>)>(
                  [editor = editor_, state = state_, layerID = layer.id, base = shownAsset(layer),
                   done = std::move(done)](TaskResult<Asset> result) {
                      // Each way out passes through here, so busy is cleared before `done` hears
                      // whether the layer changed.
                      const auto finish = [&](bool changed) {
                          state->setBusy(false);
                          if (done) done(changed);
                      };
                      // An editor closed meanwhile gets nothing.
                      if (!editor || !editor->isAlive()) return finish(false);
                      if (result.failed()) {
                          std::string message = "Generative fill failed";
                          // The error arrives as a stored exception, and rethrowing it is how its
                          // text is read. Anything not derived from std::exception keeps the
                          // general message.
                          try {
                              std::rethrow_exception(result.error());
                          } catch (const std::exception& failure) {
                              message = failure.what();
                          } catch (...) {
                          }
                          editor->getApp().showToast(message, Toast::Style::error);
                          return finish(false);
                      }
                      // The layer was changed or removed meanwhile: the result is dropped without
                      // a toast, and selection and request stay.
                      if (!stillShows(*editor, layerID, base)) return finish(false);
                      const Uuid assetID = result.get().id;
                      showEditedPicture(*editor, layerID, generativeFillName, assetID);
                      editor->setPixelSelection(std::nullopt);
                      // Emptied on success only, so after a failure the same request can be
                      // submitted again.
                      state->prompt.clear();
                      finish(true);
                  }));
}

void SelectionActions::soon(std::function<void(ProjectEditor&)> action) {
    if (!editor_) return;
    // Queued even when called from the editor's own thread, so the press handler returns first.
    // With the editor as context object, Qt drops the call if the editor is destroyed before
    // delivery.
    QMetaObject::invokeMethod(
        editor_.data(),
        [editor = editor_, action = std::move(action)] {
            // The editor can also be torn down while its object still exists, which the pointer
            // alone does not show.
            if (editor && editor->isAlive()) action(*editor);
        },
        Qt::QueuedConnection);
}

}  // namespace pelmora

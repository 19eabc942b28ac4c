/*
 * Runs the AI jobs on a layer's picture. Each job first encodes the picture, then reports busy,
 * then starts a task whose completion handler applies the asset or shows a toast and finally
 * reports busy as over. The app and editor are held through QPointer because a job can outlast
 * them, and openEditor() decides at the end whether the result still has a place to go. The
 * BusyReport must be callable: it is invoked without a check.
 */
#include "ui/image/ImageEditJobs.h"

#include <QPointer>

#include "appmodel/AppModel.h"
#include "cloud/AIModels.h"
#include "cloud/GenerationCenter.h"
#include "editor/PictureEdits.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Task.h"

namespace pelmora::ImageEditJobs {
namespace {

// The editor a job started in, when it is still the open one.
ProjectEditor* openEditor(const QPointer<AppModel>& app, const QPointer<ProjectEditor>& editor) {
    // A QPointer turns null when its object is destroyed, so the handles are tested before
    // anything is called through them. An editor that still exists but is no longer the app's
    // current one also gives null, and the result is then dropped.
    if (!app || !editor || !editor->isAlive() || app->getEditor() != editor.data()) return nullptr;
    return editor.data();
}

// The parameters are taken by value because a coroutine keeps them in its own frame; references
// could dangle once the caller returns. No instruction means enhancement.
Task<Asset> editOrEnhance(QPointer<AppModel> app, std::string png,
                          std::optional<std::string> instruction) {
    if (!app) throw std::runtime_error("The app is closing");
    if (instruction) {
        auto editing = app->getGenerator().editImage(std::move(png), std::move(*instruction));
        co_return co_await editing;
    }
    auto enhancing = app->getGenerator().enhanceImage(std::move(png));
    co_return co_await enhancing;
}

// The job's end: the picture put in place, or the centre's text; then busy cleared.
void startPictureJob(AppModel& app, ProjectEditor& editor, const Layer& layer, std::string png,
                     std::optional<std::string> instruction, std::string name, BusyReport busy) {
    // Noted now so that applyEditedPicture() can be told which picture the job began with. The
    // pointer is used unchecked: the layer must hold an image.
    const Uuid startedFrom = layer.content.get<LayerContent::Image>()->assetID;
    const QPointer<AppModel> appHandle(&app);
    const QPointer<ProjectEditor> editorHandle(&editor);
    startTask(editOrEnhance(appHandle, std::move(png), std::move(instruction)),
              std::function<void(TaskResult<Asset>)>(
                  [appHandle, editorHandle, layerID = layer.id, startedFrom, name = std::move(name),
                   busy = std::move(busy)](TaskResult<Asset> outcome) {
                      if (outcome.failed()) {
                          if (appHandle)
                              appHandle->showToast(GenerationCenter::describeFailure(outcome.error()),
                                                   Toast::Style::error);
                      } else if (ProjectEditor* target = openEditor(appHandle, editorHandle)) {
                          applyEditedPicture(*target, layerID, startedFrom, name,
                                             std::get<1>(outcome.outcome).id);
                      }
                      // Reached after a success, a failure or a closed editor alike, so the busy
                      // state does not stick.
                      busy(std::nullopt);
                  }));
}

}  // namespace

bool runImageEdit(AppModel& app, ProjectEditor& editor, const Layer& layer,
                  std::string instruction, std::string label, BusyReport busy) {
    std::optional<std::string> png = encodeLayerPicture(layer, editSide);
    if (!png) return false;
    // Reads label before the next call moves it away.
    busy(label + "…");
    startPictureJob(app, editor, layer, std::move(*png), std::move(instruction), std::move(label),
                    std::move(busy));
    return true;
}

bool runEnhance(AppModel& app, ProjectEditor& editor, const Layer& layer, BusyReport busy) {
    std::optional<std::string> png = encodeLayerPicture(layer, editSide);
    if (!png) return false;
    busy(std::string(enhanceBusy));
    startPictureJob(app, editor, layer, std::move(*png), std::nullopt, std::string(enhanceName),
                    std::move(busy));
    return true;
}

std::string videoAspect(const ProjectEditor& editor) {
    const Size& size = editor.getProject().format.size;
    return size.width >= size.height ? "16:9" : "9:16";
}

bool runImageToVideo(AppModel& app, ProjectEditor& editor, const Layer& layer,
                     std::string prompt, const std::string& modelID, BusyReport busy) {
    std::optional<std::string> png = encodeLayerPicture(layer, videoSide);
    if (!png) return false;
    // Picture and model are both settled before busy is called, so a false return leaves no busy
    // text behind.
    const std::optional<AIModel> model = AIModel::find(modelID);
    if (!model) return false;
    busy(std::string(animateBusy));
    const std::string motion = prompt.empty() ? std::string(defaultMotion) : std::move(prompt);
    // The model's first listed duration and resolution are taken; with none listed, 5 seconds and
    // no resolution.
    const int seconds = model->durations.empty() ? 5 : model->durations.front();
    std::optional<std::string> resolution;
    if (!model->resolutions.empty()) resolution = model->resolutions.front();
    const QPointer<AppModel> appHandle(&app);
    const QPointer<ProjectEditor> editorHandle(&editor);
    startTask(app.getGenerator().generateVideo(motion, *model, seconds, videoAspect(editor),
                                               std::move(resolution), std::move(*png), false),
              std::function<void(TaskResult<Asset>)>(
                  [appHandle, editorHandle, busy = std::move(busy)](TaskResult<Asset> outcome) {
                      if (outcome.failed()) {
                          if (appHandle)
                              appHandle->showToast(GenerationCenter::describeFailure(outcome.error()),
                                                   Toast::Style::error);
                      } else if (ProjectEditor* target = openEditor(appHandle, editorHandle)) {
                          // The clip joins the project rather than the layer, so the layer is not
                          // looked up again. appHandle is non-null here, as openEditor() has
                          // tested it.
                          target->addAssetClip(std::get<1>(outcome.outcome), std::nullopt, false);
                          appHandle->showToast(std::string(videoAddedMessage), Toast::Style::ai);
                      }
                      busy(std::nullopt);
                  }));
    return true;
}

}  // namespace pelmora::ImageEditJobs

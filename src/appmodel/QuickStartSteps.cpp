#include "appmodel/QuickStartSteps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Task.h"
#include "platform/imaging/ImageFiles.h"
#include "psd/PSDReader.h"
#include "state/MediaLibrary.h"

namespace pelmora::QuickStarts {

namespace {

// Matches the project's frame rate to the movie's, read off the main thread; nothing when the
// editor is no longer the open one by then.
void matchFrameRate(QPointer<AppModel> app, std::shared_ptr<ProjectEditor> editor,
                    std::filesystem::path url) {
    runOnWorker([app, editor, url]() mutable {
        const std::optional<int> rate = MediaLibrary::probeFrameRate(url);
        runOnMain([app, editor = std::move(editor), rate] {
            if (!app || app->getEditor() != editor.get() || !rate) return;
            if (*rate != editor->getProject().timeline.fps)
                editor->setFrameRate("Frame rate", *rate);
        });
    });
}

// The file copied into the library and probed off the main thread, so a large movie does not
// freeze the window; none when it could not be taken or the model went meanwhile.
Task<std::optional<Asset>> importOneFile(QPointer<AppModel> app, std::filesystem::path url) {
    if (!app) co_return std::nullopt;
    // A named awaiter: g++ 12 destroys temporaries of a co_await expression twice.
    auto importing = MediaLibrary::importFilesOffMain(QPointer<MediaLibrary>(&app->getLibrary()),
                                                      {url}, AssetOrigin::imported());
    std::vector<Asset> assets = co_await importing;
    if (!app || assets.empty()) co_return std::nullopt;
    co_return std::move(assets.front());
}

// Whether a picture the library took can be shown: its probed size, else a small decode (off
// the main thread).
Task<bool> isReadablePicture(std::optional<Asset> asset, std::filesystem::path url) {
    if (!asset || asset->kind != AssetKind::image) co_return false;
    if (asset->pixelWidth >= 1 && asset->pixelHeight >= 1) co_return true;
    auto decoding = onWorker([url] { return !readImageScaled(url, 64).isNull(); });
    co_return co_await decoding;
}

Task<void> openPhotoTask(QPointer<AppModel> app, std::filesystem::path url, QuickStart task,
                         PhotoEditing editing) {
    auto importing = importOneFile(app, url);
    const std::optional<Asset> asset = co_await importing;
    auto checking = isReadablePicture(asset, url);
    const bool readable = co_await checking;
    if (!app) co_return;
    // A file that no reader can decode makes no project, whatever its extension promised.
    if (!readable) {
        app->showToast(std::string(pictureFailedMessage), Toast::Style::error);
        co_return;
    }
    const auto [width, height] = photoPageSize(asset->pixelWidth, asset->pixelHeight);
    CanvasFormat format;
    format.id = "photo";
    format.name = "Photo";
    format.symbol = "photo";
    format.prefersVideo = false;
    format.size = Size{width, height};
    app->createProject(format, asset->name.empty() ? std::string("Photo") : asset->name,
                       Workspace::design);
    ProjectEditor* editor = app->getEditor();
    if (!editor) co_return;
    const Layer layer = editor->addImageLayer(*asset, std::nullopt, false);
    editor->setSelection({layer.id});
    if (editing == PhotoEditing::open) editor->setImageEditLayerID(layer.id);
    if (task == QuickStart::magicLayers) editor->makeMagicLayers(layer.id);
}

Task<void> openVideoTask(QPointer<AppModel> app, std::filesystem::path url) {
    auto importing = importOneFile(app, url);
    const std::optional<Asset> asset = co_await importing;
    if (!app) co_return;
    if (!asset || asset->kind != AssetKind::video) {
        app->showToast(std::string(videoFailedMessage), Toast::Style::error);
        co_return;
    }
    app->createProject(CanvasFormat::makeForVideo(asset->pixelWidth, asset->pixelHeight),
                       asset->name.empty() ? std::string("Video") : asset->name,
                       Workspace::montage);
    std::shared_ptr<ProjectEditor> editor = app->shareEditor();
    if (!editor) co_return;
    editor->addAssetClip(*asset, std::nullopt, false);
    if (const std::optional<std::filesystem::path> file = MediaLibrary::makeAssetURL(*asset))
        matchFrameRate(app, editor, *file);
}

Task<void> transcribeTask(QPointer<AppModel> app, std::filesystem::path url) {
    auto importing = importOneFile(app, url);
    const std::optional<Asset> asset = co_await importing;
    if (!app) co_return;
    if (!asset || (asset->kind != AssetKind::video && asset->kind != AssetKind::audio)) {
        app->showToast(std::string(noSoundMessage), Toast::Style::error);
        co_return;
    }
    app->setTranscriptRequest(
        TranscriptRequest{Uuid::random(), TranscriptRequest::Source::asset(asset->id)});
}

}  // namespace

std::pair<double, double> photoPageSize(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1)
        width = height = 1080;
    const double scale = std::min(largestPhotoSide / std::max(width, height), 1.0);
    return {std::round(width * scale), std::round(height * scale)};
}

void openPhoto(const std::filesystem::path& url, QuickStart task, AppModel& app,
               PhotoEditing editing) {
    startTask(openPhotoTask(QPointer<AppModel>(&app), url, task, editing));
}

void openVideo(const std::filesystem::path& url, std::optional<QuickStart> task, AppModel& app) {
    (void)task;
    startTask(openVideoTask(QPointer<AppModel>(&app), url));
}

void openFileAsProject(const std::filesystem::path& url, AppModel& app, PhotoEditing editing) {
    if (PSDReader::isPhotoshopFile(url)) {
        app.openPhotoshopFile(url);
    } else if (MediaLibrary::kind(url) == AssetKind::video) {
        openVideo(url, std::nullopt, app);
    } else {
        openPhoto(url, QuickStart::editPhoto, app, editing);
    }
}

void transcribeFileAsset(const std::filesystem::path& url, AppModel& app) {
    startTask(transcribeTask(QPointer<AppModel>(&app), url));
}

}  // namespace pelmora::QuickStarts

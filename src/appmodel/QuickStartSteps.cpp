#include "appmodel/QuickStartSteps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "platform/core/MainQueue.h"
#include "platform/imaging/ImageFiles.h"
#include "psd/PSDReader.h"
#include "state/MediaLibrary.h"

namespace pelmora::QuickStarts {

namespace {

std::optional<Asset> importOneFile(AppModel& app, const std::filesystem::path& url) {
    std::vector<Asset> assets = app.getLibrary().importFiles({url}, AssetOrigin::imported());
    if (assets.empty()) return std::nullopt;
    return std::move(assets.front());
}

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

}  // namespace

std::pair<double, double> photoPageSize(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1)
        width = height = 1080;
    const double scale = std::min(largestPhotoSide / std::max(width, height), 1.0);
    return {std::round(width * scale), std::round(height * scale)};
}

void openPhoto(const std::filesystem::path& url, QuickStart task, AppModel& app) {
    (void)task;
    const std::optional<Asset> asset = importOneFile(app, url);
    // A file that no reader can decode makes no project, whatever its extension promised.
    const bool readable =
        asset && asset->kind == AssetKind::image &&
        ((asset->pixelWidth >= 1 && asset->pixelHeight >= 1) || !readImageScaled(url, 64).isNull());
    if (!readable) {
        app.showToast(std::string(pictureFailedMessage), Toast::Style::error);
        return;
    }
    const auto [width, height] = photoPageSize(asset->pixelWidth, asset->pixelHeight);
    CanvasFormat format;
    format.id = "photo";
    format.name = "Photo";
    format.symbol = "photo";
    format.prefersVideo = false;
    format.size = Size{width, height};
    app.createProject(format, asset->name.empty() ? std::string("Photo") : asset->name,
                      Workspace::design);
    ProjectEditor* editor = app.getEditor();
    if (!editor) return;
    const Layer layer = editor->addImageLayer(*asset, std::nullopt, false);
    editor->setSelection({layer.id});
    editor->setImageEditLayerID(layer.id);
}

void openVideo(const std::filesystem::path& url, std::optional<QuickStart> task, AppModel& app) {
    (void)task;
    const std::optional<Asset> asset = importOneFile(app, url);
    if (!asset || asset->kind != AssetKind::video) {
        app.showToast(std::string(videoFailedMessage), Toast::Style::error);
        return;
    }
    app.createProject(CanvasFormat::makeForVideo(asset->pixelWidth, asset->pixelHeight),
                      asset->name.empty() ? std::string("Video") : asset->name, Workspace::montage);
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) return;
    editor->addAssetClip(*asset, std::nullopt, false);
    if (const std::optional<std::filesystem::path> file = MediaLibrary::makeAssetURL(*asset))
        matchFrameRate(QPointer<AppModel>(&app), editor, *file);
}

void openFileAsProject(const std::filesystem::path& url, AppModel& app) {
    if (PSDReader::isPhotoshopFile(url)) {
        app.openPhotoshopFile(url);
    } else if (MediaLibrary::kind(url) == AssetKind::video) {
        openVideo(url, std::nullopt, app);
    } else {
        openPhoto(url, QuickStart::editPhoto, app);
    }
}

void transcribeFileAsset(const std::filesystem::path& url, AppModel& app) {
    const std::optional<Asset> asset = importOneFile(app, url);
    if (!asset || (asset->kind != AssetKind::video && asset->kind != AssetKind::audio)) {
        app.showToast(std::string(noSoundMessage), Toast::Style::error);
        return;
    }
    app.setTranscriptRequest(
        TranscriptRequest{Uuid::random(), TranscriptRequest::Source::asset(asset->id)});
}

}  // namespace pelmora::QuickStarts

#include "ui/montage/QuickStart.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Task.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/ui/Desktop.h"
#include "psd/PSDReader.h"
#include "state/MediaLibrary.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {

namespace QuickStarts {

namespace {

std::string filterFor(ContentType type) {
    switch (type) {
        case ContentType::image:
            return "Pictures (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff "
                   "*.svg *.psd)";
        case ContentType::movie:
            return "Movies (*.mp4 *.mov *.m4v *.avi *.mkv *.webm)";
        case ContentType::audio:
            return "Sounds (*.mp3 *.m4a *.wav *.aac *.flac *.ogg *.aif *.aiff)";
    }
    return {};
}

// Matches the project's frame rate to the movie's, read off the main thread; nothing when the
// editor is no longer the open one by then.
void matchFrameRate(QPointer<AppModel> app, std::shared_ptr<ProjectEditor> editor,
                    std::filesystem::path url) {
    runOnWorker([app, editor, url]() mutable {
        const std::optional<int> rate = MediaLibrary::probeFrameRate(url);
        runOnMain([app, editor = std::move(editor), rate] {
            if (!app || app->getEditor() != editor.get() || !rate) return;
            if (*rate != editor->getProject().timeline.fps) editor->setFrameRate("Frame rate", *rate);
        });
    });
}

// The file copied into the library and probed off the main thread, so a large movie does not
// freeze the window; none when it could not be taken or the model went meanwhile.
Task<std::optional<Asset>> importOne(QPointer<AppModel> app, std::filesystem::path url) {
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

Task<void> openPhotoTask(QPointer<AppModel> app, std::filesystem::path url) {
    auto importing = importOne(app, url);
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
    // The photo editor opens on the picture once it is built; until then the page shows it.
    if (!UnbuiltViews::isUnbuilt(UnbuiltView::photoEditor)) editor->setImageEditLayerID(layer.id);
}

Task<void> openVideoTask(QPointer<AppModel> app, std::filesystem::path url) {
    auto importing = importOne(app, url);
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
    auto importing = importOne(app, url);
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

void chooseFile(const std::vector<ContentType>& types,
                std::function<void(std::optional<std::filesystem::path>)> done, QWidget* parent) {
    OpenPanelRequest request;
    for (ContentType type : types) request.filters.push_back(filterFor(type));
    request.multiple = false;
    Desktop::chooseFiles(parent, request,
                         [done = std::move(done)](std::vector<std::filesystem::path> files) {
                             if (files.empty()) {
                                 done(std::nullopt);
                             } else {
                                 done(files.front());
                             }
                         });
}

void perform(QuickStart start, AppModel& app) {
    // A start whose sheet is not built answers before anything changes.
    if (start == QuickStart::carousel && UnbuiltViews::answer(app, UnbuiltView::carouselSheet))
        return;
    if (start == QuickStart::transcribe && UnbuiltViews::answer(app, UnbuiltView::transcriptSheet))
        return;
    app.setShowsCreate(false);
    switch (start) {
        case QuickStart::carousel:
            app.setCarouselRequest(CarouselRequest{Uuid::random(), {}, std::nullopt});
            break;
        case QuickStart::editPhoto: {
            QPointer<AppModel> alive(&app);
            chooseFile({ContentType::image}, [alive](std::optional<std::filesystem::path> file) {
                if (file && alive) openPhoto(*file, QuickStart::editPhoto, *alive);
            });
            break;
        }
        case QuickStart::transcribe:
            transcribeFile(app);
            break;
        default:
            // The other tiles' tasks belong to the screens that offer them.
            break;
    }
}

void openPhoto(const std::filesystem::path& url, QuickStart task, AppModel& app) {
    (void)task;
    startTask(openPhotoTask(QPointer<AppModel>(&app), url));
}

void openVideo(const std::filesystem::path& url, std::optional<QuickStart> task, AppModel& app) {
    (void)task;
    startTask(openVideoTask(QPointer<AppModel>(&app), url));
}

void openFile(AppModel& app) {
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    chooseFile({ContentType::image, ContentType::movie},
               [alive](std::optional<std::filesystem::path> file) {
                   if (!file || !alive) return;
                   AppModel& model = *alive;
                   if (PSDReader::isPhotoshopFile(*file)) {
                       model.openPhotoshopFile(*file);
                   } else if (MediaLibrary::kind(*file) == AssetKind::video) {
                       openVideo(*file, std::nullopt, model);
                   } else {
                       openPhoto(*file, QuickStart::editPhoto, model);
                   }
               });
}

void transcribeFile(AppModel& app) {
    // Nothing is chosen or imported for a sheet that is not there.
    if (UnbuiltViews::answer(app, UnbuiltView::transcriptSheet)) return;
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    chooseFile({ContentType::movie, ContentType::audio},
               [alive](std::optional<std::filesystem::path> file) {
                   if (!file || !alive) return;
                   startTask(transcribeTask(alive, *file));
               });
}

}  // namespace QuickStarts

}  // namespace pelmora

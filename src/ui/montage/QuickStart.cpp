/*
 * Turns one picked file into an open project or a request for a sheet. The entry points close the
 * Create window and, where they need a file, ask through chooseFile() and go on in its callback. A
 * picture or movie is imported into the library and checked before its project is made, so a
 * refused file leaves a toast and no empty project. A movie's frame rate follows later, read on a
 * worker thread.
 */
#include "ui/montage/QuickStart.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

#include "appmodel/AppModel.h"
#include "platform/core/MainQueue.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/ui/Desktop.h"
#include "psd/PSDReader.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace QuickStarts {

namespace {

// Pictures include .psd, which openFile() sends its own way. The return after the switch serves a
// value outside the enum and gives an empty filter.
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

std::optional<Asset> importOne(AppModel& app, const std::filesystem::path& url) {
    // One file goes in, so the first asset is the one wanted; an empty list means that nothing was
    // imported.
    std::vector<Asset> assets = app.getLibrary().importFiles({url}, AssetOrigin::imported());
    if (assets.empty()) return std::nullopt;
    return std::move(assets.front());
}

// Matches the project's frame rate to the movie's, read off the main thread; nothing when the
// editor is no longer the open one by then.
void matchFrameRate(QPointer<AppModel> app, std::shared_ptr<ProjectEditor> editor,
                    std::filesystem::path url) {
    // The shared pointer travels to the worker and back, which keeps the editor alive meanwhile.
    // Its address therefore cannot be taken by another editor, and comparing it with the open
    // one's tells whether they are the same. The app pointer is looked into on the main thread
    // only.
    runOnWorker([app, editor, url]() mutable {
        const std::optional<int> rate = MediaLibrary::probeFrameRate(url);
        runOnMain([app, editor = std::move(editor), rate] {
            if (!app || app->getEditor() != editor.get() || !rate) return;
            // An equal rate is left alone, so a movie that already fits causes no edit.
            if (*rate != editor->getProject().timeline.fps) editor->setFrameRate("Frame rate", *rate);
        });
    });
}

// The application's main window: the active window when it is one, else the first shown.
QWidget* findMainWindow() {
    // With no active window, or with a dialog in front, the cast gives null and the search below
    // goes on.
    if (auto* active = qobject_cast<QMainWindow*>(QApplication::activeWindow())) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(top); main && main->isVisible()) return main;
    return nullptr;
}

}  // namespace

// Both sides shrink by one factor, never above 1, and are rounded to whole pixels. 8000 × 6000
// gives 4096 / 8000 = 0.512 and so 4096 × 3072, while 1200 × 800 stays as it is. If either side is
// below 1 or not finite, both are replaced.
std::pair<double, double> photoPageSize(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1)
        width = height = 1080;
    const double scale = std::min(largestPhotoSide / std::max(width, height), 1.0);
    return {std::round(width * scale), std::round(height * scale)};
}

void chooseFile(const std::vector<ContentType>& types,
                std::function<void(std::optional<std::filesystem::path>)> done, QWidget* parent) {
    // A panel belongs to a window: modal over it, and the keys go back to it when it closes.
    // The menu's items and keys ask without one: the main window it is then.
    if (!parent) parent = findMainWindow();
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
    app.setShowsCreate(false);
    switch (start) {
        case QuickStart::carousel:
            app.setCarouselRequest(CarouselRequest{Uuid::random(), {}, std::nullopt});
            break;
        case QuickStart::editPhoto: {
            // The panel answers through a callback, and the model may be gone by then. The
            // QPointer turns null by itself, where a captured reference would dangle.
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
    const std::optional<Asset> asset = importOne(app, url);
    // A file that no reader can decode makes no project, whatever its extension promised.
    const bool readable = asset && asset->kind == AssetKind::image &&
                          ((asset->pixelWidth >= 1 && asset->pixelHeight >= 1) ||
                           !readImageScaled(url, 64).isNull());
    // A recorded size of at least 1 on both sides is enough. Only without one is a small decode
    // tried, to learn whether a reader can handle the file.
    if (!readable) {
        app.showToast(std::string(pictureFailedMessage), Toast::Style::error);
        return;
    }
    // A picture that decodes but has no recorded size gets the 1080 × 1080 page here.
    const auto [width, height] = photoPageSize(asset->pixelWidth, asset->pixelHeight);
    CanvasFormat format;
    format.id = "photo";
    format.name = "Photo";
    format.symbol = "photo";
    format.prefersVideo = false;
    format.size = Size{width, height};
    app.createProject(format, asset->name.empty() ? std::string("Photo") : asset->name,
                      Workspace::design);
    // Fetched after createProject(), so that it is the new project's editor; without one there is
    // nothing to put the picture on.
    ProjectEditor* editor = app.getEditor();
    if (!editor) return;
    const Layer layer = editor->addImageLayer(*asset, std::nullopt, false);
    editor->setSelection({layer.id});
    editor->setImageEditLayerID(layer.id);
}

void openVideo(const std::filesystem::path& url, std::optional<QuickStart> task, AppModel& app) {
    (void)task;
    const std::optional<Asset> asset = importOne(app, url);
    if (!asset || asset->kind != AssetKind::video) {
        app.showToast(std::string(videoFailedMessage), Toast::Style::error);
        return;
    }
    app.createProject(CanvasFormat::makeForVideo(asset->pixelWidth, asset->pixelHeight),
                      asset->name.empty() ? std::string("Video") : asset->name,
                      Workspace::montage);
    // Shared and not a plain pointer, because matchFrameRate() has to keep the editor alive while
    // the worker reads the file. The clip is added without waiting for that.
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) return;
    editor->addAssetClip(*asset, std::nullopt, false);
    if (const std::optional<std::filesystem::path> file = MediaLibrary::makeAssetURL(*asset))
        matchFrameRate(QPointer<AppModel>(&app), editor, *file);
}

void openFile(AppModel& app) {
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    chooseFile({ContentType::image, ContentType::movie},
               [alive](std::optional<std::filesystem::path> file) {
                   if (!file || !alive) return;
                   AppModel& model = *alive;
                   // Photoshop files are told apart before the library's kind is asked. What is
                   // neither that nor a video goes to openPhoto(), which refuses what it cannot
                   // read.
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
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    chooseFile({ContentType::movie, ContentType::audio},
               [alive](std::optional<std::filesystem::path> file) {
                   if (!file || !alive) return;
                   AppModel& model = *alive;
                   const std::optional<Asset> asset = importOne(model, *file);
                   if (!asset || (asset->kind != AssetKind::video && asset->kind != AssetKind::audio)) {
                       model.showToast(std::string(noSoundMessage), Toast::Style::error);
                       return;
                   }
                   // Each request carries a new random id, so asking twice for the same file makes
                   // two different requests.
                   model.setTranscriptRequest(TranscriptRequest{
                       Uuid::random(), TranscriptRequest::Source::asset(asset->id)});
               });
}

}  // namespace QuickStarts

}  // namespace pelmora

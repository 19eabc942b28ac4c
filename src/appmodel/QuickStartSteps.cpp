/*
 * Runs the steps that turn a chosen file into an open project or a transcript request, as
 * coroutines started from plain functions on the main thread. The photo, video and transcript
 * tasks first import the file through the library, then check what came back and show an error
 * toast if it is unusable. The photo and video tasks go on to create the project and work on its
 * editor. The application model is held through a QPointer and tested again after a wait before it
 * is used, while the editor is held by shared ownership.
 */
#include "appmodel/QuickStartSteps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "appmodel/SpeechCaptions.h"
#include "appmodel/SubjectModelFetch.h"
#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "platform/core/AwaitCompletion.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Task.h"
#include "platform/imaging/ImageFiles.h"
#include "psd/PSDReader.h"
#include "state/MediaLibrary.h"

namespace pelmora::QuickStarts {

namespace {

// The editor a task started on, when it is still the open one after a wait: a project closed
// or replaced meanwhile is left alone.
bool isStartedEditorOpen(const QPointer<AppModel>& app,
                         const std::shared_ptr<ProjectEditor>& editor) {
    // The shared pointer keeps the editor object in memory after its project closes, so a non-null
    // pointer proves nothing. It must also be alive and be the very editor the model shows now.
    return app && editor && editor->isAlive() && app->getEditor() == editor.get();
}

// Waits for an editor operation that reports through a completion; ends quietly when the
// editor was torn down first and the report never comes.
Task<void> awaitEditorCompletion(std::function<void(std::function<void(bool)>)> start) {
    AwaitCompletion<bool> completion([start = std::move(start)](AwaitCompletion<bool>::Done done) {
        start([done](bool made) {
            TaskResult<bool> result;
            // Index 1 of the outcome is the value side, so a false report still completes the wait
            // normally instead of throwing. The value itself is not passed on to the caller.
            result.outcome.emplace<1>(made);
            done(std::move(result));
        });
        return AwaitCompletion<bool>::Stop{};
    });
    try {
        co_await completion;
    } catch (const OperationDropped&) {
    }
}

// The file copied into the library and probed off the main thread, so a large movie does not
// freeze the window; none when it could not be taken or the model went meanwhile.
Task<std::optional<Asset>> importOneFile(QPointer<AppModel> app, std::filesystem::path url) {
    // Tested before the library is reached through the model; the second test below is needed
    // because the model can go during the import.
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
    // A size found by the probe is proof enough and saves a decode. Without one, the file itself
    // is read at a small scale, which settles formats whose size the probe did not find.
    if (asset->pixelWidth >= 1 && asset->pixelHeight >= 1) co_return true;
    auto decoding = onWorker([url] { return !readImageScaled(url, 64).isNull(); });
    co_return co_await decoding;
}

// The order matters: import, check, create the project, then add the layer and open the photo
// editor on it. A task that needs the subject model comes last, when the picture is already on the
// page and the user can see it.
Task<void> openPhotoTask(QPointer<AppModel> app, std::filesystem::path url, QuickStart task) {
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
    // The asset has a value here, because the check above answers false for none. A picture that
    // decodes but has no probed size gets the 1080 × 1080 page.
    const auto [width, height] = photoPageSize(asset->pixelWidth, asset->pixelHeight);
    CanvasFormat format;
    format.id = "photo";
    format.name = "Photo";
    format.symbol = "photo";
    format.prefersVideo = false;
    format.size = Size{width, height};
    app->createProject(format, asset->name.empty() ? std::string("Photo") : asset->name,
                       Workspace::design);
    std::shared_ptr<ProjectEditor> editor = app->shareEditor();
    if (!editor) co_return;
    const Uuid layerID = editor->addImageLayer(*asset, std::nullopt, false).id;
    editor->setSelection({layerID});
    editor->setImageEditLayerID(layerID);
    if (task == QuickStart::removeBackground) {
        // The photo editor opened just above is closed again, so the cut-out is made on the layer
        // with no photo edit in progress.
        editor->setImageEditLayerID(std::nullopt);
        // The home screen's button is gone by now: a download of the subject model shows in the
        // toast. A closed editor drops the work, and the wait ends quietly.
        auto cutting = awaitEditorCompletion([app, editor, layerID](std::function<void(bool)> done) {
            if (!app) return;
            SubjectModelFetch::throughToast(*app, editor.get(), SubjectModelFetch::Kind::still, [editor, layerID, done] {
                // This operation's completion carries no result, so true is reported when it ends.
                // The split into layers further down takes the completion directly, since it
                // reports a bool of its own.
                removeBackground(*editor, layerID, [done] { done(true); });
            });
        });
        co_await cutting;
    } else if (task == QuickStart::magicLayers) {
        auto splitting = awaitEditorCompletion([app, editor, layerID](std::function<void(bool)> done) {
            if (!app) return;
            SubjectModelFetch::throughToast(*app, editor.get(), SubjectModelFetch::Kind::still,
                                            [editor, layerID, done] { editor->makeMagicLayers(layerID, done); });
        });
        co_await splitting;
    }
}

Task<void> openVideoTask(QPointer<AppModel> app, std::filesystem::path url,
                         std::optional<QuickStart> task) {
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
    // The clip goes in before the frame rate is probed, so the project already shows the movie
    // during that wait.
    editor->addAssetClip(*asset, std::nullopt, false);
    std::optional<int> rate;
    if (const std::optional<std::filesystem::path> file = MediaLibrary::makeAssetURL(*asset)) {
        auto probing = onWorker([file = *file] { return MediaLibrary::probeFrameRate(file); });
        rate = co_await probing;
    }
    // The project may have been closed or replaced during the probe. The frame rate, the captions
    // panel and the requests below belong to this editor alone, so the task stops here.
    if (!isStartedEditorOpen(app, editor)) co_return;
    // An unknown rate leaves the project's own rate in place, and an equal one makes no edit.
    if (rate && *rate != editor->getProject().timeline.fps)
        editor->setFrameRate("Frame rate", *rate);
    if (!task) co_return;
    const Timeline& timeline = editor->getProject().timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    // The index can lie past the end of the tracks, so it is compared with their number before it
    // is used. Without a clip there is nothing to caption or cut.
    if (main >= timeline.tracks.size() || timeline.tracks[main].clips.empty()) co_return;
    // A copy, not a reference: the editor calls below may change the timeline, and the captioning
    // is awaited.
    const Clip clip = timeline.tracks[main].clips.front();
    editor->setMontagePanel(MontagePanel::captions);
    if (*task == QuickStart::rushCut) {
        editor->setRushRequest(clip.id);
    } else if (*task == QuickStart::autoCaptions) {
        auto captioning = makeCaptionsFromSpeech(editor, {clip}, CaptionPreset::karaoke,
                                                 captionWordsPerCaption);
        co_await captioning;
    }
}

Task<void> transcribeTask(QPointer<AppModel> app, std::filesystem::path url) {
    auto importing = importOneFile(app, url);
    const std::optional<Asset> asset = co_await importing;
    if (!app) co_return;
    if (!asset || (asset->kind != AssetKind::video && asset->kind != AssetKind::audio)) {
        app->showToast(std::string(noSoundMessage), Toast::Style::error);
        co_return;
    }
    // The random id makes a second request for the same asset differ from the first.
    app->setTranscriptRequest(
        TranscriptRequest{Uuid::random(), TranscriptRequest::Source::asset(asset->id)});
}

}  // namespace

std::pair<double, double> photoPageSize(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1)
        width = height = 1080;
    // An 8000 × 6000 picture scales by 4096 / 8000 = 0.512 to 4096 × 3072, while 3000 × 2000 keeps
    // its size because the scale is capped at 1. If either side is unusable, both were set to 1080
    // above.
    const double scale = std::min(largestPhotoSide / std::max(width, height), 1.0);
    return {std::round(width * scale), std::round(height * scale)};
}

void openPhoto(const std::filesystem::path& url, QuickStart task, AppModel& app) {
    // Returns while the task is still running. The task gets a QPointer rather than the reference
    // because the model may be destroyed before the import ends.
    startTask(openPhotoTask(QPointer<AppModel>(&app), url, task));
}

void openVideo(const std::filesystem::path& url, std::optional<QuickStart> task, AppModel& app) {
    startTask(openVideoTask(QPointer<AppModel>(&app), url, task));
}

void openFileAsProject(const std::filesystem::path& url, AppModel& app) {
    // Photoshop files are tested first, as they need their own importer. What is neither that nor
    // a movie goes the picture way, where a file that cannot be decoded ends in the error toast.
    if (PSDReader::isPhotoshopFile(url)) {
        app.openPhotoshopFile(url);
    } else if (MediaLibrary::kind(url) == AssetKind::video) {
        openVideo(url, std::nullopt, app);
    } else {
        openPhoto(url, QuickStart::editPhoto, app);
    }
}

void openComposer(PromptMode mode, AppModel& app) {
    // The open editor is closed before the home section, its mode and the request are set, so the
    // composer request arrives with the home screen already chosen.
    if (app.getEditor()) app.closeEditor();
    app.setSection(HomeSection::home);
    const bool video =
        mode == PromptMode::video || mode == PromptMode::voice || mode == PromptMode::music;
    app.setHomeMode(video ? Workspace::montage : Workspace::design);
    app.setComposerRequest(ComposerRequest{Uuid::random(), mode});
}

void transcribeFileAsset(const std::filesystem::path& url, AppModel& app) {
    startTask(transcribeTask(QPointer<AppModel>(&app), url));
}

}  // namespace pelmora::QuickStarts

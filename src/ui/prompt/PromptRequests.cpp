/*
 * Runs a sent prompt as a chain of coroutines. startRequest starts runMode, which prepares the
 * reference picture on a worker and awaits the one runner of the mode; the runner awaits the
 * generator or the agent, checks that the bar still exists and places the result. The runners
 * handle no failures themselves: these arrive in the end callback of startRequest, which undoes a
 * project made for the result, gives the text back and shows the reason. A shared trace carries
 * that project's id from the runner to the callback.
 */
#include "ui/prompt/PromptRequests.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include "agent/AgentRunner.h"
#include "appmodel/AppModel.h"
#include "cloud/GenerationCenter.h"
#include "cloud/VoiceChoice.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorElements.h"
#include "render/AssetImageCache.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/prompt/PromptOptions.h"

namespace pelmora::PromptRequests {
namespace {

// The bar by its key, found again after every wait: the frames keep only a number.
struct BarHandle {
    // Keeping the key instead of a pointer means that a bar destroyed during a wait is simply no
    // longer found.
    std::uint64_t key = 0;
    PromptBarModel* get() const { return PromptBarModel::find(key); }
    explicit operator bool() const { return get() != nullptr; }
    // Each use looks the bar up again and dereferences the answer unchecked, so test the handle
    // after every co_await before using it.
    PromptBarModel* operator->() const { return get(); }
    PromptBarModel& operator*() const { return *get(); }
};

// What a request leaves for its end: the project it made on the home screen, if any.
struct RequestTrace {
    // Held by shared pointer, because the runner writes it and the end callback reads it, both
    // possibly after startRequest has returned.
    std::optional<Uuid> madeProject;
};
using Trace = std::shared_ptr<RequestTrace>;

// The editor still shows its project: a result may land in it.
bool isStillOpen(AppModel& app, const std::shared_ptr<ProjectEditor>& editor) {
    // Compares the editor objects, not the project ids: a project closed and opened again in
    // another editor counts as closed. The shared ownership keeps the old address from being
    // reused meanwhile.
    return editor && editor->isAlive() && app.getEditor() == editor.get();
}

// The editor a home result lands in: the open one, else a new project for it (its format by
// the resolved aspect and the kind of result), opened before the job starts.
std::shared_ptr<ProjectEditor> editorForResult(PromptBarModel& bar, bool video,
                                               const Trace& trace) {
    AppModel& app = bar.app();
    // With a project open the trace stays empty, so a failure later takes nothing back.
    if (app.getEditor()) return app.shareEditor();
    const CanvasFormat format = PromptOptions::homeFormat(bar.resolvedAspect(), video);
    app.createProject(format, std::nullopt, video ? Workspace::montage : Workspace::design);
    // The id is noted only when creating the project really left an editor open.
    if (ProjectEditor* made = app.getEditor()) trace->madeProject = made->getProject().id;
    return app.shareEditor();
}

// A failed request takes back the empty project it made for its result, when that project is
// still open and untouched; the user is back where the request started.
void takeBackMadeProject(AppModel& app, const RequestTrace& trace) {
    if (!trace.madeProject) return;
    ProjectEditor* editor = app.getEditor();
    // Another project open now, or a step that can be undone, means the user has moved on or
    // worked in it; then the project is kept.
    if (!editor || editor->getProject().id != *trace.madeProject || editor->canUndo()) return;
    // The project is closed before it goes to the trash, so no open editor is left working on it.
    app.closeEditor();
    if (app.getEditor()) return;  // the close was refused: the project stays as it is
    app.getProjects().moveToTrash(*trace.madeProject);
}

// A height of zero counts as square; 1920 by 1080 gives about 1.78.
double aspectOf(double width, double height) { return height == 0 ? 1 : width / height; }

// The parameters are taken by value: a coroutine's frame keeps its own copies across the wait,
// while a reference could outlive what it refers to.
Task<void> runImage(BarHandle bar, std::string prompt, bool sticker,
                    std::optional<std::string> reference, Trace trace) {
    AppModel& app = bar->app();
    AIModel model = bar->imageModel();
    if (sticker) {
        // A sticker uses its own model when the list has it, and otherwise stays with the bar's
        // image model.
        if (std::optional<AIModel> row = AIModel::find(PromptOptions::stickerModelID)) model = *row;
    }
    std::vector<std::string> references;
    if (reference) references.push_back(std::move(*reference));
    // The editor is taken before the wait, so the picture belongs to the project open at the send
    // and not to one opened while it was made.
    const std::shared_ptr<ProjectEditor> editor =
        bar->context() == PromptContext::home ? editorForResult(*bar, false, trace)
                                               : app.shareEditor();
    const std::string aspect = sticker ? std::string("1:1") : bar->resolvedAspect();
    const std::string resolution = app.getSettings().imageResolution();
    const std::vector<Asset> assets = co_await app.getGenerator().generateImage(
        std::move(prompt), std::move(model), aspect, resolution, 1, std::move(references), sticker,
        sticker);
    // Ending here is no failure: the callback only removes the running entry, with no toast.
    if (!bar || !editor || assets.empty()) co_return;
    const Asset& asset = assets.front();
    const bool shared = sticker && bar->app().getSettings().shareToCommunity();
    const std::string toast(shared ? stickerShared : imageCreated);
    // A project closed meanwhile keeps its file as the user left it: the picture stays in
    // the library, which the toast names.
    if (!isStillOpen(bar->app(), editor)) {
        bar->app().showToast(toast, Toast::Style::ai);
        co_return;
    }
    if (editor->getWorkspace() == Workspace::montage) {
        // The playhead is read after the wait, so the clip lands where it stands when the picture
        // arrives.
        editor->addAssetClip(asset, editor->getPlayhead(), sticker);
    } else if (sticker) {
        addStickerLayer(*editor, asset);
    } else {
        const Size page = editor->getProject().format.size;
        const double a = aspectOf(static_cast<double>(asset.pixelWidth),
                                  static_cast<double>(asset.pixelHeight));
        // The last argument below is true when picture and page have nearly the same shape: 1344
        // by 768 (1.75) on a 1920 by 1080 page (1.78) differs by 0.03 and passes, while a square
        // picture on a 1080 by 1350 page (0.8) differs by 0.2 and doesn't.
        const double b = aspectOf(page.width, page.height);
        (void)editor->addImageLayer(asset, std::nullopt, std::abs(a - b) < 0.08);
    }
    bar->app().showToast(toast, Toast::Style::ai);
}

Task<void> runVideo(BarHandle bar, std::string prompt,
                    std::optional<std::string> reference, Trace trace) {
    AppModel& app = bar->app();
    const std::shared_ptr<ProjectEditor> editor =
        bar->context() == PromptContext::home ? editorForResult(*bar, true, trace)
                                               : app.shareEditor();
    const AIModel model = bar->videoModel();
    const std::string aspect = PromptOptions::videoAspect(bar->resolvedAspect(), model);
    // The model's first listed duration and resolution are used; a model that lists none gets 5
    // seconds and no resolution.
    const int seconds = model.durations.empty() ? 5 : model.durations.front();
    std::optional<std::string> resolution;
    if (!model.resolutions.empty()) resolution = model.resolutions.front();
    const bool audio = model.hasAudio;
    const Asset asset = co_await app.getGenerator().generateVideo(
        std::move(prompt), model, seconds, aspect, std::move(resolution), std::move(reference),
        audio);
    // Unlike a picture, a video whose project was closed meanwhile ends without a toast.
    if (!bar || !editor || !isStillOpen(bar->app(), editor)) co_return;
    const bool montage = editor->getWorkspace() == Workspace::montage;
    // Only the montage passes a time, the playhead's; other workspaces pass none.
    editor->addAssetClip(asset, montage ? std::optional<double>(editor->getPlayhead()) : std::nullopt,
                         false);
    bar->app().showToast(std::string(montage ? shotAdded : videoAdded), Toast::Style::ai);
}

Task<void> runVoice(BarHandle bar, std::string prompt) {
    AppModel& app = bar->app();
    const std::string voice = PromptOptions::speakingVoice(app.getSettings().voiceModel());
    const Asset asset =
        co_await app.getGenerator().generateVoice(std::move(prompt), VoiceChoice::eleven(voice));
    if (!bar) co_return;
    // No editor is held during the wait: the sound goes to whichever one is open when it arrives,
    // and the toast shows even with none open.
    if (ProjectEditor* editor = bar->app().getEditor())
        editor->addAssetClip(asset, editor->getPlayhead(), false);
    bar->app().showToast(std::string(voiceReady), Toast::Style::ai);
}

Task<void> runMusic(BarHandle bar, std::string prompt) {
    AppModel& app = bar->app();
    const Asset asset = co_await app.getGenerator().generateMusic(std::move(prompt), 30);
    if (!bar) co_return;
    // Music starts at time zero, whatever the playhead's position.
    if (ProjectEditor* editor = bar->app().getEditor()) editor->addAssetClip(asset, 0.0, false);
    bar->app().showToast(std::string(musicAdded), Toast::Style::ai);
}

Task<void> runAgent(BarHandle bar, std::string prompt) {
    AppModel& app = bar->app();
    // The runner works on the editor open now, whatever opens later.
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) {
        app.showToast(std::string(noProjectForAgent), Toast::Style::info);
        co_return;
    }
    // Replaces the log with the request as its first line. The prompt is copied here because it is
    // moved into the run below.
    bar->setAgentLog({std::string(PromptBarModel::requestLinePrefix) + prompt});
    // The runner lives in this coroutine's frame until the awaited run ends.
    auto runner = std::make_unique<AgentRunner>(std::move(editor), PromptBarModel::agentClient());
    // The callback captures the handle by value; once the bar is gone, its lines are dropped.
    co_await runner->run(std::move(prompt), [bar](const std::string& line) {
        if (bar) bar->appendAgentLine(line);
    });
}

Task<void> runMode(BarHandle bar, PromptMode mode, std::string prompt,
                   std::optional<std::filesystem::path> referenceFile, Trace trace) {
    std::optional<std::string> reference;
    // The other modes ignore a reference file.
    if (referenceFile && (mode == PromptMode::image || mode == PromptMode::element ||
                          mode == PromptMode::video)) {
        // Decoding and encoding run on a worker, so a large picture doesn't block the interface. A
        // file that gives no PNG leaves the reference empty, and the request goes on without one.
        reference = co_await onWorker(
            [file = std::move(*referenceFile)] { return makeReferencePNG(file); });
        // The bar may have gone during this first wait, and the runners use it at once without a
        // test.
        if (!bar) co_return;
    }
    switch (mode) {
        case PromptMode::image:
            co_await runImage(bar, std::move(prompt), false, std::move(reference), trace);
            break;
        case PromptMode::element:
            co_await runImage(bar, std::move(prompt), true, std::move(reference), trace);
            break;
        case PromptMode::video:
            co_await runVideo(bar, std::move(prompt), std::move(reference), trace);
            break;
        case PromptMode::voice:
            co_await runVoice(bar, std::move(prompt));
            break;
        case PromptMode::music:
            co_await runMusic(bar, std::move(prompt));
            break;
        case PromptMode::agent:
            co_await runAgent(bar, std::move(prompt));
            break;
    }
}

}  // namespace

std::optional<std::string> makeReferencePNG(const std::filesystem::path& file) {
    // The decoder scales while it reads (a JPEG's blocks at a half or a quarter).
    const std::optional<QImage> picture = loadImageFile(file, referenceSide);
    if (!picture || picture->isNull()) return std::nullopt;
    // The fastest compression: the picture travels once, and its encoding holds up the send.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // PNG loses nothing, so for this format the quality only chooses how hard to compress: a
    // higher value is faster and makes a larger file.
    writer.setQuality(referenceQuality);
    if (!writer.write(*picture)) return std::nullopt;
    // The string serves as a byte container; its length is carried over, so zero bytes inside the
    // PNG are kept.
    return bytes.toStdString();
}

void startRequest(PromptBarModel& bar, Uuid id, PromptMode mode, std::string prompt,
                  std::optional<std::filesystem::path> reference) {
    const BarHandle handle{bar.key()};
    const Trace trace = std::make_shared<RequestTrace>();
    // A second copy of the text, made before the prompt is moved into the task, so that a failure
    // can give it back to the bar.
    std::string sent = prompt;
    startTask(runMode(handle, mode, std::move(prompt), std::move(reference), trace),
              std::function<void(TaskResult<void>)>(
                  [handle, id, mode, trace, sent = std::move(sent)](TaskResult<void> outcome) {
                      PromptBarModel* ended = handle.get();
                      // Without the bar there is nobody to tell, and nothing is undone either: a
                      // project made for the result stays.
                      if (!ended) return;
                      if (outcome.failed()) {
                          const std::string why =
                              GenerationCenter::describeFailure(outcome.error());
                          takeBackMadeProject(ended->app(), *trace);
                          // The log says why the agent stopped; the toast goes in a moment.
                          if (mode == PromptMode::agent)
                              ended->appendAgentLine(std::string(AgentRunner::warningPrefix) + why);
                          ended->restoreFailedText(sent);
                          ended->app().showToast(why, Toast::Style::error);
                      }
                      // Runs after success and failure alike; otherwise the entry would stay in
                      // the running line.
                      ended->finishRequest(id);
                  }));
}

}  // namespace pelmora::PromptRequests

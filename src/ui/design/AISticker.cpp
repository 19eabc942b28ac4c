/*
 * Turns a search text into a generated picture and puts it on the open page as a sticker layer.
 * Each call to make starts a separate job, so several can run together, counted in running_. The
 * job holds its own share of the editor and reports back through a guarded pointer, so it depends
 * on neither the panel nor the controller. After release the controller deletes itself as soon as
 * that count is zero.
 */
#include "ui/design/AISticker.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "cloud/AIModels.h"
#include "cloud/GenerationCenter.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorElements.h"
#include "platform/core/Task.h"
#include "ui/design/ElementSearch.h"

namespace pelmora {
namespace {

Task<void> generateSticker(AppModel* app, std::shared_ptr<ProjectEditor> editor, std::string prompt) {
    std::optional<AIModel> model = AIModel::find(AISticker::modelID);
    if (!model) co_return;  // the catalogue always holds it
    std::vector<Asset> assets;
    std::optional<std::string> failure;
    try {
        Task<std::vector<Asset>> making = app->getGenerator().generateImage(
            std::move(prompt), std::move(*model), std::string(AISticker::aspect), std::nullopt, 1, {},
            true, true);
        assets = co_await making;
    } catch (const TaskCancelled&) {
        // Cancellation ends the job without a toast; other exceptions show their message.
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure) {
        app->showToast(*failure, Toast::Style::error);
        co_return;
    }
    if (assets.empty()) co_return;
    // A project closed meanwhile keeps its saved file as the user left it: the sticker stays
    // in the library.
    if (!editor || !editor->isAlive() || app->getEditor() != editor.get()) co_return;
    addStickerLayer(*editor, assets.front());
    const bool shared = app->getSettings().shareToCommunity();
    app->showToast(std::string(shared ? AISticker::sharedToast : AISticker::createdToast),
                   Toast::Style::ai);
}

}  // namespace

AISticker::AISticker(AppModel& app, ProjectEditor& editor)
    : QObject(&app), app_(app), editor_(editor) {}

std::string AISticker::promptFor(std::string_view query) {
    return ElementSearch::trimmed(query) + std::string(promptSuffix);
}

std::string AISticker::buttonLabel(std::string_view query) {
    if (query.empty()) return "Generate a sticker";
    return "Generate \xE2\x80\x9C" + std::string(query) + "\xE2\x80\x9D";
}

bool AISticker::make(std::string_view query) {
    if (ElementSearch::trimmed(query).empty()) return false;
    // The editor the panel was given, shared so the job may outlive the panel.
    std::shared_ptr<ProjectEditor> editor = app_.shareEditor();
    // When the application has another editor open, or none, the job still runs but with an empty
    // pointer. The picture is then generated and no layer is added.
    if (editor.get() != &editor_) editor.reset();
    ++running_;
    emit generatingChanged();
    // The completion handler may run after this object is destroyed, so it checks a QPointer
    // instead of capturing this directly.
    QPointer<AISticker> self(this);
    startTask(generateSticker(&app_, std::move(editor), promptFor(query)),
              std::function<void(TaskResult<void>)>([self](TaskResult<void> result) {
                  (void)result;
                  if (self) self->jobEnded();
              }));
    return true;
}

void AISticker::release() {
    released_ = true;
    if (running_ == 0) deleteLater();
}

void AISticker::jobEnded() {
    --running_;
    emit generatingChanged();
    // Covers a release that came while jobs were running; with none running, release itself
    // schedules the deletion.
    if (released_ && running_ == 0) deleteLater();
}

}  // namespace pelmora

#include "appmodel/AppModel.h"
#include "state/ImportNotes.h"

#include "appmodel/SpeechModelChoice.h"
#include "appmodel/WritingModelFollow.h"
#include "appmodel/TranslationModelChoice.h"

#include "blocks/BlockSeams.h"
#include "render/SceneRendering.h"

#include "editor/PageRenderers.h"
#include "editor/ProjectEditor.h"
#include "sound/SoundProfiles.h"
#include "state/MemoryWatch.h"
#include "editor/LastingToasts.h"

#include <algorithm>
#include <utility>

namespace pelmora {
namespace {

// The stored text when it is one of the raw values; anything else, a missing key or a value
// of another type gives the design workspace.
Workspace readHomeMode(const UserDefaults& defaults) {
    const std::optional<std::string> text = defaults.text(AppModel::homeModeKey);
    if (!text) return Workspace::design;
    return parseRawValue<Workspace>(*text).value_or(Workspace::design);
}

}  // namespace

AppModel::AppModel(UserDefaults& defaults, AppSettings* settings, AccountCenter* account,
                   Scheduler* scheduler, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      scheduler_(scheduler ? *scheduler : Scheduler::main()),
      settings_(settings ? *settings : AppSettings::shared()),
      account_(account ? *account : AccountCenter::shared()),
      homeMode_(readHomeMode(defaults)),
      generator_(library_, settings_, account_, HttpClient::shared(), scheduler_),
      community_(library_, account_) {
    // Pictures generated as elements are shared while the setting says so.
    generator_.setElementSharing(
        [this](const std::vector<Asset>& assets) { community_.enqueue(assets); });
    // The registered rendering caches go first, in their close order.
    cachePurges_.push_back(&MemoryWatch::purgeAfterClose);
    // Page pictures for thumbnails and the editor come from the layer renderer.
    installPageRenderers();
    // Block clips and block layers draw through the block renderer.
    Blocks::installRenderers();
    // Scene layers and scene clips draw through the 3D renderer.
    installSceneRenderer();
    // Dropped Photoshop documents are placed as layers.
    installPhotoshopPlacer();
    // What an import left behind (a model's missing picture) is said where the user looks.
    connect(&ImportNotes::shared(), &ImportNotes::noted, this,
            [this](const QString& note) { showToast(note.toStdString(), Toast::Style::info); });
    // The recogniser hears with the speech model the settings chose.
    followSpeechModelChoice(settings_, this);
    // The carousel writer and the agent write on this computer with the chosen chat model.
    followWritingModelChoice(settings_, this);
    // The translator uses the translation model the settings chose.
    followTranslationModelChoice(settings_, this);
}

AppModel::~AppModel() = default;

CommunityLibrary& CommunityLibrary::shared() {
    return AppModel::shared().getCommunity();
}

AppModel& AppModel::shared() {
    // Never released: it lives as long as the process.
    static AppModel* const model = [] {
        // The application's editors listen to sounds through the shared profile cache, which
        // analyses each asset once.
        ProjectEditor::setSoundLoader(
            [](const Uuid& asset) { return SoundProfiles::shared().loadProfile(asset); });
        return new AppModel(UserDefaults::standard());
    }();
    return *model;
}

void AppModel::setSection(HomeSection section) {
    if (section == section_) return;
    section_ = section;
    emit sectionChanged();
}

void AppModel::setHomeMode(Workspace mode) {
    defaults_.setText(homeModeKey, std::string(getRawValue(mode)));
    if (mode == homeMode_) return;
    homeMode_ = mode;
    emit homeModeChanged();
}

void AppModel::setEditor(std::shared_ptr<ProjectEditor> editor) {
    std::swap(editor_, editor);
    emit editorChanged();
    // `editor` now holds the replaced one, released here after its observers let go.
}

void AppModel::setToast(std::optional<Toast> toast) {
    if (toast == toast_) return;
    toast_ = std::move(toast);
    emit toastChanged();
}

void AppModel::setShowsCreate(bool shows) {
    if (shows == showsCreate_) return;
    showsCreate_ = shows;
    emit showsCreateChanged();
}

void AppModel::setCreateCategory(CreateCategory category) {
    if (category == createCategory_) return;
    createCategory_ = category;
    emit createCategoryChanged();
}

void AppModel::setComposerRequest(std::optional<ComposerRequest> request) {
    if (request == composerRequest_) return;
    composerRequest_ = std::move(request);
    emit composerRequestChanged();
}

void AppModel::setTranscriptRequest(std::optional<TranscriptRequest> request) {
    if (request == transcriptRequest_) return;
    transcriptRequest_ = std::move(request);
    emit transcriptRequestChanged();
}

void AppModel::setCarouselRequest(std::optional<CarouselRequest> request) {
    if (request == carouselRequest_) return;
    carouselRequest_ = std::move(request);
    emit carouselRequestChanged();
}

void AppModel::showToast(const std::string& message, Toast::Style style,
                         const std::optional<Toast::Action>& action) {
    const Toast toast{Uuid::random(), message, style, action};
    setToast(toast);
    // Removes only this toast: a newer one shown meanwhile keeps its own full time.
    keep(scheduler_.after(action ? toastWithActionDuration : toastDuration, [this, id = toast.id] {
        // A lasting one stays until it is clicked away.
        if (toast_ && toast_->id == id && !LastingToasts::isLasting(toast_->message))
            setToast(std::nullopt);
    }));
}

void AppModel::openProject(const Uuid& id) {
    std::optional<Project> project = projects_.load(id);
    if (!project) {
        showToast(std::string(projectNotFoundMessage), Toast::Style::error);
        return;
    }
    openEditor(std::move(*project));
}

void AppModel::createProject(const CanvasFormat& format, const std::optional<std::string>& name,
                             const std::optional<Workspace>& workspace) {
    Project project = Project::create(format, name);
    if (workspace) project.workspace = *workspace;
    projects_.save(project);
    openEditor(std::move(project));
}

bool AppModel::saveAndTearDownEditor() {
    if (!editor_) return true;
    editor_->save();
    // Nothing is lost on the way out: the write is waited for, within a bound; a write that
    // fails or takes longer is handled as a failed save.
    projects_.finishPendingSave(editor_->getProject().id);
    if (editor_->hasUnsavedChanges()) {
        // The user is never trapped in an editor that can't save, and never loses its edits:
        // they go to a file of their own. Only when even that fails does the editor stay.
        const std::optional<std::filesystem::path> copy =
            projects_.writeRecoveryCopy(editor_->getProject());
        if (!copy) {
            showToast(std::string(unrecoverableMessage), Toast::Style::error);
            return false;
        }
        showToast(std::string(recoveredMessage) + copy->string(), Toast::Style::error);
    }
    editor_->tearDown();
    return true;
}

void AppModel::openEditor(Project project) {
    if (!saveAndTearDownEditor()) return;
    setEditor(std::make_shared<ProjectEditor>(std::move(project), *this));
}

void AppModel::closeEditor() {
    if (!saveAndTearDownEditor()) return;
    setEditor(nullptr);
    projects_.reload();
    // Going straight from one project to another keeps the caches warm.
    keep(scheduler_.after(cachePurgeDelay, [this] {
        if (!editor_) purgeCaches();
    }));
}

void AppModel::showCreate(CreateCategory category) {
    setCreateCategory(category);
    setShowsCreate(true);
}

void AppModel::addCachePurge(std::function<void()> purge) {
    cachePurges_.push_back(std::move(purge));
}

void AppModel::purgeCaches() {
    for (const auto& purge : cachePurges_) purge();
}

void AppModel::keep(std::unique_ptr<ScheduledTask> task) {
    std::erase_if(tasks_, [](const auto& t) { return !t->isPending(); });
    tasks_.push_back(std::move(task));
}

}  // namespace pelmora

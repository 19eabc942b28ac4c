#pragma once
// The application's one shared state: it owns the media library, the project store and the
// brand store, refers to the shared settings, and holds the open project's editor (at most
// one), the toast shown, the home screen's navigation and the one-shot requests that open
// sheets. Main thread only; each member tells its own signal when it changes.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "appmodel/HomeSection.h"
#include "cloud/AccountCenter.h"
#include "cloud/CommunityLibrary.h"
#include "cloud/GenerationCenter.h"
#include "editor/EditorHost.h"
#include "platform/core/Scheduler.h"
#include "editor/Toast.h"
#include "model/CanvasFormat.h"
#include "model/CarouselScript.h"
#include "model/CarouselValues.h"
#include "model/CreateCategory.h"
#include "model/Uuid.h"
#include "model/Workspace.h"
#include "platform/core/Task.h"
#include "platform/defaults/UserDefaults.h"
#include "state/AppSettings.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "state/Requests.h"

namespace pelmora {

class ProjectEditor;

// Installs the editor's Photoshop placer (AppModelPhotoshop.cpp); the application model does it.
void installPhotoshopPlacer();

class AppModel : public QObject, public EditorHost {
    Q_OBJECT

public:
    // The user-defaults key of `homeMode`.
    static constexpr std::string_view homeModeKey = "homeMode";
    static constexpr std::string_view projectNotFoundMessage = "Project not found";
    // A failed save on closing or switching: followed by the recovery copy's path.
    static constexpr std::string_view recoveredMessage =
        "The project couldn't be saved. Your changes are in a recovery copy: ";
    static constexpr std::string_view unrecoverableMessage =
        "The project couldn't be saved, nor a recovery copy written. It stays open.";
    // How long a toast stays, counted from its own showing.
    static constexpr Scheduler::Clock::duration toastDuration = std::chrono::milliseconds(3200);
    static constexpr Scheduler::Clock::duration toastWithActionDuration =
        std::chrono::milliseconds(6000);
    // Wait after closing a project before the rendering caches are emptied.
    static constexpr Scheduler::Clock::duration cachePurgeDelay = std::chrono::milliseconds(600);

    // Builds, in this order: the media library (data folders and index), the project store
    // (the saved projects), the settings (`settings`, else the shared settings), the cloud
    // account (`account`, else the shared account), the brand store, the section, the home
    // mode from `defaults`, the generation centre, the community library (which takes the
    // centre's shared elements), and the rest empty. Writes nothing.
    // Delayed work runs on `scheduler`, else on the main thread's timers.
    explicit AppModel(UserDefaults& defaults, AppSettings* settings = nullptr,
                      AccountCenter* account = nullptr, Scheduler* scheduler = nullptr,
                      QObject* parent = nullptr);
    ~AppModel() override;

    // The one instance, on the standard user defaults and the shared settings; made on first
    // use (once, also when first asked from several places) and never released.
    static AppModel& shared();

    MediaLibrary& getLibrary() override { return library_; }
    ProjectStore& getProjects() override { return projects_; }
    AppSettings& getSettings() { return settings_; }
    // The user defaults the model reads its state keys from (views keep theirs there too).
    UserDefaults& getDefaults() { return defaults_; }
    // The cloud account, shared with code that reaches it directly; never replaced.
    AccountCenter& getAccount() { return account_; }
    BrandStore& getBrand() override { return brand_; }
    // The one runner of AI generations.
    GenerationCenter& getGenerator() { return generator_; }
    // The queue of pictures shared with the cloud's community library.
    CommunityLibrary& getCommunity() { return community_; }
    Scheduler& getScheduler() override { return scheduler_; }

    // --- Variable members: equal values notify nobody unless said otherwise ----------------

    HomeSection getSection() const { return section_; }
    void setSection(HomeSection section);
    // The workspace the home and Create screens are set to. Every assignment writes its raw
    // value under "homeMode", also when unchanged.
    Workspace getHomeMode() const { return homeMode_; }
    void setHomeMode(Workspace mode);
    // The open project's editor, or none. Every assignment notifies, even of the same value;
    // a replaced editor is released after its observers have been told (and after the last
    // suspended task that shares it lets go).
    ProjectEditor* getEditor() const { return editor_.get(); }
    std::shared_ptr<ProjectEditor> shareEditor() const { return editor_; }
    void setEditor(std::shared_ptr<ProjectEditor> editor);
    const std::optional<Toast>& getToast() const { return toast_; }
    void setToast(std::optional<Toast> toast);
    bool getShowsCreate() const { return showsCreate_; }
    void setShowsCreate(bool shows);
    CreateCategory getCreateCategory() const { return createCategory_; }
    void setCreateCategory(CreateCategory category);
    const std::optional<ComposerRequest>& getComposerRequest() const { return composerRequest_; }
    void setComposerRequest(std::optional<ComposerRequest> request);
    const std::optional<TranscriptRequest>& getTranscriptRequest() const {
        return transcriptRequest_;
    }
    void setTranscriptRequest(std::optional<TranscriptRequest> request);
    const std::optional<CarouselRequest>& getCarouselRequest() const { return carouselRequest_; }
    void setCarouselRequest(std::optional<CarouselRequest> request);

    // --- Operations ------------------------------------------------------------------------

    // Shows a new toast in place of any other; it goes 3.2 s later (6.0 s with an action)
    // if it is still the one shown.
    void showToast(const std::string& message, Toast::Style style,
                   const std::optional<Toast::Action>& action = std::nullopt) override;
    // Opens the saved project, or shows the error toast "Project not found" and changes
    // nothing else.
    void openProject(const Uuid& id);
    // A new project of the format (named, and in a workspace, when given), saved without a
    // thumbnail and opened whatever the save did.
    // Opens a Photoshop file as a new project of its layers (parsed off the main thread) with a
    // toast ending in the import report. Files that cannot come in as layers (16-bit, CMYK,
    // unsupported compression, no layers) open as a picture project; other failures show their
    // error toast. Nothing happens when the application model is gone by then.
    void openPhotoshopFile(const std::filesystem::path& url);
    // Opens a picture file as a new project holding it; the error toast when it can't be read.
    void openPictureProject(const std::filesystem::path& url);
    void createProject(const CanvasFormat& format,
                       const std::optional<std::string>& name = std::nullopt,
                       const std::optional<Workspace>& workspace = std::nullopt);
    // Opens the project in a new editor. The editor open before is saved and torn down first,
    // so none of its timers keeps acting on the old project. When its changes can't be saved,
    // they go to a recovery copy (the error toast says where) and the switch goes on; only
    // when that copy can't be written either does the editor stay open, with an error toast.
    void openEditor(Project project) override;
    // Saves and tears down the open editor, drops it, reloads the project summaries, and
    // 0.6 s later empties the rendering caches unless a project was opened meanwhile. A failed
    // save is handled as by openEditor.
    void closeEditor();
    void showCreate(CreateCategory category);

    // A carousel project (AppModelCarousel.cpp): the script's slides laid out in the look and
    // shape with the brand kit, in the shape's format, named after the title (trimmed, its
    // first 60 characters) or else after the slides, holding the post's caption and hashtags;
    // saved with a 480-pixel thumbnail of the first page and opened. None, with nothing saved
    // or opened, when there is no slide to lay out.
    std::optional<Project> createCarouselProject(const CarouselScript& script,
                                                 CarouselShape shape, CarouselLook look,
                                                 const std::vector<CarouselPhoto>& photos,
                                                 const std::optional<std::string>& title);
    // The brand kit as the carousel takes it: its colours and fonts, the first of its logos
    // that the library still holds, and its handle (empty without one).
    CarouselBrand makeCarouselBrand() const;

    // Adds a cache to empty 0.6 s after a close. The caches of the purge registry go first, in
    // their close order (the canvas bitmaps, the canvas textures, the layer rasterizer's
    // images, the asset pictures, the filmstrips, the composition assets: see MemoryWatch);
    // the ones added here follow in the order added.
    void addCachePurge(std::function<void()> purge);

signals:
    void sectionChanged();
    void homeModeChanged();
    void editorChanged();
    void toastChanged();
    void showsCreateChanged();
    void createCategoryChanged();
    void composerRequestChanged();
    void transcriptRequestChanged();
    void carouselRequestChanged();

private:
    AliveToken alive_;
    // Saves the open editor and tears it down; its changes go to a recovery copy when they
    // can't be saved. False (editor kept) when neither could be written.
    bool saveAndTearDownEditor();

    // Keeps a delayed task alive until it has run; finished ones are let go on the way.
    void keep(std::unique_ptr<ScheduledTask> task);
    void purgeCaches();

    UserDefaults& defaults_;
    Scheduler& scheduler_;
    // Constructed in declaration order, which is the order of building.
    MediaLibrary library_;
    ProjectStore projects_;
    AppSettings& settings_;
    AccountCenter& account_;
    BrandStore brand_;
    HomeSection section_ = HomeSection::home;
    Workspace homeMode_;
    std::shared_ptr<ProjectEditor> editor_;
    std::optional<Toast> toast_;
    bool showsCreate_ = false;
    CreateCategory createCategory_ = CreateCategory::forYou;
    std::optional<ComposerRequest> composerRequest_;
    std::optional<TranscriptRequest> transcriptRequest_;
    std::optional<CarouselRequest> carouselRequest_;
    // Made last, with no job under way and no override key.
    GenerationCenter generator_;
    // The pictures waiting to be shared with the community; the generation centre's
    // elements are queued here.
    CommunityLibrary community_;

    std::vector<std::function<void()>> cachePurges_;
    std::vector<std::unique_ptr<ScheduledTask>> tasks_;
};

}  // namespace pelmora

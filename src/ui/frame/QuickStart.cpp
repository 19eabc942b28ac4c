/*
 * Runs the one-step starts: a start either asks for one file and hands its path to the step that
 * opens it, or sets the request, composer or section that shows the right screen. perform and
 * transcribeFile first let UnbuiltViews answer for a view that is not built, and stop there before
 * any state changes. The starts that need a file share chooseFile, whose callback receives a path
 * or nothing. The model may be gone by the time the panel answers, so these callbacks hold it
 * through a QPointer and test it before use.
 */
#include "ui/frame/QuickStart.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

#include "appmodel/AppModel.h"
#include "platform/ui/Desktop.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {

namespace QuickStarts {

namespace {

// Gives one panel filter in the "Name (*.ext ...)" form. There is no default case, so a value
// outside the three kinds ends in the empty string below the switch.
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

// The application's main window: the active window when it is one, else the first shown.
QWidget* findMainWindow() {
    // The active window may be null or a dialog; the cast gives null for both, and the search
    // below takes over.
    if (auto* active = qobject_cast<QMainWindow*>(QApplication::activeWindow())) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(top); main && main->isVisible()) return main;
    return nullptr;
}

}  // namespace

void chooseFile(const std::vector<ContentType>& types,
                std::function<void(std::optional<std::filesystem::path>)> done, QWidget* parent) {
    // A panel belongs to a window: modal over it, and the keys go back to it when it closes.
    // The menu's items and keys ask without one: the main window it is then.
    if (!parent) parent = findMainWindow();
    OpenPanelRequest request;
    // Each kind becomes an entry of its own, in the order given: image and movie make two filters,
    // not one combined list.
    for (ContentType type : types) request.filters.push_back(filterFor(type));
    request.multiple = false;
    Desktop::chooseFiles(parent, request,
                         [done = std::move(done)](std::vector<std::filesystem::path> files) {
                             // A cancelled panel is passed on as no file, so done runs either way
                             // and the caller can tell the two apart.
                             if (files.empty()) {
                                 done(std::nullopt);
                             } else {
                                 done(files.front());
                             }
                         });
}

// A start not listed here falls under default and counts as offered, so a new start that leads to
// an unbuilt view needs its own case.
std::optional<UnbuiltView> viewOf(QuickStart start) {
    switch (start) {
        case QuickStart::carousel:
            return UnbuiltView::carouselSheet;
        case QuickStart::transcribe:
            return UnbuiltView::transcriptSheet;
        default:
            return std::nullopt;
    }
}

bool isOffered(QuickStart start) {
    const std::optional<UnbuiltView> view = viewOf(start);
    return !view || !UnbuiltViews::isUnbuilt(*view);
}

std::vector<QuickStart> offeredTiles(Workspace homeMode) {
    std::vector<QuickStart> tiles = forWorkspace(homeMode);
    std::erase_if(tiles, [](QuickStart start) { return !isOffered(start); });
    return tiles;
}

void perform(QuickStart start, AppModel& app) {
    // A start whose view is not built answers before anything changes.
    if (const std::optional<UnbuiltView> view = viewOf(start);
        view && UnbuiltViews::answer(app, *view))
        return;
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    switch (start) {
        case QuickStart::editPhoto:
        case QuickStart::removeBackground:
        case QuickStart::magicLayers:
            chooseFile({ContentType::image},
                       [alive, start](std::optional<std::filesystem::path> file) {
                           if (file && alive) openPhoto(*file, start, *alive);
                       });
            break;
        case QuickStart::carousel:
            // A fresh identifier makes two requests in a row distinct, although the rest of their
            // content is the same.
            app.setCarouselRequest(CarouselRequest{Uuid::random(), {}, std::nullopt});
            break;
        case QuickStart::autoCaptions:
        case QuickStart::rushCut:
            chooseFile({ContentType::movie},
                       [alive, start](std::optional<std::filesystem::path> file) {
                           if (file && alive) openVideo(*file, start, *alive);
                       });
            break;
        case QuickStart::transcribe:
            // The menu runs transcribeFile directly, so that function repeats the view check and
            // the closing of the Create window.
            transcribeFile(app);
            break;
        case QuickStart::aiImage:
            openComposer(PromptMode::image, app);
            break;
        case QuickStart::aiVideo:
            openComposer(PromptMode::video, app);
            break;
        case QuickStart::voiceOver:
            openComposer(PromptMode::voice, app);
            break;
        case QuickStart::factory:
            app.closeEditor();
            app.setSection(HomeSection::factory);
            break;
    }
}

void openFile(AppModel& app) {
    app.setShowsCreate(false);
    QPointer<AppModel> alive(&app);
    // Only the path comes back, not the filter it was chosen under, so openFileAsProject gets no
    // hint of the kind.
    chooseFile({ContentType::image, ContentType::movie},
               [alive](std::optional<std::filesystem::path> file) {
                   if (!file || !alive) return;
                   openFileAsProject(*file, *alive);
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
                   transcribeFileAsset(*file, *alive);
               });
}

}  // namespace QuickStarts

}  // namespace pelmora

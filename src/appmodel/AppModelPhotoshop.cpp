// Photoshop files opened as projects and placed on pages, with the import report.

#include <exception>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "appmodel/PSDImporter.h"
#include "appmodel/PhotoshopFiles.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipboard.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace {

// Files that come in as a picture instead of layers, with no error shown.
bool fallsBackToPicture(const std::exception_ptr& failure) {
    // An exception_ptr can only be examined by throwing it again, hence the rethrow that is caught
    // at once. Only the three listed PSDError values lead to the picture route; any other failure
    // is left for the caller to show as an error.
    try {
        std::rethrow_exception(failure);
    } catch (const PSDError& e) {
        return e == PSDError::unsupportedColorMode || e == PSDError::unsupportedDepth ||
               e == PSDError::unsupportedCompression;
    } catch (...) {
        return false;
    }
}

std::string messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        // An exception that doesn't derive from std::exception carries no text, so it borrows the
        // message of a truncated file.
        return PSDError(PSDError::truncated).what();
    }
}

std::string baseName(const std::filesystem::path& url) {
    // Only the last extension goes: "poster.final.psd" becomes "poster.final".
    return url.stem().string();
}

std::string sizeName(double w, double h) {
    // The casts drop fractions instead of rounding, so 1080.9 is shown as 1080.
    return std::to_string(static_cast<long long>(w)) + " \u00D7 " + std::to_string(static_cast<long long>(h));
}

// The path is taken by value because the coroutine outlives the call that started it. `app` is a
// plain pointer that keeps nothing alive; after the import it may be used only once `isAlive` has
// said yes.
Task<void> openTask(AppModel* app, std::function<bool()> isAlive, std::filesystem::path url) {
    std::exception_ptr failure;
    PSDImport imported;
    try {
        auto importing = PSDImporter::importLayers(url, app->getLibrary(), std::nullopt);
        imported = co_await importing;
    } catch (...) {
        // The failure is only stored here, so that the liveness test below comes before any error
        // toast or picture fallback touches the model.
        failure = std::current_exception();
    }
    if (!isAlive()) co_return;
    if (failure) {
        if (fallsBackToPicture(failure)) {
            app->openPictureProject(url);
        } else {
            app->showToast(messageOf(failure), Toast::Style::error);
        }
        co_return;
    }
    // A file that was read without an error but gave no layers is opened as a flat picture, by the
    // same route as an unsupported colour mode.
    if (imported.layers.empty()) {
        app->openPictureProject(url);
        co_return;
    }
    const std::string name = baseName(url);
    CanvasFormat format;
    format.id = "psd";
    format.name = sizeName(imported.width, imported.height);
    format.size = Size{imported.width, imported.height};
    format.symbol = "photo.stack";
    format.prefersVideo = false;
    Project project = Project::create(format, name);
    project.workspace = Workspace::design;
    // Edits the project's first page in place: its background gets alpha 0, so nothing but the
    // imported layers shows, and its layer list is replaced as a whole.
    project.designs.edit(0, [&](Design& page) {
        page.background = Fill::color(RGBA{0, 0, 0, 0});
        page.layers = imported.layers;
    });
    app->getProjects().save(project);
    app->openEditor(std::move(project));
    // The editor is asked for after openEditor, since that call replaces the one held before; a
    // pointer fetched earlier could be dangling.
    if (ProjectEditor* editor = app->getEditor()) {
        editor->setShowsPro(true);
        editor->setProTab(ProTab::layers);
    }
    app->showToast("Opened " + name + ": " + imported.reportText(), Toast::Style::success);
}

// True when the file was placed or its error shown; false when it should come in as a picture.
Task<bool> placeTask(ProjectEditor* editor, std::weak_ptr<const bool> alive, std::filesystem::path url,
                     std::optional<Point> point) {
    // The page's id and size are copied before the import suspends. Meanwhile another page may
    // become current or the design may change, so `page` must not be read after the await; the
    // group still goes to the page that was current at the start.
    const Design& page = editor->getCurrentDesign();
    const Uuid pageID = page.id;
    const double pageWidth = page.size.width, pageHeight = page.size.height;
    EditorHost* app = &editor->getApp();
    std::exception_ptr failure;
    PSDImport imported;
    try {
        auto importing = PSDImporter::importLayers(url, app->getLibrary(),
                                                   PSDPlacement{pageWidth, pageHeight, point});
        imported = co_await importing;
    } catch (...) {
        failure = std::current_exception();
    }
    // The editor closed meanwhile: nothing is placed anywhere and nothing is said.
    const std::shared_ptr<const bool> live = alive.lock();
    // The flag counts as gone when it has been destroyed and also when it reads false. `editor`
    // and `app` are plain pointers, so this test must stay ahead of their next use. Returning true
    // tells the caller the matter is settled, so no picture is placed instead.
    if (!live || !*live) co_return true;
    if (failure) {
        if (fallsBackToPicture(failure)) co_return false;
        app->showToast(messageOf(failure), Toast::Style::error);
        co_return true;
    }
    // False hands the file back to the caller, which is to bring it in as a picture.
    if (imported.layers.empty()) co_return false;

    // Uses the same page size and point as the placement given to the importer. The layers are
    // then mapped from the document's rectangle, which starts at (0, 0), onto this one, and the
    // group gets the same rectangle as its frame, so group and contents coincide.
    const Rect rect = PSDImporter::placementRect(imported.width, imported.height, pageWidth, pageHeight, point);
    const std::vector<Layer> placed = ProjectEditor::transformLayers(
        imported.layers, Rect{{0, 0}, {imported.width, imported.height}}, rect, 0);
    const std::string name = baseName(url);
    Layer group;
    group.name = name;
    GroupContent content;
    content.passThrough = false;
    content.collapsed = false;
    group.content = LayerContent::group(content);
    group.frame = rect;
    const bool edited = placeLayerGroup(*editor, pageID, placed, group, rect);
    // The page is gone: nothing is placed.
    if (!edited) co_return true;
    // Reached only once the group is on its page, so the selection never names a layer that was
    // not placed.
    editor->setSelection({group.id});
    app->showToast("Placed " + name + ": " + imported.reportText(), Toast::Style::success);
    co_return true;
}

// Starts the import without waiting for it and reports through `done`, which may be empty.
// `placed` starts as true and keeps that value when result.get() throws, so an unexpected
// exception doesn't set off the picture fallback; only an explicit false from placeTask does.
void placeOnEditor(ProjectEditor& editor, const std::filesystem::path& url,
                   const std::optional<Point>& point, std::function<void(bool)> done) {
    startTask(placeTask(&editor, editor.watchAlive(), url, point),
              std::function<void(TaskResult<bool>)>([done = std::move(done)](TaskResult<bool> result) {
                  bool placed = true;
                  try {
                      placed = result.get();
                  } catch (...) {
                  }
                  if (done) done(placed);
              }));
}

}  // namespace

// The task is not waited for and may finish after the model is destroyed; the watch on `alive_`
// lets it notice.
void AppModel::openPhotoshopFile(const std::filesystem::path& url) {
    startTask(openTask(this, [watch = alive_.watch()] { return watch.isAlive(); }, url));
}

// The same job for a caller that awaits it. `alive_` is private to the model, so a QPointer, which
// turns null when its QObject is destroyed, answers the liveness question here.
Task<void> openPhotoshopFileAwaited(AppModel& app, std::filesystem::path url) {
    return openTask(&app, [guard = QPointer<AppModel>(&app)] { return !guard.isNull(); }, std::move(url));
}

void AppModel::openPictureProject(const std::filesystem::path& url) {
    const std::vector<Asset> assets = library_.importFiles({url}, AssetOrigin::imported());
    // The order matters: the empty test comes first so that front() is valid. Zero or negative
    // dimensions are refused because they would become the size of the page.
    if (assets.empty() || assets.front().kind != AssetKind::image || assets.front().pixelWidth <= 0 ||
        assets.front().pixelHeight <= 0) {
        showToast(PSDError(PSDError::notPSD).what(), Toast::Style::error);
        return;
    }
    const Asset& asset = assets.front();
    const Size size = asset.pixelSize();
    // The format is derived from the picture's proportions, then its size is set to the exact
    // pixels, so a 1081 × 721 picture gets a page of 1081 × 721 and its frame covers it fully.
    CanvasFormat format = CanvasFormat::makeForVideo(size.width, size.height);
    format.size = size;
    Project project = Project::create(format, baseName(url));
    project.workspace = Workspace::design;
    Layer picture;
    picture.name = asset.name;
    ImageContent content;
    content.assetID = asset.id;
    picture.content = LayerContent::image(content);
    picture.frame = Rect{{0, 0}, size};
    project.designs.edit(0, [&](Design& page) { page.layers = {picture}; });
    projects_.save(project);
    openEditor(std::move(project));
}

// Hands placeOnEditor to the editor class as its hook; the editor can place Photoshop files only
// after this has run.
void installPhotoshopPlacer() {
    ProjectEditor::setPhotoshopPlacer(placeOnEditor);
}

}  // namespace pelmora

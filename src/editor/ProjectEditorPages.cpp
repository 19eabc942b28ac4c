// Adding, duplicating and deleting pages, and drawing one.

#include <algorithm>
#include <map>
#include <mutex>

#include "editor/PageCopies.h"
#include "editor/ProjectEditor.h"

namespace pelmora {
namespace {

// Guards the pointer from installedRenderer(). As a function-local static it is built on first
// use, so it is ready however early a caller comes.
std::mutex& rendererMutex() {
    static std::mutex mutex;
    return mutex;
}

// One renderer for the whole process, not one per editor. Read or replace the pointer only while
// holding rendererMutex().
std::shared_ptr<const ProjectEditor::PageRenderer>& installedRenderer() {
    static std::shared_ptr<const ProjectEditor::PageRenderer> renderer;
    return renderer;
}

// Layers with any other kind of content give a null pointer here and count as not showing the
// page.
bool pageShowsPage(const Layer& layer, const Uuid& pageID) {
    const Uuid* shown = layer.content.get<LayerContent::DesignRef>();
    return shown && *shown == pageID;
}

std::optional<std::size_t> findPageIndex(const Project& project, const Uuid& pageID) {
    for (std::size_t i = 0; i < project.designs.size(); ++i)
        if (project.designs[i].id == pageID) return i;
    return std::nullopt;
}

}  // namespace

void ProjectEditor::addPage(std::optional<std::size_t> afterIndex) {
    const std::size_t count = project_.designs.size();
    Design page;
    page.id = Uuid::random();
    // Counted, not checked against the other names: after deletions two pages may share one.
    page.name = "Page " + std::to_string(count + 1);
    page.size = project_.format.size;
    page.background = getCurrentDesign().background;
    page.duration = 5.0;
    // Without an index the page goes last. With three pages, no index gives k = 2 and at = 3, an
    // index of 0 gives at = 1, and an index of 9 is held to at = 3.
    const std::size_t k = afterIndex.value_or(count == 0 ? 0 : count - 1);
    const std::size_t at = std::min(k + 1, count);
    const Uuid pageID = page.id;
    editProject("Add page",
                [&](Project& p) { p.designs.insert(std::min(at, p.designs.size()), page); });
    // Comes after the edit, since the ID belongs to a page only once the project holds it. The old
    // layer selection is dropped because its layers are on another page.
    setCurrentDesignID(pageID);
    setSelection({});
}

void ProjectEditor::duplicatePage(const Uuid& pageID) {
    const std::optional<std::size_t> index = findPageIndex(project_, pageID);
    if (!index) return;

    Design copy = project_.designs[*index];
    copy.id = Uuid::random();
    copy.name += " (copy)";
    // The copied layers still carry the source's IDs at this point. Left so, one ID would name a
    // layer on both pages.
    renewLayerIDs(copy);

    const Uuid copyID = copy.id;
    editProject("Duplicate page", [&](Project& p) {
        p.designs.insert(std::min(*index + 1, p.designs.size()), copy);
    });
    setCurrentDesignID(copyID);
}

bool ProjectEditor::isPageUsedInVideo(const Uuid& pageID) const {
    for (const Track& track : project_.timeline.tracks)
        for (const Clip& clip : track.clips)
            if (pageShowsPage(clip.layer, pageID)) return true;
    return false;
}

bool ProjectEditor::isPageShownOnPage(const Uuid& pageID) const {
    for (const Design& page : project_.designs) {
        // A page showing itself goes with it.
        if (page.id == pageID) continue;
        for (const Layer& layer : page.layers)
            if (pageShowsPage(layer, pageID)) return true;
    }
    return false;
}

// The last remaining page is never deleted, and an unknown ID is ignored without a message. A page
// used both in the video and on another page gets the video message, as that check runs first.
void ProjectEditor::deletePage(const Uuid& pageID) {
    if (project_.designs.size() < 2) return;
    const std::optional<std::size_t> index = findPageIndex(project_, pageID);
    if (!index) return;
    if (isPageUsedInVideo(pageID)) {
        app_.showToast(std::string(pageUsedInVideoMessage), Toast::Style::error);
        return;
    }
    // Deleting it would leave a layer that draws nothing.
    if (isPageShownOnPage(pageID)) {
        app_.showToast(std::string(pageShownOnPageMessage), Toast::Style::error);
        return;
    }
    const std::size_t i = *index;
    editProject("Delete page", [&](Project& p) {
        if (i < p.designs.size()) p.designs.erase(i);
    });
    // The page before the deleted one becomes current: deleting index 2 goes to 1. Deleting index
    // 0 stays at 0, which is now the page that followed it.
    const std::size_t next = i == 0 ? 0 : i - 1;
    if (next < project_.designs.size()) setCurrentDesignID(project_.designs[next].id);
    setSelection({});
}

// An empty function uninstalls the renderer, after which renderCurrentPage() returns nothing.
void ProjectEditor::setPageRenderer(PageRenderer renderer) {
    auto installed = renderer ? std::make_shared<const PageRenderer>(std::move(renderer)) : nullptr;
    std::lock_guard lock(rendererMutex());
    installedRenderer() = std::move(installed);
}

std::optional<QImage> ProjectEditor::renderCurrentPage(const std::optional<Design>& page,
                                                       double scale) const {
    std::shared_ptr<const PageRenderer> renderer;
    {
        // The lock covers only the pointer copy, so a slow render doesn't block setPageRenderer().
        // The copy also keeps this renderer alive if another is installed meanwhile.
        std::lock_guard lock(rendererMutex());
        renderer = installedRenderer();
    }
    if (!renderer) return std::nullopt;
    // A given page is drawn in place of the current one. A null image is turned into an empty
    // result below, so callers have one kind of failure to test.
    std::optional<QImage> picture = (*renderer)(project_, page ? *page : getCurrentDesign(), scale);
    if (picture && picture->isNull()) return std::nullopt;
    return picture;
}

RenderScope ProjectEditor::makeRenderScope(const Project& project) {
    // Static, so a reference to the empty list stays valid after this function returns.
    static const std::vector<Scene3D> noScenes;
    return RenderScope::init(project.designs, project.scenes ? *project.scenes : noScenes);
}

}  // namespace pelmora

/*
 * Holds the open project's state, passes on news of its changes and looks up its current page. An
 * assignment that alters a value runs through announce, which emits changed at once and then
 * either emits settled directly or gathers the field while a ChangeBatch is open. Gathered fields
 * and the timeline callback are delivered together by one queued settleGathered call. Page edits
 * are handed to editProject with an index found beforehand.
 */
#include "editor/ProjectEditor.h"
#include "video/MontagePlayer.h"

#include <algorithm>

#include "editor/ChangeBatch.h"
#include "editor/FiniteGuard.h"

namespace pelmora {

ProjectEditor::ProjectEditor(Project project, EditorHost& app, QObject* parent)
    : QObject(parent),
      project_(std::move(project)),
      app_(app),
      scheduler_(app.getScheduler()),
      workspace_(project_.workspace) {
    if (!project_.designs.empty()) {
        currentDesignID_ = project_.designs.front().id;
        return;
    }
    // An editor always has a page to show. The new page reaches the disk with the next save.
    Design page;
    page.id = Uuid::random();
    page.name = "Page 1";
    page.size = project_.format.size;
    page.background = Fill::color(RGBA{1, 1, 1, 1});
    page.duration = 5.0;
    // Copied before the lambda below moves the page away.
    const Uuid pageID = page.id;
    mutateProject([&](Project& p) { p.designs.push_back(std::move(page)); });
    setCurrentDesignID(pageID);
    unsaved_ = true;
}

ProjectEditor::~ProjectEditor() {
    *alive_ = false;
    if (loadedPlayer_) loadedPlayer_->teardown();
    loadedPlayer_.reset();
}

MontagePlayer& ProjectEditor::getPlayer() {
    if (!loadedPlayer_) {
        loadedPlayer_ = std::make_unique<MontagePlayer>(scheduler_);
        loadedPlayer_->setEditor(*this);
    }
    return *loadedPlayer_;
}

void ProjectEditor::announce(EditorField field) {
    emit changed(field);
    if (!ChangeBatch::isOpen()) {
        // Gathered news goes first, so the views see the changes in their order.
        settleGathered();
        emit settled(field);
        return;
    }
    // The list keeps first-announced order without repeats: zoom, playhead, zoom settles as zoom,
    // playhead.
    if (std::find(unsettled_.begin(), unsettled_.end(), field) == unsettled_.end())
        unsettled_.push_back(field);
    queueSettling();
}

void ProjectEditor::queueSettling() {
    if (settlingQueued_) return;
    settlingQueued_ = true;
    // Queued behind the work already waiting in this turn (other tool calls among it); dropped
    // with the editor.
    QMetaObject::invokeMethod(this, [this] { settleGathered(); }, Qt::QueuedConnection);
}

void ProjectEditor::tellTimelineChanged() {
    if (!timelineDidChange_) return;
    if (!ChangeBatch::isOpen()) {
        timelineDidChange_();
        return;
    }
    timelineUnsettled_ = true;
    queueSettling();
}

void ProjectEditor::settleGathered() {
    // Cleared before any listener runs, so a batched change made by one of them can queue another
    // settling.
    settlingQueued_ = false;
    if (timelineUnsettled_) {
        timelineUnsettled_ = false;
        if (timelineDidChange_) timelineDidChange_();
    }
    std::vector<EditorField> fields;
    // Swapping empties the member first: a listener that announces in a batch then appends to
    // unsettled_, not to the vector being looped over.
    fields.swap(unsettled_);
    for (const EditorField field : fields) emit settled(field);
}

void ProjectEditor::setProject(Project project) {
    // The check compares against the current project before anything is assigned, so a refusal
    // leaves it as it was.
    if (!FiniteGuard::admits(project_, project)) {
        refuseNonFinite();
        return;
    }
    assignObserved(project_, std::move(project), EditorField::project);
}

// For the zoom row this yields setZoom, which assigns zoom_ and announces EditorField::zoom.
#define PELMORA_EDITOR_SETTER_(Type, name, Name, initial)             \
    void ProjectEditor::set##Name(Type value) {                       \
        assignObserved(name##_, std::move(value), EditorField::name); \
    }
PELMORA_EDITOR_OBSERVED_FIELDS(PELMORA_EDITOR_SETTER_)
#undef PELMORA_EDITOR_SETTER_

void ProjectEditor::setWorkspace(Workspace workspace) {
    if (workspace == workspace_) return;
    // Playback and text editing end before the assignment, so listeners told of the new workspace
    // find both already stopped.
    setIsPlaying(false);
    setEditingTextID(std::nullopt);
    assignWorkspace(workspace);
}

void ProjectEditor::assignWorkspace(Workspace workspace) {
    assignObserved(workspace_, workspace, EditorField::workspace);
    // The project file remembers the workspace last shown.
    project_.workspace = workspace;
    // Announced directly because assignObserved is silent for an equal value.
    announce(EditorField::project);
    scheduleSave();
}

const Design& ProjectEditor::getCurrentDesign() const {
    for (const Design& page : project_.designs)
        if (page.id == currentDesignID_) return page;
    if (!project_.designs.empty()) return project_.designs.front();
    // Only a project assigned without pages gets here; the editor never makes one.
    static const Design none;
    return none;
}

std::size_t ProjectEditor::findCurrentDesignIndex() const {
    for (std::size_t i = 0; i < project_.designs.size(); ++i)
        if (project_.designs[i].id == currentDesignID_) return i;
    // Also the answer for a project without pages, so callers must check the index against the
    // size before using it.
    return 0;
}

void ProjectEditor::editCurrentDesign(std::string_view name, const DesignChange& change) {
    const std::size_t index = findCurrentDesignIndex();
    editProject(name, [&](Project& p) {
        if (index < p.designs.size()) p.designs.edit(index, change);
    });
}

EditorHistory ProjectEditor::getHistory() const {
    EditorHistory history;
    for (const UndoEntry& entry : undoStack_) history.applied.push_back(entry.name);
    // The next step to redo sits at the back, so a stack of C, B is listed as B, C.
    for (auto it = redoStack_.rbegin(); it != redoStack_.rend(); ++it)
        history.undone.push_back(it->name);
    return history;
}

}  // namespace pelmora

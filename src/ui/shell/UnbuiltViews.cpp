/*
 * Answers every question about an unfinished view by pairing a fixed table of rows with a map of
 * checks filled in at run time. Everything funnels through findUnbuilt(), which returns a row only
 * when the view is listed and no check reports it installed. The toast text, the empty line and
 * the workspace fallback are derived from that one result, so they agree with each other.
 */
#include "ui/shell/UnbuiltViews.h"

#include <algorithm>
#include <map>

#include "editor/EditorHost.h"

namespace pelmora {

namespace UnbuiltViews {

const std::vector<UnbuiltViewEntry>& list() {
    static const std::vector<UnbuiltViewEntry> entries = {
        {UnbuiltView::designPanel, "This panel",
         "Things to add to the page will appear here."},
    };
    return entries;
}

namespace {

std::map<UnbuiltView, std::function<bool()>>& installedChecks() {
    // Built on the first call, so a check may be registered even while other static objects are
    // still being set up.
    static std::map<UnbuiltView, std::function<bool()>> checks;
    return checks;
}

const UnbuiltViewEntry* findUnbuilt(UnbuiltView view) {
    const std::vector<UnbuiltViewEntry>& entries = list();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [view](const UnbuiltViewEntry& e) { return e.view == view; });
    if (found == entries.end()) return nullptr;
    const auto check = installedChecks().find(view);
    // The check runs on each query and its result is not stored, so a view can change from unbuilt
    // to built between two calls. A listed view without a check stays unbuilt, and a check for an
    // unlisted view is never asked.
    if (check != installedChecks().end() && check->second && check->second()) return nullptr;
    // Points into the static table, so the pointer stays valid for the rest of the run.
    return &*found;
}

}  // namespace

bool isUnbuilt(UnbuiltView view) { return findUnbuilt(view) != nullptr; }

void setInstalledCheck(UnbuiltView view, std::function<bool()> installed) {
    if (installed) {
        installedChecks()[view] = std::move(installed);
    } else {
        installedChecks().erase(view);
    }
}

std::string message(UnbuiltView view) {
    const UnbuiltViewEntry* entry = findUnbuilt(view);
    if (!entry) return {};
    return std::string(entry->name) + " isn't available in this build yet.";
}

std::string_view emptyLine(UnbuiltView view) {
    const UnbuiltViewEntry* entry = findUnbuilt(view);
    return entry ? entry->emptyLine : std::string_view{};
}

bool answer(EditorHost& host, UnbuiltView view) {
    if (!isUnbuilt(view)) return false;
    host.showToast(message(view), Toast::Style::info);
    return true;
}

std::optional<UnbuiltView> viewOf(Workspace workspace) {
    if (workspace == Workspace::scene3D && isUnbuilt(UnbuiltView::scene3D))
        return UnbuiltView::scene3D;
    return std::nullopt;
}

std::optional<UnbuiltView> viewOf(MontagePanel) {
    // Every side panel of the montage is built.
    return std::nullopt;
}

Workspace shownWorkspace(Workspace stored) {
    // A workspace whose view has no row, or whose check answers true, comes back unchanged.
    return viewOf(stored) ? Workspace::montage : stored;
}

}  // namespace UnbuiltViews

}  // namespace pelmora

/*
 * Keeps one table of view makers for the whole program, and answers from it whether the design
 * workspace's side panels can be built.
 */
#include "ui/design/WorkspaceSlots.h"

#include "ui/shell/UnbuiltViews.h"

namespace pelmora {

WorkspaceSlots& WorkspaceSlots::installed() {
    static WorkspaceSlots table;
    // Whoever installs a view reaches the table first: the list learns of it then.
    static const bool registered = (registerWorkspaceSlots(), true);
    (void)registered;
    return table;
}

const WorkspaceSlots::Factory* WorkspaceSlots::panelMaker(DesignPanel panel) const {
    const auto found = panels.find(panel);
    // An entry with an empty function counts as no maker, just like a missing entry.
    return found != panels.end() && found->second ? &found->second : nullptr;
}

void registerWorkspaceSlots() {
    UnbuiltViews::setInstalledCheck(UnbuiltView::designPanel, [] {
        const WorkspaceSlots& views = WorkspaceSlots::installed();
        // A single panel without a maker makes the whole answer false.
        for (DesignPanel panel : allCases<DesignPanel>())
            if (!views.panelMaker(panel)) return false;
        return true;
    });
}

}  // namespace pelmora

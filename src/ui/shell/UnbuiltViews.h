#pragma once
// The one list of the window's views that are not built yet. A control that would open one of
// them answers at once with a short toast naming it and changes nothing (no tool switched, no
// file imported, no workspace stored); a panel surface that would hold one says in one line
// what will appear there. Installing a view removes its row here, and every control that leads
// to it works from then on. No screen keeps a copy of this rule.
//
// A view also counts as built from the moment its maker is installed in the table of the
// workspace that shows it: that table gives each of its rows a check here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/PaintTools.h"
#include "model/Workspace.h"
#include "editor/EditorTools.h"

namespace pelmora {

class EditorHost;

enum class UnbuiltView {
    carouselSheet,     // File › "New Carousel…" (built)
    transcriptSheet,   // File › "Transcribe File…", a clip's "Transcript…" (built)
    scene3D,           // the "3D" workspace (built)
    designPanel,       // a side panel of the design dock
};

struct UnbuiltViewEntry {
    UnbuiltView view;
    // Names the view in the toast: "<name> isn't available in this build yet."
    std::string_view name;
    // For a panel surface: the one line saying what will appear there.
    std::string_view emptyLine;
};

namespace UnbuiltViews {

// Every view not built yet, in the order above.
const std::vector<UnbuiltViewEntry>& list();
// Listed, and its maker not installed (see setInstalledCheck).
bool isUnbuilt(UnbuiltView view);
// Tells whether the maker of a listed view is installed; the table that holds the maker sets
// it once. An empty check takes it back.
void setInstalledCheck(UnbuiltView view, std::function<bool()> installed);
// The toast's text for a view.
std::string message(UnbuiltView view);
// The empty surface's line for a view; empty when it has none or is built.
std::string_view emptyLine(UnbuiltView view);
// When `view` is not built: shows its toast (info) and answers true; the caller then stops
// and changes nothing. False when the view is built.
bool answer(EditorHost& host, UnbuiltView view);

// The view a workspace shows in; none for a workspace whose view is built.
std::optional<UnbuiltView> viewOf(Workspace workspace);
// The view a montage side panel is; none for a panel that is built.
std::optional<UnbuiltView> viewOf(MontagePanel panel);
// The workspace a stored one opens in: itself when it can be shown, else the montage.
Workspace shownWorkspace(Workspace stored);

}  // namespace UnbuiltViews

}  // namespace pelmora

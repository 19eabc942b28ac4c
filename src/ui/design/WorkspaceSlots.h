#pragma once
// The views the design workspace shows that are built elsewhere, each made for the editor:
// the photo editor and the side panels in the left column, the refine panel over the canvas,
// the Pro panel on the right, the pixel selection's action bar and the prompt bar over the
// canvas, and the overlays of the page view: the raster tools', and the refined cut-out's,
// which takes the page from them while a cut-out is refined. An empty maker leaves its view out:
// until it is installed, the controls that lead to it answer through the list of views not
// built yet (ui/shell/UnbuiltViews), which asks this table whether a maker is here.

#include <functional>
#include <map>

#include <QWidget>

#include "editor/EditorTools.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;
class PageView;

struct WorkspaceSlots {
    using Factory = std::function<QWidget*(ProjectEditor& editor, QWidget* parent)>;
    using LayerFactory =
        std::function<QWidget*(ProjectEditor& editor, const Uuid& layerID, QWidget* parent)>;
    using OverlayFactory = std::function<QWidget*(ProjectEditor& editor, PageView& page)>;

    Factory imageEditPanel;            // the photo editor, 330 wide, for one selected picture
    LayerFactory cutoutRefinePanel;    // over the canvas while a cut-out is refined
    Factory proPanel;                  // the professional panel, 304 wide
    Factory selectionActions;          // the pixel selection's action bar, under the toolbar
    Factory promptBar;                 // "Prompt bar…": the AI bar above the pages bar
    OverlayFactory toolOverlay;        // the raster tools over the page view, its whole size
    OverlayFactory refineOverlay;      // a refined cut-out over the page, above the raster tools
    std::map<DesignPanel, Factory> panels;  // the dock's side panels, 330 wide

    static WorkspaceSlots& installed();
    // The maker of a side panel, or none.
    const Factory* panelMaker(DesignPanel panel) const;
};

// Tells the list of views not built yet which of its views this table makes; done on the
// table's first use (a maker set later counts from then on).
void registerWorkspaceSlots();

}  // namespace pelmora

/*
 * Registers the functions that build the editor's views, in two tables that the frame and the
 * design workspace consult later. The frame's four makers are replaced at each call. The design
 * workspace's slots are filled only where they are still empty, so a maker put there earlier wins.
 * A maker set here builds its view when it is called, with the editor passed in then.
 */
#include "ui/frame/EditorViews.h"

#include "ui/design/AppsPanel.h"
#include "ui/design/CutoutRefineOverlay.h"
#include "ui/design/DocumentSizeSheet.h"
#include "ui/design/ElementsPanel.h"
#include "ui/design/PageView.h"
#include "ui/design/ProPanel.h"
#include "ui/design/ProToolOverlay.h"
#include "ui/design/ProjectsPanel.h"
#include "ui/design/TemplatesPanel.h"
#include "ui/design/TextPanel.h"
#include "ui/design/ToolsPanel.h"
#include "ui/design/UploadsPanel.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/frame/EditorView.h"
#include "ui/image/CutoutRefinePanel.h"
#include "ui/image/ImageEditPanel.h"
#include "ui/image/SelectionActionsBar.h"
#include "ui/montage/FullPreview.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/prompt/PromptBarViews.h"
#include "ui/scene3d/Workspace3D.h"

namespace pelmora {

void installEditorViews() {
    // setMakers takes the struct as a whole. Starting from the installed one means that a maker
    // added to the struct but not set below keeps its earlier value instead of turning empty.
    EditorView::Makers makers = EditorView::makers();
    makers.montage = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new MontageWorkspace(editor, parent);
    };
    makers.scene3D = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new Workspace3D(editor, parent);
    };
    makers.fullPreview = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new FullPreview(editor, parent);
    };
    // One maker serves all kinds of document sheet: the kind asked for is passed through to the
    // sheet.
    makers.documentSheet = [](ProjectEditor& editor, DocumentSheet kind, QWidget* parent) -> QWidget* {
        return new DocumentSizeSheet(editor, kind, parent);
    };
    EditorView::setMakers(std::move(makers));
    // The list of views not built yet learns which the workspace's table makes.
    WorkspaceSlots& designViews = WorkspaceSlots::installed();
    // The slot is tested first, here and below, so a second call leaves it as it is and a view
    // installed beforehand is not replaced.
    if (!designViews.promptBar) designViews.promptBar = &makeDesignPromptBar;
    if (!designViews.proPanel) {
        designViews.proPanel = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
            return new ProPanel(editor, parent);
        };
    }
    if (!designViews.selectionActions) {
        designViews.selectionActions = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
            return new SelectionActionsBar(editor, parent);
        };
    }
    if (!designViews.toolOverlay) {
        // The overlay makers get the page view they belong to, where the panel makers get a plain
        // parent widget.
        designViews.toolOverlay = [](ProjectEditor& editor, PageView& page) -> QWidget* {
            return new ProToolOverlay(editor, page);
        };
    }
    if (!designViews.cutoutRefinePanel) {
        designViews.cutoutRefinePanel = [](ProjectEditor& editor, const Uuid& layerID,
                                           QWidget* parent) -> QWidget* {
            return new CutoutRefinePanel(editor, layerID, parent);
        };
    }
    if (!designViews.refineOverlay) {
        designViews.refineOverlay = [](ProjectEditor& editor, PageView& page) -> QWidget* {
            return new CutoutRefineOverlay(editor, page);
        };
    }
    // The side panels share one table keyed by DesignPanel, with the same rule per key: if a maker
    // for tools is already there, tools keeps it while elements is still filled in.
    if (!designViews.panelMaker(DesignPanel::elements))
        designViews.panels[DesignPanel::elements] = &ElementsPanel::make;
    if (!designViews.panelMaker(DesignPanel::tools))
        designViews.panels[DesignPanel::tools] = &ToolsPanel::make;
    if (!designViews.panelMaker(DesignPanel::apps))
        designViews.panels[DesignPanel::apps] = &AppsPanel::make;
    if (!designViews.panelMaker(DesignPanel::uploads))
        designViews.panels[DesignPanel::uploads] = &UploadsPanel::make;
    if (!designViews.panelMaker(DesignPanel::projects))
        designViews.panels[DesignPanel::projects] = &ProjectsPanel::make;
    if (!designViews.panelMaker(DesignPanel::templates))
        designViews.panels[DesignPanel::templates] = &TemplatesPanel::make;
    if (!designViews.panelMaker(DesignPanel::text))
        designViews.panels[DesignPanel::text] = &TextPanel::make;
    if (!designViews.imageEditPanel) {
        designViews.imageEditPanel = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
            return new ImageEditPanel(editor, parent);
        };
    }
    installMontageViews();
}

}  // namespace pelmora

/*
 * Fills the registry that MontagePanelHost builds from, and supplies the maker of the host itself.
 * No panel is constructed here: one comes into being when the host switches to its case. Run it
 * before the first host is created, or that host finds no panel to show.
 */
#include "ui/montage/MontageSidePanels.h"

#include "editor/ProjectEditor.h"
#include "ui/montage/AIStudioPanel.h"
#include "ui/montage/AudioPanel.h"
#include "ui/montage/CaptionsPanel.h"
#include "ui/montage/ClipFiltersPanel.h"
#include "ui/montage/MediaPanel.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/montage/OverlayElementsPanel.h"
#include "ui/montage/TextClipsPanel.h"
#include "ui/montage/TransitionsPanel.h"
#include "ui/montage/inspector/AudioEditor.h"

namespace pelmora {

namespace {

// Panel must derive from QWidget and take the editor and a parent; the false leaves scrolling to
// the host.
template <class Panel>
MontagePanels::Entry panelEntry() {
    return MontagePanels::Entry{
        [](ProjectEditor& editor, QWidget* parent) -> QWidget* { return new Panel(editor, parent); },
        false};
}

}  // namespace

void installMontageSidePanels() {
    MontagePanels::install(MontagePanel::media, panelEntry<MediaPanel>());
    MontagePanels::install(MontagePanel::audio, panelEntry<AudioPanel>());
    MontagePanels::install(MontagePanel::text, panelEntry<TextClipsPanel>());
    // The captions panel scrolls its own list and settings.
    MontagePanels::install(MontagePanel::captions,
                           MontagePanels::Entry{[](ProjectEditor& editor, QWidget* parent) -> QWidget* {
                                                    return new CaptionsPanel(editor, parent);
                                                },
                                                true});
    // Looks in the registry each time it is asked, so the answer follows later installs and
    // removals.
    AudioEditor::captionsPanelShown() = [] { return MontagePanels::has(MontagePanel::captions); };
    MontagePanels::install(MontagePanel::elements, panelEntry<OverlayElementsPanel>());
    MontagePanels::install(MontagePanel::effects, panelEntry<ClipFiltersPanel>());
    MontagePanels::install(MontagePanel::transitions, panelEntry<TransitionsPanel>());
    MontagePanels::install(MontagePanel::ai, panelEntry<AIStudioPanel>());
    MontageSlots& views = MontageSlots::installed();
    // A host maker set earlier is kept, whereas the panel entries above replace earlier ones.
    if (!views.panelHost) {
        views.panelHost = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
            return new MontagePanelHost(editor, parent);
        };
    }
}

}  // namespace pelmora

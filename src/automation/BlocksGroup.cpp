// The "blocks" group: sheets of the block kinds by family and grids of all kinds placed in a
// landscape and a portrait frame, then the blocks reel in the editor with a name strap added,
// its side panel, inspector and window shots, the strap undone and the reel exported.

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "appmodel/AppModel.h"
#include "automation/BlockSheets.h"
#include "automation/DemoFilms.h"
#include "automation/SceneLookups.h"
#include "automation/SceneReelExport.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorBlocks.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/inspector/ClipInspector.h"

namespace pelmora::Shots {

namespace {

// Casting the index works only while the enum's values run from 0 without gaps, in step with its
// name table.
std::vector<BlockKind> everyBlockKindInOrder() {
    std::vector<BlockKind> kinds;
    for (std::size_t i = 0; i < EnumNames<BlockKind>::values.size(); ++i)
        kinds.push_back(static_cast<BlockKind>(i));
    return kinds;
}

// A sheet that couldn't be drawn is skipped without a message, and the group goes on.
void writeBlockPicture(const ShotSession& session, const std::optional<QImage>& picture,
                       const std::string& name) {
    if (picture) writeShot(session, *picture, name);
}

}  // namespace

Task<void> runBlocksGroup(std::shared_ptr<ShotSession> session,
                          std::shared_ptr<const Seed::Result> /*demo*/) {
    const std::vector<BlockKind> kinds = everyBlockKindInOrder();
    // The family's index both picks its kinds and names its file. A family without kinds writes
    // nothing, as drawBlockSheet returns none for an empty list.
    for (std::size_t group = 0; group < EnumNames<BlockKindGroup>::values.size(); ++group)
        writeBlockPicture(*session,
                          drawBlockSheet(blockKindsInGroup(kinds, static_cast<int>(group)), 1920,
                                         1080),
                          "21-blocks-" + std::string(EnumNames<BlockKindGroup>::values[group]));
    // The column counts keep both grids similar in width: five cells of 384 make 1980 pixels,
    // eight of 216 make 1818.
    writeBlockPicture(*session, drawBlockGrid(kinds, 5, 1920, 1080), "21a-blocks-placed-landscape");
    writeBlockPicture(*session, drawBlockGrid(kinds, 8, 1080, 1920), "21b-blocks-placed-portrait");

    AppModel& app = session->app();
    app.closeEditor();
    app.openEditor(Seed::makeBlocksReelProject(1920, 1080));
    const std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    editor->setWorkspace(Workspace::montage);
    editor->setMontagePanel(MontagePanel::elements);
    const Clip strap = ProjectEditorBlocks::addBlock(
        *editor, BlockKind::cleanBar,
        {{BlockField::name, "Tova Lind"}, {BlockField::role, "Host \u00B7 Neuroscientist"}}, 0.5,
        std::nullopt, {});
    // The strap has to be selected, and the block tab chosen, before the captures below, because
    // the inspector is built from the editor's state.
    editor->setSelectedClips({strap.id});
    editor->setClipInspectorTab("block");
    {
        auto shot = captureView(session, new MontagePanelHost(*editor), "21c-blocks-panel",
                                QSize(300, 760), 2.5);
        co_await shot;
    }
    // The editor can be closed during the wait, and the next line builds a view on it.
    if (!editor->isAlive()) co_return;
    {
        auto shot = captureView(session, new ClipInspector(*editor), "21d-blocks-inspector",
                                QSize(300, 620), 1.2);
        co_await shot;
    }
    {
        auto shot = snapWindow(session, "21e-blocks-timeline", 1.0);
        co_await shot;
    }
    // The window shot takes only the session, so the editor isn't checked again until it is used
    // here.
    if (!editor->isAlive()) co_return;
    // Takes the strap back after the last shot that shows it and before the project is read, so
    // the exported reel doesn't contain it.
    editor->undo();
    auto exporting =
        exportSceneReel(session, editor->getProject(), "21f-blocks-reel.mp4", "blocks");
    const std::string line = co_await exporting;
    session->print(line);
}

}  // namespace pelmora::Shots

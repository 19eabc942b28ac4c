// The "captions" group: sheets of every caption look in a portrait frame and of the four
// dressed looks in a landscape frame, then the caption looks film in the editor, the clip
// inspector on its first caption and the film exported as it was built.

#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.h"
#include "automation/BlockSheets.h"
#include "automation/DemoFilms.h"
#include "automation/SceneLookups.h"
#include "automation/SceneReelExport.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "ui/montage/inspector/ClipInspector.h"

namespace pelmora::Shots {

namespace {

std::vector<CaptionPreset> everyCaptionLookInOrder() {
    std::vector<CaptionPreset> looks;
    for (std::size_t i = 0; i < EnumNames<CaptionPreset>::values.size(); ++i)
        looks.push_back(static_cast<CaptionPreset>(i));
    return looks;
}

}  // namespace

Task<void> runCaptionsGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> /*demo*/) {
    const std::vector<CaptionPreset> looks = everyCaptionLookInOrder();
    if (const auto sheet = drawCaptionLooks(looks, 1080, 1920))
        writeShot(*session, *sheet, "23-captions-looks");
    if (const auto sheet = drawCaptionLooks(pickCaptionPresets(looks), 1920, 1080))
        writeShot(*session, *sheet, "23a-captions-looks-landscape");

    AppModel& app = session->app();
    app.closeEditor();
    app.openEditor(Seed::makeCaptionLooksProject(1080, 1920));
    const std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    editor->setWorkspace(Workspace::montage);
    const std::vector<Clip> captions = editor->listCaptionClips();
    if (!captions.empty()) {
        editor->setSelectedClips({captions.front().id});
        editor->setClipInspectorTab("caption");
        auto shot = captureView(session, new ClipInspector(*editor), "23b-captions-inspector",
                                QSize(300, 900), 1.2);
        co_await shot;
        if (!editor->isAlive()) co_return;
    }
    auto exporting =
        exportSceneReel(session, editor->getProject(), "23c-captions-reel.mp4", "captions");
    const std::string line = co_await exporting;
    session->print(line);
}

}  // namespace pelmora::Shots

// The "talkui" group: a talking-head video the operator names placed first on the demo video's
// main track, with the screenshots of an optional folder brought into the library, and the
// rough-cut sheet left to work on the clip for a while before the window is captured.

#include "automation/TalkGroup.h"

#include <cstdlib>
#include <system_error>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "automation/BehindGroup.h"
#include "automation/OptInOpening.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"

namespace pelmora::Shots {

// Lists the folder without going into subfolders, then lets keepPNGFiles choose by extension. A
// null or empty name is answered before the disk is touched.
std::vector<std::filesystem::path> listTalkScreenshots(const char* folder) {
    if (!folder || !*folder) return {};
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return {};
    for (const std::filesystem::directory_entry& entry : entries) {
        // Each entry has its own error code: one whose kind cannot be read counts as not regular
        // and is skipped, and the listing goes on.
        std::error_code kindError;
        if (entry.is_regular_file(kindError)) files.push_back(entry.path());
    }
    return keepPNGFiles(files);
}

Task<void> runTalkGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo) {
    const char* talkFile = std::getenv("PELMORA_TALK_FILE");
    // The group is opt-in: without the variable it ends before it opens the demo video.
    if (!talkFile) co_return;
    auto opening = openDemoVideo(session, demo);
    const std::shared_ptr<ProjectEditor> editor = co_await opening;
    if (!editor) co_return;
    const QPointer<MediaLibrary> library(&session->app().getLibrary());
    std::vector<Asset> talk;
    if (std::vector<std::filesystem::path> files = keepRegularFile(talkFile); !files.empty()) {
        auto importing =
            MediaLibrary::importFilesOffMain(library, std::move(files), AssetOrigin::imported());
        talk = co_await importing;
    }
    // `talk` is also empty when the named path was not a regular file, as the import is then
    // skipped. The editor is checked after each import because other work can run during the wait,
    // and the shared pointer keeps the object but not its open state.
    if (talk.empty() || !editor->isAlive()) co_return;
    if (std::vector<std::filesystem::path> shots =
            listTalkScreenshots(std::getenv("PELMORA_TALK_SHOTS"));
        !shots.empty()) {
        auto importing =
            MediaLibrary::importFilesOffMain(library, std::move(shots), AssetOrigin::imported());
        // The imported assets are not needed here; the screenshots only have to be in the library
        // before the rough cut is requested.
        co_await importing;
        if (!editor->isAlive()) co_return;
    }
    if (editor->getWorkspace() != Workspace::montage) editor->setWorkspace(Workspace::montage);
    editor->addAssetClip(talk.front(), 0.0, false);
    // The new clip's id is taken from the selection, so this relies on addAssetClip leaving the
    // clip selected. With nothing selected there is no clip to request a cut for, and the group
    // ends.
    const std::set<Uuid> selected = editor->getSelectedClips();
    if (selected.empty()) co_return;
    editor->setRushRequest(*selected.begin());
    {
        // A fixed wait that does not look for the end of the work: the shot shows the sheet in
        // whatever state it has reached.
        auto wait = settle(session, 14);
        co_await wait;
    }
    auto shot = snapWindow(session, "75-rough-cut", 1.0);
    co_await shot;
}

}  // namespace pelmora::Shots

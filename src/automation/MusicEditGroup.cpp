// The "musicedit" group: the demo video in the montage with the cut-to-music sheet open over
// it, after an optional outside file was brought into the library. No edit is made.

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "automation/BehindGroup.h"
#include "automation/OptInOpening.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"

namespace pelmora::Shots {

Task<void> runMusicEditGroup(std::shared_ptr<ShotSession> session,
                             std::shared_ptr<const Seed::Result> demo) {
    auto opening = openDemoVideo(session, demo);
    const std::shared_ptr<ProjectEditor> editor = co_await opening;
    if (!editor) co_return;
    // Only a regular file is brought in: "" or a folder names nothing to import.
    if (std::vector<std::filesystem::path> files = keepRegularFile(std::getenv("PELMORA_STUDY_FILE"));
        !files.empty()) {
        auto importing = MediaLibrary::importFilesOffMain(
            QPointer<MediaLibrary>(&session->app().getLibrary()), std::move(files),
            AssetOrigin::imported());
        co_await importing;
        if (!editor->isAlive()) co_return;
    }
    editor->setShowsMusicEdit(true);
    auto shot = snapWindow(session, "64-music-edit", 2);
    co_await shot;
}

}  // namespace pelmora::Shots

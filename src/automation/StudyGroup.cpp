// The "study" group: a reference video the operator names, studied by the study sheet over
// the demo video's montage; the window is captured once the study is done, or after about
// three minutes of looking for it.

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QPointer>

#include "agent/families/StudyCache.h"
#include "appmodel/AppModel.h"
#include "automation/BehindGroup.h"
#include "automation/OptInOpening.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora::Shots {

namespace {

constexpr int kStudyLooks = 180;

bool isStudyFinished(const Uuid& assetID) {
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(assetID);
    return file && StudyTools::findCachedStudy(*file, true, true);
}

}  // namespace

Task<void> runStudyGroup(std::shared_ptr<ShotSession> session,
                         std::shared_ptr<const Seed::Result> demo) {
    const char* studyFile = std::getenv("PELMORA_STUDY_FILE");
    if (!studyFile) co_return;
    auto opening = openDemoVideo(session, demo);
    const std::shared_ptr<ProjectEditor> editor = co_await opening;
    if (!editor) co_return;
    std::vector<Asset> imported;
    if (std::vector<std::filesystem::path> files = keepRegularFile(studyFile); !files.empty()) {
        auto importing = MediaLibrary::importFilesOffMain(
            QPointer<MediaLibrary>(&session->app().getLibrary()), std::move(files),
            AssetOrigin::imported());
        imported = co_await importing;
    }
    if (imported.empty() || !editor->isAlive()) co_return;
    const Uuid assetID = imported.front().id;
    editor->setStudyRequest(StudyRequest{assetID});
    {
        auto wait = settle(session, 1);
        co_await wait;
    }
    for (int looks = 0; !isStudyFinished(assetID);) {
        if (++looks >= kStudyLooks) break;
        auto wait = settle(session, 1);
        co_await wait;
    }
    {
        auto wait = settle(session, 8);
        co_await wait;
    }
    auto shot = snapWindow(session, "62-study", 1.0);
    co_await shot;
}

}  // namespace pelmora::Shots

// The "3d" group: the primitives and showcase sheets, then, when PELMORA_CUTOUT names a picture
// that imports, the sheet of that picture turned into 3D objects. No window or editor is opened.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "automation/BehindGroup.h"
#include "automation/Sheets3D.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "state/MediaLibrary.h"

namespace pelmora::Shots {

namespace {

void writeSheet3D(const ShotSession& session, const std::optional<QImage>& sheet,
                  const std::string& name) {
    if (sheet) writeShot(session, *sheet, name);
    else session.print("SHOT failed " + name);
}

}  // namespace

Task<void> runSheets3DGroup(std::shared_ptr<ShotSession> session,
                            std::shared_ptr<const Seed::Result> /*demo*/) {
    writeSheet3D(*session, drawPrimitivesSheet(), "70-3d-primitives");
    writeSheet3D(*session, drawShowcaseSheet(), "71-3d-showcase");
    const char* cutout = std::getenv("PELMORA_CUTOUT");
    if (!cutout) co_return;
    // Regular files only: "" or a folder imports nothing.
    std::vector<std::filesystem::path> files = keepRegularFile(cutout);
    if (files.empty()) co_return;
    auto importing = MediaLibrary::importFilesOffMain(
        QPointer<MediaLibrary>(&session->app().getLibrary()), std::move(files),
        AssetOrigin::imported());
    const std::vector<Asset> imported = co_await importing;
    if (imported.empty()) co_return;
    writeSheet3D(*session, drawPictureMeshSheet(imported.front().id), "72-3d-cutout");
}

}  // namespace pelmora::Shots

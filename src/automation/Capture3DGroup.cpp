// The "capture3d" group: an object filmed on a virtual turntable, rebuilt by the photogrammetry
// engine and shown beside four views of the model that came back. Without an engine the
// capture refuses before the sixty views are filmed, and the group prints why. The
// reconstruction runs on the worker pool; its progress lines are printed on the main thread.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "automation/BehindGroup.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/ShotSizeOverride.h"
#include "automation/TurntableCapture.h"
#include "model/AIError.h"
#include "platform/core/MainQueue.h"
#include "state/MediaLibrary.h"
#include "study/ObjectCapture.h"

namespace pelmora::Shots {

namespace {

constexpr int kCaptureDetailReduced = 1;

Task<std::vector<Asset>> importOneFile(std::shared_ptr<ShotSession> session,
                                       std::vector<std::filesystem::path> files) {
    if (files.empty()) co_return std::vector<Asset>{};
    auto importing = MediaLibrary::importFilesOffMain(
        QPointer<MediaLibrary>(&session->app().getLibrary()), std::move(files),
        AssetOrigin::imported());
    co_return co_await importing;
}

}  // namespace

Task<void> runCapture3DGroup(std::shared_ptr<ShotSession> session,
                             std::shared_ptr<const Seed::Result> /*demo*/) {
    Scene3D turntable = makeTurntableScene();
    bool subject = false;
    if (const char* cutout = std::getenv("PELMORA_CUTOUT")) {
        // Regular files only: "" or a folder imports nothing and the crown stays.
        auto importing = importOneFile(session, keepRegularFile(cutout));
        const std::vector<Asset> imported = co_await importing;
        if (!imported.empty()) {
            putSubjectOnTurntable(turntable, imported.front().id);
            subject = true;
        }
    }
    // The crown turns on a marked block, which the photogrammetry can follow from view to view
    // (the smooth gold crown alone it never could). The block is a model with its material and
    // picture, imported as any model is.
    if (!subject) {
        std::error_code noTemp;
        std::filesystem::path temporary = std::filesystem::temp_directory_path(noTemp);
        if (noTemp) temporary = "/tmp";
        const std::filesystem::path folder = temporary / ("pelmora-turntable-" + Uuid::random().toString());
        std::vector<std::filesystem::path> files;
        if (const std::optional<std::filesystem::path> model = writeTurntableModel(folder))
            files.push_back(*model);
        auto importing = importOneFile(session, std::move(files));
        const std::vector<Asset> imported = co_await importing;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (!imported.empty()) putCrownOnTurntable(turntable, imported.front().id);
    }
    readyTurntableForFilming(turntable);
    // The capture would refuse whatever the frames: no point filming sixty views for it.
    if (!ObjectCapture::isSupported()) {
        session->print("CAPTURE failed: " + std::string(ObjectCapture::unavailableMessage));
        co_return;
    }
    // PELMORA_SHOT_CAPTURE_SIDE (64 to 900 pixels): the process tests film small views, as the
    // software renderer's time goes by their pixels.
    const std::vector<ObjectCapture::Frame> frames = filmTurntable(
        turntable, shotSizeOverride("PELMORA_SHOT_CAPTURE_SIDE", 64, kTurntableSide).value_or(kTurntableSide));
    std::error_code noTemp;
    std::filesystem::path folder = std::filesystem::temp_directory_path(noTemp);
    if (noTemp) folder = "/tmp";
    const std::filesystem::path file = makeCaptureFile(folder);
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::string> failure;
    {
        auto reconstructing = onWorker([frames, file, session]() -> std::optional<std::string> {
            try {
                ObjectCapture::captureForSheet(frames, kCaptureDetailReduced, file, [session](double fraction) {
                    runOnMain([session, fraction] {
                        session->print(ObjectCapture::formatProgressLine(fraction));
                    });
                });
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
            return std::nullopt;
        });
        failure = co_await reconstructing;
    }
    if (failure) {
        session->print("CAPTURE failed: " + *failure);
        co_return;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    session->print(describeCaptureDone(elapsed.count(), file));
    auto importing = importOneFile(session, keepRegularFile(file.c_str()));
    const std::vector<Asset> models = co_await importing;
    if (models.empty() || frames.empty()) co_return;
    if (const std::optional<QImage> sheet = drawCaptureSheet(frames.front().image, models.front().id))
        writeShot(*session, *sheet, "77-object-capture");
    else
        session->print("SHOT failed 77-object-capture");
}

}  // namespace pelmora::Shots

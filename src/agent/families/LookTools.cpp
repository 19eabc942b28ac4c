// video_frame and view_asset: one frame of a video, large, and a library asset as the model
// sees it. Neither needs an open project; both read files off the main thread, so a large or
// slow file never holds it up.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/StudyTools.h"
#include "appmodel/AppModel.h"
#include "model/AIError.h"
#include "render/AssetImageCache.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "study/VideoStudier.h"

namespace pelmora::StudyTools {

namespace {

constexpr int kFrameSide = 1080;
constexpr double kFrameQuality = 0.85;
// A side the model asks for is held within these before any picture is made.
constexpr std::int64_t kSmallestFrameSide = 16;
constexpr std::int64_t kLargestFrameSide = 4096;
constexpr int kAssetSide = 900;
constexpr double kAssetQuality = 0.8;
constexpr const char* unknownAssetMessage = "unknown asset_id";

// "time" as seconds; a value that is not a finite number counts as absent.
double readTime(const Json& arguments) {
    return std::max(readNumber(arguments, "time").value_or(0.0), 0.0);
}

ToolOutput grabFrame(const std::filesystem::path& file, double time, int side, double quality) {
    const VideoStudier::FrameGenerator generator = VideoStudier::makeFrameGenerator(file, side);
    return imageOutput(generator.frameAt(time), quality);
}

// The asset's picture within the side (never enlarged), from the shared picture cache, else
// decoded from its file.
std::optional<QImage> assetPicture(const Uuid& id, const std::filesystem::path& file, int side) {
    std::optional<QImage> picture = loadAssetImage(id, side);
    if (!picture) picture = loadThumbnail(file, side);
    if (picture && std::max(picture->width(), picture->height()) > side)
        picture = picture->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

}  // namespace

Task<ToolOutput> videoFrame(Json arguments) {
    const std::filesystem::path file = resolveMedia(arguments);
    const double time = readTime(arguments);
    const std::int64_t asked =
        ToolArguments::readInteger(ToolArguments::member(arguments, "size")).value_or(kFrameSide);
    const int side = static_cast<int>(std::clamp(asked, kSmallestFrameSide, kLargestFrameSide));
    auto grab = onWorker([file, time, side] { return grabFrame(file, time, side, kFrameQuality); });
    co_return co_await grab;
}

Task<ToolOutput> viewAsset(Json arguments) {
    const std::optional<Uuid> id =
        ToolArguments::readUUID(ToolArguments::member(arguments, "asset_id"));
    const std::optional<std::filesystem::path> file =
        id ? AssetFiles::shared().lookupURL(*id) : std::nullopt;
    const std::optional<Asset> asset =
        file ? AgentTools::appModel().getLibrary().findAsset(*id) : std::nullopt;
    if (!asset) throw AIError(unknownAssetMessage);

    if (asset->kind == AssetKind::video) {
        const double time = readTime(arguments);
        auto grab = onWorker([file = *file, time] {
            return grabFrame(file, time, kAssetSide, kAssetQuality);
        });
        co_return co_await grab;
    }
    auto draw = onWorker([id = *id, file = *file] {
        std::optional<QImage> picture = assetPicture(id, file, kAssetSide);
        if (picture) picture = flattenOnCheckerboard(*picture);
        return imageOutput(picture, kAssetQuality);
    });
    co_return co_await draw;
}

}  // namespace pelmora::StudyTools

// The community library's queue and its sync.

#include "cloud/CommunityLibrary.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "cloud/AccountCenter.h"
#include "cloud/AwaitCloud.h"
#include "model/CompactJson.h"
#include "platform/core/AtomicFile.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/net/Base64.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// PNG bytes of the picture; one without a single transparent pixel is written without an alpha
// channel (a quarter less to compress and to send), compactly: it leaves the computer.
std::optional<std::string> pngOf(QImage image) {
    if (image.format() == QImage::Format_ARGB32_Premultiplied ||
        image.format() == QImage::Format_ARGB32) {
        bool opaque = true;
        for (int y = 0; y < image.height() && opaque; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(row[x]) != 255) {
                    opaque = false;
                    break;
                }
            }
        }
        // Opaque premultiplied pixels are RGB32 pixels byte for byte.
        if (opaque) image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return encodeCompactPNG(image);
}

}  // namespace

CommunityLibrary::CommunityLibrary(MediaLibrary& library, AccountCenter& account, QObject* parent)
    : QObject(parent), library_(library), account_(account) {}

CommunityLibrary::~CommunityLibrary() = default;

void CommunityLibrary::setQueued(std::vector<Uuid> ids) {
    if (ids == queued_) return;
    queued_ = std::move(ids);
    emit queuedChanged();
}

void CommunityLibrary::setLastSync(std::optional<Date> date) {
    if (date == lastSync_) return;
    lastSync_ = date;
    emit lastSyncChanged();
}

void CommunityLibrary::enqueue(const std::vector<Asset>& assets) {
    for (const Asset& asset : assets) {
        queued_.push_back(asset.id);
        emit queuedChanged();
    }
    if (account_.isSignedIn()) sync();
}

void CommunityLibrary::sync(std::function<void()> done) {
    if (running_) {
        // Ids queued meanwhile are not in the running pass's snapshot: one more pass takes them.
        passAgain_ = true;
        if (done) waitingNext_.push_back(std::move(done));
        return;
    }
    running_ = true;
    if (done) waiting_.push_back(std::move(done));
    startTask(run());
}

Task<void> CommunityLibrary::run() {
    const AliveToken::Watch alive = alive_.watch();
    // Started from the event loop: enqueues of the same turn go out in one pass.
    co_await toMain();
    for (;;) {
        if (!alive.isAlive()) co_return;
        try {
            Task<void> passing = pass();
            co_await passing;
        } catch (...) {
            // Out of memory, say: the pass ends with the queue as it was, and syncs go on.
        }
        if (!alive.isAlive()) co_return;
        std::vector<std::function<void()>> finished = std::move(waiting_);
        waiting_.clear();
        const bool again = passAgain_;
        passAgain_ = false;
        waiting_ = std::move(waitingNext_);
        waitingNext_.clear();
        if (!again) running_ = false;
        for (auto& done : finished) done();
        if (!again) co_return;
    }
}

Task<void> CommunityLibrary::pass() {
    const AliveToken::Watch alive = alive_.watch();
    if (!account_.isSignedIn()) co_return;
    const std::vector<Uuid> snapshot = queued_;
    std::vector<Uuid> failed;
    for (const Uuid& id : snapshot) {
        std::optional<Asset> asset = library_.findAsset(id);
        if (!asset) continue;  // deleted meanwhile: not retried
        auto making = onWorker([asset = std::move(*asset)] { return uploadBody(asset); });
        std::optional<std::string> body = co_await making;
        if (!alive.isAlive()) co_return;
        if (!body) continue;  // unreadable, or no thumbnail: not retried

        bool sent = false;
        try {
            AwaitCompletion<nlohmann::json> answer = awaitCloudRequestEncoded(
                account_, std::string(elementsPath), "POST",
                std::make_shared<const std::string>(std::move(*body)), id.toString());
            co_await answer;
            sent = true;
        } catch (...) {
        }
        if (!alive.isAlive()) co_return;
        if (!sent) {
            failed.push_back(id);
            continue;
        }
        // Found again after the wait: a rename or a tag change made meanwhile stays.
        if (std::optional<Asset> now = library_.findAsset(id); now && !now->isShared) {
            now->isShared = true;
            library_.updateAsset(*now);
        }
    }
    // Only this pass replaces the queue, and enqueues only append to it: what follows the
    // snapshot was queued while the pass ran and waits for the next one.
    std::vector<Uuid> next = std::move(failed);
    if (queued_.size() > snapshot.size())
        next.insert(next.end(), queued_.begin() + static_cast<std::ptrdiff_t>(snapshot.size()),
                    queued_.end());
    setQueued(std::move(next));
    setLastSync(Date::now());
}

std::string CommunityLibrary::promptOf(const Asset& asset) {
    if (const auto* generated = std::get_if<AssetOrigin::Generated>(&asset.origin.value))
        return generated->prompt;
    if (const auto* voice = std::get_if<AssetOrigin::Voice>(&asset.origin.value))
        return voice->text;
    return asset.name;
}

std::optional<std::string> CommunityLibrary::uploadBody(const Asset& asset) {
    const std::optional<std::filesystem::path> url = MediaLibrary::makeAssetURL(asset);
    if (!url) return std::nullopt;
    // Decoded once at the picture's size; the thumbnail is reduced from that picture.
    const std::optional<QImage> picture = loadImageFile(*url, pictureSize);
    const std::optional<QImage> thumbnail =
        picture ? std::optional<QImage>(fitWithin(*picture, thumbnailSize))
                : loadImageFile(*url, thumbnailSize);
    std::optional<std::string> thumbPNG = thumbnail ? pngOf(*thumbnail) : std::nullopt;
    if (!thumbPNG) return std::nullopt;
    std::optional<std::string> image = picture ? pngOf(*picture) : std::nullopt;
    if (!image) image = readWholeFile(*url);
    if (!image) return std::nullopt;

    nlohmann::json body = {{"image", encodeBase64(*image)},
                           {"thumb", encodeBase64(*thumbPNG)},
                           {"prompt", promptOf(asset)},
                           {"tags", asset.tags},
                           {"width", asset.pixelWidth},
                           {"height", asset.pixelHeight},
                           {"transparent", asset.hasAlpha}};
    try {
        return compactJson(body);
    } catch (const nlohmann::json::type_error&) {
        // A name or tag that is not UTF-8: its bad bytes are sent as replacement characters.
        return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace pelmora

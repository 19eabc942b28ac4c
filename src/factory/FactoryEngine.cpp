/*
 * Keeps the list of series in memory in step with its JSON file, and works out folder names, item
 * lists and tags for the runs. The constructor reads the file once; from then on each change to
 * the list edits memory, saves, then emits batchesChanged, so the write has been attempted before
 * listeners hear of the change. The setters for rendering, uploading and status signal only when
 * the value differs, and write nothing to disk.
 */
#include "factory/FactoryEngine.h"

#include <algorithm>

#include "appmodel/AppModel.h"
#include "factory/YouTubeAuth.h"
#include "model/UnicodeText.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/StandardFolders.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"

namespace pelmora {

FactoryEngine::FactoryEngine(AppModel& app, YouTubeAuth& youtube, std::filesystem::path storeURL,
                             std::filesystem::path exportFolder, LocalCalendar calendar,
                             QObject* parent)
    : QObject(parent),
      app_(app),
      youtube_(youtube),
      storeURL_(std::move(storeURL)),
      exportFolder_(std::move(exportFolder)),
      calendar_(std::move(calendar)) {
    load();
}

FactoryEngine::~FactoryEngine() {
    cancelRender();
    cancelUpload();
}

FactoryEngine& FactoryEngine::shared() {
    // Never deleted, so the destructor does not run for this engine and references to it stay
    // valid until the process ends.
    static auto* engine = new FactoryEngine(AppModel::shared(), YouTubeAuth::shared(),
                                            makeStoreURL(), MediaLibrary::makeExportFolderURL());
    return *engine;
}

std::filesystem::path FactoryEngine::makeStoreURL() {
    return MediaLibrary::storageRoot() / "factory.json";
}

void FactoryEngine::load() {
    const std::optional<std::string> text = readWholeFile(storeURL_);
    if (!text) return;
    try {
        batches_ = MediaLibrary::makeDecoder().decode<std::vector<FactoryBatch>>(*text);
    } catch (...) {
        batches_.clear();
        // The next save would overwrite what may still be rescued by hand.
        moveFileAside(storeURL_, unreadableSuffix);
    }
}

void FactoryEngine::save() {
    std::string text;
    try {
        // The whole text is built before the file is touched, so a failed encoding leaves the
        // stored list as it was.
        text = MediaLibrary::makeEncoder().encode(batches_);
    } catch (...) {
        return;
    }
    writeFileAtomically(storeURL_, text);
}

std::optional<FactoryBatch> FactoryEngine::findBatch(const Uuid& id) const {
    // Returns a copy, which stays usable when the list changes; edits to it reach the list only
    // through updateBatch or upsertBatch.
    for (const FactoryBatch& batch : batches_)
        if (batch.id == id) return batch;
    return std::nullopt;
}

FactoryBatch FactoryEngine::addBatch() {
    FactoryBatch batch = FactoryBatch::makeNew(Date::now(), calendar_);
    batches_.insert(batches_.begin(), batch);
    save();
    emit batchesChanged();
    return batch;
}

void FactoryEngine::upsertBatch(const FactoryBatch& batch) {
    auto found = std::find_if(batches_.begin(), batches_.end(),
                              [&](const FactoryBatch& b) { return b.id == batch.id; });
    if (found != batches_.end()) {
        *found = batch;
    } else {
        batches_.insert(batches_.begin(), batch);
    }
    save();
    emit batchesChanged();
}

void FactoryEngine::deleteBatch(const Uuid& id) {
    std::erase_if(batches_, [&](const FactoryBatch& b) { return b.id == id; });
    save();
    emit batchesChanged();
}

void FactoryEngine::updateBatch(const Uuid& id, const std::function<void(FactoryBatch&)>& change) {
    auto found = std::find_if(batches_.begin(), batches_.end(),
                              [&](const FactoryBatch& b) { return b.id == id; });
    if (found == batches_.end()) return;
    // `change` gets the stored series itself, so it must not add or remove series: that could move
    // the vector's elements and leave its reference dangling. The save and the signal follow even
    // when it altered nothing.
    change(*found);
    save();
    emit batchesChanged();
}

void FactoryEngine::applyStats(const Uuid& id,
                               const std::map<std::string, FactoryVideoStatus>& statuses) {
    updateBatch(id, [&](FactoryBatch& batch) { batch.applyStats(statuses); });
}

void FactoryEngine::cancelRender() {
    if (renderCancel_) renderCancel_->cancel();
}

void FactoryEngine::cancelUpload() {
    if (uploadCancel_) uploadCancel_->cancel();
}

void FactoryEngine::setIsRendering(bool value) {
    if (isRendering_ == value) return;
    isRendering_ = value;
    emit isRenderingChanged();
}

void FactoryEngine::setIsUploading(bool value) {
    if (isUploading_ == value) return;
    isUploading_ = value;
    emit isUploadingChanged();
}

void FactoryEngine::setStatus(std::string value) {
    if (status_ == value) return;
    status_ = std::move(value);
    emit statusChanged();
}

namespace {

std::string baseFolderName(const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '/', '-');
    // Names the file system reads as this folder or its parent, or as nothing.
    if (out.empty() || out == "." || out == "..") return "Series";
    return out;
}

}  // namespace

std::string FactoryEngine::makeFolderName(const FactoryBatch& batch) const {
    const std::string base = baseFolderName(batch.name);
    // Names are compared after cleaning, so "A/B" and "A-B" clash, as both would use the folder
    // "A-B". Each of the two then gets a suffix from its own id.
    const bool shared = std::any_of(batches_.begin(), batches_.end(), [&](const FactoryBatch& b) {
        return b.id != batch.id && baseFolderName(b.name) == base;
    });
    if (!shared) return base;
    return base + " (" + batch.id.toString().substr(0, 8) + ")";
}

std::filesystem::path FactoryEngine::makeOutputFolder(const FactoryBatch& batch) const {
    return exportFolder_ / "Factory" / makeFolderName(batch);
}

std::string FactoryEngine::describeFactoryFolder() const {
    // Both paths are normalised first because lexically_relative compares their components as
    // text, without consulting the disk.
    const std::filesystem::path folder = (exportFolder_ / "Factory").lexically_normal();
    const std::filesystem::path home = resolveHomeFolder().lexically_normal();
    const std::filesystem::path relative = folder.lexically_relative(home);
    // An empty result means that no relative path exists, a leading ".." that the folder lies
    // outside home, and "." that it is home itself; all of these give the full path.
    if (!relative.empty() && *relative.begin() != ".." && relative != ".") return relative.string();
    return folder.string();
}

std::vector<FactoryItem> FactoryEngine::rebuildItems(const FactoryBatch& batch) {
    std::vector<FactoryItem> earlier;
    // Only uploaded items are carried over; a video that was rendered but not uploaded starts
    // again as pending, without its output path.
    for (const FactoryItem& item : batch.items)
        if (item.youtubeID) earlier.push_back(item);
    std::vector<FactoryItem> items;
    items.reserve(batch.hookAssetIDs.size());
    for (std::size_t k = 0; k < batch.hookAssetIDs.size(); ++k) {
        FactoryItem item;
        // The new id, given even to carried-over videos, makes a late update from a run on the old
        // list miss in findItem.
        item.id = Uuid::random();
        item.index = static_cast<int>(k);
        item.hookAssetID = batch.hookAssetIDs[k];
        item.state = FactoryItemState::pending;
        item.title = batch.makeTitle(static_cast<int>(k) + 1);
        // The video of this hook is on YouTube already: it keeps its id, state and title.
        auto uploaded = std::find_if(earlier.begin(), earlier.end(), [&](const FactoryItem& e) {
            return e.hookAssetID == item.hookAssetID;
        });
        if (uploaded != earlier.end()) {
            item.state = uploaded->state;
            item.youtubeID = uploaded->youtubeID;
            item.publishAt = uploaded->publishAt;
            item.views = uploaded->views;
            item.title = uploaded->title;
            // Each earlier item is used once: with hooks A, A and one uploaded video of A, the
            // first takes that video and the second stays pending.
            earlier.erase(uploaded);
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::string> FactoryEngine::splitTags(std::string_view text) {
    std::vector<std::string> tags;
    std::size_t from = 0;
    // With `<=` an empty last piece still gets a round and is dropped: for "a," the second round
    // starts at 2, the text's size, and sets `from` to 3, which ends the loop.
    while (from <= text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = text.substr(from, comma - from);
        from = comma + 1;
        piece = trimBlanks(piece);
        if (!piece.empty()) tags.emplace_back(piece);
    }
    return tags;
}

}  // namespace pelmora

/*
 * Keeps the media library: files sit in the "Media" folder under names made from random
 * identifiers, and "library.json" lists their records. New files are copied, moved or written into
 * the folder first, then measured by `probe`, and only then listed, so no record appears before
 * its file is in place. An edit changes the list in memory, signals observers, brings the
 * AssetFiles map up to date and queues a write of the index. That write holds a shared snapshot of
 * the list, so an edit made meanwhile works on a copy.
 */
#include "state/MediaLibrary.h"
#include "state/MediaLibraryWrites.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <system_error>

#include <QChar>
#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <QThread>

#include "platform/core/AtomicFile.h"
#include "platform/core/DataFolder.h"
#include "platform/core/FileNames.h"
#include "platform/core/StandardFolders.h"
#include "platform/core/Trash.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/imaging/ImageProbe.h"
#include "platform/media/FileTypes.h"
#include "platform/media/MediaProbe.h"
#include "platform/models/ModelReferences.h"
#include "sound/SoundProfiles.h"
#include "sound/TranscriptStore.h"
#include "state/ImportNotes.h"
#include "storage/AssetFiles.h"
#include "storage/ModelCompanions.h"
#include "storage/JsonCoders.h"

namespace pelmora {
namespace {

constexpr const char* kIndexName = "library.json";
// An index that could not be read in full is kept as "library.json.bad" (then ".bad.2", ...)
// before the next save replaces it.
constexpr const char* kSetAsideSuffix = ".bad";

std::filesystem::path mediaFolder() {
    return MediaLibrary::storageRoot() / "Media";
}

// True when something (even a broken link) is at `path`.
bool isPresent(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string genericName(AssetKind kind) {
    switch (kind) {
        case AssetKind::image:
            return "Image";
        case AssetKind::video:
            return "Video";
        case AssetKind::audio:
            return "Sound";
        case AssetKind::model:
            return "3D model";
    }
    return "Image";
}

bool isAsciiHexLetter(char32_t c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A record for a new media file: nothing measured yet.
Asset makeRecord(const Uuid& id, AssetKind kind, std::string name, const std::string& extension,
                 const AssetOrigin& origin, std::vector<std::string> tags) {
    Asset asset;
    asset.id = id;
    asset.kind = kind;
    asset.name = std::move(name);
    // The name comes from the identifier, so two imports of "cat.png" get separate files.
    // `IncomingLibraryFile::begin` builds its target name in the same way; if one changed alone,
    // the committed file and its record would no longer match.
    asset.fileName = id.toString() + "." + extension;
    asset.origin = origin;
    asset.createdAt = Date::now();
    asset.tags = std::move(tags);
    return asset;
}

// The tools whose pictures are kept in the library without being shown there: masks, and the
// painting tools, each of whose strokes makes the layer a new picture (the earlier one stays
// for undo).
bool isHiddenTool(const Asset& asset) {
    static constexpr std::string_view hidden[] = {"cutout-mask", "maskBrush", "brush", "eraser",
                                                  "heal",        "clone",     "tone",  "focus",
                                                  "liquify",     "gradient"};
    const auto* edited = std::get_if<AssetOrigin::Edited>(&asset.origin.value);
    return edited && std::find(std::begin(hidden), std::end(hidden), edited->tool) !=
                         std::end(hidden);
}

}  // namespace

MediaLibrary::MediaLibrary(QObject* parent) : QObject(parent) {
    ensureFolders();
    load();
}

// Blocks until the queued index writes have finished, so that the last edits are not cut off when
// the library goes.
MediaLibrary::~MediaLibrary() {
    waitForPendingSaves();
}

const std::filesystem::path& MediaLibrary::storageRoot() {
    return fixedDataFolder();
}

void MediaLibrary::ensureFolders() {
    const std::filesystem::path& root = storageRoot();
    for (const std::filesystem::path& folder :
         {root, root / "Media", root / "Projects", root / "Cache"}) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
}

std::optional<std::filesystem::path> MediaLibrary::makeAssetURL(const Asset& asset) {
    return AssetFiles::makeAssetURL(asset);
}

std::filesystem::path MediaLibrary::makeExportFolderURL() {
    return resolveMoviesFolder() / "Pelmora";
}

JsonEncoder MediaLibrary::makeEncoder() {
    return {};
}

JsonDecoder MediaLibrary::makeDecoder() {
    return {};
}

// Replaces the whole list and signals, but neither updates the AssetFiles map nor queues a write.
// The caller does that afterwards, as `addWrittenAssets` does through `scheduleSave`; `load`
// updates only the map, since its list has just come from the file.
void MediaLibrary::setAssets(std::vector<Asset> assets) {
    if (assets == *assets_) return;
    // A new list: a write still reading the old one keeps it.
    assets_ = std::make_shared<std::vector<Asset>>(std::move(assets));
    emit assetsChanged();
}

void MediaLibrary::setPending(std::vector<PendingGeneration> pending) {
    if (pending == pending_) return;
    pending_ = std::move(pending);
    emit pendingChanged();
}

std::vector<Asset> MediaLibrary::listVisibleAssets() const {
    std::vector<Asset> visible;
    for (const Asset& asset : *assets_)
        if (!isHiddenTool(asset)) visible.push_back(asset);
    return visible;
}

std::optional<Asset> MediaLibrary::findAsset(const Uuid& id) const {
    const auto found =
        std::find_if(assets_->begin(), assets_->end(), [&](const Asset& a) { return a.id == id; });
    if (found == assets_->end()) return std::nullopt;
    return *found;
}

// Replaces the record with the same identifier; an unknown identifier or a file name that is not
// plain changes nothing. An equal record sends no signal, though a write is still queued.
void MediaLibrary::updateAsset(const Asset& asset) {
    if (!isPlainFileName(asset.fileName)) return;
    const auto found = std::find_if(assets_->begin(), assets_->end(),
                                    [&](const Asset& a) { return a.id == asset.id; });
    if (found == assets_->end()) return;
    if (*found != asset) {
        // The position is taken before `ownAssets`, which may put a fresh copy in `assets_`;
        // `found` would then point into the old list, and a change made through it would miss the
        // new one.
        const auto index = found - assets_->begin();
        ownAssets()[static_cast<std::size_t>(index)] = asset;
        emit assetsChanged();
    }
    // The first record of the identifier is the one the map holds.
    AssetFiles::shared().put({asset});
    writeIndex();
}

// Moves files to the trash, drops their records and returns the identifiers that went. An asset
// counts as gone when it has no usable path, when the trash took its file or when nothing is at
// its path; otherwise it keeps its record, so the file does not become an orphan. Records are
// erased after the loop, because erasing inside it would invalidate the iteration.
std::vector<Uuid> MediaLibrary::trashAssets(const std::set<Uuid>& ids) {
    std::set<Uuid> gone;
    for (const Asset& asset : *assets_) {
        if (!ids.contains(asset.id) || gone.contains(asset.id)) continue;
        const std::optional<std::filesystem::path> url = makeAssetURL(asset);
        // A record whose file name is not a plain name never touches the disk.
        const bool fileGone = !url || moveFileToTrash(*url) || !isPresent(*url);
        if (!fileGone) continue;
        // A model's folder of files goes with it.
        if (url && asset.kind == AssetKind::model) {
            const std::filesystem::path companions = makeModelCompanionFolder(*url);
            std::error_code noFolder;
            if (std::filesystem::is_directory(companions, noFolder)) moveFileToTrash(companions);
        }
        gone.insert(asset.id);
        TranscriptStore::shared().forgetAsset(asset.id);
        try {
            SoundProfiles::shared().forgetProfile(asset.id);
        } catch (const std::exception&) {
            // An asset that never had a profile has no file to delete.
        }
    }
    if (!gone.empty()) {
        std::erase_if(ownAssets(), [&](const Asset& a) { return gone.contains(a.id); });
        emit assetsChanged();
    }
    AssetFiles::shared().remove(gone);
    writeIndex();
    return {gone.begin(), gone.end()};
}

// Removes files for good instead of using the trash. A file already missing counts as deleted,
// while one that is still there after the attempt keeps its record. When nothing went, no signal
// is sent and no write is queued.
std::vector<Uuid> MediaLibrary::deleteAssets(const std::set<Uuid>& ids) {
    std::set<Uuid> gone;
    for (const Asset& asset : *assets_) {
        if (!ids.contains(asset.id) || gone.contains(asset.id)) continue;
        const std::optional<std::filesystem::path> url = makeAssetURL(asset);
        std::error_code error;
        if (url) std::filesystem::remove(*url, error);
        if (url && isPresent(*url)) continue;
        gone.insert(asset.id);
    }
    if (!gone.empty()) {
        std::erase_if(ownAssets(), [&](const Asset& a) { return gone.contains(a.id); });
        emit assetsChanged();
        AssetFiles::shared().remove(gone);
        writeIndex();
    }
    return {gone.begin(), gone.end()};
}

void MediaLibrary::load() {
    removeStaleTemporaries(storageRoot());
    removeStaleTemporaries(mediaFolder());
    const std::filesystem::path index = storageRoot() / kIndexName;
    const std::optional<std::string> text = readWholeFile(index);
    if (!text) return;

    // Records are read one by one, so one bad record costs only itself. Anything that could
    // not be taken is kept aside before the next save replaces the file.
    bool setAside = false;
    std::vector<Asset> kept;
    try {
        const Json document = json::parse(*text);
        if (!document.is_array()) throw JsonDecodeError("The index is not a list of assets.");
        for (const Json& element : document) {
            Asset asset;
            try {
                asset = json::decode<Asset>(element);
            } catch (const JsonDecodeError&) {
                setAside = true;
                continue;
            }
            const std::optional<std::filesystem::path> url = makeAssetURL(asset);
            if (!url) {
                setAside = true;
                continue;
            }
            std::error_code error;
            // A record whose file is gone is left out without setting the index aside: the record
            // itself was read in full.
            if (std::filesystem::exists(*url, error)) kept.push_back(std::move(asset));
        }
    } catch (const JsonDecodeError&) {
        setAside = true;
    }
    // Each unreadable index is kept, beside those kept at earlier starts.
    if (setAside) copyFileAside(index, kSetAsideSuffix);

    // Nothing is saved here; the records left out above disappear from "library.json" only with
    // the next queued write.
    setAssets(std::move(kept));
    AssetFiles::shared().replace(*assets_);
}

void MediaLibrary::scheduleSave() {
    AssetFiles::shared().replace(*assets_);
    writeIndex();
}

// In-place edits of the list go through here; changing `*assets_` directly could alter records
// while a queued write encodes them. Ask again for each edit, since after `writeIndex` the list is
// shared once more.
std::vector<Asset>& MediaLibrary::ownAssets() {
    // Idle means the last write has let go of its list (under the writer's lock, so its reads
    // are over): the list is changed in place, else a write still reads it and gets to keep it.
    if (assets_.use_count() > 1 || !writer_.isIdle())
        assets_ = std::make_shared<std::vector<Asset>>(*assets_);
    return *assets_;
}

void MediaLibrary::writeIndex() {
    writer_.submit([snapshot = std::shared_ptr<const std::vector<Asset>>(assets_)] {
        try {
            const std::string bytes = makeEncoder().encode(*snapshot);
            writeFileAtomically(storageRoot() / kIndexName, bytes);
        } catch (const JsonEncodeError&) {
            // The file keeps its previous content.
        }
    });
}

void MediaLibrary::waitForPendingSaves() {
    writer_.waitUntilIdle();
}

// Puts new records before the existing ones in the order given: [a, b] added to [c] gives [a, b,
// c]. The map gets them before the signal, so observers can already look them up, and before they
// are moved out of `added`.
void MediaLibrary::insertAtFront(std::vector<Asset> added) {
    if (added.empty()) return;
    AssetFiles::shared().put(added);
    std::vector<Asset>& assets = ownAssets();
    assets.insert(assets.begin(), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    emit assetsChanged();
    writeIndex();
}

namespace {

std::mutex& importGateMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const MediaLibrary::ImportGate>& installedImportGate() {
    static std::shared_ptr<const MediaLibrary::ImportGate> gate;
    return gate;
}

// The files a model names, copied into its folder of files beside `target` at the same
// relative paths; what is not there becomes a note. Nothing is brought for a model that names
// nothing.
void copyModelCompanions(const std::filesystem::path& source, const std::filesystem::path& target,
                         std::vector<std::string>& notes) {
    const ModelReferences references = findModelReferences(source);
    const std::filesystem::path folder = makeModelCompanionFolder(target);
    const std::string model = source.filename().string();
    for (const std::filesystem::path& relative : references.files) {
        std::error_code error;
        std::filesystem::create_directories((folder / relative).parent_path(), error);
        if (error || !copyFileAtomically(source.parent_path() / relative, folder / relative))
            notes.push_back(model + ": couldn't copy " + relative.string() + ", so it was left out.");
    }
    for (const std::string& name : references.missing)
        notes.push_back(model + ": " + name + " isn't in the model's folder, so it was left out.");
}

void removeModelCompanions(const std::filesystem::path& modelFile) {
    std::error_code ignored;
    std::filesystem::remove_all(makeModelCompanionFolder(modelFile), ignored);
}

}  // namespace

void MediaLibrary::setImportGate(ImportGate gate) {
    std::lock_guard lock(importGateMutex());
    installedImportGate() = gate ? std::make_shared<const ImportGate>(std::move(gate)) : nullptr;
}

// Copies files into the media folder and returns their measured records without touching a
// library's list, which lets `importFilesOffMain` run it on a worker. Sources of unknown kind,
// with an unusable extension or that fail to copy are skipped, so the result can be shorter than
// `urls`.
std::vector<Asset> MediaLibrary::copyIntoMedia(const std::vector<std::filesystem::path>& urls,
                                               const AssetOrigin& origin) {
    std::shared_ptr<const ImportGate> gate;
    {
        // The lock covers just the copying of the pointer: the gate itself runs unlocked, so a
        // slow one does not hold up `setImportGate`, and this reference keeps it alive if another
        // is installed meanwhile.
        std::lock_guard lock(importGateMutex());
        gate = installedImportGate();
    }
    std::vector<Asset> added;
    std::vector<std::string> notes;
    for (const std::filesystem::path& source : urls) {
        if (gate) (*gate)(source);
        const std::optional<AssetKind> fileKind = kind(source);
        if (!fileKind) continue;
        std::string extension = lowercaseExtension(source);
        if (extension.empty()) {
            extension = *fileKind == AssetKind::image   ? "png"
                        : *fileKind == AssetKind::video ? "mov"
                                                        : "m4a";
        }
        const std::optional<std::string> safeExtension = sanitizeExtension(extension);
        if (!safeExtension) continue;

        const Uuid id = Uuid::random();
        Asset asset = makeRecord(id, *fileKind, displayName(source.stem().string(), *fileKind),
                                 *safeExtension, origin, {});
        const std::filesystem::path target = mediaFolder() / asset.fileName;
        std::vector<std::string> modelNotes;
        // The files a model names are copied before the model itself. If the model's own copy then
        // fails, its folder is removed again and its notes are dropped, so the user hears nothing
        // about parts of a model that was not taken.
        if (*fileKind == AssetKind::model) copyModelCompanions(source, target, modelNotes);
        if (!copyFileAtomically(source, target)) {
            removeModelCompanions(target);
            continue;
        }
        notes.insert(notes.end(), modelNotes.begin(), modelNotes.end());
        probe(asset, target);
        added.push_back(std::move(asset));
    }
    for (const std::string& note : notes) ImportNotes::shared().post(note);
    return added;
}

std::vector<Asset> MediaLibrary::importFiles(const std::vector<std::filesystem::path>& urls,
                                             const AssetOrigin& origin) {
    std::vector<Asset> added = copyIntoMedia(urls, origin);
    insertAtFront(added);
    return added;
}

Task<std::vector<Asset>> MediaLibrary::importFilesOffMain(QPointer<MediaLibrary> library,
                                                          std::vector<std::filesystem::path> urls,
                                                          AssetOrigin origin) {
    // Awaiters are named: GCC 12 destroys a temporary of a co_await expression twice.
    auto copying = onWorker([urls = std::move(urls), origin] { return copyIntoMedia(urls, origin); });
    std::vector<Asset> added = co_await copying;
    // The library may be destroyed during the wait; `library` is a QPointer and reads as null from
    // then on, so it has to be tested after the wait and not before.
    if (!library) {
        // The library went while the files were copied: their copies go too.
        for (const Asset& asset : added)
            if (const std::optional<std::filesystem::path> file = makeAssetURL(asset)) {
                std::error_code ignored;
                std::filesystem::remove(*file, ignored);
                if (asset.kind == AssetKind::model) removeModelCompanions(*file);
            }
        co_return std::vector<Asset>{};
    }
    library->insertAtFront(added);
    co_return added;
}

// Takes over an existing file. An ordinary file is moved and is gone from `url` afterwards, while
// a link, or a file that the rename cannot move (such as one on another file system), is copied
// and left where it was. An extension that cannot be used becomes "bin". None, with the list
// unchanged, when `url` leads to no regular file or the copy fails.
std::optional<Asset> MediaLibrary::adoptFile(const std::filesystem::path& url, AssetKind kind, std::string name,
                                             const AssetOrigin& origin,
                                             std::vector<std::string> tags) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(url, error)) return std::nullopt;
    const std::string extension = sanitizeExtension(lowercaseExtension(url)).value_or("bin");
    Asset asset =
        makeRecord(Uuid::random(), kind, std::move(name), extension, origin, std::move(tags));
    const std::filesystem::path target = mediaFolder() / asset.fileName;

    // A link is copied, so the library holds the file itself and not a pointer to it.
    bool moved = false;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(url, error))) {
        std::filesystem::rename(url, target, error);
        moved = !error;
    }
    if (!moved && !copyFileAtomically(url, target)) return std::nullopt;

    probe(asset, target);
    insertAtFront({asset});
    return asset;
}

std::optional<Asset> MediaLibrary::addData(std::string_view bytes, AssetKind kind, std::string name,
                                           std::string_view extension, const AssetOrigin& origin,
                                           std::vector<std::string> tags) {
    std::optional<Asset> asset =
        writeLibraryData(bytes, kind, std::move(name), extension, origin, std::move(tags));
    if (asset) insertAtFront({*asset});
    return asset;
}

// Writes the bytes as a new media file and returns the measured record, leaving the library's list
// alone. The asset is not listed until the caller passes it on, as `addData` does to
// `insertAtFront`. None when the extension is not plain or the write fails.
std::optional<Asset> writeLibraryData(std::string_view bytes, AssetKind kind, std::string name,
                                      std::string_view extension, const AssetOrigin& origin,
                                      std::vector<std::string> tags) {
    // The extension is the caller's, case and all; it only has to keep the name in the folder.
    if (!isPlainExtension(extension)) return std::nullopt;
    Asset asset = makeRecord(Uuid::random(), kind, std::move(name), std::string(extension), origin,
                             std::move(tags));
    const std::filesystem::path target = mediaFolder() / asset.fileName;
    if (!writeFileAtomically(target, bytes)) return std::nullopt;
    MediaLibrary::probe(asset, target);
    return asset;
}

// Lists the records in reverse, so the one written last comes first: [a, b] written for a library
// of [c] gives [b, a, c], where `insertAtFront` would give [a, b, c].
void addWrittenAssets(MediaLibrary& library, std::vector<Asset> written) {
    if (written.empty()) return;
    std::reverse(written.begin(), written.end());
    written.insert(written.end(), library.assets().begin(), library.assets().end());
    library.setAssets(std::move(written));
    library.scheduleSave();
}

// Starts a file whose bytes arrive in pieces: `begin` opens the writer, `append` adds to it, and
// `addIncomingFile` commits it and lists the asset. The identifier is chosen here because the
// target name needs it before a record exists. Null when the extension is not plain or the writer
// is not good.
std::unique_ptr<IncomingLibraryFile> IncomingLibraryFile::begin(std::string_view extension) {
    if (!isPlainExtension(extension)) return nullptr;
    const Uuid id = Uuid::random();
    auto file = std::make_unique<AtomicFileWriter>(mediaFolder() /
                                                   (id.toString() + "." + std::string(extension)));
    if (!file->isGood()) return nullptr;
    return std::make_unique<IncomingLibraryFile>(id, std::string(extension), std::move(file));
}

IncomingLibraryFile::IncomingLibraryFile(Uuid id, std::string extension,
                                         std::unique_ptr<AtomicFileWriter> file)
    : id_(std::move(id)), extension_(std::move(extension)), file_(std::move(file)) {}

IncomingLibraryFile::~IncomingLibraryFile() = default;

bool IncomingLibraryFile::append(const char* data, std::size_t size) {
    return file_->append(data, size);
}

std::optional<Asset> addIncomingFile(MediaLibrary& library, IncomingLibraryFile& incoming,
                                     AssetKind kind, std::string name, const AssetOrigin& origin,
                                     std::vector<std::string> tags) {
    Asset asset = makeRecord(incoming.id_, kind, std::move(name), incoming.extension_, origin,
                             std::move(tags));
    // The commit comes before the probe, which reads the file at its final path, and before the
    // listing; when it fails, the library stays unchanged.
    if (!incoming.file_->commit()) return std::nullopt;
    MediaLibrary::probe(asset, mediaFolder() / asset.fileName);
    addWrittenAssets(library, {asset});
    return asset;
}

// Judges by the extension alone, without opening the file. Models are tested first, so an
// extension that the file types also know still counts as a model. Sources that give none are not
// imported.
std::optional<AssetKind> MediaLibrary::kind(const std::filesystem::path& url) {
    const std::string extension = lowercaseExtension(url);
    if (isModelExtension(extension)) return AssetKind::model;
    const std::optional<FileType> type = fileTypeForExtension(extension);
    if (!type) return std::nullopt;
    if (type->conformsTo(FileConformance::image)) return AssetKind::image;
    if (type->conformsTo(FileConformance::svgImage)) return AssetKind::image;
    if (type->conformsTo(FileConformance::movie)) return AssetKind::video;
    if (type->conformsTo(FileConformance::video)) return AssetKind::video;
    if (type->conformsTo(FileConformance::audio)) return AssetKind::audio;
    return std::nullopt;
}

// Chooses the shown name, keeping the file's own unless it looks machine-made.
// "IMG_20240115_123456" stays, since I, M and G are not hexadecimal letters. "0123456789abcdef"
// becomes "Image" for a picture: its letters are all hexadecimal, and it has 16 characters and 10
// digits. "deadbeefcafebabe" stays, having fewer than four digits.
std::string MediaLibrary::displayName(std::string_view baseName, AssetKind kind) {
    // File names are bytes; what is not UTF-8 becomes U+FFFD so the index can always be written.
    const QString text =
        QString::fromUtf8(baseName.data(), static_cast<qsizetype>(baseName.size()));
    const std::string base = text.toStdString();

    // Characters as a reader sees them: a letter with its accents, an emoji sequence, a digit
    // with a keycap are one each, and each is judged by its first code point.
    std::size_t length = 0, letters = 0, hexLetters = 0, numerics = 0, run = 0, longestRun = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // `toNextBoundary` gives -1 past the end, which ends the loop; an empty text never enters it,
    // so `scalars` has a first element.
    for (qsizetype start = 0, end = graphemes.toNextBoundary(); end > start;
         start = end, end = graphemes.toNextBoundary()) {
        const QList<uint> scalars = QStringView(text).mid(start, end - start).toUcs4();
        const char32_t c = scalars.front();
        ++length;
        if (QChar::isLetter(c)) {
            ++letters;
            if (scalars.size() == 1 && isAsciiHexLetter(c)) ++hexLetters;
        }
        if (QChar::isNumber(c)) {
            ++numerics;
            longestRun = std::max(longestRun, ++run);
        } else {
            run = 0;
        }
    }
    const bool machineLike =
        (letters > 0 && hexLetters == letters) || (letters == 0 && longestRun > 8);

    if (Uuid::parse(base)) return genericName(kind);
    if (machineLike && length > 15) return numerics < 4 && !base.empty() ? base : genericName(kind);
    return base.empty() ? genericName(kind) : base;
}

// Fills the measured fields from the file at `url`. It reports no failure: what cannot be read
// keeps its earlier value or gets a plain default, so a file that cannot be measured is still
// listed. Models get only their file size.
void MediaLibrary::probe(Asset& asset, const std::filesystem::path& url) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(url, error);
    asset.fileSize = error ? 0 : static_cast<std::int64_t>(size);

    switch (asset.kind) {
        case AssetKind::image: {
            if (const std::optional<ImageProperties> properties = readImageProperties(url)) {
                asset.pixelWidth = properties->orientedWidth();
                asset.pixelHeight = properties->orientedHeight();
                asset.hasAlpha = properties->hasAlpha;
                break;
            }
            // Tried only when the properties cannot be read; the size recorded is then that of the
            // decoded picture, and transparency is assumed, not checked.
            const QImage image = readImageScaled(url, 2048);
            if (!image.isNull()) {
                asset.pixelWidth = image.width();
                asset.pixelHeight = image.height();
                asset.hasAlpha = true;
            }
            break;
        }
        case AssetKind::video:
        case AssetKind::audio: {
            const std::optional<MediaProbe> media = probeMediaFile(url);
            if (!media) {
                asset.hasAudio = false;
                break;
            }
            // A missing, infinite or NaN duration is recorded as 0, so the index is not handed a
            // number that JSON cannot hold.
            asset.duration =
                media->duration && std::isfinite(*media->duration) ? *media->duration : 0;
            if (media->video) {
                asset.pixelWidth = media->video->width;
                asset.pixelHeight = media->video->height;
            }
            asset.hasAudio = media->hasAudio;
            break;
        }
        case AssetKind::model:
            break;
    }
}

// The frame rate as a whole number from 12 to 120, or none without a video track, without a rate,
// or for a rate below 1 or not finite. So 29.97 gives 30, 5 gives 12 and 240 gives 120. The finite
// test must come before the conversion, as turning NaN into an `int` is undefined.
std::optional<int> MediaLibrary::probeFrameRate(const std::filesystem::path& url) {
    const std::optional<MediaProbe> media = probeMediaFile(url);
    if (!media || !media->video || !media->video->nominalFrameRate) return std::nullopt;
    const double rate = *media->video->nominalFrameRate;
    if (!std::isfinite(rate) || rate < 1) return std::nullopt;
    return static_cast<int>(std::clamp(std::round(rate), 12.0, 120.0));
}

PELMORA_DEFINE_HASH(PendingGeneration, id, kind, prompt, model, progress, status, failed)

}  // namespace pelmora

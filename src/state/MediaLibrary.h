#pragma once
// The data folder and the user's media library.
//
// The data folder holds "library.json" (the index), "Media" (one file per asset, named
// "<UUID>.<extension>"), "Projects" and "Cache". MediaLibrary is the observable list of assets,
// newest first, with the AI generations still under way; it keeps AssetFiles equal to the list
// and writes the index in the background after every change. Main thread only, except for the
// static helpers, which any thread may call.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "model/Asset.h"
#include "model/Uuid.h"
#include "platform/core/SerialWriter.h"
#include "platform/core/Task.h"

namespace pelmora {

class JsonDecoder;  // storage/JsonCoders.h
class JsonEncoder;

// An AI generation that has started and has not produced its asset yet; kept in memory only.
struct PendingGeneration {
    Uuid id;
    AssetKind kind = AssetKind::image;
    std::string prompt;
    std::string model;
    double progress = 0;
    std::string status;
    bool failed = false;

    bool operator==(const PendingGeneration&) const = default;
};
PELMORA_HASH(PendingGeneration)

class MediaLibrary : public QObject {
    Q_OBJECT

public:
    // Makes the data folders and loads the index, synchronously.
    explicit MediaLibrary(QObject* parent = nullptr);
    // Waits for the index writes already started, so the last change reaches the disk.
    ~MediaLibrary() override;

    // --- The data folder -----------------------------------------------------------------

    // PELMORA_HOME when set and not empty (a relative path taken against the current
    // directory), else "Pelmora" in the user's data folder. Fixed at first use for the rest of
    // the process, also when several threads ask at once.
    static const std::filesystem::path& storageRoot();
    // Creates the root, "Media", "Projects" and "Cache", in this order, with missing parents.
    // Failures are ignored.
    static void ensureFolders();
    // "Media" under the root, then the asset's file name; none when the file name is not a
    // plain name (it would point outside the media folder). The file need not exist.
    static std::optional<std::filesystem::path> makeAssetURL(const Asset& asset);
    // "Pelmora" in the user's movies folder; not created here.
    static std::filesystem::path makeExportFolderURL();
    static JsonEncoder makeEncoder();
    static JsonDecoder makeDecoder();

    // --- The library ---------------------------------------------------------------------

    const std::vector<Asset>& assets() const { return *assets_; }
    // Stores the list; observers hear of it only when it differs from the current one.
    void setAssets(std::vector<Asset> assets);
    const std::vector<PendingGeneration>& pending() const { return pending_; }
    void setPending(std::vector<PendingGeneration> pending);

    // The assets shown to the user: all but masks ("cutout-mask", "maskBrush") and the pictures
    // of painting strokes (brush, eraser, heal, clone, tone, focus, liquify, gradient).
    std::vector<Asset> listVisibleAssets() const;
    std::optional<Asset> findAsset(const Uuid& id) const;
    // Replaces the first asset with the same identifier and saves; does nothing when there is
    // none, or when the new record's file name is not a plain name.
    void updateAsset(const Asset& asset);
    // Moves the assets' files to the Trash and drops their cached transcripts and sound
    // profiles. An asset leaves the list only when its file really left the media folder (or
    // was gone already), so a failed move loses nothing. Unknown identifiers are ignored.
    // Returns the identifiers removed from the list.
    std::vector<Uuid> trashAssets(const std::set<Uuid>& ids);
    // Deletes the assets' files for good (not to the Trash): for pictures the application made
    // for itself and no longer needs. As with trashAssets, an asset leaves the list only when
    // its file is gone; returns the identifiers removed.
    std::vector<Uuid> deleteAssets(const std::set<Uuid>& ids);
    // Refreshes AssetFiles at once and writes the index in the background, on one writer: an
    // index still waiting behind the write under way is replaced by the newer one, so a burst
    // of changes costs two writes and the last change made is the one left on disk. The
    // writer reads the list itself (no copy on the main thread); the next change copies it
    // only while a write still reads it.
    void scheduleSave();
    // Blocks until every index write asked for so far has finished.
    void waitForPendingSaves();

    // --- Bringing files in ---------------------------------------------------------------

    // Copies each file of a supported kind into the media folder and adds it, probed, at the
    // front of the library in the given order. Files of no kind, with an unusable extension or
    // that cannot be copied are left out of the result.
    std::vector<Asset> importFiles(const std::vector<std::filesystem::path>& urls,
                                   const AssetOrigin& origin);
    // The same, with the copying and probing on the worker pool so the window keeps answering
    // while a large file comes in; the records are added on the main thread when it is done.
    // Nothing is added (and the copies are removed) when the library is gone by then.
    static Task<std::vector<Asset>> importFilesOffMain(QPointer<MediaLibrary> library,
                                                       std::vector<std::filesystem::path> urls,
                                                       AssetOrigin origin);
    // Moves a finished file into the media folder (copies it when it cannot be moved) and adds
    // it at the front. None when the file cannot be taken; the library is then unchanged.
    std::optional<Asset> adoptFile(const std::filesystem::path& url, AssetKind kind,
                                   std::string name, const AssetOrigin& origin,
                                   std::vector<std::string> tags);
    // Writes bytes as a new media file with the given extension, kept exactly as passed
    // ("PNG", "tar.gz"), and adds it at the front. None for an extension that would not keep
    // the file a plain name in the media folder (empty, a leading dot, "..", a separator or a
    // control character) or when the file cannot be written.
    std::optional<Asset> addData(std::string_view bytes, AssetKind kind, std::string name,
                                 std::string_view extension, const AssetOrigin& origin,
                                 std::vector<std::string> tags);

    // The kind of a file by its extension: a 3D model extension, then image, SVG image, movie,
    // video and audio types in this order. None for a file of no supported kind.
    static std::optional<AssetKind> kind(const std::filesystem::path& url);
    // The name to show for a file's base name: a name a person gave is kept, one that looks
    // made by a machine (a hash, a long time stamp, a UUID) or an empty one becomes the kind's
    // generic name ("Image", "Video", "Sound", "3D model").
    static std::string displayName(std::string_view baseName, AssetKind kind);
    // Fills in the measured fields of `asset` from its file: file size; for images the upright
    // pixel size and alpha; for videos and sounds duration, picture size and sound. A value
    // that cannot be measured keeps what it was. Any thread.
    static void probe(Asset& asset, const std::filesystem::path& url);
    // The first video track's nominal frame rate rounded to a whole number and clamped to
    // 12...120; none for files without video or without a usable rate. Any thread.
    static std::optional<int> probeFrameRate(const std::filesystem::path& url);
    // Runs on the copying thread before each file is copied and probed (what holds an import
    // in a test, or tells where it ran); none by default.
    using ImportGate = std::function<void(const std::filesystem::path& source)>;
    static void setImportGate(ImportGate gate);

signals:
    void assetsChanged();
    void pendingChanged();

private:
    // Copies and probes the files into the media folder; the list is not touched. Any thread.
    static std::vector<Asset> copyIntoMedia(const std::vector<std::filesystem::path>& urls,
                                            const AssetOrigin& origin);
    void load();
    // The new records, already probed, go in front of the list in one change.
    void insertAtFront(std::vector<Asset> added);
    // The list, to change in place: copied first when the index writer still reads it.
    std::vector<Asset>& ownAssets();
    // Hands the list as it is now to the index writer.
    void writeIndex();

    std::shared_ptr<std::vector<Asset>> assets_ = std::make_shared<std::vector<Asset>>();
    std::vector<PendingGeneration> pending_;
    SerialWriter writer_;
};

}  // namespace pelmora

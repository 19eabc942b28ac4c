#pragma once
// The factory's series and its three runs. The engine owns the list of series (newest first),
// rewrites `factory.json` after every change, and runs: the render run (one movie per hook into
// "Factory/<series>" of the export folder), the upload run (each rendered movie to YouTube with
// its publication time) and the statistics run (view counts and privacy states read back).
// Main thread only; a run suspends while an export or a request works, and writes each item's
// progress back through `updateBatch`, found by index and item id.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "factory/FactoryBatch.h"
#include "platform/calendar/LocalCalendar.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Task.h"

namespace pelmora {

class AppModel;
class YouTubeAuth;

class FactoryEngine : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view scheduledMessage = "Videos scheduled on YouTube";
    // The suffix of an undecodable store moved aside before the next save.
    static constexpr std::string_view unreadableSuffix = ".unreadable";

    // `storeURL`: the file of the list (read here); `exportFolder`: where "Factory" is made.
    FactoryEngine(AppModel& app, YouTubeAuth& youtube, std::filesystem::path storeURL,
                  std::filesystem::path exportFolder, LocalCalendar calendar = LocalCalendar(),
                  QObject* parent = nullptr);
    ~FactoryEngine() override;

    // The engine of the application, on its model and YouTube connection; made on first use.
    static FactoryEngine& shared();
    // "factory.json" in the data folder.
    static std::filesystem::path makeStoreURL();

    const std::vector<FactoryBatch>& batches() const { return batches_; }
    bool isRendering() const { return isRendering_; }
    bool isUploading() const { return isUploading_; }
    const std::string& status() const { return status_; }
    const LocalCalendar& calendar() const { return calendar_; }

    // --- The list ---
    void save();
    FactoryBatch addBatch();
    // Replaces the series with the same id in place, else puts it first; saves.
    void upsertBatch(const FactoryBatch& batch);
    // Removes every series with the id and saves (also when none matched). Movies stay.
    void deleteBatch(const Uuid& id);
    // Applies `change` to the first series with the id and saves; nothing when none has it.
    void updateBatch(const Uuid& id, const std::function<void(FactoryBatch&)>& change);
    void applyStats(const Uuid& id, const std::map<std::string, FactoryVideoStatus>& statuses);

    // --- The runs (a second start of a run of the same kind while one works is ignored) ---
    Task<void> render(Uuid seriesID);
    Task<void> uploadAndSchedule(Uuid seriesID);
    Task<void> refreshStats(Uuid seriesID);
    // Stop the run at once: the item under way returns to its earlier state, no file is left
    // half-written, and no toast is shown. Harmless when no run works.
    void cancelRender();
    void cancelUpload();

    // --- Where movies go ---
    // The series' folder name: its name with "/" as "-" ("", "." and ".." as "Series"), and
    // " (" and the first 8 characters of its id ")" when another stored series has that name.
    std::string makeFolderName(const FactoryBatch& batch) const;
    std::filesystem::path makeOutputFolder(const FactoryBatch& batch) const;
    // The "Factory" folder as the toast names it: under the home folder without it
    // ("Videos/Pelmora/Factory"), elsewhere in full.
    std::string describeFactoryFolder() const;
    // The item list for the series' hooks: one pending item per hook, keeping the YouTube id
    // and upload state of an earlier item of the same hook, so nothing is uploaded twice.
    static std::vector<FactoryItem> rebuildItems(const FactoryBatch& batch);
    // The tags text split at commas, each trimmed of blanks, empty ones dropped.
    static std::vector<std::string> splitTags(std::string_view text);

signals:
    void batchesChanged();
    void isRenderingChanged();
    void isUploadingChanged();
    void statusChanged();

private:
    void load();
    std::optional<FactoryBatch> findBatch(const Uuid& id) const;
    void setIsRendering(bool value);
    void setIsUploading(bool value);
    void setStatus(std::string value);

    AppModel& app_;
    YouTubeAuth& youtube_;
    std::filesystem::path storeURL_;
    std::filesystem::path exportFolder_;
    LocalCalendar calendar_;
    std::vector<FactoryBatch> batches_;
    bool isRendering_ = false;
    bool isUploading_ = false;
    std::string status_;
    // The runs under way can be stopped through these (quitting stops them too).
    CancelToken renderCancel_;
    CancelToken uploadCancel_;
};

}  // namespace pelmora

#pragma once
// The saved projects: one "Projects/<UUID>.json" file per project in the data folder, with an
// optional "Projects/<UUID>.jpg" thumbnail, and the list of their summaries, newest first,
// for the screens that show saved projects. Main thread only. Files are read and written by
// the calling operation, except the open project's saves and thumbnails: those are encoded
// and written by one serial writer per project off the main thread, and their outcome comes
// back to the main thread by a queued call, where the list and the counter change.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Date.h"
#include "model/Geometry.h"
#include "model/JsonRecord.h"
#include "model/Project.h"
#include "model/Uuid.h"
#include "model/Workspace.h"
#include "platform/core/SerialWriter.h"

#include <QImage>
#include <QObject>

namespace pelmora {

// What the lists of saved projects show of a project.
struct ProjectSummary {
    Uuid id;
    std::string name;
    std::string formatName;
    Size size;
    Workspace workspace = Workspace::design;  // a 3D scene project is listed as a montage
    Date updatedAt;
    double duration = 0;  // seconds: the timeline's length

    static ProjectSummary makeFromProject(const Project& project);

    bool operator==(const ProjectSummary&) const = default;
};
PELMORA_RECORD(ProjectSummary)

class ProjectStore : public QObject {
    Q_OBJECT

public:
    // What a background save left on disk, told on the main thread.
    struct SaveOutcome {
        bool written = false;
        // The project as it was written, `updatedAt` the time of the write.
        Project project;
    };
    using SaveDone = std::function<void(const SaveOutcome&)>;
    using Clock = std::chrono::steady_clock;

    // How long closing, switching, quitting and the resized copy wait for a pending write.
    static constexpr Clock::duration pendingSaveLimit = std::chrono::seconds(10);

    // Makes the data folders and reads every project file once.
    explicit ProjectStore(QObject* parent = nullptr);
    // Waits for the writes under way; their outcomes are no longer told.
    ~ProjectStore() override;

    const std::vector<ProjectSummary>& getSummaries() const { return summaries_; }
    // Counts the thumbnails written in this process; views reload thumbnails when it changes.
    std::int64_t getThumbnailRevision() const { return thumbnailRevision_; }
    // Each stores the value; observers hear of it only when it differs from the current one.
    void setSummaries(std::vector<ProjectSummary> summaries);
    void setThumbnailRevision(std::int64_t revision);

    // Rebuilds the summaries from the project files, newest first (files with equal times in
    // listing order). Only "<UUID>.json" files holding the project of that very UUID count.
    void reload();
    // The project of "Projects/<id>.json"; none when the file cannot be read or decoded, or
    // holds another project. A background write of it under way is waited for first.
    std::optional<Project> load(const Uuid& id) const;
    // The same read without the wait, for any thread: a write under way is not waited for.
    static std::optional<Project> readProjectFile(const Uuid& id);
    // Writes the project with `updatedAt` set to now (the caller's value is not changed) and,
    // given a picture, its thumbnail; then its summary goes to the front of the list. False
    // when the project could not be encoded or written: the file and the list then stay as
    // they were.
    // Waits first for a background write of the same project, so the two land in order.
    bool save(const Project& project, const std::optional<QImage>& picture = std::nullopt);

    // Saves as `save` does without a picture, but encodes and writes off the main thread, on
    // the project's own writer: after the write running now, in place of a snapshot still
    // waiting (whose `done` is then never called: the newer write carries its state). Back on
    // the main thread the summaries change as `save` changes them, then `done` is called.
    void saveInBackground(const Project& project, SaveDone done = {});
    // Whether a background write of the project is running or waiting.
    bool hasPendingSave(const Uuid& id) const;
    // Waits for the project's background write, at most the pending-save limit, and tells
    // the outcomes that have come in. False when the limit passed first.
    bool finishPendingSave(const Uuid& id);
    void setPendingSaveLimit(Clock::duration limit) { pendingLimit_ = limit; }
    // Renders the thumbnail with `render` and writes it, off the main thread, on the project's
    // own thumbnail writer (a newer picture waiting replaces an older one). The counter grows
    // on the main thread as `setThumbnail` makes it grow; no picture changes nothing.
    void setThumbnailInBackground(const Uuid& id, std::function<std::optional<QImage>()> render);
    // Runs on the writer's thread before each background project write (what holds a write
    // in a test, or times it).
    void setWriteGate(std::function<void(const Uuid&)> gate);
    // Writes only the thumbnail (JPEG at quality 0.8, at the picture's own size) and counts it.
    // A missing or unencodable picture changes nothing.
    void setThumbnail(const Uuid& id, const std::optional<QImage>& picture);
    // Loads, renames (the text unchanged, empty too) and saves without a picture. False when
    // there is no such project or the save failed.
    bool rename(const Uuid& id, const std::string& name);
    // Saves a copy under a new identifier, named "<name> (copy)", created now, with the
    // source's thumbnail. False when there is no such project or the save failed.
    bool duplicate(const Uuid& id);
    // Moves the project file and its thumbnail to the Trash. The summary leaves the list only
    // when the project file has really left its place (or was gone already); returns whether
    // it did.
    bool moveToTrash(const Uuid& id);

    // Keeps a project that could not be saved in its place: written atomically, as it is (its
    // `updatedAt` unchanged), to "Recovered/<name> <local time>.json" under the data folder,
    // with " 2", " 3", ... added when that name is taken. The file decodes as a project file
    // does. The written file, or none when it could not be written either.
    std::optional<std::filesystem::path> writeRecoveryCopy(const Project& project) const;
    // "Recovered" under the data folder.
    static std::filesystem::path makeRecoveryFolderURL();

    // "Projects/<UUID>.json" and "Projects/<UUID>.jpg" under the data folder.
    static std::filesystem::path makeProjectURL(const Uuid& id);
    static std::filesystem::path makeThumbnailURL(const Uuid& id);
    // "Projects/<UUID>" followed by `extension` (with its dot).
    static std::filesystem::path makeFileURL(const Uuid& id, std::string_view extension);

signals:
    void summariesChanged();
    void thumbnailRevisionChanged();

private:
    struct Outcomes;

    // Encodes and writes a thumbnail; true when JPEG data came out (whether or not the write
    // then succeeded), which is what the revision counts. Any thread.
    static bool writeThumbnail(const Uuid& id, const QImage& picture);
    // Encodes `saved` and writes its file; false when either failed. Any thread.
    static bool writeProject(const Project& saved);
    // Waits for the project's background write, at most the pending-save limit.
    bool waitForWriter(const Uuid& id) const;
    // The saved project's summary goes to the front of the list.
    void putFirst(const Project& saved);
    SerialWriter& writerOf(std::map<Uuid, std::unique_ptr<SerialWriter>>& writers, const Uuid& id);

    std::vector<ProjectSummary> summaries_;
    std::int64_t thumbnailRevision_ = 0;
    Clock::duration pendingLimit_ = pendingSaveLimit;
    std::shared_ptr<Outcomes> outcomes_;
    std::map<Uuid, std::unique_ptr<SerialWriter>> projectWriters_;
    std::map<Uuid, std::unique_ptr<SerialWriter>> thumbnailWriters_;
};

}  // namespace pelmora

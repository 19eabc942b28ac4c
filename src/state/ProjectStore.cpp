/*
 * Keeps each project as a JSON file, with a JPEG beside it when it has a picture, and mirrors the
 * set in a list of summaries. A direct save writes on the calling thread; a background save hands
 * a copy to that project's writer, which posts a closure to the shared outcome queue. The main
 * thread drains that queue, and both paths end by moving the summary to the front. The queue is
 * held by shared pointer, so calls still queued after the store is gone find no store and do
 * nothing.
 */
#include "state/ProjectStore.h"
#include "model/Json.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>

#include <QFile>

#include "platform/core/AtomicFile.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Trash.h"
#include "platform/imaging/ImageFiles.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

constexpr double kThumbnailQuality = 0.8;

fs::path projectsFolder() {
    return MediaLibrary::storageRoot() / "Projects";
}

// Examines the path itself and does not follow a link, so a dangling symbolic link still counts as
// a taken name.
bool isPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The project's name as a plain file name: separators and control characters become '-',
// no leading dot or blank (no hidden file), at most 120 bytes cut at a character boundary.
std::string recoveryBaseName(const std::string& name) {
    std::string base;
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test
        // below 0x20; the cast keeps accented letters from turning into dashes.
        const auto byte = static_cast<unsigned char>(c);
        base += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) ? '-' : c;
    }
    // "../plan" has become "..-plan" by now and leaves here as "-plan"; a name of only dots and
    // blanks leaves nothing and ends as "Untitled".
    const std::size_t first = base.find_first_not_of(". ");
    base = first == std::string::npos ? std::string() : base.substr(first);
    constexpr std::size_t kLongest = 120;
    if (base.size() > kLongest) {
        // The byte at the cut is the first one dropped. If it continues a UTF-8 character, the cut
        // moves back to that character's first byte: with a three-byte character at 118 to 120, it
        // goes from 120 to 118.
        std::size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return base.empty() ? std::string("Untitled") : base;
}

// Writes 14:07:09 as 14.07.09, which keeps colons out of the file name. A four-digit year gives 19
// characters, well within the buffer.
std::string localTimeText(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return text;
}

// Folds an unreadable file and an undecodable one into the same empty result. It does not compare
// the identifier inside with the file name; callers do that.
std::optional<Project> readProject(const fs::path& file) {
    const std::optional<std::string> text = readWholeFile(file);
    if (!text) return std::nullopt;
    try {
        return MediaLibrary::makeDecoder().decode<Project>(*text);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

}  // namespace

ProjectSummary ProjectSummary::makeFromProject(const Project& project) {
    ProjectSummary summary;
    summary.id = project.id;
    summary.name = project.name;
    summary.formatName = project.format.name;
    summary.size = project.format.size;
    // Only the summary is mapped; the project keeps its own workspace value.
    summary.workspace =
        project.workspace == Workspace::scene3D ? Workspace::montage : project.workspace;
    summary.updatedAt = project.updatedAt;
    summary.duration = project.timeline.computeDuration();
    return summary;
}

// What background writes finished with, in the order they finished, until the main thread
// applies them to the store (at its next turn, or at once when it waits for a write).
struct ProjectStore::Outcomes : std::enable_shared_from_this<Outcomes> {
    // Guards the queue and the gate, which writer threads also touch. The store pointer is outside
    // it and relies on staying on the main thread.
    std::mutex mutex;
    std::deque<std::function<void(ProjectStore&)>> finished;
    std::function<void(const Uuid&)> gate;
    // Main thread only; none once the store is gone.
    ProjectStore* store = nullptr;

    // Any thread.
    void post(std::function<void(ProjectStore&)> apply) {
        {
            std::lock_guard lock(mutex);
            finished.push_back(std::move(apply));
        }
        // The captured pointer keeps this object alive until the call runs. If an earlier delivery
        // already emptied the queue, the call simply finds nothing.
        runOnMain([self = shared_from_this()] { self->deliver(); });
    }
    // Main thread. One at a time, so an outcome applied from inside another keeps the order.
    void deliver() {
        // Tested again after each outcome, since the store pointer may have been cleared
        // meanwhile.
        while (store) {
            std::function<void(ProjectStore&)> apply;
            {
                std::lock_guard lock(mutex);
                if (finished.empty()) return;
                // Taken out of the queue before it runs, so a nested delivery goes on with the
                // next one: with A and B queued, a callback of A that waits for a save applies B,
                // and the outer loop then finds the queue empty.
                apply = std::move(finished.front());
                finished.pop_front();
            }
            // Runs with the mutex released. The callback may start or finish a save, which can
            // lock the same mutex again.
            apply(*store);
        }
    }
    // Returns a copy, so the gate runs outside the lock and may block its writer without holding
    // up other threads that post.
    std::function<void(const Uuid&)> currentGate() {
        std::lock_guard lock(mutex);
        return gate;
    }
};

ProjectStore::ProjectStore(QObject* parent)
    : QObject(parent), outcomes_(std::make_shared<Outcomes>()) {
    outcomes_->store = this;
    MediaLibrary::ensureFolders();
    reload();
}

// Waits for every writer before clearing the store pointer, without passing the pending-save
// limit. Outcomes still queued are then dropped, so their callbacks do not run.
ProjectStore::~ProjectStore() {
    for (auto* writers : {&projectWriters_, &thumbnailWriters_})
        for (auto& [id, writer] : *writers) writer->waitUntilIdle();
    outcomes_->store = nullptr;
}

void ProjectStore::setSummaries(std::vector<ProjectSummary> summaries) {
    if (summaries == summaries_) return;
    summaries_ = std::move(summaries);
    emit summariesChanged();
}

void ProjectStore::setThumbnailRevision(std::int64_t revision) {
    if (revision == thumbnailRevision_) return;
    thumbnailRevision_ = revision;
    emit thumbnailRevisionChanged();
}

fs::path ProjectStore::makeFileURL(const Uuid& id, std::string_view extension) {
    return projectsFolder() / (id.toString() + std::string(extension));
}

fs::path ProjectStore::makeProjectURL(const Uuid& id) {
    return makeFileURL(id, ".json");
}

fs::path ProjectStore::makeThumbnailURL(const Uuid& id) {
    return makeFileURL(id, ".jpg");
}

void ProjectStore::reload() {
    removeStaleTemporaries(projectsFolder());
    std::vector<ProjectSummary> summaries;
    std::error_code error;
    // The error code form makes a missing folder yield an empty list instead of an exception.
    fs::directory_iterator entries(projectsFolder(), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& file = entries->path();
        if (file.extension() != ".json") continue;
        // Decodes the whole project although only its summary is kept, so the cost of a reload
        // grows with the size of the projects.
        const std::optional<Project> project = readProject(file);
        // A file counts only under its own project's name: otherwise loading or trashing
        // that project would reach another file.
        if (!project || file.stem().string() != project->id.toString()) continue;
        summaries.push_back(ProjectSummary::makeFromProject(*project));
    }
    std::stable_sort(
        summaries.begin(), summaries.end(),
        [](const ProjectSummary& a, const ProjectSummary& b) { return a.updatedAt > b.updatedAt; });
    setSummaries(std::move(summaries));
}

// Does not apply outcomes, so the list can lag behind the project returned here. If the limit
// passes first, the read still goes ahead with what is on disk.
std::optional<Project> ProjectStore::load(const Uuid& id) const {
    // A background write of the project under way is read once it has landed.
    waitForWriter(id);
    return readProjectFile(id);
}

std::optional<Project> ProjectStore::readProjectFile(const Uuid& id) {
    std::optional<Project> project = readProject(makeProjectURL(id));
    // Writing takes its path from the identifier inside the project, so saving a mismatched one
    // would land on another project's file.
    if (project && project->id != id) return std::nullopt;
    return project;
}

bool ProjectStore::writeProject(const Project& saved) {
    std::string bytes;
    try {
        // Encoded in full before the disk is touched, so a value that cannot be encoded leaves the
        // existing file alone.
        bytes = MediaLibrary::makeEncoder().encode(saved);
    } catch (const JsonEncodeError&) {
        return false;
    }
    // The result can be ignored because a folder that could not be made shows up as a failed write
    // below.
    std::error_code ignored;
    fs::create_directories(projectsFolder(), ignored);
    return writeFileAtomically(makeProjectURL(saved.id), bytes);
}

// Saving C in the list A, B, C gives C, A, B; a project not yet listed is just added. Editing a
// copy lets the setter compare old and new and signal once.
void ProjectStore::putFirst(const Project& saved) {
    std::vector<ProjectSummary> summaries = summaries_;
    std::erase_if(summaries, [&](const ProjectSummary& s) { return s.id == saved.id; });
    summaries.insert(summaries.begin(), ProjectSummary::makeFromProject(saved));
    setSummaries(std::move(summaries));
}

bool ProjectStore::save(const Project& project, const std::optional<QImage>& picture) {
    // A background write of this project still under way must not land after this one.
    finishPendingSave(project.id);
    Project saved = project;
    saved.updatedAt = Date::now();
    if (!writeProject(saved)) return false;

    // Reached only once the project file is written, so a failed save leaves the thumbnail and its
    // counter untouched too.
    if (picture && writeThumbnail(saved.id, *picture)) {
        setThumbnailRevision(thumbnailRevision_ + 1);
    }
    putFirst(saved);
    return true;
}

SerialWriter& ProjectStore::writerOf(std::map<Uuid, std::unique_ptr<SerialWriter>>& writers,
                                     const Uuid& id) {
    // The lookup inserts an empty pointer for a new identifier, filled on first use. The writer
    // then stays in the map, so later saves of the project queue on the same one.
    std::unique_ptr<SerialWriter>& writer = writers[id];
    if (!writer) writer = std::make_unique<SerialWriter>();
    return *writer;
}

void ProjectStore::saveInBackground(const Project& project, SaveDone done) {
    // The copy shares the project's pages, layers and clips: handing it over costs nothing,
    // and the editor's next change copies only what it touches.
    writerOf(projectWriters_, project.id)
        .submit([outcomes = outcomes_, saved = project, done = std::move(done)]() mutable {
            if (const auto gate = outcomes->currentGate()) gate(saved.id);
            // Read on the writer's thread just before encoding, so time spent waiting in line or
            // in the gate is included.
            saved.updatedAt = Date::now();
            const bool written = writeProject(saved);
            outcomes->post(
                [written, saved = std::move(saved), done = std::move(done)](ProjectStore& store) {
                    // A failed write leaves the list as it was, but the callback still runs and
                    // learns of the failure.
                    if (written) store.putFirst(saved);
                    if (done) done(SaveOutcome{written, saved});
                });
        });
}

// False speaks of the writer only: the outcome may still be queued, with the list unchanged and
// the callback not yet called.
bool ProjectStore::hasPendingSave(const Uuid& id) const {
    const auto found = projectWriters_.find(id);
    return found != projectWriters_.end() && !found->second->isIdle();
}

bool ProjectStore::waitForWriter(const Uuid& id) const {
    const auto found = projectWriters_.find(id);
    // A project never saved in the background has no writer and counts as finished.
    return found == projectWriters_.end() || found->second->waitUntilIdle(pendingLimit_);
}

bool ProjectStore::finishPendingSave(const Uuid& id) {
    const bool finished = waitForWriter(id);
    // The queue is shared, so outcomes of other projects are applied here too, and their callbacks
    // run inside this call, even when the wait timed out.
    outcomes_->deliver();
    return finished;
}

void ProjectStore::setThumbnailInBackground(const Uuid& id,
                                            std::function<std::optional<QImage>()> render) {
    writerOf(thumbnailWriters_, id).submit([outcomes = outcomes_, id, render = std::move(render)] {
        // Runs on the writer's thread, so whatever the function captured must be usable there. An
        // empty function counts as no picture.
        const std::optional<QImage> picture = render ? render() : std::nullopt;
        if (!picture || !writeThumbnail(id, *picture)) return;
        outcomes->post(
            [](ProjectStore& store) { store.setThumbnailRevision(store.thumbnailRevision_ + 1); });
    });
}

void ProjectStore::setWriteGate(std::function<void(const Uuid&)> gate) {
    std::lock_guard lock(outcomes_->mutex);
    // A write that already fetched the former gate goes on with its copy; the next write takes the
    // new one.
    outcomes_->gate = std::move(gate);
}

fs::path ProjectStore::makeRecoveryFolderURL() {
    return MediaLibrary::storageRoot() / "Recovered";
}

std::optional<fs::path> ProjectStore::writeRecoveryCopy(const Project& project) const {
    std::string bytes;
    try {
        bytes = MediaLibrary::makeEncoder().encode(project);
    } catch (const JsonEncodeError&) {
        return std::nullopt;
    }
    const fs::path folder = makeRecoveryFolderURL();
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string stem =
        recoveryBaseName(project.name) + " " + localTimeText(std::time(nullptr));
    // The first try has no number, the second ends in " 2", and after 999 taken names it gives up.
    for (int n = 1; n < 1000; ++n) {
        const fs::path file = folder / (stem + (n == 1 ? "" : " " + std::to_string(n)) + ".json");
        // Checked before writing, because an atomic write to a taken name would replace the
        // earlier copy.
        if (isPresent(file)) continue;
        if (!writeFileAtomically(file, bytes)) return std::nullopt;
        return file;
    }
    return std::nullopt;
}

void ProjectStore::setThumbnail(const Uuid& id, const std::optional<QImage>& picture) {
    if (picture && writeThumbnail(id, *picture)) setThumbnailRevision(thumbnailRevision_ + 1);
}

bool ProjectStore::writeThumbnail(const Uuid& id, const QImage& picture) {
    const std::optional<std::string> jpeg = encodeJpeg(picture, kThumbnailQuality);
    if (!jpeg) return false;
    writeFileAtomically(makeThumbnailURL(id), *jpeg);  // a failure keeps the old thumbnail
    return true;
}

bool ProjectStore::rename(const Uuid& id, const std::string& name) {
    std::optional<Project> project = load(id);
    if (!project) return false;
    project->name = name;
    // Going through a full save renews the update time and moves the project to the front. The
    // thumbnail file is named by identifier, so it still matches.
    return save(*project);
}

bool ProjectStore::duplicate(const Uuid& id) {
    std::optional<Project> copy = load(id);
    if (!copy) return false;
    // The new identifier must be set before saving, as it chooses the file; with the old one the
    // copy would overwrite its source.
    copy->id = Uuid::random();
    copy->name += " (copy)";
    copy->createdAt = Date::now();

    std::optional<QImage> picture;
    const QImage thumbnail(QFile::decodeName(makeThumbnailURL(id).c_str()));
    // A missing or unreadable thumbnail loads as a null image, and the copy is then saved without
    // one.
    if (!thumbnail.isNull()) picture = thumbnail;
    return save(*copy, picture);
}

bool ProjectStore::moveToTrash(const Uuid& id) {
    const fs::path file = makeProjectURL(id);
    moveFileToTrash(file);
    if (isPresent(file)) return false;  // still there: the project stays listed
    // Moved only after the project file has gone, so a project that stays listed keeps its
    // picture.
    moveFileToTrash(makeThumbnailURL(id));

    std::vector<ProjectSummary> summaries = summaries_;
    std::erase_if(summaries, [&](const ProjectSummary& s) { return s.id == id; });
    setSummaries(std::move(summaries));
    return true;
}

PELMORA_DEFINE_RECORD(ProjectSummary, id, name, formatName, size, workspace, updatedAt, duration)

}  // namespace pelmora

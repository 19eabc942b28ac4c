#include "state/ProjectStore.h"

#include <algorithm>
#include <ctime>
#include <system_error>

#include <QFile>

#include "platform/core/AtomicFile.h"
#include "platform/core/Trash.h"
#include "platform/imaging/ImageFiles.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

constexpr double kThumbnailQuality = 0.8;

fs::path projectsFolder() {
    return MediaLibrary::storageRoot() / "Projects";
}

bool isPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The project's name as a plain file name: separators and control characters become '-',
// no leading dot or blank (no hidden file), at most 120 bytes cut at a character boundary.
std::string recoveryBaseName(const std::string& name) {
    std::string base;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        base += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) ? '-' : c;
    }
    const std::size_t first = base.find_first_not_of(". ");
    base = first == std::string::npos ? std::string() : base.substr(first);
    constexpr std::size_t kLongest = 120;
    if (base.size() > kLongest) {
        std::size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return base.empty() ? std::string("Untitled") : base;
}

std::string localTimeText(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return text;
}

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
    summary.workspace =
        project.workspace == Workspace::scene3D ? Workspace::montage : project.workspace;
    summary.updatedAt = project.updatedAt;
    summary.duration = project.timeline.computeDuration();
    return summary;
}

ProjectStore::ProjectStore(QObject* parent) : QObject(parent) {
    MediaLibrary::ensureFolders();
    reload();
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
    fs::directory_iterator entries(projectsFolder(), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& file = entries->path();
        if (file.extension() != ".json") continue;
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

std::optional<Project> ProjectStore::load(const Uuid& id) const {
    std::optional<Project> project = readProject(makeProjectURL(id));
    if (project && project->id != id) return std::nullopt;
    return project;
}

bool ProjectStore::save(const Project& project, const std::optional<QImage>& picture) {
    Project saved = project;
    saved.updatedAt = Date::now();
    std::string bytes;
    try {
        bytes = MediaLibrary::makeEncoder().encode(saved);
    } catch (const JsonEncodeError&) {
        return false;
    }
    std::error_code ignored;
    fs::create_directories(projectsFolder(), ignored);
    if (!writeFileAtomically(makeProjectURL(saved.id), bytes)) return false;

    if (picture && writeThumbnail(saved.id, *picture)) {
        setThumbnailRevision(thumbnailRevision_ + 1);
    }

    std::vector<ProjectSummary> summaries = summaries_;
    std::erase_if(summaries, [&](const ProjectSummary& s) { return s.id == saved.id; });
    summaries.insert(summaries.begin(), ProjectSummary::makeFromProject(saved));
    setSummaries(std::move(summaries));
    return true;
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
    for (int n = 1; n < 1000; ++n) {
        const fs::path file = folder / (stem + (n == 1 ? "" : " " + std::to_string(n)) + ".json");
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
    return save(*project);
}

bool ProjectStore::duplicate(const Uuid& id) {
    std::optional<Project> copy = load(id);
    if (!copy) return false;
    copy->id = Uuid::random();
    copy->name += " (copy)";
    copy->createdAt = Date::now();

    std::optional<QImage> picture;
    const QImage thumbnail(QFile::decodeName(makeThumbnailURL(id).c_str()));
    if (!thumbnail.isNull()) picture = thumbnail;
    return save(*copy, picture);
}

bool ProjectStore::moveToTrash(const Uuid& id) {
    const fs::path file = makeProjectURL(id);
    moveFileToTrash(file);
    if (isPresent(file)) return false;  // still there: the project stays listed
    moveFileToTrash(makeThumbnailURL(id));

    std::vector<ProjectSummary> summaries = summaries_;
    std::erase_if(summaries, [&](const ProjectSummary& s) { return s.id == id; });
    setSummaries(std::move(summaries));
    return true;
}

}  // namespace pelmora

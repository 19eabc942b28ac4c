/*
 * Turns a model name and a list of files into a folder on disk, downloading only when neither the
 * user's folder nor the cache already holds them all. ensureModelFiles checks the names, tries
 * localModelFiles, then asks the hub about each file, fetches and links what is missing and
 * records the commit last. The user's folder is shared between threads behind folderMutex. A
 * process-wide count of running fetches lets endModelFetches wait for them before the process
 * ends. A HubFailure or filesystem error during a fetch reaches the caller as a ModelHubError.
 */
#include "platform/ml/hub/ModelHub.h"

#include <cctype>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/ml/hub/HubCache.h"
#include "platform/ml/hub/HubDownload.h"
#include "platform/ml/hub/HubFailure.h"
#include "platform/ml/hub/HubSettings.h"

namespace pelmora::ml {

namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

// Hold folderMutex() for as long as the returned reference is used: it carries no lock of its own.
// An empty path means that no folder was chosen.
std::filesystem::path& userFolder() {
    static std::filesystem::path folder;
    return folder;
}

// "owner/name", each part of letters, digits, "-", "_" and ".": nothing that leaves the cache.
bool validRepo(const std::string& repo) {
    const auto slash = repo.find('/');
    // Exactly one slash is allowed, so “whisper-base” and “a/b/c” both fail here.
    if (slash == std::string::npos || repo.find('/', slash + 1) != std::string::npos)
        return false;
    for (const std::string& part : {repo.substr(0, slash), repo.substr(slash + 1)}) {
        if (part.empty() || part == "." || part == ".." || part.size() > 96) return false;
        // The unsigned type matters: isalnum is undefined for negative values, which a plain char
        // can give for non-ASCII bytes.
        for (unsigned char c : part)
            if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

// A relative path inside the repo: no absolute path, no "..", no empty or hidden step.
bool validFile(const std::string& file) {
    if (file.empty() || file.front() == '/' || file.back() == '/') return false;
    std::size_t at = 0;
    // For “a/b.json” the steps are “a” (at 0) and “b.json” (at 2), after which no slash is left
    // and the loop ends. In “a//b” the second step is empty, so the name is refused.
    while (at <= file.size()) {
        const std::size_t slash = file.find('/', at);
        const std::string step =
            file.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (step.empty() || step == "." || step == "..") return false;
        for (unsigned char c : step)
            if (c < 0x20 || c == '\\') return false;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return true;
}

// The same tests as in localModelFiles, which answers a bad name with nullopt. Throwing here first
// keeps a mistyped name from looking like a model that merely has to be downloaded.
void checkNames(const std::string& repo, const std::vector<std::string>& files) {
    if (!validRepo(repo))
        throw ModelHubError("“" + repo + "” is not a model name of the form owner/name.");
    for (const auto& f : files)
        if (!validFile(f))
            throw ModelHubError("The model “" + repo + "” has no file called “" + f + "”.");
}

// True for an empty list, which is why ensureModelFiles refuses one before looking anywhere. A
// lookup that fails with an error counts as a missing file.
bool holdsAll(const std::filesystem::path& folder, const std::vector<std::string>& files) {
    std::error_code error;
    for (const auto& f : files)
        if (!std::filesystem::is_regular_file(folder / f, error)) return false;  // follows links
    return true;
}

// Rounds up, so that a small remainder doesn't show as 0: 1 byte gives 1 MB, 1'500'000 bytes give
// 2 MB.
std::string megabytes(std::int64_t bytes) {
    return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

constexpr const char* kWhereToChoose =
    "choose a folder that holds the model in Settings → AI → Speech model";

// Picks the message by the failure's kind. `needed` matters for a full disk only, and is what was
// still to be downloaded, not the model's whole size.
ModelHubError userError(const HubFailure& f, const std::string& repo, const HubSettings& settings,
                        const HubCache& cache, std::int64_t needed) {
    const std::string model = "the model “" + repo + "”";
    const std::string host = settings.hostName();
    switch (f.kind()) {
        case HubFailure::Kind::offline:
            return ModelHubError("The model “" + repo +
                                 "” is not on this computer and downloads are switched off "
                                 "(HF_HUB_OFFLINE). Unset HF_HUB_OFFLINE, or " + kWhereToChoose +
                                 ".");
        case HubFailure::Kind::noNetwork:
            return ModelHubError("Couldn't download " + model + ": " + host +
                                 " can't be reached (" + f.what() +
                                 "). Connect to the internet and try again, or " +
                                 kWhereToChoose + ".");
        case HubFailure::Kind::timedOut:
            return ModelHubError("Couldn't download " + model + ": " + host +
                                 " stopped answering. Check the connection and try again; the "
                                 "download goes on where it stopped.");
        case HubFailure::Kind::notServed:
            return ModelHubError("Couldn't download " + model + ": " + host +
                                 " doesn't serve its file “" + f.file() + "” (" + f.what() +
                                 "). Choose another model in Settings → AI → Speech model.");
        case HubFailure::Kind::hubRefused:
            return ModelHubError("Couldn't download " + model + " from " + host + " (" +
                                 f.what() + "). Try again later.");
        case HubFailure::Kind::wrongSize:
        case HubFailure::Kind::wrongHash:
            return ModelHubError("The download of " + model + " was damaged (“" + f.file() +
                                 "”: " + f.what() + ") and was not kept. Try again.");
        case HubFailure::Kind::cancelled:
            return ModelHubError("The download of " + model +
                                 " was cancelled. It goes on where it stopped next time.");
        case HubFailure::Kind::diskFull:
            return ModelHubError("There is no room for " + model + " (" + megabytes(needed) +
                                 ") in " + cache.root().string() +
                                 ". Free some space, or set HF_HUB_CACHE to a folder on "
                                 "another disk, and try again.");
        case HubFailure::Kind::writeFailed:
            return ModelHubError("Couldn't save " + model + " in " + cache.root().string() +
                                 " (" + f.what() +
                                 "). Check that the folder can be written, or set HF_HUB_CACHE "
                                 "to another folder.");
    }
    return ModelHubError(f.what());
}

// Pieces of our downloads whose blob another client (the hub's own, which never resumes
// them) has since finished are of no more use.
void dropFinishedPieces(const HubCache& cache, const std::string& repo) {
    std::error_code error;
    const std::filesystem::path blobs = cache.repoFolder(repo) / "blobs";
    std::vector<std::filesystem::path> stale;
    // A missing blobs folder sets `error` at once and the loop doesn't run. The lookup in the body
    // may set it too, but the increment resets it before the condition is tested again.
    for (auto it = std::filesystem::directory_iterator(blobs, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& piece = it->path();
        // “abc.incomplete” has the stem “abc”, the name of the finished blob. Without that blob
        // the piece stays, as a later fetch can resume it.
        if (piece.extension() == ".incomplete" &&
            std::filesystem::is_regular_file(blobs / piece.stem(), error))
            stale.push_back(piece);
    }
    // Removed only after the walk, since it is unspecified whether a directory iterator still sees
    // entries deleted under it. A piece that can't be deleted is left where it is.
    for (const auto& piece : stale) std::filesystem::remove(piece, error);
}

}  // namespace

std::optional<std::filesystem::path> localModelFiles(const std::string& repo,
                                                     const std::vector<std::string>& files) {
    if (!validRepo(repo)) return std::nullopt;
    for (const auto& f : files)
        if (!validFile(f)) return std::nullopt;
    std::filesystem::path user;
    {
        // Copied under the lock and used after it, so that slow disk lookups don't hold up
        // setUserModelFolder.
        std::lock_guard lock(folderMutex());
        user = userFolder();
    }
    if (!user.empty()) {
        const std::string name = repo.substr(repo.find('/') + 1);
        // For “openai/whisper-base” the order is openai/whisper-base, whisper-base, then the
        // folder itself. The first that holds every file wins; files spread over two of them don't
        // count.
        for (const std::filesystem::path& candidate : {user / repo, user / name, user})
            if (holdsAll(candidate, files)) return candidate;
    }
    const HubCache cache;
    // A recorded commit isn't enough: its snapshot may have been made for a different list of
    // files, so each one asked for is looked up.
    if (const auto commit = cache.mainCommit(repo)) {
        const std::filesystem::path snapshot = cache.snapshotFolder(repo, *commit);
        if (holdsAll(snapshot, files)) return snapshot;
    }
    return std::nullopt;
}

namespace {

// The fetches under way; never destroyed, as a background fetch may still end while the
// statics go.
struct FetchesInFlight {
    std::mutex lock;
    std::condition_variable ended;
    int count = 0;
    // Atomic because downloads poll it through a plain pointer, without taking `lock`. Nothing
    // here sets it back to false.
    std::atomic<bool> ending{false};
};

FetchesInFlight& fetchesInFlight() {
    static auto* fetches = new FetchesInFlight;
    return *fetches;
}

// Counts one fetch for as long as the object lives, so a return and an exception both end the
// count. A copy would count down twice for one count up, hence no copying.
class FetchInFlight {
public:
    FetchInFlight() {
        FetchesInFlight& f = fetchesInFlight();
        const std::lock_guard guard(f.lock);
        ++f.count;
    }
    ~FetchInFlight() {
        FetchesInFlight& f = fetchesInFlight();
        const std::lock_guard guard(f.lock);
        --f.count;
        f.ended.notify_all();
    }
    FetchInFlight(const FetchInFlight&) = delete;
    FetchInFlight& operator=(const FetchInFlight&) = delete;
};

}  // namespace

bool endModelFetches(std::chrono::milliseconds limit) {
    FetchesInFlight& f = fetchesInFlight();
    // Set before waiting, so that the fetches using this flag can stop within the limit. A fetch
    // with its own cancel flag doesn't see it, yet is counted and waited for as well.
    f.ending.store(true);
    std::unique_lock guard(f.lock);
    return f.ended.wait_for(guard, limit, [&f] { return f.count == 0; });
}

std::filesystem::path ensureModelFiles(const std::string& repo,
                                       const std::vector<std::string>& files,
                                       const ModelFetchProgressFn& progress,
                                       const std::atomic<bool>* ownCancel) {
    checkNames(repo, files);
    if (files.empty()) throw ModelHubError("No files of the model “" + repo + "” were asked for.");
    // With everything on disk the hub isn't asked, so a newer commit goes unnoticed, and
    // `progress` isn't called.
    if (auto found = localModelFiles(repo, files)) {
        dropFinishedPieces(HubCache(), repo);
        return *found;
    }
    FetchesInFlight& inFlight = fetchesInFlight();
    if (inFlight.ending.load())
        throw ModelHubError("The model “" + repo + "” isn't fetched while Pelmora quits.");
    // Lives until the function is left, so the fetch still counts while a failure is being turned
    // into its message.
    const FetchInFlight counted;
    // A fetch without a cancel of its own ends with the process.
    const std::atomic<bool>* cancel = ownCancel ? ownCancel : &inFlight.ending;

    const HubSettings settings = HubSettings::fromEnvironment();
    const HubCache cache;
    // Declared outside the try block for the handlers below; it stays 0 when the failure comes
    // before the sizes are known.
    std::int64_t needed = 0;
    try {
        // Every file from the one commit the hub names now.
        std::vector<HubFileInfo> infos;
        for (const auto& f : files) infos.push_back(fetchFileInfo(settings, repo, f, cancel));
        const std::string commit = infos.front().commit;
        const std::filesystem::path snapshot = cache.snapshotFolder(repo, commit);

        ModelFetchProgress total;
        // Bytes present per file. With files of 100 and 50 bytes and 40 of the first held, the
        // total is 150, done starts at 40 and needed is 110.
        std::vector<std::int64_t> held(files.size(), 0);
        for (std::size_t i = 0; i < files.size(); ++i) {
            total.totalBytes += infos[i].size;
            held[i] = bytesAlreadyHeld(cache, repo, infos[i]);
            total.doneBytes += held[i];
        }
        needed = total.totalBytes - total.doneBytes;
        if (progress) progress(total);

        for (std::size_t i = 0; i < files.size(); ++i) {
            const HubFileInfo& info = infos[i];
            std::error_code error;
            // A file of another size than the hub reports is fetched and linked again.
            const bool linked = std::filesystem::is_regular_file(snapshot / files[i], error) &&
                                std::filesystem::file_size(snapshot / files[i], error) ==
                                    static_cast<std::uintmax_t>(info.size);
            if (!linked) {
                // The done bytes of the other files. In the example above it is 40 - 40 = 0 for
                // the first file, so a report of 70 bytes in it makes 70 done. The callback sets
                // the sum rather than adding to it, so bytes held from before aren't counted
                // twice.
                const std::int64_t before = total.doneBytes - held[i];
                fetchBlob(settings, cache, repo, files[i], info,
                          [&](std::int64_t inFile) {
                              held[i] = inFile;
                              total.doneBytes = before + inFile;
                              if (progress) progress(total);
                          },
                          cancel);
                cache.linkFile(repo, commit, files[i], info.etag);
            }
        }
        // Only after the last file is linked: localModelFiles finds a snapshot through this
        // commit, so a fetch that fails midway leaves the earlier one in use.
        cache.setMainCommit(repo, commit);
        dropFinishedPieces(cache, repo);
        return snapshot;
    } catch (const HubFailure& f) {
        throw userError(f, repo, settings, cache, needed);
    } catch (const std::filesystem::filesystem_error& e) {
        // Filesystem errors carry no kind of their own and are reported as a failed write, with
        // the system's text as the reason.
        throw userError(HubFailure(HubFailure::Kind::writeFailed, "", e.code().message()), repo,
                        settings, cache, needed);
    }
}

std::int64_t installedModelBytes(const std::string& repo) {
    if (!validRepo(repo)) return 0;
    return HubCache().bytesOf(repo);
}

void removeModel(const std::string& repo) {
    // The name becomes part of a path to delete, so one that isn't of the form owner/name does
    // nothing.
    if (!validRepo(repo)) return;
    HubCache().remove(repo);
}

// A lookup that has already copied the old folder finishes with it; the next one uses the new
// folder.
void setUserModelFolder(std::filesystem::path folder) {
    std::lock_guard lock(folderMutex());
    userFolder() = std::move(folder);
}

}  // namespace pelmora::ml

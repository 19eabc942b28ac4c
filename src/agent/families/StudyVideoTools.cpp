// study_video and video_frames: a reference video studied once per path and process (the study
// runs on the worker pool while the main thread goes on), and contact sheets of any stretch,
// marked at the cuts of a study already made.

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "agent/ToolArguments.h"
#include "agent/families/StudyCache.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/StudyTools.h"
#include "model/Json.h"
#include "study/VideoStudier.h"

namespace pelmora::StudyTools {

namespace {

constexpr std::size_t kEnergyEvery = 5;
constexpr double kDefaultSpan = 3;
constexpr double kDefaultStep = 0.5;
constexpr std::int64_t kDefaultColumns = 6;
constexpr std::int64_t kMostColumns = 10;
constexpr std::int64_t kWideCellColumns = 6;
constexpr int kWideCell = 220;
constexpr int kNarrowCell = 160;
// A sixtieth of a second is the floor for the step, so a zero or negative request still moves
// forward.
constexpr double kFinestStep = 1.0 / 60;
constexpr double kSheetQuality = 0.8;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::mutex& outputLock() {
    static std::mutex lock;
    return lock;
}

// The lock spans all three writes, so lines from different threads cannot mix; the flush shows
// each line at once even when stdout is buffered.
void printLine(const std::string& line) {
    const std::lock_guard<std::mutex> hold(outputLock());
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

// Keyed by the path exactly as spelled. The map has no lock of its own, unlike the output above,
// so calls must not touch it from several threads at once.
std::map<std::string, CachedStudy>& studyCache() {
    static std::map<std::string, CachedStudy> cache;
    return cache;
}

// The pointer leads into the cache and studyCached may overwrite that entry, so copy what is
// needed before suspending.
const VideoStudy* findCachedStudy(const std::filesystem::path& file, bool readText,
                                  bool findElements) {
    const auto found = studyCache().find(file.string());
    if (found == studyCache().end() || !found->second.covers(readText, findElements))
        return nullptr;
    return &found->second.study;
}

void logProgress(const std::string& message, std::chrono::steady_clock::time_point start) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", secondsSince(start));
    printLine("STUDY " + std::string(seconds) + " s: " + message);
}

// The cache is filled only after the study ends, so two overlapping calls for one file can both
// miss and both study it. Parameters are taken by value because they must outlive the suspension.
Task<VideoStudy> studyCached(std::filesystem::path file, bool readText, bool findElements,
                             std::function<void(const std::string&)> onProgress) {
    const std::string key = file.string();
    if (!findCachedStudy(file, readText, findElements)) {
        const auto start = std::chrono::steady_clock::now();
        // onProgress may be empty, as when studyVideo calls, and calling an empty std::function
        // throws.
        VideoStudier::Progress progress = [start, onProgress](const std::string& message) {
            logProgress(message, start);
            if (onProgress) onProgress(message);
        };
        VideoStudy study = co_await VideoStudier::study(file, readText, findElements, progress,
                                                        VideoStudier::onScreenSteps());
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", secondsSince(start));
        printLine("STUDY done in " + std::string(seconds) + " s");
        // Another call may have finished the same file meanwhile: a study that covers this one
        // stays; one that covers less makes room; of two that cover different things the first
        // stays and this call answers with its own.
        const auto found = studyCache().find(key);
        const CachedStudy made{std::move(study), readText, findElements};
        // Example: the cache holds a study with text only and this one has elements only. Neither
        // covers the other, so the entry stays and this result goes straight to the caller.
        if (found != studyCache().end() && !found->second.covers(readText, findElements) &&
            !made.covers(found->second.readText, found->second.findElements))
            co_return made.study;
        if (found == studyCache().end() || !found->second.covers(readText, findElements))
            studyCache()[key] = made;
    }
    // The key is present on every path here: found at the start, stored just above, or left by
    // another call whose study covers this one.
    co_return studyCache().at(key).study;
}

Task<ToolOutput> studyVideo(Json arguments) {
    const std::filesystem::path url = resolveMedia(arguments);
    const bool readText = readFlag(arguments, "read_text").value_or(true);
    const bool elements = readFlag(arguments, "elements").value_or(true);
    // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
    auto studying = studyCached(url, readText, elements);
    VideoStudy answer = co_await studying;
    std::vector<double> energy;
    // Thins the curve to every fifth value: 12 values leave those at 0, 5 and 10. The answer is a
    // copy, so the cached study keeps its full curve.
    for (std::size_t i = 0; i < answer.energy.size(); i += kEnergyEvery)
        energy.push_back(answer.energy[i]);
    answer.energy = std::move(energy);
    co_return ToolOutput::text(json::dump(Json(answer)));
}

Task<ToolOutput> videoFrames(Json arguments) {
    const std::filesystem::path url = resolveMedia(arguments);
    const double start = readNumber(arguments, "start").value_or(0.0);
    // The default end follows the start: a start of 10 alone gives 10 to 13.
    const double end = readNumber(arguments, "end").value_or(start + kDefaultSpan);
    const double step = std::max(readNumber(arguments, "step").value_or(kDefaultStep), kFinestStep);
    const std::int64_t asked =
        ToolArguments::readInteger(ToolArguments::member(arguments, "columns"))
            .value_or(kDefaultColumns);
    const int columns = int(std::clamp<std::int64_t>(asked, 1, kMostColumns));
    // Testing the unclamped number gives the same cell, since the limit of 6 lies within 1 to 10:
    // 12 asked gives 10 columns of 160, 0 gives one of 220.
    const int cell = asked <= kWideCellColumns ? kWideCell : kNarrowCell;

    std::vector<double> cuts;
    // Asks for neither text nor elements, so a plain study will do; without one the sheet has no
    // cut marks and no study is started. The first shot's start is no cut: starts of 0, 2.5 and 4
    // give 2.5 and 4.
    if (const VideoStudy* found = findCachedStudy(url, false, false))
        for (std::size_t i = 1; i < found->shots.size(); ++i) cuts.push_back(found->shots[i].start);

    // The worker owns copies of all it uses, cuts included, so a cache entry replaced meanwhile
    // cannot affect it.
    auto draw = onWorker([url, columns, cuts = std::move(cuts), start, end, step, cell] {
        return imageOutput(
            VideoStudier::grabFrames(url, columns, cuts, start, end, step, cell), kSheetQuality);
    });
    co_return co_await draw;
}

}  // namespace pelmora::StudyTools

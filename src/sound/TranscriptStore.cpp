/*
 * Keeps transcripts by asset and locale, in memory and as one JSON file each, and has the
 * transcriber produce those that are not stored yet. A lookup tries memory, then the file. A
 * request for a whole transcript joins the job already running for its key or starts one on its
 * own thread, and waits for the shared result; a request for a range is cut from a stored
 * transcript or transcribed directly. One lock covers the memory, the table of jobs and the
 * reading and saving of transcripts, but it is not held during recognition. Methods ending in
 * "Locked" need the caller to hold it.
 */
#include "sound/TranscriptStore.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "model/Json.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DataFolder.h"
#include "sound/TranscriptFileReader.h"
#include "storage/AssetFiles.h"

namespace pelmora {

namespace {

// A range this close to the ends of the asset covers all of it.
constexpr double wholeStartSlack = 0.05;
constexpr double wholeEndSlack = 0.25;
// Words this far outside a range still belong to it.
constexpr double rangeSlack = 0.05;

// Neither a dot nor a path separator passes, so a key stays a single file name, and the locale can
// be cut out of that name again.
bool isKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// The closing dot ends the asset's part of the key; what follows it is the locale.
std::string keyPrefix(const Uuid& asset) {
    return asset.toString() + ".";
}

}  // namespace

// The instance is never destroyed, because detached job threads hold a pointer to it and may still
// run while static objects are torn down at exit.
TranscriptStore& TranscriptStore::shared() {
    static TranscriptStore* const instance = new TranscriptStore(Transcriber());
    return *instance;
}

TranscriptStore::TranscriptStore(Transcriber transcriber, std::filesystem::path folder)
    : transcriber_(std::move(transcriber)), folder_(std::move(folder)) {}

std::filesystem::path TranscriptStore::cacheFolder() {
    return fixedDataFolder() / "Cache" / "Transcripts";
}

// The locale is kept as written: "en-US" and "en_US" give different keys and so separate
// transcripts. An empty locale, or one with other characters, has no key.
std::optional<std::string> TranscriptStore::makeKey(const Uuid& asset, std::string_view locale) {
    if (locale.empty() || !std::all_of(locale.begin(), locale.end(), isKeyCharacter)) return {};
    return keyPrefix(asset) + std::string(locale);
}

std::optional<Transcript> TranscriptStore::readCacheFile(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readWholeFile(file);
    if (!bytes) return std::nullopt;
    return readTranscriptJson(*bytes);
}

std::filesystem::path TranscriptStore::fileOf(const std::string& key) const {
    return folder_ / (key + ".json");
}

// A file that was read is kept in memory for the next call. A miss is not remembered, so the next
// call looks for the file again.
std::optional<Transcript> TranscriptStore::readLocked(const std::string& key) {
    if (auto found = memory_.find(key); found != memory_.end()) return found->second;
    std::optional<Transcript> read = readCacheFile(fileOf(key));
    if (read) memory_[key] = *read;
    return read;
}

void TranscriptStore::saveLocked(const std::string& key, Transcript transcript) {
    std::string bytes;
    try {
        // Encoding comes before the move below, which empties the transcript.
        bytes = json::dump(json::encode(transcript));
    } catch (const std::exception&) {
        bytes.clear();  // not encodable (a time that is not finite): memory only
    }
    memory_[key] = std::move(transcript);
    if (bytes.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    writeFileAtomically(fileOf(key), bytes);
}

std::optional<Transcript> TranscriptStore::readTranscript(const Uuid& asset,
                                                          const std::string& locale) {
    const std::optional<std::string> key = makeKey(asset, locale);
    if (!key) return std::nullopt;
    std::lock_guard guard(lock_);
    return readLocked(*key);
}

void TranscriptStore::saveTranscript(const std::string& locale, std::vector<Word> words,
                                     const Uuid& asset, double duration) {
    const std::optional<std::string> key = makeKey(asset, locale);
    if (!key) return;
    std::lock_guard guard(lock_);
    saveLocked(*key, Transcript{locale, std::move(words), duration});
}

std::optional<std::vector<TranscriptStore::Word>> TranscriptStore::cachedWords(
    const Uuid& asset, const std::optional<Transcriber::Range>& range, const std::string& locale) {
    std::optional<Transcript> transcript = readTranscript(asset, locale);
    if (!transcript) return std::nullopt;
    if (!range) return std::move(transcript->words);
    std::vector<Word> words;
    for (const Word& word : transcript->words) {
        // A word must lie wholly within the range, give or take the slack, so one that straddles
        // an edge is dropped. For the range 10 to 20, a word at 9.97 to 10.4 is kept as 0 to 0.4:
        // its start would be -0.03 and is raised to 0.
        if (word.start >= range->from - rangeSlack && word.end <= range->to + rangeSlack)
            words.push_back({word.text, std::max(0.0, word.start - range->from),
                             std::max(0.0, word.end - range->from)});
    }
    return words;
}

std::vector<TranscriptStore::Word> TranscriptStore::loadWords(const Uuid& asset,
                                                              const std::filesystem::path& media,
                                                              const std::string& locale,
                                                              const Progress& progress, double from,
                                                              double to) {
    const Transcriber::Range range{from, to};
    // An empty list is a hit too: a stored transcript without words in this range is not
    // transcribed again.
    if (std::optional<std::vector<Word>> cached = cachedWords(asset, range, locale))
        return std::move(*cached);
    std::vector<Word> words = transcriber_.transcribe(media, range, locale, progress);
    const std::optional<Asset> record = AssetFiles::shared().lookupAsset(asset);
    const double duration = record ? record->duration : 0;
    // Only words covering the whole asset may be stored, since the cache answers later requests
    // for any range from them. For a 60 s asset, 0.03 to 59.8 is enough, as 59.8 is past 59.75; 0
    // to 50 is not. Without an asset record the duration is 0 and nothing is stored.
    if (duration > 0 && from <= wholeStartSlack && to >= duration - wholeEndSlack)
        saveTranscript(locale, words, asset, duration);
    return words;
}

Transcript TranscriptStore::loadTranscript(const Uuid& asset, const std::filesystem::path& media,
                                           const std::string& locale, const Progress& progress) {
    if (std::optional<Transcript> cached = readTranscript(asset, locale)) return std::move(*cached);
    const std::optional<std::string> key = makeKey(asset, locale);
    if (!key) {
        // Nothing to share or cache under; the transcriber gives its own answer.
        std::vector<Word> words = transcriber_.transcribe(media, std::nullopt, locale, progress);
        // An unreadable length counts as 0, so the last word's end takes its place; it also wins
        // when it lies past the reported length.
        const double duration =
            std::max(Transcriber::loadDuration(media), words.empty() ? 0.0 : words.back().end);
        return Transcript{locale, std::move(words), duration};
    }

    std::shared_future<Transcript> result;
    {
        std::lock_guard guard(lock_);
        // try_emplace leaves an existing job alone, so `created` is true only for the caller that
        // has to start the thread. Callers that join get the same result, but the job reports to
        // the first caller's progress.
        auto [job, created] = hearing_.try_emplace(*key);
        if (created) {
            std::promise<Transcript> promise;
            job->second.result = promise.get_future().share();
            // The job's thread owns what it needs; it touches the store only to store the
            // transcript and end its job, before its waiters wake.
            try {
                std::thread([this, key = *key, media, locale, progress,
                             promise = std::move(promise)]() mutable {
                    try {
                        promise.set_value(hear(key, media, locale, progress));
                    } catch (...) {
                        promise.set_exception(std::current_exception());
                    }
                }).detach();
            } catch (...) {
                // The lock is still held, so no other caller can have joined the job that failed
                // to start; removing it lets a later call try again.
                hearing_.erase(job);
                throw;
            }
        }
        // The entry cannot vanish here even if the job is already done, because ending a job needs
        // the lock held by this block.
        ++job->second.waiting;
        result = job->second.result;
    }
    // Waits without the lock, which the job needs to store its transcript and finish. A failure of
    // the job is thrown again here, in each waiting caller.
    return result.get();
}

Transcript TranscriptStore::hear(const std::string& key, const std::filesystem::path& media,
                                 const std::string& locale, const Progress& progress) {
    // However the job ends, its key leaves `hearing` before its waiters wake, so the next call
    // after a failure starts afresh.
    struct EndOfJob {
        // The key refers to the thread's own copy, not to the one in the table, so it outlives the
        // erased entry.
        TranscriptStore& store;
        const std::string& key;
        ~EndOfJob() {
            std::lock_guard guard(store.lock_);
            store.hearing_.erase(key);
        }
    } end{*this, key};

    // Recognition runs without the lock, so other assets and locales can be served meanwhile.
    Transcript transcript{locale, transcriber_.transcribe(media, std::nullopt, locale, progress),
                          0};
    transcript.duration = std::max(Transcriber::loadDuration(media),
                                   transcript.words.empty() ? 0.0 : transcript.words.back().end);
    // Declared after `end`, so it is released first; the destructor of `end` can then take the
    // lock itself.
    std::lock_guard guard(lock_);
    saveLocked(key, transcript);
    return transcript;
}

// Goes by the files in the folder, so a transcript held in memory only is not found. The lock is
// not taken here, because readTranscript takes it.
std::optional<Transcript> TranscriptStore::latestTranscript(const Uuid& asset) {
    const std::string prefix = keyPrefix(asset);
    std::optional<std::string> latest;
    std::optional<std::filesystem::file_time_type>
        latestTime;  // none: unreadable, older than anything
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_, error);
    if (error) return std::nullopt;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path name = entries->path().filename();
        const std::string text = name.string();
        if (!text.starts_with(prefix) || name.extension() != ".json") continue;
        std::error_code timeError;
        const std::filesystem::file_time_type time = entries->last_write_time(timeError);
        const std::optional<std::filesystem::file_time_type> stamp =
            timeError ? std::nullopt : std::optional(time);
        // The first match is taken even without a readable time, and any later one with a readable
        // time then replaces it. Between two readable times only a strictly newer one wins.
        if (!latest || (stamp && (!latestTime || *stamp > *latestTime))) {
            latest = text;
            latestTime = stamp;
        }
        if (error) break;
    }
    if (!latest) return std::nullopt;
    // Cuts the locale out of the file name: if "en-US.json" follows the prefix, those 10
    // characters less the 5 of ".json" leave "en-US".
    const std::string locale =
        latest->substr(prefix.size(), latest->size() - prefix.size() - std::string(".json").size());
    return readTranscript(asset, locale);
}

void TranscriptStore::forgetAsset(const Uuid& asset) {
    const std::string prefix = keyPrefix(asset);
    // Held over both steps, so no reader can bring a transcript back into memory from a file that
    // is about to be deleted.
    std::lock_guard guard(lock_);
    std::erase_if(memory_, [&](const auto& entry) { return entry.first.starts_with(prefix); });

    std::error_code error;
    std::filesystem::directory_iterator entries(folder_, error);
    if (error) return;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (!entries->path().filename().string().starts_with(prefix)) continue;
        std::error_code ignored;
        std::filesystem::remove(entries->path(), ignored);
        if (error) break;
    }
}

// Counts the callers that started or joined the running job, the first included. The count goes
// with the job's entry, so it is 0 again once the job has ended.
std::size_t TranscriptStore::waitingCallers(const Uuid& asset, const std::string& locale) const {
    const std::optional<std::string> key = makeKey(asset, locale);
    if (!key) return 0;
    std::lock_guard guard(lock_);
    const auto job = hearing_.find(*key);
    return job == hearing_.end() ? 0 : job->second.waiting;
}

}  // namespace pelmora

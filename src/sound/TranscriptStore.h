#pragma once
// The process-wide cache of transcripts, one per asset and locale, in memory and in
// "Cache/Transcripts" under the data folder (one "<asset UUID>.<locale>.json" file each), so
// that an asset is transcribed at most once per locale. Callers that ask for a transcript
// while it is being made wait for that same transcription.
//
// Every operation may be called from any thread. The loading operations block until the
// transcription ends: call them off the main thread. Transcriptions run on threads of their
// own; the lock is never held while waiting for one.

#include <cstddef>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Uuid.h"
#include "sound/Transcriber.h"
#include "sound/Transcript.h"

namespace pelmora {

class TranscriptStore {
public:
    using Word = Transcriber::Word;
    using Progress = Transcriber::Progress;

    // The one instance, made on first use with the recogniser of this computer and never
    // released.
    static TranscriptStore& shared();

    // A store of its own over `folder`, transcribing with `transcriber`.
    explicit TranscriptStore(Transcriber transcriber, std::filesystem::path folder = cacheFolder());
    TranscriptStore(const TranscriptStore&) = delete;
    TranscriptStore& operator=(const TranscriptStore&) = delete;

    // "Cache/Transcripts" under the data folder.
    static std::filesystem::path cacheFolder();
    // "<asset UUID>.<locale>": the key of a transcript in memory and the base of its file. None
    // for a locale that is empty or holds anything but ASCII letters, digits, "-" and "_":
    // such a locale would name a file elsewhere, and the caches neither read nor write it.
    static std::optional<std::string> makeKey(const Uuid& asset, std::string_view locale);
    // A cache file's transcript; none when it cannot be read or does not decode.
    static std::optional<Transcript> readCacheFile(const std::filesystem::path& file);

    // The transcript from memory, else from the disk cache (then remembered); none when
    // neither has it.
    std::optional<Transcript> readTranscript(const Uuid& asset, const std::string& locale);
    // Puts a transcript into memory and (atomically, compactly) into the disk cache. Disk
    // failures are ignored; the memory entry stays.
    void saveTranscript(const std::string& locale, std::vector<Word> words, const Uuid& asset,
                        double duration);
    // The cached words of the asset, all of them or those of a stretch (timed from its start,
    // with 0.05 s of slack on both sides); none when no transcript is cached. Never transcribes.
    std::optional<std::vector<Word>> cachedWords(const Uuid& asset,
                                                 const std::optional<Transcriber::Range>& range,
                                                 const std::string& locale);
    // The words spoken between `from` and `to`, timed from `from`: from the caches when they
    // hold any list, even an empty one, else transcribed (only that stretch). A stretch that is
    // the whole asset fills the caches. Throws the transcriber's failures.
    std::vector<Word> loadWords(const Uuid& asset, const std::filesystem::path& media,
                                const std::string& locale, const Progress& progress, double from,
                                double to);
    // The whole asset's transcript: cached, or made by one transcription that every caller
    // asking meanwhile waits for (only the caller that started it sees its progress). A failure
    // reaches every waiting caller, caches nothing, and the next call transcribes again.
    Transcript loadTranscript(const Uuid& asset, const std::filesystem::path& media,
                              const std::string& locale, const Progress& progress = {});
    // The asset's most recently written cached transcript, whatever its locale; none without one.
    std::optional<Transcript> latestTranscript(const Uuid& asset);
    // Drops every transcript of the asset, in every locale, from memory and from the disk
    // cache; other assets' files stay. Running transcriptions are not touched.
    void forgetAsset(const Uuid& asset);

    // How many callers wait for the running transcription of the asset in the locale; 0 when
    // none runs.
    std::size_t waitingCallers(const Uuid& asset, const std::string& locale) const;

private:
    struct Job {
        std::shared_future<Transcript> result;
        std::size_t waiting = 0;
    };

    std::optional<Transcript> readLocked(const std::string& key);
    void saveLocked(const std::string& key, Transcript transcript);
    std::filesystem::path fileOf(const std::string& key) const;
    // Transcribes the whole media, stores the transcript and ends the job of `key`.
    Transcript hear(const std::string& key, const std::filesystem::path& media,
                    const std::string& locale, const Progress& progress);

    const Transcriber transcriber_;
    const std::filesystem::path folder_;
    mutable std::mutex lock_;
    std::map<std::string, Transcript> memory_;
    std::map<std::string, Job> hearing_;
};

}  // namespace pelmora

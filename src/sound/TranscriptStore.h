#pragma once
// The process-wide cache of transcripts, one per asset and locale, in memory and in
// "Cache/Transcripts" under the data folder (one "<asset UUID>.<locale>.json" file each).

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "model/Uuid.h"
#include "sound/Transcript.h"

namespace pelmora {

class TranscriptStore {
public:
    // The one instance, made on first use and never released.
    static TranscriptStore& shared();

    // "Cache/Transcripts" under the data folder.
    static std::filesystem::path cacheFolder();
    // "<asset UUID>.<locale>": the key of a transcript in memory and the base of its file.
    static std::string makeKey(const Uuid& asset, const std::string& locale);

    // Drops every transcript of the asset, in every locale, from memory and from the disk
    // cache; files of other assets stay. Failures to list or delete are ignored. Any thread.
    void removeTranscripts(const Uuid& asset);

private:
    std::mutex lock_;
    std::map<std::string, Transcript> memory_;
};

}  // namespace pelmora

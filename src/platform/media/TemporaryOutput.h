#pragma once
// A media file written under a temporary name beside its destination and renamed over it only
// once it is whole, so that a failed or abandoned write keeps whatever file was there and
// leaves nothing behind. A process killed mid-write cannot remove its file: the name says it is
// ours and which run made it, so that a later run can; and the folder it stands in is recorded
// in the data folder while the write is under way, so that the next launch finds it wherever
// the user chose to export.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora {

class TemporaryOutput {
public:
    // How old (by its last write) a temporary file is taken to be abandoned, whoever made it.
    static constexpr std::chrono::hours kAbandonedAge{24};

    // Picks a free hidden name ".<name>.pelmora-<pid>-<start>.<hex>.part" in the destination's
    // folder, <pid> and <start> naming this process and when it started, and records the folder
    // (recordFile); creates nothing there.
    explicit TemporaryOutput(std::filesystem::path destination);
    // Removes the temporary file unless it was committed, and the folder's record.
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::filesystem::path& path() const { return temporary_; }
    const std::filesystem::path& destination() const { return destination_; }
    // The temporary file as a URL for FFmpeg's file protocol.
    std::string url() const;
    // Renames the temporary file over the destination. Throws MediaError (write) on failure,
    // the temporary file then being removed.
    void commit();

    // Removes from `folder`, and from its subfolders down to `depth` levels, the temporary
    // files that writes left behind: those of a run that is no longer alive, and any last
    // written more than a day ago, including ones named as earlier versions named them
    // (".<name>.<16 hex digits>.part" beside a movie, GIF or sound file name). Regular files
    // only, never through a link; nothing else is touched. Returns what was removed.
    static std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder,
                                                              int depth = 0);

    // The record of the folders of writes under way: "<data folder>/Exports under way.txt",
    // one "<pid> <start> <hex> <folder>" a line, written atomically.
    static std::filesystem::path recordFile();
    // At launch: sweeps (removeLeftovers, this folder only) every recorded folder of a run that
    // is no longer alive, and drops those entries from the record. Returns what was removed.
    static std::vector<std::filesystem::path> removeRecordedLeftovers();

private:
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    std::string recordLine_;  // this write's line of the record; empty when none was made
    bool committed_ = false;
};

}  // namespace pelmora

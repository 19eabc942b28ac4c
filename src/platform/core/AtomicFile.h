#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// Replaces `target` with `bytes` so that a reader sees either the old file or the whole new one:
// the bytes go to a temporary file beside the target (hidden, ending in ".tmp", so folder scans
// that look for ".json" never pick it up), are flushed to disk, and the temporary file is renamed
// over the target. An existing target keeps its permissions. False when any step fails; the old
// file is then untouched and no temporary file is left behind.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// A write killed part-way (a crash, a kill) leaves its temporary file behind. Such a stale
// temporary (one no running write holds, in this process or another) is removed the next time
// a file of its folder is written, and by removeStaleTemporaries, which the stores call when
// they open their folders; so their number never grows with crashes. A write holds its
// temporary's lock from its creation to its rename, so writes beside each other never take
// each other's files; an unlocked temporary younger than a few seconds whose writing process
// still lives is left alone too, for writers that lock late.

// Writes a file a piece at a time (a download as it arrives) with writeFileAtomically's
// guarantees. The pieces go to the locked temporary at once and their flush to disk starts
// while more come, so `commit` only waits for the last ones. Destroyed without a commit (a
// failure, a cancelled download) it removes its temporary; the target stays as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once any write has failed (or the temporary could not be made).
    bool isGood() const { return fd_ >= 0; }
    bool append(const char* data, std::size_t size);
    // Flushes the rest, renames the temporary over the target and syncs the folder. False
    // when a step failed; the temporary is then gone and the target untouched.
    bool commit();
    std::size_t size() const { return written_; }

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool targetExisted_ = false;
    unsigned targetMode_ = 0;
    std::size_t written_ = 0;
    // The bytes up to here have been handed to the disk's write-back.
    std::size_t flushStarted_ = 0;
};

// Copies `source` to `target` the same way: the target appears whole or not at all.
bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes the atomic writer's stale temporary files from `folder` (not from its subfolders).
// Temporaries of writes still running are left alone. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder);

// Keeps a file aside under a name of its own, never replacing a file kept before: the first
// free one of "<file><suffix>", "<file><suffix>.2", "<file><suffix>.3", ... The name used,
// or none when nothing could be kept. `moveFileAside` moves the file there; `copyFileAside`
// leaves it in place and puts a whole copy there.
std::optional<std::filesystem::path> moveFileAside(const std::filesystem::path& file,
                                                   std::string_view suffix);
std::optional<std::filesystem::path> copyFileAside(const std::filesystem::path& file,
                                                   std::string_view suffix);

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace pelmora

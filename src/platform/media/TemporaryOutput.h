#pragma once
// A media file written under a temporary name beside its destination and renamed over it only
// once it is whole, so that a failed or abandoned write keeps whatever file was there and
// leaves nothing behind.

#include <filesystem>
#include <string>

namespace pelmora {

class TemporaryOutput {
public:
    // Picks a free hidden name ".<name>.<hex>.part" in the destination's folder; creates nothing.
    explicit TemporaryOutput(std::filesystem::path destination);
    // Removes the temporary file unless it was committed.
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

private:
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

}  // namespace pelmora

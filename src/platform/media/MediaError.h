#pragma once
// Failures of the media layer, with what went wrong in a few words.

#include <stdexcept>
#include <string>

namespace pelmora {

class MediaError : public std::runtime_error {
public:
    enum class Kind {
        open,     // the file can't be opened as media (missing, unreadable, not media)
        noAudio,  // the media has no sound stream
        format,   // the requested sample format or converter can't be made
        read,     // decoding couldn't start or failed part-way
        write,    // the output file couldn't be created or written
        range,    // a time range that can't be read (not finite, ends before it starts)
    };

    MediaError(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace pelmora

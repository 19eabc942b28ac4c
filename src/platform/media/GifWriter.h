#pragma once
// An animated GIF written frame by frame, looping for ever: each BGRA picture gets its own
// palette of up to 256 colours (libavfilter's palettegen and paletteuse), and each frame is
// shown from its start until the next frame's start, in centiseconds as GIF counts time.
// The file is written beside the destination and replaces it only in `finish`.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace pelmora {

class GifWriter {
public:
    // Creates the temporary file. Throws MediaError: write when the file cannot be created,
    // format when the encoder or the palette filters are missing.
    GifWriter(const std::filesystem::path& destination, int width, int height);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // A width × height BGRA picture (premultiplied over opaque, rows `stride` bytes apart)
    // shown from `startCentiseconds`, which must be later than the previous frame's start.
    void addFrame(const std::uint8_t* bgra, std::ptrdiff_t stride, std::int64_t startCentiseconds);
    std::int64_t frameCount() const;
    // The last frame lasts until `endCentiseconds`; writes the file and replaces the
    // destination. Throws MediaError (write), also without any frame; the destination is then
    // untouched.
    void finish(std::int64_t endCentiseconds);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora

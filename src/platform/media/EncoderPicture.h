#pragma once
// A picture in a movie encoder's own layout: YUV 4:2:0, limited range, BT.709, with even sides
// (an odd picture side is one pixel larger, its last row or column repeated). BGRA pictures
// become encoder pictures through a PictureConverter on any thread; a MovieWriter encodes them
// as they are, without another copy. Reused: once written, a picture can be converted into
// again.

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFrame;

namespace pelmora {

class Image;

class EncoderPicture {
public:
    // Planes for a width × height picture. Throws MediaError (write) without the memory.
    EncoderPicture(int width, int height);
    ~EncoderPicture();
    EncoderPicture(EncoderPicture&&) noexcept;
    EncoderPicture& operator=(EncoderPicture&&) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    // The encoder's frame: planes of the coded (even) size.
    AVFrame* frame() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    int width_ = 0;
    int height_ = 0;
};

// BGRA (premultiplied over opaque) to encoder pictures of one size (BT.709 limited range; with
// even sides each colour sample from its 2 x 2 pixels and the rows above and below, as
// libswscale's bilinear conversion makes them but for rounding; odd sides through libswscale).
// One converter serves one thread at a time; `inBands` shares each conversion out in bands over
// OpenCV's thread pool (the pictures are the same either way).
class PictureConverter {
public:
    PictureConverter(int width, int height, bool inBands = false);
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // The width × height BGRA picture with rows `stride` bytes apart into `out` (of the same
    // size).
    void convert(const std::uint8_t* bgra, std::ptrdiff_t stride, EncoderPicture& out);
    // The image's pixels over (0, 0, width, height) rendered straight into `out`: the picture
    // that rendering it to BGRA and converting that gives, without the BGRA picture (but for
    // odd sides, which go through one kept for reuse). With `decodedPlanes`, rows that show a
    // decoded frame unchanged take its own samples (renderYuv420). False when the render fails.
    bool compose(const Image& image, EncoderPicture& out, bool decodedPlanes = false);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora

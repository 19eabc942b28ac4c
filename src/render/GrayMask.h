#pragma once
// Grey masks: one byte per pixel (255 selected or shown, 0 not, values between partly), rows top
// to bottom. Selections, heal coverage and layer masks are kept in this form; as pictures they are
// QImage::Format_Grayscale8 without alpha.

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>

namespace pelmora {

// A black grey bitmap whose rows are exactly `width` bytes, as the native kernels want them, with
// a Format_Grayscale8 picture over the same memory (no copy) to paint on with QPainter. Painting
// is y-down like the pixel rows, so points are pixel positions.
class GrayMaskContext {
public:
    GrayMaskContext(GrayMaskContext&&) noexcept = default;
    GrayMaskContext& operator=(GrayMaskContext&&) noexcept = default;
    GrayMaskContext(const GrayMaskContext&) = delete;
    GrayMaskContext& operator=(const GrayMaskContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::int64_t rowBytes() const { return width_; }
    std::uint8_t* bits() { return memory_.get(); }
    const std::uint8_t* bits() const { return memory_.get(); }
    // The picture over bits(). Paint on it only while no copy of it is alive (a copy would make
    // Qt detach it from this memory); makeImage() gives copies.
    QImage& image() { return image_; }
    // A copy of the current contents; later painting does not change it.
    QImage makeImage() const;

private:
    friend std::optional<GrayMaskContext> makeGrayMaskContext(int width, int height);
    struct Free {
        void operator()(std::uint8_t* block) const noexcept;
    };
    GrayMaskContext(std::unique_ptr<std::uint8_t[], Free> memory, int width, int height);

    std::unique_ptr<std::uint8_t[], Free> memory_;
    int width_ = 0;
    int height_ = 0;
    QImage image_;
};

// A cleared (all 0) grey bitmap of that size; nothing for a side of 0 or less, or when the memory
// cannot be had.
std::optional<GrayMaskContext> makeGrayMaskContext(int width, int height);

// Bytes of a grey mask of this many pixels that may be allocated at most (1 GiB); larger requests
// are refused before any allocation.
inline constexpr std::int64_t kMaxGrayMaskBytes = std::int64_t{1} << 30;

// The picture as a grey mask of its size: a Format_Grayscale8 picture as it is, any other picture
// drawn over black and reduced to its luminance (so a transparent pixel is 0). Null for a null
// picture.
QImage toGrayMask(const QImage& picture);

// A grey mask's bytes packed into rows of exactly its width, as the kernels want them (a copy only
// when Qt's rows are padded). Empty for a null mask or when memory runs out.
struct PackedGray {
    QImage shared;
    std::unique_ptr<std::uint8_t[]> owned;
    const std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
};
PackedGray packGrayMask(const QImage& mask);

// A Format_Grayscale8 picture that owns a copy of `height` rows of `width` bytes.
QImage grayMaskFromBytes(const std::uint8_t* bytes, int width, int height);

}  // namespace pelmora

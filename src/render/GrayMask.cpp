/*
 * Allocates grey masks and converts them between tightly packed bytes and Qt pictures, whose rows
 * are padded to multiples of four bytes. grayBytes() is the shared size check, run before masks
 * are allocated or copied. A GrayMaskContext owns zeroed memory with a picture laid over it, while
 * packGrayMask() and grayMaskFromBytes() go from picture to bytes and back. Failures come back as
 * empty results.
 */
#include "render/GrayMask.h"

#include <cstdlib>
#include <cstring>

#include <QPainter>

namespace pelmora {

namespace {

bool grayBytes(int width, int height, std::size_t& bytes) {
    if (width <= 0 || height <= 0) return false;
    // The product is taken in 64 bits: 65536 x 65536 would overflow an int. A mask of 32768 x
    // 32768 is exactly the limit and passes.
    const std::int64_t count = std::int64_t{width} * height;
    if (count > kMaxGrayMaskBytes) return false;
    bytes = static_cast<std::size_t>(count);
    return true;
}

}  // namespace

void GrayMaskContext::Free::operator()(std::uint8_t* block) const noexcept {
    // The block comes from calloc, so it must go back through free, not delete[].
    std::free(block);
}

// memory_ is declared before image_ and so is ready when the picture is laid over it; the
// parameter is already empty by then. The row length is given explicitly because Qt would
// otherwise assume padded rows, 8 bytes for a width of 5. Moving the context leaves the heap
// block, and so the picture's pointer, in place.
GrayMaskContext::GrayMaskContext(std::unique_ptr<std::uint8_t[], Free> memory, int width,
                                 int height)
    : memory_(std::move(memory)),
      width_(width),
      height_(height),
      image_(memory_.get(), width, height, width, QImage::Format_Grayscale8) {}

QImage GrayMaskContext::makeImage() const {
    return grayMaskFromBytes(memory_.get(), width_, height_);
}

std::optional<GrayMaskContext> makeGrayMaskContext(int width, int height) {
    std::size_t bytes = 0;
    if (!grayBytes(width, height, bytes)) return std::nullopt;
    auto* block = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (block == nullptr) return std::nullopt;
    return GrayMaskContext(std::unique_ptr<std::uint8_t[], GrayMaskContext::Free>(block), width,
                           height);
}

QImage toGrayMask(const QImage& picture) {
    if (picture.isNull()) return {};
    if (picture.format() == QImage::Format_Grayscale8) return picture;
    // Colour over black: premultiplied colour, whose luminance Qt's conversion takes.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    if (opaque.isNull()) return {};
    opaque.fill(Qt::black);
    {
        // The painter must end before the picture is converted, hence the inner scope.
        QPainter painter(&opaque);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, picture);
    }
    return opaque.convertToFormat(QImage::Format_Grayscale8);
}

PackedGray packGrayMask(const QImage& mask) {
    PackedGray packed;
    const QImage gray = toGrayMask(mask);
    std::size_t bytes = 0;
    if (gray.isNull() || !grayBytes(gray.width(), gray.height(), bytes)) return packed;
    packed.width = gray.width();
    packed.height = gray.height();
    // Rows without padding can be shared: a width of 8 qualifies, a width of 5 has 8-byte rows and
    // is copied.
    if (gray.bytesPerLine() == gray.width()) {
        // Holding the picture keeps the pixels that bytes points to alive.
        packed.shared = gray;
        packed.bytes = packed.shared.constBits();
        return packed;
    }
    packed.owned.reset(new (std::nothrow) std::uint8_t[bytes]);
    // Returns a fresh value, since packed already carries a width and height.
    if (!packed.owned) return {};
    for (int y = 0; y < gray.height(); ++y) {
        std::memcpy(packed.owned.get() + std::size_t(y) * gray.width(), gray.constScanLine(y),
                    std::size_t(gray.width()));
    }
    packed.bytes = packed.owned.get();
    return packed;
}

QImage grayMaskFromBytes(const std::uint8_t* bytes, int width, int height) {
    std::size_t count = 0;
    if (bytes == nullptr || !grayBytes(width, height, count)) return {};
    QImage mask(width, height, QImage::Format_Grayscale8);
    if (mask.isNull()) return {};
    // Copied row by row because the picture's rows may be longer than width.
    for (int y = 0; y < height; ++y) {
        std::memcpy(mask.scanLine(y), bytes + std::size_t(y) * width, std::size_t(width));
    }
    return mask;
}

}  // namespace pelmora

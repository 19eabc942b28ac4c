// Channel image data: raw and PackBits planes, cropped while they are decoded, and the layer
// pictures and masks made from them.

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/ParallelWork.h"
#include "platform/imaging/PlanarPixels.h"
#include "psd/PSDReader.h"

namespace pelmora::PSDReader {

namespace {

[[noreturn]] void fail(PSDError::Case c) {
    throw PSDError(c);
}

// The block of a width × height plane that is kept: columns x0...x1, rows y0...y1 (ends
// excluded). An empty window keeps nothing but the data is still checked.
struct Window {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::int64_t width() const { return x1 - x0; }
    std::int64_t height() const { return y1 - y0; }
    std::int64_t area() const { return width() * height(); }
};

Window windowOf(std::int64_t width, std::int64_t height, const std::optional<PSDCrop>& crop) {
    if (!crop) return {0, 0, width, height};
    const PSDCrop& c = *crop;
    // Sums stay far below overflow: every value is a 32-bit difference or a size checked above.
    if (c.x >= 0 && c.y >= 0 && c.width > 0 && c.height > 0 && c.x + c.width <= width &&
        c.y + c.height <= height) {
        return {c.x, c.y, c.x + c.width, c.y + c.height};
    }
    return {};
}

// A decoded plane of the records' channels: not cleared first, as decoding writes every byte.
struct Plane {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;

    explicit Plane(std::int64_t area)
        : bytes(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(area))),
          size(static_cast<std::size_t>(area)) {}
    std::uint8_t* data() { return bytes.get(); }
    const std::uint8_t* data() const { return bytes.get(); }
    operator PSDByteView() const { return {bytes.get(), size}; }
    const std::uint8_t& operator[](std::size_t i) const { return bytes[i]; }
};

// Decodes every row of PackBits data, writing the part inside the window to `out` (rows of
// window width). Errors anywhere are found, inside the window or not.
void unpackInto(std::int64_t width, std::int64_t height, PSDByteView bytes, bool psb,
                const Window& window, std::uint8_t* out) {
    const std::int64_t countSize = psb ? 4 : 2;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size / countSize < height) fail(PSDError::truncated);
    const std::uint8_t* const data = bytes.data();
    const std::int64_t outWidth = window.width();
    std::int64_t at = height * countSize;
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int64_t count = psb ? std::int64_t(uint32At(bytes, row * 4))
                                       : std::int64_t(uint16At(bytes, row * 2));
        const std::int64_t rowEnd = at + count;
        if (rowEnd > size) fail(PSDError::truncated);
        std::uint8_t* dst =
            row >= window.y0 && row < window.y1 ? out + (row - window.y0) * outWidth : nullptr;
        std::int64_t p = at, col = 0;
        at = rowEnd;
        while (col < width && p < rowEnd) {
            const std::uint8_t header = data[p++];
            if (header < 128) {
                const std::int64_t length = header + 1;
                if (col + length > width || p + length > rowEnd) fail(PSDError::truncated);
                if (dst) {
                    const std::int64_t from = std::max(col, window.x0);
                    const std::int64_t to = std::min(col + length, window.x1);
                    if (from < to) {
                        std::memcpy(dst + (from - window.x0), data + p + (from - col),
                                    static_cast<std::size_t>(to - from));
                    }
                }
                p += length;
                col += length;
            } else if (header > 128) {
                const std::int64_t length = 257 - header;
                if (col + length > width || p >= rowEnd) fail(PSDError::truncated);
                const std::uint8_t value = data[p++];
                if (dst) {
                    const std::int64_t from = std::max(col, window.x0);
                    const std::int64_t to = std::min(col + length, window.x1);
                    if (from < to) {
                        std::memset(dst + (from - window.x0), value,
                                    static_cast<std::size_t>(to - from));
                    }
                }
                col += length;
            }
        }
        // A row whose bytes end early keeps zeros in the rest.
        if (dst && col < window.x1) {
            const std::int64_t from = std::max(col, window.x0);
            std::memset(dst + (from - window.x0), 0, static_cast<std::size_t>(window.x1 - from));
        }
    }
}

struct MaskPart {
    std::int64_t top, left, bottom, right;
    std::uint8_t fallback;
    const Plane* plane;  // null: the fallback everywhere

    std::uint8_t at(std::int64_t x, std::int64_t y) const {
        if (!plane || x < left || x >= right || y < top || y >= bottom) return fallback;
        return (*plane)[static_cast<std::size_t>((y - top) * (right - left) + (x - left))];
    }
};

std::uint8_t product(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// The rendered mask and the real user mask as one: their product over the union of their
// rectangles, the product of their defaults outside it.
void mergeRealMask(RawLayer& layer, const Plane* renderedPlane, const Plane& realPlane) {
    const RawLayer::MaskArea& r = layer.realMask;
    const MaskPart rendered{layer.maskTop,   layer.maskLeft,   layer.maskBottom,
                            layer.maskRight, layer.maskDefault, renderedPlane};
    const MaskPart real{r.top, r.left, r.bottom, r.right, layer.realMaskDefault, &realPlane};
    std::int64_t top = r.top, left = r.left, bottom = r.bottom, right = r.right;
    if (renderedPlane) {
        top = std::min(top, layer.maskTop);
        left = std::min(left, layer.maskLeft);
        bottom = std::max(bottom, layer.maskBottom);
        right = std::max(right, layer.maskRight);
    }
    const auto w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    QImage merged(w, h, QImage::Format_Grayscale8);
    if (merged.isNull()) fail(PSDError::tooLarge);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* line = merged.scanLine(y);
        for (int x = 0; x < w; ++x) {
            line[x] = product(rendered.at(left + x, top + y), real.at(left + x, top + y));
        }
    }
    layer.hasMask = true;
    layer.maskDefault = product(layer.maskDefault, layer.realMaskDefault);
    layer.maskTop = top;
    layer.maskLeft = left;
    layer.maskBottom = bottom;
    layer.maskRight = right;
    layer.maskImage = std::move(merged);
}

// The block of a width × height plane that decoding keeps; none for a plane without pixels.
// A plane too large to count fails.
std::optional<Window> keptWindow(std::int64_t width, std::int64_t height,
                                 const std::optional<PSDCrop>& crop) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (width > std::numeric_limits<std::int64_t>::max() / height) fail(PSDError::tooLarge);
    return windowOf(width, height, crop);
}

// One channel's bytes decoded into the window's rows at `out`, the data checked first. Decoding
// writes every byte of the window.
void decodeWindow(int compression, std::int64_t width, std::int64_t height, PSDByteView bytes,
                  bool psb, const Window& window, std::uint8_t* out) {
    const std::int64_t area = width * height;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (compression == 0) {
        if (size < area) fail(PSDError::truncated);
        for (std::int64_t y = window.y0; y < window.y1; ++y) {
            std::memcpy(out + (y - window.y0) * window.width(),
                        bytes.data() + y * width + window.x0,
                        static_cast<std::size_t>(window.width()));
        }
        return;
    }
    if (compression == 1) {
        // The row counts and the least PackBits can hold: w × h ÷ 64 bytes.
        if (size / (psb ? 4 : 2) < height || size < area / 64) fail(PSDError::truncated);
        unpackInto(width, height, bytes, psb, window, out);
        return;
    }
    fail(PSDError::unsupportedCompression);
}

}  // namespace

PSDBytes unpackBits(std::int64_t width, std::int64_t height, PSDByteView bytes, bool psb) {
    if (width <= 0 || height <= 0) return {};
    if (width > std::numeric_limits<std::int64_t>::max() / height) fail(PSDError::tooLarge);
    PSDBytes plane(static_cast<std::size_t>(width * height));
    unpackInto(width, height, bytes, psb, {0, 0, width, height}, plane.data());
    return plane;
}

PSDBytes decodeChannel(int compression, std::int64_t width, std::int64_t height, PSDByteView bytes,
                       bool psb, const std::optional<PSDCrop>& crop) {
    const std::optional<Window> window = keptWindow(width, height, crop);
    if (!window) return {};
    PSDBytes plane(static_cast<std::size_t>(window->area()));
    decodeWindow(compression, width, height, bytes, psb, *window, plane.data());
    return plane;
}

QImage makeMaskImage(int width, int height, PSDByteView plane) {
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull()) fail(PSDError::tooLarge);
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), plane.data() + std::size_t(y) * std::size_t(width),
                    static_cast<std::size_t>(width));
    }
    return image;
}

QImage makeRGBAImage(int width, int height, PSDByteView r, PSDByteView g, PSDByteView b,
                     PSDByteView a) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) fail(PSDError::tooLarge);
    // Bands of about a megabyte of pixels, side by side.
    const int bandRows = std::max(1, (1 << 18) / std::max(width, 1));
    const std::size_t bands = std::size_t((height + bandRows - 1) / bandRows);
    std::uint8_t* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    forEachInParallel(bands, bands, [&](std::size_t band) {
        const int first = static_cast<int>(band) * bandRows,
                  last = std::min(height, first + bandRows);
        for (int y = first; y < last; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(width);
            interleavePremultiplied(r.data() + row, g.data() + row, b.data() + row, a.data() + row,
                                    bits + y * stride, std::size_t(width));
        }
    });
    return image;
}

void readChannels(Cursor& cursor, RawLayer& layer, bool psb) {
    const std::int64_t w = layer.width(), h = layer.height();
    const std::int64_t mw = layer.maskWidth(), mh = layer.maskHeight();
    const RawLayer::MaskArea& real = layer.realMask;
    const std::int64_t rw = std::max<std::int64_t>(0, real.right - real.left);
    const std::int64_t rh = std::max<std::int64_t>(0, real.bottom - real.top);

    // The channels to decode, in record order, found first so that they can be decoded side
    // by side. A channel running past the data ends the list: it fails after those before it,
    // as when the channels were decoded one after another.
    struct Decode {
        int id = 0;
        int compression = 0;
        PSDByteView bytes;
        std::int64_t sourceWidth = 0, sourceHeight = 0;
        const std::optional<PSDCrop>* crop = nullptr;
    };
    std::vector<Decode> decodes;
    bool overrun = false;
    for (const RawLayer::Channel& channel : layer.channels) {
        if (channel.length < 0 || channel.length > cursor.remaining()) {
            overrun = true;
            break;
        }
        const std::int64_t end = cursor.offset + channel.length;
        const bool wanted = decodedChannels().contains(channel.id) ||
                            (channel.id == -3 && layer.hasRealMask);
        if (!wanted || channel.length < 2) {
            cursor.offset = end;
            continue;
        }
        Decode decode;
        decode.id = channel.id;
        decode.compression = cursor.readUInt16();
        decode.bytes = cursor.readView(channel.length - 2);
        cursor.offset = end;

        std::int64_t targetWidth = w, targetHeight = h;
        decode.sourceWidth = layer.sourceRight - layer.sourceLeft;
        decode.sourceHeight = layer.sourceBottom - layer.sourceTop;
        decode.crop = &layer.imageCrop;
        if (channel.id == -2) {
            targetWidth = mw, targetHeight = mh;
            decode.sourceWidth = layer.sourceMaskRight - layer.sourceMaskLeft;
            decode.sourceHeight = layer.sourceMaskBottom - layer.sourceMaskTop;
            decode.crop = &layer.maskCrop;
        } else if (channel.id == -3) {
            targetWidth = rw, targetHeight = rh;
            decode.sourceWidth = real.sourceRight - real.sourceLeft;
            decode.sourceHeight = real.sourceBottom - real.sourceTop;
            decode.crop = &layer.realMaskCrop;
        }
        if (targetWidth == 0 || targetHeight == 0) continue;
        decodes.push_back(decode);
    }
    // Planes by identifier: -3, -2, -1, 0, 1, 2. A later channel with an identifier replaces an
    // earlier one, which is only checked: a crop outside its data keeps none of it. The planes
    // are made here, on the calling thread, so that the memory they leave goes back where the
    // next record's planes come from.
    std::array<std::optional<Plane>, 6> planes;
    const auto slot = [&](int id) -> std::optional<Plane>& { return planes[id + 3]; };
    std::array<std::size_t, 6> kept{};
    kept.fill(decodes.size());
    for (std::size_t i = 0; i < decodes.size(); ++i) kept[std::size_t(decodes[i].id + 3)] = i;
    const std::optional<PSDCrop> checkOnly = PSDCrop{-1, -1, 0, 0};
    const auto sides = [](const Decode& d) {
        return std::pair{std::max<std::int64_t>(0, d.sourceWidth),
                         std::max<std::int64_t>(0, d.sourceHeight)};
    };
    std::vector<std::optional<Window>> windows(decodes.size());
    for (std::size_t i = 0; i < decodes.size(); ++i) {
        const Decode& d = decodes[i];
        const bool keeps = kept[std::size_t(d.id + 3)] == i;
        const auto [width, height] = sides(d);
        const bool countable =
            width > 0 && height > 0 && width <= std::numeric_limits<std::int64_t>::max() / height;
        if (countable) windows[i] = windowOf(width, height, keeps ? *d.crop : checkOnly);
        if (keeps) slot(d.id).emplace(windows[i] ? windows[i]->area() : 0);
    }
    forEachInParallel(decodes.size(), decodes.size(), [&](std::size_t i) {
        const Decode& d = decodes[i];
        const auto [width, height] = sides(d);
        if (!windows[i]) {
            keptWindow(width, height, *d.crop);  // fails for a plane too large to count
            return;
        }
        const bool keeps = kept[std::size_t(d.id + 3)] == i;
        decodeWindow(d.compression, width, height, d.bytes, psb, *windows[i],
                     keeps ? slot(d.id)->data() : nullptr);
    });
    if (overrun) fail(PSDError::truncated);

    const auto holds = [](const std::optional<Plane>& plane, std::int64_t area) {
        return plane && static_cast<std::int64_t>(plane->size) >= area;
    };
    const bool renderedMask = layer.hasMask && mw > 0 && mh > 0 && holds(slot(-2), mw * mh);
    if (renderedMask) {
        layer.maskImage = makeMaskImage(static_cast<int>(mw), static_cast<int>(mh), *slot(-2));
    }
    if (layer.hasRealMask && rw > 0 && rh > 0 && holds(slot(-3), rw * rh)) {
        mergeRealMask(layer, renderedMask ? &*slot(-2) : nullptr, *slot(-3));
    }
    slot(-2).reset();
    slot(-3).reset();

    if (w >= 1 && h >= 1) {
        const std::int64_t area = w * h;
        PSDBytes zeros, opaque;
        const auto plane = [&](int id) -> PSDByteView {
            if (slot(id)) return *slot(id);
            PSDBytes& fill = id == -1 ? opaque : zeros;
            if (fill.empty()) fill.assign(static_cast<std::size_t>(area), id == -1 ? 255 : 0);
            return fill;
        };
        const PSDByteView r = plane(0), g = plane(1), b = plane(2), a = plane(-1);
        for (const PSDByteView p : {r, g, b, a}) {
            if (static_cast<std::int64_t>(p.size()) < area) fail(PSDError::truncated);
        }
        layer.image = makeRGBAImage(static_cast<int>(w), static_cast<int>(h), r, g, b, a);
    }
}

}  // namespace pelmora::PSDReader

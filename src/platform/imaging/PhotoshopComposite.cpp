/*
 * Reads the flattened picture that Photoshop files carry after their layers, or just its basic
 * facts, from memory or from a file. readLayout walks the header and the section lengths through a
 * ReadAt callback, so one parser serves both sources and steps over the layers. decode then picks
 * a RowSource for the stored compression and pulls rows from it, one whole channel after another,
 * into an RGBA image that a last pass completes for grey and CMYK. A RowSource only moves forward,
 * so its rows must be taken in stored order. Failures give an empty optional or a null image.
 */
#include "platform/imaging/PhotoshopComposite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/core/FileNames.h"

namespace pelmora {
namespace {

// Files larger than this are not read at all.
constexpr std::int64_t kMaxFileBytes = std::int64_t(4) << 30;

// The values are the file's own colour mode numbers, as readLayout casts the header field to this
// type once it has matched one of them.
enum Mode { grey = 1, rgb = 3, cmyk = 4 };

// Reads `n` bytes at an offset; false when the source is shorter.
using ReadAt = std::function<bool(std::int64_t offset, std::uint8_t* into, std::size_t n)>;

// The bytes 0x01 0x2C give 1 x 256 + 44 = 300. More than 8 bytes would push the first ones out of
// the result.
std::uint64_t bigEndian(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// What decode needs to know about a file. dataOffset counts from the start of the bytes given to
// decode, so it has to change when only the tail of a file is passed.
struct Layout {
    PhotoshopCompositeInfo info;
    bool large = false;  // PSB
    int channels = 0;
    int depth = 8;
    Mode mode = rgb;
    int baseChannels = 3;
    std::int64_t dataOffset = 0;  // the compression field of the merged picture
};

std::optional<std::uint64_t> fieldAt(const ReadAt& read, std::int64_t offset, int size) {
    // Room for the largest field; callers ask for 2, 4 or 8 bytes.
    std::uint8_t b[8];
    if (!read(offset, b, static_cast<std::size_t>(size))) return std::nullopt;
    return bigEndian(b, size);
}

std::optional<Layout> readLayout(const ReadAt& read) {
    std::uint8_t h[26];
    if (!read(0, h, sizeof h) || std::memcmp(h, "8BPS", 4) != 0) return std::nullopt;
    Layout l;
    const auto version = bigEndian(h + 4, 2);
    if (version != 1 && version != 2) return std::nullopt;
    l.large = version == 2;
    l.channels = static_cast<int>(bigEndian(h + 12, 2));
    const auto height = bigEndian(h + 14, 4), width = bigEndian(h + 18, 4);
    l.depth = static_cast<int>(bigEndian(h + 22, 2));
    const auto mode = bigEndian(h + 24, 2);
    const std::uint64_t largest = l.large ? 300000 : 30000;
    // Checked while the sides are still unsigned 64-bit values, so the casts to int below can't
    // change them.
    if (l.channels < 1 || l.channels > 56 || width < 1 || height < 1 || width > largest ||
        height > largest || (l.depth != 8 && l.depth != 16)) {
        return std::nullopt;
    }
    if (mode == grey) l.baseChannels = 1;
    else if (mode == rgb) l.baseChannels = 3;
    else if (mode == cmyk) l.baseChannels = 4;
    else return std::nullopt;
    // decode reads every base channel, so a file with fewer is refused here.
    if (l.channels < l.baseChannels) return std::nullopt;
    l.mode = static_cast<Mode>(mode);
    l.info.width = static_cast<int>(width);
    l.info.height = static_cast<int>(height);

    // Colour mode data, image resources, then the layer and mask section.
    std::int64_t at = 26;
    // A length doesn't count its own 4 bytes. With lengths 0 and 1000, `at` goes from 26 to 30 and
    // then to 1034.
    for (int section = 0; section < 2; ++section) {
        const auto length = fieldAt(read, at, 4);
        if (!length) return std::nullopt;
        at += 4 + static_cast<std::int64_t>(*length);
    }
    const int lengthSize = l.large ? 8 : 4;
    const auto layerSection = fieldAt(read, at, lengthSize);
    // A large file's length has 8 bytes; without the cap a damaged one could overflow the signed
    // sum that gives dataOffset.
    if (!layerSection || *layerSection > std::uint64_t(kMaxFileBytes)) return std::nullopt;
    // The first extra channel is the merged transparency when the layer count is negative, or
    // when the file has no layers at all.
    int layerCount = 0;
    // The layer count is only there when the section has room for the inner length and the count's
    // 2 bytes; otherwise the file counts as having no layers.
    if (*layerSection >= std::uint64_t(lengthSize) + 2) {
        const auto layerInfo = fieldAt(read, at + lengthSize, lengthSize);
        if (!layerInfo) return std::nullopt;
        if (*layerInfo >= 2) {
            const auto count = fieldAt(read, at + 2 * lengthSize, 2);
            if (!count) return std::nullopt;
            // The cast brings back the sign: 0xFFFE becomes -2, two layers with the merged
            // transparency present.
            layerCount = static_cast<std::int16_t>(*count);
        }
    }
    l.info.hasAlpha = l.channels > l.baseChannels && layerCount <= 0;
    l.dataOffset = at + lengthSize + static_cast<std::int64_t>(*layerSection);
    return l;
}

// The rows of the merged picture, channel after channel, as they are stored.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row of `rowBytes`; false when the data ends first.
    virtual bool next(std::uint8_t* row) = 0;
};

class RawRows final : public RowSource {
public:
    RawRows(std::span<const std::uint8_t> data, std::size_t rowBytes) : data_(data), rowBytes_(rowBytes) {}
    bool next(std::uint8_t* row) override {
        // at_ never passes the end, so the subtraction can't wrap around.
        if (data_.size() - at_ < rowBytes_) return false;
        std::memcpy(row, data_.data() + at_, rowBytes_);
        at_ += rowBytes_;
        return true;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t rowBytes_;
    std::size_t at_ = 0;
};

// Unpacks run-length coded rows. The table of counts gives the packed size of each row, and at_
// moves on by that size whatever the row unpacks to, so a damaged row doesn't shift the ones after
// it.
class PackBitsRows final : public RowSource {
public:
    PackBitsRows(std::span<const std::uint8_t> counts, int countSize, std::span<const std::uint8_t> data,
                 std::size_t rowBytes)
        : counts_(counts), countSize_(countSize), data_(data), rowBytes_(rowBytes) {}
    bool next(std::uint8_t* row) override {
        const std::size_t c = static_cast<std::size_t>(countSize_) * row_++;
        if (c + countSize_ > counts_.size()) return false;
        const std::uint64_t length = bigEndian(counts_.data() + c, countSize_);
        if (length > data_.size() - at_) return false;
        const std::uint8_t* p = data_.data() + at_;
        const std::uint8_t* end = p + length;
        at_ += length;
        std::size_t out = 0;
        // Runs that overshoot the row are cropped; a row that comes out short stays zero.
        while (p < end && out < rowBytes_) {
            // The control byte is signed: 2 copies the next 3 bytes, -3 repeats the next byte 4
            // times, and -128 does nothing.
            const int n = static_cast<std::int8_t>(*p++);
            if (n >= 0) {
                // The smallest of the run, the packed bytes left and the room in the row, so
                // neither buffer is overrun.
                const std::size_t take = std::min<std::size_t>({std::size_t(n) + 1, std::size_t(end - p), rowBytes_ - out});
                std::memcpy(row + out, p, take);
                p += std::min<std::size_t>(std::size_t(n) + 1, std::size_t(end - p));
                out += take;
            } else if (n != -128) {
                // A repeat code with no byte after it ends the row, and the rest is filled with
                // zeros.
                if (p == end) break;
                const std::size_t take = std::min<std::size_t>(std::size_t(1 - n), rowBytes_ - out);
                std::memset(row + out, *p++, take);
                out += take;
            }
        }
        if (out < rowBytes_) std::memset(row + out, 0, rowBytes_ - out);
        return true;
    }

private:
    std::span<const std::uint8_t> counts_;
    int countSize_;
    std::span<const std::uint8_t> data_;
    std::size_t rowBytes_;
    std::size_t row_ = 0;
    std::size_t at_ = 0;
};

// Inflates rows from one continuous zlib stream that runs through all channels, so the stream's
// state has to last from one call to the next.
class ZipRows final : public RowSource {
public:
    ZipRows(std::span<const std::uint8_t> data, std::size_t rowBytes, bool predicted, int depth)
        : rowBytes_(rowBytes), predicted_(predicted), depth_(depth) {
        // inflateInit reads the allocator and input fields, so they must be cleared before it.
        std::memset(&stream_, 0, sizeof stream_);
        ok_ = inflateInit(&stream_) == Z_OK;
        input_ = data;  // zlib counts in 32 bits: a longer stream is fed in pieces
    }
    ~ZipRows() override {
        if (ok_) inflateEnd(&stream_);
    }
    bool next(std::uint8_t* row) override {
        if (!ok_) return false;
        // inflate moves next_out and avail_out on as it writes, so the loop goes on filling the
        // same row until no room is left.
        stream_.next_out = row;
        stream_.avail_out = static_cast<uInt>(rowBytes_);
        while (stream_.avail_out > 0) {
            // New input is given only once zlib has used up the last piece, as setting next_in
            // earlier would drop unread bytes.
            if (stream_.avail_in == 0 && !input_.empty()) {
                const std::size_t piece = std::min<std::size_t>(input_.size(), 1u << 30);
                stream_.next_in = const_cast<Bytef*>(input_.data());
                stream_.avail_in = static_cast<uInt>(piece);
                input_ = input_.subspan(piece);
            }
            const int status = inflate(&stream_, Z_NO_FLUSH);
            // The stream ended, is damaged, or has no input left before the row is full.
            if (status == Z_STREAM_END && stream_.avail_out > 0) return false;
            // With no input left, inflate reports Z_BUF_ERROR, which ends the loop here instead of
            // letting it spin.
            if (status != Z_OK && status != Z_STREAM_END) return false;
            // The stream may end exactly with the row's last byte, and that row is still good.
            if (status == Z_STREAM_END) break;
        }
        if (predicted_) undoPrediction(row);
        return true;
    }

private:
    // Each row starts anew and holds differences from the sample to the left: 10, 5, 255 become
    // 10, 15, 14 modulo 256. 16-bit samples are summed whole, since a carry must pass from the low
    // to the high byte: 0x00FF followed by 0x0002 gives 0x0101.
    void undoPrediction(std::uint8_t* row) const {
        if (depth_ == 8) {
            for (std::size_t x = 1; x < rowBytes_; ++x) row[x] = static_cast<std::uint8_t>(row[x] + row[x - 1]);
            return;
        }
        std::uint16_t previous = 0;
        for (std::size_t x = 0; x + 1 < rowBytes_; x += 2) {
            const auto v = static_cast<std::uint16_t>(((row[x] << 8) | row[x + 1]) + previous);
            row[x] = static_cast<std::uint8_t>(v >> 8);
            row[x + 1] = static_cast<std::uint8_t>(v);
            previous = v;
        }
    }

    z_stream stream_;
    bool ok_ = false;
    std::span<const std::uint8_t> input_;
    std::size_t rowBytes_;
    bool predicted_;
    int depth_;
};

QImage decode(const Layout& l, std::span<const std::uint8_t> bytes, std::int64_t budget) {
    const std::int64_t pixels = std::int64_t(l.info.width) * l.info.height;
    // Checked before anything is allocated: 4 bytes a pixel for the image, and a fifth for the
    // black plane of CMYK. 5000 x 4000 CMYK pixels need 100,000,000 bytes.
    if (pixels * (l.mode == cmyk ? 5 : 4) > budget) return {};
    if (l.dataOffset < 0 || std::uint64_t(l.dataOffset) + 2 > bytes.size()) return {};
    const auto compression = bigEndian(bytes.data() + l.dataOffset, 2);
    const std::span<const std::uint8_t> data = bytes.subspan(static_cast<std::size_t>(l.dataOffset) + 2);
    const std::size_t rowBytes = std::size_t(l.info.width) * (l.depth / 8);
    // Channels past the transparency are never read; they come last, so stopping early costs
    // nothing.
    const int used = l.baseChannels + (l.info.hasAlpha ? 1 : 0);

    std::unique_ptr<RowSource> rows;
    if (compression == 0) {
        rows = std::make_unique<RawRows>(data, rowBytes);
    } else if (compression == 1) {
        const int countSize = l.large ? 4 : 2;
        // The table lists the rows of all stored channels, not just the used ones, and the packed
        // data begins after all of it. Three channels of 100 rows take 2 x 3 x 100 = 600 bytes in
        // a PSD.
        const std::uint64_t tableBytes = std::uint64_t(countSize) * l.channels * l.info.height;
        if (tableBytes > data.size()) return {};
        rows = std::make_unique<PackBitsRows>(data.first(tableBytes), countSize, data.subspan(tableBytes), rowBytes);
    } else if (compression == 2 || compression == 3) {
        rows = std::make_unique<ZipRows>(data, rowBytes, compression == 3, l.depth);
    } else {
        return {};
    }

    QImage image(l.info.width, l.info.height, QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    image.fill(Qt::black);  // opaque unless an alpha channel follows
    std::vector<std::uint8_t> black;
    if (l.mode == cmyk) black.resize(static_cast<std::size_t>(pixels));
    std::vector<std::uint8_t> row(rowBytes);
    for (int c = 0; c < used; ++c) {
        const bool isAlpha = c == l.baseChannels;
        // Slots 0 to 2 are the colour bytes of an RGBA pixel and 3 is its alpha. Black, the fourth
        // CMYK channel, would land on alpha, so -1 sends it to a plane of its own; grey fills only
        // slot 0 for now.
        const int slot = isAlpha ? 3 : (l.mode == cmyk && c == 3 ? -1 : c);
        for (int y = 0; y < l.info.height; ++y) {
            if (!rows->next(row.data())) return {};
            std::uint8_t* out = slot >= 0 ? image.scanLine(y) + slot : black.data() + std::size_t(y) * l.info.width;
            const int step = slot >= 0 ? 4 : 1;
            if (l.depth == 8) {
                for (int x = 0; x < l.info.width; ++x) out[x * step] = row[x];
            } else {
                for (int x = 0; x < l.info.width; ++x) {
                    const unsigned v = (unsigned(row[2 * x]) << 8) | row[2 * x + 1];
                    // Scales 0...65535 to 0...255, rounding to the nearest: 32768 gives 128. The
                    // largest product still fits in 32 bits.
                    out[x * step] = static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
                }
            }
        }
    }
    for (int y = 0; y < l.info.height; ++y) {
        std::uint8_t* p = image.scanLine(y);
        if (l.mode == grey) {
            for (int x = 0; x < l.info.width; ++x) p[4 * x + 1] = p[4 * x + 2] = p[4 * x];
        } else if (l.mode == cmyk) {
            // Stored inverted (255 is no ink): each colour is what its ink and black leave.
            const std::uint8_t* k = black.data() + std::size_t(y) * l.info.width;
            for (int x = 0; x < l.info.width; ++x) {
                // A stored colour of 200 with black at 128 gives (25600 + 127) / 255 = 100.
                for (int i = 0; i < 3; ++i) p[4 * x + i] = static_cast<std::uint8_t>((p[4 * x + i] * k[x] + 127) / 255);
            }
        }
    }
    // The channels were written as straight colour; multiplying by alpha has to wait until they
    // are all in.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The reader keeps only the span, so the bytes must outlive it.
ReadAt spanReader(std::span<const std::uint8_t> bytes) {
    return [bytes](std::int64_t offset, std::uint8_t* into, std::size_t n) {
        // The offset is compared with the size first, so that the subtraction can't wrap around.
        if (offset < 0 || std::uint64_t(offset) > bytes.size() || bytes.size() - std::uint64_t(offset) < n) return false;
        std::memcpy(into, bytes.data() + offset, n);
        return true;
    };
}

// An open regular file; none for FIFOs, devices, folders and files over the cap.
struct RegularFile {
    int fd = -1;
    std::int64_t size = 0;
    explicit RegularFile(const std::filesystem::path& path) {
        // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
        // terminal from becoming the controlling one. The type is then checked on the open
        // descriptor, so it is that of the file actually read.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes)) {
            ::close(fd);
            // Tells callers that the open failed, and keeps the destructor from closing the
            // descriptor twice.
            fd = -1;
        }
        size = fd >= 0 ? info.st_size : 0;
    }
    ~RegularFile() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool readAt(std::int64_t offset, std::uint8_t* into, std::size_t n) const {
        while (n > 0) {
            // pread may return fewer bytes than asked for, hence the loop. An interrupted call is
            // tried again, while 0, the end of the file, counts as a failure.
            const ssize_t got = ::pread(fd, into, n, offset);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            into += got, offset += got, n -= static_cast<std::size_t>(got);
        }
        return true;
    }
};

}  // namespace

// The start of a file is enough as long as it reaches the layer count, because dataOffset isn't
// compared with the size here.
std::optional<PhotoshopCompositeInfo> readPhotoshopCompositeInfo(std::span<const std::uint8_t> bytes) {
    const auto layout = readLayout(spanReader(bytes));
    if (!layout) return std::nullopt;
    return layout->info;
}

QImage decodePhotoshopComposite(std::span<const std::uint8_t> bytes, std::int64_t budget) {
    const auto layout = readLayout(spanReader(bytes));
    if (!layout) return {};
    return decode(*layout, bytes, budget);
}

std::optional<PhotoshopCompositeInfo> readPhotoshopCompositeInfo(const std::filesystem::path& path) {
    const RegularFile file(path);
    if (file.fd < 0) return std::nullopt;
    const auto layout = readLayout([&file](std::int64_t offset, std::uint8_t* into, std::size_t n) {
        return file.readAt(offset, into, n);
    });
    // The merged picture must at least begin inside the file.
    if (!layout || layout->dataOffset + 2 > file.size) return std::nullopt;
    return layout->info;
}

QImage readPhotoshopComposite(const std::filesystem::path& path) {
    const RegularFile file(path);
    if (file.fd < 0) return {};
    const auto layout = readLayout([&file](std::int64_t offset, std::uint8_t* into, std::size_t n) {
        return file.readAt(offset, into, n);
    });
    if (!layout || layout->dataOffset + 2 > file.size) return {};
    // Only the merged picture is read, not the layers before it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size - layout->dataOffset));
    if (!file.readAt(layout->dataOffset, bytes.data(), bytes.size())) return {};
    // The buffer begins at the compression field, so the copy's offset becomes 0 while the rest of
    // the layout still holds.
    Layout shifted = *layout;
    shifted.dataOffset = 0;
    return decode(shifted, bytes, kPhotoshopCompositeBudget);
}

// Goes by the name alone; the contents are first looked at in readLayout.
bool isPhotoshopExtension(const std::filesystem::path& path) {
    const std::string extension = lowercaseExtension(path);
    return extension == "psd" || extension == "psb";
}

}  // namespace pelmora

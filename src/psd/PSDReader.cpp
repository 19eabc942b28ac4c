/*
 * Parses a document in one forward pass over a single Cursor, so each step starts where the one
 * before it stopped. parse checks the header, takes the light angles from the image resources,
 * then collects every layer record into a RawLayer. Next come the size and memory limits, with
 * cropping to the canvas as the fallback for layers too large as stored. After that readChannels
 * goes through the same layers in the same order, and makeRecords turns them into the document's
 * layers.
 */
#include "psd/PSDReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "psd/PSDStrings.h"

namespace pelmora::PSDReader {

namespace {

constexpr std::int64_t kMaxSide = 30000;
constexpr std::int64_t kMaxLayers = 10000;
constexpr int kMaxChannels = 56;
constexpr std::int64_t kMaxArea = 600'000'000;

[[noreturn]] void fail(PSDError::Case c) {
    throw PSDError(c);
}

// Rectangle coordinates are signed, since a layer may start above or left of the canvas: the bytes
// FF FF FF F6 become -10, not 4294967286.
std::int64_t readInt32(Cursor& cursor) {
    return static_cast<std::int32_t>(cursor.readUInt32());
}

// Reads the layer mask data of a record (the bytes after its length).
void readMaskData(PSDByteView data, RawLayer& layer) {
    // The rectangle, default, flags and two more bytes make 20. Shorter data leaves hasMask false.
    if (data.size() < 20) return;
    Cursor cursor(data);
    layer.hasMask = true;
    layer.maskTop = layer.sourceMaskTop = readInt32(cursor);
    layer.maskLeft = layer.sourceMaskLeft = readInt32(cursor);
    layer.maskBottom = layer.sourceMaskBottom = readInt32(cursor);
    layer.maskRight = layer.sourceMaskRight = readInt32(cursor);
    layer.maskDefault = cursor.readUInt8();
    const std::uint8_t flags = cursor.readUInt8();
    layer.maskDisabled = (flags & 2) != 0;
    layer.maskFromRender = (flags & 8) != 0;
    if (data.size() < 36) return;
    // Mask parameters (flags bit 4) come before the real user mask's fields.
    if ((flags & 16) != 0 && cursor.remaining() > 0) {
        const std::uint8_t present = cursor.readUInt8();
        // The set bits tell which parameters are stored, and so how many bytes to pass over: 5
        // means 1 + 1 = 2, 15 means 1 + 8 + 1 + 8 = 18.
        const std::int64_t sizes = ((present & 1) ? 1 : 0) + ((present & 2) ? 8 : 0) +
                                   ((present & 4) ? 1 : 0) + ((present & 8) ? 8 : 0);
        if (cursor.remaining() < sizes) return;
        cursor.skip(sizes);
    }
    // The real mask needs 18 bytes: flags, default and four coordinates. Without parameters a
    // 36-byte block has exactly that many left after the first 18; with fewer, hasRealMask stays
    // false.
    if (cursor.remaining() < 18) return;
    const std::uint8_t realFlags = cursor.readUInt8();
    layer.realMaskDefault = cursor.readUInt8();
    RawLayer::MaskArea& real = layer.realMask;
    real.top = real.sourceTop = readInt32(cursor);
    real.left = real.sourceLeft = readInt32(cursor);
    real.bottom = real.sourceBottom = readInt32(cursor);
    real.right = real.sourceRight = readInt32(cursor);
    layer.hasRealMask = (realFlags & 2) == 0;  // a disabled real mask is left out
}

// Clamps the rectangle to the canvas in place and returns the kept part relative to the old
// corner, or nothing when the rectangle already fits. With width 50, left -10 and right 90 become
// 0 and 50, and the crop has x 10 and width 50. The clamped low edge bounds the high one, so a
// rectangle wholly outside gets size 0, not a negative one.
std::optional<PSDCrop> cropRect(std::int64_t& top, std::int64_t& left, std::int64_t& bottom,
                                std::int64_t& right, std::int64_t width, std::int64_t height) {
    const std::int64_t newLeft = std::clamp<std::int64_t>(left, 0, width);
    const std::int64_t newTop = std::clamp<std::int64_t>(top, 0, height);
    const std::int64_t newRight = std::clamp<std::int64_t>(right, newLeft, width);
    const std::int64_t newBottom = std::clamp<std::int64_t>(bottom, newTop, height);
    if (newLeft == left && newTop == top && newRight - newLeft == right - left &&
        newBottom - newTop == bottom - top) {
        return std::nullopt;
    }
    PSDCrop crop{newLeft - left, newTop - top, newRight - newLeft, newBottom - newTop};
    top = newTop;
    left = newLeft;
    bottom = newBottom;
    right = newRight;
    return crop;
}

std::int64_t side(std::int64_t low, std::int64_t high) {
    return std::max<std::int64_t>(0, high - low);
}

// The bytes the decoded pictures need at once: every record's picture and masks, plus the
// planes of the record being decoded.
std::int64_t decodedBytes(const std::vector<RawLayer>& layers) {
    std::int64_t total = 0, largest = 0;
    for (const RawLayer& l : layers) {
        const std::int64_t area = l.width() * l.height();
        const std::int64_t mask = l.maskWidth() * l.maskHeight();
        std::int64_t real = 0, merged = 0;
        if (l.hasRealMask) {
            const RawLayer::MaskArea& r = l.realMask;
            real = side(r.left, r.right) * side(r.top, r.bottom);
            merged = side(std::min(r.left, l.maskLeft), std::max(r.right, l.maskRight)) *
                     side(std::min(r.top, l.maskTop), std::max(r.bottom, l.maskBottom));
        }
        const std::int64_t planes = 4 * area + mask + real;
        total += 4 * area + mask + merged;
        // Planes count for the largest layer only, as layers are decoded one after another. Two
        // 100 × 100 layers without masks give 2 × 40,000 plus 40,000, so 120,000.
        largest = std::max(largest, planes);
    }
    return total + largest;
}

}  // namespace

const std::set<std::string, std::less<>>& longLengthKeys() {
    static const std::set<std::string, std::less<>> keys{
        "LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
        "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    return keys;
}

const std::set<int>& decodedChannels() {
    static const std::set<int> ids{-1, 0, 1, 2, -2};
    return ids;
}

bool isPhotoshopFile(const std::filesystem::path& url) {
    // Without O_NONBLOCK opening a FIFO waits for a writer for ever.
    const int fd = ::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    bool result = false;
    // Testing the open descriptor instead of the path means the file checked is the file read,
    // even if the path is replaced in between.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char magic[4] = {};
        std::size_t got = 0;
        // read may return fewer bytes than asked for or be interrupted by a signal, so it is
        // repeated until four are in or the file ends.
        while (got < sizeof magic) {
            const ssize_t n = ::read(fd, magic + got, sizeof magic - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        result = got == 4 && std::memcmp(magic, "8BPS", 4) == 0;
    }
    ::close(fd);
    return result;
}

Resources readResources(PSDByteView section) {
    Resources resources;
    Cursor cursor(section);
    while (cursor.remaining() >= 12) {
        if (cursor.readASCII(4) != "8BIM") break;
        const std::uint16_t id = cursor.readUInt16();
        const std::int64_t nameLength = cursor.readUInt8();
        // The name with its length byte fills an even number of bytes: a length of 0 skips 1 more,
        // 3 skips 3, 4 skips 5.
        cursor.skip(nameLength + ((nameLength + 1) % 2));
        const std::int64_t size = cursor.readUInt32();
        const PSDByteView data = cursor.readView(size);
        if (size % 2 == 1 && cursor.remaining() >= 1) cursor.skip(1);
        if (data.size() < 4) continue;
        const double value = static_cast<std::int32_t>(uint32At(data, 0));
        if (id == 1037) resources.globalAngle = value;
        if (id == 1049) resources.globalAltitude = value;
    }
    return resources;
}

// Reads a count of UTF-16 units, then the units, high byte first. A zero count or too few bytes
// give nothing, so readLayerRecord keeps the name it has. NULs are cut from both ends; a name made
// only of NULs is an empty string, which does replace the earlier name.
std::optional<std::string> unicodeName(PSDByteView bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const std::int64_t count = uint32At(bytes, 0);
    if (count == 0 || static_cast<std::int64_t>(bytes.size()) < 4 + 2 * count) return std::nullopt;
    std::u16string units(static_cast<std::size_t>(count), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[4 + 2 * i] << 8 | bytes[5 + 2 * i]);
    }
    const std::size_t first = units.find_first_not_of(u'\0');
    if (first == std::u16string::npos) return std::string();
    const std::size_t last = units.find_last_not_of(u'\0');
    return PSDStrings::utf16ToUtf8(std::u16string_view(units).substr(first, last - first + 1));
}

// Reads one record and leaves the cursor at the end given by its extra length, ready for the next
// record. Channel lengths are only noted here, because the channel data follows after the last
// record.
RawLayer readLayerRecord(Cursor& cursor, bool psb) {
    RawLayer layer;
    layer.top = layer.sourceTop = readInt32(cursor);
    layer.left = layer.sourceLeft = readInt32(cursor);
    layer.bottom = layer.sourceBottom = readInt32(cursor);
    layer.right = layer.sourceRight = readInt32(cursor);

    const int channelCount = cursor.readUInt16();
    if (channelCount > kMaxChannels) fail(PSDError::tooLarge);
    for (int i = 0; i < channelCount; ++i) {
        const int id = static_cast<std::int16_t>(cursor.readUInt16());
        const std::int64_t length = psb ? cursor.readLength64() : cursor.readUInt32();
        layer.channels.push_back({id, length});
    }
    if (cursor.readASCII(4) != "8BIM") fail(PSDError::truncated);
    layer.blendKey = cursor.readASCII(4);
    layer.opacity = cursor.readUInt8();
    layer.clipping = cursor.readUInt8() != 0;
    layer.hidden = (cursor.readUInt8() & 2) != 0;
    cursor.skip(1);
    const std::int64_t extraLength = cursor.readUInt32();
    const std::int64_t end = cursor.offset + extraLength;

    readMaskData(cursor.readView(cursor.readUInt32()), layer);
    cursor.skip(cursor.readUInt32());  // blending ranges

    const std::int64_t nameLength = cursor.readUInt8();
    layer.name = PSDStrings::macRomanToUtf8(cursor.readView(nameLength));
    // Length byte, name and padding together fill a multiple of four: 5 characters take 1 + 5 + 2
    // = 8 bytes, 3 need no padding.
    cursor.skip(3 - nameLength % 4);

    while (end - cursor.offset >= 12) {
        const std::string signature = cursor.readASCII(4);
        if (signature != "8BIM" && signature != "8B64") break;
        std::string key = cursor.readASCII(4);
        std::int64_t length = 0;
        // An 8B64 block has an 8-byte length in either format, the listed keys only in a PSB. The
        // 12 bytes tested by the loop cover a 4-byte length, so the longer one needs its own test.
        if (signature == "8B64" || (psb && longLengthKeys().contains(key))) {
            if (end - cursor.offset < 8) break;
            length = cursor.readLength64();
        } else {
            length = cursor.readUInt32();
        }
        PSDBytes bytes = cursor.readBytes(length);
        if (length % 2 == 1) cursor.skip(1);
        if (key == "luni") {
            if (auto name = unicodeName(bytes)) layer.name = std::move(*name);
        } else if (key == "iOpa") {
            if (!bytes.empty()) layer.fill = bytes[0];
        } else if (key == "lsct" || key == "lsdk") {
            if (bytes.size() >= 4) layer.section = static_cast<std::int32_t>(uint32At(bytes, 0));
        }
        // Comes last because it moves key and bytes away. A repeated key keeps its last block.
        layer.extra.insert_or_assign(std::move(key), std::move(bytes));
    }
    cursor.offset = end;
    return layer;
}

void RawLayer::cropToDocument(std::int64_t width, std::int64_t height) {
    // A crop is stored only when the rectangle changed; an empty imageCrop means it already lay
    // inside the canvas.
    if (auto crop = cropRect(top, left, bottom, right, width, height)) imageCrop = crop;
    if (hasMask) {
        if (auto crop = cropRect(maskTop, maskLeft, maskBottom, maskRight, width, height)) {
            maskCrop = crop;
        }
    }
    if (hasRealMask) {
        if (auto crop = cropRect(realMask.top, realMask.left, realMask.bottom, realMask.right,
                                 width, height)) {
            realMaskCrop = crop;
        }
    }
}

bool fitsSizeLimits(const std::vector<RawLayer>& layers) {
    std::int64_t total = 0;
    for (const RawLayer& l : layers) {
        const std::int64_t w = l.width(), h = l.height(), mw = l.maskWidth(), mh = l.maskHeight();
        if (w > kMaxSide || h > kMaxSide || mw > kMaxSide || mh > kMaxSide) return false;
        total += w * h + mw * mh;
        if (total > kMaxArea) return false;
    }
    return true;
}

PSDDocument parse(PSDByteView bytes, const ParseOptions& options) {
    Cursor cursor(bytes);
    if (cursor.readASCII(4) != "8BPS") fail(PSDError::notPSD);
    const std::uint16_t version = cursor.readUInt16();
    if (version != 1 && version != 2) fail(PSDError::unsupportedVersion);
    const bool psb = version == 2;
    cursor.skip(6);
    cursor.readUInt16();  // channel count
    const std::int64_t height = cursor.readUInt32();
    const std::int64_t width = cursor.readUInt32();
    const std::uint16_t depth = cursor.readUInt16();
    const std::uint16_t mode = cursor.readUInt16();
    // The order of these tests decides which message the user gets: a 16-bit document 40000 wide
    // is reported as too large, not for its depth.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        fail(PSDError::tooLarge);
    }
    if (depth != 8) fail(PSDError::unsupportedDepth);
    if (mode != 3) fail(PSDError::unsupportedColorMode);

    cursor.skip(cursor.readUInt32());  // colour mode data
    const Resources resources = readResources(cursor.readView(cursor.readUInt32()));

    PSDDocument document;
    document.width = static_cast<int>(width);
    document.height = static_cast<int>(height);
    document.globalAngle = resources.globalAngle;
    document.globalAltitude = resources.globalAltitude;

    const std::int64_t layerAndMaskLength = psb ? cursor.readLength64() : cursor.readUInt32();
    if (cursor.remaining() < layerAndMaskLength) fail(PSDError::truncated);
    // A document without layer data is accepted and comes back with its size and angles but no
    // layers.
    if (layerAndMaskLength < 4) return document;

    cursor.skip(psb ? 8 : 4);  // layer information length
    // The count is signed and only its magnitude matters here: FFFD is -3 and stands for three
    // layers. Widening to int before abs turns -32768 into 32768, which then fails the limit.
    const int count = std::abs(static_cast<int>(static_cast<std::int16_t>(cursor.readUInt16())));
    if (count > kMaxLayers) fail(PSDError::tooLarge);
    std::vector<RawLayer> layers;
    layers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) layers.push_back(readLayerRecord(cursor, psb));

    // Layers within the limits are kept whole, even where they reach past the canvas. Cropping is
    // the second attempt and has to come before readChannels, which is handed each layer together
    // with its crops.
    if (!fitsSizeLimits(layers)) {
        for (RawLayer& layer : layers) layer.cropToDocument(width, height);
        if (!fitsSizeLimits(layers)) fail(PSDError::tooLarge);
    }
    for (RawLayer& layer : layers) {
        const RawLayer::MaskArea& r = layer.realMask;
        // An oversized real mask is dropped instead of failing the document. This has to precede
        // decodedBytes, which counts the real mask only while hasRealMask is set.
        if (side(r.left, r.right) > kMaxSide || side(r.top, r.bottom) > kMaxSide) {
            layer.hasRealMask = false;
        }
    }
    if (decodedBytes(layers) > options.memoryBudget) fail(PSDError::tooLarge);

    // Channel data is stored in the order of the records, so the loop must keep that order for the
    // cursor to stay in step.
    for (RawLayer& layer : layers) readChannels(cursor, layer, psb);
    document.layers =
        makeRecords(std::move(layers), document.width, document.height, document.globalAngle,
                    document.globalAltitude);
    return document;
}

}  // namespace pelmora::PSDReader

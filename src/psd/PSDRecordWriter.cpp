// One layer record with its channel data, PackBits rows, additional blocks, names and keys.

#include <algorithm>
#include <cmath>

#include "psd/PSDStrings.h"
#include "psd/PSDWriter.h"

namespace pelmora::PSDWriter {

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN is handled first because clamp
// would hand it on; the clamp then brings infinities and huge values into the range of int64,
// since converting a double outside it is undefined.
std::int64_t roundedInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    return static_cast<std::int64_t>(std::round(std::clamp(value, -kLimit, kLimit)));
}

std::int64_t truncatedInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 4611686018427387904.0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

std::array<std::uint8_t, 2> int16Rounded(double value) {
    return int16Field(std::clamp<std::int64_t>(roundedInteger(value), -32768, 32767));
}

// Encodes one row greedily. Two to 128 equal bytes become a header of 257 - r and the byte; other
// bytes become a header of L - 1 and up to 128 literals. The row 7 7 7 1 2 gives 254 7, then 1 1
// 2. The header 128 never occurs, as runs give 129 to 255 and literals 0 to 127.
void appendPackBits(PSDBytes& out, PSDByteView row) {
    const std::size_t n = row.size();
    std::size_t p = 0;
    while (p < n) {
        std::size_t r = 1;
        while (p + r < n && r < 128 && row[p + r] == row[p]) ++r;
        if (r >= 2) {
            out.push_back(static_cast<std::uint8_t>(257 - r));  // 1 - r in two's complement
            out.push_back(row[p]);
            p += r;
            continue;
        }
        // A literal stretch takes at least one byte and ends before the next equal pair, so that
        // the pair is coded as a run: 1 2 2 gives 0 1, then 255 2.
        std::size_t L = 1;
        while (L < 128 && p + L < n && !(p + L + 1 < n && row[p + L] == row[p + L + 1])) ++L;
        out.push_back(static_cast<std::uint8_t>(L - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(p),
                   row.begin() + static_cast<std::ptrdiff_t>(p + L));
        p += L;
    }
}

PSDBytes packBits(PSDByteView row) {
    PSDBytes out;
    out.reserve(row.size() + row.size() / 128 + 2);
    appendPackBits(out, row);
    return out;
}

// Writes the compression field 1, a table with one two-byte count per row, then the rows. A plane
// 4 wide and 2 high filled with 255 packs to 253 255 per row, so 2 + 4 + 4 = 10 bytes. A plane
// without area is just the field 0.
PSDBytes compressChannel(PSDByteView bytes, std::int64_t width, std::int64_t height) {
    PSDBytes out;
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(bytes.size()) < static_cast<std::uint64_t>(width * height)) {
        append(out, int16Field(0));
        return out;
    }
    append(out, int16Field(1));
    // Kept as an index, since appending rows can move the vector's storage. A row's count is known
    // only after packing, so the table is reserved first and filled row by row.
    const std::size_t counts = out.size();
    out.resize(counts + 2 * static_cast<std::size_t>(height));
    const auto w = static_cast<std::size_t>(width);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::size_t before = out.size();
        appendPackBits(out, bytes.subspan(static_cast<std::size_t>(y) * w, w));
        const auto count = int16Field(static_cast<std::int64_t>(out.size() - before));
        std::copy(count.begin(), count.end(), out.begin() + counts + 2 * y);
    }
    return out;
}

// The stored length includes the padding byte: 5 bytes of data are written with length 6 and a
// zero at the end. readLayerRecord skips padding only after odd lengths, so it stays in step. The
// key is written as given and has to be four characters.
PSDBytes block(std::string_view key, PSDByteView data) {
    PSDBytes out;
    out.reserve(12 + data.size() + 1);
    out.insert(out.end(), {'8', 'B', 'I', 'M'});
    out.insert(out.end(), key.begin(), key.end());
    const std::size_t length = data.size() + (data.size() % 2);
    append(out, int32Field(static_cast<std::int64_t>(length)));
    append(out, data);
    if (data.size() % 2 != 0) out.push_back(0);
    return out;
}

// An opacity of 0.5 gives 127.5, rounded to 128. It is the first of four bytes, where
// readLayerRecord takes it.
PSDBytes fillOpacityBlock(double fillOpacity) {
    const auto value = std::clamp<std::int64_t>(roundedInteger(fillOpacity * 255), 0, 255);
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(value), 0, 0, 0};
    return block("iOpa", data);
}

// Cuts to 255 bytes because the length has one byte, then pads length and name together to a
// multiple of four, as readLayerRecord expects: "Layer" takes 1 + 5 + 2 = 8 bytes.
PSDBytes legacyName(std::string_view name) {
    std::string roman = PSDStrings::utf8ToMacRoman(name);
    if (roman.size() > 255) roman.resize(255);
    PSDBytes out;
    out.push_back(static_cast<std::uint8_t>(roman.size()));
    out.insert(out.end(), roman.begin(), roman.end());
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

// The count is in UTF-16 units, so a character stored as a surrogate pair counts as two; no
// terminator is added.
PSDBytes unicodeName(std::string_view name) {
    const std::u16string units = PSDStrings::utf8ToUtf16(name);
    PSDBytes out;
    out.reserve(4 + 2 * units.size());
    append(out, int32Field(static_cast<std::int64_t>(units.size())));
    for (const char16_t u : units) append(out, int16Field(u));
    return out;
}

std::string_view blendKey(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal: return "norm";
        case BlendMode::darken: return "dark";
        case BlendMode::multiply: return "mul ";
        case BlendMode::colorBurn: return "idiv";
        case BlendMode::linearBurn: return "lbrn";
        case BlendMode::lighten: return "lite";
        case BlendMode::screen: return "scrn";
        case BlendMode::colorDodge: return "div ";
        case BlendMode::linearDodge: return "lddg";
        case BlendMode::overlay: return "over";
        case BlendMode::softLight: return "sLit";
        case BlendMode::hardLight: return "hLit";
        case BlendMode::difference: return "diff";
        case BlendMode::exclusion: return "smud";
        case BlendMode::subtract: return "fsub";
        case BlendMode::divide: return "fdiv";
        case BlendMode::hue: return "hue ";
        case BlendMode::saturation: return "sat ";
        case BlendMode::color: return "colr";
        case BlendMode::luminosity: return "lum ";
    }
    return "norm";
}

namespace {

struct Channel {
    int id = 0;
    PSDBytes data;  // compressed, compression field included
};

// Splits premultiplied RGBA into alpha and un-premultiplied colour planes in one pass.
std::array<PSDBytes, 4> splitPlanes(const PSDBytes& rgba, std::size_t count) {
    std::array<PSDBytes, 4> planes;  // alpha, red, green, blue
    for (PSDBytes& plane : planes) plane.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* px = rgba.data() + 4 * i;
        const unsigned a = px[3];
        planes[0][i] = static_cast<std::uint8_t>(a);
        for (int c = 0; c < 3; ++c) {
            // Undoes the premultiplying with rounding: alpha 128 and colour 64 give (16320 + 64) /
            // 128 = 128. Alpha 0 would divide by zero and has no colour to recover; min catches a
            // colour larger than its alpha.
            planes[c + 1][i] =
                a == 0 ? 0
                       : static_cast<std::uint8_t>(std::min(255u, (px[c] * 255u + a / 2) / a));
        }
    }
    return planes;
}

}  // namespace

// Appends the record to one buffer and its channel data to another. Both grow in the same layer
// order, because parse reads all records first and then the data in that order. Channels are
// compressed before the record is written, as it states their sizes.
void writeLayerRecord(const RecordRequest& request, std::int64_t& counter, PSDBytes& records,
                      PSDBytes& channelData) {
    ++counter;
    const std::int64_t w = request.width;
    const std::int64_t h = request.height;
    std::vector<Channel> channels;
    channels.reserve(5);
    const int ids[4] = {-1, 0, 1, 2};
    if (w > 0 && h > 0) {
        const auto count = static_cast<std::size_t>(w * h);
        // Missing or too few pixels give an opaque white layer: alpha and all colours 255.
        if (request.pixels && request.pixels->size() >= 4 * count) {
            const std::array<PSDBytes, 4> planes = splitPlanes(*request.pixels, count);
            for (int i = 0; i < 4; ++i) channels.push_back({ids[i], compressChannel(planes[i], w, h)});
        } else {
            const PSDBytes white(count, 255);
            const PSDBytes compressed = compressChannel(white, w, h);
            for (const int id : ids) channels.push_back({id, compressed});
        }
    } else {
        for (const int id : ids) channels.push_back({id, compressChannel({}, 0, 0)});
    }
    if (request.mask)
        channels.push_back({-2, compressChannel(request.mask->bytes, request.mask->width,
                                                request.mask->height)});

    PSDBytes& out = records;
    append(out, int32Field(request.top));
    append(out, int32Field(request.left));
    append(out, int32Field(request.top + h));
    append(out, int32Field(request.left + w));
    append(out, int16Field(static_cast<std::int64_t>(channels.size())));
    for (const Channel& channel : channels) {
        append(out, int16Field(channel.id));
        append(out, int32Field(static_cast<std::int64_t>(channel.data.size())));
    }
    out.insert(out.end(), {'8', 'B', 'I', 'M'});
    std::string key(request.blendKey);
    key.resize(4, ' ');
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(roundedInteger(request.opacity * 255), 0, 255)));
    out.push_back(request.clipped ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>((request.hidden ? 2 : 0) + (request.section ? 24 : 0)));
    out.push_back(0);

    // Gathered apart because its length is written before it. The order of mask, blending ranges,
    // name and blocks is the one readLayerRecord depends on.
    PSDBytes extra;
    if (request.mask) {
        const Mask& m = *request.mask;
        // The 20 bytes are the rectangle, a default of 0, the flags and two zeros; readMaskData
        // takes flag 2 as disabled.
        append(extra, int32Field(20));
        append(extra, int32Field(m.top));
        append(extra, int32Field(m.left));
        append(extra, int32Field(m.top + m.height));
        append(extra, int32Field(m.left + m.width));
        extra.push_back(0);
        extra.push_back(m.enabled ? 0 : 2);
        extra.push_back(0);
        extra.push_back(0);
    } else {
        append(extra, int32Field(0));
    }
    append(extra, int32Field(0));
    append(extra, legacyName(request.name));
    append(extra, block("luni", unicodeName(request.name)));
    append(extra, request.blocks);
    append(out, int32Field(static_cast<std::int64_t>(extra.size())));
    append(out, extra);

    for (const Channel& channel : channels) append(channelData, channel.data);
}

}  // namespace pelmora::PSDWriter

/*
 * Turns Photoshop adjustment blocks into layer content, and four kinds of content back into block
 * bytes. decodeBinary and decodeDescriptor each walk a table of keys in order and pass a block
 * that is present to its decoder, which starts from the kind's default content and overwrites what
 * it reads. Fixed layouts check their length before reading at offsets, while the cursor and
 * descriptor readers run inside guarded, which turns a PSDError into none. The encoders use the
 * same scale factors as their readers and replace non-finite numbers before writing. Calls share
 * nothing but constant tables.
 */
#include "psd/PSDAdjustments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "psd/PSDWriter.h"

namespace pelmora::PSDAdjustments {

namespace {

using Content = AdjustmentLayerContent;

// Used in both directions: when a block asks for a tint but its colour can't be decoded, and when
// a layer without a tint still has to write a tintColor item.
const RGBA kDefaultTint{225.0 / 255, 211.0 / 255, 179.0 / 255, 1};

// Ties a descriptor key to a BlackWhite field through a member pointer, so that reading and
// writing loop over one table and can't disagree. The table order is also the order in which the
// items are written.
struct WeightKey {
    std::string_view key;
    double BlackWhite::*weight;
};
constexpr WeightKey kWeightKeys[] = {
    {"Rd  ", &BlackWhite::reds},  {"Yllw", &BlackWhite::yellows}, {"Grn ", &BlackWhite::greens},
    {"Cyn ", &BlackWhite::cyans}, {"Bl  ", &BlackWhite::blues},   {"Mgnt", &BlackWhite::magentas},
};

// Takes the four bytes as a float's bit pattern; no numeric conversion happens.
float floatAt(PSDByteView bytes, std::int64_t offset) {
    return std::bit_cast<float>(PSDReader::uint32At(bytes, offset));
}

// The pointer refers into the given blocks and is valid only as long as they are. Null means the
// key is absent, which differs from a block that is present but empty.
const PSDBytes* find(const PSDBlocks& blocks, std::string_view key) {
    const auto it = blocks.find(key);
    return it == blocks.end() ? nullptr : &it->second;
}

// 16-bit colour components: clamped to 0...1, × 65535, rounded.
std::uint16_t component16(double v) {
    // The fallback 0 makes a NaN component black. 0.5 gives 32767.5, which rounds up to 32768.
    return static_cast<std::uint16_t>(clampRounded(v * 65535, 0, 65535, 0));
}

}  // namespace

// CgEd is not in the set, although decodeBinary reads it; encodeAdjustment writes it next to a
// brit block, which is. The transparent comparison lets a string_view be looked up without
// building a string.
const std::set<std::string, std::less<>>& adjustmentKeys() {
    static const std::set<std::string, std::less<>> keys{
        "levl", "curv", "hue2", "hue ", "expA", "grdm", "brit", "blnc",
        "nvrt", "thrs", "post", "mixr", "selc", "blwh", "phfl", "vibA"};
    return keys;
}

// The non-finite test must come before the clamp, because NaN would pass through std::clamp. The
// fallback is clamped too, and low must not exceed high. With the bounds 0 to 100 and fallback 25,
// infinity gives 25, not 100, while 250 gives 100.
std::int64_t clampRounded(double value, double low, double high, double fallback) {
    if (!std::isfinite(value)) value = std::isfinite(fallback) ? fallback : low;
    return static_cast<std::int64_t>(std::round(std::clamp(value, low, high)));
}

// A non-finite colour component becomes 0, but a non-finite alpha becomes 1, so a damaged alpha
// doesn't hide the colour.
RGBA clampColor(const RGBA& c) {
    const auto unit = [](double v, double otherwise) {
        return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : otherwise;
    };
    return RGBA{unit(c.r, 0), unit(c.g, 0), unit(c.b, 0), unit(c.a, 1)};
}

// Divides by the D50 white point, so x 0.9642, y 1, z 0.8249 gives 100, 0, 0. Below the cutoff a
// straight line replaces the cube root; both give about 0.2069 where they meet, and the line gives
// exactly the offset that makes y 0 come out as lightness 0.
std::array<double, 3> xyzToLab(double x, double y, double z) {
    const auto f = [](double t) {
        return t > 0.008856451679035631 ? std::cbrt(t)
                                        : t / 0.12841854934601665 + 0.13793103448275862;
    };
    const double fx = f(x / 0.9642), fy = f(y), fz = f(z / 0.8249);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Builds a small colour object in memory so that decodeColor does the conversion, the same way as
// for colours stored in descriptors. Values must already be in descriptor units, such as percent
// or degrees.
std::optional<RGBA> makeColor(std::string_view classID,
                              std::initializer_list<std::pair<std::string_view, double>> items) {
    PSDObject object;
    object.classID = std::string(classID);
    for (const auto& [key, value] : items) {
        object.items.push_back({std::string(key), PSDValue::makeDouble(value)});
    }
    return object.decodeColor();
}

// Consumes ten bytes whatever the colour space, even one it can't convert, so a caller reading a
// list of records stays aligned after a none.
std::optional<RGBA> readColorRecord(PSDReader::Cursor& cursor) {
    const std::uint16_t space = cursor.readUInt16();
    std::array<std::uint16_t, 4> c{};
    for (std::uint16_t& component : c) component = cursor.readUInt16();
    const auto fraction = [](std::uint16_t v) { return v / 65535.0; };
    switch (space) {
    case 0: return RGBA{fraction(c[0]), fraction(c[1]), fraction(c[2]), 1};
    case 1:
        return makeColor("HSBC", {{"H   ", fraction(c[0]) * 360},
                                  {"Strt", fraction(c[1]) * 100},
                                  {"Brgh", fraction(c[2]) * 100}});
    // The stored CMYK components run backwards: 65535 is no ink and 0 is 100 percent, hence the
    // subtraction from 1.
    case 2:
        return makeColor("CMYC", {{"Cyn ", (1 - fraction(c[0])) * 100},
                                  {"Mgnt", (1 - fraction(c[1])) * 100},
                                  {"Ylw ", (1 - fraction(c[2])) * 100},
                                  {"Blck", (1 - fraction(c[3])) * 100}});
    // Lightness is stored in hundredths and capped at 100. The other two are signed hundredths, so
    // the cast matters: 62536 is -3000, which gives -30.
    case 7:
        return makeColor("LbCl", {{"Lmnc", std::min(c[0] / 100.0, 100.0)},
                                  {"A   ", static_cast<std::int16_t>(c[1]) / 100.0},
                                  {"B   ", static_cast<std::int16_t>(c[2]) / 100.0}});
    case 8: return makeColor("Grsc", {{"Gry ", std::min(c[0] / 100.0, 100.0)}});
    default: return std::nullopt;
    }
}

// --- binary decoders ---

std::optional<Content> decodeLevels(PSDByteView b) {
    // Twelve bytes cover the version and the first record of five values. Later records are
    // ignored and the version is not checked.
    if (b.size() < 12) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::levels);
    Levels& levels = content.adjustments.levels;
    levels.inBlack = PSDReader::uint16At(b, 2) / 255.0;
    levels.inWhite = PSDReader::uint16At(b, 4) / 255.0;
    levels.outBlack = PSDReader::uint16At(b, 6) / 255.0;
    levels.outWhite = PSDReader::uint16At(b, 8) / 255.0;
    levels.gamma = PSDReader::uint16At(b, 10) / 100.0;
    return content;
}

std::optional<Content> decodeCurves(PSDByteView b) {
    const std::int64_t start = !b.empty() && b[0] == 0 ? 1 : 0;
    const auto size = static_cast<std::int64_t>(b.size());
    if (size < start + 6) return std::nullopt;
    const std::uint16_t version = PSDReader::uint16At(b, start);
    if (version != 1 && version != 4) return std::nullopt;
    const std::uint32_t mask = PSDReader::uint32At(b, start + 2);

    Content content = Content::makeDefault(AdjustmentKind::curves);
    Curves& curves = content.adjustments.curves;
    std::int64_t at = start + 6;
    // Curves are stored back to back in bit order with no index, so each set bit has to be read
    // through to find the start of the next one.
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (size - at < 2) break;
        const int count = PSDReader::uint16At(b, at);
        at += 2;
        std::vector<Point> points;
        // Stops at the last whole point when the block ends early, and keeps the points read so
        // far.
        for (int i = 0; i < count && size - at >= 4; ++i, at += 4) {
            points.push_back(
                {PSDReader::uint16At(b, at + 2) / 255.0, PSDReader::uint16At(b, at) / 255.0});
        }
        // Tested after the points are consumed, so a curve that isn't kept still moves the
        // position on. Bits above 3 have no target, and a curve with fewer than two points leaves
        // the default in place.
        if (points.size() < 2 || bit > 3) continue;
        // Points with equal x keep their stored order because the sort is stable.
        std::stable_sort(points.begin(), points.end(),
                         [](const Point& p, const Point& q) { return p.x < q.x; });
        std::vector<Point>* targets[] = {&curves.rgb, &curves.red, &curves.green, &curves.blue};
        *targets[bit] = std::move(points);
    }
    return content;
}

std::optional<Content> decodeHueSaturation(PSDByteView b) {
    if (b.size() < 16) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::hueSaturation);
    // The flag picks one of two triples and the other is ignored, so its fields stay at their
    // defaults. Lightness is the one field that both branches set.
    if (b[2] != 0) {
        content.colorize = true;
        // The remainder keeps its sign: 400 becomes 40, and -30 stays -30.
        content.colorizeHue = PSDReader::int16At(b, 4) % 360;
        content.colorizeSaturation = PSDReader::int16At(b, 6) / 100.0;
        content.lightness = PSDReader::int16At(b, 8) / 100.0;
    } else {
        content.adjustments.hue = PSDReader::int16At(b, 10);
        content.adjustments.saturation = PSDReader::int16At(b, 12) / 100.0;
        content.lightness = PSDReader::int16At(b, 14) / 100.0;
    }
    return content;
}

std::optional<Content> decodeColorBalance(PSDByteView b) {
    if (b.size() < 18) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::colorBalance);
    content.colorBalance.shadows = PSDReader::percentTriple(0, b);
    content.colorBalance.midtones = PSDReader::percentTriple(6, b);
    content.colorBalance.highlights = PSDReader::percentTriple(12, b);
    // The flag lies just past the nine values. A block that ends at 18 bytes counts as preserving
    // luminosity.
    content.colorBalance.preserveLuminosity = b.size() >= 19 ? b[18] != 0 : true;
    return content;
}

// Searches the raw bytes for the keys instead of parsing the descriptor, and needs both numbers. A
// none here is not final, since decodeBinary then goes on to brit.
std::optional<Content> decodeBrightnessContrast(PSDByteView b) {
    const std::optional<double> brightness = PSDReader::scanNumber("Brgh", b);
    const std::optional<double> contrast = PSDReader::scanNumber("Cntr", b);
    if (!brightness || !contrast) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    constexpr std::string_view legacy = "useLegacybool";
    // In the raw bytes the key is followed directly by its type code, and the next byte is the
    // flag. The bounds test keeps a descriptor cut off at this point from being read past its end;
    // it then counts as not legacy.
    if (const std::size_t at = text.find(legacy);
        at != std::string_view::npos && at + legacy.size() < text.size() &&
        text[at + legacy.size()] != 0) {
        return std::nullopt;
    }
    Content content = Content::makeDefault(AdjustmentKind::brightnessContrast);
    // The inverse of the scaling in encodeAdjustment: a stored 30 becomes 0.2.
    content.adjustments.brightness = *brightness / 150;
    content.adjustments.contrast = *contrast / 100;
    return content;
}

std::optional<Content> decodeLegacyBrightness(PSDByteView b) {
    if (b.size() < 4) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::brightnessContrast);
    content.adjustments.brightness = PSDReader::int16At(b, 0) / 150.0;
    content.adjustments.contrast = PSDReader::int16At(b, 2) / 100.0;
    return content;
}

std::optional<Content> decodeExposure(PSDByteView b) {
    if (b.size() < 14) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::exposure);
    content.adjustments.exposure = floatAt(b, 2);
    const double gamma = floatAt(b, 10);
    // The layer's default gamma stays when the stored one is zero, negative or not finite. The
    // float at offset 6 is not read.
    if (std::isfinite(gamma) && gamma > 0) content.adjustments.levels.gamma = gamma;
    return content;
}

std::optional<Content> decodeChannelMixer(PSDByteView b) {
    if (b.size() < 34) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::channelMixer);
    ChannelMixer& mixer = content.channelMixer;
    mixer.monochrome = PSDReader::uint16At(b, 2) != 0;
    // Rows are ten bytes long after a four-byte header, so row 3 ends at byte 44 and can be read
    // only if the size is over 43. A shorter monochrome block falls back to row 0.
    mixer.red = PSDReader::mixerRow(mixer.monochrome && b.size() > 43 ? 3 : 0, b);
    mixer.green = PSDReader::mixerRow(1, b);
    mixer.blue = PSDReader::mixerRow(2, b);
    return content;
}

std::optional<Content> decodeSelectiveColor(PSDByteView b) {
    if (b.size() < 84) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::selectiveColor);
    // Record 0 at bytes 4 to 11 is passed over; k = 1 starts at 12 and k = 9 ends at 84, which
    // matches the size check.
    for (int k = 1; k <= 9; ++k) {
        const std::int64_t at = 4 + 8 * k;
        const std::array<double, 4> shift{
            PSDReader::int16At(b, at) / 100.0, PSDReader::int16At(b, at + 2) / 100.0,
            PSDReader::int16At(b, at + 4) / 100.0, PSDReader::int16At(b, at + 6) / 100.0};
        // A family without a shift is left out of the map, and selectiveColor writes zeros for it
        // again.
        if (shift == std::array<double, 4>{0, 0, 0, 0}) continue;
        // The cast needs the enum values to start at 0 and to follow the stored order of the
        // families.
        content.selectiveColor.shifts[static_cast<SelectiveColorFamily>(k - 1)] = shift;
    }
    return content;
}

// The table order sets priority: CgEd is tried before brit, and hue2 before the older key. Each
// block is copied into new content, so the result doesn't refer to the blocks.
std::optional<Content> decodeBinary(const PSDBlocks& blocks) {
    using Decoder = std::optional<Content> (*)(PSDByteView);
    struct Entry {
        std::string_view key;
        Decoder decode;
    };
    static constexpr Entry kDecoders[] = {
        {"levl", decodeLevels},
        {"curv", decodeCurves},
        {"hue2", decodeHueSaturation},
        {"hue ", decodeHueSaturation},
        {"blnc", decodeColorBalance},
        {"CgEd", decodeBrightnessContrast},
        {"brit", decodeLegacyBrightness},
        {"expA", decodeExposure},
        {"mixr", decodeChannelMixer},
        {"selc", decodeSelectiveColor},
    };
    for (const Entry& entry : kDecoders) {
        const PSDBytes* bytes = find(blocks, entry.key);
        if (!bytes) continue;
        std::optional<Content> content = entry.decode(*bytes);
        // Only CgEd lets the search continue after a failure, which is how legacy settings reach
        // the brit decoder. For any other key a damaged block ends the search with none.
        if (!content && entry.key == "CgEd") continue;
        return content;
    }
    // Posterize and threshold need just one 16-bit value. A block too short for it is treated as
    // absent, and the tests below still run.
    if (const PSDBytes* b = find(blocks, "post"); b && b->size() >= 2) {
        Content content = Content::makeDefault(AdjustmentKind::posterize);
        content.posterizeLevels = PSDReader::uint16At(*b, 0);
        return content;
    }
    if (const PSDBytes* b = find(blocks, "thrs"); b && b->size() >= 2) {
        Content content = Content::makeDefault(AdjustmentKind::threshold);
        content.threshold = PSDReader::uint16At(*b, 0) / 255.0;
        return content;
    }
    if (find(blocks, "nvrt")) return Content::makeDefault(AdjustmentKind::invert);
    return std::nullopt;
}

// --- descriptor and gradient decoders ---

static std::optional<Content> readVibrance(PSDByteView b) {
    const PSDObject object = PSDObject::readDescriptor(b, 0);
    // A missing or non-finite value becomes 0, and the rest is limited to ±100 before scaling, so
    // 150 gives 1.0.
    const auto percent = [&](std::string_view key) {
        const std::optional<double> v = object.readDouble(key);
        return v && std::isfinite(*v) ? std::clamp(*v, -100.0, 100.0) / 100 : 0.0;
    };
    Content content = Content::makeDefault(AdjustmentKind::vibrance);
    content.adjustments.vibrance = percent("vibrance");
    content.adjustments.saturation = percent("Strt");
    return content;
}

static std::optional<Content> readBlackWhite(PSDByteView b) {
    const PSDObject object = PSDObject::readDescriptor(b, 0);
    Content content = Content::makeDefault(AdjustmentKind::blackWhite);
    for (const WeightKey& w : kWeightKeys) {
        const std::optional<double> v = object.readDouble(w.key);
        // A weight that is missing or not finite keeps its default; others are limited to -2
        // through 3 after scaling.
        if (v && std::isfinite(*v)) content.blackWhite.*w.weight = std::clamp(*v, -200.0, 300.0) / 100;
    }
    // Comparing the optional with true makes a missing flag count as no tint.
    if (object.readBool("useTint") == true) {
        content.blackWhite.tint = object.readColor("tintColor").value_or(kDefaultTint);
    }
    return content;
}

static std::optional<Content> readPhotoFilter(PSDByteView b) {
    PSDReader::Cursor cursor(b);
    const std::uint16_t version = cursor.readUInt16();
    std::optional<RGBA> color;
    if (version == 2) {
        color = readColorRecord(cursor);
    } else if (version == 3) {
        const double l = static_cast<std::int32_t>(cursor.readUInt32());
        const double a = static_cast<std::int32_t>(cursor.readUInt32());
        const double bb = static_cast<std::int32_t>(cursor.readUInt32());
        std::array<double, 3> lab{l / 100, a / 100, bb / 100};
        // Version 3 values come in two scalings, told apart by range. 5000, 1000, -2000 fits the
        // limits and is Lab in hundredths: 50, 10, -20. Anything outside is taken as XYZ with 16
        // fraction bits; a white x of about 63190 is 0.9642.
        if (!(l >= 0 && l <= 10000 && a >= -12800 && a <= 12800 && bb >= -12800 && bb <= 12800)) {
            lab = xyzToLab(l / 65536, a / 65536, bb / 65536);
        }
        color = makeColor("LbCl", {{"Lmnc", lab[0]}, {"A   ", lab[1]}, {"B   ", lab[2]}});
    } else {
        return std::nullopt;
    }
    const std::uint32_t density = cursor.readUInt32();
    const bool preserve = cursor.readUInt8() != 0;
    // Checked after density and flag are read, so a block that ends too early fails the same way
    // whether or not its colour could be converted.
    if (!color) return std::nullopt;
    Content content = Content::makeDefault(AdjustmentKind::photoFilter);
    content.photoFilter.color = *color;
    content.photoFilter.density = std::min<double>(density, 100) / 100;
    content.photoFilter.preserveLuminosity = preserve;
    return content;
}

static std::optional<Content> readGradientMap(PSDByteView b) {
    PSDReader::Cursor cursor(b);
    const std::uint16_t version = cursor.readUInt16();
    if (version != 1 && version != 3) return std::nullopt;
    const bool reverse = cursor.readUInt8() != 0;
    cursor.skip(1);
    // Some blocks have a four-character code between the flags and the name. A code starts with a
    // letter, while the name's 32-bit length starts with a zero byte for any realistic name, so
    // one byte tells them apart.
    if (cursor.remaining() > 0 && cursor.data[static_cast<std::size_t>(cursor.offset)] != 0) {
        cursor.skip(4);
    }
    // Held in 64 bits so that doubling a large count can't overflow before it is compared with the
    // bytes left.
    const std::int64_t nameUnits = cursor.readUInt32();
    if (cursor.remaining() < 2 * nameUnits) return std::nullopt;
    cursor.skip(2 * nameUnits);

    struct Stop {
        double location;
        double midpoint;
        std::optional<RGBA> color;
    };
    const int stopCount = cursor.readUInt16();
    // A stop takes 20 bytes: location 4, midpoint 4, colour 10 and 2 skipped. Checking the total
    // first keeps a false count from driving the reserve and the loop.
    if (stopCount == 0 || cursor.remaining() < 20 * std::int64_t(stopCount)) return std::nullopt;
    std::vector<Stop> stops;
    stops.reserve(static_cast<std::size_t>(stopCount));
    for (int i = 0; i < stopCount; ++i) {
        Stop stop;
        stop.location = std::min(cursor.readUInt32() / 4096.0, 1.0);
        stop.midpoint = std::min<double>(cursor.readUInt32(), 100);
        stop.color = readColorRecord(cursor);
        cursor.skip(2);
        stops.push_back(stop);
    }
    const int transparencyCount = cursor.readUInt16();
    if (cursor.remaining() < 10 * std::int64_t(transparencyCount)) return std::nullopt;
    // Transparency stops are passed over at ten bytes each, so opacity in the block has no effect
    // on the result.
    cursor.skip(10 * std::int64_t(transparencyCount));
    cursor.skip(6);
    const std::uint16_t mode = cursor.readUInt16();
    cursor.skip(30);
    // Gives none for any mode but 0, the value encodeGradientMap writes in this place.
    if (mode != 0) return std::nullopt;
    // One colour that can't be converted rejects the whole gradient. The code below dereferences
    // every colour and relies on this loop.
    for (const Stop& stop : stops) {
        if (!stop.color) return std::nullopt;
    }

    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& p, const Stop& q) { return p.location < q.location; });
    std::vector<GradientStop> out;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        out.push_back({*stops[i].color, stops[i].location});
        if (i + 1 == stops.size()) continue;
        const Stop& here = stops[i];
        const Stop& next = stops[i + 1];
        // A midpoint away from the centre becomes an extra stop with the average colour. Stops at
        // 0.2 and 0.6 with midpoint 25 give one at 0.2 + 25 × 0.4 / 100 = 0.3. Stops at the same
        // location form a hard edge and get none.
        if (std::abs(here.midpoint - 50) >= 0.5 && here.location < next.location) {
            const RGBA mid{(here.color->r + next.color->r) / 2, (here.color->g + next.color->g) / 2,
                           (here.color->b + next.color->b) / 2, 1};
            out.push_back(
                {mid, here.location + here.midpoint * (next.location - here.location) / 100});
        }
    }
    // Runs after the midpoint stops are added, so they are mirrored too: locations 0, 0.3, 1
    // become 0, 0.7, 1. Reversing the list as well keeps the locations ascending.
    if (reverse) {
        std::reverse(out.begin(), out.end());
        for (GradientStop& stop : out) stop.location = 1 - stop.location;
    }
    Content content = Content::makeDefault(AdjustmentKind::gradientMap);
    content.gradient = std::move(out);
    return content;
}

namespace {

// A descriptor that does not parse, or bytes running out, give none.
std::optional<Content> guarded(std::optional<Content> (*read)(PSDByteView), PSDByteView b) {
    // Only PSDError becomes none; something like std::bad_alloc still reaches the caller.
    try {
        return read(b);
    } catch (const PSDError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<Content> decodeVibrance(PSDByteView b) {
    return guarded(readVibrance, b);
}
std::optional<Content> decodeBlackWhite(PSDByteView b) {
    return guarded(readBlackWhite, b);
}
std::optional<Content> decodePhotoFilter(PSDByteView b) {
    return guarded(readPhotoFilter, b);
}
std::optional<Content> decodeGradientMap(PSDByteView b) {
    return guarded(readGradientMap, b);
}

// The first key present decides the result, even if its decoder gives none; there is no second
// attempt as there is for CgEd.
std::optional<Content> decodeDescriptor(const PSDBlocks& blocks) {
    using Decoder = std::optional<Content> (*)(PSDByteView);
    static constexpr std::pair<std::string_view, Decoder> kDecoders[] = {
        {"vibA", decodeVibrance},
        {"blwh", decodeBlackWhite},
        {"phfl", decodePhotoFilter},
        {"grdm", decodeGradientMap},
    };
    for (const auto& [key, decode] : kDecoders) {
        const PSDBytes* bytes = find(blocks, key);
        if (bytes) return decode(*bytes);
    }
    return std::nullopt;
}

// --- encoders ---

namespace {

PSDBytes versionedDescriptor(const PSDObject& object) {
    PSDBytes out;
    PSDWriter::append(out, PSDWriter::int32Field(16));
    object.encodeBodyInto(out);
    return out;
}

}  // namespace

// Stores whole percentages, so a value can shift slightly on the way: 0.237 is written as 24 and
// read back as 0.24.
PSDBytes encodeVibrance(const Content& content) {
    PSDObject object;
    object.classID = "null";
    object.items = {
        {"vibrance",
         PSDValue::makeInteger(clampRounded(content.adjustments.vibrance * 100, -100, 100, 0))},
        {"Strt",
         PSDValue::makeInteger(clampRounded(content.adjustments.saturation * 100, -100, 100, 0))},
    };
    return versionedDescriptor(object);
}

PSDBytes encodeBlackWhite(const BlackWhite& blackWhite) {
    // A non-finite weight is written as that field's default instead of 0.
    static const BlackWhite defaults;
    PSDObject object;
    object.classID = "null";
    for (const WeightKey& w : kWeightKeys) {
        object.items.push_back(
            {std::string(w.key), PSDValue::makeInteger(clampRounded(
                                     blackWhite.*w.weight * 100, -200, 300, defaults.*w.weight * 100))});
    }
    // A colour is written even without a tint, and the useTint item tells the reader whether to
    // use it.
    const RGBA tint = clampColor(blackWhite.tint.value_or(kDefaultTint));
    // Exact comparison works here because a stored 40 is read as 40 / 100, the same double as 0.4,
    // so default weights still match after a round trip.
    const bool defaultWeights = blackWhite.reds == 0.4 && blackWhite.yellows == 0.6 &&
                                blackWhite.greens == 0.4 && blackWhite.cyans == 0.6 &&
                                blackWhite.blues == 0.2 && blackWhite.magentas == 0.8;
    object.items.push_back({"useTint", PSDValue::makeBool(blackWhite.tint.has_value())});
    object.items.push_back(
        {"tintColor", PSDValue::makeObject(PSDObject::makeRGBC(tint.r, tint.g, tint.b))});
    object.items.push_back(
        {"bwPresetKind",
         PSDValue::makeInteger(defaultWeights && !blackWhite.tint.has_value() ? 1 : 2)});
    object.items.push_back({"blackAndWhitePresetFileName", PSDValue::makeText("")});
    return versionedDescriptor(object);
}

// Writes version 2 with an RGB record, the layout readColorRecord takes for space 0, including its
// unused fourth component. Alpha is not stored.
PSDBytes encodePhotoFilter(const PhotoFilter& photoFilter) {
    const RGBA color = clampColor(photoFilter.color);
    PSDBytes out;
    PSDWriter::append(out, PSDWriter::int16Field(2));
    PSDWriter::append(out, PSDWriter::int16Field(0));
    PSDWriter::append(out, PSDWriter::int16Field(component16(color.r)));
    PSDWriter::append(out, PSDWriter::int16Field(component16(color.g)));
    PSDWriter::append(out, PSDWriter::int16Field(component16(color.b)));
    PSDWriter::append(out, PSDWriter::int16Field(0));
    PSDWriter::append(out,
                      PSDWriter::int32Field(clampRounded(photoFilter.density * 100, 0, 100, 25)));
    out.push_back(photoFilter.preserveLuminosity ? 1 : 0);
    return out;
}

PSDBytes encodeGradientMap(const std::vector<GradientStop>& input) {
    std::vector<GradientStop> stops;
    for (const GradientStop& stop : input) {
        // Must happen before the sort, since a NaN location would break the ordering that
        // std::stable_sort requires.
        if (std::isfinite(stop.location)) stops.push_back(stop);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& p, const GradientStop& q) {
        return p.location < q.location;
    });
    // The block always gets at least two stops: no input gives black to white, and a single stop
    // is stretched over the full range in its own colour.
    if (stops.empty()) {
        stops = {{RGBA{0, 0, 0, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}};
    } else if (stops.size() == 1) {
        stops = {{stops[0].color, 0}, {stops[0].color, 1}};
    }
    // Applied after sorting, so the stops with the highest locations are the ones dropped. It also
    // keeps the count well within its 16-bit field.
    if (stops.size() > 1000) stops.resize(1000);

    PSDBytes out;
    // Version 1 goes without the four-character code, so the name follows the two flag bytes
    // directly.
    PSDWriter::append(out, PSDWriter::int16Field(1));
    out.push_back(0);  // reverse
    out.push_back(0);  // dither
    PSDDescriptor::appendUnicodeString(out, "Custom");
    PSDWriter::append(out, PSDWriter::int16Field(static_cast<std::int64_t>(stops.size())));
    for (const GradientStop& stop : stops) {
        const RGBA color = clampColor(stop.color);
        PSDWriter::append(out,
                          PSDWriter::int32Field(clampRounded(stop.location * 4096, 0, 4096, 0)));
        // Each midpoint is central, because readGradientMap has already turned other midpoints
        // into stops of their own. A reversed gradient is likewise stored in its final order with
        // the flag off.
        PSDWriter::append(out, PSDWriter::int32Field(50));
        PSDWriter::append(out, PSDWriter::int16Field(0));
        PSDWriter::append(out, PSDWriter::int16Field(component16(color.r)));
        PSDWriter::append(out, PSDWriter::int16Field(component16(color.g)));
        PSDWriter::append(out, PSDWriter::int16Field(component16(color.b)));
        PSDWriter::append(out, PSDWriter::int16Field(0));
        PSDWriter::append(out, PSDWriter::int16Field(0));
    }
    // Every colour stop gets a matching transparency stop at full opacity, so a stop's alpha is
    // not kept.
    PSDWriter::append(out, PSDWriter::int16Field(static_cast<std::int64_t>(stops.size())));
    for (const GradientStop& stop : stops) {
        PSDWriter::append(out,
                          PSDWriter::int32Field(clampRounded(stop.location * 4096, 0, 4096, 0)));
        PSDWriter::append(out, PSDWriter::int32Field(50));
        PSDWriter::append(out, PSDWriter::int16Field(255));
    }
    // The last of these four is the mode, which must be 0 for readGradientMap to accept the block.
    // It skips the three before it as 6 bytes.
    for (const int v : {2, 4096, 32, 0}) PSDWriter::append(out, PSDWriter::int16Field(v));
    // From here through the row of 32768 values there are 30 bytes, the length readGradientMap
    // skips after the mode. A field added or removed here has to be matched there.
    PSDWriter::append(out, PSDWriter::int32Field(0));  // random seed
    PSDWriter::append(out, PSDWriter::int16Field(0));  // showing transparency
    PSDWriter::append(out, PSDWriter::int16Field(1));  // using vector colour
    PSDWriter::append(out, PSDWriter::int32Field(2048));
    PSDWriter::append(out, PSDWriter::int16Field(3));
    for (int i = 0; i < 4; ++i) PSDWriter::append(out, PSDWriter::int16Field(0));
    for (int i = 0; i < 4; ++i) PSDWriter::append(out, PSDWriter::int16Field(32768));
    // The zero bytes that follow bring the length to a multiple of four.
    PSDWriter::append(out, PSDWriter::int16Field(0));
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

}  // namespace pelmora::PSDAdjustments

// Adjustment layers as Photoshop adjustment blocks: the fixed binary layouts and the
// brightness/contrast descriptor; four kinds through the descriptor encoders of the reader.

#include <algorithm>
#include <bit>
#include <cmath>

#include "psd/PSDAdjustments.h"
#include "psd/PSDWriter.h"

namespace pelmora::PSDWriter {
namespace {

void put16(PSDBytes& out, std::int64_t v) { append(out, int16Field(v)); }
void put32(PSDBytes& out, std::int64_t v) { append(out, int32Field(v)); }
void putRounded(PSDBytes& out, double v) { append(out, int16Rounded(v)); }

// A NaN or infinity is written as 0, and the clamp stays just inside the float range, so the
// narrowing cast never has to convert a value that a float can't hold. The bytes written are the
// float's bit pattern, not its rounded value.
void putFloat(PSDBytes& out, double v) {
    const auto f = static_cast<float>(std::isfinite(v) ? std::clamp(v, -3.0e38, 3.0e38) : 0.0);
    put32(out, std::bit_cast<std::uint32_t>(f));
}

// After the version come 29 records of five 16-bit values: 2 + 29 × 10 = 292 bytes. The first
// holds the layer's settings with gamma in hundredths, so gamma 1.5 is stored as 150. decodeLevels
// reads that record and nothing after it.
PSDBytes levels(const Levels& l) {
    PSDBytes out;
    put16(out, 2);
    put16(out, truncatedInteger(l.inBlack * 255));
    put16(out, truncatedInteger(l.inWhite * 255));
    put16(out, truncatedInteger(l.outBlack * 255));
    put16(out, truncatedInteger(l.outWhite * 255));
    put16(out, truncatedInteger(l.gamma * 100));
    // The other 28 records are neutral: full input range, full output range and gamma 1.00.
    for (int i = 0; i < 28; ++i) {
        for (const int v : {0, 255, 0, 255, 100}) put16(out, v);
    }
    return out;
}

// The zero byte comes before the version, and decodeCurves steps over it. The mask 15 sets bits 0
// to 3, one for each curve in the loop, so the loop order must stay rgb, red, green, blue.
PSDBytes curves(const Curves& c) {
    PSDBytes out;
    out.push_back(0);
    put16(out, 1);
    put32(out, 15);
    for (const std::vector<Point>* curve : {&c.rgb, &c.red, &c.green, &c.blue}) {
        put16(out, static_cast<std::int64_t>(curve->size()));
        for (const Point& p : *curve) {
            // The output value goes before the input value: the point x 0.2, y 1 is stored as 255,
            // 51.
            put16(out, roundedInteger(p.y * 255));
            put16(out, roundedInteger(p.x * 255));
        }
    }
    return out;
}

// The block is 14 bytes: version, exposure at 2, a fixed 0 at 6 and gamma at 10. Gamma is borrowed
// from the levels settings, where decodeExposure also puts it.
PSDBytes exposure(const Adjustments& a) {
    PSDBytes out;
    put16(out, 1);
    putFloat(out, a.exposure);
    putFloat(out, 0);
    putFloat(out, a.levels.gamma);
    return out;
}

// Two triples follow the flag: the colorize values at bytes 4 to 9 and the plain shifts at 10 to
// 15. Lightness goes into both because decodeHueSaturation reads just the triple that the flag
// selects.
PSDBytes hueSaturation(const AdjustmentLayerContent& c) {
    PSDBytes out;
    put16(out, 2);
    out.push_back(c.colorize ? 1 : 0);
    out.push_back(0);
    putRounded(out, c.colorizeHue);
    putRounded(out, c.colorizeSaturation * 100);
    putRounded(out, c.lightness * 100);
    putRounded(out, c.adjustments.hue);
    putRounded(out, c.adjustments.saturation * 100);
    putRounded(out, c.lightness * 100);
    // Each row holds four hue angles in degrees and lies 60 degrees after the row before. The
    // first one wraps through 0, which is why 345 is followed by 15. The three zeros written after
    // each row mean no shift for that range.
    static constexpr int kRanges[6][4] = {{315, 345, 15, 45},   {15, 45, 75, 105},
                                          {75, 105, 135, 165},  {135, 165, 195, 225},
                                          {195, 225, 255, 285}, {255, 285, 315, 345}};
    for (const auto& range : kRanges) {
        for (const int v : range) put16(out, v);
        for (int i = 0; i < 3; ++i) put16(out, 0);
    }
    return out;
}

// Nine 16-bit percentages fill bytes 0 to 17, so the luminosity flag lands at byte 18, where
// decodeColorBalance looks for it. A zero byte makes the length even.
PSDBytes colorBalance(const ColorBalance& b) {
    PSDBytes out;
    for (const auto* tones : {&b.shadows, &b.midtones, &b.highlights}) {
        for (const double v : *tones) putRounded(out, v * 100);
    }
    out.push_back(b.preserveLuminosity ? 1 : 0);
    out.push_back(0);
    return out;
}

PSDBytes channelMixer(const ChannelMixer& m) {
    PSDBytes out;
    put16(out, 1);
    put16(out, m.monochrome ? 1 : 0);
    // Red is written again as a fourth row because decodeChannelMixer takes a monochrome mix from
    // row 3. With rows of 10 bytes the block has 4 + 4 × 10 = 44 bytes, just enough for that
    // reader to accept the row.
    for (const auto* row : {&m.red, &m.green, &m.blue, &m.red}) {
        putRounded(out, (*row)[0] * 100);
        putRounded(out, (*row)[1] * 100);
        putRounded(out, (*row)[2] * 100);
        put16(out, 0);
        putRounded(out, (*row)[3] * 100);
    }
    return out;
}

// Four zero words fill record 0, so the nine families start at byte 12 and the block ends at 84,
// the least decodeSelectiveColor accepts. The family order is part of the format; a family without
// an entry gets zeros.
PSDBytes selectiveColor(const SelectiveColor& s) {
    PSDBytes out;
    put16(out, 1);
    put16(out, 0);
    for (int i = 0; i < 4; ++i) put16(out, 0);
    for (const SelectiveColorFamily family :
         {SelectiveColorFamily::reds, SelectiveColorFamily::yellows,
          SelectiveColorFamily::greens, SelectiveColorFamily::cyans, SelectiveColorFamily::blues,
          SelectiveColorFamily::magentas, SelectiveColorFamily::whites,
          SelectiveColorFamily::neutrals, SelectiveColorFamily::blacks}) {
        const auto found = s.shifts.find(family);
        for (int i = 0; i < 4; ++i) putRounded(out, found == s.shifts.end() ? 0 : found->second[i] * 100);
    }
    return out;
}

}  // namespace

// Length 0 marks a four-character code, and other keys carry their real length: "Vrsn" follows a
// 0, "useLegacy" follows a 9.
PSDBytes descriptorKey(std::string_view key) {
    PSDBytes out;
    append(out, int32Field(key.size() == 4 ? 0 : static_cast<std::int64_t>(key.size())));
    out.insert(out.end(), key.begin(), key.end());
    return out;
}

PSDBytes longItem(std::string_view key, std::int64_t value) {
    PSDBytes out = descriptorKey(key);
    out.insert(out.end(), {'l', 'o', 'n', 'g'});
    append(out, int32Field(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)));
    return out;
}

PSDBytes boolItem(std::string_view key, bool flag) {
    PSDBytes out = descriptorKey(key);
    out.insert(out.end(), {'b', 'o', 'o', 'l'});
    out.push_back(flag ? 1 : 0);
    return out;
}

// The 7 is the item count, four longs and three bools, and must change with the items appended
// below it. useLegacy has to stay false, or decodeBrightnessContrast turns the descriptor down.
PSDBytes brightnessContrastDescriptor(std::int64_t brightness, std::int64_t contrast) {
    PSDBytes out;
    append(out, int32Field(16));
    append(out, int32Field(1));
    append(out, int16Field(0));
    append(out, descriptorKey("null"));
    append(out, int32Field(7));
    append(out, longItem("Vrsn", 1));
    append(out, longItem("Brgh", brightness));
    append(out, longItem("Cntr", contrast));
    append(out, longItem("means", 127));
    append(out, boolItem("Lab ", false));
    append(out, boolItem("useLegacy", false));
    append(out, boolItem("Auto", false));
    return out;
}

// Gives none for a layer that isn't an adjustment and for cameraRaw, so callers must expect a
// layer without a block.
std::optional<PSDBytes> encodeAdjustment(const Layer& layer) {
    const AdjustmentLayerContent* c = layer.content.get<LayerContent::Adjustment>();
    if (!c) return std::nullopt;
    const Adjustments& a = c->adjustments;
    switch (c->kind) {
        case AdjustmentKind::brightnessContrast: {
            // Scaling comes before the clamp: brightness 0.2 becomes 30, while contrast -0.8
            // becomes -80 and is then raised to -50.
            const std::int64_t B = std::clamp<std::int64_t>(roundedInteger(a.brightness * 150), -150, 150);
            const std::int64_t C = std::clamp<std::int64_t>(roundedInteger(a.contrast * 100), -50, 100);
            // This block is the same for every layer; the real values travel in CgEd, which
            // decodeBinary tries before brit.
            const std::uint8_t brit[8] = {0, 0, 0, 0, 0, 127, 0, 0};
            PSDBytes out = block("brit", brit);
            append(out, block("CgEd", brightnessContrastDescriptor(B, C)));
            return out;
        }
        case AdjustmentKind::levels: return block("levl", levels(a.levels));
        case AdjustmentKind::curves: return block("curv", curves(a.curves));
        case AdjustmentKind::exposure: return block("expA", exposure(a));
        case AdjustmentKind::vibrance: return block("vibA", PSDAdjustments::encodeVibrance(*c));
        case AdjustmentKind::hueSaturation: return block("hue2", hueSaturation(*c));
        case AdjustmentKind::colorBalance: return block("blnc", colorBalance(c->colorBalance));
        case AdjustmentKind::blackWhite:
            return block("blwh", PSDAdjustments::encodeBlackWhite(c->blackWhite));
        case AdjustmentKind::photoFilter:
            return block("phfl", PSDAdjustments::encodePhotoFilter(c->photoFilter));
        case AdjustmentKind::channelMixer: return block("mixr", channelMixer(c->channelMixer));
        case AdjustmentKind::selectiveColor:
            return block("selc", selectiveColor(c->selectiveColor));
        // The payload is empty because the presence of the key alone means invert.
        case AdjustmentKind::invert: return block("nvrt", {});
        case AdjustmentKind::posterize: {
            PSDBytes out;
            put16(out, truncatedInteger(c->posterizeLevels));
            put16(out, 0);
            return block("post", out);
        }
        case AdjustmentKind::threshold: {
            PSDBytes out;
            // Rounded, unlike the posterize level above, which is truncated: 0.2 is stored as 51.
            put16(out, roundedInteger(c->threshold * 255));
            put16(out, 0);
            return block("thrs", out);
        }
        case AdjustmentKind::gradientMap:
            return block("grdm", PSDAdjustments::encodeGradientMap(c->gradient));
        case AdjustmentKind::cameraRaw: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace pelmora::PSDWriter

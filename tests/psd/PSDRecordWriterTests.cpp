// Layer records, channel rows, names, blocks and adjustment blocks as written, read back by the
// reader's own decoders and by a field-by-field walk of the record layout.

#include <gtest/gtest.h>

#include <random>

#include "psd/PSDAdjustments.h"
#include "psd/PSDReader.h"
#include "psd/PSDStrings.h"
#include "psd/PSDWriter.h"

namespace pelmora {
namespace {

using namespace PSDWriter;

// One layer record taken apart field by field. The 32-bit bounds and lengths are widened to 64
// bits, and channels keep file order, so adding up their lengths gives each plane's place in the
// separate channel data.
struct WrittenRecord {
    std::int64_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<std::pair<int, std::int64_t>> channels;  // id, data length
    std::string blendKey;
    int opacity = 0, clipping = 0, flags = 0;
    PSDBytes maskData;
    PSDBytes name;  // the legacy field, length byte included
    PSDBytes rest;  // the blocks after the name
};

// Reads the fields strictly in file order through one cursor, so a misplaced or missing field
// shifts all that follow. The buffer must hold exactly one record: the final check compares the
// cursor with the buffer's size.
WrittenRecord walkRecord(const PSDBytes& bytes) {
    PSDReader::Cursor c{PSDByteView(bytes)};
    WrittenRecord r;
    // The cursor reads unsigned values; the cast through int32 brings back the sign of a layer
    // that starts above or left of the canvas.
    r.top = static_cast<std::int32_t>(c.readUInt32());
    r.left = static_cast<std::int32_t>(c.readUInt32());
    r.bottom = static_cast<std::int32_t>(c.readUInt32());
    r.right = static_cast<std::int32_t>(c.readUInt32());
    const int count = c.readUInt16();
    for (int i = 0; i < count; ++i) {
        // Ids are signed: alpha is -1 and the mask -2, which would read as 65535 and 65534 without
        // this cast.
        const auto id = static_cast<std::int16_t>(c.readUInt16());
        r.channels.emplace_back(id, c.readUInt32());
    }
    EXPECT_EQ(c.readASCII(4), "8BIM");
    r.blendKey = c.readASCII(4);
    r.opacity = c.readUInt8();
    r.clipping = c.readUInt8();
    r.flags = c.readUInt8();
    EXPECT_EQ(c.readUInt8(), 0);
    const std::int64_t extra = c.readUInt32();
    // The extra length counts from just after its own field, so the end must be fixed here, before
    // the mask, ranges and name are read.
    const std::int64_t end = c.offset + extra;
    r.maskData = c.readBytes(c.readUInt32());
    EXPECT_EQ(c.readUInt32(), 0u);  // blending ranges
    const int nameLength = c.readUInt8();
    // Steps back onto the length byte so that it is part of the name field. The field is padded to
    // a multiple of four with that byte counted: "Layer" gives (5 + 1 + 3) / 4 * 4 = 8.
    c.offset -= 1;
    r.name = c.readBytes((nameLength + 1 + 3) / 4 * 4);
    r.rest = c.readBytes(end - c.offset);
    EXPECT_EQ(c.offset, static_cast<std::int64_t>(bytes.size()));
    return r;
}

// A channel opens with a big-endian 16-bit compression number, which the decoder wants apart from
// the data. The channel must therefore hold at least two bytes, even when it has no pixels.
PSDBytes decode(const PSDBytes& channel, std::int64_t w, std::int64_t h) {
    const int compression = channel[0] << 8 | channel[1];
    return PSDReader::decodeChannel(compression, w, h, PSDByteView(channel).subspan(2), false, {});
}

// Fixed cases pin the exact packed bytes, while random rows check only that packing and decoding
// cancel out. A packer that is correct but splits runs differently would pass the second half and
// fail the first.
TEST(PSDRecordWriter, PackBitsRowsAndRandomRowsDecode) {
    struct Case {
        PSDBytes row;
        PSDBytes packed;
    };
    // 129 different values are one more than a literal packet can hold. The expected output is
    // header 127 with 128 bytes, then header 0 with the last value, 128.
    PSDBytes distinct(129);
    for (int i = 0; i < 129; ++i) distinct[i] = static_cast<std::uint8_t>(i);
    PSDBytes literal128{127};
    literal128.insert(literal128.end(), distinct.begin(), distinct.begin() + 128);
    literal128.insert(literal128.end(), {0, 128});
    // A header n up to 127 is followed by n + 1 literal bytes; above 128 it repeats the next byte
    // 257 - n times. So 254 means three sevens, 255 two, and 130 nines split into 128 (header 129)
    // and 2 (header 255).
    const Case cases[] = {
        {{7, 7, 7}, {254, 7}},
        {{1, 2, 3}, {2, 1, 2, 3}},
        {{1, 2, 2}, {0, 1, 255, 2}},
        {PSDBytes(130, 9), {129, 9, 255, 9}},
        {distinct, literal128},
        {{}, {}},
        {{5}, {0, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(packBits(c.row), c.packed) << c.row.size();

    // The fixed seed, with plain remainders instead of a library distribution, gives the same rows
    // with any standard library, so a failure can be repeated.
    std::mt19937 random(78);
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 to 300, which takes in the empty row and rows past the 128-byte
        // packet limit.
        PSDBytes row(random() % 301);
        const int alphabet = 1 + static_cast<int>(random() % 4);  // few values: runs and literals
        for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(random() % alphabet);
        const std::int64_t w = static_cast<std::int64_t>(row.size());
        const PSDBytes channel = compressChannel(row, w, w > 0 ? 1 : 0);
        // With no pixels the channel is just its compression field, 0 for raw, and there is no row
        // to decode.
        if (w == 0) {
            EXPECT_EQ(channel, (PSDBytes{0, 0}));
            continue;
        }
        EXPECT_EQ(decode(channel, w, 1), row);
    }
}

// Writes three records with one running counter and checks the record bytes and the channel data
// together, since the lengths in the first are what locate the planes in the second.
TEST(PSDRecordWriter, RecordFieldsChannelsAndMask) {
    // Pixels: alpha 0, alpha 128 with red 64, opaque; un-premultiplied as (c*255 + a/2) / a.
    RecordRequest request;
    request.name = "Layer";
    request.left = 3;
    request.top = 4;
    request.width = 3;
    request.height = 1;
    // Premultiplied RGBA. The middle pixel works out as red (64*255 + 64) / 128 = 128, green 2614
    // / 128 = 20 and blue 32704 / 128 = 255, all rounded down. The first pixel has alpha 0, so its
    // nines must come out as 0 and not divide by zero.
    request.pixels = PSDBytes{9, 9, 9, 0, 64, 10, 128, 128, 200, 100, 50, 255};
    // Half of 255 is 127.5, which is expected to round up to 128.
    request.opacity = 0.5;
    request.blendKey = "mul ";
    request.clipped = true;
    request.mask = Mask{0, 0, 2, 2, {0, 255, 128, 7}, false};
    std::int64_t counter = 0;
    PSDBytes records, data;
    writeLayerRecord(request, counter, records, data);
    EXPECT_EQ(counter, 1);
    const WrittenRecord r = walkRecord(records);
    // Bottom and right are exclusive edges: 4 + 1 = 5 and 3 + 3 = 6. The four values differ, so a
    // swapped pair would show.
    EXPECT_EQ((std::array<std::int64_t, 4>{r.top, r.left, r.bottom, r.right}),
              (std::array<std::int64_t, 4>{4, 3, 5, 6}));
    ASSERT_EQ(r.channels.size(), 5u);
    EXPECT_EQ(r.blendKey, "mul ");
    EXPECT_EQ(r.opacity, 128);
    EXPECT_EQ(r.clipping, 1);
    EXPECT_EQ(r.flags, 0);
    // Mask: 20 bytes of bounds, default colour 0, flags 2 (disabled), padding.
    PSDBytes mask;
    // Four 4-byte bounds make 16 bytes, and the four single bytes below bring the mask data to 20.
    for (const std::int64_t v : {0, 0, 2, 2}) append(mask, int32Field(v));
    mask.insert(mask.end(), {0, 2, 0, 0});
    EXPECT_EQ(r.maskData, mask);

    // Planes in the order they must be written: alpha first, then red, green and blue, with the
    // mask last.
    const std::pair<int, PSDBytes> planes[] = {
        {-1, {0, 128, 255}}, {0, {0, 128, 200}}, {1, {0, 20, 100}}, {2, {0, 255, 50}}};
    // The channel data has no index of its own. This offset moves on by the length in the record,
    // which includes the two compression bytes; one wrong length would misplace the planes after
    // it.
    std::size_t at = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.channels[i].first, planes[i].first);
        const PSDBytes channel(data.begin() + at, data.begin() + at + r.channels[i].second);
        EXPECT_EQ(decode(channel, 3, 1), planes[i].second) << planes[i].first;
        at += r.channels[i].second;
    }
    EXPECT_EQ(r.channels[4].first, -2);
    // Takes all that is left after the four colour and alpha planes. The mask is decoded with its
    // own 2 × 2 size, not the layer's 3 × 1.
    const PSDBytes maskChannel(data.begin() + at, data.end());
    EXPECT_EQ(decode(maskChannel, 2, 2), (PSDBytes{0, 255, 128, 7}));

    // Empty bounds: four channels of the raw compression field alone; a hidden section record.
    RecordRequest empty;
    empty.hidden = true;
    empty.section = true;
    empty.opacity = 1.2;
    PSDBytes emptyRecords, emptyData;
    writeLayerRecord(empty, counter, emptyRecords, emptyData);
    const WrittenRecord e = walkRecord(emptyRecords);
    // 26 is 2 + 8 + 16: in the PSD flags, bit 1 hides the layer, and bits 3 and 4 together say
    // that its pixels do not affect the picture.
    EXPECT_EQ(e.flags, 26);
    // An opacity of 1.2 is held to the top of the byte; 306 would otherwise wrap.
    EXPECT_EQ(e.opacity, 255);
    // Without a mask there is no channel -2, and the mask data below has length zero.
    ASSERT_EQ(e.channels.size(), 4u);
    for (const auto& channel : e.channels) EXPECT_EQ(channel.second, 2);
    // Four channels of two zero bytes each.
    EXPECT_EQ(emptyData, PSDBytes(8, 0));
    EXPECT_EQ(e.maskData, PSDBytes{});

    // No pixels over 100 × 50: every channel fifty rows of 100 × 255, each row 2 bytes.
    RecordRequest white;
    white.width = 100;
    white.height = 50;
    PSDBytes whiteRecords, whiteData;
    writeLayerRecord(white, counter, whiteRecords, whiteData);
    const WrittenRecord w = walkRecord(whiteRecords);
    // The same counter went through all three calls, and each record moved it on by one, whether
    // or not it had pixels.
    EXPECT_EQ(counter, 3);
    // 2 bytes of compression, a 2-byte packed length for each of 50 rows, then the rows: 100 equal
    // bytes pack to a header and a value. That makes 202 per channel.
    for (const auto& channel : w.channels) EXPECT_EQ(channel.second, 2 + 50 * 2 + 50 * 2);
    const PSDBytes first(whiteData.begin(), whiteData.begin() + w.channels[0].second);
    EXPECT_EQ(decode(first, 100, 50), PSDBytes(5000, 255));
}

// Covers the two forms in which a name is stored, the block framing around data, and the
// conversion of doubles to integer fields.
TEST(PSDRecordWriter, NamesBlocksAndNumbers) {
    struct Case {
        std::string name;
        std::size_t legacy;
        std::size_t units;
    };
    // The legacy size counts the length byte and rounds up to four: "abcd" needs 5, so 8. 300
    // letters are cut to 255, giving 256, while the Unicode form keeps them all. Accented letters
    // take one Mac Roman byte each, so nine characters need 10, padded to 12.
    const Case cases[] = {
        {"abc", 4, 3},        {"abcd", 8, 4}, {"Layer 1", 8, 7}, {std::string(300, 'x'), 256, 300},
        {"Ünïcödé €", 12, 9}, {"日本語", 4, 3}, {"", 4, 0},
    };
    for (const Case& c : cases) {
        const PSDBytes legacy = legacyName(c.name);
        EXPECT_EQ(legacy.size(), c.legacy) << c.name;
        const PSDBytes unicode = unicodeName(c.name);
        // A 4-byte count, then two bytes for each UTF-16 unit.
        EXPECT_EQ(unicode.size(), 4 + 2 * c.units) << c.name;
        // An empty name is written as a zero count and reads back as no name rather than an empty
        // string.
        EXPECT_EQ(PSDReader::unicodeName(unicode), c.name.empty() ? std::nullopt
                                                                  : std::optional(c.name));
    }
    EXPECT_EQ(PSDStrings::macRomanToUtf8(PSDByteView(legacyName("Ünïcödé €")).subspan(1, 9)),
              "Ünïcödé €");
    // A character outside Mac Roman becomes one question mark, not one for each of its UTF-8
    // bytes.
    EXPECT_EQ(PSDStrings::macRomanToUtf8(PSDByteView(legacyName("日本語")).subspan(1, 3)), "???");
    // A 3-unit name's "luni" block: 10 data bytes, no pad.
    EXPECT_EQ(block("luni", unicodeName("abc")).size(), 12u + 10);

    // Odd data gets a zero byte, and the stored length counts it: 3 bytes are announced as 4. A
    // reader can therefore step by the length alone.
    EXPECT_EQ(block("abcd", PSDBytes{1, 2, 3}),
              (PSDBytes{'8', 'B', 'I', 'M', 'a', 'b', 'c', 'd', 0, 0, 0, 4, 1, 2, 3, 0}));
    EXPECT_EQ(fillOpacityBlock(0.5),
              (PSDBytes{'8', 'B', 'I', 'M', 'i', 'O', 'p', 'a', 0, 0, 0, 4, 128, 0, 0, 0}));
    // Offset 12 is the first data byte, after the signature, key and length. NaN has to become 0
    // before it reaches the byte.
    EXPECT_EQ(fillOpacityBlock(std::nan("")).at(12), 0);

    // Numbers from outside meet integer fields only through the one helper.
    EXPECT_EQ(roundedInteger(std::nan("")), 0);
    // Converting a double that does not fit an integer type is undefined in C++, so huge and
    // infinite values are held to ±2^62 before the cast.
    EXPECT_EQ(roundedInteger(1e300), std::int64_t(1) << 62);
    EXPECT_EQ(roundedInteger(-HUGE_VAL), -(std::int64_t(1) << 62));
    // Halves round away from zero, while the truncating helper below drops the fraction towards
    // zero.
    EXPECT_EQ(roundedInteger(-2.5), -3);
    EXPECT_EQ(truncatedInteger(-2.7), -2);
    // The 16-bit form limits the value to the field's range, so 1e9 does not wrap into an
    // unrelated number.
    EXPECT_EQ(int16Rounded(1e9), int16Field(32767));
    EXPECT_EQ(int16Rounded(-1e9), int16Field(-32768));
}

Layer adjustmentLayer(AdjustmentLayerContent content) {
    Layer layer;
    layer.name = "Adjustment";
    layer.content = LayerContent::adjustment(std::move(content));
    return layer;
}

// The blocks of encodeAdjustment by key.
PSDBlocks unframe(const PSDBytes& framed) {
    // Splits the framed bytes into a map. The stored length already includes padding, so the next
    // signature must follow at once; a repeated key would replace the earlier block.
    PSDBlocks blocks;
    PSDReader::Cursor c{PSDByteView(framed)};
    while (c.remaining() > 0) {
        EXPECT_EQ(c.readASCII(4), "8BIM");
        const std::string key = c.readASCII(4);
        blocks[key] = c.readBytes(c.readUInt32());
    }
    return blocks;
}

// Encodes a layer of each listed kind, then checks the block key, its size where one is given, and
// the values that come back from decoding.
TEST(PSDAdjustmentWriter, EveryKindReadsBackThroughTheDecoders) {
    // Starts from the kind's defaults and changes a few values, so a case states just what it is
    // about.
    auto make = [](AdjustmentKind kind, auto change) {
        AdjustmentLayerContent c = AdjustmentLayerContent::makeDefault(kind);
        change(c);
        return c;
    };
    struct Case {
        AdjustmentLayerContent content;
        std::string key;
        // Zero means the size is not checked; it does not claim that the block is empty.
        std::size_t length;
    };
    const Case cases[] = {
        {make(AdjustmentKind::levels, [](auto& c) { c.adjustments.levels = {0.2, 0.8, 1.5, 0.1, 0.9}; }),
         "levl", 292},
        {make(AdjustmentKind::curves,
              [](auto& c) { c.adjustments.curves.red = {{0, 0.2}, {0.5, 0.6}, {1, 1}}; }),
         "curv", 0},
        {make(AdjustmentKind::exposure, [](auto& c) { c.adjustments.exposure = 1.5; }), "expA", 14},
        {make(AdjustmentKind::hueSaturation,
              [](auto& c) {
                  c.adjustments.hue = 30;
                  c.adjustments.saturation = 0.4;
                  c.lightness = -0.2;
              }),
         "hue2", 100},
        {make(AdjustmentKind::colorBalance,
              [](auto& c) { c.colorBalance.midtones = {0.3, -0.2, 0.1}; }),
         "blnc", 20},
        {make(AdjustmentKind::channelMixer,
              [](auto& c) { c.channelMixer.green = {0.2, 0.7, 0.1, 0.05}; }),
         "mixr", 44},
        {make(AdjustmentKind::selectiveColor,
              [](auto& c) {
                  c.selectiveColor.shifts[SelectiveColorFamily::reds] = {0.1, -0.2, 0.3, 0};
                  c.selectiveColor.shifts[SelectiveColorFamily::blacks] = {0, 0, 0, 0.25};
              }),
         "selc", 84},
        {make(AdjustmentKind::invert, [](auto&) {}), "nvrt", 0},
        {make(AdjustmentKind::posterize, [](auto& c) { c.posterizeLevels = 6; }), "post", 4},
        {make(AdjustmentKind::threshold, [](auto& c) { c.threshold = 0.4; }), "thrs", 4},
        {make(AdjustmentKind::vibrance, [](auto& c) { c.adjustments.vibrance = 0.5; }), "vibA", 0},
        {make(AdjustmentKind::blackWhite, [](auto& c) { c.blackWhite.reds = 0.5; }), "blwh", 0},
        {make(AdjustmentKind::photoFilter, [](auto& c) { c.photoFilter.density = 0.5; }), "phfl", 0},
        {make(AdjustmentKind::gradientMap,
              [](auto& c) { c.gradient = {{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0, 1, 1}, 1}}; }),
         "grdm", 0},
    };
    for (const Case& c : cases) {
        const std::optional<PSDBytes> framed = encodeAdjustment(adjustmentLayer(c.content));
        ASSERT_TRUE(framed) << c.key;
        const PSDBlocks blocks = unframe(*framed);
        ASSERT_TRUE(blocks.contains(c.key)) << c.key;
        if (c.length) EXPECT_EQ(blocks.at(c.key).size(), c.length) << c.key;
        // The binary decoder goes first, and the descriptor decoder is tried when it gives
        // nothing, so a kind passes in whichever of the two forms it was written.
        std::optional<AdjustmentLayerContent> back = PSDAdjustments::decodeBinary(blocks);
        if (!back) back = PSDAdjustments::decodeDescriptor(blocks);
        ASSERT_TRUE(back) << c.key;
        EXPECT_EQ(back->kind, c.content.kind) << c.key;
        switch (c.content.kind) {
            case AdjustmentKind::levels:
                // Levels are stored in steps of 1/255: 0.2 is 51, which comes back exactly.
                EXPECT_NEAR(back->adjustments.levels.inBlack, 51 / 255.0, 1e-9);
                EXPECT_NEAR(back->adjustments.levels.gamma, 1.5, 1e-9);
                break;
            case AdjustmentKind::curves:
                EXPECT_EQ(back->adjustments.curves.red.size(), 3u);
                // The middle point's y is compared because 0.6 is exactly 153 / 255. Its x of 0.5
                // would be 127.5 steps and cannot come back unchanged.
                EXPECT_NEAR(back->adjustments.curves.red[1].y, 153 / 255.0, 1e-9);
                break;
            case AdjustmentKind::exposure:
                EXPECT_NEAR(back->adjustments.exposure, 1.5, 1e-6);
                break;
            case AdjustmentKind::hueSaturation:
                EXPECT_NEAR(back->adjustments.hue, 30, 1e-9);
                EXPECT_NEAR(back->adjustments.saturation, 0.4, 1e-9);
                EXPECT_NEAR(back->lightness, -0.2, 1e-9);
                break;
            case AdjustmentKind::colorBalance:
                EXPECT_EQ(back->colorBalance, c.content.colorBalance);
                break;
            case AdjustmentKind::channelMixer:
                EXPECT_EQ(back->channelMixer, c.content.channelMixer);
                break;
            case AdjustmentKind::selectiveColor:
                EXPECT_EQ(back->selectiveColor, c.content.selectiveColor);
                break;
            case AdjustmentKind::posterize: EXPECT_EQ(back->posterizeLevels, 6); break;
            case AdjustmentKind::threshold: EXPECT_NEAR(back->threshold, 102 / 255.0, 1e-9); break;
            case AdjustmentKind::vibrance: EXPECT_NEAR(back->adjustments.vibrance, 0.5, 1e-9); break;
            case AdjustmentKind::blackWhite: EXPECT_NEAR(back->blackWhite.reds, 0.5, 1e-9); break;
            case AdjustmentKind::photoFilter: EXPECT_NEAR(back->photoFilter.density, 0.5, 1e-9); break;
            case AdjustmentKind::gradientMap: EXPECT_EQ(back->gradient.size(), 2u); break;
            // Kinds without a case here, such as invert, are checked by the kind comparison above
            // alone.
            default: break;
        }
    }
    // A kind with no block to write, and a layer that is not an adjustment, both give an empty
    // optional rather than empty bytes.
    EXPECT_FALSE(encodeAdjustment(adjustmentLayer(AdjustmentLayerContent::makeDefault(AdjustmentKind::cameraRaw))));
    Layer text;
    text.content = LayerContent::text({"Hi", {}});
    EXPECT_FALSE(encodeAdjustment(text));
}

TEST(PSDAdjustmentWriter, BrightnessContrastLevelsAndThresholdEdges) {
    struct Case {
        double brightness, contrast;
        std::int64_t B, C;
    };
    // Brightness is held to ±1 and scaled by 150, so -2 gives -150. Contrast scales by 100 above
    // zero but by 50 below, so -1 gives -50. A NaN brightness counts as 0.
    for (const Case& c : {Case{1, 1, 150, 100}, Case{-2, -1, -150, -50}, Case{std::nan(""), 0.5, 0, 50}}) {
        AdjustmentLayerContent content = AdjustmentLayerContent::makeDefault(AdjustmentKind::brightnessContrast);
        content.adjustments.brightness = c.brightness;
        content.adjustments.contrast = c.contrast;
        const PSDBlocks blocks = unframe(*encodeAdjustment(adjustmentLayer(content)));
        // The old block stays the same in all three cases, zero brightness and contrast with 127
        // in its third field; the real values travel in "CgEd".
        EXPECT_EQ(blocks.at("brit"), (PSDBytes{0, 0, 0, 0, 0, 127, 0, 0}));
        PSDBytes descriptor = brightnessContrastDescriptor(c.B, c.C);
        if (descriptor.size() % 2) descriptor.push_back(0);  // blocks pad to even lengths
        EXPECT_EQ(blocks.at("CgEd"), descriptor);
        const PSDObject d = PSDObject::readDescriptor(blocks.at("CgEd"));
        EXPECT_EQ(d.readDouble("Brgh"), c.B);
        EXPECT_EQ(d.readDouble("Cntr"), c.C);
        EXPECT_EQ(d.readDouble("means"), 127);
        EXPECT_EQ(d.readBool("useLegacy"), false);
    }
    // A key that is not four letters long is written with its length in front.
    EXPECT_EQ(descriptorKey("means"), (PSDBytes{0, 0, 0, 5, 'm', 'e', 'a', 'n', 's'}));

    AdjustmentLayerContent levels = AdjustmentLayerContent::makeDefault(AdjustmentKind::levels);
    PSDBytes neutral = unframe(*encodeAdjustment(adjustmentLayer(levels))).at("levl");
    // After a 2-byte version come 29 records of five 16-bit numbers: 2 + 29 * 10 = 292. A neutral
    // record is input 0 to 255, output 0 to 255, and gamma 1 stored as 100.
    for (std::size_t i = 2; i < neutral.size(); i += 10)
        EXPECT_EQ(PSDBytes(neutral.begin() + i, neutral.begin() + i + 10),
                  (PSDBytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 100}));
    levels.adjustments.levels.inWhite = 0.999;
    // Byte 5 is the low byte of the first record's input white. 0.999 * 255 is 254.7, which is cut
    // to 254, not rounded.
    EXPECT_EQ(unframe(*encodeAdjustment(adjustmentLayer(levels))).at("levl")[5], 254);

    AdjustmentLayerContent post = AdjustmentLayerContent::makeDefault(AdjustmentKind::posterize);
    post.posterizeLevels = 4.7;
    // 4.7 levels are cut to 4, whereas the threshold below rounds 127.5 up to 128.
    EXPECT_EQ(unframe(*encodeAdjustment(adjustmentLayer(post))).at("post"), (PSDBytes{0, 4, 0, 0}));
    AdjustmentLayerContent threshold = AdjustmentLayerContent::makeDefault(AdjustmentKind::threshold);
    threshold.threshold = 0.5;
    EXPECT_EQ(unframe(*encodeAdjustment(adjustmentLayer(threshold))).at("thrs"), (PSDBytes{0, 128, 0, 0}));

    AdjustmentLayerContent curves = AdjustmentLayerContent::makeDefault(AdjustmentKind::curves);
    curves.adjustments.curves.rgb = {{0, 0}, {1, 1}};
    curves.adjustments.curves.red.clear();
    const PSDBytes curv = unframe(*encodeAdjustment(adjustmentLayer(curves))).at("curv");
    // Reads as a zero byte, version 1, channel bits 15 and a count of two points, (0, 0) and (255,
    // 255). The last two bytes are the next curve's count, 0 because red was cleared.
    EXPECT_EQ(PSDBytes(curv.begin(), curv.begin() + 19),
              (PSDBytes{0, 0, 1, 0, 0, 0, 15, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0}));

    AdjustmentLayerContent mixer = AdjustmentLayerContent::makeDefault(AdjustmentKind::channelMixer);
    mixer.channelMixer.red = {0.5, 0.25, 0.25, 0.1};
    const PSDBytes mixr = unframe(*encodeAdjustment(adjustmentLayer(mixer))).at("mixr");
    // The block is 4 bytes and four 10-byte records. The fourth must repeat the first, which holds
    // the red row.
    EXPECT_EQ(PSDBytes(mixr.begin() + 4, mixr.begin() + 14), PSDBytes(mixr.begin() + 34, mixr.begin() + 44));
}

}  // namespace
}  // namespace pelmora

/*
 * Assembles Photoshop files in memory, so that a test can state each field, including wrong ones.
 * Channel helpers turn planes into raw or PackBits data, pixelLayer() gathers them into a layer,
 * and the block helpers make the tagged data a layer carries. build() then writes the whole
 * document in file order. Since lengths come before the data they measure, nested parts are first
 * written to their own BigEndian buffer and then appended with their size. Nothing here checks the
 * values given.
 */
#include "psd/PSDBuilder.h"

#include "psd/PSDDescriptor.h"

#include <array>

namespace pelmora::test {

TestChannel rawChannel(int id, const PSDBytes& plane) {
    return {id, 0, plane};
}

// Each step writes either a run or a literal. The row 5 5 5 7 8 becomes 254 5 (three times 5),
// then 1 7 8 (two literal bytes).
PSDBytes packRow(const std::uint8_t* row, int width) {
    PSDBytes out;
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 128 && row[x + run] == row[x]) ++run;
        if (run >= 3) {
            // A run of n is stored as 257 - n: 3 gives 254 and 128 gives 129. The byte 128, which
            // PackBits reserves, therefore never appears.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        const int start = x;
        // The run found above was shorter than 3, so the break cannot fire on the first byte. A
        // literal thus holds 1 to 128 bytes and its header, the length less one, is 0 to 127.
        while (x < width && x - start < 128) {
            if (x + 2 < width && row[x] == row[x + 1] && row[x] == row[x + 2]) break;
            ++x;
        }
        out.push_back(static_cast<std::uint8_t>(x - start - 1));
        out.insert(out.end(), row + start, row + x);
    }
    return out;
}

TestChannel rleChannel(int id, const PSDBytes& plane, int width, int height, bool psb) {
    // The byte counts of all rows stand before the first row's data, so counts and rows are
    // collected apart and joined at the end.
    BigEndian counts;
    PSDBytes rows;
    for (int y = 0; y < height; ++y) {
        const PSDBytes packed = packRow(plane.data() + std::size_t(y) * width, width);
        if (psb) {
            counts.u32(packed.size());
        } else {
            counts.u16(packed.size());
        }
        rows.insert(rows.end(), packed.begin(), packed.end());
    }
    counts.raw(rows);
    return {id, 1, counts.bytes};
}

// Splits interleaved pixels, given row by row from the top, into one plane per channel, with -1 as
// the ID for alpha. rgba must hold width × height pixels: rleChannel() reads that many from the
// plane without checking.
TestLayer pixelLayer(std::string name, int left, int top, int width, int height,
                     const std::vector<std::array<std::uint8_t, 4>>& rgba, bool rle, bool psb) {
    TestLayer layer;
    layer.name = std::move(name);
    layer.top = top;
    layer.left = left;
    layer.bottom = top + height;
    layer.right = left + width;
    const int ids[4] = {0, 1, 2, -1};
    for (int c = 0; c < 4; ++c) {
        PSDBytes plane;
        for (const auto& p : rgba) plane.push_back(p[c]);
        layer.channels.push_back(rle ? rleChannel(ids[c], plane, width, height, psb)
                                     : rawChannel(ids[c], plane));
    }
    return layer;
}

TestBlock sectionBlock(int type) {
    return {"lsct", BigEndian{}.u32(type).text("8BIMnorm").bytes};
}

PSDBytes maskData(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right,
                  std::uint8_t fallback, std::uint8_t flags) {
    // Negative coordinates keep their two's complement form, since u32() writes the low 32 bits:
    // -1 becomes FF FF FF FF.
    return BigEndian{}.u32(top).u32(left).u32(bottom).u32(right).u8(fallback).u8(flags).u16(0).bytes;
}

PSDBytes build(const TestDocument& d) {
    const bool psb = d.version == 2;
    BigEndian out;
    // Six reserved zero bytes follow the version, then the channel count, and the height goes
    // before the width.
    out.text(d.signature).u16(d.version).u32(0).u16(0).u16(3).u32(d.height).u32(d.width);
    out.u16(d.depth).u16(d.mode);
    out.u32(0);  // colour mode data

    BigEndian resources;
    for (const auto& [id, data] : d.resources) {
        // The second 16-bit zero is an empty, padded name. The length is that of the data alone,
        // and the pad byte for odd data is not counted in it.
        resources.text("8BIM").u16(id).u16(0).u32(data.size()).raw(data);
        if (data.size() % 2) resources.u8(0);
    }
    out.u32(resources.bytes.size()).raw(resources.bytes);

    if (!d.layerSection) {
        out.u32(0);
        return out.bytes;
    }
    BigEndian info;
    // A given layerCount may be negative, which the format allows: -1 is written as FF FF.
    info.u16(static_cast<std::uint16_t>(d.layerCount.value_or(static_cast<int>(d.layers.size()))));
    for (const TestLayer& l : d.layers) {
        info.u32(l.top).u32(l.left).u32(l.bottom).u32(l.right).u16(l.channels.size());
        for (const TestChannel& c : l.channels) {
            info.u16(static_cast<std::uint16_t>(c.id));
            if (psb) {
                // The 2 is the compression word, which is written in front of the data further
                // down.
                info.u64(c.data.size() + 2);
            } else {
                info.u32(c.data.size() + 2);
            }
        }
        info.text(l.blendSignature).text(l.blendKey).u8(l.opacity).u8(l.clipping).u8(l.flags).u8(0);
        BigEndian extra;
        // The closing zero is the length of an empty blending ranges section.
        extra.u32(l.maskData.size()).raw(l.maskData).u32(0);
        extra.u8(l.name.size()).text(l.name);
        // Pads the length byte and the name together to a multiple of four. "Layer" takes 1 + 5
        // bytes and gets 2 zeros, making 8; a name of 3 gets none.
        for (std::size_t pad = 3 - l.name.size() % 4; pad > 0; --pad) extra.u8(0);
        for (const TestBlock& b : l.blocks) {
            extra.text(b.signature).text(b.key);
            // Chosen per block and not from the version, so a test can put an 8-byte length in
            // either kind of file.
            if (b.longLength) {
                extra.u64(b.data.size());
            } else {
                extra.u32(b.data.size());
            }
            extra.raw(b.data);
            if (b.data.size() % 2) extra.u8(0);
        }
        info.u32(extra.bytes.size()).raw(extra.bytes);
    }
    // Channel data follows after the last layer record, in the same order of layers and channels,
    // because a reader matches the two by position.
    for (const TestLayer& l : d.layers) {
        for (const TestChannel& c : l.channels) info.u16(c.compression).raw(c.data);
    }
    // Added before the size is taken, so unlike the block padding this byte is counted in the
    // length.
    if (info.bytes.size() % 2) info.u8(0);

    BigEndian section;
    if (psb) {
        section.u64(info.bytes.size());
    } else {
        section.u32(info.bytes.size());
    }
    section.raw(info.bytes).u32(0);  // global layer mask information
    if (psb) {
        out.u64(section.bytes.size());
    } else {
        out.u32(section.bytes.size());
    }
    out.raw(section.bytes);
    // A merged image the reader never looks at.
    out.u16(0);
    return out.bytes;
}

// The text is stored twice, in the engine data and as the descriptor's "Txt " item. The spec's
// strings are pasted into the engine data unescaped, so they must fit its syntax.
PSDBytes typeToolBlock(const TestText& spec) {
    const std::string engine =
        "<< /EngineDict << /Editor << /Text (" + spec.text + ") >> /StyleRun << /RunArray [ << /StyleSheet << "
        "/StyleSheetData << " + spec.runStyle + " >> >> >> ] >> /ParagraphRun << /RunArray [ << /ParagraphSheet << "
        "/Properties << " + spec.paragraph + " >> >> >> ] >> /Rendered << " + spec.rendered + " >> >> /ResourceDict << "
        "/FontSet [ << /Name (" + spec.font + ") >> ] /StyleSheetSet [ << /StyleSheetData << " + spec.normalStyle +
        " >> >> ] /ParagraphSheetSet [ << /Properties << >> >> ] >> >>";
    PSDObject layer;
    layer.classID = "TxLr";
    layer.items.push_back({"Txt ", PSDValue::makeText(spec.text)});
    layer.items.push_back({"Ornt", PSDValue::makeEnumerated("Ornt", spec.orientation)});
    layer.items.push_back({"EngineData", PSDValue::makeRaw("tdta", PSDBytes(engine.begin(), engine.end()))});
    PSDObject warp;
    warp.classID = "warp";
    warp.items.push_back({"warpStyle", PSDValue::makeEnumerated("warpStyle", spec.warp)});
    BigEndian out;
    out.u16(1);
    for (const double v : spec.transform) out.f64(v);
    // encodeBody() leaves out the descriptor version, so the 16 is written ahead of both bodies.
    out.u16(50).u32(16).raw(layer.encodeBody()).u16(1).u32(16).raw(warp.encodeBody());
    for (int i = 0; i < 4; ++i) out.u32(0);
    return out.bytes;
}


}  // namespace pelmora::test

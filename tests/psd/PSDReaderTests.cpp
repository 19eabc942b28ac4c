/*
 * Builds small PSD and PSB files in memory, runs them through PSDReader and checks the records,
 * pixels, masks and errors that come out. Most tests fill a TestDocument, turn it into bytes with
 * build() and call parse; others call one step directly, such as readResources, unpackBits,
 * decodeChannel or makeRecords, to reach cases that are awkward to write as a whole file. Failures
 * are compared through errorOf, which turns a thrown PSDError into a value. The tests share no
 * state, and wherever layers are listed they run from bottom to top, so a group's divider comes
 * before its contents and its header after them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "psd/PSDBuilder.h"
#include "psd/PSDReader.h"

namespace pelmora {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Pixel = std::array<std::uint8_t, 4>;

// Gives nullopt when `f` finishes normally, so tables can list success and failure in one column.
// Only PSDError is caught; another exception escapes and fails the test.
template <class F>
std::optional<PSDError::Case> errorOf(F&& f) {
    try {
        f();
    } catch (const PSDError& e) {
        return e.getCase();
    }
    return std::nullopt;
}

// Errors in whole documents go through here, with the reader's default options.
std::optional<PSDError::Case> parseError(const TestDocument& d) {
    return errorOf([&] { PSDReader::parse(build(d)); });
}

// The count has to match the layer's width times height, since pixelLayer takes one entry for each
// pixel.
std::vector<Pixel> fill(int count, Pixel p) {
    return std::vector<Pixel>(static_cast<std::size_t>(count), p);
}

// Reads the stored bytes as they are. QImage::pixelColor would undo the premultiplication and hide
// the values that the tests compare. The image must have four bytes a pixel, in red, green, blue,
// alpha order.
Pixel pixelAt(const QImage& image, int x, int y) {
    const std::uint8_t* p = image.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Each row changes a fresh copy of a valid document, so the expected error comes from that change
// alone. The "fine" row shows that the base itself is read.
TEST(PSDReader, HeaderAndStructureErrors) {
    const auto base = [] {
        TestDocument d;
        d.layers = {pixelLayer("A", 0, 0, 2, 2, fill(4, {10, 20, 30, 255}))};
        return d;
    };
    struct Row {
        const char* name;
        std::function<void(TestDocument&)> change;
        std::optional<PSDError::Case> error;
    };
    const std::vector<Row> rows{
        {"fine", [](TestDocument&) {}, std::nullopt},
        {"signature", [](TestDocument& d) { d.signature = "8BPX"; }, PSDError::notPSD},
        {"version 3", [](TestDocument& d) { d.version = 3; }, PSDError::unsupportedVersion},
        {"width 30001 judged before depth", [](TestDocument& d) { d.width = 30001, d.depth = 16; }, PSDError::tooLarge},
        {"height 0", [](TestDocument& d) { d.height = 0; }, PSDError::tooLarge},
        {"16-bit", [](TestDocument& d) { d.depth = 16; }, PSDError::unsupportedDepth},
        {"CMYK", [](TestDocument& d) { d.mode = 4; }, PSDError::unsupportedColorMode},
        {"57 channels", [](TestDocument& d) { d.layers[0].channels.resize(57, rawChannel(5, {})); }, PSDError::tooLarge},
        {"56 channels", [](TestDocument& d) { d.layers[0].channels.resize(56, rawChannel(5, {})); }, std::nullopt},
        {"8B64 blend signature", [](TestDocument& d) { d.layers[0].blendSignature = "8B64"; }, PSDError::truncated},
        {"compression 2", [](TestDocument& d) { d.layers[0].channels[0].compression = 2; }, PSDError::unsupportedCompression},
        {"compression 3 on an empty layer is never looked at",
         [](TestDocument& d) {
             // Equal edges make the layer zero pixels wide, so there is no plane to decode and the
             // unsupported compression set below can't be reported.
             d.layers[0].right = d.layers[0].left;
             d.layers[0].channels[0].compression = 3;
         },
         std::nullopt},
        {"10001 layers", [](TestDocument& d) { d.layerCount = 10001; }, PSDError::tooLarge},
        {"short raw plane", [](TestDocument& d) { d.layers[0].channels[1].data.pop_back(); }, PSDError::truncated},
        {"divider without folder", [](TestDocument& d) { d.layers[0].blocks = {sectionBlock(3)}; }, PSDError::truncated},
    };
    for (const Row& row : rows) {
        TestDocument d = base();
        row.change(d);
        EXPECT_EQ(parseError(d), row.error) << row.name;
    }
    TestDocument more = base();
    more.layerCount = 2;  // the second record is read from channel data, and fails
    // Only the presence of an error is checked: which one comes first depends on what the channel
    // bytes look like when taken for a record.
    EXPECT_TRUE(parseError(more));
    // Cut anywhere, the file fails with truncated (or is read when only the unread tail is
    // gone).
    const PSDBytes whole = build(base());
    // Sizes run from 0 to three bytes below the whole, so each cut loses more than the last two
    // bytes.
    for (std::size_t size = 0; size + 2 < whole.size(); ++size) {
        const PSDBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const auto error = errorOf([&] { PSDReader::parse(cut); });
        EXPECT_EQ(error, PSDError::truncated) << size;
    }
}

TEST(PSDReader, IsPhotoshopFileReadsOnlyRegularFiles) {
    const fs::path folder = fs::temp_directory_path() / ("psd-kind-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before its path is handed to the reader.
    const auto write = [&](const char* name, std::string_view bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    EXPECT_TRUE(PSDReader::isPhotoshopFile(write("a.psd", "8BPS\x00\x01")));
    EXPECT_FALSE(PSDReader::isPhotoshopFile(write("empty.psd", "")));
    EXPECT_FALSE(PSDReader::isPhotoshopFile(write("short.psd", "8BP")));
    EXPECT_FALSE(PSDReader::isPhotoshopFile(write("png.psd", "\x89PNG")));
    EXPECT_FALSE(PSDReader::isPhotoshopFile(folder / "missing.psd"));
    EXPECT_FALSE(PSDReader::isPhotoshopFile(folder));
    // A device that can be read without end: the kind of file has to decide here, not its
    // contents.
    EXPECT_FALSE(PSDReader::isPhotoshopFile("/dev/zero"));
    const fs::path fifo = folder / "pipe.psd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears. A plain open before the
    // check of the file's kind would hang this test.
    EXPECT_FALSE(PSDReader::isPhotoshopFile(fifo));  // returns at once, no writer needed
    fs::remove_all(folder);
}

TEST(PSDReader, ResourcesNamesAndCounts) {
    TestDocument d;
    // Without layers the parse still succeeds and the image resources are still read.
    d.layerSection = false;
    // The angle is signed: -30 is stored as its two's complement in 32 bits and must come back as
    // -30, not as a huge number.
    d.resources = {{1037, BigEndian{}.u32(static_cast<std::uint32_t>(-30)).bytes},
                   {1049, BigEndian{}.u32(45).bytes}};
    PSDDocument document = PSDReader::parse(build(d));
    EXPECT_TRUE(document.layers.empty());
    EXPECT_EQ(document.globalAngle, -30);
    EXPECT_EQ(document.globalAltitude, 45);
    d.resources.clear();
    document = PSDReader::parse(build(d));
    // With neither resource in the file, the angle falls back to 120 and the altitude to 30.
    EXPECT_EQ(document.globalAngle, 120);
    EXPECT_EQ(document.globalAltitude, 30);
    EXPECT_EQ(document.width, 4);

    // A resource with another signature ends the scan quietly.
    PSDBytes section = BigEndian{}.text("8BIM").u16(1037).u16(0).u32(4).u32(7).text("MeSa").u16(1049).u16(0).u32(4).u32(9).bytes;
    const auto resources = PSDReader::readResources(section);
    EXPECT_EQ(resources.globalAngle, 7);
    // What was read before the unknown signature is kept, but the 1049 after it is not reached, so
    // the altitude stays at its default and not 9.
    EXPECT_EQ(resources.globalAltitude, 30);
    // Names padded to even lengths, odd data padded.
    section = BigEndian{}.text("8BIM").u16(1).u8(2).text("ab").u8(0).u32(1).u8(5).u8(0).text("8BIM").u16(1049).u8(1).text("x").u32(4).u32(12).bytes;
    // The name "ab" and its length byte take 3 bytes and are padded to 4, and the single data byte
    // is padded to 2. Missing either pad would put the next signature one byte off, and 12 would
    // not be found. "x" with its length byte is already even and has no pad.
    EXPECT_EQ(PSDReader::readResources(section).globalAltitude, 12);

    // A negative count reads as many records; "luni" beats the Mac OS Roman name; "lsdk" is a
    // section like "lsct".
    TestDocument layered;
    // The literal is split because `b` and `c` are hex digits and would otherwise be taken into
    // the \x escape. Byte 0x8A is ä in Mac OS Roman.
    TestLayer a = pixelLayer("\x8A" "bc", 0, 0, 1, 1, fill(1, {1, 2, 3, 255}));
    TestLayer b = a;
    b.name = "old";
    // The count of 5 includes a zero unit at each end; both are dropped from the name, which
    // leaves "Néw".
    b.blocks = {{"luni", BigEndian{}.u32(5).u16(0).u16('N').u16(0x00E9).u16('w').u16(0).bytes}};
    TestLayer c = a;
    c.name = "";
    TestLayer divider;
    divider.blocks = {{"lsdk", BigEndian{}.u32(3).bytes}};
    TestLayer folder;
    folder.name = "Group";
    folder.blocks = {sectionBlock(1)};
    layered.layers = {a, b, divider, c, folder};
    layered.layerCount = -5;
    document = PSDReader::parse(build(layered));
    // Five records are stored, but the divider only marks where the group begins, so four come
    // out.
    ASSERT_EQ(document.layers.size(), 4u);
    EXPECT_EQ(document.layers[0].name, "äbc");
    EXPECT_EQ(document.layers[1].name, "Néw");
    EXPECT_EQ(document.layers[2].name, "Layer");
    // `c` lies between the divider and the header, so it belongs to the group; `a` and `b` lie
    // below the divider.
    EXPECT_EQ(document.layers[2].parentID, document.layers[3].id);
    EXPECT_EQ(document.layers[3].kind, PSDKind::group);
    // A count of 0 gives no name rather than an empty one, and so does a count of 2 with a single
    // unit behind it.
    EXPECT_EQ(PSDReader::unicodeName(BigEndian{}.u32(0).bytes), std::nullopt);
    EXPECT_EQ(PSDReader::unicodeName(BigEndian{}.u32(2).u16('a').bytes), std::nullopt);
}

TEST(PSDReader, LayerFieldsAndBlocks) {
    TestDocument d;
    TestLayer layer = pixelLayer("Fields", 1, 2, 2, 1, fill(2, {255, 0, 0, 255}));
    layer.blendKey = "mul ";
    layer.opacity = 128;
    layer.clipping = 1;
    layer.flags = 2;
    layer.blocks = {{"iOpa", {128}},                      // odd length: one pad byte follows
                    {"tySh", BigEndian{}.u32(1).bytes},
                    {"8B64", {}, "8B64"}};
    // The third block ends up with signature 8B64, key "Layr" and an 8-byte length, replacing the
    // key it was made with.
    layer.blocks[2].key = "Layr";
    layer.blocks[2].data = {1, 2, 3, 4};
    layer.blocks[2].longLength = true;
    d.layers = {layer};
    const PSDDocument document = PSDReader::parse(build(d));
    ASSERT_EQ(document.layers.size(), 1u);
    const PSDRecord& r = document.layers[0];
    EXPECT_EQ(r.blendKey, "mul ");
    EXPECT_TRUE(r.clipping);
    EXPECT_FALSE(r.isVisible);
    // Layer opacity and fill opacity are folded into one factor, 128/255 × 128/255, about 0.252.
    // fillOpacity is then 1, so that the fill isn't counted twice.
    EXPECT_DOUBLE_EQ(r.opacity, 128 / 255.0 * (128 / 255.0));
    EXPECT_EQ(r.fillOpacity, 1);
    // The presence of "tySh" alone makes this a text layer; its four bytes hold no usable text, so
    // `text` stays empty without failing the file.
    EXPECT_EQ(r.kind, PSDKind::text);
    EXPECT_FALSE(r.text);
    EXPECT_EQ(r.bounds, (Rect{{1, 2}, {2, 1}}));

    // PSB: 8-byte channel lengths, "Layr" with an 8-byte length, PackBits with 32-bit counts.
    TestDocument big;
    big.version = 2;
    TestLayer packed = pixelLayer("B", 0, 0, 3, 2, {{1, 2, 3, 4}, {1, 2, 3, 4}, {9, 9, 9, 9}, {5, 6, 7, 255}, {5, 6, 7, 255}, {5, 6, 7, 255}}, true, true);
    // A "lsct" of 0 marks neither a divider nor a group, so the layer still comes out as an
    // ordinary record.
    packed.blocks = {{"Layr", {7, 7}, "8BIM", true}, {"lsct", BigEndian{}.u32(0).bytes}};
    big.layers = {packed};
    const PSDDocument psb = PSDReader::parse(build(big));
    ASSERT_EQ(psb.layers.size(), 1u);
    ASSERT_TRUE(psb.layers[0].image);
    EXPECT_EQ(pixelAt(*psb.layers[0].image, 2, 1), (Pixel{5, 6, 7, 255}));
    // The source pixel is {1, 2, 3, 4}. With alpha 4 even the largest colour gives (3 × 4 + 127) /
    // 255 = 0, while alpha itself is kept.
    EXPECT_EQ(pixelAt(*psb.layers[0].image, 0, 0), (Pixel{0, 0, 0, 4}));
}

TEST(PSDReader, PackBitsRows) {
    // 0xFE 0x7F gives three bytes; 128 is skipped; a row counted 0 stays zeros.
    const PSDBytes rows = BigEndian{}.u16(4).u16(0).u16(3).u8(0xFE).u8(0x7F).u8(0x80).u8(0x80).u8(0x00).u8(0x09).u8(0x80).bytes;
    // The counts are 4, 0 and 3 bytes. Header 0xFE repeats the next byte 257 - 254 = 3 times and
    // fills row 0; row 2 has header 0, one literal byte 9, and then a skipped 128, so its last two
    // pixels stay zero.
    const PSDBytes plane = PSDReader::unpackBits(3, 3, rows, false);
    EXPECT_EQ(plane, (PSDBytes{0x7F, 0x7F, 0x7F, 0, 0, 0, 9, 0, 0}));
    // Bytes after a full row are ignored.
    EXPECT_EQ(PSDReader::unpackBits(1, 1, BigEndian{}.u16(3).u8(0).u8(5).u8(6).bytes, false), (PSDBytes{5}));
    struct Bad {
        const char* name;
        PSDBytes bytes;
    };
    // All are decoded as one row of 3 pixels. 0xFC asks for 257 - 252 = 5 copies; header 2 asks
    // for 3 literal bytes where one is left; a row counted 9 has 2 bytes; and a single byte can't
    // hold a 16-bit row count.
    const Bad bad[] = {
        {"run past the width", BigEndian{}.u16(2).u8(0xFC).u8(1).bytes},
        {"literal past the row", BigEndian{}.u16(2).u8(2).u8(1).bytes},
        {"repeat header at the end", BigEndian{}.u16(1).u8(0xFE).bytes},
        {"row past the data", BigEndian{}.u16(9).u8(0).u8(1).bytes},
        {"no row counts", BigEndian{}.u8(0).bytes},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(errorOf([&] { PSDReader::unpackBits(3, 1, b.bytes, false); }), PSDError::truncated) << b.name;
    }
    // PackBits data shorter than w × h ÷ 64 is refused before decoding.
    const PSDBytes counts(2 * 64, 0);
    // The plane needs at least 4096 × 64 ÷ 64 = 4096 bytes and has 128. Two PackBits bytes give at
    // most 128 pixels, hence the 64. The row counts, all 0, would otherwise be accepted, and a few
    // bytes could claim a large plane of zeros.
    EXPECT_EQ(errorOf([&] { PSDReader::decodeChannel(1, 4096, 64, counts, false, std::nullopt); }), PSDError::truncated);
    // A crop keeps its block of the decoded rows; a crop outside the plane keeps nothing.
    const PSDBytes raw{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The crop is x, y, width, height: columns 1 and 2 of rows 1 and 2.
    EXPECT_EQ(PSDReader::decodeChannel(0, 3, 3, raw, false, PSDCrop{1, 1, 2, 2}), (PSDBytes{5, 6, 8, 9}));
    // This crop still covers the pixel 9 at (2, 2) but reaches past the edge. The result is empty;
    // it is not clipped to the one pixel that fits.
    EXPECT_TRUE(PSDReader::decodeChannel(0, 3, 3, raw, false, PSDCrop{2, 2, 2, 2}).empty());
    const TestChannel rle = rleChannel(0, raw, 3, 3);
    EXPECT_EQ(PSDReader::decodeChannel(1, 3, 3, rle.data, false, PSDCrop{0, 2, 2, 1}), (PSDBytes{7, 8}));
    // The sides multiply to 2^80, which does not fit in 64 bits, so the size has to be refused
    // without relying on a product that wrapped.
    EXPECT_EQ(errorOf([&] { PSDReader::decodeChannel(1, 1LL << 40, 1LL << 40, raw, false, std::nullopt); }), PSDError::tooLarge);
}

TEST(PSDReader, PixelsArePremultipliedAndMissingPlanesFilled) {
    TestDocument d;
    TestLayer premultiplied = pixelLayer("P", 0, 0, 4, 1, {{255, 1, 2, 128}, {200, 100, 0, 0}, {30, 60, 90, 255}, {255, 255, 255, 1}});
    TestLayer colourOnly = pixelLayer("C", 0, 0, 1, 1, {{9, 8, 7, 0}});
    // Alpha is the last channel pixelLayer writes. Dropping it leaves colours without alpha, and
    // erasing the first three below leaves alpha without colours.
    colourOnly.channels.pop_back();
    TestLayer alphaOnly = pixelLayer("A", 0, 0, 1, 1, {{9, 8, 7, 77}});
    alphaOnly.channels.erase(alphaOnly.channels.begin(), alphaOnly.channels.begin() + 3);
    // Channels the reader skips: the real user mask without its fields, and an unknown id.
    TestLayer skipped = pixelLayer("S", 0, 0, 1, 1, {{1, 1, 1, 255}});
    skipped.channels.push_back(rawChannel(-3, {0}));
    // Three bytes where a 1 × 1 plane has one: since the id is skipped, the wrong size raises no
    // error and the pixels are not touched.
    skipped.channels.push_back(rawChannel(7, {0, 0, 0}));
    d.layers = {premultiplied, colourOnly, alphaOnly, skipped};
    const PSDDocument document = PSDReader::parse(build(d));
    const QImage& p = *document.layers[0].image;
    EXPECT_EQ(p.format(), QImage::Format_RGBA8888_Premultiplied);
    // Rounded to nearest: green is (1 × 128 + 127) / 255 = 1, and blue is (2 × 128 + 127) / 255 =
    // 1 as well.
    EXPECT_EQ(pixelAt(p, 0, 0), (Pixel{128, 1, 1, 128}));
    // With alpha 0 the colours are lost, so 200 and 100 become 0.
    EXPECT_EQ(pixelAt(p, 1, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(p, 2, 0), (Pixel{30, 60, 90, 255}));
    EXPECT_EQ(pixelAt(p, 3, 0), (Pixel{1, 1, 1, 1}));
    // Missing alpha means opaque, even though the pixel was given alpha 0; in the next check
    // missing colours mean black.
    EXPECT_EQ(pixelAt(*document.layers[1].image, 0, 0), (Pixel{9, 8, 7, 255}));
    EXPECT_EQ(pixelAt(*document.layers[2].image, 0, 0), (Pixel{0, 0, 0, 77}));
    EXPECT_EQ(pixelAt(*document.layers[3].image, 0, 0), (Pixel{1, 1, 1, 255}));
}

// A copy of the file in which channel `channel` of the 2 × 2 record at (top, left) claims more
// bytes than the file has.
PSDBytes withOverrunningChannel(PSDBytes file, std::int32_t top, std::int32_t left,
                                std::size_t channel) {
    // The record is found by its stored rectangle of top, left, bottom and right. The search takes
    // the first match, so the position must not occur elsewhere in the file.
    const PSDBytes rectangle = BigEndian{}
                                .u32(std::uint32_t(top))
                                .u32(std::uint32_t(left))
                                .u32(std::uint32_t(top + 2))
                                .u32(std::uint32_t(left + 2))
                                .bytes;
    const auto at = std::search(file.begin(), file.end(), rectangle.begin(), rectangle.end());
    EXPECT_NE(at, file.end());
    // Skips the 16-byte rectangle, the 2-byte channel count, 6 bytes (id and length) for each
    // earlier channel, and this channel's 2-byte id. For channel 1 that is 26 bytes past the
    // match. It fits PSD files only, as PSB lengths take 8 bytes.
    const std::size_t length = std::size_t(at - file.begin()) + 16 + 2 + 6 * channel + 2;
    // Writes 0x7FFFFFFF, the largest positive signed 32-bit length, far beyond the end of the
    // file.
    for (std::size_t k = 0; k < 4; ++k) file[length + k] = k == 0 ? 0x7F : 0xFF;
    return file;
}

// A record's channels are decoded side by side; a file fails as it did when they were decoded
// one after another: with the error of the first record, and within it of the first channel,
// that fails.
TEST(PSDReader, ChannelsDecodedTogetherFailAsOneAfterAnother) {
    // Each record gets its own colours, 10 × k and the two values after it, so data mixed up
    // between records would show in the pixels.
    const auto layerAt = [](int k, bool rle = false) {
        const std::uint8_t v = static_cast<std::uint8_t>(10 * k);
        // At (64 + k, 64 + k): a rectangle found once in the file.
        return pixelLayer("L" + std::to_string(k), 64 + k, 64 + k, 2, 2,
                          fill(4, {v, std::uint8_t(v + 1), std::uint8_t(v + 2), 200}), rle);
    };
    const auto document = [&](int count) {
        TestDocument d;
        d.width = d.height = 128;
        // Odd records are PackBits and even ones raw. The rows that call badRows depend on this
        // and pick records 1, 3 and 7.
        for (int k = 0; k < count; ++k) d.layers.push_back(layerAt(k, k % 2 == 1));
        return d;
    };
    // A literal past the width in the first row of a PackBits channel.
    const auto badRows = [](TestLayer& l, std::size_t channel = 0) {
        // A 2 × 2 PackBits channel begins with two 16-bit row counts, so byte 4 is the header of
        // the first row; 127 asks for 128 literal bytes. A raw channel of this size has only four
        // bytes, so this must not be used on one.
        l.channels[channel].data[4] = 127;
    };
    struct Row {
        const char* name;
        int records;
        std::function<void(TestDocument&)> change;
        // Applied to the finished bytes, after build() has written the true lengths.
        std::optional<std::pair<int, std::size_t>> overrun;  // record, channel
        std::optional<PSDError::Case> error;
    };
    // Apart from the first, each row plants two faults that give different errors. The expected
    // one belongs to the earlier fault, so reporting whichever channel happens to finish first
    // would fail the test.
    const std::vector<Row> rows{
        {"every record fine", 9, [](TestDocument&) {}, std::nullopt, std::nullopt},
        {"a compression before a later record's overrun", 3,
         [](TestDocument& d) { d.layers[1].channels[2].compression = 2; },
         std::pair{2, std::size_t(0)}, PSDError::unsupportedCompression},
        {"bad rows before a later record's compression", 9,
         [&](TestDocument& d) {
             // Bad rows come to light only while decoding, whereas the compression of record 8 can
             // be seen at once. The earlier record must still win.
             badRows(d.layers[3]);
             d.layers[8].channels[0].compression = 3;
         },
         std::nullopt, PSDError::truncated},
        {"a compression before a later record's bad rows", 9,
         [&](TestDocument& d) {
             d.layers[4].channels[1].compression = 2;
             badRows(d.layers[7]);
         },
         std::nullopt, PSDError::unsupportedCompression},
        {"a record's bad rows before its own later compression", 2,
         [&](TestDocument& d) {
             badRows(d.layers[1], 1);
             d.layers[1].channels[2].compression = 2;
         },
         std::nullopt, PSDError::truncated},
        {"a record's compression before its own later bad rows", 2,
         [&](TestDocument& d) {
             d.layers[1].channels[0].compression = 2;
             badRows(d.layers[1], 3);
         },
         std::nullopt, PSDError::unsupportedCompression},
        {"a record's compression before its own overrun", 2,
         [](TestDocument& d) { d.layers[0].channels[0].compression = 2; },
         std::pair{0, std::size_t(1)}, PSDError::unsupportedCompression},
        {"an overrun before a later record's compression", 3,
         [](TestDocument& d) { d.layers[2].channels[0].compression = 2; },
         std::pair{1, std::size_t(3)}, PSDError::truncated},
    };
    for (const Row& row : rows) {
        TestDocument d = document(row.records);
        row.change(d);
        PSDBytes file = build(d);
        if (row.overrun) {
            // Matches the position layerAt gives to record k, 64 + k for both top and left.
            const int at = 64 + row.overrun->first;
            file = withOverrunningChannel(file, at, at, row.overrun->second);
        }
        EXPECT_EQ(errorOf([&] { PSDReader::parse(file); }), row.error) << row.name;
    }
    // Each record's pixels come from its own channel data.
    const PSDDocument nine = PSDReader::parse(build(document(9)));
    ASSERT_EQ(nine.layers.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        // With alpha 200, record 1 has red 10 and is stored as (10 × 200 + 127) / 255 = 8.
        const int v = 10 * k;
        EXPECT_EQ(
            pixelAt(*nine.layers[k].image, 1, 1),
            (Pixel{std::uint8_t((v * 200 + 127) / 255), std::uint8_t(((v + 1) * 200 + 127) / 255),
                   std::uint8_t(((v + 2) * 200 + 127) / 255), 200}))
            << k;
    }
}

// Rows whose PackBits end early keep zeros, also where the plane's memory held something else.
TEST(PSDReader, ShortPackBitsRowsLeaveZeros) {
    TestDocument d;
    d.width = d.height = 8;
    TestLayer layer = pixelLayer("Short", 0, 0, 3, 3, fill(9, {255, 255, 255, 255}), true);
    // Red: row 0 full, row 1 counted 0 bytes, row 2 two of its three bytes.
    layer.channels[0].data =
        BigEndian{}.u16(2).u16(0).u16(3).u8(0xFE).u8(9).u8(0x01).u8(7).u8(8).bytes;
    d.layers = {layer};
    // The document is a temporary that ends with this statement; the QImage copy keeps the pixel
    // data alive.
    const QImage image = *PSDReader::parse(build(d)).layers[0].image;
    // Row 1 has no bytes at all, and row 2 has header 1 with two literals, 7 and 8. Alpha is 255
    // throughout, so premultiplying leaves red unchanged.
    const int red[3][3] = {{9, 9, 9}, {0, 0, 0}, {7, 8, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelAt(image, x, y)[0], red[y][x]) << x << ", " << y;
}

TEST(PSDReader, MasksIncludingRenderedAndRealUserMasks) {
    TestDocument d;
    d.width = d.height = 8;
    // A user mask 2 × 2 at (1, 1).
    TestLayer masked = pixelLayer("M", 0, 0, 4, 4, fill(16, {255, 255, 255, 255}));
    // The order is top, left, bottom, right, then the default value and the flags; flag 2 turns
    // the mask off.
    masked.maskData = maskData(1, 1, 3, 3, 0, 2);
    masked.channels.push_back(rawChannel(-2, {10, 20, 30, 40}));
    // A mask without its plane: no mask, no error.
    TestLayer shortMask = masked;
    // Removes the -2 channel but leaves the mask fields, so hasMask stays true while `mask` is
    // empty.
    shortMask.channels.pop_back();
    // A rendered (vector) mask with a real user mask beside it: both apply.
    TestLayer both = pixelLayer("V", 0, 0, 4, 4, fill(16, {255, 255, 255, 255}));
    both.maskData = BigEndian{}.u32(0).u32(0).u32(1).u32(2).u8(255).u8(8)  // rendered: row 0, x 0...1
                        .u8(0).u8(0).u32(0).u32(1).u32(2).u32(2).bytes;       // real: x 1, y 0...1
    // One plane for each rectangle: the rendered mask is 2 wide and 1 high, the real one 1 wide
    // and 2 high.
    both.channels.push_back(rawChannel(-2, {255, 128}));
    both.channels.push_back(rawChannel(-3, {64, 255}));
    d.layers = {masked, shortMask, both};
    const PSDDocument document = PSDReader::parse(build(d));
    const PSDRecord& m = document.layers[0];
    ASSERT_TRUE(m.mask);
    EXPECT_EQ(m.mask->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(m.mask->pixelColor(1, 1).red(), 40);
    EXPECT_EQ(m.maskBounds, (Rect{{1, 1}, {2, 2}}));
    EXPECT_EQ(m.maskDefault, 0);
    EXPECT_FALSE(m.maskEnabled);
    EXPECT_TRUE(m.hasMask);
    EXPECT_FALSE(document.layers[1].mask);
    EXPECT_TRUE(document.layers[1].hasMask);

    const PSDRecord& v = document.layers[2];
    ASSERT_TRUE(v.mask);
    EXPECT_TRUE(v.hasMask);
    // The combined mask covers the union of both rectangles. Outside its own rectangle each mask
    // counts with its default, 255 for the rendered one and 0 for the real one, so the combined
    // default is 255 × 0 = 0.
    EXPECT_EQ(v.maskBounds, (Rect{{0, 0}, {2, 2}}));
    EXPECT_EQ(v.maskDefault, 0);
    // Row 0: (255 × 0) and (128 × 64); row 1: (255 × 0) and (255 × 255).
    EXPECT_EQ(v.mask->pixelColor(0, 0).red(), 0);
    // Both planes cover this pixel: (8192 + 127) / 255 = 32.
    EXPECT_EQ(v.mask->pixelColor(1, 0).red(), (128 * 64 + 127) / 255);
    EXPECT_EQ(v.mask->pixelColor(0, 1).red(), 0);
    EXPECT_EQ(v.mask->pixelColor(1, 1).red(), 255);
}

TEST(PSDReader, CropsOnlyWhenTheTotalsAskForIt) {
    TestDocument d;
    d.width = d.height = 10;
    // The layer reaches 100 pixels left of a canvas 10 wide, but the total is small, so it keeps
    // its full size.
    d.layers = {pixelLayer("Wide", -100, 0, 102, 1, fill(102, {1, 2, 3, 255}))};
    PSDDocument document = PSDReader::parse(build(d));
    EXPECT_EQ(document.layers[0].bounds, (Rect{{-100, 0}, {102, 1}}));
    EXPECT_EQ(document.layers[0].image->width(), 102);

    // Past 600,000,000 pixels: every layer is cropped to the canvas, pixels with it.
    TestLayer huge;
    // 30005 × 20005 is 600,250,025 pixels, so a single layer of this size is already past the
    // limit.
    huge.top = -5, huge.left = -5, huge.bottom = 20000, huge.right = 30000;
    std::vector<Pixel> pixels;
    for (int i = 0; i < 16; ++i) pixels.push_back({static_cast<std::uint8_t>(i), 0, 0, 255});
    TestLayer small = pixelLayer("Small", -2, -2, 4, 4, pixels, true);
    d.layers = {huge, huge, small};
    document = PSDReader::parse(build(d));
    ASSERT_EQ(document.layers.size(), 3u);
    EXPECT_EQ(document.layers[0].bounds, (Rect{{0, 0}, {10, 10}}));
    const PSDRecord& s = document.layers[2];
    EXPECT_EQ(s.bounds, (Rect{{0, 0}, {2, 2}}));
    // The crop removes two rows and two columns, so (0, 0) is now the old (2, 2), with index 2 × 4
    // + 2 = 10; (1, 1) was the old (3, 3), index 15.
    EXPECT_EQ(pixelAt(*s.image, 0, 0)[0], 10);
    EXPECT_EQ(pixelAt(*s.image, 1, 1)[0], 15);

    // Even cropped, a side over 30000 fails; so do totals over the memory budget.
    d.layers = {huge};
    d.layers[0].bottom = 30001;
    d.layers[0].right = 100000;
    d.width = 30000;
    d.height = 30000;
    EXPECT_EQ(parseError(d), PSDError::tooLarge);
    d.layers[0].bottom = 20000;
    // 29005 × 20005 is 580,245,025 pixels, just under the cropping limit, so the memory budget has
    // to stop this one.
    d.layers[0].right = 29000;
    // A few hundred bytes claiming 580 million pixels: too large for the memory budget.
    EXPECT_LT(build(d).size(), 300u);
    EXPECT_EQ(parseError(d), PSDError::tooLarge);
    d.layers = {pixelLayer("Fits", 0, 0, 100, 100, fill(10000, {0, 0, 0, 255}))};
    // The image alone takes 100 × 100 × 4 = 40,000 bytes. That 50,000 is refused and 80,000 is
    // enough shows that the budget counts more than the finished pixels.
    EXPECT_EQ(errorOf([&] { PSDReader::parse(build(d), {.memoryBudget = 50'000}); }), PSDError::tooLarge);
    EXPECT_EQ(errorOf([&] { PSDReader::parse(build(d), {.memoryBudget = 80'000}); }), std::nullopt);
}

// Leaves the other fields at their defaults, so tests can go straight to makeRecords without file
// bytes. No section means an ordinary layer; 3 is a divider, and 1 or 2 a group header.
PSDReader::RawLayer raw(std::string name, std::optional<int> section = std::nullopt) {
    PSDReader::RawLayer layer;
    layer.name = std::move(name);
    layer.section = section;
    return layer;
}

TEST(PSDRecords, GroupTree) {
    using PSDReader::makeRecords;
    // The numbers after the layers are canvas width and height, then the global angle and
    // altitude. A group takes the canvas as its bounds.
    auto records = makeRecords({raw("div", 3), raw("A"), raw("B"), raw("G", 1)}, 10, 20, 120, 30);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].parentID, records[2].id);
    EXPECT_EQ(records[1].parentID, records[2].id);
    EXPECT_FALSE(records[2].parentID);
    EXPECT_EQ(records[2].kind, PSDKind::group);
    EXPECT_EQ(records[2].bounds, (Rect{{0, 0}, {10, 20}}));

    records = makeRecords({raw("d", 3), raw("d", 3), raw("A"), raw("inner", 2), raw("outer", 1)}, 1, 1, 120, 30);
    ASSERT_EQ(records.size(), 3u);
    // Dividers and headers pair like brackets: the first header met closes the divider opened
    // last, so "inner" holds A and lies inside "outer".
    EXPECT_EQ(records[0].parentID, records[1].id);
    EXPECT_EQ(records[1].parentID, records[2].id);
    EXPECT_FALSE(records[2].parentID);

    // A divider that no header closes is an error. The reverse, a header without a divider, is
    // accepted below as an empty group, and A stays at the top level.
    EXPECT_EQ(errorOf([&] { makeRecords({raw("d", 3), raw("A")}, 1, 1, 120, 30); }), PSDError::truncated);
    records = makeRecords({raw("A"), raw("G", 1)}, 1, 1, 120, 30);
    EXPECT_FALSE(records[0].parentID);
    EXPECT_EQ(records[1].kind, PSDKind::group);
    EXPECT_EQ(raw("x", 0).section, 0);
    EXPECT_EQ(makeRecords({raw("other", 0)}, 1, 1, 120, 30)[0].kind, PSDKind::raster);

    // 5000 nested groups: the outermost 64 stay, the rest flatten into the 64th.
    std::vector<PSDReader::RawLayer> deep;
    constexpr int depth = 5000;
    for (int i = 0; i < depth; ++i) deep.push_back(raw("d", 3));
    deep.push_back(raw("leaf"));
    // Headers run from the innermost, "group 4999", to the outermost, "group 0", the reverse of
    // how the groups were opened.
    for (int i = depth - 1; i >= 0; --i) deep.push_back(raw("group " + std::to_string(i), 1));
    records = makeRecords(std::move(deep), 1, 1, 120, 30);
    // 64 groups and the leaf; the groups nested deeper leave no records.
    ASSERT_EQ(records.size(), 65u);
    std::map<Uuid, const PSDRecord*> byID;
    for (const PSDRecord& r : records) byID[r.id] = &r;
    int levels = 0;
    // Climbs from the leaf to the top. `at` throws if a parent id names a record that isn't in the
    // list.
    for (const PSDRecord* r = &records[0]; r->parentID; r = byID.at(*r->parentID)) ++levels;
    EXPECT_EQ(levels, 64);
    EXPECT_EQ(byID.at(*records[0].parentID)->name, "group 63");
    EXPECT_EQ(records.back().name, "group 0");
}

TEST(PSDRecords, KindsOpacityAndNames) {
    using PSDReader::makeRecords;
    const auto soCo = [](double r, double g, double b) {
        return BigEndian{}.u32(16).text("....Rd  doub").f64(r).text("Grn doub").f64(g).text("Bl  doub").f64(b).bytes;
    };
    std::vector<PSDReader::RawLayer> layers;
    auto vector = raw("vector");
    // With "vscg" beside it, "SoCo" does not make the layer a fill, and its colour is not
    // reported.
    vector.extra = {{"vscg", {0}}, {"SoCo", soCo(255, 0, 0)}};
    auto solid = raw("solid");
    BigEndian colour;
    colour.text("Rd  doub").f64(255).text("Grn doub").f64(0).text("Bl  doub").f64(0);
    // No version or descriptor header comes before the keys, yet the colour is read; 255 is scaled
    // to 1.
    solid.extra = {{"SoCo", colour.bytes}};
    auto badSolid = raw("bad solid");
    // Two bytes hold no colour, so the layer isn't a fill and the next block, "SoLd", decides the
    // kind.
    badSolid.extra = {{"SoCo", {1, 2}}, {"SoLd", {}}};
    auto shortCurves = raw("curves");
    // An adjustment block too short to read still sets the kind; only the settings are absent. The
    // same holds for "vibA" below.
    shortCurves.extra = {{"curv", {1}}};
    auto text = raw("text");
    // Text wins over the smart object when a layer has both blocks.
    text.extra = {{"TySh", {}}, {"SoLd", {}}};
    auto levels = raw("levels");
    levels.extra = {{"levl", PSDBytes(12, 0)}};
    auto vibrance = raw("vibrance");
    vibrance.extra = {{"vibA", PSDBytes{0, 0, 0, 16}}};
    auto faded = raw("");
    faded.opacity = 128;
    faded.fill = 128;
    faded.hidden = true;
    // The right edge lies left of the left one: the width becomes 0, while the height stays 3 - 1
    // = 2.
    faded.left = 5, faded.right = 2, faded.top = 1, faded.bottom = 3;
    faded.maskLeft = 4, faded.maskRight = 1;
    layers = {vector, solid, badSolid, shortCurves, text, levels, vibrance, faded};
    const auto records = makeRecords(std::move(layers), 10, 10, 120, 30);
    EXPECT_EQ(records[0].kind, PSDKind::vector);
    EXPECT_FALSE(records[0].fillColor);
    EXPECT_EQ(records[1].kind, PSDKind::fill);
    EXPECT_EQ(records[1].fillColor, (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(records[2].kind, PSDKind::smartObject);
    EXPECT_EQ(records[3].kind, PSDKind::adjustment);
    EXPECT_FALSE(records[3].adjustment);
    EXPECT_EQ(records[4].kind, PSDKind::text);
    EXPECT_EQ(records[5].adjustment->kind, AdjustmentKind::levels);
    EXPECT_EQ(records[6].kind, PSDKind::adjustment);
    EXPECT_FALSE(records[6].adjustment);
    const PSDRecord& f = records[7];
    EXPECT_EQ(f.name, "Layer");
    EXPECT_FALSE(f.isVisible);
    EXPECT_DOUBLE_EQ(f.opacity, 128.0 / 255 * 128.0 / 255);
    EXPECT_EQ(f.fillOpacity, 1);
    EXPECT_FALSE(f.effects);
    EXPECT_FALSE(f.hasEffects);
    EXPECT_EQ(f.bounds, (Rect{{5, 1}, {0, 2}}));
    EXPECT_EQ(f.maskBounds.origin.x, 4);
    EXPECT_EQ(f.maskBounds.size.width, -3);  // not clamped
    // Without mask fields the defaults are 255 and enabled, so hasMask is what tells whether there
    // is a mask.
    EXPECT_EQ(f.maskDefault, 255);
    EXPECT_TRUE(f.maskEnabled);
    EXPECT_FALSE(f.hasMask);
    EXPECT_FALSE(f.image);
}

}  // namespace
}  // namespace pelmora

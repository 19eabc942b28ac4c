/*
 * Checks how Photoshop descriptors, the nested key and value trees in the file, are read, written,
 * edited and turned into colours. The input is built by hand from id(), ustr() and descriptor()
 * and not with the encoder under test, so a mistake made alike in reading and writing still shows.
 * One large fixture covers the value types and the round trip. Smaller ones go to the limits on
 * lengths, counts and depth, and the rest build PSDObject values directly to test equality,
 * setValue() and colour decoding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "psd/PSDBuilder.h"
#include "psd/PSDDescriptor.h"

namespace pelmora {
namespace {

using test::BigEndian;

// Descriptor pieces written by hand.
BigEndian& id(BigEndian& b, std::string_view key, bool explicitLength = false) {
    // A four-byte ID is normally written with length 0, and any other with its real length.
    // explicitLength writes the 4 out, a form the reader must accept as well.
    if (key.size() == 4 && !explicitLength) return b.u32(0).text(key);
    return b.u32(key.size()).text(key);
}
BigEndian& ustr(BigEndian& b, std::u16string_view text, int extraZeros = 1) {
    // The count is in UTF-16 units and includes the trailing zeros: "ab" with one zero has count
    // 3. A character such as 😀 counts as two units.
    b.u32(text.size() + extraZeros);
    for (const char16_t c : text) b.u16(c);
    for (int i = 0; i < extraZeros; ++i) b.u16(0);
    return b;
}
// A descriptor (version 16) of class "null" whose items the caller writes.
BigEndian descriptor(std::uint32_t itemCount) {
    BigEndian b;
    // Field order: version, name, class ID, item count. The caller must append exactly itemCount
    // items for the result to be well formed.
    b.u32(16);
    ustr(b, u"");
    id(b, "null");
    b.u32(itemCount);
    return b;
}

// Returns the case thrown while reading, with notPSD standing for a successful read. That works as
// long as no caller expects notPSD as a real error.
PSDError::Case readError(const PSDBytes& bytes) {
    try {
        PSDObject::readDescriptor(bytes, 0);
    } catch (const PSDError& e) {
        return e.getCase();
    }
    return PSDError::notPSD;  // no error
}

// A descriptor holding one item of every value type, with the forms that are written back
// differently (GlbO, GlbC, two terminating zeros, an explicit length of 4).
struct EveryType {
    PSDBytes input;
    // The same descriptor in the form the encoder is expected to write, version word included.
    PSDBytes normalised;
};

// Builds both forms in one loop, so they can differ just where `normal` is consulted. An item
// added here needs the count of 15 raised, both below and in the test that reads it.
EveryType everyType() {
    EveryType out;
    for (const bool normal : {false, true}) {
        BigEndian b = descriptor(15);
        id(b, "Objc").text(normal ? "Objc" : "GlbO");
        // Three trailing zeros go in and one comes back, because reading drops them and writing
        // adds a single one.
        ustr(b, u"inner", normal ? 1 : 3);
        id(b, "RGBC", !normal);
        b.u32(1);
        id(b, "Rd  ").text("doub").f64(255);
        // List elements have a type and a value but no key.
        id(b, "VlLs").text("VlLs").u32(2).text("long").u32(7).text("TEXT");
        ustr(b, u"é😀");
        id(b, "doub").text("doub").f64(-0.5);
        id(b, "UntF").text("UntF").text("#Prc").f64(50);
        id(b, "UnFl").text("UnFl").text("#Pxl").u32(2).f64(1).f64(2);
        id(b, "TEXT").text("TEXT");
        ustr(b, u"ab");
        id(b, "enum").text("enum");
        id(b, "BlnM");
        id(b, "Mltp");
        // Read as a signed 32-bit integer, so the test expects -1.
        id(b, "long").text("long").u32(0xFFFFFFFF);
        id(b, "comp").text("comp").u64(0x123456789ULL);
        id(b, "bool").text("bool").u8(1);
        id(b, "type").text(normal ? "type" : "GlbC");
        ustr(b, u"Class");
        id(b, "Lyr ");
        id(b, "tdta").text("tdta").u32(3).text("abc");
        id(b, "alis").text("alis").u32(0);
        // A reference with two forms: an enumerated one, made of name, class, type and value, and
        // an identifier with a number. The reader has to step through each form to find where the
        // reference ends.
        id(b, "obj ").text("obj ").u32(2).text("Enmr");
        ustr(b, u"");
        id(b, "Lyr ");
        id(b, "Ordn");
        id(b, "Trgt");
        b.text("Idnt").u32(9);
        id(b, "longKeyName").text("Pth ").u32(1).u8(0xAA);
        (normal ? out.normalised : out.input) = b.bytes;
    }
    return out;
}

TEST(PSDDescriptor, EveryTypeReadsAndWritesBackButForItsNormalisations) {
    const EveryType fixture = everyType();
    const PSDObject object = PSDObject::readDescriptor(fixture.input, 0);
    ASSERT_EQ(object.items.size(), 15u);
    EXPECT_EQ(object.classID, "null");

    const PSDObject* inner = object.readObject("Objc");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->name, "inner");
    EXPECT_EQ(inner->classID, "RGBC");
    const auto* list = object.readList("VlLs");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], PSDValue::makeInteger(7));
    EXPECT_EQ((*list)[1], PSDValue::makeText("é😀"));
    EXPECT_EQ(object.readDouble("UntF"), 50);
    EXPECT_EQ(*object.findValue("UnFl"), PSDValue::makeUnits("#Pxl", {1, 2}));
    EXPECT_EQ(object.readText("TEXT"), "ab");
    EXPECT_EQ(object.readEnum("enum"), "Mltp");
    EXPECT_EQ(*object.findValue("long"), PSDValue::makeInteger(-1));
    EXPECT_EQ(*object.findValue("comp"), PSDValue::makeLarge(0x123456789LL));
    EXPECT_EQ(object.readBool("bool"), true);
    EXPECT_EQ(*object.findValue("type"), PSDValue::makeClassRef("Class", "Lyr "));
    EXPECT_EQ(*object.readRaw("tdta"), (PSDBytes{'a', 'b', 'c'}));
    // References and paths are kept as raw bytes with their type, which is how they can be written
    // back unchanged without being interpreted.
    EXPECT_EQ(object.findValue("obj ")->asRaw()->type, "obj ");
    EXPECT_EQ(object.findValue("longKeyName")->asRaw()->type, "Pth ");

    BigEndian written;
    // encodeBody() starts after the version, so the test supplies it before comparing or reading
    // back.
    written.u32(16);
    written.raw(object.encodeBody());
    EXPECT_EQ(written.bytes, fixture.normalised);
    // What was written reads back equal.
    EXPECT_EQ(PSDObject::readDescriptor(written.bytes, 0), object);
}

TEST(PSDDescriptor, GuardsDepthAndUnknownTypes) {
    // Versions other than 16.
    for (const std::uint32_t version : {15u, 17u}) {
        BigEndian b = descriptor(0);
        // Overwrites the low byte of the 32-bit version, turning the 16 into 15 or 17.
        b.bytes[3] = static_cast<std::uint8_t>(version);
        EXPECT_EQ(readError(b.bytes), PSDError::truncated);
    }
    EXPECT_TRUE(PSDObject::readDescriptor(descriptor(0).bytes).items.empty());
    // One item promised and nothing after the count: the guard lets it pass, the key fails.
    EXPECT_EQ(readError(descriptor(1).bytes), PSDError::truncated);
    EXPECT_EQ(readError(descriptor(2).bytes), PSDError::truncated);
    // Key lengths: 4096 accepted, 4097 refused.
    for (const std::size_t length : {4096u, 4097u}) {
        BigEndian b = descriptor(1);
        // The key is complete and has a value in both cases, so the limit alone makes the longer
        // one fail.
        b.u32(length).text(std::string(length, 'k')).text("bool").u8(0);
        if (length == 4096) {
            EXPECT_EQ(PSDObject::readDescriptor(b.bytes).items[0].key.size(), 4096u);
        } else {
            EXPECT_EQ(readError(b.bytes), PSDError::truncated);
        }
    }
    // Sixty-four nested objects read; sixty-five fail.
    for (const int depth : {64, 65}) {
        BigEndian b = descriptor(1);
        // The outer descriptor is the first level, so the loop adds depth - 1 more. The innermost
        // promises no items, which keeps the data complete: at 65 it is the depth that is refused,
        // not a missing byte.
        for (int i = 1; i < depth; ++i) {
            id(b, "next").text("Objc");
            ustr(b, u"");
            id(b, "null");
            b.u32(i + 1 < depth ? 1 : 0);
        }
        if (depth == 64) {
            EXPECT_NO_THROW(PSDObject::readDescriptor(b.bytes));
        } else {
            EXPECT_EQ(readError(b.bytes), PSDError::truncated);
        }
    }
    // Counts over their guards, an unknown value type, an unknown reference form.
    BigEndian list = descriptor(1);
    // This and the following checks all expect `truncated`, the case used for malformed data in
    // general, so the case does not show which guard fired.
    id(list, "list").text("VlLs").u32(1000).text("long").u32(1);
    EXPECT_EQ(readError(list.bytes), PSDError::truncated);
    BigEndian units = descriptor(1);
    // Two doubles are promised and one is present.
    id(units, "unfl").text("UnFl").text("#Pxl").u32(2).f64(1);
    EXPECT_EQ(readError(units.bytes), PSDError::truncated);
    BigEndian text = descriptor(1);
    id(text, "text").text("TEXT").u32(100).u16('a');
    EXPECT_EQ(readError(text.bytes), PSDError::truncated);
    BigEndian unknown = descriptor(1);
    id(unknown, "what").text("zzzz").u32(0);
    EXPECT_EQ(readError(unknown.bytes), PSDError::truncated);
    BigEndian reference = descriptor(1);
    id(reference, "ref ").text("obj ").u32(1).text("Huh?").u32(0);
    EXPECT_EQ(readError(reference.bytes), PSDError::truncated);
    // Lists nest at most as deep as objects.
    BigEndian lists = descriptor(1);
    id(lists, "deep").text("VlLs");
    // Each pass opens a list whose single element is another list, and the final 0 closes the
    // innermost as empty. The data is complete, so the nesting is what fails.
    for (int i = 0; i < 70; ++i) lists.u32(1).text("VlLs");
    lists.u32(0);
    EXPECT_EQ(readError(lists.bytes), PSDError::truncated);
}

TEST(PSDDescriptor, StringsIntegersAndIDs) {
    BigEndian b;
    // Two trailing zeros are dropped on reading, while writeUnicodeString() below adds one and
    // counts it: 3 units for "ab".
    ustr(b, u"ab", 2);
    PSDReader::Cursor cursor(b.bytes);
    EXPECT_EQ(PSDDescriptor::readUnicodeString(cursor), "ab");
    EXPECT_EQ(PSDDescriptor::writeUnicodeString("ab"),
              (PSDBytes{0, 0, 0, 3, 0, 0x61, 0, 0x62, 0, 0}));
    // A lone surrogate reads as U+FFFD.
    BigEndian lone;
    // The string has a count of 1 and no terminating zero, so the terminator is optional on
    // reading.
    lone.u32(1).u16(0xD800);
    PSDReader::Cursor loneCursor(lone.bytes);
    EXPECT_EQ(PSDDescriptor::readUnicodeString(loneCursor), "\xEF\xBF\xBD");

    // The value is held in 64 bits but "long" has room for 32, so encoding clamps it to the
    // nearest limit and does not wrap: 3000000000 becomes 0x7FFFFFFF.
    PSDBytes big = PSDValue::makeInteger(3000000000LL).encode();
    EXPECT_EQ(big, (PSDBytes{'l', 'o', 'n', 'g', 0x7F, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(PSDValue::makeInteger(-5000000000LL).encode(),
              (PSDBytes{'l', 'o', 'n', 'g', 0x80, 0, 0, 0}));
    EXPECT_EQ(PSDDescriptor::writeID("Rd  "), (PSDBytes{0, 0, 0, 0, 'R', 'd', ' ', ' '}));
    EXPECT_EQ(PSDDescriptor::writeID("vibrance"),
              (PSDBytes{0, 0, 0, 8, 'v', 'i', 'b', 'r', 'a', 'n', 'c', 'e'}));
    EXPECT_EQ(PSDDescriptor::doubleBytes(1.0),
              (std::array<std::uint8_t, 8>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(PSDDescriptor::int64Bytes(-2),
              (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    // A unit of another length is padded or cut to four bytes.
    EXPECT_EQ(PSDValue::makeUnit("#P", 0).encode().size(), 16u);
}

TEST(PSDDescriptor, EqualityAndAccessors) {
    // Values are equal when both kind and content match; the same number in another kind is
    // different.
    EXPECT_NE(PSDValue::makeInteger(1), PSDValue::makeLarge(1));
    EXPECT_NE(PSDValue::makeInteger(1), PSDValue::makeDouble(1));
    // NaN follows the usual floating-point rule, so a value holding one does not even equal
    // another like it.
    EXPECT_NE(PSDValue::makeDouble(NAN), PSDValue::makeDouble(NAN));
    // readDouble() also takes units, dropping the unit, and large integers. Text gives no value.
    EXPECT_EQ(PSDValue::makeUnit("#Prc", 50).readDouble(), 50);
    EXPECT_EQ(PSDValue::makeLarge(-3).readDouble(), -3);
    EXPECT_EQ(PSDValue::makeText("x").readDouble(), std::nullopt);

    PSDObject object;
    // Keys may repeat, and setValue() acts on the first match. The values of "a" go from 1, 2 to
    // 3, 2; removing "a" then takes out the 3 and leaves the 2 in front.
    object.items = {{"a", PSDValue::makeInteger(1)}, {"a", PSDValue::makeInteger(2)}};
    const PSDObject before = object;
    // Removing a key that is not there changes nothing.
    object.setValue("missing", std::nullopt);
    EXPECT_EQ(object, before);
    object.setValue("a", PSDValue::makeInteger(3));
    EXPECT_EQ(object.items[0].value, PSDValue::makeInteger(3));
    EXPECT_EQ(object.items[1].value, PSDValue::makeInteger(2));
    // A new key goes to the end, so the order of the existing items is kept.
    object.setValue("b", PSDValue::makeBool(true));
    EXPECT_EQ(object.items.back().key, "b");
    object.setValue("a", std::nullopt);
    EXPECT_EQ(object.items[0].value, PSDValue::makeInteger(2));
    EXPECT_EQ(object.readBool("a"), std::nullopt);  // another case: none
    EXPECT_EQ(object.readText("b"), std::nullopt);
    EXPECT_EQ(object.readObject("b"), nullptr);
}

// Leaves classID unset, so decodeColor() has nothing but the keys to choose the colour family by.
PSDObject colour(std::initializer_list<std::pair<const char*, double>> items) {
    PSDObject object;
    for (const auto& [key, value] : items) object.items.push_back({key, PSDValue::makeDouble(value)});
    return object;
}

void expectColour(const std::optional<RGBA>& got, double r, double g, double b,
                  double tolerance = 1e-9) {
    // A fatal failure leaves this helper and not the calling test, so later colours are still
    // checked after a missing one.
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->r, r, tolerance);
    EXPECT_NEAR(got->g, g, tolerance);
    EXPECT_NEAR(got->b, b, tolerance);
    EXPECT_EQ(got->a, 1);
}

TEST(PSDDescriptor, ColoursDecodeByTheirKeys) {
    // Gray is an amount of ink: 25 percent gives 1 - 0.25 = 0.75.
    expectColour(colour({{"Gry ", 25}}).decodeColor(), 0.75, 0.75, 0.75);
    expectColour(colour({{"H   ", 0}, {"Strt", 100}, {"Brgh", 100}}).decodeColor(), 1, 0, 0);
    expectColour(colour({{"H   ", 120}, {"Strt", 100}, {"Brgh", 50}}).decodeColor(), 0, 0.5, 0);
    // Hue wraps around the circle: -60 is the same as 300, magenta.
    expectColour(colour({{"H   ", -60}, {"Strt", 100}, {"Brgh", 100}}).decodeColor(), 1, 0, 1);
    // A hue that is not a number gives no colour.
    EXPECT_EQ(colour({{"H   ", NAN}, {"Strt", 100}, {"Brgh", 100}}).decodeColor(), std::nullopt);
    // The wider tolerance leaves room for rounding in the conversion from Lab, where white need
    // not come out as exactly 1.
    expectColour(colour({{"Lmnc", 100}, {"A   ", 0}, {"B   ", 0}}).decodeColor(), 1, 1, 1, 1e-3);
    expectColour(colour({{"Lmnc", 0}, {"A   ", 0}, {"B   ", 0}}).decodeColor(), 0, 0, 0);
    // Each channel is (1 - ink)(1 - black): red is 0 × 0.5 = 0, green and blue are 1 × 0.5.
    expectColour(colour({{"Cyn ", 100}, {"Mgnt", 0}, {"Ylw ", 0}, {"Blck", 50}}).decodeColor(), 0,
                 0.5, 0.5);
    // The float keys beat "Rd  ", and a family with a missing key falls through.
    expectColour(colour({{"Rd  ", 255}, {"Grn ", 0}, {"Bl  ", 0}, {"redFloat", 0},
                         {"greenFloat", 1}, {"blueFloat", 0}})
                     .decodeColor(),
                 0, 1, 0);
    expectColour(colour({{"Rd  ", 255}, {"Grn ", 0}, {"Bl  ", 0}, {"redFloat", 0},
                         {"greenFloat", 1}})
                     .decodeColor(),
                 1, 0, 0);
    // Components are on a 0 to 255 scale and clamped: 300 gives 1, -4 gives 0, and 51 / 255 is
    // 0.2.
    expectColour(colour({{"Rd  ", 300}, {"Grn ", -4}, {"Bl  ", 51}}).decodeColor(), 1, 0, 0.2);
    // One component of a family is not enough, and with no other family to try there is no colour.
    EXPECT_EQ(colour({{"Rd  ", 1}}).decodeColor(), std::nullopt);

    // makeRGBC reads back through readColor; colorForKey clamps what HSB leaves unclamped.
    PSDObject holder;
    holder.items = {{"Clr ", PSDValue::makeObject(PSDObject::makeRGBC(0.2, 0.4, 0.6))},
                    {"hsb", PSDValue::makeObject(colour({{"H   ", 0}, {"Strt", 100}, {"Brgh", 150}}))},
                    {"num", PSDValue::makeDouble(1)}};
    expectColour(holder.readColor("Clr "), 0.2, 0.4, 0.6);
    // Compared exactly, with the sum written out, because the component is stored multiplied by
    // 255 and divided again on reading.
    EXPECT_EQ(holder.readColor("Clr ")->r, 0.2 * 255 / 255);
    EXPECT_EQ(holder.readObject("Clr ")->classID, "RGBC");
    expectColour(holder.readColor("hsb"), 1.5, 0, 0);
    expectColour(holder.colorForKey("hsb"), 1, 0, 0);
    // A value that is not an object gives no colour, the same as a key that is not there.
    EXPECT_EQ(holder.colorForKey("num"), std::nullopt);
    EXPECT_EQ(holder.colorForKey("none"), std::nullopt);
}

}  // namespace
}  // namespace pelmora

/*
 * Checks the lowest layer of the reader: Cursor, which reads big-endian values in sequence, the
 * functions that read at a fixed offset or scan for a key, and the errors they raise. Inputs are
 * short byte lists or BigEndian buffers, and cursorErrorOf() turns a throw into a comparable case.
 * The cursor tests run as a sequence on one object, so each expected offset depends on the calls
 * before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "psd/PSDBuilder.h"
#include "psd/PSDCursor.h"

namespace pelmora {
namespace {

using PSDReader::Cursor;
using test::BigEndian;

// Runs f and returns the case of the PSDError it throws. If nothing is thrown, ADD_FAILURE marks
// the test as failed and the value returned merely completes the function. Exceptions of other
// types pass through to GoogleTest.
template <class F>
PSDError::Case cursorErrorOf(F&& f) {
    try {
        f();
    } catch (const PSDError& e) {
        return e.getCase();
    }
    ADD_FAILURE() << "no error";
    return PSDError::notPSD;
}

TEST(PSDCursor, ReadsBigEndianAndKeepsItsOffsetOnFailure) {
    // 0x78 is 120. 0xFFFFFF88 is 2^32 - 120 unsigned, which the cast to a signed 32-bit value
    // turns into -120.
    const PSDBytes bytes{0x00, 0x00, 0x00, 0x78, 0xFF, 0xFF, 0xFF, 0x88, 0x42};
    Cursor cursor(bytes);
    EXPECT_EQ(cursor.readUInt32(), 120u);
    const std::uint32_t negative = cursor.readUInt32();
    EXPECT_EQ(negative, 4294967296u - 120);
    EXPECT_EQ(static_cast<std::int32_t>(negative), -120);
    // One byte left: a 16-bit read fails and the byte is still there.
    EXPECT_EQ(cursorErrorOf([&] { cursor.readUInt16(); }), PSDError::truncated);
    EXPECT_EQ(cursor.offset, 8);
    EXPECT_EQ(cursor.readUInt8(), 0x42);
    EXPECT_EQ(cursor.remaining(), 0);

    Cursor exact(PSDBytes{0x12, 0x34});
    EXPECT_EQ(exact.readUInt16(), 0x1234);
    EXPECT_EQ(exact.remaining(), 0);
}

TEST(PSDCursor, LengthsASCIISkipsAndBounds) {
    Cursor length(PSDBytes{0, 0, 0, 1, 0, 0, 0, 2});
    // The high word counts 2^32, so 1 and 2 give 4294967296 + 2.
    EXPECT_EQ(length.readLength64(), 4294967298LL);
    // With the top bit set the length would be negative as a signed 64-bit value, so it is refused
    // before a caller can use it.
    Cursor huge(PSDBytes{0x80, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(cursorErrorOf([&] { huge.readLength64(); }), PSDError::truncated);

    EXPECT_EQ(Cursor(BigEndian{}.text("8BPS").bytes).readASCII(4), "8BPS");
    // 0xD0 is outside ASCII. That yields an empty string and not an error, so a signature
    // comparison simply fails to match.
    EXPECT_EQ(Cursor(PSDBytes{0x38, 0x42, 0xD0, 0x53}).readASCII(4), "");

    Cursor cursor(PSDBytes{1, 2, 3});
    EXPECT_TRUE(cursor.readBytes(0).empty());
    EXPECT_EQ(cursor.offset, 0);
    // require() checks that the bytes are there and hands the count back; it does not move the
    // offset.
    EXPECT_EQ(cursor.require(3), 3);
    EXPECT_EQ(cursor.offset, 0);
    EXPECT_EQ(cursorErrorOf([&] { cursor.require(4); }), PSDError::truncated);
    EXPECT_EQ(cursorErrorOf([&] { cursor.skip(-1); }), PSDError::truncated);
    EXPECT_EQ(cursorErrorOf([&] { cursor.readBytes(-1); }), PSDError::truncated);
    EXPECT_EQ(cursor.readBytes(2), (PSDBytes{1, 2}));
    cursor.skip(1);
    cursor.skip(0);  // at the very end
    EXPECT_EQ(cursor.offset, 3);

    // Offsets and counts near the limits never wrap around into the data.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    Cursor far(PSDBytes{1, 2, 3, 4});
    // From offset 2, both counts below would overflow a signed 64-bit sum of offset and count.
    far.offset = 2;
    EXPECT_EQ(cursorErrorOf([&] { far.skip(big); }), PSDError::truncated);
    EXPECT_EQ(cursorErrorOf([&] { far.readBytes(big - 1); }), PSDError::truncated);
    far.offset = -1;
    EXPECT_EQ(cursorErrorOf([&] { far.readUInt8(); }), PSDError::truncated);
    // Even skipping nothing fails from a negative offset, whereas skip(0) at the very end
    // succeeded above.
    EXPECT_EQ(cursorErrorOf([&] { far.skip(0); }), PSDError::truncated);
    far.offset = big;
    // An offset past the end leaves 0 bytes, not a negative number that later arithmetic could
    // misuse.
    EXPECT_EQ(far.remaining(), 0);
    EXPECT_EQ(cursorErrorOf([&] { far.readUInt8(); }), PSDError::truncated);
    EXPECT_EQ(far.offset, big);
}

TEST(PSDCursor, FixedOffsetReadersAndScanners) {
    // Three signed 16-bit percentages divided by 100: 0xFF9C is -100 and gives -1.0, 0x0032 is 50
    // and gives 0.5.
    const auto triple = PSDReader::percentTriple(0, PSDBytes{0xFF, 0x9C, 0x00, 0x32, 0x00, 0x00});
    EXPECT_EQ(triple, (std::array<double, 3>{-1.0, 0.5, 0.0}));
    EXPECT_EQ(PSDReader::uint16At(PSDBytes{0xAB, 0xCD}, 0), 0xABCD);
    EXPECT_EQ(PSDReader::uint32At(PSDBytes{1}, 0), 0u);  // not there: 0, never a read past

    BigEndian mixer;
    mixer.u16(1).u16(0);
    // Value i lies at byte 4 + 2i and equals 10i, so a result tells where it was read: byte 14
    // holds value 5, which is 50 and gives 0.5.
    for (int i = 0; i < 15; ++i) mixer.u16(static_cast<std::uint16_t>(i * 10));
    const auto row = PSDReader::mixerRow(1, mixer.bytes);
    // base 10: values at 14, 16, 18 and 22 (the value at 20 skipped).
    EXPECT_EQ(row, (std::array<double, 4>{0.5, 0.6, 0.7, 0.9}));

    BigEndian both;
    // One key stored in two types, after two bytes that shift it off the start. scanNumber()
    // returns the integer although the double comes first, and scanDouble() returns the double.
    both.text("xxBrghdoub").f64(2.5).text("Brghlong").u32(5);
    EXPECT_EQ(PSDReader::scanNumber("Brgh", both.bytes), 5.0);
    EXPECT_EQ(PSDReader::scanDouble("Brgh", both.bytes), 2.5);
    BigEndian negative;
    // Integers are signed: 0xFFFFFFF6 is -10.
    negative.text("Cntrlong").u32(0xFFFFFFF6);
    EXPECT_EQ(PSDReader::scanNumber("Cntr", negative.bytes), -10.0);
    BigEndian infinite;
    infinite.text("Brghdoub").f64(std::numeric_limits<double>::infinity());
    // scanNumber() gives no value for an infinite double, while scanDouble() passes it on, so
    // callers of the latter must deal with it.
    EXPECT_EQ(PSDReader::scanNumber("Brgh", infinite.bytes), std::nullopt);
    EXPECT_EQ(PSDReader::scanDouble("Brgh", infinite.bytes), std::numeric_limits<double>::infinity());
    BigEndian shortDouble;
    // Four bytes follow where a double needs eight, so there is no value.
    shortDouble.text("Rd  doub").u32(0);
    EXPECT_EQ(PSDReader::scanDouble("Rd  ", shortDouble.bytes), std::nullopt);
    EXPECT_EQ(PSDReader::scanNumber("Rd  ", PSDBytes{}), std::nullopt);
}

TEST(PSDError, MessagesAndCases) {
    const PSDError::Case cases[] = {PSDError::notPSD,
                                    PSDError::truncated,
                                    PSDError::unsupportedVersion,
                                    PSDError::unsupportedColorMode,
                                    PSDError::unsupportedDepth,
                                    PSDError::unsupportedCompression,
                                    PSDError::tooLarge};
    std::set<std::string_view> messages;
    for (const PSDError::Case c : cases) messages.insert(PSDError(c).errorDescription());
    // Seven cases give six texts, because depth and colour mode share one.
    EXPECT_EQ(messages.size(), 6u);
    EXPECT_EQ(PSDError(PSDError::unsupportedDepth).errorDescription(),
              PSDError(PSDError::unsupportedColorMode).errorDescription());
    EXPECT_EQ(PSDError(PSDError::unsupportedDepth).errorDescription(),
              "Only 8-bit RGB Photoshop files can be opened with their layers.");
    EXPECT_STREQ(PSDError(PSDError::truncated).what(),
                 "The Photoshop file could not be read. It may be damaged or incomplete.");
    EXPECT_EQ(PSDError(PSDError::notPSD).errorDescription(), "This isn't a Photoshop file.");
    EXPECT_EQ(PSDError(PSDError::unsupportedVersion).errorDescription(),
              "This Photoshop file uses a format version Pelmora can't read.");
    EXPECT_EQ(PSDError(PSDError::unsupportedCompression).errorDescription(),
              "This Photoshop file compresses its layers in a way that isn't supported.");
    EXPECT_EQ(PSDError(PSDError::tooLarge).errorDescription(),
              "This Photoshop file is too large to open.");
    // Errors compare by case and not by message, so these two differ in spite of the shared text.
    EXPECT_NE(PSDError(PSDError::unsupportedDepth), PSDError(PSDError::unsupportedColorMode));
    EXPECT_EQ(std::hash<PSDError>()(PSDError::tooLarge), std::hash<PSDError>()(PSDError::tooLarge));
}

}  // namespace
}  // namespace pelmora

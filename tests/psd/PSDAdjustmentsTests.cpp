/*
 * Checks how adjustment layer blocks from PSD files become AdjustmentLayerContent and how such
 * content is written back. Helpers assemble big-endian blocks value by value, and a table pairs
 * sets of blocks with the content they should give, or with none. The table test tries
 * decodeBinary first and decodeDescriptor only when that gives nothing. The encoder tests compare
 * exact bytes where the layout matters, then send values through an encoder and its decoder.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "psd/PSDAdjustments.h"
#include "psd/PSDBuilder.h"

namespace pelmora {
namespace {

using test::BigEndian;
using Content = AdjustmentLayerContent;

// A key of four characters is written behind a length of 0, and a key of another length behind its
// real one. "Strt" thus becomes 0 and four bytes, "vibrance" 8 and eight bytes. The builder is
// returned so that the caller can append the type and value.
BigEndian& adjustmentId(BigEndian& b, std::string_view key) {
    if (key.size() == 4) return b.u32(0).text(key);
    return b.u32(key.size()).text(key);
}
// Starts a descriptor with an empty name, whose single unit is the closing zero, and the class
// "null". The caller must then append exactly as many items as it announced here.
BigEndian adjustmentDescriptor(std::uint32_t items) {
    BigEndian b;
    b.u32(16).u32(1).u16(0);
    adjustmentId(b, "null").u32(items);
    return b;
}
// The bit pattern of each float is written as a 32-bit integer, which gives the file's byte order
// on every machine.
PSDBytes floats(float exposure, float offset, float gamma) {
    return BigEndian{}
        .u16(1)
        .u32(std::bit_cast<std::uint32_t>(exposure))
        .u32(std::bit_cast<std::uint32_t>(offset))
        .u32(std::bit_cast<std::uint32_t>(gamma))
        .bytes;
}

// Locations run from 0 to 4096, midpoints are percentages and the colour channels use 16 bits.
struct GradientStopBytes {
    std::uint32_t location;
    std::uint32_t midpoint;
    std::uint16_t r, g, b;
};
// Writes a gradient block with the given colour stops. The stop count comes from the vector, so an
// empty one gives a block that is well formed but has no colours, which the table expects to be
// refused.
PSDBytes gradientBlock(const std::vector<GradientStopBytes>& stops, bool reverse, int mode) {
    BigEndian b;
    b.u16(1).u8(reverse ? 1 : 0).u8(0);
    // The length of 3 counts the two letters and the closing zero.
    b.u32(3).u16('M').u16('a').u16(0);  // name
    b.u16(stops.size());
    for (const auto& s : stops) b.u32(s.location).u32(s.midpoint).u16(0).u16(s.r).u16(s.g).u16(s.b).u16(0).u16(0);
    b.u16(1).u32(0).u32(50).u16(255);  // one transparency stop
    // The last of these values is the mode under test: the table expects 0 to decode and 1, a
    // noise gradient, to give nothing.
    b.u16(2).u16(4096).u16(32).u16(mode);
    for (int i = 0; i < 15; ++i) b.u16(0);
    return b.bytes;
}

// Each value tells its place: record 3 holds 31, 32, 33 and 34 percent, read back as 0.31 to 0.34.
// A wrong record or column therefore shows up in the result.
PSDBytes mixer(bool monochrome, std::size_t size) {
    BigEndian b;
    b.u16(1).u16(monochrome ? 1 : 0);
    for (int record = 0; record < 4; ++record) {
        // red, green, blue, (skipped), constant
        for (const int v : {record * 10 + 1, record * 10 + 2, record * 10 + 3, 0, record * 10 + 4}) b.u16(v);
    }
    // The header of 4 bytes and four records of 10 make 44. Cutting to 40 takes the last four
    // bytes, among them the constant of record 3, so that record is incomplete.
    b.bytes.resize(size);
    return b.bytes;
}

// The expected content comes from a function that the test calls for its case. An empty optional
// means that neither decoder may accept the blocks.
struct Case {
    const char* name;
    PSDBlocks blocks;
    std::function<std::optional<Content>()> expected;
};

std::function<std::optional<Content>()> none() {
    return [] { return std::optional<Content>(); };
}
// Starts from the defaults of the kind and applies only the given change, so a case also checks
// that the fields it doesn't name keep their defaults. The lambda copies its captures, because it
// runs after this function has returned.
std::function<std::optional<Content>()> content(AdjustmentKind kind,
                                                std::function<void(Content&)> change = {}) {
    return [=] {
        Content c = Content::makeDefault(kind);
        // An empty std::function tests as false; calling it would throw.
        if (change) change(c);
        return std::optional<Content>(c);
    };
}

// The blocks are prepared first and then copied into the table. Many cases differ from a plain one
// in a single respect, such as a missing byte, a value out of range or a second block that
// competes with the first.
std::vector<Case> cases() {
    // After the version come input black and white, output black and white, and gamma in
    // hundredths, so 150 is 1.5.
    const PSDBytes levels = BigEndian{}.u16(2).u16(10).u16(245).u16(0).u16(255).u16(150).bytes;
    // The useLegacy flag is 1 here, so this block must be passed over and the values taken from
    // "brit". The second block has the flag at 0 and wins over "brit".
    BigEndian legacyCgEd;
    legacyCgEd.text("..Brghlong").u32(75).text("Cntrlong").u32(50).text("useLegacybool").u8(1);
    BigEndian cgEd;
    // 0xFFFFFFCE is -50 as a signed 32-bit number. The brightness is a double here and an integer
    // in the block above, and the key is found either way.
    cgEd.text("Brghdoub").f64(75).text("Cntrlong").u32(0xFFFFFFCE).text("useLegacybool").u8(0);
    const PSDBytes brit = BigEndian{}.u16(30).u16(static_cast<std::uint16_t>(-40)).bytes;
    // The bits announce curves 0, 1 and 5. Points are stored as output, then input, so 100 and 128
    // mean that input 128 gives 100. The first curve is deliberately out of order, and the second
    // has just one point.
    const PSDBytes curves = BigEndian{}
                                .u8(0)
                                .u16(1)
                                .u32(1 | 1 << 1 | 1 << 5)
                                .u16(3).u16(255).u16(255).u16(0).u16(0).u16(100).u16(128)
                                .u16(1).u16(9).u16(9)
                                .u16(2).u16(0).u16(0).u16(255).u16(255)
                                .bytes;
    // The first hue, saturation and lightness belong to colorize, the second three to the master
    // adjustment. The flag byte after the version chooses which three are used.
    BigEndian hueColorize;
    hueColorize.u16(2).u8(1).u8(0).u16(static_cast<std::uint16_t>(-190)).u16(25).u16(static_cast<std::uint16_t>(-10));
    hueColorize.u16(0).u16(0).u16(0);
    BigEndian hueMaster;
    hueMaster.u16(2).u8(0).u8(0).u16(0).u16(0).u16(0).u16(30).u16(50).u16(0);
    // 0xFF9C is -100 in 16 bits. Three values each for shadows, midtones and highlights make 18
    // bytes, which leaves no byte for the luminosity flag.
    BigEndian balance;
    balance.u16(0xFF9C).u16(50).u16(0).u16(10).u16(20).u16(30).u16(0).u16(0).u16(static_cast<std::uint16_t>(-100));
    // Ten records of four percentages follow. Record 1 is expected as the reds and record 9 as the
    // blacks, and the records of zeros must leave no entry.
    BigEndian selective;
    selective.u16(1).u16(1);
    for (int k = 0; k < 10; ++k) {
        if (k == 1) {
            selective.u16(10).u16(static_cast<std::uint16_t>(-20)).u16(30).u16(40);
        } else if (k == 9) {
            selective.u16(0).u16(0).u16(0).u16(5);
        } else {
            selective.u16(0).u16(0).u16(0).u16(0);
        }
    }
    BigEndian vibrance = adjustmentDescriptor(1);
    adjustmentId(vibrance, "vibrance").text("long").u32(150);
    // The two channels use different value types, a whole number and a percentage with a unit, and
    // both lie out of range: 350 must become 3 and -250 must become -2. The tint is switched on
    // without a colour.
    BigEndian blackWhite = adjustmentDescriptor(3);
    adjustmentId(blackWhite, "Rd  ").text("long").u32(350);
    adjustmentId(blackWhite, "Grn ").text("UntF").text("#Prc").f64(-250);
    adjustmentId(blackWhite, "useTint").text("bool").u8(1);
    // The colour is an object nested in the descriptor, with its own name, class and item count.
    // Its channels run from 0 to 255, so 51 is 0.2.
    BigEndian tinted = adjustmentDescriptor(2);
    adjustmentId(tinted, "useTint").text("bool").u8(1);
    adjustmentId(tinted, "tintColor").text("Objc").u32(1).u16(0);
    adjustmentId(tinted, "RGBC").u32(3);
    adjustmentId(tinted, "Rd  ").text("doub").f64(255);
    adjustmentId(tinted, "Grn ").text("doub").f64(0);
    adjustmentId(tinted, "Bl  ").text("doub").f64(51);
    // Lab values are stored in hundredths: 6000, 2000 and -500 are 60, 20 and -5.
    const PSDBytes lab = BigEndian{}.u16(3).u32(6000).u32(2000).u32(static_cast<std::uint32_t>(-500)).u32(75).u8(0).bytes;
    // XYZ values are fixed-point numbers in which 65536 is 1. The density of 120 percent must be
    // clamped to 1.
    const PSDBytes xyz = BigEndian{}.u16(3).u32(70000).u32(65536).u32(54000).u32(120).u8(1).bytes;
    // Hue 0 with full saturation and brightness is pure red. The fourth component isn't used by
    // this colour.
    const PSDBytes filterHSB = BigEndian{}.u16(2).u16(1).u16(0).u16(65535).u16(65535).u16(0).u32(30).u8(1).bytes;
    // The first stop's midpoint of 25 calls for an extra grey stop a quarter of the way to the
    // next one.
    const std::vector<GradientStopBytes> blackWhiteStops{{0, 25, 0, 0, 0}, {4096, 50, 65535, 65535, 65535}};
    const RGBA grey{0.5, 0.5, 0.5, 1};

    return {
        {"levels beat curves", {{"levl", levels}, {"curv", curves}}, content(AdjustmentKind::levels, [](Content& c) {
             // Both blocks are valid, so this case fixes which of them wins.
             c.adjustments.levels = {10 / 255.0, 245 / 255.0, 1.5, 0, 1};
         })},
        {"legacy CgEd gives way to brit", {{"CgEd", legacyCgEd.bytes}, {"brit", brit}},
         content(AdjustmentKind::brightnessContrast, [](Content& c) {
             // Brightness is divided by 150 but contrast by 100, so 30 gives 0.2 and -40 gives
             // -0.4.
             c.adjustments.brightness = 30 / 150.0;
             c.adjustments.contrast = -0.4;
         })},
        {"CgEd", {{"CgEd", cgEd.bytes}, {"brit", brit}},
         content(AdjustmentKind::brightnessContrast, [](Content& c) {
             c.adjustments.brightness = 0.5;
             c.adjustments.contrast = -0.5;
         })},
        {"short post passes on to thrs", {{"post", {4}}, {"thrs", {0, 128}}},
         content(AdjustmentKind::threshold, [](Content& c) { c.threshold = 128 / 255.0; })},
        {"posterize", {{"post", {0, 6}}}, content(AdjustmentKind::posterize, [](Content& c) { c.posterizeLevels = 6; })},
        {"invert", {{"nvrt", {}}}, content(AdjustmentKind::invert)},
        {"curves: composite sorted, one point and curve 5 dropped", {{"curv", curves}},
         content(AdjustmentKind::curves, [](Content& c) {
             // The points are now ordered by input, each with its input before its output.
             c.adjustments.curves.rgb = {{0, 0}, {128 / 255.0, 100 / 255.0}, {1, 1}};
         })},
        {"curves: bad version", {{"curv", BigEndian{}.u16(2).u32(1).u16(0).bytes}}, none()},
        {"curves: too short", {{"curv", {1, 2, 3}}}, none()},
        {"hue colorize", {{"hue2", hueColorize.bytes}}, content(AdjustmentKind::hueSaturation, [](Content& c) {
             c.colorize = true;
             c.colorizeHue = -190;
             c.colorizeSaturation = 0.25;
             c.lightness = -0.1;
         })},
        {"hue master", {{"hue ", hueMaster.bytes}}, content(AdjustmentKind::hueSaturation, [](Content& c) {
             c.adjustments.hue = 30;
             c.adjustments.saturation = 0.5;
         })},
        {"balance of 18 bytes preserves luminosity", {{"blnc", balance.bytes}},
         content(AdjustmentKind::colorBalance, [](Content& c) {
             c.colorBalance.shadows = {-1, 0.5, 0};
             c.colorBalance.midtones = {0.1, 0.2, 0.3};
             c.colorBalance.highlights = {0, 0, -1};
             c.colorBalance.preserveLuminosity = true;
         })},
        {"balance with its flag off", {{"blnc", [&] { auto b = balance.bytes; b.push_back(0); return b; }()}},
         content(AdjustmentKind::colorBalance, [](Content& c) {
             // The 19th byte is the luminosity flag. The colours equal those of the case above, so
             // only the flag differs.
             c.colorBalance.shadows = {-1, 0.5, 0};
             c.colorBalance.midtones = {0.1, 0.2, 0.3};
             c.colorBalance.highlights = {0, 0, -1};
             c.colorBalance.preserveLuminosity = false;
         })},
        {"exposure with gamma 0 keeps the default", {{"expA", floats(1.5f, 0.25f, 0)}},
         content(AdjustmentKind::exposure, [](Content& c) { c.adjustments.exposure = 1.5; })},
        {"exposure with gamma 2.2", {{"expA", floats(-1, 0, 2.2f)}}, content(AdjustmentKind::exposure, [](Content& c) {
             c.adjustments.exposure = -1;
             // The file holds a float, and 2.2f widened to double isn't equal to the literal 2.2.
             // The comparison is exact, so the same widening is needed here.
             c.adjustments.levels.gamma = double(2.2f);
         })},
        {"monochrome mixer of 40 bytes takes record 0", {{"mixr", mixer(true, 40)}},
         content(AdjustmentKind::channelMixer, [](Content& c) {
             c.channelMixer.monochrome = true;
             // Record 3 is cut short in this block, so a monochrome mixer takes its red row from
             // record 0. The other two rows come from records 1 and 2 in both cases.
             c.channelMixer.red = {0.01, 0.02, 0.03, 0.04};
             c.channelMixer.green = {0.11, 0.12, 0.13, 0.14};
             c.channelMixer.blue = {0.21, 0.22, 0.23, 0.24};
         })},
        {"monochrome mixer takes record 3", {{"mixr", mixer(true, 44)}},
         content(AdjustmentKind::channelMixer, [](Content& c) {
             c.channelMixer.monochrome = true;
             c.channelMixer.red = {0.31, 0.32, 0.33, 0.34};
             c.channelMixer.green = {0.11, 0.12, 0.13, 0.14};
             c.channelMixer.blue = {0.21, 0.22, 0.23, 0.24};
         })},
        {"selective colour without zero records", {{"selc", selective.bytes}},
         content(AdjustmentKind::selectiveColor, [](Content& c) {
             c.selectiveColor.shifts = {{SelectiveColorFamily::reds, {0.1, -0.2, 0.3, 0.4}},
                                        {SelectiveColorFamily::blacks, {0, 0, 0, 0.05}}};
         })},
        {"vibrance clamped, saturation missing", {{"vibA", vibrance.bytes}},
         content(AdjustmentKind::vibrance, [](Content& c) { c.adjustments.vibrance = 1; })},
        {"vibrance that does not parse", {{"vibA", {0, 0, 0, 16}}}, none()},
        {"black & white clamped, tint without a colour", {{"blwh", blackWhite.bytes}},
         content(AdjustmentKind::blackWhite, [](Content& c) {
             c.blackWhite.reds = 3;
             c.blackWhite.greens = -2;
             // These are the default tint's channels, used when no colour is given.
             c.blackWhite.tint = RGBA{225 / 255.0, 211 / 255.0, 179 / 255.0, 1};
         })},
        {"black & white tint", {{"blwh", tinted.bytes}}, content(AdjustmentKind::blackWhite, [](Content& c) {
             c.blackWhite.tint = RGBA{1, 0, 0.2, 1};
         })},
        {"photo filter in Lab", {{"phfl", lab}}, content(AdjustmentKind::photoFilter, [](Content& c) {
             c.photoFilter.color = PSDDescriptor::labToRGB(60, 20, -5);
             c.photoFilter.density = 0.75;
             c.photoFilter.preserveLuminosity = false;
         })},
        {"photo filter in XYZ", {{"phfl", xyz}}, content(AdjustmentKind::photoFilter, [](Content& c) {
             const auto l = PSDAdjustments::xyzToLab(70000 / 65536.0, 1, 54000 / 65536.0);
             c.photoFilter.color = PSDDescriptor::labToRGB(l[0], l[1], l[2]);
             c.photoFilter.density = 1;
         })},
        {"photo filter in HSB", {{"phfl", filterHSB}}, content(AdjustmentKind::photoFilter, [](Content& c) {
             c.photoFilter.color = RGBA{1, 0, 0, 1};
             c.photoFilter.density = 0.3;
         })},
        {"photo filter version 4", {{"phfl", BigEndian{}.u16(4).u16(0).u32(0).u32(0).u32(0).u8(0).bytes}}, none()},
        {"photo filter cut short", {{"phfl", BigEndian{}.u16(2).u16(0).bytes}}, none()},
        {"gradient with a midpoint", {{"grdm", gradientBlock(blackWhiteStops, false, 0)}},
         content(AdjustmentKind::gradientMap, [=](Content& c) {
             c.gradient = {{RGBA{0, 0, 0, 1}, 0}, {grey, 0.25}, {RGBA{1, 1, 1, 1}, 1}};
         })},
        {"gradient reversed", {{"grdm", gradientBlock(blackWhiteStops, true, 0)}},
         content(AdjustmentKind::gradientMap, [=](Content& c) {
             // Reversing mirrors the locations, so the grey stop moves from 0.25 to 0.75.
             c.gradient = {{RGBA{1, 1, 1, 1}, 0}, {grey, 0.75}, {RGBA{0, 0, 0, 1}, 1}};
         })},
        {"gradient stops sorted, midpoint and location clamped",
         {{"grdm", gradientBlock({{9000, 300, 65535, 0, 0}, {0, 50, 0, 0, 65535}}, false, 0)}},
         content(AdjustmentKind::gradientMap, [](Content& c) {
             // The location 9000 is clamped to 4096, which is 1, and the blue stop comes first
             // after sorting. Its midpoint of 50 is the plain middle and adds no stop.
             c.gradient = {{RGBA{0, 0, 1, 1}, 0}, {RGBA{1, 0, 0, 1}, 1}};
         })},
        {"noise gradient", {{"grdm", gradientBlock(blackWhiteStops, false, 1)}}, none()},
        {"gradient without stops", {{"grdm", gradientBlock({}, false, 0)}}, none()},
    };
}

// Colours and stop locations that are close enough are copied from one side to the other, and then
// the two contents are compared as a whole. New fields of the content are thus compared without a
// change here.
void expectNear(const Content& got, const Content& want, const char* name) {
    // Colours through Lab or HSB are compared with a tolerance; everything else exactly.
    Content a = got, b = want;
    const auto close = [](RGBA& x, RGBA& y) {
        if (std::abs(x.r - y.r) < 1e-9 && std::abs(x.g - y.g) < 1e-9 && std::abs(x.b - y.b) < 1e-9) x = y;
    };
    close(a.photoFilter.color, b.photoFilter.color);
    if (a.blackWhite.tint && b.blackWhite.tint) close(*a.blackWhite.tint, *b.blackWhite.tint);
    // The shorter length bounds the loop; if the numbers of stops differ, the final comparison
    // still fails.
    for (std::size_t i = 0; i < std::min(a.gradient.size(), b.gradient.size()); ++i) {
        close(a.gradient[i].color, b.gradient[i].color);
        if (std::abs(a.gradient[i].location - b.gradient[i].location) < 1e-12) {
            a.gradient[i].location = b.gradient[i].location;
        }
    }
    EXPECT_EQ(a, b) << name;
}

// The blocks of a case may belong to either decoder, so the order of the two calls is part of what
// is tested. Presence is asserted before either optional is read.
TEST(PSDAdjustments, DecodeTable) {
    for (const Case& c : cases()) {
        std::optional<Content> got = PSDAdjustments::decodeBinary(c.blocks);
        if (!got) got = PSDAdjustments::decodeDescriptor(c.blocks);
        const std::optional<Content> want = c.expected();
        ASSERT_EQ(got.has_value(), want.has_value()) << c.name;
        if (got) expectNear(*got, *want, c.name);
    }
}

TEST(PSDAdjustments, SharedRoutines) {
    // Halves round away from zero in both directions. The arguments are the value, the lower and
    // upper bounds and the fallback.
    EXPECT_EQ(PSDAdjustments::clampRounded(0.5, -100, 100, 0), 1);
    EXPECT_EQ(PSDAdjustments::clampRounded(-0.5, -100, 100, 0), -1);
    EXPECT_EQ(PSDAdjustments::clampRounded(NAN, 0, 100, 25), 25);
    // Infinity isn't clamped to 100 but treated as unusable, like NaN. The fallback is NaN here
    // too, which leaves the lower bound.
    EXPECT_EQ(PSDAdjustments::clampRounded(INFINITY, -5, 100, NAN), -5);
    // Clamping has to come before any conversion to an integer, because 1e300 fits in none.
    EXPECT_EQ(PSDAdjustments::clampRounded(1e300, 0, 4096, 0), 4096);
    // A colour channel that is NaN becomes 0, and an infinite alpha becomes 1.
    const RGBA c = PSDAdjustments::clampColor({NAN, 2, -1, INFINITY});
    EXPECT_EQ(c, (RGBA{0, 1, 0, 1}));
    EXPECT_EQ(PSDAdjustments::clampColor({0.5, 0.5, 0.5, -3}).a, 0);
    // XYZ of the D50 white is Lab (100, 0, 0).
    const auto lab = PSDAdjustments::xyzToLab(0.9642, 1, 0.8249);
    EXPECT_NEAR(lab[0], 100, 1e-9);
    EXPECT_NEAR(lab[1], 0, 1e-9);
    EXPECT_NEAR(lab[2], 0, 1e-9);
    EXPECT_EQ(PSDAdjustments::adjustmentKeys().size(), 16u);
}

TEST(PSDAdjustments, EncodersWriteTheirExactBytes) {
    Content vibrance = Content::makeDefault(AdjustmentKind::vibrance);
    // 0.005 is half a percent and rounds up to 1, while -7 would be -700 percent and is clamped to
    // -100.
    vibrance.adjustments.vibrance = 0.005;
    vibrance.adjustments.saturation = -7;
    BigEndian wantVibrance = adjustmentDescriptor(2);
    adjustmentId(wantVibrance, "vibrance").text("long").u32(1);
    adjustmentId(wantVibrance, "Strt").text("long").u32(static_cast<std::uint32_t>(-100));
    EXPECT_EQ(PSDAdjustments::encodeVibrance(vibrance), wantVibrance.bytes);

    PhotoFilter filter;
    // 0.5 times 65535 is 32767.5, which rounds to 32768. The NaN channel is written as 0 and the
    // NaN density as 25 percent.
    filter.color = {1, 0.5, NAN, 1};
    filter.density = NAN;
    filter.preserveLuminosity = false;
    EXPECT_EQ(PSDAdjustments::encodePhotoFilter(filter),
              BigEndian{}.u16(2).u16(0).u16(65535).u16(32768).u16(0).u16(0).u32(25).u8(0).bytes);

    // The ten items are six channel weights, the tint switch, the tint colour, the preset kind and
    // the preset name. Their order matters, since the bytes are compared one by one.
    BigEndian wantWhite = adjustmentDescriptor(10);
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
             {"Rd  ", 40}, {"Yllw", 60}, {"Grn ", 40}, {"Cyn ", 60}, {"Bl  ", 20}, {"Mgnt", 80}}) {
        adjustmentId(wantWhite, key).text("long").u32(value);
    }
    // The tint is off, yet its colour is still written, with the default channels.
    adjustmentId(wantWhite, "useTint").text("bool").u8(0);
    adjustmentId(wantWhite, "tintColor").text("Objc").u32(1).u16(0);
    adjustmentId(wantWhite, "RGBC").u32(3);
    adjustmentId(wantWhite, "Rd  ").text("doub").f64(225);
    adjustmentId(wantWhite, "Grn ").text("doub").f64(211);
    adjustmentId(wantWhite, "Bl  ").text("doub").f64(179);
    adjustmentId(wantWhite, "bwPresetKind").text("long").u32(1);
    adjustmentId(wantWhite, "blackAndWhitePresetFileName").text("TEXT").u32(1).u16(0);
    EXPECT_EQ(PSDAdjustments::encodeBlackWhite(BlackWhite{}), wantWhite.bytes);
    BlackWhite changed;
    // One percent away from the default of 20 is enough to change the preset kind from 1 to 2.
    changed.blues = 0.21;
    const auto kind = PSDObject::readDescriptor(PSDAdjustments::encodeBlackWhite(changed)).readDouble("bwPresetKind");
    EXPECT_EQ(kind, 2);

    // Gradients: none gives the default, one stop is written at both ends.
    const PSDBytes empty = PSDAdjustments::encodeGradientMap({});
    // The block must be padded to a multiple of four bytes.
    EXPECT_EQ(empty.size() % 4, 0u);
    EXPECT_EQ(PSDAdjustments::decodeGradientMap(empty)->gradient, Content{}.gradient);
    const RGBA teal{0, 0.5, 0.5, 1};
    // A gradient needs two ends, so the single colour goes to 0 and 1 and its own location of 0.3
    // is lost.
    const auto single = PSDAdjustments::decodeGradientMap(PSDAdjustments::encodeGradientMap({{teal, 0.3}}));
    ASSERT_TRUE(single);
    ASSERT_EQ(single->gradient.size(), 2u);
    EXPECT_EQ(single->gradient[0].location, 0);
    EXPECT_EQ(single->gradient[1].location, 1);
    // 0.5 is stored as 32768 of 65535, which comes back slightly above a half.
    EXPECT_NEAR(single->gradient[1].color.g, 0.5, 1e-4);
    // The name "Custom" follows the version and flags.
    EXPECT_EQ(PSDBytes(empty.begin() + 4, empty.begin() + 8), (PSDBytes{0, 0, 0, 7}));
}

// Exact equality is possible where the values are whole percentages, since -0.37 is stored as -37
// and divided by 100 again. Channels with 16 bits need a tolerance.
TEST(PSDAdjustments, EncodersRoundTrip) {
    Content vibrance = Content::makeDefault(AdjustmentKind::vibrance);
    vibrance.adjustments.vibrance = -0.37;
    vibrance.adjustments.saturation = 0.42;
    EXPECT_EQ(PSDAdjustments::decodeVibrance(PSDAdjustments::encodeVibrance(vibrance)), vibrance);

    Content white = Content::makeDefault(AdjustmentKind::blackWhite);
    // -2 and 3 are the limits of a channel weight and must survive unchanged.
    white.blackWhite = {1.5, -0.25, 2.0, 0.33, -2.0, 3.0, RGBA{0.2, 0.4, 1, 1}};
    const auto whiteBack = PSDAdjustments::decodeBlackWhite(PSDAdjustments::encodeBlackWhite(white.blackWhite));
    ASSERT_TRUE(whiteBack);
    expectNear(*whiteBack, white, "black & white");

    Content filter = Content::makeDefault(AdjustmentKind::photoFilter);
    filter.photoFilter = {RGBA{0, 0.2, 1, 1}, 0.4, false};
    const auto filterBack = PSDAdjustments::decodePhotoFilter(PSDAdjustments::encodePhotoFilter(filter.photoFilter));
    ASSERT_TRUE(filterBack);
    // The tolerance is one step of a 16-bit channel.
    EXPECT_NEAR(filterBack->photoFilter.color.g, 0.2, 1 / 65535.0);
    EXPECT_EQ(filterBack->photoFilter.density, 0.4);
    EXPECT_FALSE(filterBack->photoFilter.preserveLuminosity);

    // The stops are out of order and one has no usable location. That one is dropped, and the
    // others come back sorted.
    const std::vector<GradientStop> stops{{RGBA{1, 0, 0, 1}, 0.75}, {RGBA{0, 0, 1, 1}, 0.25}, {RGBA{0, 1, 0, 1}, NAN}};
    const auto gradient = PSDAdjustments::decodeGradientMap(PSDAdjustments::encodeGradientMap(stops));
    ASSERT_TRUE(gradient);
    ASSERT_EQ(gradient->gradient.size(), 2u);
    EXPECT_EQ(gradient->gradient[0].color, (RGBA{0, 0, 1, 1}));
    // 0.25 is stored as 1024 of 4096, so it returns exactly.
    EXPECT_EQ(gradient->gradient[0].location, 0.25);
    EXPECT_EQ(gradient->gradient[1].color, (RGBA{1, 0, 0, 1}));
}

}  // namespace
}  // namespace pelmora

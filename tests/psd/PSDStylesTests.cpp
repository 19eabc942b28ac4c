/*
 * Checks how layer-style descriptors turn into effects, and which styles are reported because they
 * cannot be carried over in full. Small builders make descriptor values in memory, block() encodes
 * them into bytes, and decodeStyles() passes those to the decoder. The result is a pair: the
 * effects found, and a list of notes in words. Gradient cases mostly call readGradient on an
 * object directly, without the byte encoding. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "psd/PSDBuilder.h"
#include "psd/PSDStyles.h"
#include "psd/PSDWriter.h"

namespace pelmora {
namespace {

using test::BigEndian;
using V = PSDValue;

PSDObject object(std::vector<PSDObject::Item> items, std::string classID = "null") {
    PSDObject o;
    o.classID = std::move(classID);
    o.items = std::move(items);
    return o;
}
// The same object wrapped as a value, so that it can sit inside another descriptor or a list.
PSDValue obj(std::vector<PSDObject::Item> items, std::string classID = "null") {
    return V::makeObject(object(std::move(items), std::move(classID)));
}
PSDValue rgb(double r, double g, double b) {
    return V::makeObject(PSDObject::makeRGBC(r, g, b));
}
// Takes 0 to 100, as styles store it; the decoder gives fractions, so percent(50) is read as 0.5.
PSDValue percent(double v) {
    return V::makeUnit("#Prc", v);
}
PSDValue enumerated(std::string type, std::string value) {
    return V::makeEnumerated(std::move(type), std::move(value));
}

// The two numbers must come before the body. The decoder is shown below to refuse a block whose
// second number is 15 instead of 16.
PSDBytes block(const PSDObject& descriptor) {
    PSDBytes out;
    PSDWriter::append(out, PSDWriter::int32Field(0));
    PSDWriter::append(out, PSDWriter::int32Field(16));
    descriptor.encodeBodyInto(out);
    return out;
}

std::pair<Effects, std::vector<std::string>> decodeStyles(std::vector<PSDObject::Item> items,
                                                          double angle = 120,
                                                          const char* key = "lfx2") {
    const auto got = PSDStyles::decodeEffects({{key, block(object(std::move(items)))}}, angle);
    // EXPECT and value_or are used because ASSERT cannot leave a function that returns a value. A
    // failed decode is recorded, and the caller goes on with an empty pair.
    EXPECT_TRUE(got);
    return got.value_or(std::pair<Effects, std::vector<std::string>>{});
}

// The smallest enabled shadow, so that omitted fields show the decoder's defaults. Extra items are
// appended, not merged: a repeated key would be in the descriptor twice.
PSDValue shadow(std::vector<PSDObject::Item> more = {}) {
    std::vector<PSDObject::Item> items{{"enab", V::makeBool(true)}, {"Clr ", rgb(0.2, 0.4, 0.6)}};
    items.insert(items.end(), more.begin(), more.end());
    return obj(items);
}

PSDValue gradient(std::vector<PSDValue> colours, std::vector<PSDValue> alphas = {}) {
    return obj({{"GrdF", enumerated("GrdF", "CstS")}, {"Clrs", V::makeList(std::move(colours))}, {"Trns", V::makeList(std::move(alphas))}});
}
// Location is a fraction stored in 4096ths, so 0.5 becomes 2048. The midpoint stays a percentage,
// with 50 meaning halfway to the next stop.
PSDValue colourStop(double location, double midpoint, double r, double g, double b) {
    return obj({{"Clr ", rgb(r, g, b)}, {"Type", enumerated("Clry", "UsrS")}, {"Lctn", V::makeInteger(static_cast<std::int64_t>(location * 4096))}, {"Mdpn", V::makeInteger(static_cast<std::int64_t>(midpoint))}});
}

// Settles which block is read, which switches turn an effect off, and how several effects of one
// kind are reported.
TEST(PSDStyles, BlocksSwitchesAndInstances) {
    // "lmfx" beats "lfx2"; legacy "lrFX" only reports.
    const PSDBlocks both{{"lmfx", block(object({{"DrSh", shadow()}}))}, {"lfx2", block(object({{"SoFi", obj({{"enab", V::makeBool(true)}})}}))}};
    auto got = PSDStyles::decodeEffects(both, 120);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->first.shadow);
    // The fill exists only in "lfx2", so its absence shows that the two blocks are not merged.
    EXPECT_FALSE(got->first.colorOverlay);
    EXPECT_EQ(PSDStyles::decodeEffects({}, 120), std::nullopt);
    EXPECT_EQ(PSDStyles::decodeEffects({{"lfx2", {0, 0, 0, 0, 0, 0, 0, 15}}}, 120), std::nullopt);

    // With the master switch off, the enabled shadow gives neither an effect nor a note.
    EXPECT_EQ(decodeStyles({{"masterFXSwitch", V::makeBool(false)}, {"DrSh", shadow()}}),
              (std::pair<Effects, std::vector<std::string>>{}));

    // The integer in the list is skipped and not counted, so the third entry is reported as shadow
    // 2. A disabled effect, or one with a boolean "present" of false, leaves no note. Satin still
    // gets one, because its "present" is the integer 0, not a boolean.
    const auto multi = decodeStyles(
        {{"dropShadowMulti",
          V::makeList({shadow(), V::makeInteger(3), shadow({{"Dstn", V::makeDouble(9)}})})},
         {"IrSh", obj({{"enab", V::makeBool(false)}})},
         {"OrGl", obj({{"enab", V::makeBool(true)}, {"present", V::makeBool(false)}})},
         {"ChFX", obj({{"enab", V::makeBool(true)}, {"present", V::makeInteger(0)}})},
         {"patternFill", obj({{"enab", V::makeBool(true)}})}});
    EXPECT_TRUE(multi.first.shadow);
    EXPECT_FALSE(multi.first.innerShadow);
    EXPECT_FALSE(multi.first.glow);
    EXPECT_EQ(multi.second, (std::vector<std::string>{"Drop Shadow 2", "Satin", "Pattern Overlay"}));

    // Builds the old block by hand: a zero word, the entry count, then signature, key, length and
    // data for each entry. It returns just the notes and needs the decoder to accept the block.
    const auto legacy = [](std::vector<std::pair<std::string, PSDBytes>> entries) {
        BigEndian b;
        b.u16(0).u16(entries.size());
        for (const auto& [key, data] : entries) b.text("8BIM").text(key).u32(data.size()).raw(data);
        return PSDStyles::decodeEffects({{"lrFX", b.bytes}}, 120)->second;
    };
    // A shadow entry of zeros is switched off, so there is nothing to report.
    EXPECT_TRUE(legacy({{"cmnS", PSDBytes(7)}, {"dsdw", PSDBytes(51)}}).empty());
    PSDBytes on(51);
    // Setting byte 38 alone turns the old shadow on.
    on[38] = 1;
    EXPECT_EQ(legacy({{"dsdw", on}}), std::vector<std::string>{"Layer styles (legacy format)"});
    EXPECT_EQ(legacy({{"what", PSDBytes(4)}}), std::vector<std::string>{"Layer styles (legacy format)"});
    // Zeros are not enough to count as off: this 23-byte entry is reported, as is the unknown key
    // above.
    EXPECT_EQ(legacy({{"sofi", PSDBytes(23)}}), std::vector<std::string>{"Layer styles (legacy format)"});
}

// Follows distances, angles, limits and defaults into shadows, glows and the colour overlay.
TEST(PSDStyles, ShadowsGlowsAndOverlays) {
    auto got = decodeStyles({{"DrSh", shadow({{"uglg", V::makeBool(false)},
                                              {"lagl", V::makeUnit("#Ang", 90)},
                                              {"Dstn", V::makeUnit("#Pxl", 10)}})}});
    // The angle is where the light comes from, so the shadow falls the other way: x = -cos(angle)
    // * distance, y = sin(angle) * distance, with y pointing down. At 90 degrees that is (0, 10).
    // The comparison is exact, though a floating-point cosine of 90 degrees is not quite zero.
    EXPECT_EQ(got.first.shadow->offsetX, 0);
    EXPECT_EQ(got.first.shadow->offsetY, 10);
    // With no opacity or blur given, the defaults are 0.75 and 5.
    EXPECT_EQ(got.first.shadow->color, (RGBA{0.2, 0.4, 0.6, 0.75}));
    EXPECT_EQ(got.first.shadow->blur, 5);
    got = decodeStyles({{"DrSh", shadow({{"uglg", V::makeBool(false)},
                                         {"lagl", V::makeDouble(0)},
                                         {"Dstn", V::makeDouble(10)}})}});
    EXPECT_EQ(got.first.shadow->offsetX, -10);
    EXPECT_EQ(got.first.shadow->offsetY, 0);
    // The global angle; a non-finite one counts as 120.
    got = decodeStyles({{"IrSh", shadow({{"uglg", V::makeBool(true)},
                                         {"Dstn", V::makeDouble(2)},
                                         {"Opct", percent(140)},
                                         {"blur", V::makeDouble(900)},
                                         {"Ckmt", V::makeDouble(3)}})}},
                       180);
    // The global angle of 180 puts the light on the left, so the offset is +2.
    EXPECT_EQ(got.first.innerShadow->offsetX, 2);
    // Out-of-range input is limited, not refused: 140 percent becomes 1, and a blur of 900 becomes
    // 250.
    EXPECT_EQ(got.first.innerShadow->color.a, 1);
    EXPECT_EQ(got.first.innerShadow->blur, 250);
    EXPECT_EQ(got.second, std::vector<std::string>{"Inner Shadow choke"});
    got = decodeStyles({{"DrSh", shadow({{"Dstn", V::makeDouble(2)}})}}, NAN);
    // This shadow does not say which angle it uses, so it takes the global one: -cos(120°) * 2 =
    // 1, compared with a small tolerance because the cosine is rounded.
    EXPECT_DOUBLE_EQ(got.first.shadow->offsetX, 1);

    // A contour whose single point lifts input 0 to 40 is not a straight line, so it has to be
    // reported.
    const PSDValue wavy = obj({{"Crv ", V::makeList({obj({{"Hrzn", V::makeDouble(0)}, {"Vrtc", V::makeDouble(40)}})})}});
    got = decodeStyles({{"OrGl", obj({{"enab", V::makeBool(true)},
                                      {"Grad", gradient({colourStop(0, 50, 1, 0, 0)})},
                                      {"Nose", V::makeDouble(5)},
                                      {"TrnS", wavy}})},
                        {"IrGl", obj({{"enab", V::makeBool(true)},
                                      {"glwS", enumerated("IGSr", "SrcC")},
                                      {"Opct", percent(-5)}})}});
    // Without a colour of its own, the glow takes the gradient's first stop.
    EXPECT_EQ(got.first.glow->color, (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(got.first.glow->intensity, 0.75);
    // With neither colour nor gradient, the glow falls back to pale yellow. Its opacity of -5
    // percent is raised to 0, yet the effect is kept.
    EXPECT_EQ(got.first.innerGlow->color, (RGBA{1, 1, 190 / 255.0, 1}));
    EXPECT_EQ(got.first.innerGlow->intensity, 0);
    EXPECT_EQ(got.second, (std::vector<std::string>{"Outer Glow gradient", "Outer Glow noise", "Outer Glow contour", "Inner Glow from the center"}));

    got = decodeStyles({{"SoFi", obj({{"enab", V::makeBool(true)},
                                      {"Clr ", rgb(0, 1, 0)},
                                      {"Md  ", enumerated("BlnM", "Mltp")}})}});
    // Opacity is held apart from the colour, whose alpha stays 1.
    EXPECT_EQ(got.first.colorOverlay, (ColorOverlayEffect{RGBA{0, 1, 0, 1}, BlendMode::multiply, 1}));
}

// Covers styles that can be drawn only roughly: a near match is kept and a note says what was
// lost.
TEST(PSDStyles, BevelsStrokesAndGradients) {
    auto got = decodeStyles({{"ebbl", obj({{"enab", V::makeBool(true)},
                                           {"uglg", V::makeBool(false)},
                                           {"lagl", V::makeDouble(120)},
                                           {"bvlD", enumerated("BESl", "Out ")},
                                           {"bvlS", enumerated("BESl", "OtrB")},
                                           {"srgR", percent(250)},
                                           {"useTexture", V::makeBool(true)}})}});
    ASSERT_TRUE(got.first.bevel);
    // The outward direction is reversed here to the opposite side: 120 + 180 = 300.
    EXPECT_EQ(got.first.bevel->angle, 300);
    EXPECT_TRUE(got.first.bevel->emboss);
    // Depth is a fraction of 100 percent, and 250 percent is not cut to 1.
    EXPECT_EQ(got.first.bevel->depth, 2.5);
    EXPECT_EQ(got.first.bevel->highlight, (RGBA{1, 1, 1, 0.75}));
    EXPECT_EQ(got.second, (std::vector<std::string>{"Outer Bevel, drawn as Emboss", "Bevel & Emboss texture"}));
    got = decodeStyles({{"ebbl", obj({{"enab", V::makeBool(true)},
                                      {"bvlS", enumerated("BESl", "strokeEmboss")}})}});
    // Stroke emboss has no near match, so it gives a note and no bevel.
    EXPECT_FALSE(got.first.bevel);
    EXPECT_EQ(got.second, std::vector<std::string>{"Stroke Emboss"});

    got = decodeStyles({{"FrFX", obj({{"enab", V::makeBool(true)},
                                      {"PntT", enumerated("FrFl", "GrFl")},
                                      {"Grad", gradient({colourStop(0.5, 50, 0, 0, 1)})},
                                      {"Styl", enumerated("FStl", "InsF")},
                                      {"Sz  ", V::makeUnit("#Pxl", 4)}})}});
    // A gradient stroke takes the colour of the gradient's first stop, though that stop lies at
    // 0.5.
    EXPECT_EQ(got.first.outline, (OutlineEffect{RGBA{0, 0, 1, 1}, 4, StrokePosition::inside}));
    EXPECT_EQ(got.second, std::vector<std::string>{"Stroke gradient"});
    got = decodeStyles({{"FrFX", obj({{"enab", V::makeBool(true)},
                                      {"PntT", enumerated("FrFl", "Ptrn")},
                                      {"Clr ", rgb(1, 1, 1)},
                                      {"Opct", percent(50)}})}});
    // A pattern stroke is drawn black: the white in the descriptor is ignored, but its 50 percent
    // opacity is kept. Size falls back to 3 and the position stays unset.
    EXPECT_EQ(got.first.outline, (OutlineEffect{RGBA{0, 0, 0, 0.5}, 3, std::nullopt}));
    EXPECT_EQ(got.second, std::vector<std::string>{"Stroke pattern"});

    // A hard edge gives two stops at one place; a midpoint of 25 a stop a quarter along.
    const auto hard = PSDStyles::readGradient(object({{"Clrs", V::makeList({colourStop(0, 50, 1, 0, 0), colourStop(0.5, 50, 1, 0, 0), colourStop(0.5, 50, 0, 0, 1), colourStop(1, 50, 0, 0, 1)})}}));
    ASSERT_TRUE(hard);
    // Both stops at 0.5 must survive, red before blue; merging equal locations would turn the edge
    // into a fade.
    ASSERT_EQ(hard->size(), 4u);
    EXPECT_EQ((*hard)[1], (GradientStop{RGBA{1, 0, 0, 1}, 0.5}));
    EXPECT_EQ((*hard)[2], (GradientStop{RGBA{0, 0, 1, 1}, 0.5}));
    const auto mid = PSDStyles::readGradient(object({{"Clrs", V::makeList({colourStop(0, 25, 0, 0, 0), colourStop(1, 50, 1, 1, 1)})}}));
    // The added stop lies at 0 + 0.25 * (1 - 0) and has the average of its neighbours' colours.
    ASSERT_EQ(mid->size(), 3u);
    EXPECT_EQ((*mid)[1].location, 0.25);
    EXPECT_NEAR((*mid)[1].color.r, 0.5, 1e-12);
    // A midpoint of 50 already lies on the straight blend, so no stop is added.
    EXPECT_EQ(PSDStyles::readGradient(object({{"Clrs", V::makeList({colourStop(0, 50, 0, 0, 0), colourStop(1, 50, 1, 1, 1)})}}))->size(), 2u);
    // Colour and opacity have separate stop lists, which are combined. The single red stop holds
    // for the whole length, so the opacity stop at 4096 makes a second red stop at 1 with alpha 0.
    const auto faded = PSDStyles::readGradient(object({{"Clrs", V::makeList({colourStop(0, 50, 1, 0, 0)})},
        {"Trns", V::makeList({obj({{"Opct", percent(100)}, {"Lctn", V::makeInteger(0)}, {"Mdpn", V::makeInteger(50)}}), obj({{"Opct", percent(0)}, {"Lctn", V::makeInteger(4096)}, {"Mdpn", V::makeInteger(50)}})})}}));
    ASSERT_EQ(faded->size(), 2u);
    EXPECT_EQ((*faded)[1], (GradientStop{RGBA{1, 0, 0, 0}, 1}));
    // A noise gradient has no stops to read, so there is no result.
    EXPECT_EQ(PSDStyles::readGradient(object({{"GrdF", enumerated("GrdF", "ClNs")}})), std::nullopt);

    const PSDValue noise = obj({{"enab", V::makeBool(true)}, {"Grad", obj({{"GrdF", enumerated("GrdF", "ClNs")}})}});
    got = decodeStyles(
        {{"gradientFillMulti",
          V::makeList(
              {obj({{"enab", V::makeBool(true)},
                    {"Grad", gradient({colourStop(0, 50, 0, 0, 0), colourStop(1, 50, 1, 1, 1)})},
                    {"Angl", V::makeUnit("#Ang", 30)},
                    {"Rvrs", V::makeBool(true)}})})},
         {"GrFl", noise}});
    ASSERT_TRUE(got.first.gradientOverlay);
    // Angles are turned round for the overlay: 30 becomes -30, which is 330. Reversing swaps the
    // ends, so white now stands at location 0.
    EXPECT_EQ(got.first.gradientOverlay->angle, 330);
    EXPECT_EQ(got.first.gradientOverlay->stops.front(), (GradientStop{RGBA{1, 1, 1, 1}, 0}));
    // The single overlay counts after the one in the list and is reported as the second, with no
    // note about its noise.
    EXPECT_EQ(got.second, std::vector<std::string>{"Gradient Overlay 2"});
    got = decodeStyles({{"GrFl", noise}});
    EXPECT_FALSE(got.first.gradientOverlay);
    // On its own the same overlay is the first, so its noise is the reason given.
    EXPECT_EQ(got.second, std::vector<std::string>{"Gradient Overlay noise"});
    got = decodeStyles({{"GrFl", obj({{"enab", V::makeBool(true)},
                                      {"Grad", gradient({colourStop(0, 50, 0, 0, 0)})},
                                      {"Type", enumerated("GrdT", "Rdl ")}})}});
    EXPECT_EQ(got.second, std::vector<std::string>{"Gradient Overlay radial, drawn linear"});
    // No angle was given: the default of 90 becomes 270 by the same turn.
    EXPECT_EQ(got.first.gradientOverlay->angle, 270);
}

// Angles must end in the range from 0 up to but not including 360, and blend keys must survive a
// round trip.
TEST(PSDStyles, AnglesAndBlendModes) {
    EXPECT_EQ(PSDStyles::normalizeAngle(-90), 270);
    EXPECT_EQ(PSDStyles::normalizeAngle(720), 0);
    // A value this close to 360 snaps to 0, so rounding noise does not show up as almost a full
    // turn.
    EXPECT_EQ(PSDStyles::normalizeAngle(359.9999999999), 0);
    EXPECT_EQ(PSDStyles::normalizeAngle(NAN), 0);
    EXPECT_EQ(PSDStyles::normalizeAngle(-0.0), 0);
    // Needed beside the line above, since -0.0 compares equal to 0 and the sign would go
    // unnoticed.
    EXPECT_FALSE(std::signbit(PSDStyles::normalizeAngle(-0.0)));
    // Relies on the modes being numbered from 0 without gaps and ending with luminosity; a mode
    // added after it would not be tested. The round trip also proves that no two modes share a
    // key.
    for (int m = 0; m <= static_cast<int>(BlendMode::luminosity); ++m) {
        const auto mode = static_cast<BlendMode>(m);
        EXPECT_EQ(PSDStyles::blendMode(PSDStyles::blendKey(mode)), mode);
    }
    // Modes without an equal here map to a related one, and "Dslv" becomes normal, so reading a
    // key and writing it back can change it.
    EXPECT_EQ(PSDStyles::blendMode("pinLight"), BlendMode::hardLight);
    EXPECT_EQ(PSDStyles::blendMode("darkerColor"), BlendMode::darken);
    EXPECT_EQ(PSDStyles::blendMode("Dslv"), BlendMode::normal);
}

}  // namespace
}  // namespace pelmora

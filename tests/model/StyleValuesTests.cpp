/*
 * Exercises the small style helpers: hex colours, fills, blend modes, time texts and aspect
 * sizing. The tests share no state and can run in any order. Much of the weight lies on unusual
 * input, such as NaN, infinity, a frame rate of zero or a size without width, where a defined
 * result is expected.
 */
#include <gtest/gtest.h>

#include "model/AspectFit.h"
#include "model/BlendMode.h"
#include "model/Fill.h"
#include "model/Json.h"
#include "model/RGBA.h"
#include "model/Timecode.h"

namespace pelmora {
namespace {

TEST(RGBAHex, ParsesAndRejects) {
    const RGBA orange{255 / 255.0, 90 / 255.0, 54 / 255.0, 1};
    // Six or eight digits are accepted in either letter case, after at most one "#" and with
    // surrounding spaces or tabs removed. Eight digits add alpha, so 80 becomes 128 / 255. A
    // leading plus sign takes up one of the six places: "+FFFFF" reads like 0FFFFF, giving a red
    // of 15 / 255.
    const std::pair<const char*, std::optional<RGBA>> cases[] = {
        {"#FF5A36", orange},
        {"ff5a36", orange},
        {"  #FF5A36\t", orange},
        {"\u00A0FF5A36", orange},  // no-break space is a space separator
        {"#FF5A3680", RGBA{orange.r, orange.g, orange.b, 128 / 255.0}},
        {"+FFFFF", RGBA{15 / 255.0, 1, 1, 1}},
        {"#FFF", std::nullopt},
        {"#FFFFF", std::nullopt},
        {"#FFFFFFF", std::nullopt},
        {"#GG5A36", std::nullopt},
        {"##FF5A36", std::nullopt},
        {"#FF5A36\n", std::nullopt},  // line breaks are not trimmed
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(RGBA::parseHex(text), expected) << text;
}

TEST(RGBAHex, FormatsClampedAndReadsBack) {
    // Alpha is left out of the text, and 0.5 * 255 = 127.5 rounds up to 128, or 80.
    EXPECT_EQ((RGBA{1, 0.5, 0, 0.3}.makeHexString()), "#FF8000");
    // Finite values are clamped to 0 to 1, but NaN and both infinities become 00, so positive
    // infinity does not turn into FF.
    EXPECT_EQ((RGBA{2, -1, std::nan(""), 1}.makeHexString()), "#FF0000");
    EXPECT_EQ((RGBA{INFINITY, -INFINITY, 0.2, 1}.makeHexString()), "#000033");
    EXPECT_EQ(RGBA::accentBlue.makeHexString(), "#3B82F6");
    EXPECT_EQ(RGBA::highlightYellow.makeHexString(), "#FFD60A");
    for (double v : {-5.0, 0.0, 0.25, 0.999, 7.0}) {
        RGBA c{v, v, v, 1};
        EXPECT_TRUE(RGBA::parseHex(c.makeHexString())) << v;
    }
}

TEST(FillValue, SolidColorShapeStyleAndJson) {
    const RGBA red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    EXPECT_EQ(Fill::color(red).getSolidColor(), red);
    // A gradient stands in with its first stop, here blue, and one without stops gives opaque
    // white.
    EXPECT_EQ(Fill::linear({{blue, 0}, {red, 1}}, 45).getSolidColor(), blue);
    EXPECT_EQ(Fill::radial({}).getSolidColor(), (RGBA{1, 1, 1, 1}));

    // Angles turn the gradient line within a unit square: 0 runs left to right, 90 moves y from 0
    // to 1, and 180 starts at the right edge. Points are compared with a tolerance, since computed
    // coordinates may miss 0 or 1 slightly.
    auto p0 = Fill::linear({}, 0).makeShapeStyle();
    EXPECT_NEAR(p0.start.x, 0, 1e-12);
    EXPECT_NEAR(p0.end.x, 1, 1e-12);
    auto p90 = Fill::linear({}, 90).makeShapeStyle();
    EXPECT_NEAR(p90.start.y, 0, 1e-12);
    EXPECT_NEAR(p90.end.y, 1, 1e-12);
    auto p180 = Fill::linear({}, 180).makeShapeStyle();
    EXPECT_NEAR(p180.start.x, 1, 1e-12);
    EXPECT_EQ(Fill::radial({}).makeShapeStyle().endRadius, 400);

    EXPECT_EQ(json::dump(Json(Fill::color({0.1, 0.2, 0.3, 1}))),
              R"({"color":{"_0":{"a":1,"b":0.3,"g":0.2,"r":0.1}}})");
    EXPECT_EQ(json::dump(Json(Fill::linear({{red, 0}}, 90))),
              R"({"linear":{"_0":[{"color":{"a":1,"b":0,"g":0,"r":1},"location":0}],"angle":90}})");
    for (const Fill& f : {Fill::color(red), Fill::linear({{red, 0}, {blue, 0.5}}, -30.5),
                          Fill::radial({{blue, 1}, {red, 0}})})
        EXPECT_EQ(json::decode<Fill>(json::parse(json::dump(Json(f)))), f);
}

TEST(BlendModeTable, RawValuesTitlesAndFilters) {
    EXPECT_EQ(allCases<BlendMode>().size(), 20u);
    EXPECT_EQ(getRawValue(BlendMode::linearDodge), "linearDodge");
    EXPECT_EQ(getId(BlendMode::colorDodge), "colorDodge");
    EXPECT_EQ(getTitle(BlendMode::linearDodge), "Linear dodge (Add)");
    EXPECT_EQ(getTitle(BlendMode::colorBurn), "Color burn");
    EXPECT_EQ(getCIFilterName(BlendMode::luminosity), "CILuminosityBlendMode");
    // The normal mode has no filter name, so callers must handle an empty optional.
    EXPECT_FALSE(getCIFilterName(BlendMode::normal));
    EXPECT_EQ(parseRawValue<BlendMode>("softLight"), BlendMode::softLight);
    EXPECT_FALSE(parseRawValue<BlendMode>("SoftLight"));
    EXPECT_EQ(Json(json::encode(BlendMode::hue)), "hue");
    EXPECT_ANY_THROW(json::decode<BlendMode>(Json("Hue")));
    for (auto m : allCases<BlendMode>()) EXPECT_EQ(parseRawValue<BlendMode>(getRawValue(m)), m);
}

TEST(Timecodes, Formats) {
    // Fractions of a second are cut off, not rounded, and negative or NaN times show as zero.
    // Hours appear only from 3600 seconds on. Huge input is capped: 2500000000000000 hours is 9e18
    // seconds, which still fits a signed 64-bit integer.
    const std::pair<double, const char*> plain[] = {
        {59.99, "0:59"},        {3600, "1:00:00"},
        {-4, "0:00"},           {65, "1:05"},
        {720, "12:00"},         {3725, "1:02:05"},
        {std::nan(""), "0:00"}, {1e300, "2500000000000000:00:00"}};
    for (auto [s, text] : plain) EXPECT_EQ(formatTimecode(s), text) << s;
    // The part after the dot is a frame number: 0.5 s at 30 frames per second is frame 15. A rate
    // of zero gives frame 00 instead of dividing by it.
    EXPECT_EQ(formatTimecodeFrames(1.5, 30), "0:01.15");
    EXPECT_EQ(formatTimecodeFrames(2, 0), "0:02.00");
    EXPECT_EQ(formatTimecodeFrames(-1, 25), "0:00.00");
    EXPECT_EQ(formatTimecodeFrames(std::nan(""), 25), "0:00.00");
}

TEST(AspectSizes, FitAndFill) {
    // The width ratio is 100 / 200 = 0.5 and the height ratio 1. Filling scales by the larger,
    // giving 200 by 100, and fitting by the smaller, giving 100 by 50.
    EXPECT_EQ(aspectFillSize({200, 100}, {100, 100}), (Size{200, 100}));
    EXPECT_EQ(aspectFitSize({200, 100}, {100, 100}), (Size{100, 50}));
    // A width of zero has no usable ratio, so both functions return the target size itself.
    EXPECT_EQ(aspectFillSize({0, 100}, {100, 100}), (Size{100, 100}));
    EXPECT_EQ(aspectFitSize({0, 100}, {100, 100}), (Size{100, 100}));
}

}  // namespace
}  // namespace pelmora

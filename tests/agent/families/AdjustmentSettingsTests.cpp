// The settings of an adjustment layer read from an image editor's units, case by case.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent/families/PhotoshopTools.h"
#include "model/AIError.h"

namespace pelmora::testing {
namespace {

using Content = AdjustmentLayerContent;

// Applies JSON settings to an adjustment layer's content and checks the stored values, the
// refusals and what stays untouched. Every test goes through read, which takes the content by
// value, lets PhotoshopTools::applySettings change that copy in place and returns it, so the
// caller's content is never altered. The start is a levels layer unless a test passes its own, yet
// settings of other kinds are applied to it as well. refusal wraps read to turn a thrown AIError
// into its text.
Content read(const Json& settings, Content content = Content::makeDefault(AdjustmentKind::levels)) {
    PhotoshopTools::applySettings(settings, content);
    return content;
}

// Gives an empty string when nothing was refused, so settings accepted by mistake show up as a
// text mismatch. Exceptions other than AIError pass through and fail the test.
std::string refusal(const Json& settings) {
    try {
        read(settings);
    } catch (const AIError& e) {
        return e.what();
    }
    return "";
}

// Most amounts are divided by 100 and then limited: brightness 40 gives 0.4, 250 gives 1. Others
// have their own limits: exposure 7 stops at 5, gamma 0 at 0.1, hue 200 at 180. colorize_hue wraps
// instead, 370 to 10, but keeps its sign, so -30 stays. The doubles are compared exactly, so
// rearranged arithmetic that is equal on paper can still fail.
TEST(AdjustmentSettings, WorkedValues) {
    const struct {
        const char* settings;
        std::function<bool(const Content&)> holds;
    } cases[] = {
        {R"({"brightness": 40})", [](const Content& c) { return c.adjustments.brightness == 0.4; }},
        {R"({"brightness": 250})", [](const Content& c) { return c.adjustments.brightness == 1; }},
        {R"({"contrast": -150})", [](const Content& c) { return c.adjustments.contrast == -1; }},
        {R"({"grain": 50, "vignette": -20})",
         [](const Content& c) { return c.adjustments.grain == 0.5 && c.adjustments.vignette == -0.2; }},
        {R"({"exposure": 7})", [](const Content& c) { return c.adjustments.exposure == 5; }},
        {R"({"gamma": 0})", [](const Content& c) { return c.adjustments.levels.gamma == 0.1; }},
        {R"({"gamma": 3, "levels": {"gamma": 12}})",
         [](const Content& c) { return c.adjustments.levels.gamma == 12; }},
        {R"({"hue": 200})", [](const Content& c) { return c.adjustments.hue == 180; }},
        {R"({"lightness": -30, "colorize": true})",
         [](const Content& c) { return c.lightness == -0.3 && c.colorize; }},
        {R"({"colorize_hue": 370})", [](const Content& c) { return c.colorizeHue == 10; }},
        {R"({"colorize_hue": -30})", [](const Content& c) { return c.colorizeHue == -30; }},
        {R"({"colorize_saturation": -5})", [](const Content& c) { return c.colorizeSaturation == 0; }},
        {R"({"levels": {"in_black": 255, "out_white": 51}})",
         [](const Content& c) {
             // Levels count from 0 to 255, so 51 is 51 / 255 = 0.2. In the case before the hue
             // one, gamma inside levels wins over the gamma beside it.
             return c.adjustments.levels.inBlack == 1 && c.adjustments.levels.outWhite == 0.2;
         }},
        {R"({"curves": {"rgb": [[0, 0]]}})",
         [](const Content& c) { return c.adjustments.curves.rgb == Curves::identityPoints; }},
        {R"({"curves": {"red": [[255, 255], "x", [0, 10], [1, 2, 3]]}})",
         [](const Content& c) {
             // "x" and the list of three are no points and are dropped; the other two are sorted
             // by input, so [0, 10] comes first. A single point, as in the case above, gives the
             // identity curve.
             return c.adjustments.curves.red == std::vector<Point>{{0, 10.0 / 255}, {1, 1}};
         }},
        {R"({"color_balance": {"shadows": [10, -20, 30], "midtones": [1, 2], "preserve_luminosity": false}})",
         [](const Content& c) {
             // A list of the wrong length is ignored whole, not filled up: midtones keep their
             // zeros.
             return c.colorBalance.shadows == std::array<double, 3>{0.1, -0.2, 0.3} &&
                    c.colorBalance.midtones == std::array<double, 3>{0, 0, 0} &&
                    !c.colorBalance.preserveLuminosity;
         }},
        {R"({"black_white": {"reds": 150, "tint": "#FF0000"}})",
         [](const Content& c) {
             // 150 becomes 1.5, so this amount is not capped at 1 as brightness is.
             return c.blackWhite.reds == 1.5 && c.blackWhite.tint == RGBA{1, 0, 0, 1};
         }},
        {R"({"photo_filter": {"color": "nope", "density": 300}})",
         [](const Content& c) {
             // An unreadable colour leaves the one there was, while density beside it still
             // applies: 300 becomes 3 and is capped at 1.
             return c.photoFilter.color == PhotoFilter{}.color && c.photoFilter.density == 1;
         }},
        {R"({"channel_mixer": {"red": [50, 50, 0, 10], "green": [1], "monochrome": true}})",
         [](const Content& c) {
             return c.channelMixer.red == std::array<double, 4>{0.5, 0.5, 0, 0.1} &&
                    c.channelMixer.green == ChannelMixer{}.green && c.channelMixer.monochrome;
         }},
        {R"({"selective_color": {"blacks": [0, 0, 0, 20], "reds": [1, 2]}})",
         [](const Content& c) {
             // The short list for reds creates no entry at all, hence one family in the map.
             return c.selectiveColor.shifts.size() == 1 &&
                    c.selectiveColor.shifts.at(SelectiveColorFamily::blacks) ==
                        std::array<double, 4>{0, 0, 0, 0.2};
         }},
        {R"({"posterize_levels": 1})", [](const Content& c) { return c.posterizeLevels == 2; }},
        {R"({"posterize_levels": 4.5})", [](const Content& c) { return c.posterizeLevels == 5; }},
        {R"({"threshold": 0})", [](const Content& c) { return c.threshold == 1.0 / 255; }},
        {R"({"threshold": 300})", [](const Content& c) { return c.threshold == 1; }},
        {R"({"threshold": 51})", [](const Content& c) { return c.threshold == 0.2; }},
        {R"({"gradient": ["#FF0000"]})",
         [](const Content& c) { return c.gradient == Content{}.gradient; }},
        {R"({"gradient": ["#000000", 5, "#FFFFFF"]})",
         [](const Content& c) { return c.gradient == Content{}.gradient; }},
        {R"({"gradient": ["#000000", "no colour", "#FFFFFF"]})",
         [](const Content& c) {
             // The unreadable text is dropped before positions are given out, so the two colours
             // left stand at 0 and 1. An entry that is no text, or a list of one colour, leaves
             // the gradient alone.
             return c.gradient == std::vector<GradientStop>{{{0, 0, 0, 1}, 0}, {{1, 1, 1, 1}, 1}};
         }},
        {R"({"grading": {"balance": 30}})",
         [](const Content& c) { return !c.adjustments.grading.has_value(); }},
        {R"({"grading": {"shadows": [200, 50, -10], "blending": 80}})",
         [](const Content& c) {
             const auto& g = c.adjustments.grading;
             // The first number of a wheel is kept as it is, the other two are divided by 100. A
             // wheel that isn't named reads {30, 0, 0}. Balance alone, as in the case above,
             // creates no grading.
             return g && g->shadows == ColorGrading::Wheel{200, 0.5, -0.1} && g->blending == 0.8 &&
                    g->midtones == ColorGrading::Wheel{30, 0, 0};
         }},
        {R"({"mixer": {"red": [0, 0, 0]}})",
         [](const Content& c) { return !c.adjustments.mixer.has_value(); }},
        {R"({"mixer": {"magenta": [10, 20, 30]}})",
         [](const Content& c) {
             // Naming one band creates all eight, with magenta last at index 7. A band of zeros,
             // as in the case above, creates no mixer.
             return c.adjustments.mixer && c.adjustments.mixer->bands.size() == 8 &&
                    c.adjustments.mixer->bands[7] == ColorMixer::Band{0.1, 0.2, 0.3};
         }},
        // Values of the wrong type change nothing.
        {R"({"brightness": "40", "levels": 3, "colorize": 1})",
         [](const Content& c) { return c == Content::makeDefault(AdjustmentKind::levels); }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh default content, so none sees the values of another.
        const Content content = read(json::parse(c.settings));
        EXPECT_TRUE(c.holds(content)) << c.settings;
    }
}

TEST(AdjustmentSettings, AStoredMixerOfFewerBandsIsPaddedNeverOverrun) {
    Content stored = Content::makeDefault(AdjustmentKind::hueSaturation);
    // Only two bands are stored, while purple is written at index 6: the list must grow to eight
    // before that write.
    stored.adjustments.mixer = ColorMixer{{{0.5, 0, 0}, {0, 0.5, 0}}};
    const Content content = read(json::parse(R"({"mixer": {"purple": [100, 0, 0]}})"), stored);
    ASSERT_TRUE(content.adjustments.mixer);
    const auto& bands = content.adjustments.mixer->bands;
    // Fatal on purpose of the lines below, which index up to 6 and would read past the end of a
    // shorter list.
    ASSERT_EQ(bands.size(), 8u);
    EXPECT_EQ(bands[0], (ColorMixer::Band{0.5, 0, 0}));
    EXPECT_EQ(bands[5], (ColorMixer::Band{0, 0, 0}));
    EXPECT_EQ(bands[6], (ColorMixer::Band{1, 0, 0}));
}

TEST(AdjustmentSettings, UnknownKeysAreRefusedWithTheSortedLists) {
    EXPECT_EQ(refusal(json::parse(R"({"levels": {"white": 1}})")),
              "levels: unknown white. Expected: gamma, in_black, in_white, out_black, out_white.");
    // The name alone decides: pink has a well-formed value and teal doesn't, and both are listed.
    // The tint of the wrong type is a known key and causes no refusal.
    EXPECT_EQ(refusal(json::parse(R"({"black_white": {"tint": 5}, "mixer": {"pink": [1, 1, 1], "teal": 2}})")),
              "mixer: unknown pink, teal. Expected: aqua, blue, green, magenta, orange, purple, "
              "red, yellow.");
    EXPECT_EQ(refusal(json::parse(R"({"grading": {"lift": 1}})")),
              "grading: unknown lift. Expected: balance, blending, highlights, midtones, shadows.");
    // One unknown key refuses the call even with a valid brightness beside it. Keys at the top
    // level are reported under "settings".
    EXPECT_TRUE(refusal(json::parse(R"({"opacity": 1, "brightness": 10})"))
                    .starts_with("settings: unknown opacity. Expected: black_white, blacks, "));

    // A tint given as anything but a colour removes the tint there was.
    Content tinted = Content::makeDefault(AdjustmentKind::blackWhite);
    // Set beforehand, since a missing tint afterwards shows a removal only if there was one.
    tinted.blackWhite.tint = RGBA{1, 0, 0, 1};
    EXPECT_FALSE(read(json::parse(R"({"black_white": {"tint": 5}})"), tinted).blackWhite.tint);
    // Adding or removing a settings key changes this count, so it has to be updated along with the
    // list.
    EXPECT_EQ(PhotoshopTools::settingsKeys().size(), 33u);
}

}  // namespace
}  // namespace pelmora::testing

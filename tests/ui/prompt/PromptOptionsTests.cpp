// The prompt bar's values without a window: the modes and their text form, the places and
// the modes they offer, the option summaries and row prices, the resolved aspect at its
// boundaries and the formats of home requests.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "cloud/AIModels.h"
#include "cloud/ElevenVoices.h"
#include "model/JsonRecord.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ScratchFolder.h"
#include "state/AppSettings.h"
#include "ui/prompt/PromptOptions.h"
#include "ui/prompt/PromptPlacement.h"

namespace pelmora {
namespace {

// Stands in for the app's price text, so the expected strings do not depend on a key or on
// credits. It writes thousandths of a dollar as a whole number: 0.08 becomes "$80". Rounding
// rather than cutting off keeps a product just under a whole number from losing one.
std::string dollars(double usd) { return "$" + std::to_string(static_cast<int>(std::lround(usd * 1000))); }

// The text form is the raw value, not the title: the sticker mode is read and written as
// "element", and "sticker" is refused.
TEST(PromptModes, TextFormTitlesAndOrder) {
    struct Case {
        std::string text;
        std::optional<PromptMode> mode;
    };
    // Matching is exact, including upper and lower case; a text that names no mode gives nullopt
    // rather than a default.
    const Case cases[] = {{"image", PromptMode::image}, {"element", PromptMode::element},
                          {"video", PromptMode::video}, {"voice", PromptMode::voice},
                          {"music", PromptMode::music}, {"agent", PromptMode::agent},
                          {"Image", std::nullopt},      {"IMAGE", std::nullopt},
                          {"", std::nullopt},           {"sticker", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parseRawValue<PromptMode>(c.text), c.mode) << c.text;
    EXPECT_EQ(getTitle(PromptMode::element), "Sticker");
    EXPECT_EQ(getRawValue(PromptMode::element), "element");
    // The order matters to the views: the compact bar's menu also ends with the agent.
    const auto all = allCases<PromptMode>();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.back(), PromptMode::agent);
    EXPECT_EQ(getPlaceholder(PromptMode::music), "The mood: \u201Ccalm lo-fi, piano\u201D\u2026");
}

// The home mode changes the chips of homeMain only, so that place appears twice. The other places
// offer the full list; homeMedia does so even with the montage home mode.
TEST(PromptModes, PlacesOfferTheirModes) {
    using M = PromptMode;
    // Every mode except the agent, in the order of the enumeration.
    const std::vector<M> generators{M::image, M::element, M::video, M::voice, M::music};
    struct Case {
        PromptPlace place;
        Workspace homeMode;
        PromptContext context;
        bool prominent;
        std::vector<M> modes;
        int margin;
    };
    const Case cases[] = {
        {PromptPlace::design, Workspace::design, PromptContext::design, false, generators, 0},
        {PromptPlace::montage, Workspace::design, PromptContext::montage, false, generators, 10},
        {PromptPlace::homeMedia, Workspace::montage, PromptContext::home, false, generators, 22},
        {PromptPlace::homeMain, Workspace::design, PromptContext::home, true, {M::image, M::element}, 0},
        {PromptPlace::homeMain, Workspace::montage, PromptContext::home, true,
         {M::video, M::voice, M::music}, 0},
    };
    for (const Case& c : cases) {
        const PromptPlacement placement = placementOf(c.place, c.homeMode);
        EXPECT_EQ(placement.context, c.context);
        EXPECT_EQ(placement.prominent, c.prominent);
        EXPECT_EQ(placement.modes, c.modes);
        EXPECT_EQ(placement.bottomMargin, c.margin);
        // No place offers the agent as a chip.
        EXPECT_EQ(std::count(placement.modes.begin(), placement.modes.end(), M::agent), 0);
    }
    // The home mode may be left out of the call. The view tests build the home bar with this same
    // width.
    EXPECT_EQ(placementOf(PromptPlace::homeMain).maxWidth, 880);
}

// An aspect the user chose is returned as it is, whatever the page. Only "auto" looks at the page,
// and without a page it gives 1:1.
TEST(PromptOptionsValues, TheAspectResolvesAtItsBoundaries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string aspect;
        std::optional<Size> page;
        std::string resolved;
    };
    // The cases fit a ladder on width divided by height: above 1.6 gives 16:9, above 1.15 gives
    // 4:3, above 0.9 gives 1:1, above 0.7 gives 4:5, and the rest 9:16. A value exactly on a step
    // takes the lower answer. NaN, which 0 / 0 also yields, is above nothing and so ends at 9:16.
    const Case cases[] = {
        {"auto", Size{1080, 1920}, "9:16"}, {"auto", Size{1920, 1080}, "16:9"},
        {"auto", Size{1080, 1350}, "4:5"},  {"auto", Size{1080, 1080}, "1:1"},
        {"auto", Size{1440, 1080}, "4:3"},  {"auto", std::nullopt, "1:1"},
        {"auto", Size{1600, 1000}, "4:3"},  // 1.6 is not above 1.6
        {"auto", Size{1601, 1000}, "16:9"}, {"auto", Size{1150, 1000}, "1:1"},  // 1.15
        {"auto", Size{900, 1000}, "4:5"},   {"auto", Size{700, 1000}, "9:16"},   // 0.9, 0.7
        {"auto", Size{nan, 1000}, "9:16"},  {"auto", Size{0, 0}, "9:16"},        // NaN
        {"3:4", Size{1920, 1080}, "3:4"},   {"3:4", std::nullopt, "3:4"},
    };
    // A width of -1 in the failure message marks a case without a page.
    for (const Case& c : cases)
        EXPECT_EQ(PromptOptions::resolveAspect(c.aspect, c.page), c.resolved)
            << c.aspect << " " << (c.page ? c.page->width : -1);
}

TEST(PromptOptionsValues, VideoAspectAndHomeFormats) {
    const AIModel seedance = PromptOptions::videoModel("seedance-1.5");
    // A video gets one of two shapes here: wider than square becomes 16:9, while square and taller
    // become 9:16.
    for (const auto& [resolved, wanted] : std::vector<std::pair<std::string, std::string>>{
             {"16:9", "16:9"}, {"4:3", "16:9"}, {"1:1", "9:16"}, {"3:4", "9:16"}, {"9:16", "9:16"}})
        EXPECT_EQ(PromptOptions::videoAspect(resolved, seedance), wanted) << resolved;
    // A changed copy of the model that offers neither 16:9 nor 9:16. The wanted shape is then
    // missing from its list, and the first entry, 1:1, is used instead.
    AIModel narrow = seedance;
    narrow.aspectRatios = {"1:1", "4:3"};
    EXPECT_EQ(PromptOptions::videoAspect("16:9", narrow), "1:1");

    struct Case {
        std::string resolved;
        bool video;
        std::string id, name;
        Size size;
        bool prefersVideo;
    };
    // The video flag decides only for 9:16, between the story and the video format. prefersVideo
    // belongs to the format and does not follow the flag: 16:9 has it without a video, and 4:5
    // lacks it with one. 4:3 and 3:4 have no format of their own and become the square.
    const Case cases[] = {
        {"16:9", false, "youtube", "YouTube video", {1920, 1080}, true},
        {"16:9", true, "youtube", "YouTube video", {1920, 1080}, true},
        {"9:16", true, "tiktok", "TikTok video", {1080, 1920}, true},
        {"9:16", false, "story", "Story", {1080, 1920}, false},
        {"4:5", true, "post", "Instagram post", {1080, 1350}, false},
        {"1:1", false, "square", "Square post", {1080, 1080}, false},
        {"4:3", true, "square", "Square post", {1080, 1080}, false},
        {"3:4", false, "square", "Square post", {1080, 1080}, false},
    };
    for (const Case& c : cases) {
        const CanvasFormat format = PromptOptions::homeFormat(c.resolved, c.video);
        EXPECT_EQ(format.id, c.id) << c.resolved;
        EXPECT_EQ(format.name, c.name);
        EXPECT_EQ(format.size, c.size);
        EXPECT_EQ(format.prefersVideo, c.prefersVideo);
    }
}

class PromptSummaryTest : public ::testing::Test {
protected:
    // The order of these members matters. They are built from top to bottom, each from the one
    // before: the folder gives the path of the file, and the file backs the settings. They are
    // destroyed in reverse, so the folder goes last.
    testing::ScratchFolder scratch;
    UserDefaults defaults{scratch / "defaults.json"};
    AppSettings settings{defaults};
};

TEST_F(PromptSummaryTest, SummariesAndRowPricesPerMode) {
    const PromptOptions::CostText cost = dollars;
    // Image with the defaults, then by resolution (0.08 per picture at 1K).
    struct Resolution {
        std::string value;
        std::string summary;
    };
    // From 80 at 1K, the factors are 2 for 4K, 1.5 for 2K and 0.75 for 0.5K. A resolution that is
    // not known, such as 8K, costs the same as 1K.
    for (const Resolution& r : std::vector<Resolution>{{"1K", "Nano Banana 2 \xC2\xB7 $80"},
                                                       {"4K", "Nano Banana 2 \xC2\xB7 $160"},
                                                       {"2K", "Nano Banana 2 \xC2\xB7 $120"},
                                                       {"0.5K", "Nano Banana 2 \xC2\xB7 $60"},
                                                       {"8K", "Nano Banana 2 \xC2\xB7 $80"}}) {
        settings.setImageResolution(r.value);
        EXPECT_EQ(PromptOptions::summary(PromptMode::image, settings, cost), r.summary) << r.value;
        // Stickers share the image settings, so their summary must stay the same as the picture's
        // at each resolution.
        EXPECT_EQ(PromptOptions::summary(PromptMode::element, settings, cost), r.summary);
    }
    // Video: the model and its first length, no price; its row is priced for that length.
    EXPECT_EQ(PromptOptions::summary(PromptMode::video, settings, cost), "Seedance 1.5 \xC2\xB7 4 s");
    // The 208 is for the 4 seconds named in the summary, so 52 thousandths for each second.
    EXPECT_EQ(PromptOptions::rowText(PromptOptions::videoModel("seedance-1.5"), cost),
              "Seedance 1.5 \xC2\xB7 $208");
    AIModel noLengths = PromptOptions::videoModel("kling-2.5");
    // With no lengths listed there is no first one to price, and the row is counted for 5 seconds
    // instead.
    noLengths.durations.clear();
    EXPECT_DOUBLE_EQ(PromptOptions::rowPrice(noLengths), 0.07 * 5);
    // The setting accepts any text. It is the lookup that falls back to a known model, so a stored
    // name that no longer exists still gives a usable one.
    settings.setVideoModel("no-such-model");
    EXPECT_EQ(PromptOptions::videoModel(settings.videoModel()).id, "seedance-1.5");
    EXPECT_EQ(PromptOptions::imageModel("no-such-model").id, "nano-banana-2");
    // Voice: the chip names the voice that speaks; a stored value naming none speaks as
    // Charlotte.
    struct Voice {
        std::string stored, summary, speaker;
    };
    for (const Voice& v : std::vector<Voice>{{"eleven-v3", "Charlotte", "Charlotte"},
                                             {"Aria", "Aria", "Aria"},
                                             {"minimax-speech", "Charlotte", "Charlotte"},
                                             {"elevenish", "Charlotte", "Charlotte"}}) {
        settings.setVoiceModel(v.stored);
        EXPECT_EQ(PromptOptions::summary(PromptMode::voice, settings, cost), v.summary);
        // Checked next to the summary because the two must agree: the chip may not name one voice
        // while another speaks.
        EXPECT_EQ(PromptOptions::speakingVoice(v.stored), v.speaker);
    }
    // Charlotte is tenth among the twenty names, so the fallback voice is not simply the first of
    // the list. A change in the order shows up here.
    EXPECT_EQ(elevenVoiceNames.size(), 20u);
    EXPECT_EQ(elevenVoiceNames[9], "Charlotte");
    // Music and agent.
    EXPECT_EQ(PromptOptions::summary(PromptMode::music, settings, cost), "30 s");
    EXPECT_EQ(PromptOptions::musicLine(cost), "30 s track \xC2\xB7 $20");
    for (const auto& [stored, summary] : std::vector<std::pair<std::string, std::string>>{
             {"claude-opus-5", "Opus 5"}, {"claude-sonnet-5", "Sonnet 5"}, {"claude-sonnet-5 ", "Opus 5"},
             {"", "Opus 5"}}) {
        // The stored name has to match exactly. With a space at its end it is not recognised, and
        // the summary names the default model instead.
        settings.setAgentModel(stored);
        EXPECT_EQ(PromptOptions::summary(PromptMode::agent, settings, cost), summary) << stored;
    }
    // A voice row is priced per character: a thousandth of its price per thousand.
    AIModel voice = AIModel::voices().front();
    EXPECT_DOUBLE_EQ(PromptOptions::rowPrice(voice), voice.usd / 1000);
}

}  // namespace
}  // namespace pelmora

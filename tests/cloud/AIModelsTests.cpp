/*
 * Pins the model table behind AIModel by literal values: which rows exist, their order in the full
 * list and in the lists by kind, and what a few rows hold. Rows are reached by position and
 * through find, and the two ways are checked against each other. The later tests cover the price
 * conversion and the text form of AIKind. Adding, removing or moving a row means changing the
 * first test as well.
 */
#include "cloud/AIModels.h"
#include "model/Json.h"

#include <gtest/gtest.h>

#include <set>

namespace pelmora {
namespace {

TEST(AIModels, RowsInTheirListsAndPositions) {
    const std::vector<AIModel> all = AIModel::all();
    // A wrong size has to stop the test here, because the indexes below go up to 15.
    ASSERT_EQ(all.size(), 16u);
    // The positions fit the lists laid end to end: 5 images take 0 to 4 and 7 videos take 5 to 11,
    // so the first voice is at 12.
    EXPECT_EQ(all[0].id, "nano-banana-2");
    EXPECT_EQ(all[5].id, "seedance-1.5");
    EXPECT_EQ(all[12].id, "eleven-v3");
    EXPECT_EQ(all[15].id, "eleven-sfx");
    EXPECT_EQ(AIModel::images().size(), 5u);
    EXPECT_EQ(AIModel::videos().size(), 7u);
    EXPECT_EQ(AIModel::voices()[1].id, "minimax-speech");
    EXPECT_EQ(AIModel::audio()[0].id, "ace-step");
    EXPECT_EQ(AIModel::audio()[0].kind, AIKind::music);
    EXPECT_EQ(AIModel::audio()[1].kind, AIKind::sfx);
    // A set drops repeats, so 16 ids left in it means that no two rows share one.
    std::set<std::string> ids;
    for (const AIModel& m : all) ids.insert(m.id);
    EXPECT_EQ(ids.size(), 16u);
    // The same lists every time.
    EXPECT_EQ(&AIModel::images(), &AIModel::images());

    // A few rows whole, as the jobs read them.
    const AIModel kling3 = *AIModel::find("kling-3");
    EXPECT_EQ(kling3.imageField, "start_image_url");
    EXPECT_EQ(kling3.durations, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(kling3.usdWithoutAudio, 0.084);
    EXPECT_TRUE(kling3.hasAudio);
    const AIModel seedance2 = *AIModel::find("seedance-2.0");
    EXPECT_EQ(seedance2.endpoint, "bytedance/seedance-2.0/fast/text-to-video");
    EXPECT_EQ(seedance2.badge, std::nullopt);
    const AIModel gpt = *AIModel::find("gpt-image-2");
    EXPECT_TRUE(gpt.transparent);
    EXPECT_TRUE(gpt.resolutions.empty());
    EXPECT_EQ(gpt.aspectRatios, (std::vector<std::string>{"1:1", "3:2", "2:3"}));
    EXPECT_EQ(AIModel::find("nano-banana-2")->aspectRatios.size(), 9u);
    EXPECT_EQ(AIModel::find("flux-dev")->imageField, "image_url");
    EXPECT_EQ(AIModel::find("veo-3.1")->aspectRatios, (std::vector<std::string>{"9:16", "16:9"}));
    EXPECT_EQ(AIModel::find("eleven-sfx")->blurb, "Short sounds: whoosh, pop, crowd\xE2\x80\xA6");
}

TEST(AIModels, FindMatchesIdsExactly) {
    EXPECT_EQ(AIModel::find("nano-banana-2"), AIModel::images()[0]);
    const auto minimax = AIModel::find("minimax-speech");
    ASSERT_TRUE(minimax);
    EXPECT_EQ(*minimax, AIModel::voices()[1]);
    EXPECT_EQ(minimax->editEndpoint, std::nullopt);
    for (const char* id : {"NANO-BANANA-2", "", "nano-banana", "nano-banana-2 "})
        EXPECT_EQ(AIModel::find(id), std::nullopt) << id;
    // Rows differ by any field; equal rows hash alike.
    AIModel changed = AIModel::images()[0];
    EXPECT_EQ(hashValue(changed), hashValue(AIModel::images()[0]));
    changed.badge = std::nullopt;
    EXPECT_NE(changed, AIModel::images()[0]);
    EXPECT_NE(hashValue(changed), hashValue(AIModel::images()[0]));
}

TEST(AIModels, CreditsRoundUpTheProductInDoublePrecision) {
    // The cases fit 400 credits a dollar, rounded up, and never less than 1. In doubles 0.07 * 400
    // comes out just above 28, so it costs 29, while 0.04 * 400 is exactly 16 and stays 16.
    const std::pair<double, std::int64_t> cases[] = {
        {0, 1},     {0.0025, 1}, {0.0026, 2},  {0.08, 32},       {1.5, 600},
        {0.035, 15}, {0.07, 29}, {0.208, 84}, {-3, 1},          {0.04, 16},
    };
    for (const auto& [usd, credits] : cases) EXPECT_EQ(AIModel::credits(usd), credits) << usd;
    // Neither NaN nor 1e300 can be converted to an integer with a defined result, so both need an
    // answer chosen before the cast: the minimum, and the largest 64-bit value.
    EXPECT_EQ(AIModel::credits(std::nan("")), 1);
    EXPECT_EQ(AIModel::credits(1e300), std::numeric_limits<std::int64_t>::max());
}

TEST(AIModels, KindsByRawValue) {
    EXPECT_EQ(allCases<AIKind>().size(), 5u);
    EXPECT_EQ(parseRawValue<AIKind>("sfx"), AIKind::sfx);
    for (const char* text : {"Image", "sound", ""})
        EXPECT_EQ(parseRawValue<AIKind>(text), std::nullopt) << text;
    EXPECT_EQ(Json(AIKind::music), Json("music"));
    EXPECT_EQ(Json("voice").get<AIKind>(), AIKind::voice);
    // The same unknown text gives nullopt through parseRawValue but throws when it is read from
    // JSON.
    EXPECT_THROW(Json("sound").get<AIKind>(), JsonDecodeError);
}

}  // namespace
}  // namespace pelmora

// Voice-over jobs: a system voice on this computer without key or account, and the two model
// voices against the queue stand-in (requests, labels, prices, the saved sound).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unordered_set>

#include "cloud/GenerationFixture.h"
#include "support/MediaFixtures.h"
#include "support/MediaReadback.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::GenerationTest;
using testing::MediaFixtures;
using testing::failureText;
using testing::startJob;

std::string voiceFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Shared by the request test, which expects the id "v-77" in the body, and by the equality test,
// which changes the date alone.
const CustomVoice cloned{"v-77", "My voice", "minimax", Date{800'000'000}};

TEST_F(GenerationTest, ASystemVoiceSpeaksWithoutKeyOrAccount) {
    // No key has been set, so there is no route to a service; the system voice has to work
    // regardless.
    ASSERT_EQ(center->chooseRoute(), GenerationRoute{GenerationRoute::None{}});
    const auto result = finish(startJob(center->generateVoice(
        "hello there, this is a test", VoiceChoice::system("gmw/en-US", "English (America)"))));
    ASSERT_FALSE(result.failed()) << failureText(result);
    const Asset& voice = std::get<1>(result.outcome);
    EXPECT_EQ(voice.name, "Voice \xC2\xB7 Hello there, this is a test");
    EXPECT_EQ(voice.kind, AssetKind::audio);
    EXPECT_EQ(voice.origin, AssetOrigin::voice("English (America)", "hello there, this is a test"));
    EXPECT_TRUE(voice.tags.empty());
    EXPECT_TRUE(library->pending().empty());
    EXPECT_EQ(center->activeCount(), 0);
    EXPECT_TRUE(fal.requests().empty());
    const auto readback = testing::readMedia(*MediaLibrary::makeAssetURL(voice));
    ASSERT_TRUE(readback.opened);
    ASSERT_NE(readback.first(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_GT(readback.duration, 0.5);

    // No audio at all is a failed synthesis.
    const auto silent =
        finish(startJob(center->generateVoice("", VoiceChoice::system("gmw/en-US", "English"))));
    EXPECT_EQ(failureText(silent), "Speech synthesis failed");
    // The one asset is from the first job; the failed synthesis added nothing to the library.
    EXPECT_EQ(library->assets().size(), 1u);
}

TEST_F(GenerationTest, ModelVoicesSendTheirRequestsAndSaveMP3) {
    useKey();
    fal.setStatusNames({"COMPLETED"});
    fal.serve("voice.mp3", voiceFileBytes(MediaFixtures::get("tone.mp3")), "audio/mpeg");
    // One byte that is no sound. If a job took the second address, the count at the end would show
    // it.
    fal.serve("second.mp3", "x", "audio/mpeg");
    fal.setResultJSON({{"audio", {{"url", fal.fileURL("voice.mp3")}}},
                       {"more", {{"url", fal.fileURL("second.mp3")}}}});
    // A case holds the input, the exact request expected, the price, the label of the pending card
    // and the voice name kept in the origin.
    struct Case {
        std::string text;
        VoiceChoice voice;
        std::string path;
        json body;
        double usd;
        std::string card, originVoice;
    };
    // The price is 0.1 per 1000 characters: the 11 of "Hello there" give 0.0011, and an empty text
    // is charged as one, 0.0001. The third text is six bytes and four code points but three
    // clusters, so it costs 0.0003.
    const Case cases[] = {
        {"Hello there", VoiceChoice::eleven("Rachel"), "fal-ai/elevenlabs/tts/eleven-v3",
         {{"text", "Hello there"}, {"voice", "Rachel"}, {"stability", 0.5}}, 0.0011,
         "ElevenLabs \xC2\xB7 Rachel", "Rachel"},
        {"", VoiceChoice::eleven("Rachel"), "fal-ai/elevenlabs/tts/eleven-v3",
         {{"text", ""}, {"voice", "Rachel"}, {"stability", 0.5}}, 0.0001,
         "ElevenLabs \xC2\xB7 Rachel", "Rachel"},
        // Grapheme clusters: "é" written decomposed counts once.
        {"e\xCC\x81t\xC3\xA9", VoiceChoice::custom(cloned), "fal-ai/minimax/speech-02-hd",
         {{"text", "e\xCC\x81t\xC3\xA9"},
          {"voice_setting", {{"voice_id", "v-77"}, {"speed", 1}, {"vol", 1}, {"pitch", 0}}},
          {"output_format", "url"}},
         0.0003, "Cloned voice \xC2\xB7 My voice", "My voice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        auto job = startJob(center->generateVoice(c.text, c.voice));
        // Exactly one card here also shows that the card of the case before has been removed.
        ASSERT_EQ(library->pending().size(), 1u);
        EXPECT_EQ(library->pending()[0].model, c.card);
        EXPECT_EQ(library->pending()[0].kind, AssetKind::audio);
        // Read once the job has started, so the difference below covers what is booked while it is
        // being finished.
        const double before = settings->spentUSD();
        const auto result = finish(job);
        ASSERT_FALSE(result.failed()) << failureText(result);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(body, c.body);
        // Whole numbers stay whole in the request.
        if (body.contains("voice_setting")) {
            // The comparison above can't tell, because nlohmann::json treats 1 and 1.0 as equal;
            // the stored number type has to be asked for.
            EXPECT_TRUE(body["voice_setting"]["speed"].is_number_integer());
        }
        EXPECT_NEAR(settings->spentUSD() - before, c.usd, 1e-12);
        const Asset& voice = std::get<1>(result.outcome);
        EXPECT_TRUE(voice.fileName.ends_with(".mp3"));
        // The origin keeps the plain voice name and the text as given, even when it is empty,
        // whereas the card's label also names the kind of voice.
        EXPECT_EQ(voice.origin, AssetOrigin::voice(c.originVoice, c.text));
        EXPECT_TRUE(voice.tags.empty());
        EXPECT_TRUE(testing::readMedia(*MediaLibrary::makeAssetURL(voice)).opened);
    }
    EXPECT_EQ(fal.count("second.mp3"), 0);

    // The price label of "Hello there" without a key.
    center->setOverrideFalKey(std::nullopt);
    // The 11 characters cost 0.0011 dollars, and without the key the label is in credits: even so
    // small a price shows as one whole credit.
    EXPECT_EQ(center->formatCost(0.1 * 11 / 1000), "1 credit");
}

// Equality covers the complete payload. Two cloned voices that differ by one second in their
// creation date are different choices, and so are two system voices with the same id and different
// names.
TEST(VoiceChoices, EqualOnlyWithTheSameCaseAndPayload) {
    CustomVoice later = cloned;
    later.createdAt = Date{800'000'001};
    const VoiceChoice a = VoiceChoice::custom(cloned), b = VoiceChoice::custom(later);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, VoiceChoice::custom(cloned));
    EXPECT_NE(VoiceChoice::system("x", "X"), VoiceChoice::system("x", "Y"));
    // Both carry the text "x", so the kind of voice alone sets them apart.
    EXPECT_NE(VoiceChoice::eleven("x"), VoiceChoice::system("x", ""));
    // Four values go in and three stay, because the second copy of the cloned voice equals a. This
    // also needs equal choices to have equal hashes.
    const std::unordered_set<VoiceChoice> set{a, b, VoiceChoice::custom(cloned), VoiceChoice::eleven("x")};
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace pelmora

// Music and sound-effect jobs against the queue stand-in: requests, prices by length, names,
// the extension a result's address gives, and the sound saved where libavformat reads it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture supplies a key, a queue that reports completion from the first status on, and a few
// served sounds. A test picks the result with returnFile, starts a job, and lets finish carry it
// to its outcome.
class SoundJobTest : public GenerationTest {
protected:
    void SetUp() override {
        GenerationTest::SetUp();
        useKey();
        fal.setStatusNames({"COMPLETED"});
        const std::string mp3 = fileBytes(MediaFixtures::get("tone.mp3"));
        // The stand-in matches the decoded path: "a%2Fb.mp3%2F.." is served as "a/b.mp3/..".
        for (const char* name : {"out.mp3", "out", "a/b.mp3/..", "OUT.FLAC"})
            fal.serve(name, mp3, "audio/mpeg");
        fal.serve("tone.wav", fileBytes(MediaFixtures::get("tone.wav")), "audio/wav");
    }
    // The result holds two addresses. nlohmann::json sorts object keys, so "audio" comes before
    // "zz" and a job that takes the first address downloads the named file. "out" is served too,
    // so a wrong choice would not fail the download; the request count in the music test is what
    // reveals it.
    void returnFile(const std::string& name) {
        fal.setResultJSON({{"audio", {{"url", fal.fileURL(name)}}}, {"zz", {{"url", fal.fileURL("out")}}}});
    }
};

TEST_F(SoundJobTest, MusicIsPricedByLengthAndNamedFromItsDescription) {
    returnFile("out.mp3");
    // The table fits 0.02 for each full 30 seconds, with one such step as the least: 10 and 59
    // seconds cost 0.02, 60 seconds make two steps, 0.04, and 90 make three, 0.06.
    const std::pair<int, double> prices[] = {{10, 0.02}, {30, 0.02}, {45, 0.02}, {59, 0.02},
                                             {60, 0.04}, {90, 0.06}};
    for (const auto& [seconds, usd] : prices) {
        SCOPED_TRACE(seconds);
        const auto [result, spent] = runPriced(
            center->generateMusic("calm piano loop for a travel vlog intro", seconds));
        ASSERT_FALSE(result.failed()) << failureText(result);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, "fal-ai/ace-step");
        // The whole object is compared, so an extra field fails the test just as a missing one
        // does.
        EXPECT_EQ(body, (json{{"tags", "calm piano loop for a travel vlog intro"},
                              {"lyrics", "[inst]"},
                              {"duration", seconds}}));
        EXPECT_NEAR(spent, usd, 1e-12);
        const Asset& music = std::get<1>(result.outcome);
        // The name takes the first six of the eight words and capitalises the first letter, while
        // the origin below keeps the full description.
        EXPECT_EQ(music.name, "Music \xC2\xB7 Calm piano loop for a travel");
        EXPECT_EQ(music.origin, AssetOrigin::generated("ACE-Step", "calm piano loop for a travel vlog intro"));
        EXPECT_TRUE(music.tags.empty());
    }
    EXPECT_EQ(fal.count("/files/out") , static_cast<int>(std::size(prices)));  // the first URL only
    // An empty description is no error: it is sent as empty tags, and the name falls back to a
    // fixed wording.
    const auto empty = finish(startJob(center->generateMusic("", 30)));
    ASSERT_FALSE(empty.failed()) << failureText(empty);
    EXPECT_EQ(std::get<1>(empty.outcome).name, "Music \xC2\xB7 AI creation");
    EXPECT_EQ(lastSubmission().second["tags"], "");
}

TEST_F(SoundJobTest, MusicTakesASafeExtensionFromTheResultAddress) {
    // All four names serve the same MP3 bytes, so the address alone decides the extension.
    // "OUT.FLAC" is lowered to "flac"; a name without a usable extension becomes "wav".
    const std::pair<std::string, std::string> cases[] = {
        {"out.mp3", "mp3"}, {"out", "wav"}, {"a%2Fb.mp3%2F..", "wav"}, {"OUT.FLAC", "flac"}};
    for (const auto& [file, extension] : cases) {
        SCOPED_TRACE(file);
        returnFile(file);
        const auto result = finish(startJob(center->generateMusic("drums", 30)));
        ASSERT_FALSE(result.failed()) << failureText(result);
        const Asset& music = std::get<1>(result.outcome);
        EXPECT_TRUE(music.fileName.ends_with("." + extension)) << music.fileName;
        const auto readback = testing::readMedia(*MediaLibrary::makeAssetURL(music));
        // The file must open even where its extension doesn't match its MP3 content, since
        // libavformat can recognise a format from the bytes.
        EXPECT_TRUE(readback.opened);
        EXPECT_NE(readback.first(AVMEDIA_TYPE_AUDIO), nullptr);
        EXPECT_GT(music.duration, 0.9);
    }
    // These addresses need no download. The dot in the query "sig=a.b" is ignored, and of "tar.gz"
    // the last part counts. An overlong, empty or non-ASCII ending, a leading dot, an address
    // without a path and a data address all fall back to "wav".
    const std::pair<const char*, const char*> addresses[] = {
        {"https://cdn.test/x/out.mp3?sig=a.b", "mp3"},
        {"https://cdn.test/x/out.tar.gz", "gz"},
        {"https://cdn.test/x/out.toolong", "wav"},
        {"https://cdn.test/x/.hidden", "wav"},
        {"https://cdn.test/x/out.", "wav"},
        {"https://cdn.test/x/out.m\xC3\xA9", "wav"},
        {"https://cdn.test/x/out.%2E%2E", "wav"},
        {"https://cdn.test", "wav"},
        {"data:audio/mpeg;base64,AAAA", "wav"},
    };
    for (const auto& [url, extension] : addresses)
        EXPECT_EQ(GenerationCenter::musicExtension(url), extension) << url;
}

TEST_F(SoundJobTest, SoundEffectsAreAlwaysMP3) {
    returnFile("tone.wav");
    auto job = startJob(center->generateSoundEffect("calm piano loop for a travel vlog intro"));
    // The pending entry must exist as soon as the job has started, before finish lets it run to
    // its end.
    ASSERT_EQ(library->pending().size(), 1u);
    EXPECT_EQ(library->pending()[0].model, "AI sound effect");
    // Read after the start, so the 0.02 must be booked while the job is being finished.
    const double before = settings->spentUSD();
    const auto result = finish(job);
    ASSERT_FALSE(result.failed()) << failureText(result);
    EXPECT_NEAR(settings->spentUSD() - before, 0.02, 1e-12);
    const auto [path, body] = lastSubmission();
    EXPECT_EQ(path, "fal-ai/elevenlabs/sound-effects/v2");
    EXPECT_EQ(body, (json{{"text", "calm piano loop for a travel vlog intro"}}));
    const Asset& sound = std::get<1>(result.outcome);
    EXPECT_EQ(sound.name, "Sound \xC2\xB7 Calm piano loop for a travel");
    EXPECT_EQ(sound.origin,
              AssetOrigin::generated("ElevenLabs sound effects", "calm piano loop for a travel vlog intro"));
    // The served file is "tone.wav", yet the saved name ends in ".mp3": unlike music, sound
    // effects don't take the extension from the address.
    EXPECT_TRUE(sound.fileName.ends_with(".mp3"));

    fal.setResultJSON(json::object());
    EXPECT_EQ(failureText(finish(startJob(center->generateSoundEffect("pop")))), "No sound came back");
    // One entry means that the successful job's card is gone and the failed job's card stays,
    // marked as failed.
    ASSERT_EQ(library->pending().size(), 1u);
    EXPECT_TRUE(library->pending()[0].failed);
}

}  // namespace
}  // namespace pelmora

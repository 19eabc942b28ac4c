// Video clip jobs against the queue stand-in: the request each row gets and its price, the one
// clip kept and saved where libavformat reads it; a clip through the cloud route.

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

// Binary mode keeps the bytes as they are on every platform. A file that can't be opened gives an
// empty string, not an error.
std::string clipFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Prepares a finished job with two files in its result, so a test only has to choose the model and
// the route.
class ClipJobTest : public GenerationTest {
protected:
    void SetUp() override {
        GenerationTest::SetUp();
        // The only status served, so a job is already complete when it is first asked about.
        fal.setStatusNames({"COMPLETED"});
        fal.serve("clip.mp4", clipFileBytes(MediaFixtures::get("landscape.mp4")), "video/mp4");
        fal.serve("other.mp4", "not a clip", "video/mp4");
        // The second file isn't a clip. A job that picked it up would be noticed by its download
        // or by an asset that can't be opened.
        fal.setResultJSON({{"video", {{"url", fal.fileURL("clip.mp4")}}},
                           {"zextra", {{"url", fal.fileURL("other.mp4")}}}});
    }
};

TEST_F(ClipJobTest, EachRowGetsItsPathMembersAndPrice) {
    useKey();
    const std::string start = "start picture";
    const std::string startURL = GenerationCenter::pngDataURL(start);
    struct Case {
        std::string id;
        int seconds;
        std::string aspect;
        std::optional<std::string> resolution;
        bool withStart, withAudio;
        std::string path;
        json body;
        double usd;
    };
    // What differs by model: veo writes the duration as "8s", the others as "8"; kling-2.5 sends
    // no generate_audio even when sound is asked for; kling-3 calls the picture start_image_url
    // and drops the aspect ratio, while seedance calls it image_url and keeps it. For kling-3 and
    // seedance a start picture also changes the path to image-to-video. Sound doubles the price of
    // veo-3.1, 8 seconds at 0.40 giving 3.2 and at 0.20 giving 1.6, while both seedance rows cost
    // 0.416.
    const Case cases[] = {
        {"veo-3.1-fast", 8, "9:16", std::nullopt, false, true, "fal-ai/veo3.1/fast",
         {{"prompt", "waves"}, {"duration", "8s"}, {"aspect_ratio", "9:16"}, {"generate_audio", true}},
         1.2},
        {"kling-2.5", 5, "16:9", "1080p", false, true, "fal-ai/kling-video/v2.5-turbo/pro/text-to-video",
         {{"prompt", "waves"}, {"duration", "5"}, {"aspect_ratio", "16:9"}, {"resolution", "1080p"}},
         0.35},
        {"kling-3", 10, "9:16", std::nullopt, true, false, "fal-ai/kling-video/v3/standard/image-to-video",
         {{"prompt", "waves"}, {"duration", "10"}, {"start_image_url", startURL}, {"generate_audio", false}},
         0.84},
        {"seedance-1.5", 8, "1:1", "720p", true, false,
         "fal-ai/bytedance/seedance/v1.5/pro/image-to-video",
         {{"prompt", "waves"}, {"duration", "8"}, {"image_url", startURL}, {"aspect_ratio", "1:1"},
          {"generate_audio", false}},
         0.416},
        {"seedance-1.5", 8, "1:1", std::nullopt, false, true,
         "fal-ai/bytedance/seedance/v1.5/pro/text-to-video",
         {{"prompt", "waves"}, {"duration", "8"}, {"aspect_ratio", "1:1"}, {"generate_audio", true}},
         0.416},
        {"veo-3.1", 8, "16:9", "720p", false, true, "fal-ai/veo3.1",
         {{"prompt", "waves"}, {"duration", "8s"}, {"aspect_ratio", "16:9"}, {"resolution", "720p"},
          {"generate_audio", true}},
         3.2},
        {"veo-3.1", 8, "16:9", std::nullopt, false, false, "fal-ai/veo3.1",
         {{"prompt", "waves"}, {"duration", "8s"}, {"aspect_ratio", "16:9"}, {"generate_audio", false}},
         1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto [result, usd] = runPriced(center->generateVideo(
            "waves", *AIModel::find(c.id), c.seconds, c.aspect, c.resolution,
            c.withStart ? std::optional(start) : std::nullopt, c.withAudio));
        ASSERT_FALSE(result.failed()) << failureText(result);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(body, c.body);
        // Prices are products of doubles such as 8 times 0.052, so a tiny difference is allowed.
        EXPECT_NEAR(usd, c.usd, 1e-12);
    }
}

TEST_F(ClipJobTest, SavesTheFirstClipOnly) {
    useKey();
    const auto result = finish(startJob(center->generateVideo(
        "slow waves at dawn", *AIModel::find("kling-2.5"), 5, "9:16", std::nullopt, std::nullopt, false)));
    ASSERT_FALSE(result.failed()) << failureText(result);
    const Asset& clip = std::get<1>(result.outcome);
    // The name is the prompt with its first letter raised. The tags are its words in alphabetical
    // order without "at".
    EXPECT_EQ(clip.name, "Slow waves at dawn");
    EXPECT_EQ(clip.kind, AssetKind::video);
    EXPECT_EQ(clip.tags, (std::vector<std::string>{"dawn", "slow", "waves"}));
    EXPECT_EQ(clip.origin, AssetOrigin::generated("Kling 2.5 Turbo", "slow waves at dawn"));
    EXPECT_EQ(library->assets().size(), 1u);
    // The second file must not even be fetched, which a check of the library alone wouldn't show.
    EXPECT_EQ(fal.count("other.mp4"), 0);
    // Reads the saved file back from disk; the width shows that it holds a real video stream.
    const auto readback = testing::readMedia(*MediaLibrary::makeAssetURL(clip));
    ASSERT_TRUE(readback.opened);
    ASSERT_NE(readback.first(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_EQ(readback.first(AVMEDIA_TYPE_VIDEO)->width, 64);
    EXPECT_TRUE(clip.fileName.ends_with(".mp4"));

    // A result whose "video" has no url fails the job. The entry stays in the pending list with
    // the reason as its status, and it is the only one there because the successful job above left
    // none.
    fal.setResultJSON({{"video", json::object()}});
    const auto none = finish(startJob(center->generateVideo(
        "waves", *AIModel::find("kling-2.5"), 5, "9:16", std::nullopt, std::nullopt, false)));
    EXPECT_EQ(failureText(none), "No video came back");
    ASSERT_EQ(library->pending().size(), 1u);
    EXPECT_EQ(library->pending()[0].status, "No video came back");
}

TEST_F(ClipJobTest, RunsThroughTheCloudRoute) {
    // This route needs a signed-in account, whose session is kept in the keyring.
    PELMORA_REQUIRE_TEST_KEYRING();
    testing::CloudTestServer& server = signIn();
    server.setJobAnswer({200, R"({"job":{"id":"j1","status":"queued"}})"});
    server.setJobStatuses(
        {{200, json{{"job", {{"status", "succeeded"},
                             {"output", {{"video", {{"url", fal.fileURL("clip.mp4")}}}}}}}}
                   .dump()}});
    const auto result = finish(startJob(center->generateVideo(
        "waves", *AIModel::find("seedance-1.5"), 4, "9:16", std::nullopt, std::nullopt, true)), 1.5);
    ASSERT_FALSE(result.failed()) << failureText(result);
    EXPECT_TRUE(fal.submissions().empty());
    json created;
    // Polls share the start of this path, so both the method and the exact path are needed to pick
    // out the creation. If there were none, `created` would stay null and the checks below would
    // fail.
    for (const auto& r : server.requests())
        if (r.method == "POST" && r.path == "/api/v1/studio/jobs") created = json::parse(r.body);
    EXPECT_EQ(created["endpoint"], "fal-ai/bytedance/seedance/v1.5/pro/text-to-video");
    EXPECT_EQ(created["input"]["duration"], "4");
    EXPECT_TRUE(testing::readMedia(*MediaLibrary::makeAssetURL(std::get<1>(result.outcome))).opened);
}

}  // namespace
}  // namespace pelmora

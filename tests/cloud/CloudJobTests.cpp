/*
 * Follows jobs along the cloud route of GenerationCenter: references are uploaded, the job is
 * created with a POST, and GETs ask for its status until it ends. The fixture signs in during
 * SetUp. A test first sets the answers the cloud will give, then starts a job and lets `finish` or
 * `settle` carry it forward, and at the end compares the requests received, the progress reported
 * and the outcome.
 */
#include "cloud/GenerationCenter.h"

#include <gtest/gtest.h>

#include <random>

#include <QBuffer>
#include <QImage>

#include "cloud/GenerationFixture.h"
#include "platform/net/Base64.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::CloudTestServer;
using testing::failureText;
using testing::GenerationTest;
using testing::Reports;
using testing::startJob;
using Answer = CloudTestServer::Answer;

// Every upload in these tests comes back with this address, so it can't tell two uploads apart;
// their names and contents in cloud->uploads() do.
constexpr const char* uploaded = "https://cdn.test/a.png";

// A PNG of noise, so large that it doesn't compress: `side` x `side` opaque pixels.
std::string noisePng(int side) {
    // Random 24-bit colours leave PNG nothing to squeeze: 1300 x 1300 pixels at 3 bytes are about
    // 5.07 million bytes, and the file is about as large. The fixed seed gives the same picture on
    // every run.
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        // Format_RGB32 expects the top byte to be 0xFF, so the random bits fill only the lower 24.
        for (int x = 0; x < side; ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png", 100);
    return bytes.toStdString();
}

class CloudJobTest : public GenerationTest {
protected:
    void SetUp() override {
        GenerationTest::SetUp();
        // GTEST_SKIP returns from SetUp, so signIn() isn't reached without a keyring.
        if (!testing::hasTestKeyring()) GTEST_SKIP() << "needs the throwaway keyring";
        signIn();
    }
    testing::Running<Json> start(json input, std::string endpoint = "fal-ai/nano-banana-2") {
        return startJob(center->run(std::move(endpoint), std::move(input), reports.reporter(), 0.5));
    }
    // The job requests the cloud received (creation first).
    std::vector<CloudTestServer::Received> jobRequests() {
        std::vector<CloudTestServer::Received> out;
        // The prefix matches the creation and the polls alike, and leaves out uploads and wallet
        // reads.
        for (auto& r : cloud->requests())
            if (r.path.starts_with("/api/v1/studio/jobs")) out.push_back(r);
        return out;
    }
    // Looks at the first job request of the test, so it suits tests that start one job. It is null
    // if no job was created.
    json createdInput() {
        const auto requests = jobRequests();
        return requests.empty() ? json() : json::parse(requests[0].body)["input"];
    }

    Reports reports;
};

TEST_F(CloudJobTest, AJobWithoutReferencesIsCreatedPolledAndReturned) {
    // The status may stand inside "job" or at the top level; one answer of each kind is given
    // here.
    cloud->setJobStatuses(
        {{200, R"({"job":{"status":"running"}})"},
         {200, R"({"status":"succeeded","output":{"images":[{"url":"https://cdn/x.png"}]}})"}});
    // Taken before the job starts, so that the growth awaited at the end can be put down to it.
    const std::size_t wallets = cloud->walletAuthorizations().size();
    const auto job = start({{"prompt", "a cat"}, {"num_images", 2}});
    EXPECT_EQ(center->activeCount(), 1);
    const auto result = finish(job, 1.5);
    ASSERT_FALSE(result.failed()) << failureText(result);
    EXPECT_EQ(std::get<1>(result.outcome), (json{{"images", {{{"url", "https://cdn/x.png"}}}}}));
    EXPECT_EQ(center->activeCount(), 0);
    EXPECT_DOUBLE_EQ(settings->spentUSD(), 0);  // credits, not dollars

    const auto requests = jobRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(json::parse(requests[0].body),
              (json{{"endpoint", "fal-ai/nano-banana-2"},
                    {"input", {{"prompt", "a cat"}, {"num_images", 2}}}}));
    EXPECT_TRUE(Uuid::parse(requests[0].idempotencyKey));
    EXPECT_EQ(requests[0].idempotencyKey.size(), 36u);
    // Parsing and writing the key again must give the same 36 characters, so it has to be sent in
    // the standard form.
    EXPECT_EQ(requests[0].idempotencyKey, Uuid::parse(requests[0].idempotencyKey)->toString());
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].path, "/api/v1/studio/jobs/job-1");
        EXPECT_EQ(requests[i].idempotencyKey, "");
    }
    EXPECT_TRUE(cloud->uploads().empty());
    const auto reported = *reports;
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0], std::make_pair(std::string("Uploading references\xE2\x80\xA6"), 0.02));
    EXPECT_EQ(reported[1], std::make_pair(std::string("In queue\xE2\x80\xA6"), 0.05));
    EXPECT_EQ(reported[2].first, "Generating\xE2\x80\xA6");
    // The first poll comes 1.5 seconds after creation: 0.1 + 1.5 / 60 = 0.125. The second finds
    // the job done and adds no report, hence three in all.
    EXPECT_NEAR(reported[2].second, 0.1 + 1.5 / 60, 1e-9);
    // The credits are read again once the job succeeded.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return cloud->walletAuthorizations().size() > wallets; }));
}

TEST_F(CloudJobTest, DataURLsAreUploadedAndReplacedByTheirAddresses) {
    cloud->setJobStatuses({{200, R"({"job":{"status":"completed","output":{}}})"}});
    const std::string png = "\x89PNG fake";
    // Replaced are data URLs that are a member's own value or sit in a list of strings. A list
    // with a number in it, a nested object and the plain word "data" pass unchanged. It is the
    // place that spares "data:,", since the next test uploads that same string.
    const auto result = finish(
        start({{"image_urls", {"https://x.test/a.png", "data:image/png;base64," + encodeBase64(png)}},
               {"image_url", "data:image/jpeg;base64," + encodeBase64("jpeg")},
               {"mixed", {1, "data:,"}},
               {"nested", {{"url", "data:,"}}},
               {"prompt", "data"}}),
        1.5);
    ASSERT_FALSE(result.failed()) << failureText(result);
    EXPECT_EQ(createdInput(), (json{{"image_urls", {"https://x.test/a.png", uploaded}},
                                    {"image_url", uploaded},
                                    {"mixed", {1, "data:,"}},
                                    {"nested", {{"url", "data:,"}}},
                                    {"prompt", "data"}}));
    const auto uploads = cloud->uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // Members in their order: "image_url" before "image_urls".
    EXPECT_EQ(uploads[0].fileName, "ref.jpg");
    EXPECT_EQ(uploads[0].fileType, "image/jpeg");
    EXPECT_EQ(uploads[0].fileContent, "jpeg");
    EXPECT_EQ(uploads[1].fileName, "ref.png");
    EXPECT_EQ(uploads[1].fileContent, png);
}

TEST_F(CloudJobTest, UploadNamesFollowTheMediaType) {
    const std::string sound(5'000'000, '\x5a');
    const std::string noise = noisePng(1300);
    // Without this check a smaller picture would go out as it is, and the last case would no
    // longer reach the conversion to JPEG.
    ASSERT_GT(noise.size(), GenerationCenter::largestReference);
    struct Case {
        std::string dataURL, name, type;
    };
    // Without a media type the upload counts as a PNG. Parameters are dropped, so
    // "audio/mp4;codecs=aac" becomes audio/mp4. The sound goes out byte for byte, while the
    // picture above the limit is turned into a JPEG and renamed to match.
    const Case cases[] = {
        {"data:,", "ref.png", "image/png"},
        {"data:;base64,AAAA", "ref.m4a", "base64"},
        {"data:audio/wav;base64,AAAA", "ref.wav", "audio/wav"},
        {"data:audio/mp4;codecs=aac;base64,AAAA", "ref.m4a", "audio/mp4"},
        {"data:audio/mpeg;base64," + encodeBase64(sound), "ref.mp3", "audio/mpeg"},
        {"data:image/png;base64," + encodeBase64(noise), "ref.jpg", "image/jpeg"},
    };
    for (const Case& c : cases) {
        const auto r = finish(startJob(center->uploadReference(c.dataURL)));
        EXPECT_EQ(std::get<1>(r.outcome), uploaded) << c.name;
    }
    const auto uploads = cloud->uploads();
    ASSERT_EQ(uploads.size(), std::size(cases));
    // Each upload was finished before the next began, so the received order is the order of the
    // cases.
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_EQ(uploads[i].fileName, cases[i].name) << i;
        EXPECT_EQ(uploads[i].fileType, cases[i].type) << i;
    }
    EXPECT_EQ(uploads[4].fileContent, sound);
    const std::string& jpeg = uploads[5].fileContent;
    EXPECT_LE(jpeg.size(), GenerationCenter::largestReference);
    const QImage decoded = QImage::fromData(QByteArray::fromStdString(jpeg), "jpeg");
    // The picture gets under the limit by its encoding alone; its width and height stay the same.
    EXPECT_EQ(decoded.size(), QSize(1300, 1300));

    // The first has no comma and so no data part, the second isn't valid base64. Both fail before
    // anything is uploaded or created, as the counts below show.
    for (const char* bad : {"data:image/png;base64", "data:image/png;base64,@@@@"}) {
        const auto r = finish(start({{"image_url", bad}}));
        EXPECT_EQ(failureText(r), "Unreadable file") << bad;
    }
    EXPECT_EQ(cloud->uploads().size(), std::size(cases));
    EXPECT_TRUE(jobRequests().empty());
}

TEST_F(CloudJobTest, JobIdsFromEitherPlaceElseTheAnswerIsUnexpected) {
    cloud->setJobStatuses({{200, R"({"job":{"status":"succeeded"}})"}});
    // The job has no id of its own here, so the one at the top level is used. When both are there,
    // as in the next answer, the id inside "job" wins.
    cloud->setJobAnswer({200, R"({"id":"top-7","job":{"status":"queued"}})"});
    const auto top = finish(start(json::object()), 1.5);
    ASSERT_FALSE(top.failed()) << failureText(top);
    EXPECT_EQ(std::get<1>(top.outcome), json::object());  // no output: an empty one
    EXPECT_EQ(jobRequests().back().path, "/api/v1/studio/jobs/top-7");

    cloud->setJobAnswer({200, R"({"job":{"id":"in-job"},"id":"top"})"});
    EXPECT_FALSE(finish(start(json::object()), 1.5).failed());
    EXPECT_EQ(jobRequests().back().path, "/api/v1/studio/jobs/in-job");

    // With no id in either place there is nothing to poll, so the job fails at once.
    cloud->setJobAnswer({200, R"({"job":{"status":"queued"}})"});
    EXPECT_EQ(failureText(finish(start(json::object()), 1.5)), "Unexpected server response");
    cloud->setJobAnswer({402, R"({"error":{"message":"Top up first."}})"});
    EXPECT_EQ(failureText(finish(start(json::object()), 1.5)), "Not enough credits. Top up first.");
    EXPECT_EQ(center->activeCount(), 0);
}

TEST_F(CloudJobTest, PollingGoesOnUntilTheJobEnds) {
    // A missing status keeps polling; the fraction follows the time since creation.
    cloud->setJobStatuses({{200, R"({"job":{}})"},
                           {200, R"({"job":{"status":7}})"},
                           {200, R"({"job":{"status":"refunded"}})"}});
    const auto job = start(json::object());
    // Lets the creation finish before the clock moves, so that the 30 seconds count from it.
    ASSERT_TRUE(settle(job));
    clock.advanceSeconds(30);
    ASSERT_TRUE(settle(job));
    clock.advanceSeconds(18);
    const auto refunded = finish(job, 1.5);
    EXPECT_EQ(failureText(refunded), "Generation failed (credits refunded).");
    const auto reported = *reports;
    ASSERT_EQ(reported.size(), 4u);
    // 30 seconds give 0.1 + 30 / 60 = 0.6, and 48 give 0.1 + 48 / 60 = 0.9. The final "refunded"
    // adds no report.
    EXPECT_NEAR(reported[2].second, 0.6, 1e-9);
    EXPECT_NEAR(reported[3].second, 0.9, 1e-9);

    // The job's own error text is shown when it has one; otherwise the text about refunded credits
    // stands in, as for "canceled".
    const std::pair<const char*, const char*> endings[] = {
        {R"({"job":{"status":"failed","error":"The model timed out."}})", "The model timed out."},
        {R"({"status":"canceled"})", "Generation failed (credits refunded)."},
        {R"({"job":{"status":"refunded","error":"Refunded: unsafe prompt."}})",
         "Refunded: unsafe prompt."},
    };
    for (const auto& [answer, text] : endings) {
        cloud->setJobStatuses({{200, answer}});
        EXPECT_EQ(failureText(finish(start(json::object()), 1.5)), text);
    }
    // A failed poll ends the job too. Its error is a plain string here, not an object with a
    // message, and is still shown.
    cloud->setJobStatuses({{500, R"({"error":"Database down"})"}});
    EXPECT_EQ(failureText(finish(start(json::object()), 1.5)), "Database down");
    EXPECT_EQ(center->activeCount(), 0);
}

}  // namespace
}  // namespace pelmora

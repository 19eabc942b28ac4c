/*
 * Drives the queue client through whole jobs against a local server and a clock that moves only
 * when a test advances it. A job submits its input, polls a status address with growing pauses,
 * then fetches the result, reporting progress along the way. Tests let a job settle into its pause
 * before they move the clock, and use finish() to carry it to its end. The last group calls the
 * static helpers directly: the choice of endpoint, the texts for refused answers and the gathering
 * of file addresses.
 */
#include "cloud/FalClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/GenerationFixture.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::FalTestServer;
using testing::GenerationTest;
using testing::Reports;
using FalAnswer = FalTestServer::Answer;

// The three UTF-8 bytes of the single character U+2026, not three dots.
constexpr const char* ellipsis = "\xE2\x80\xA6";

// Holds what one job needs beyond the base fixture. The token and the reports are shared by all
// jobs a test starts, so reports pile up across calls to start().
class FalClientTest : public GenerationTest {
protected:
    testing::Running<Json> start(std::string model = "fal-ai/test-model",
                                 json input = {{"prompt", "a cat"}}) {
        // Replaces the previous client, destroying it. A running job still uses its client, so a
        // test must see one job end before it starts the next.
        client.emplace("k-123", http, clock, cancel);
        return testing::startJob(client->run(std::move(model), std::move(input), reports.reporter()));
    }
    int statusRequests() { return fal.count("/status"); }

    CancelToken cancel = makeCancelToken();
    std::optional<FalClient> client;
    Reports reports;
};

TEST_F(FalClientTest, SubmitsPollsWithGrowingPausesAndFetchesTheResult) {
    fal.setStatuses(std::vector<FalAnswer>(10, {200, R"({"status":"IN_PROGRESS"})"}));
    fal.setResultJSON({{"images", {{{"url", "https://cdn/a.png"}}}}});
    const auto job = start("fal-ai/nano-banana-2", {{"prompt", "a cat"}, {"num_images", 1}});
    // Each pause is 1.25 times the one before, starting at 0.8 s and capped at 4 s: 3.814697265625
    // × 1.25 would be about 4.77, so 4 is used from then on.
    const double pauses[] = {0.8,          1,           1.25,           1.5625,
                             1.953125,     2.44140625,  3.0517578125,   3.814697265625,
                             4,            4};
    for (const double pause : pauses) {
        // The job has to be waiting on the clock before the clock moves; time advanced earlier
        // would not count towards this pause.
        ASSERT_TRUE(settle(job));
        const int before = statusRequests();
        // Stops one millisecond short and checks that the timer is still pending, then adds the
        // last millisecond and expects exactly one more status request. Together the two steps pin
        // the pause to its exact length.
        clock.advanceSeconds(pause - 0.001);
        EXPECT_EQ(clock.countPending(), 1u) << pause;
        clock.advanceSeconds(0.001);
        ASSERT_TRUE(settle(job));
        EXPECT_EQ(statusRequests(), before + 1) << pause;
    }
    fal.setStatusNames({"COMPLETED"});
    const auto result = finish(job);
    ASSERT_FALSE(result.failed()) << testing::failureText(result);
    EXPECT_EQ(std::get<1>(result.outcome)["images"][0]["url"], "https://cdn/a.png");

    const auto received = fal.requests();
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/fal-ai/nano-banana-2");
    EXPECT_EQ(received[0].header("Authorization"), "Key k-123");
    EXPECT_EQ(received[0].header("Content-Type"), "application/json");
    // The members come out sorted by name, because nlohmann's json keeps objects ordered by key.
    // "num_images" therefore comes first although the test wrote "prompt" first.
    EXPECT_EQ(received[0].body, R"({"num_images":1,"prompt":"a cat"})");
    for (std::size_t i = 1; i < received.size(); ++i) {
        EXPECT_EQ(received[i].method, "GET");
        EXPECT_EQ(received[i].header("Authorization"), "Key k-123");
        // A GET has no body, so it must not announce a type for one.
        EXPECT_EQ(received[i].header("Content-Type"), "");
    }
    // The result is fetched once, after the last status, from the same address without "/status".
    EXPECT_EQ(received.back().path, "/requests/r1");
    const auto reported = *reports;
    EXPECT_EQ(reported.front(), std::make_pair(std::string("In queue") + ellipsis, 0.05));
    EXPECT_EQ(reported.back(), std::make_pair(std::string("Downloading") + ellipsis, 0.95));
}

TEST_F(FalClientTest, ReportsQueuePositionsAndGenerationTime) {
    // A position of 0 and an absent position both give the plain queue text; only a positive one
    // is shown. The empty "error" in the last answer counts as no error, so the job goes on to
    // fetch its result.
    fal.setStatuses({{200, R"({"status":"IN_QUEUE","queue_position":3})"},
                     {200, R"({"status":"IN_QUEUE","queue_position":0})"},
                     {200, R"({"status":"IN_QUEUE"})"},
                     {200, R"({"status":"IN_PROGRESS"})"},
                     {200, R"({"status":"IN_PROGRESS"})"},
                     {200, R"({"status":"COMPLETED","error":""})"}});
    fal.setResultJSON(json::array());
    const auto job = start();
    // The first three statuses come quickly; the fourth is read 30 s after the submission, the
    // fifth at 48 s.
    for (const double step : {0.8, 1.0, 1.25}) {
        ASSERT_TRUE(settle(job));
        clock.advanceSeconds(step);
    }
    ASSERT_TRUE(settle(job));
    // 0.8 + 1.0 + 1.25 = 3.05 s have passed, so this brings the clock to exactly 30 s. The pause
    // due then is far shorter and simply ends late, which is how the fourth status comes to be
    // read at 30 s.
    clock.advanceSeconds(30 - 3.05);
    ASSERT_TRUE(settle(job));
    clock.advanceSeconds(18);
    const auto result = finish(job);
    ASSERT_FALSE(result.failed()) << testing::failureText(result);
    EXPECT_EQ(std::get<1>(result.outcome), json::object());  // a result that isn't an object
    const std::string queue = std::string("In queue") + ellipsis;
    // One report for the submission, one for each of the five unfinished statuses and one for the
    // download. Both generating values agree with 0.1 + seconds / 60: 30 s gives 0.6 and 48 s
    // gives 0.9.
    const std::vector<std::pair<std::string, double>> expected = {
        {queue, 0.05},
        {std::string("In queue (3)") + ellipsis, 0.08},
        {queue, 0.08},
        {queue, 0.08},
        {std::string("Generating") + ellipsis, 0.6},
        {std::string("Generating") + ellipsis, 0.9},
        {std::string("Downloading") + ellipsis, 0.95}};
    const auto reported = *reports;
    ASSERT_EQ(reported.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reported[i].first, expected[i].first) << i;
        // The fractions come from floating-point arithmetic on elapsed time, so they are compared
        // with a tolerance.
        EXPECT_NEAR(reported[i].second, expected[i].second, 1e-9) << i;
    }
}

TEST_F(FalClientTest, ACompletedJobWithAnErrorFailsWithoutFetching) {
    fal.setStatuses({{200, R"({"status":"COMPLETED","error":"NSFW content detected"})"}});
    const auto result = finish(start());
    EXPECT_EQ(testing::failureText(result), "NSFW content detected");
    // Status addresses contain "/requests/r1" too, so they are subtracted. What remains would be a
    // fetch of the result, and there must be none.
    EXPECT_EQ(fal.count("/requests/r1") - fal.count("/status"), 0);
}

TEST_F(FalClientTest, OnlyUnnamedStatusesRunOutOfTime) {
    // Long queues and long generations go on past 900 s.
    fal.setStatusNames({"IN_QUEUE", "IN_PROGRESS", "IN_PROGRESS", "COMPLETED"});
    const auto patient = finish(start(), 400);
    EXPECT_FALSE(patient.failed()) << testing::failureText(patient);

    // The body is not JSON, so no status can be read from it. Such an answer doesn't fail the job
    // at once; it is polled again until the time limit.
    fal.setStatuses({{200, "<html>busy</html>", "text/html"}});
    const auto job = start();
    const auto result = finish(job, 100);
    EXPECT_EQ(testing::failureText(result), FalClient::tooLongMessage);
    // The last status was read past 900 s, the one before within them.
    const int polls = fal.count("/requests/r2/status");
    EXPECT_EQ(polls, 10);
}

// A space, a line break and a control character can't stand in an address. The job fails before
// its submission, so not even one request leaves; a line break sent as it is would start a new
// header line.
TEST_F(FalClientTest, AModelPathThatMakesNoAddressSendsNothing) {
    for (const char* model : {"fal-ai/bad model", "fal-ai/x\r\nHost: evil", "a\x01"}) {
        const auto result = finish(start(model));
        EXPECT_EQ(testing::failureText(result), "Unknown model") << model;
    }
    EXPECT_TRUE(fal.requests().empty());
}

TEST_F(FalClientTest, TheKeyGoesToNoAddressOutsideTheQueue) {
    FalTestServer elsewhere;
    struct Case {
        std::string status, response;
    };
    const std::vector<Case> cases = {
        {elsewhere.url() + "/requests/x/status", fal.url() + "/requests/x"},
        {fal.url() + "/requests/x/status", elsewhere.url() + "/requests/x"},
        {"http://127.0.0.1:notaport/x", fal.url() + "/requests/x"},
        {"https://" + fal.url().substr(7) + "/requests/x/status", fal.url() + "/requests/x"},
    };
    for (const Case& c : cases) {
        fal.setSubmitAnswer(FalAnswer{
            200, json{{"request_id", "x"}, {"status_url", c.status}, {"response_url", c.response}}
                     .dump()});
        const auto result = finish(start());
        EXPECT_EQ(testing::failureText(result), FalClient::foreignAddressMessage) << c.status;
    }
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_EQ(fal.requests().size(), cases.size());  // the submissions alone
}

TEST_F(FalClientTest, AnUndecodableSubmissionFailsWithTheDecodersError) {
    fal.setSubmitAnswer(FalAnswer{200, R"({"request_id":"x","status_url":5})"});
    const auto result = finish(start());
    ASSERT_TRUE(result.failed());
    // The decoder's exception reaches the caller with its own type, not turned into an AIError.
    EXPECT_THROW(std::rethrow_exception(result.error()), JsonDecodeError);
}

TEST_F(FalClientTest, CancellingEndsThePauseAndSendsNothingMore) {
    const auto job = start();
    ASSERT_TRUE(settle(job));
    // Gets the job past its first poll, so that the cancel meets it in a later pause.
    clock.advanceSeconds(0.8);
    ASSERT_TRUE(settle(job));
    const std::size_t sent = fal.requests().size();
    cancel->cancel();
    // The clock stands still here, so only the cancel can end the pause.
    ASSERT_TRUE(testing::runEventsUntil([&] { return job->has_value(); }));
    EXPECT_EQ(testing::failureText(**job), "Cancelled");
    EXPECT_EQ(clock.countPending(), 0u);
    // Long enough for many polls had a timer survived. The events are then processed so that a
    // late request would have its chance to go out.
    clock.advanceSeconds(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(fal.requests().size(), sent);
}

TEST(FalClientQueue, TheKeyTravelsOnlyEncryptedOrOnThisMachine) {
    // An unset and an empty variable both give the default. Plain http is accepted for this
    // machine only, ftp not even there, and a closing "/" is added where it is lacking.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "https://queue.fal.run/"},
        {"", "https://queue.fal.run/"},
        {"https://queue.example.test", "https://queue.example.test/"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/"},
        {"http://localhost:8123/queue/", "http://localhost:8123/queue/"},
        {"http://queue.example.test", "https://queue.fal.run/"},
        {"ftp://127.0.0.1", "https://queue.fal.run/"},
    };
    for (const auto& [variable, endpoint] : cases) {
        testing::ScopedEnvironment fal(Endpoints::falVariable, variable);
        EXPECT_EQ(FalClient::queueEndpoint(), endpoint) << variable.value_or("(unset)");
    }
}

TEST(FalClientCheck, RefusalTexts) {
    const std::string thousand(1000, 'x');
    // 300 characters of two scalars each: the excerpt counts characters, not scalars.
    std::string accented;
    // Each round adds three bytes, "e" and a two-byte combining accent, that make one visible
    // character. An excerpt of 240 characters is therefore 720 bytes; cutting by bytes or scalars
    // would give a shorter text.
    for (int i = 0; i < 300; ++i) accented += "e\xCC\x81";
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> text;
    };
    // The order of the checks shows in the cases: 401 and 422 win over the word "balance" in the
    // body. For 400 that word decides, and its case matters, so "Balance" falls through to the
    // general text. A body that is not valid UTF-8 leaves the excerpt empty.
    const Case cases[] = {
        {200, "", std::nullopt},
        {202, "queued", std::nullopt},
        {299, "", std::nullopt},
        {401, "balance", "fal key refused. Check it in Settings \xE2\x86\x92 AI."},
        {403, "", "fal key refused. Check it in Settings \xE2\x86\x92 AI."},
        {422, "low balance", "The model refused the settings: low balance"},
        {402, "", "Not enough fal balance."},
        {400, "Your balance is empty", "Not enough fal balance."},
        {400, "Balance", "Error 400: Balance"},
        {500, thousand, "Error 500: " + thousand.substr(0, 240)},
        {500, accented, "Error 500: " + accented.substr(0, 240 * 3)},
        {500, "bad \xFF bytes", "Error 500: "},
        {302, "moved", "Error 302: moved"},
    };
    for (const Case& c : cases) {
        HttpResponse r;
        r.status = c.status;
        r.body = c.body;
        if (!c.text) {
            EXPECT_NO_THROW(FalClient::check(r)) << c.status;
            continue;
        }
        // Caught by hand so that the message can be compared. An exception of another type is not
        // caught here and fails the test.
        try {
            FalClient::check(r);
            ADD_FAILURE() << "accepted " << c.status;
        } catch (const AIError& e) {
            EXPECT_EQ(std::string(e.message()), *c.text) << c.status;
        }
    }
}

TEST(FalClientCollect, FileAddressesDepthFirstByMemberName) {
    // An object's own "url" comes before its other members, which follow by name: audio, images,
    // video. Web addresses and data addresses count; a number, ftp and an address with a space
    // don't. The object under "z" is not searched further, so "inner" never appears.
    const json result = json::parse(R"({
        "video": {"url": "https://cdn/v.mp4"},
        "url": "https://cdn/top.png",
        "images": [{"url": "https://cdn/a.png", "width": 1}, {"url": "data:image/png;base64,AA=="}],
        "x": {"url": 5},
        "y": {"url": "ftp://cdn/no"},
        "z": {"url": {"url": "https://cdn/inner"}},
        "w": {"url": "https://cdn/with space"},
        "audio": [[{"url": "http://cdn/s.mp3"}]]
    })");
    // Starts with an entry to show that addresses are appended and the caller's list is not
    // cleared.
    std::vector<std::string> urls{"kept"};
    FalClient::collectURLs(result, urls);
    EXPECT_EQ(urls, (std::vector<std::string>{"kept", "https://cdn/top.png", "http://cdn/s.mp3",
                                               "https://cdn/a.png", "data:image/png;base64,AA==",
                                               "https://cdn/v.mp4"}));
    std::vector<std::string> none;
    // A bare string has no "url" member around it, so it is not collected.
    FalClient::collectURLs(json("https://cdn/plain"), none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace pelmora

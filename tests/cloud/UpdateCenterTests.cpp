// The update check: version comparison, the feed's reading, and the check against a feed on a
// loopback server (throttle, dismissed versions, failures).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "cloud/CloudFixture.h"
#include "cloud/UpdateCenter.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"

namespace pelmora {
namespace {

// Missing parts count as zero, so "1.2" equals "1.2.0". Empty parts are skipped: "1..4." reads as
// 1.4 and beats 1.3, where a zero in the gap would make it lose. "2.0-beta" wins on its first
// part, 2 against 1. A number too large for a 64-bit integer doesn't make a version newer.
TEST(UpdateCenterVersions, ComparesDottedWholeNumbers) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    for (const Case& c : {Case{"1.10", "1.9", true}, Case{"1.2", "1.2.0", false},
                          Case{"2.0-beta", "1.9", true}, Case{"1.3b", "1.3", false},
                          Case{"1..4.", "1.3", true}, Case{"+2", "1", true}, Case{"-1", "0", false},
                          Case{"99999999999999999999999", "1", false}, Case{"1", "1", false}}) {
        EXPECT_EQ(UpdateCenter::isNewer(c.candidate, c.current), c.newer)
            << c.candidate << " against " << c.current;
    }
}

// Each body is parsed as if version 1.5 were running, so "2.0" is newer and "1.0" is not. A
// release needs a version given as a string and an address that is https after being resolved
// against the base. Its host must be the base's host or a subdomain of it.
TEST(UpdateCenterFeed, ReadsOnlyNewerHttpsReleasesOnTheCloudsHost) {
    const std::string base = "https://pelmora.example/";
    struct Case {
        const char* body;
        std::optional<std::string> url;  // none: no release
        // Cases that leave this out expect no notes. That covers notes made of white space alone,
        // which are trimmed to nothing and then dropped.
        std::optional<std::string> notes = std::nullopt;
    };
    // The host cases guard both ends of the comparison: "evilpelmora.example" ends with the right
    // letters but lacks the dot before them, and "pelmora.example.evil" merely starts with the
    // right name. "dl.pelmora.example" is a real subdomain and passes.
    const std::vector<Case> cases{
        {R"({"version": "2.0", "url": "downloads/2.0.dmg"})",
         "https://pelmora.example/downloads/2.0.dmg"},
        {R"({"version": "2.0", "url": "https://dl.pelmora.example/a", "notes": "  Faster\n "})",
         "https://dl.pelmora.example/a", "Faster"},
        {R"({"version": "2.0", "url": "https://pelmora.example/a", "notes": " \n\t "})",
         "https://pelmora.example/a"},
        {R"({"version": "2.0", "url": "http://pelmora.example/a"})", std::nullopt},
        {R"({"version": "2.0", "url": "https://evilpelmora.example/a"})", std::nullopt},
        {R"({"version": "2.0", "url": "https://pelmora.example.evil/a"})", std::nullopt},
        {R"({"version": "2.0", "url": "/other/2.0.tar.gz"})", "https://pelmora.example/other/2.0.tar.gz"},
        {R"({"version": "1.0", "url": "https://pelmora.example/a"})", std::nullopt},
        {R"({"version": 2, "url": "https://pelmora.example/a"})", std::nullopt},
        {R"({"version": "2.0"})", std::nullopt},
        {R"(["2.0"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto release = UpdateCenter::parseRelease(c.body, "1.5", base);
        // This has to be an ASSERT: once both sides agree, a present release guarantees that c.url
        // can be dereferenced below.
        ASSERT_EQ(release.has_value(), c.url.has_value()) << c.body;
        if (!release) continue;
        EXPECT_EQ(release->version, "2.0");
        EXPECT_EQ(release->url, *c.url);
        EXPECT_EQ(release->notes, c.notes) << c.body;
    }
}

// The fixture turns the callback style of UpdateCenter::check into a plain call, so the tests can
// read an outcome and then look at what available() offers.
class UpdateCenterTest : public testing::CloudTest {
protected:
    UpdateCenter::Outcome check(UpdateCenter& center, bool force) {
        std::optional<UpdateCenter::Outcome> answer;
        center.check(force, [&](UpdateCenter::Outcome r) { answer = std::move(r); });
        // The answer comes through the event loop, so events are run until the callback has filled
        // it in. If the wait gives up, the test is already marked as failed, and the outcome
        // returned has no release and counts as a failure.
        EXPECT_TRUE(testing::runEventsUntil([&] { return answer.has_value(); }));
        return answer ? *answer : UpdateCenter::Outcome{std::nullopt, true};
    }
};

TEST_F(UpdateCenterTest, ChecksAreThrottledAndDismissedVersionsStayAway) {
    testing::HttpTestServer feed;
    // The handler runs on a thread of the server while the test reads and changes these values,
    // hence the atomics.
    std::atomic<int> requests = 0;
    std::atomic<int> status = 200;
    feed.server().Get("/linux/latest.json", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.status = status;
        // The feed itself is plain http on the loopback address, but the release address must be
        // https. Its host matches the feed's, so the release is accepted.
        response.set_content(R"({"version": "7.0", "url": "https://127.0.0.1/get"})",
                             "application/json");
    });
    feed.start();
    settings.setCloudURL(feed.url());
    AccountCenter& account = start();
    UpdateCenter center(account, defaults, http);

    EXPECT_TRUE(check(center, false).release.has_value());
    EXPECT_TRUE(center.available().has_value());
    // Within 20 hours an unforced check asks nobody.
    EXPECT_TRUE(check(center, false).release.has_value());
    // Both checks returned the release, but the second took it from what the first had learnt.
    EXPECT_EQ(requests, 1);

    center.dismiss();
    EXPECT_FALSE(center.available().has_value());
    // The dismissed version is written to the stored defaults, which is how a later UpdateCenter
    // can know of it.
    EXPECT_EQ(defaults.text(UpdateCenter::dismissedKey), "7.0");
    // A forced check shows a dismissed version again.
    EXPECT_TRUE(check(center, true).release.has_value());
    EXPECT_TRUE(center.available().has_value());
    // A failed forced check clears it.
    status = 500;
    EXPECT_FALSE(check(center, true).release.has_value());
    EXPECT_FALSE(center.available().has_value());
    // One request from the first unforced check and one from each of the two forced checks; the
    // throttled check adds none.
    EXPECT_EQ(requests, 3);
}

TEST_F(UpdateCenterTest, EveryFailureOfTheFeedEndsWithoutARelease) {
    testing::HttpTestServer feed;
    struct Answer {
        int status;
        std::string body;
        int delayMs = 0;
    };
    // Guards answer and userAgents, which the server's thread and the test both use.
    std::mutex mutex;
    Answer answer{200, ""};
    std::vector<std::string> userAgents;
    feed.server().Get("/linux/latest.json", [&](const httplib::Request& request,
                                                 httplib::Response& response) {
        // The answer is copied under the lock and the lock is released before the sleep. Otherwise
        // a delayed answer would block the test whenever it wants to set the next one.
        Answer now;
        {
            std::lock_guard lock(mutex);
            now = answer;
            userAgents.push_back(request.get_header_value("User-Agent"));
        }
        if (now.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(now.delayMs));
        response.status = now.status;
        response.set_content(now.body, "application/json");
    });
    feed.start();
    settings.setCloudURL(feed.url());
    AccountCenter& account = start();
    UpdateCenter center(account, defaults, http);
    // Well below the 1500 ms delay of the last failure, so that case ends by time-out and not by a
    // late answer.
    center.setTimeout(std::chrono::milliseconds(300));
    const std::string good = R"({"version": "9.0", "url": "https://127.0.0.1/get"})";
    const auto answerWith = [&](Answer next) {
        std::lock_guard lock(mutex);
        answer = std::move(next);
    };

    // The first two carry a valid body, so the status alone must make them fail. The others answer
    // 200 and fail by their content or by their delay.
    const Answer failures[] = {
        {404, good},
        {500, good},
        {200, "{not json"},
        {200, R"({"version": "9.0"})"},
        {200, R"({"version": "9.0", "url": "http://127.0.0.1/get"})"},
        {200, R"({"version": "9.0", "url": "get"})"},  // relative to an http base: not https
        {200, good, 1500},                             // past the time-out
    };
    for (const Answer& failure : failures) {
        // Each round first brings back a good release. Without it available() would already be
        // empty, and the last expectation of the loop would prove nothing about clearing.
        answerWith({200, good});
        ASSERT_TRUE(check(center, true).release.has_value());
        answerWith(failure);
        // Unforced, a failure leaves the card as it was; forced, it clears it. It is no
        // answer: never "the latest".
        const UpdateCenter::Outcome outcome = check(center, true);
        EXPECT_FALSE(outcome.release.has_value()) << failure.status << " " << failure.body;
        EXPECT_TRUE(outcome.failed) << failure.status << " " << failure.body;
        EXPECT_FALSE(center.available().has_value());
    }
    // The server is still running here, so the list is read under the lock.
    std::lock_guard lock(mutex);
    for (const std::string& agent : userAgents)
        EXPECT_EQ(agent, "Pelmora-Mac/" + UpdateCenter::currentVersion());
}

// One UpdateCenter sends both requests while the application version changes between them, so the
// header must be built from the version at the time of the check, not from the one at
// construction.
TEST_F(UpdateCenterTest, TheUserAgentCarriesTheApplicationsVersionOrZero) {
    testing::HttpTestServer feed;
    std::mutex mutex;
    std::vector<std::string> userAgents;
    feed.server().Get("/linux/latest.json", [&](const httplib::Request& request,
                                                 httplib::Response& response) {
        std::lock_guard lock(mutex);
        userAgents.push_back(request.get_header_value("User-Agent"));
        response.status = 404;
    });
    feed.start();
    settings.setCloudURL(feed.url());
    AccountCenter& account = start();
    UpdateCenter center(account, defaults, http);
    // The application version belongs to the whole process. It is saved here and put back before
    // the final comparison, so other tests see the old value.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("");
    EXPECT_EQ(UpdateCenter::currentVersion(), "0");
    // The outcome doesn't matter, as the feed answers 404; the check is made for the header it
    // sends.
    check(center, true);
    QCoreApplication::setApplicationVersion("1.2.3");
    check(center, true);
    QCoreApplication::setApplicationVersion(version);
    std::lock_guard lock(mutex);
    EXPECT_EQ(userAgents, (std::vector<std::string>{"Pelmora-Mac/0", "Pelmora-Mac/1.2.3"}));
}

TEST_F(UpdateCenterTest, ADismissedVersionStaysAwayUntilACheckIsForced) {
    testing::HttpTestServer feed;
    std::atomic<int> status = 200;
    feed.server().Get("/linux/latest.json", [&](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(R"({"version": "8.0", "url": "https://127.0.0.1/get"})",
                             "application/json");
    });
    feed.start();
    settings.setCloudURL(feed.url());
    AccountCenter& account = start();
    {
        // The inner scope ends the first UpdateCenter. The second one shares nothing with it but
        // the account, the defaults and the http object, so the dismissal must survive through
        // those.
        UpdateCenter center(account, defaults, http);
        ASSERT_TRUE(check(center, false).release.has_value());
        center.dismiss();
        EXPECT_EQ(defaults.text(UpdateCenter::dismissedKey), "8.0");
    }
    // The next launch: the dismissed version is answered but not offered.
    UpdateCenter next(account, defaults, http);
    EXPECT_TRUE(check(next, false).release.has_value());
    EXPECT_FALSE(next.available().has_value());
    // Forcing the check offers version 8.0 again although its dismissal was stored.
    ASSERT_TRUE(check(next, true).release.has_value());
    EXPECT_TRUE(next.available().has_value());
}

}  // namespace
TEST_F(UpdateCenterTest, OnlyAFeedThatAnswersSaysNothingIsNewer) {
    const QString version = QCoreApplication::applicationVersion();
    // Fixing the running version at 1.5 makes the three offers below equal, older and newer.
    // "1.4.9" is older because 4 is less than 5 in the second part; the third part no longer
    // counts.
    QCoreApplication::setApplicationVersion("1.5");
    testing::HttpTestServer feed;
    std::mutex mutex;
    std::string offered;
    feed.server().Get("/linux/latest.json", [&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex);
        // The text is joined from two raw strings around the offered version: with "1.6" it begins
        // {"version": "1.6", "url": and so on.
        response.set_content(R"({"version": ")" + offered + R"(", "url": "https://127.0.0.1/get"})",
                             "application/json");
    });
    feed.start();
    settings.setCloudURL(feed.url());
    AccountCenter& account = start();
    UpdateCenter center(account, defaults, http);
    struct Case {
        const char* offered;
        bool release;
    };
    for (const Case& c : {Case{"1.5", false}, Case{"1.4.9", false}, Case{"1.6", true}}) {
        {
            std::lock_guard lock(mutex);
            offered = c.offered;
        }
        const UpdateCenter::Outcome outcome = check(center, true);
        EXPECT_EQ(outcome.release.has_value(), c.release) << c.offered;
        // An answer with nothing newer has no release but isn't a failure either; that difference
        // is what lets a caller say that the version is the latest.
        EXPECT_FALSE(outcome.failed) << c.offered;
    }
    // The same address with nobody listening: a refused connection is no answer.
    feed.stop();
    const UpdateCenter::Outcome refused = check(center, true);
    EXPECT_FALSE(refused.release.has_value());
    EXPECT_TRUE(refused.failed);
    // The last case of the loop had offered 1.6, so an empty result here shows that the refused
    // connection cleared it.
    EXPECT_FALSE(center.available().has_value());
    QCoreApplication::setApplicationVersion(version);
}

}  // namespace pelmora

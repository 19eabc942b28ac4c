// The update check: version comparison, the feed's reading, and the check against a feed on a
// loopback server (throttle, dismissed versions, failures).

#include <gtest/gtest.h>

#include <atomic>

#include "cloud/CloudFixture.h"
#include "cloud/UpdateCenter.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"

namespace pelmora {
namespace {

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

TEST(UpdateCenterFeed, ReadsOnlyNewerHttpsReleasesOnTheCloudsHost) {
    const std::string base = "https://pelmora.example/";
    struct Case {
        const char* body;
        std::optional<std::string> url;  // none: no release
        std::optional<std::string> notes = std::nullopt;
    };
    const std::vector<Case> cases{
        {R"({"version": "2.0", "url": "downloads/2.0.dmg"})",
         "https://pelmora.example/downloads/2.0.dmg"},
        {R"({"version": "2.0", "url": "https://dl.pelmora.example/a", "notes": "  Faster\n "})",
         "https://dl.pelmora.example/a", "Faster"},
        {R"({"version": "2.0", "url": "https://pelmora.example/a", "notes": " \n\t "})",
         "https://pelmora.example/a"},
        {R"({"version": "2.0", "url": "http://pelmora.example/a"})", std::nullopt},
        {R"({"version": "2.0", "url": "https://evilpelmora.example/a"})", std::nullopt},
        {R"({"version": "1.0", "url": "https://pelmora.example/a"})", std::nullopt},
        {R"({"version": 2, "url": "https://pelmora.example/a"})", std::nullopt},
        {R"({"version": "2.0"})", std::nullopt},
        {R"(["2.0"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto release = UpdateCenter::parseRelease(c.body, "1.5", base);
        ASSERT_EQ(release.has_value(), c.url.has_value()) << c.body;
        if (!release) continue;
        EXPECT_EQ(release->version, "2.0");
        EXPECT_EQ(release->url, *c.url);
        EXPECT_EQ(release->notes, c.notes) << c.body;
    }
}

class UpdateCenterTest : public testing::CloudTest {
protected:
    std::optional<UpdateCenter::Release> check(UpdateCenter& center, bool force) {
        std::optional<std::optional<UpdateCenter::Release>> answer;
        center.check(force, [&](std::optional<UpdateCenter::Release> r) { answer = std::move(r); });
        EXPECT_TRUE(testing::runEventsUntil([&] { return answer.has_value(); }));
        return answer ? *answer : std::nullopt;
    }
};

TEST_F(UpdateCenterTest, ChecksAreThrottledAndDismissedVersionsStayAway) {
    testing::HttpTestServer feed;
    std::atomic<int> requests = 0;
    std::atomic<int> status = 200;
    feed.server().Get("/mac/latest.json", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.status = status;
        response.set_content(R"({"version": "7.0", "url": "https://127.0.0.1/get"})",
                             "application/json");
    });
    feed.start();
    settings.setCloudURL(feed.url());
    AccountCenter& account = start();
    UpdateCenter center(account, defaults, http);

    EXPECT_TRUE(check(center, false).has_value());
    EXPECT_TRUE(center.available().has_value());
    // Within 20 hours an unforced check asks nobody.
    EXPECT_TRUE(check(center, false).has_value());
    EXPECT_EQ(requests, 1);

    center.dismiss();
    EXPECT_FALSE(center.available().has_value());
    EXPECT_EQ(defaults.text(UpdateCenter::dismissedKey), "7.0");
    // A forced check shows a dismissed version again.
    EXPECT_TRUE(check(center, true).has_value());
    EXPECT_TRUE(center.available().has_value());
    // A failed forced check clears it.
    status = 500;
    EXPECT_FALSE(check(center, true).has_value());
    EXPECT_FALSE(center.available().has_value());
    EXPECT_EQ(requests, 3);
}

}  // namespace
}  // namespace pelmora

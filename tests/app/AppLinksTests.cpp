/*
 * Checks how an app link is split into parts and what opening one does to the signed-in account.
 * The splitting test works on plain strings and needs no app. The other tests send links through
 * AppLinks::handle with the app's cloud URL set to a CloudTestServer, then run the event loop
 * until the toast, the account or the after-sign-in hook shows the result. The stored cloud
 * session outlives a single test, so the fixture clears it before and after, under the keyring
 * lock.
 */
#include "app/AppLinks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "support/CloudTestServer.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"

namespace pelmora {
namespace {

using testing::accessToken;
using testing::sessionToken;

TEST(AppLinks, RawTextIsSplitWithoutChangingCase) {
    struct Case {
        const char* text;
        std::string scheme;
        std::optional<std::string> host;
        // The inner optional is the item's value: "?token" gives an item without a value,
        // "?token=" an item with an empty string.
        std::optional<std::optional<std::string>> token;  // none: no item
    };
    // std::optional<std::string>() fills the outer optional with an empty inner one, while
    // std::nullopt leaves the outer one empty, so the two expect different results.
    const Case cases[] = {
        {"pelmora://auth?token=one&token=two", "pelmora", "auth", std::optional<std::string>("one")},
        {"pelmora://auth?token", "pelmora", "auth", std::optional<std::string>()},
        {"pelmora://auth?token=", "pelmora", "auth", std::optional<std::string>("")},
        {"pelmora://auth?x=1&token=a%2Bb%20c#frag", "pelmora", "auth",
         std::optional<std::string>("a+b c")},
        {"PELMORA://auth?token=t", "PELMORA", "auth", std::optional<std::string>("t")},
        {"pelmora://Auth?token=t", "pelmora", "Auth", std::optional<std::string>("t")},
        {"pelmora://user@auth:80/path?token=t", "pelmora", "auth", std::optional<std::string>("t")},
        {"pelmora:auth?token=t", "pelmora", std::nullopt, std::optional<std::string>("t")},
        {"pelmora://youtube", "pelmora", "youtube", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto link = AppLinks::parse(c.text);
        ASSERT_TRUE(link) << c.text;
        EXPECT_EQ(link->scheme, c.scheme) << c.text;
        EXPECT_EQ(link->host, c.host) << c.text;
        const auto* token = link->item("token");
        EXPECT_EQ(token != nullptr, c.token.has_value()) << c.text;
        // Presence is compared above; this guard keeps a mismatch there from dereferencing null
        // here.
        if (token && c.token) EXPECT_EQ(token->second, *c.token) << c.text;
    }
    EXPECT_FALSE(AppLinks::parse("no scheme here"));
    EXPECT_FALSE(AppLinks::parse("://auth"));
    // Upper case passes this check, although handling such a link does nothing, as a later test
    // shows.
    EXPECT_TRUE(AppLinks::looksLikeAppLink("PELMORA://auth"));
    EXPECT_FALSE(AppLinks::looksLikeAppLink("pelmoras://auth"));
    EXPECT_FALSE(AppLinks::looksLikeAppLink("--caption"));
}

class AppLinksTest : public testing::UiTest {
protected:
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        UiTest::SetUp();
        // Held until the fixture is destroyed, so it also covers the clean-up in TearDown.
        lock_.emplace();
        ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, std::nullopt));
        server.emplace(accessToken("a1", "ann@example.com"), "r1");
        settings->setCloudURL(server->url());
    }
    void TearDown() override {
        // A test's hook refers to that test's locals, which are gone by now, so it is dropped
        // first.
        AppLinks::setAfterSignIn({});
        // GoogleTest runs TearDown even if SetUp stopped early; without the lock the keychain is
        // left alone.
        if (lock_) writeKeychainItem(KeychainKey::cloudSession, std::nullopt);
        UiTest::TearDown();
    }
    // Handles the link and lets every answer come back.
    void open(const std::string& link) {
        AppLinks::handle(link, *app, &mainWindow());
        settle();
        // The condition is never true, so events run for the full 300 ms. Tests expecting nothing
        // to happen have no change to wait for and rely on this.
        testing::runEventsUntil([&] { return false; }, std::chrono::milliseconds(300));
    }
    std::optional<std::string> toastText() const {
        return app->getToast() ? std::optional(app->getToast()->message) : std::nullopt;
    }

    std::optional<testing::KeyringLock> lock_;
    std::optional<testing::CloudTestServer> server;
};

TEST_F(AppLinksTest, TheFirstTokenSignsInAndTheToastComesBeforeTheSync) {
    std::optional<std::string> toastAtSync;
    AppLinks::setAfterSignIn([&] { toastAtSync = toastText(); });
    const std::string good = sessionToken(accessToken("a1", "ann@example.com"), "r1");
    open("pelmora://auth?token=" + good + "&token=bad");
    // Passes only if the hook ran while a toast was up; without one toastAtSync stays empty.
    ASSERT_TRUE(testing::runEventsUntil([&] { return toastAtSync.has_value(); }));
    EXPECT_EQ(toastAtSync, std::string(AppLinks::connectedMessage));
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    EXPECT_TRUE(app->getAccount().isSignedIn());
    EXPECT_EQ(app->getAccount().email(), "ann@example.com");
    EXPECT_TRUE(desktop.questions.empty());
}

TEST_F(AppLinksTest, LinksThatAreNotOursOrCarryNoTokenDoNothing) {
    const std::string good = sessionToken(accessToken("a1", "ann@example.com"), "r1");
    // Five of these carry a good token, so only their scheme or host can be what stops them.
    for (const std::string& link :
         std::vector<std::string>{"pelmora://auth?token", "pelmora://auth", "PELMORA://auth?token=" + good,
          "pelmora://Auth?token=" + good, "pelmora://youtube?token=" + good,
          "https://auth?token=" + good, "pelmora:auth?token=" + good}) {
        open(link);
        EXPECT_FALSE(app->getToast()) << link;
        EXPECT_FALSE(app->getAccount().isSignedIn()) << link;
    }
    // An empty value is tried, and refused.
    open("pelmora://auth?token=");
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getToast().has_value(); }));
    EXPECT_EQ(toastText(), std::string(AppLinks::expiredMessage));
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
}

// A signed-in user is asked before a link moves them to another account.
TEST_F(AppLinksTest, ASignedInUserIsAskedFirst) {
    const std::string ann = sessionToken(accessToken("a1", "ann@example.com"), "r1");
    open("pelmora://auth?token=" + ann);
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getAccount().isSignedIn(); }));

    const std::string bob = sessionToken(accessToken("a1", "bob@example.com"), "r1");
    // Answers are used in order: the first link for Bob is declined, the second accepted.
    desktop.questionAnswers = {false, true};
    open("pelmora://auth?token=" + bob);
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].text, "Sign in to Pelmora as bob@example.com?");
    EXPECT_EQ(app->getAccount().email(), "ann@example.com");

    open("pelmora://auth?token=" + bob);
    // The list keeps earlier questions, so two means one new question.
    ASSERT_EQ(desktop.questions.size(), 2u);
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return app->getAccount().email() == std::optional<std::string>("bob@example.com"); }));
    EXPECT_EQ(toastText(), std::string(AppLinks::connectedMessage));
}

}  // namespace
}  // namespace pelmora

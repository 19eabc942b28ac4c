#include "cloud/AccountCenter.h"

#include "cloud/CloudFixture.h"

namespace pelmora {
namespace {

using testing::accessToken;
using testing::base64url;
using testing::CloudTest;
using testing::CloudTestServer;
using testing::countSignals;
using testing::sessionToken;

std::string padded(std::string t) {
    while (t.size() % 4) t.push_back('=');
    return t;
}
std::string standard(std::string t) {
    std::replace(t.begin(), t.end(), '-', '+');
    std::replace(t.begin(), t.end(), '_', '/');
    return padded(t);
}

TEST(AccountCenterSession, DecodesOnlyWellFormedTokens) {
    // Chosen so that its base64 holds "-" and "_" (">?" and "?>" encode to them).
    const std::string json = R"({"accessToken":"a>>>?","refreshToken":"r???>","x":1})";
    const std::string url = base64url(json);
    ASSERT_NE(url.find_first_of("-_"), std::string::npos);
    ASSERT_NE(url.size() % 4, 0u);
    const CloudSession expected{"a>>>?", "r??" "?>"};
    const std::pair<std::string, bool> cases[] = {
        {url, true},
        {padded(url), true},
        {standard(url), true},
        {url + "\n", false},
        {" " + url, false},
        {url.substr(0, 10) + " " + url.substr(10), false},
        {base64url(R"({"accessToken":"a"})"), false},
        {base64url(R"({"accessToken":"a","refreshToken":7})"), false},
        {base64url(R"(["accessToken","refreshToken"])"), false},
        {base64url(R"("text")"), false},
        {base64url("not json"), false},
        {"", false},
        {"!!!!", false},
    };
    for (const auto& [token, ok] : cases) {
        const auto session = AccountCenter::decodeSession(token);
        EXPECT_EQ(session.has_value(), ok) << token;
        if (ok && session) {
            EXPECT_EQ(*session, expected);
        }
    }
}

TEST(AccountCenterSession, ReadsTheEmailOfTheAccessToken) {
    const std::string payload = base64url(R"({"email":"ann@example.com"})");
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"h." + payload + ".s", "ann@example.com"},
        {"h." + padded(payload) + ".s", "ann@example.com"},
        {"h.." + payload + ".s", "ann@example.com"},  // empty parts are dropped first
        {"." + payload, std::nullopt},                // one part left
        {payload, std::nullopt},
        {"h." + base64url(R"({"email":7})") + ".s", std::nullopt},
        {"h." + base64url(R"({"sub":"x"})") + ".s", std::nullopt},
        {"h.not base64.s", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [token, email] : cases)
        EXPECT_EQ(AccountCenter::emailFromToken(token), email) << token;
}

TEST(AccountCenterSession, EncodedSessionsAreBase64urlWithoutPadding) {
    for (const CloudSession& s : {CloudSession{"a", "b"}, CloudSession{"a>?>", "?" "?>x"},
                                 CloudSession{"\xC3\xA9t\xC3\xA9", ""}}) {
        const std::string text = AccountCenter::encodeSession(s);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        EXPECT_EQ(AccountCenter::decodeSession(text), s);
    }
}

TEST(AccountCenterSession, CloudBaseTakesHttpsAndLoopbackHttpOnly) {
    const std::string builtIn(Endpoints::builtInCloud);
    const std::pair<std::string, std::string> cases[] = {
        {"", builtIn},
        {"junk", builtIn},
        {"not a url at all", builtIn},
        {"ftp://cloud.example.com", builtIn},
        {"file:///etc", builtIn},
        {"http://cloud.example.com", builtIn},
        {"http://127.0.0.1.example.com", builtIn},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9/base", "http://localhost:9/base"},
        {"http://[::1]:80", "http://[::1]:80"},
        {"https://cloud.example.com", "https://cloud.example.com"},
        {"https://cloud.example.com/v2/", "https://cloud.example.com/v2/"},
    };
    for (const auto& [setting, expected] : cases) {
        EXPECT_EQ(AccountCenter::chooseCloudBaseURL(setting, builtIn), expected) << setting;
        // An unacceptable environment endpoint falls back to the built-in one too.
        EXPECT_EQ(AccountCenter::chooseCloudBaseURL(setting, "http://cloud.example.com"), expected)
            << setting;
    }
    EXPECT_EQ(AccountCenter::chooseCloudBaseURL("junk", "http://127.0.0.1:5"),
              "http://127.0.0.1:5");
}

TEST_F(CloudTest, AddressesFollowTheSettingAtEveryUse) {
    AccountCenter& a = start();
    settings.setCloudURL("");
    EXPECT_EQ(a.cloudBaseURL(), Endpoints::builtInCloud);
    EXPECT_EQ(a.connectURL(), std::string(Endpoints::builtInCloud) + "/app/connect");
    EXPECT_EQ(a.pricingURL(), std::string(Endpoints::builtInCloud) + "/pricing");
    {
        testing::ScopedEnvironment env(Endpoints::cloudVariable, "http://127.0.0.1:7");
        EXPECT_EQ(a.cloudBaseURL(), "http://127.0.0.1:7");
        settings.setCloudURL("https://cloud.example.com/base/");
        EXPECT_EQ(a.cloudBaseURL(), "https://cloud.example.com/base/");
        EXPECT_EQ(a.cloudAddress("api/v1/video/wallet"),
                  "https://cloud.example.com/base/api/v1/video/wallet");
    }
    settings.setCloudURL("http://cloud.example.com");
    EXPECT_EQ(a.connectURL(), std::string(Endpoints::builtInCloud) + "/app/connect");
}

TEST_F(CloudTest, ProbeKeepsWhetherTheCloudIsOpen) {
    auto& cloud = serve();
    AccountCenter& a = start();
    EXPECT_EQ(a.getCloudIsOpen(), std::nullopt);
    EXPECT_TRUE(a.isCloudUsable());
    EXPECT_EQ(
        a.generateHint(),
        "Sign in to Pelmora (Settings \xE2\x86\x92 Account) or add your fal key to generate.");
    EXPECT_EQ(a.claudeAccessHint(),
              "sign in to Pelmora or add an Anthropic key (Settings \xE2\x86\x92 AI)");

    auto changes = countSignals(&a, &AccountCenter::cloudIsOpenChanged);
    const std::pair<int, bool> cases[] = {{204, true},  {399, true},  {200, true},
                                          {400, false}, {404, false}, {500, false}};
    int expectedChanges = 0;
    std::optional<bool> before;
    for (const auto& [status, open] : cases) {
        cloud.setProbeStatus(status);
        checkCloudOpen();
        EXPECT_EQ(a.getCloudIsOpen(), open) << status;
        EXPECT_EQ(defaults.boolean(AccountCenter::cloudIsOpenKey), open) << status;
        if (before != open) ++expectedChanges;
        before = open;
    }
    EXPECT_EQ(*changes, expectedChanges);
    EXPECT_EQ(cloud.probeUserAgent(), "Pelmora-Mac/3");

    EXPECT_FALSE(a.isCloudUsable());
    EXPECT_EQ(a.generateHint(),
              "Pelmora's cloud opens soon. To generate now, add your own fal "
              "key in Settings \xE2\x86\x92 AI.");
    EXPECT_EQ(a.claudeAccessHint(),
              "add an Anthropic key in Settings \xE2\x86\x92 AI (Pelmora's cloud opens soon)");

    // No answer changes nothing; the last answer outlives a restart.
    cloud.stop();
    checkCloudOpen();
    EXPECT_EQ(a.getCloudIsOpen(), false);
    EXPECT_EQ(*changes, expectedChanges);
    EXPECT_EQ(start().getCloudIsOpen(), false);
    // Signed in, the cloud is usable whatever the probe said.
    serve();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    EXPECT_TRUE(account->isCloudUsable());
}

TEST_F(CloudTest, SignInKeepsTheSessionAcrossRestarts) {
    auto& cloud = serve(accessToken("a1", "ann@example.com"), "r1");
    cloud.setCredits(1250);
    AccountCenter& a = start();
    EXPECT_FALSE(a.isSignedIn());
    auto signedIn = countSignals(&a, &AccountCenter::isSignedInChanged);
    auto credits = countSignals(&a, &AccountCenter::creditsChanged);

    const std::string token = sessionToken(accessToken("a1", "ann@example.com"), "r1");
    ASSERT_TRUE(signIn(token + "\r\n"));
    EXPECT_TRUE(a.isSignedIn());
    EXPECT_EQ(a.email(), "ann@example.com");
    EXPECT_EQ(a.credits(), 1250);
    EXPECT_EQ(a.lastError(), std::nullopt);
    EXPECT_EQ(storedSession(), token);
    EXPECT_EQ(*signedIn, 1);
    EXPECT_EQ(*credits, 1);

    // The next launch is signed in from the stored session and reads the credits itself.
    cloud.setCredits(40);
    AccountCenter& next = start();
    EXPECT_TRUE(next.isSignedIn());
    EXPECT_EQ(next.email(), "ann@example.com");
    EXPECT_EQ(next.credits(), 0);
    settle();
    EXPECT_EQ(next.credits(), 40);
    EXPECT_GE(cloud.walletAuthorizations().size(), 2u);

    // A token that doesn't decode changes nothing but the error.
    EXPECT_FALSE(signIn("definitely not a token"));
    EXPECT_EQ(next.lastError(), "Invalid token");
    EXPECT_TRUE(next.isSignedIn());
    EXPECT_EQ(next.accessToken(), accessToken("a1", "ann@example.com"));
    EXPECT_EQ(storedSession(), token);

    // Signing in anew replaces the session; an access token without e-mail leaves none.
    cloud.setAccess(accessToken("b2"));
    ASSERT_TRUE(signIn(sessionToken(accessToken("b2"), "r9")));
    EXPECT_EQ(next.email(), std::nullopt);
    EXPECT_EQ(next.refreshToken(), "r9");
    EXPECT_EQ(next.lastError(), std::nullopt);
}

TEST_F(CloudTest, CreditReadsAskedTogetherRunOneAfterAnotherInTheOrderAsked) {
    auto& cloud = serve();
    start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1", "ann@example.com"), "r1")));
    settle();
    const std::size_t before = cloud.walletAuthorizations().size();
    cloud.setWalletDelay(40);
    cloud.setCredits(7);
    std::vector<int> finished;
    for (int k = 0; k < 3; ++k)
        account->refreshWallet(nullptr, [&finished, k] { finished.push_back(k); });
    ASSERT_TRUE(testing::runEventsUntil([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(cloud.walletAuthorizations().size(), before + 3);
    EXPECT_EQ(cloud.mostWalletReadsAtOnce(), 1);
    EXPECT_EQ(account->credits(), 7);
    EXPECT_EQ(account->lastError(), std::nullopt);
}

TEST_F(CloudTest, SignInSucceedsEvenWhenTheCreditsCannotBeRead) {
    auto& cloud = serve();
    cloud.setWalletAnswer(CloudTestServer::Answer{500, R"({"error":"wallet down"})"});
    AccountCenter& a = start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    EXPECT_TRUE(a.isSignedIn());
    EXPECT_EQ(a.lastError(), "wallet down");
    EXPECT_EQ(a.credits(), 0);
}

TEST_F(CloudTest, SignOutForgetsTheSessionOnly) {
    auto& cloud = serve(accessToken("a1", "ann@example.com"), "r1");
    cloud.setCredits(9);
    cloud.setProbeStatus(404);
    AccountCenter& a = start();
    checkCloudOpen();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1", "ann@example.com"), "r1")));
    EXPECT_FALSE(signIn("bad"));
    ASSERT_EQ(a.credits(), 9);

    auto errors = countSignals(&a, &AccountCenter::lastErrorChanged);
    auto emails = countSignals(&a, &AccountCenter::emailChanged);
    a.signOut();
    EXPECT_FALSE(a.isSignedIn());
    EXPECT_EQ(a.email(), std::nullopt);
    EXPECT_EQ(a.credits(), 0);
    EXPECT_EQ(a.accessToken(), std::nullopt);
    EXPECT_EQ(a.refreshToken(), std::nullopt);
    EXPECT_EQ(a.lastError(), "Invalid token");
    EXPECT_EQ(a.getCloudIsOpen(), false);
    EXPECT_EQ(storedSession(), std::nullopt);
    EXPECT_EQ(*errors, 0);
    EXPECT_EQ(*emails, 1);
    a.signOut();
    EXPECT_EQ(*emails, 1);
    EXPECT_FALSE(start().isSignedIn());
}

TEST_F(CloudTest, AStoredSessionThatDoesNotDecodeStaysAndIsNotUsed) {
    ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, "garbage"));
    AccountCenter& a = start();
    EXPECT_FALSE(a.isSignedIn());
    EXPECT_EQ(storedSession(), "garbage");
}

}  // namespace
}  // namespace pelmora

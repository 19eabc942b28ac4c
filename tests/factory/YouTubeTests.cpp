// YouTube's sign-in, upload and statistics against a loopback server speaking Google's token,
// channels, resumable-upload and videos interfaces; the test's browser follows the redirect.

#include <gtest/gtest.h>

#include <fstream>

#include <QUrl>
#include <QUrlQuery>

#include "factory/YouTubeAuth.h"
#include "factory/YouTubeUploader.h"
#include "factory/YouTubeTestServer.h"
#include "model/AIError.h"
#include "model/Json.h"
#include "platform/ScratchFolder.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/secrets/TestKeyring.h"
#include "state/AppSettings.h"
#include "state/Keychain.h"
#include "support/EventLoopWait.h"
#include "support/ui/RecordedDesktop.h"

namespace pelmora {
namespace {

using testing::runEventsUntil;

// Runs a task to its end from a plain test body by turning the event loop until the callback has
// stored a result. The callback shares ownership of the slot, so the slot does not depend on this
// stack frame.
template <class T>
TaskResult<T> await(Task<T> task) {
    auto result = std::make_shared<std::optional<TaskResult<T>>>();
    startTask<T>(std::move(task), [result](TaskResult<T> r) { *result = std::move(r); });
    EXPECT_TRUE(runEventsUntil([&] { return result->has_value(); }));
    return std::move(**result);
}

// Turns a failed result into its message, so a test can compare text. A success gives "(no
// failure)", which makes a comparison with an expected message fail readably instead of throwing.
template <class T>
std::string failureOf(TaskResult<T> result) {
    if (!result.failed()) return "(no failure)";
    try {
        std::rethrow_exception(result.error());
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The browser: asks the loopback server for the redirect of the consent page.
std::string browse(const std::string& redirectURI, const std::string& pathAndQuery) {
    // Only the port is taken from the redirect address; the caller gives the path and query, so a
    // test can send requests the consent page would not.
    const QUrl base(QString::fromStdString(redirectURI));
    httplib::Client client("127.0.0.1", base.port());
    auto answer = client.Get(pathAndQuery);
    // A connection that fails gives a fixed text, which lets a test check that the listener has
    // gone.
    return answer ? answer->body : std::string("(no answer)");
}

// Gives the decoded query items in the order they stand in the address. A vector is used because
// one test checks that order; the tests copy it into a map when they look items up by name.
std::vector<std::pair<std::string, std::string>> queryItems(const std::string& url) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& [name, value] :
         QUrlQuery(QUrl(QString::fromStdString(url))).queryItems(QUrl::FullyDecoded))
        items.emplace_back(name.toStdString(), value.toStdString());
    return items;
}

TEST(YouTubeSignInParts, ChallengeRandomStringsAndForms) {
    // RFC 7636, appendix B.
    EXPECT_EQ(YouTubeAuth::makeCodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Two calls must differ, and the characters must stay within the unreserved set of RFC 3986,
    // so the string needs no escaping in an address or a form.
    const std::string a = YouTubeAuth::makeRandomString(64), b = YouTubeAuth::makeRandomString(64);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
              std::string::npos);
    // A space becomes %20 and not a plus sign, the slash is escaped, and é is escaped as its two
    // UTF-8 bytes, C3 and A9. Letters and digits pass unchanged.
    EXPECT_EQ(YouTubeAuth::formEncode({{"a", "x y/é"}, {"b", "Az09"}}), "a=x%20y%2F%C3%A9&b=Az09");
    // Any request but the one with our state and a code gets the cancelled page.
    CodeBox box;
    LocalHTTPServer::Request request;
    request.query = {{"code", "c"}, {"state", "other"}};
    EXPECT_EQ(YouTubeAuth::handleRedirect(request, "s", box).body, YouTubeAuth::cancelledPage);
    // A refusal counts only under our state as well. Both fields of the box must stay empty after
    // the two requests, or a stray request would end the sign-in that is waiting.
    request.query = {{"error", "access_denied"}, {"state", "forged"}};
    YouTubeAuth::handleRedirect(request, "s", box);
    EXPECT_EQ(box.error, std::nullopt);
    EXPECT_EQ(box.code, std::nullopt);
}

// Signs in against the loopback server with a real test keyring, a manual clock and a recorded
// desktop. The order of the members matters: auth is built from settings and clock, and google
// comes before it so that the environment already points at the test server when auth is made.
// Being declared later, auth is also destroyed before them.
class YouTubeSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        // Taken before the keyring is touched, since the two items below are shared with the other
        // tests of this fixture. Both are cleared first, so a token left by an earlier run cannot
        // make a sign-in look connected.
        lock_.emplace();
        for (KeychainKey key : {KeychainKey::youtubeRefresh, KeychainKey::googleClientSecret})
            ASSERT_TRUE(writeKeychainItem(key, std::nullopt));
        settings.setGoogleClientID("client.apps.googleusercontent.com");
        ASSERT_TRUE(writeKeychainItem(KeychainKey::googleClientSecret, "s3cret"));
    }
    void TearDown() override {
        // Without the lock SetUp ended early and wrote nothing, so the keyring is left alone.
        if (!lock_) return;
        for (KeychainKey key : {KeychainKey::youtubeRefresh, KeychainKey::googleClientSecret})
            writeKeychainItem(key, std::nullopt);
    }

    // Starts a sign-in and gives the consent page's address the browser was sent to.
    std::string startConnect() {
        // The task is started but not awaited, because it can end only after the test has played
        // the browser. The callback counts ends of either kind, success or failure.
        startTask<void>(auth.connect(), [this](TaskResult<void>) { ++connectsEnded; });
        EXPECT_TRUE(auth.isConnecting());
        EXPECT_FALSE(desktop.openedURLs.empty());
        return desktop.openedURLs.empty() ? std::string() : desktop.openedURLs.back();
    }
    void finish() {
        // The manual clock moves only when told to, so one poll interval is advanced by hand for
        // the delivered answer to be picked up. The token and channel requests then finish while
        // events run.
        clock.advanceSeconds(YouTubeAuth::codePollInterval);
        EXPECT_TRUE(runEventsUntil([&] { return !auth.isConnecting(); }));
    }

    testing::ScratchFolder scratch;
    testing::ScopedEnvironment config_{"XDG_CONFIG_HOME", (scratch / "config").string()};
    UserDefaults defaults{scratch / "defaults.json"};
    AppSettings settings{defaults};
    ManualScheduler clock;
    testing::YouTubeTestServer google;
    testing::RecordedDesktop desktop;
    YouTubeAuth auth{settings, clock};
    int connectsEnded = 0;

private:
    std::optional<testing::KeyringLock> lock_;
};

TEST_F(YouTubeSignIn, ConnectsThroughTheBrowserAndKeepsTheRefreshTokenInTheKeyring) {
    const std::string consent = startConnect();
    EXPECT_TRUE(consent.starts_with(google.url() + "/o/oauth2/v2/auth?"));
    const auto items = queryItems(consent);
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.first);
    // The comparison covers the order of the parameters as well as their names, so a new or moved
    // parameter has to be changed here too.
    EXPECT_EQ(names, (std::vector<std::string>{"client_id", "redirect_uri", "response_type",
                                               "scope", "code_challenge", "code_challenge_method",
                                               "access_type", "prompt", "state"}));
    std::map<std::string, std::string> q(items.begin(), items.end());
    EXPECT_EQ(q["scope"], "https://www.googleapis.com/auth/youtube.upload "
                          "https://www.googleapis.com/auth/youtube.readonly");
    EXPECT_TRUE(q["redirect_uri"].starts_with("http://127.0.0.1:"));
    EXPECT_EQ(q["state"].size(), 24u);

    // A second sign-in meanwhile is refused; the first goes on.
    await(auth.connect());
    EXPECT_EQ(auth.lastError(), YouTubeAuth::busyMessage);
    // The refused attempt must not open a second consent page.
    EXPECT_EQ(desktop.openedURLs.size(), 1u);

    // The icon request and a code under another state are not used.
    EXPECT_EQ(browse(q["redirect_uri"], "/favicon.ico"), YouTubeAuth::cancelledPage);
    EXPECT_EQ(browse(q["redirect_uri"], "/?code=stolen&state=other"), YouTubeAuth::cancelledPage);
    EXPECT_EQ(browse(q["redirect_uri"], "/?error=access_denied&state=other"),
              YouTubeAuth::cancelledPage);
    // Lets time pass with only unusable requests received: the sign-in must still be waiting, so
    // none of the three was taken as its answer.
    clock.advanceSeconds(1);
    EXPECT_TRUE(auth.isConnecting());
    EXPECT_EQ(browse(q["redirect_uri"], "/?code=the%20code&state=" + q["state"]),
              YouTubeAuth::connectedPage);
    // Read before finish() starts the token exchange, so the expiry checked further down can be
    // measured from here with two seconds of tolerance.
    const double before = Date::now().secondsSince1970;
    finish();

    EXPECT_EQ(auth.lastError(), std::nullopt);
    EXPECT_TRUE(auth.isConnected());
    EXPECT_EQ(readKeychainItem(KeychainKey::youtubeRefresh), "refresh-1");
    EXPECT_EQ(auth.channelTitle(), "Tips Channel");
    EXPECT_EQ(settings.youtubeChannel(), "Tips Channel");
    ASSERT_EQ(google.tokenForms.size(), 1u);
    std::map<std::string, std::string> form(google.tokenForms[0].begin(), google.tokenForms[0].end());
    // The code was sent as "the%20code". Finding the space again at the token service shows that
    // it was decoded from the redirect and encoded once more for the form.
    EXPECT_EQ(form["code"], "the code");
    EXPECT_EQ(form["grant_type"], "authorization_code");
    EXPECT_EQ(form["redirect_uri"], q["redirect_uri"]);
    EXPECT_EQ(form["client_secret"], "s3cret");
    // Ties the two halves of the exchange together: the verifier sent with the code must hash to
    // the challenge that was in the consent address.
    EXPECT_EQ(YouTubeAuth::makeCodeChallenge(form["code_verifier"]), q["code_challenge"]);
    EXPECT_EQ(form["code_verifier"].size(), 64u);
    ASSERT_EQ(google.channelTokens.size(), 1u);
    EXPECT_EQ(google.channelTokens[0], "Bearer access-1");
    // 3599 s less a minute.
    EXPECT_NEAR(auth.accessExpiry().secondsSince1970 - before, 3539, 2);

    // The token is cached: no new request.
    EXPECT_EQ(await(auth.validAccessToken()).get(), "access-1");
    EXPECT_EQ(google.tokenForms.size(), 1u);

    // Disconnecting has to drop the cached access token too. It is still far from its expiry here,
    // so a cache left behind would answer the last check instead of the failure.
    auth.disconnect();
    EXPECT_FALSE(auth.isConnected());
    EXPECT_EQ(settings.youtubeChannel(), "");
    EXPECT_EQ(auth.channelTitle(), std::nullopt);
    EXPECT_EQ(failureOf(await(auth.validAccessToken())), YouTubeAuth::notConnectedMessage);
}

// Runs several failed sign-ins on one auth object, so each also shows that the one before left
// nothing behind that blocks a new start.
TEST_F(YouTubeSignIn, RefusalExpiryAndAnswersWithoutARefreshToken) {
    // The user declines.
    std::string consent = startConnect();
    const auto first = queryItems(consent);
    auto q = std::map<std::string, std::string>(first.begin(), first.end());
    browse(q["redirect_uri"], "/?error=access_denied&state=" + q["state"]);
    finish();
    EXPECT_EQ(auth.lastError(), "Sign-in refused: access_denied");
    EXPECT_FALSE(auth.isConnected());

    // Nothing comes back: 300 s on the manual clock, and the server is gone.
    consent = startConnect();
    const auto items = queryItems(consent);
    q = std::map<std::string, std::string>(items.begin(), items.end());
    // Stops just short of the limit, then the next step of 0.3 s reaches 300 s. The pair pins the
    // limit from both sides.
    clock.advanceSeconds(299.7);
    EXPECT_TRUE(auth.isConnecting());
    clock.advanceSeconds(0.3);
    EXPECT_TRUE(runEventsUntil([&] { return !auth.isConnecting(); }));
    EXPECT_EQ(auth.lastError(), YouTubeAuth::expiredMessage);
    EXPECT_EQ(browse(q["redirect_uri"], "/?code=late&state=" + q["state"]), "(no answer)");

    // Google gives no refresh token.
    google.tokenAnswer = R"({"access_token":"a"})";
    consent = startConnect();
    const auto third = queryItems(consent);
    q = std::map<std::string, std::string>(third.begin(), third.end());
    browse(q["redirect_uri"], "/?code=c&state=" + q["state"]);
    finish();
    EXPECT_EQ(auth.lastError(), YouTubeAuth::noRefreshTokenMessage);
    EXPECT_FALSE(auth.isConnected());

    // Without a client id nothing starts.
    settings.setGoogleClientID("");
    await(auth.connect());
    EXPECT_EQ(auth.lastError(), YouTubeAuth::noClientIDMessage);
    EXPECT_FALSE(auth.isConnecting());
    // Three starts went through startConnect, and each opened one page and ended once. The attempt
    // without a client id opened none, and its end went to await's own callback, so both numbers
    // stay at 3.
    EXPECT_EQ(desktop.openedURLs.size(), 3u);
    EXPECT_EQ(connectsEnded, 3);
}

TEST_F(YouTubeSignIn, AccessTokensAreRefreshedFromTheKeyring) {
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "stored-refresh"));
    // The answer has no expires_in. The 3540 s expected below are an assumed lifetime of 3600 s
    // less the same minute as in a normal answer.
    google.tokenAnswer = R"({"access_token":"fresh"})";
    const double before = Date::now().secondsSince1970;
    EXPECT_EQ(await(auth.validAccessToken()).get(), "fresh");
    EXPECT_NEAR(auth.accessExpiry().secondsSince1970 - before, 3540, 2);
    std::map<std::string, std::string> form(google.tokenForms[0].begin(), google.tokenForms[0].end());
    EXPECT_EQ(form["refresh_token"], "stored-refresh");
    EXPECT_EQ(form["grant_type"], "refresh_token");

    // A second object starts with an empty cache and so has to ask the server; the first would go
    // on answering "fresh". Its failed attempts cache nothing, so each of the three calls sends a
    // new request.
    YouTubeAuth other(settings, clock);
    google.tokenAnswer = R"({"token_type":"Bearer"})";
    EXPECT_EQ(failureOf(await(other.validAccessToken())), YouTubeAuth::sessionExpiredMessage);
    // For an error status the description from Google is shown when there is one. A body that is
    // not JSON falls back to "Google error".
    google.tokenStatus = 400;
    google.tokenAnswer = R"({"error":"invalid_grant","error_description":"Token has been revoked."})";
    EXPECT_EQ(failureOf(await(other.validAccessToken())), "Token has been revoked.");
    google.tokenAnswer = "not json";
    EXPECT_EQ(failureOf(await(other.validAccessToken())), "Google error");
}

TEST(YouTubeWithoutKeyring, ASignInTheKeyringDidNotKeepIsAFailure) {
    // No Secret Service on this bus address: nothing can be kept.
    testing::ScopedEnvironment noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    // If an item can be read in spite of the address set above, the case under test cannot be
    // produced, so the test is skipped.
    if (readKeychainItem(KeychainKey::youtubeRefresh)) GTEST_SKIP() << "a keyring answered";
    testing::ScratchFolder scratch;
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").string()};
    UserDefaults defaults{scratch / "defaults.json"};
    AppSettings settings{defaults};
    settings.setGoogleClientID("client");
    ManualScheduler clock;
    testing::YouTubeTestServer google;
    testing::RecordedDesktop desktop;
    YouTubeAuth auth(settings, clock);
    startTask(auth.connect());
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    const auto items = queryItems(desktop.openedURLs[0]);
    std::map<std::string, std::string> q(items.begin(), items.end());
    browse(q["redirect_uri"], "/?code=c&state=" + q["state"]);
    clock.advanceSeconds(0.3);
    ASSERT_TRUE(runEventsUntil([&] { return !auth.isConnecting(); }));
    // The server's default answer does contain a refresh token, so the exchange went well and only
    // the storing failed. The sign-in must then leave neither a connection nor a channel title.
    EXPECT_EQ(auth.lastError(), YouTubeAuth::keyringRefusedMessage);
    EXPECT_FALSE(auth.isConnected());
    EXPECT_EQ(auth.channelTitle(), std::nullopt);
}

class YouTubeUpload : public ::testing::Test {
protected:
    // Writes bytes that repeat only every 251 positions, beginning 7, 138, 18. Since 251 is an odd
    // prime, a block of 4096 or 65536 bytes that is lost, doubled or swapped shifts the pattern
    // and changes the hash.
    std::filesystem::path movie(std::size_t bytes) {
        std::string data(bytes, '\0');
        for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 131 + 7) % 251);
        return scratch.write("movie.mp4", data);
    }
    testing::ScratchFolder scratch;
    testing::YouTubeTestServer google;
};

TEST_F(YouTubeUpload, SendsTheMetadataThenStreamsTheFile) {
    // Three mebibytes and 17 bytes, 3145745 in all, so the file does not end on a round block and
    // a short last piece has to be sent too.
    const auto file = movie(3 * 1024 * 1024 + 17);
    YouTubeUploader::Metadata metadata;
    std::string title;
    // Gives 150 characters in 153 bytes, as the rocket takes four bytes in UTF-8. Cutting to 100
    // characters must keep 4 + 99 = 103 bytes; a cut at 100 bytes would keep too few letters.
    for (int i = 0; i < 150; ++i) title += i == 0 ? "\U0001F680" : "t";
    metadata.title = title;
    metadata.description = std::string(5000, 'd');
    metadata.tags = {"shorts", "tips"};
    metadata.publishAt = Date::parseISO8601("2026-05-01T09:00:00Z");
    metadata.syntheticMedia = true;
    EXPECT_EQ(await(YouTubeUploader::upload(file, metadata, "tok")).get(), "video1");

    ASSERT_EQ(google.uploads.size(), 1u);
    const auto& up = google.uploads[0];
    EXPECT_EQ(up.headers.at("Authorization"), "Bearer tok");
    EXPECT_EQ(up.headers.at("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(up.headers.at("X-Upload-Content-Type"), "video/mp4");
    EXPECT_EQ(up.headers.at("X-Upload-Content-Length"), std::to_string(3 * 1024 * 1024 + 17));
    EXPECT_EQ(up.bodySHA, testing::sha256Hex(testing::readFile(file)));
    EXPECT_TRUE(up.putHadToken);
    const Json sent = json::parse(up.metadata);
    // The rocket counts as one character.
    EXPECT_EQ(sent["snippet"]["title"], title.substr(0, 4 + 99));
    EXPECT_EQ(sent["snippet"]["description"].get<std::string>().size(), 4900u);
    EXPECT_EQ(sent["snippet"]["tags"], Json::array({"shorts", "tips"}));
    EXPECT_EQ(sent["snippet"]["categoryId"], "22");
    EXPECT_EQ(sent["status"]["privacyStatus"], "private");
    EXPECT_EQ(sent["status"]["publishAt"], "2026-05-01T09:00:00Z");
    EXPECT_EQ(sent["status"]["selfDeclaredMadeForKids"], false);
    EXPECT_EQ(sent["status"]["containsSyntheticMedia"], true);

    // Without a publishing date the video is public at once and the key is absent, not null. With
    // a date, as above, it has to be private until then.
    const Json now = YouTubeUploader::makeMetadataDocument({"t", "d", {}, std::nullopt, false});
    EXPECT_EQ(now["status"]["privacyStatus"], "public");
    EXPECT_FALSE(now["status"].contains("publishAt"));
}

TEST_F(YouTubeUpload, RefusalsAndInterruptions) {
    const auto file = movie(1000);
    const YouTubeUploader::Metadata metadata{"t", "d", {}, std::nullopt, false};
    // Each call makes one more upload, so the numbers used as keys below follow the order of the
    // calls, refused ones included.
    auto failure = [&] { return failureOf(await(YouTubeUploader::upload(file, metadata, "tok"))); };
    google.startAnswers[1] = {403, R"({"error":{"errors":[{"reason":"uploadLimitExceeded"}]}})"};
    EXPECT_EQ(failure(), YouTubeUploader::quotaMessage);
    // Longer than the 200 characters quoted in the message, so the cut is tested.
    const std::string longBody(300, 'x');
    google.startAnswers[2] = {401, longBody};
    EXPECT_EQ(failure(), "YouTube refused the upload: " + longBody.substr(0, 200));
    // Status 200 alone is not enough: this reply carries no Location header, and without a session
    // address there is nowhere to send the file.
    google.startAnswers[3] = {200, "no session"};
    EXPECT_EQ(failure(), "YouTube refused the upload: no session");
    // A success status with a body that is not the video's JSON must count as a failure, since no
    // video id can be read from it. The file itself had arrived whole, as the size below shows.
    google.putAnswers[4] = {200, "<html>proxy</html>"};
    EXPECT_EQ(failure(), "Upload interrupted: <html>proxy</html>");
    EXPECT_EQ(google.uploads[3].bodySize, 1000u);

    // A session address on another host gets the file but never the token.
    google.sessionBase = "http://localhost:" + google.url().substr(google.url().rfind(':') + 1) +
                         "/session/";
    EXPECT_EQ(await(YouTubeUploader::upload(file, metadata, "tok")).get(), "video5");
    EXPECT_FALSE(google.uploads[4].putHadToken);
}

TEST_F(YouTubeUpload, StatusesInGroupsOfFifty) {
    // An empty list must give an empty result without a request.
    EXPECT_TRUE(await(YouTubeUploader::fetchStatuses({}, "tok")).get().empty());
    EXPECT_TRUE(google.statusQueries.empty());
    std::vector<std::string> ids;
    // The 120 ids make groups of 50, 50 and 20. The three known videos lie one in each group, v0,
    // v60 and v119, so the result is complete only if all the answers are merged.
    for (int i = 0; i < 120; ++i) ids.push_back("v" + std::to_string(i));
    google.videos["v0"] = R"({"id":"v0","status":{"privacyStatus":"public"},"statistics":{"viewCount":"1234"}})";
    google.videos["v60"] = R"({"id":"v60","status":{"publishAt":"2026-05-01T09:00:00Z"}})";
    google.videos["v119"] = R"({"id":"v119","status":{"privacyStatus":"private"},"statistics":{"viewCount":"lots"}})";
    const auto statuses = await(YouTubeUploader::fetchStatuses(ids, "tok")).get();
    ASSERT_EQ(google.statusQueries.size(), 3u);
    auto count = [](const std::string& joined) { return std::count(joined.begin(), joined.end(), ',') + 1; };
    EXPECT_EQ(count(google.statusQueries[0]), 50);
    EXPECT_EQ(count(google.statusQueries[1]), 50);
    EXPECT_EQ(count(google.statusQueries[2]), 20);
    // The 117 ids the server does not know are missing from the map; they get no entry with
    // default values.
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses.at("v0"), (YouTubeUploader::VideoStatus{"public", 1234, std::nullopt}));
    // A missing privacyStatus reads as "?" and missing statistics as 0 views. The view count
    // arrives as a string, and one that is not a number, as for v119, also gives 0.
    EXPECT_EQ(statuses.at("v60"), (YouTubeUploader::VideoStatus{"?", 0, "2026-05-01T09:00:00Z"}));
    EXPECT_EQ(statuses.at("v119").views, 0);
}

}  // namespace
}  // namespace pelmora

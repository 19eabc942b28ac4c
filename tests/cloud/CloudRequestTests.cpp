#include "cloud/AccountCenter.h"

#include <stdlib.h>

#include "cloud/CloudFixture.h"
#include "model/AIError.h"
#include "model/Uuid.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::accessToken;
using testing::CloudTest;
using testing::CloudTestServer;
using testing::countSignals;
using testing::RawHttpServer;
using testing::runEventsUntil;
using testing::sessionToken;
using Answer = CloudTestServer::Answer;

// Tells a failure meant for the user from a transport or serialisation error, which a check of the
// message alone would not. The template keyword is needed because the type of r depends on T;
// without it the < would parse as less-than.
template <class T>
bool failedWithAIError(const Outcome<T>& r) {
    return r.template failedWith<AIError>();
}

// A raw stand-in: answers by path, and keeps each request as it arrived.
struct RawCloud {
    // byPath is captured by copy, so the handler still holds it after the constructor's argument
    // has gone.
    explicit RawCloud(std::function<std::string(const std::string& path)> byPath)
        : server([byPath](const RawHttpServer::Request& r) {
              // Cuts the target out of the request line: for "GET /x HTTP/1.1", from is 4 and the
              // next space is at 6, so substr(4, 2) gives "/x".
              const std::size_t from = r.head.find(' ') + 1;
              return byPath(r.head.substr(from, r.head.find(' ', from) - from));
          }) {}
    RawHttpServer server;
};

TEST_F(CloudTest, SignedOutSendsNothing) {
    auto& cloud = serve();
    start();
    // Body and key are both valid, so being signed out is the only thing left that can stop this
    // call.
    const auto r = request("api/v1/test/x", "POST", json{{"a", 1}}, "K");
    EXPECT_TRUE(failedWithAIError(r));
    EXPECT_EQ(r.errorMessage(), "Sign in to your Pelmora account.");
    const auto u = upload("bytes", "image/png", "a.png");
    EXPECT_EQ(u.errorMessage(), "Sign in to your Pelmora account.");
    EXPECT_TRUE(cloud.requests().empty());
    EXPECT_TRUE(cloud.uploads().empty());
}

// Checks the exact list of header names, so an extra, missing or reordered header fails the test
// even when the values are right.
TEST_F(CloudTest, RequestsCarryTheFrameHeadersInOrder) {
    RawCloud raw([](const std::string&) { return RawHttpServer::reply(200, R"({"ok":1})"); });
    settings.setCloudURL(raw.server.url() + "/base");
    // The session must be in the keychain before start(), since this test never calls signIn. A
    // plain "tok" will do as the access token here, and it comes back in the Authorization header
    // below.
    ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, sessionToken("tok", "ref")));
    AccountCenter& a = start();
    settle();  // the start's credits refresh
    struct Case {
        std::optional<json> body;
        std::optional<std::string> key;
        std::vector<std::string> names;
    };
    // These five go with each call here. The optional ones follow in a fixed order: the key first,
    // then the two body headers.
    const std::vector<std::string> frame = {"Host", "Accept", "Authorization", "X-Video-Source-App",
                                            "User-Agent"};
    auto with = [&](std::vector<std::string> more) {
        auto names = frame;
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    // The four rows are the combinations of with and without body, with and without key, so
    // neither can bring in the other's headers.
    const Case cases[] = {
        {std::nullopt, std::nullopt, frame},
        {std::nullopt, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", with({"Idempotency-Key"})},
        {json{{"prompt", "caf\xC3\xA9"}, {"n", 2}}, std::nullopt,
         with({"Content-Type", "Content-Length"})},
        {json{{"prompt", "x"}}, "K-1", with({"Idempotency-Key", "Content-Type", "Content-Length"})},
    };
    for (const auto& c : cases) {
        const auto r = request("api/v1/studio/jobs", c.body ? "POST" : "GET", c.body, c.key);
        ASSERT_TRUE(r.ok()) << r.errorMessage();
        EXPECT_EQ(r.get(), (json{{"ok", 1}}));
        // The helper has already returned the answer and settle() has let the start's own traffic
        // finish, so the last recorded request is the one just made.
        const auto sent = raw.server.requests().back();
        // The cloud URL's own path is kept: "/base" plus "api/v1/studio/jobs" gives
        // "/base/api/v1/studio/jobs".
        EXPECT_TRUE(sent.head.starts_with(std::string(c.body ? "POST" : "GET") +
                                          " /base/api/v1/studio/jobs HTTP/1.1\r\n"))
            << sent.head;
        EXPECT_EQ(sent.headerNames(), c.names);
        EXPECT_EQ(sent.header("Authorization"), "Bearer tok");
        EXPECT_EQ(sent.header("X-Video-Source-App"), "pelmora");
        EXPECT_EQ(sent.header("User-Agent"), "Pelmora-Mac/3");
        // For rows without a key this compares with the empty string; that the header is absent
        // altogether is shown by the name list above.
        EXPECT_EQ(sent.header("Idempotency-Key"), c.key.value_or(""));
        if (c.body) {
            EXPECT_EQ(sent.header("Content-Type"), "application/json");
            EXPECT_EQ(sent.body, c.body->dump());
            // The sample bodies hold no blanks in their values, so a space or newline found here
            // could only come from formatted JSON. A row with a space in its prompt would break
            // this check.
            EXPECT_EQ(sent.body.find_first_of(" \n"), std::string::npos);
        } else {
            EXPECT_EQ(sent.body, "");
        }
    }
    EXPECT_TRUE(a.isSignedIn());
}

TEST_F(CloudTest, AnswersBecomeObjectsOrTheTextsTheUserSees) {
    auto& cloud = serve(accessToken("a1"), "r1");
    start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    // A row with an object expects success, a row without one expects an AIError with the given
    // text. Success that isn't a JSON object (an array, an empty body, plain text) turns into an
    // empty object. Error text is taken from a string "error" or a string "error.message", else it
    // is "Error" and the status; 402 puts "Not enough credits." in front of whichever applies.
    const std::tuple<int, std::string, std::optional<json>, std::string> cases[] = {
        {200, R"({"job":{"id":"j"}})", json{{"job", {{"id", "j"}}}}, ""},
        {201, R"([1,2])", json::object(), ""},
        {204, "", json::object(), ""},
        {200, "not json", json::object(), ""},
        {400, R"({"error":"Prompt too long"})", std::nullopt, "Prompt too long"},
        {422, R"({"error":{"message":"Bad input","code":7}})", std::nullopt, "Bad input"},
        {500, R"({"error":{"code":7}})", std::nullopt, "Error 500"},
        {500, R"({"error":{"message":5}})", std::nullopt, "Error 500"},
        {404, "<html>missing</html>", std::nullopt, "Error 404"},
        {302, "", std::nullopt, "Error 302"},
        {402, R"({"error":{"message":"Top up to continue."}})", std::nullopt,
         "Not enough credits. Top up to continue."},
        {402, R"({"error":"Balance is 0"})", std::nullopt, "Not enough credits. Balance is 0"},
        {402, "", std::nullopt, "Not enough credits. Error 402"},
    };
    int i = 0;
    for (const auto& [status, body, object, text] : cases) {
        // The post-increment gives each row its own path, so one row's answer can't serve another.
        // The first row uses /api/v1/test/0 and, as i has moved on by then, sends {"i":1}.
        const std::string path = "/api/v1/test/" + std::to_string(i++);
        cloud.setAnswer(path, Answer{status, body});
        // Answers are set under paths with a leading slash while request() is given them without
        // one, so substr(1) drops it.
        const auto r = request(path.substr(1), "POST", json{{"i", i}});
        if (object) {
            ASSERT_TRUE(r.ok()) << status << ": " << r.errorMessage();
            EXPECT_EQ(r.get(), *object) << status;
        } else {
            EXPECT_TRUE(failedWithAIError(r)) << status;
            EXPECT_EQ(r.errorMessage(), text) << status;
        }
    }
    // A body that can't be serialised fails before anything is sent.
    const std::size_t sent = cloud.requests().size();
    // The bytes FF FE are not valid UTF-8, and nlohmann's dump() throws on them by default. The
    // failure reaches the caller as an Outcome that is not an AIError, and the unchanged request
    // count shows nothing went out.
    const auto bad = request("api/v1/test/bad", "POST", json{{"t", "\xFF\xFE"}});
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(failedWithAIError(bad));
    EXPECT_EQ(cloud.requests().size(), sent);
}

TEST_F(CloudTest, A401RefreshesOnceAndRetriesWithTheSameKey) {
    auto& cloud = serve(accessToken("a1"), "r1");
    AccountCenter& a = start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    // Counting begins after the sign-in, so the sign-in's own change is left out and the 0 below
    // means that the refresh never flickered the signed-in state.
    auto signedIn = countSignals(&a, &AccountCenter::isSignedInChanged);

    cloud.expireAccess();
    const auto r = request("api/v1/test/job", "POST", json{{"x", 1}}, "KEY-1");
    ASSERT_TRUE(r.ok()) << r.errorMessage();
    EXPECT_EQ(cloud.refreshCount(), 1);
    // The refresh identifies itself by the refresh token in its body alone; the expired access
    // token must not go along as a header.
    EXPECT_EQ(cloud.refreshBodies(), std::vector<std::string>{R"({"refreshToken":"r1"})"});
    EXPECT_FALSE(cloud.refreshHadAuthorization());
    const auto sent = cloud.requests();
    ASSERT_EQ(sent.size(), 2u);
    // Key and body have to be the same on both attempts, so that a service which handles
    // idempotency keys can see one job and not two. Only the Authorization value changes.
    EXPECT_EQ(sent[0].idempotencyKey, "KEY-1");
    EXPECT_EQ(sent[1].idempotencyKey, "KEY-1");
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(sent[1].authorization, "Bearer " + cloud.access());
    EXPECT_EQ(a.accessToken(), cloud.access());
    EXPECT_EQ(a.refreshToken(), cloud.refresh());
    EXPECT_EQ(*signedIn, 0);

    // The stored session is the new one, base64url without padding.
    const auto stored = storedSession();
    ASSERT_TRUE(stored);
    // Base64url replaces + and / with - and _, and padding would show as =, so none of these three
    // characters may appear.
    EXPECT_EQ(stored->find_first_of("=+/"), std::string::npos) << *stored;
    EXPECT_EQ(AccountCenter::decodeSession(*stored),
              (CloudSession{cloud.access(), cloud.refresh()}));

    // A second 401 after the refresh fails with its own text, without a third attempt.
    cloud.setAnswer("/api/v1/test/always", Answer{401, R"({"error":{"message":"No access"}})"});
    const auto again = request("api/v1/test/always", "GET");
    EXPECT_EQ(again.errorMessage(), "No access");
    // Two requests from the first part plus the attempt and its one retry here make 4. The refresh
    // itself succeeded both times, which is why the user stays signed in although the call was
    // refused.
    EXPECT_EQ(cloud.requests().size(), 4u);
    EXPECT_EQ(cloud.refreshCount(), 2);
    EXPECT_TRUE(a.isSignedIn());
}

// With an empty refresh token there is nothing to refresh with, so the 401's own text goes to the
// caller. That alone is no reason to sign out: the session stays both in memory and in the
// keychain.
TEST_F(CloudTest, A401WithoutRefreshTokenKeepsTheUserSignedIn) {
    auto& cloud = serve(accessToken("a1"), "");
    AccountCenter& a = start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "")));
    cloud.expireAccess();
    const auto r = request("api/v1/test/x");
    EXPECT_EQ(r.errorMessage(), "Token expired");
    EXPECT_EQ(cloud.refreshCount(), 0);
    EXPECT_TRUE(a.isSignedIn());
    EXPECT_TRUE(storedSession());
}

TEST_F(CloudTest, ARefusedRefreshSignsOutWithTheFirstAnswersText) {
    // A refresh counts as refused on an error status, and also on a 200 without a full pair of
    // tokens: the second row lacks the refresh token and the third is no object.
    const std::pair<Answer, std::string> refusals[] = {
        {{400, R"({"error":"invalid_grant"})"}, "Token expired"},
        {{200, R"({"accessToken":"new"})"}, "Token expired"},
        {{200, "[]"}, "Token expired"},
    };
    for (const auto& [refusal, text] : refusals) {
        // Each row gets a new service and a new account, as the row before it ended signed out and
        // the request count below must start from zero.
        auto& cloud = serve(accessToken("a1", "ann@example.com"), "r1");
        AccountCenter& a = start();
        ASSERT_TRUE(signIn(sessionToken(accessToken("a1", "ann@example.com"), "r1")));
        cloud.expireAccess();
        cloud.setRefreshAnswer(refusal);
        const auto r = request("api/v1/test/x");
        // The text comes from the 401 that set off the refresh. "invalid_grant" from the refresh's
        // own answer must not reach the user.
        EXPECT_EQ(r.errorMessage(), text) << refusal.body;
        EXPECT_FALSE(a.isSignedIn());
        EXPECT_EQ(a.email(), std::nullopt);
        EXPECT_EQ(storedSession(), std::nullopt);
        // Later calls are asked to sign in, and send nothing.
        EXPECT_EQ(request("api/v1/test/y").errorMessage(), "Sign in to your Pelmora account.");
        // The one request is the first attempt: it isn't retried after the refused refresh, and
        // the later call stops before the network.
        EXPECT_EQ(cloud.requests().size(), 1u);
    }
}

TEST_F(CloudTest, ARefreshWithoutAnswerKeepsTheSession) {
    // The service drops the refresh's connection: no answer, so no sign-out.
    RawCloud raw([](const std::string& path) {
        // An empty reply string stands for a connection closed without an answer.
        if (path.find("refresh") != std::string::npos) return std::string();
        return RawHttpServer::reply(401, R"({"error":{"message":"Token expired"}})");
    });
    settings.setCloudURL(raw.server.url());
    const std::string token = sessionToken(accessToken("a1"), "r1");
    ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, token));
    AccountCenter& a = start();
    settle();
    const auto r = request("api/v1/test/x");
    // The caller sees the refresh's transport error here and not "Token expired": whether the
    // session is still good is unknown, so the stored token must stay exactly as it was.
    EXPECT_TRUE(r.failedWith<HttpTransportError>()) << r.errorMessage();
    EXPECT_TRUE(a.isSignedIn());
    EXPECT_EQ(a.refreshToken(), "r1");
    EXPECT_EQ(storedSession(), token);
}

TEST_F(CloudTest, CallsMeeting401ShareOneRefresh) {
    // Refresh tokens rotate: a second refresh with the first token would be refused.
    auto& cloud = serve(accessToken("a1"), "r1");
    AccountCenter& a = start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    cloud.expireAccess();
    std::vector<Outcome<json>> results;
    // Calls a.request directly, because the fixture's helper waits for its answer and the four
    // calls would then never overlap. Nothing runs the event loop until all four have been
    // started.
    for (int i = 0; i < 4; ++i)
        a.request("api/v1/test/" + std::to_string(i), "GET", std::nullopt, std::nullopt, nullptr,
                  [&](Outcome<json> r) { results.push_back(std::move(r)); });
    ASSERT_TRUE(runEventsUntil([&] { return results.size() == 4; }));
    for (const auto& r : results) EXPECT_TRUE(r.ok()) << r.errorMessage();
    EXPECT_EQ(cloud.refreshCount(), 1);
    EXPECT_TRUE(a.isSignedIn());
}

TEST_F(CloudTest, TheFrameStaysOnHttpAndWithinItsLimits) {
    auto& cloud = serve(accessToken("a1"), "r1");
    AccountCenter& a = start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    // A redirect to a file is not followed.
    cloud.setAnswer("/api/v1/test/file", Answer{200, ""});
    RawCloud redirecting([](const std::string&) {
        return std::string(
            "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
    });
    // Only the URL changes; the account keeps its session, so the request goes out signed in.
    settings.setCloudURL(redirecting.server.url());
    const auto toFile = request("api/v1/test/file");
    EXPECT_TRUE(toFile.failedWith<HttpTransportError>()) << toFile.errorMessage();

    // An answer beyond the cap fails without being read whole.
    settings.setCloudURL(cloud.url());
    cloud.setAnswer("/api/v1/test/huge",
                    Answer{200, "\"" + std::string(AccountCenter::maxAnswerBytes, 'x') + "\""});
    const auto huge = request("api/v1/test/huge");
    ASSERT_TRUE(huge.failedWith<HttpTransportError>());
    // get() on a failed Outcome throws the stored error, which is the way to its kind. The
    // assertion above makes sure that it does throw, so the catch can't be skipped unnoticed.
    try {
        huge.get();
    } catch (const HttpTransportError& e) {
        EXPECT_EQ(e.kind(), HttpTransportError::Kind::tooLarge);
    }

    // A proxy that isn't there leaves requests to this machine working.
    testing::ScopedEnvironment proxy("http_proxy", "http://127.0.0.1:9");
    testing::ScopedEnvironment allProxy("ALL_PROXY", "http://127.0.0.1:9");
    EXPECT_TRUE(request("api/v1/test/ok").ok());
    EXPECT_TRUE(a.isSignedIn());
}

TEST_F(CloudTest, UploadsSendOneFileByteForByte) {
    RawCloud raw([](const std::string&) {
        return RawHttpServer::reply(201, R"({"asset":{"url":"https://cdn.test/x.png"}})");
    });
    settings.setCloudURL(raw.server.url());
    ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, sessionToken("tok", "ref")));
    start();
    settle();
    // Bytes that careless handling would damage: a NUL, line breaks of both sorts, and a piece
    // that looks like the start of a boundary.
    static constexpr char bytes[] = "\x89PNG\r\n\x1A\n\0--pl-\r\n--";
    // The explicit length keeps the inner NUL and drops only the literal's terminator: 18 bytes.
    // Built from the bare pointer, the string would end after 8.
    const std::string data(bytes, sizeof bytes - 1);
    const auto r = upload(data, "image/png", "caf\xC3\xA9 \"1\".png");
    ASSERT_TRUE(r.ok()) << r.errorMessage();
    EXPECT_EQ(r.get(), "https://cdn.test/x.png");
    const auto sent = raw.server.requests().back();
    EXPECT_TRUE(sent.head.starts_with("POST /api/v1/studio/uploads HTTP/1.1\r\n"));
    // Unlike the JSON calls, an upload carries no User-Agent.
    EXPECT_EQ(sent.headerNames(),
              (std::vector<std::string>{"Host", "Accept", "Authorization", "X-Video-Source-App",
                                        "Content-Type", "Content-Length"}));
    const std::string type = sent.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(type.starts_with(prefix)) << type;
    const std::string boundary = type.substr(prefix.size());
    // "pl-" is 3 characters and a UUID in text form is 36, which makes 39.
    ASSERT_EQ(boundary.size(), 39u);
    EXPECT_TRUE(boundary.starts_with("pl-"));
    EXPECT_TRUE(Uuid::parse(boundary.substr(3)));
    // Parsing and printing again must give the same text, so the boundary uses the very form,
    // letter case included, that Uuid::toString() writes.
    EXPECT_EQ(boundary.substr(3), Uuid::parse(boundary.substr(3))->toString());
    EXPECT_EQ(sent.body,
              "--" + boundary +
                  "\r\nContent-Disposition: form-data; name=\"file\"; "
                  "filename=\"caf\xC3\xA9 \"1\".png\"\r\nContent-Type: image/png\r\n\r\n" +
                  data + "\r\n--" + boundary + "--\r\n");
}

TEST_F(CloudTest, UploadsSucceedOnlyWith201AndAnAssetURL) {
    auto& cloud = serve(accessToken("a1"), "r1");
    start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    // Contains a line with leading dashes between line breaks, so a parser that split on "--" and
    // not on the full boundary would cut the content short.
    const std::string data = "line one\r\n--not a boundary--\r\nend";

    // After a refresh the upload goes again with a new boundary; the service's parser reads it.
    cloud.expireAccess();
    const auto ok = upload(data, "text/plain", "notes.txt");
    ASSERT_TRUE(ok.ok()) << ok.errorMessage();
    EXPECT_EQ(ok.get(), "https://cdn.test/a.png");
    const auto uploads = cloud.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // The content type includes the boundary, so differing values show that the body was built
    // anew for the second attempt.
    EXPECT_NE(uploads[0].contentType, uploads[1].contentType);
    EXPECT_EQ(uploads[1].fileContent, data);
    EXPECT_EQ(uploads[1].fileName, "notes.txt");
    EXPECT_EQ(uploads[1].fileType, "text/plain");
    EXPECT_EQ(uploads[1].authorization, "Bearer " + cloud.access());

    // Uploads are stricter than requests: a 200 fails even with a usable URL, and so does a 201
    // whose URL is missing or not a string. Only "error.message" is shown to the user; a plain
    // string "error" is not, and 402 gets no wording of its own.
    const std::pair<Answer, std::string> cases[] = {
        {{200, R"({"asset":{"url":"https://cdn.test/a.png"}})"}, "Upload failed (200)"},
        {{201, R"({"asset":{}})"}, "Upload failed (201)"},
        {{201, R"({"asset":{"url":5}})"}, "Upload failed (201)"},
        {{413, R"({"error":{"message":"File too large"}})"}, "File too large"},
        {{402, R"({"error":"no credits"})"}, "Upload failed (402)"},
        {{500, "oops"}, "Upload failed (500)"},
    };
    for (const auto& [answer, text] : cases) {
        cloud.setUploadAnswer(answer);
        const auto r = upload("x", "image/png", "x.png");
        EXPECT_TRUE(failedWithAIError(r)) << answer.body;
        EXPECT_EQ(r.errorMessage(), text) << answer.body;
    }
}

TEST_F(CloudTest, WalletRefreshReadsIntegerCredits) {
    auto& cloud = serve(accessToken("a1"), "r1");
    AccountCenter& a = start();
    refreshWallet();  // signed out: nothing asked
    EXPECT_TRUE(cloud.walletAuthorizations().empty());
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));

    // Only whole numbers count: 2.5 becomes 0, not 2, and the string "12" is not converted. The
    // last value is 2^53 + 1, which a double can't hold; passing through one would give
    // 9007199254740992.
    const std::pair<json, std::int64_t> credits[] = {
        {1234, 1234}, {-5, -5},     {2.5, 0},
        {"12", 0},    {nullptr, 0}, {9007199254740993LL, 9007199254740993LL}};
    for (const auto& [value, expected] : credits) {
        cloud.setCredits(value);
        refreshWallet();
        EXPECT_EQ(a.credits(), expected) << value.dump();
        EXPECT_EQ(a.lastError(), std::nullopt);
    }
    // A success without the credits field reads as 0, whereas the failures below leave the last
    // known balance alone.
    cloud.setWalletAnswer(Answer{200, R"({"other":1})"});
    refreshWallet();
    EXPECT_EQ(a.credits(), 0);

    cloud.setCredits(77);
    // Clears the fixed answer set above, so that the wallet reports the 77 credits again.
    cloud.setWalletAnswer(std::nullopt);
    refreshWallet();
    cloud.setWalletAnswer(Answer{503, R"({"error":{"message":"Wallet unavailable"}})"});
    refreshWallet();
    EXPECT_EQ(a.lastError(), "Wallet unavailable");
    EXPECT_EQ(a.credits(), 77);

    // A transport failure leaves its own description.
    cloud.stop();
    refreshWallet();
    EXPECT_NE(a.lastError(), "Wallet unavailable");
    EXPECT_FALSE(a.lastError().value_or("").empty());
    EXPECT_EQ(a.credits(), 77);
    EXPECT_TRUE(a.isSignedIn());
}

TEST_F(CloudTest, ACallerGoneFirstGetsNothing) {
    auto& cloud = serve(accessToken("a1"), "r1");
    AccountCenter& a = start();
    ASSERT_TRUE(signIn(sessionToken(accessToken("a1"), "r1")));
    bool delivered = false;
    auto owner = std::make_unique<QObject>();
    // owner is the context object that the callback's delivery is tied to.
    a.request("api/v1/test/x", "GET", std::nullopt, std::nullopt, owner.get(),
              [&](Outcome<json>) { delivered = true; });
    // Destroyed before the event loop has run again, so the answer can't have been delivered yet.
    owner.reset();
    // A later request's answer arrives after the first one's would have.
    EXPECT_TRUE(request("api/v1/test/y").ok());
    EXPECT_FALSE(delivered);
    (void)cloud;
}

}  // namespace
}  // namespace pelmora

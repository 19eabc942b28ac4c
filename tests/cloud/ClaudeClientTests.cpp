#include "cloud/ClaudeClient.h"

#include <mutex>
#include <stdexcept>

#include "cloud/CloudFixture.h"
#include "cloud/MessagesTestServer.h"
#include "model/AIError.h"
#include "model/Uuid.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::accessToken;
using testing::CloudTest;
using testing::Provider;
using testing::RawHttpServer;
using testing::runEventsUntil;
using testing::ScopedEnvironment;
using testing::sessionToken;
using Configuration = ClaudeClient::Configuration;

// The escapes are the UTF-8 bytes of a right arrow. The space after \x92 ends the escape; without
// it the A of "AI" would be read as another hex digit.
const std::string kRefused = "Anthropic key refused. Check it in Settings \xE2\x86\x92 AI.";

class ClaudeTest : public CloudTest {
protected:
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped the test, so the key is touched only if
        // the test really ran. It is cleared while the base fixture's account still exists.
        if (!::testing::Test::IsSkipped()) settings.setAnthropicKey("");
        CloudTest::TearDown();
    }
    // Every call replaces the client, which ends any reference taken from an earlier call. A test
    // that wants one client throughout has to keep the reference and not call this again.
    ClaudeClient& client() {
        if (!account) start();
        claude.emplace(settings, *account, http);
        return *claude;
    }
    // Waits for one answer by running the event loop. If none arrives, the expectation fails and a
    // "no answer" failure is returned, so callers can go on examining an Outcome.
    Outcome<json> send(json body, const Configuration& c) {
        std::optional<Outcome<json>> result;
        client().send(std::move(body), c, nullptr, [&](Outcome<json> r) { result = std::move(r); });
        // Completion must come later through the event loop, even for a body that is rejected
        // before anything is sent, such as a JSON array.
        EXPECT_FALSE(result.has_value()) << "completed inside the call";
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return result ? *result : Outcome<json>::fail(std::runtime_error("no answer"));
    }
    // The system text, the schema and the limit of 900 are fixed here, and
    // StructuredSendsOneShotBodyAndReadsAnObject expects the same values in the body sent.
    Outcome<json> structured(const Configuration& c,
                             json content = json::array({{{"type", "text"}, {"text", "Go"}}})) {
        std::optional<Outcome<json>> result;
        client().structured("Be brief.", std::move(content), json{{"type", "object"}}, 900, c,
                            nullptr, [&](Outcome<json> r) { result = std::move(r); });
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return result ? *result : Outcome<json>::fail(std::runtime_error("no answer"));
    }
    void signInToCloud() {
        serve();
        start();
        ASSERT_TRUE(signIn(sessionToken(accessToken("a1", "ann@example.com"), "r1")));
    }

    // Declared before anthropic_, whose initializer asks it for its URL. Members are built in this
    // order and destroyed in reverse.
    Provider provider;
    ScopedEnvironment anthropic_{Endpoints::anthropicVariable, provider.url()};
    std::optional<ClaudeClient> claude;
};

// A provider answer with one text block: reply("ok") is
// {"content":[{"type":"text","text":"ok"}],"stop_reason":"end_turn"}.
json reply(std::string text, std::string stop = "end_turn") {
    return {{"content", json::array({{{"type", "text"}, {"text", std::move(text)}}})},
            {"stop_reason", std::move(stop)}};
}

// Keeps one client while settings and sign-in change beneath it, so a configuration remembered
// from the first case, which is nullopt, would fail in the second.
TEST_F(ClaudeTest, ConfigurationReadsSettingKeyAndSignInAfresh) {
    serve();
    start();
    struct Case {
        std::string setting, key;
        bool signedIn;
        std::optional<Configuration> expected;
    };
    // A key wins over a sign-in, and the sign-in counts only without a key. An empty setting gives
    // claude-opus-5, any other text is kept as it is, spaces included, and with neither key nor
    // sign-in there is no configuration even if a model is set.
    const Case cases[] = {
        {"", "", false, std::nullopt},
        {"", "sk-1", false, Configuration{"sk-1", "claude-opus-5"}},
        {" my model ", "sk-1", false, Configuration{"sk-1", " my model "}},
        {"claude-fable-5-1", "", true, Configuration{std::nullopt, "claude-fable-5-1"}},
        {"", "sk-2", true, Configuration{"sk-2", "claude-opus-5"}},
        {"", "", true, Configuration{std::nullopt, "claude-opus-5"}},
        {"x", "", false, std::nullopt},
    };
    ClaudeClient& c = client();
    for (const auto& k : cases) {
        settings.setAgentModel(k.setting);
        settings.setAnthropicKey(k.key);
        // The fourth case signs in and the next two stay signed in. The cases before it call
        // signOut on an account that never signed in, which must do no harm.
        if (k.signedIn && !account->isSignedIn()) {
            ASSERT_TRUE(signIn(sessionToken(accessToken("a1", "ann@example.com"), "r1")));
        }
        if (!k.signedIn) account->signOut();
        EXPECT_EQ(c.configuration(), k.expected) << k.setting << "|" << k.key << k.signedIn;
    }
}

TEST_F(ClaudeTest, DirectRequestHeadersAndBody) {
    struct Case {
        std::string model;
        json body;
        bool fallbacks;  // the beta header goes out
    };
    // The configured model replaces one already in the body. The last row's model gets no
    // fallbacks from the client, but the body brings its own, so the beta header still goes out
    // and "mine" stays unchanged.
    const Case cases[] = {
        {"claude-opus-5", {{"model", "old"}, {"max_tokens", 16000}}, true},
        {"claude-fable-5-1", {{"messages", json::array()}}, true},
        {" my model ", {{"model", "claude-opus-5"}, {"t\xC3\xA9", 1.5}}, false},
        {"claude-haiku-5", {{"fallbacks", "mine"}}, true},
    };
    for (const auto& c : cases) {
        provider.answer(200, reply("ok").dump());
        const auto r = send(c.body, {"sk-test", c.model});
        ASSERT_TRUE(r.ok()) << r.errorMessage();
        EXPECT_EQ(r.get(), reply("ok"));
        const auto sent = provider.last();
        EXPECT_TRUE(sent.head.starts_with("POST /v1/messages HTTP/1.1\r\n")) << sent.head;
        // Compared as a list, so the order counts too: the beta header, when present, sits between
        // anthropic-version and Content-Length.
        std::vector<std::string> names = {"Host", "Accept", "Content-Type", "x-api-key",
                                          "anthropic-version"};
        if (c.fallbacks) names.push_back("anthropic-beta");
        names.push_back("Content-Length");
        EXPECT_EQ(sent.headerNames(), names) << c.model;
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        EXPECT_EQ(sent.header("x-api-key"), "sk-test");
        EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
        if (c.fallbacks) {
            EXPECT_EQ(sent.header("anthropic-beta"), "server-side-fallback-2026-07-01");
        }

        // Only the two named models gain "fallbacks". The last case, for example, must arrive as
        // {"fallbacks":"mine","model":"claude-haiku-5"}, with the keys sorted as nlohmann::json
        // stores them.
        json expected = c.body;
        expected["model"] = c.model;
        if (c.model == "claude-opus-5" || c.model == "claude-fable-5-1")
            expected["fallbacks"] = "default";
        EXPECT_EQ(sent.body, expected.dump());  // compact
    }
}

TEST_F(ClaudeTest, DirectRequestIsBuiltWithTheLongTimeout) {
    // Builds the request without sending it. The base ends in a slash, and the URL must still have
    // a single one before v1.
    const auto r = ClaudeClient::directRequest(json{{"model", "m"}}, "sk", "https://h.test/");
    EXPECT_EQ(r.url, "https://h.test/v1/messages");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.timeout, std::chrono::seconds(600));
    EXPECT_TRUE(r.carriesSecret);
}

TEST_F(ClaudeTest, DirectStatusesBecomeTheTextsUsersSee) {
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> message;  // none: succeeds with an empty reply
    };
    // Only 200 succeeds, so 201 fails even with a well-formed reply. A 200 whose body isn't a JSON
    // object counts as an empty one. 401, 429 and 529 have fixed texts whatever the body says;
    // other statuses show error.message if there is one, else "Error" and the number, as for the
    // flat string in the second 500 row.
    const Case cases[] = {
        {200, "not json", std::nullopt},
        {200, "[1,2]", std::nullopt},
        {201, reply("fine").dump(), "Error 201"},
        {201, R"({"error":{"message":"Created?"}})", "Created?"},
        {401, R"({"error":{"type":"authentication_error","message":"invalid x-api-key"}})",
         kRefused},
        {429, R"({"error":{"message":"rate limited"}})", "Claude is busy, try again in a moment."},
        {529, "", "Claude is busy, try again in a moment."},
        {500, R"({"error":{"message":"Internal trouble"}})", "Internal trouble"},
        {500, R"({"error":"flat"})", "Error 500"},
        {503, "<html>", "Error 503"},
    };
    for (const auto& c : cases) {
        provider.answer(c.status, c.body);
        const auto r = send(json::object(), {"sk", "claude-opus-5"});
        if (!c.message) {
            ASSERT_TRUE(r.ok()) << c.status << r.errorMessage();
            EXPECT_EQ(r.get(), json::object());
            EXPECT_EQ(ClaudeClient::joinTextBlocks(r.get()), "");
        } else {
            EXPECT_TRUE(r.failedWith<AIError>()) << c.status;
            EXPECT_EQ(r.errorMessage(), *c.message) << c.status;
        }
    }
}

TEST_F(ClaudeTest, TransportAndEncodingFailuresPassThrough) {
    std::string closed;
    {
        // Needed only for its URL. The server is gone at the end of this block, so connecting to
        // that port fails.
        RawHttpServer gone([](const RawHttpServer::Request&) { return std::string(); });
        closed = gone.url();
    }
    {
        ScopedEnvironment to(Endpoints::anthropicVariable, closed);
        const auto r = send(json::object(), {"sk", "m"});
        ASSERT_TRUE(r.failedWith<HttpTransportError>());
        EXPECT_FALSE(r.failedWith<AIError>());
        // get() throws the stored exception, and catching it by its own type shows that it wasn't
        // turned into an AIError. The ASSERT above makes sure there is a failure to throw.
        try {
            r.get();
        } catch (const HttpTransportError& e) {
            EXPECT_EQ(e.kind(), HttpTransportError::Kind::failed);
            EXPECT_TRUE(std::string(e.what()).starts_with("Failed to connect to 127.0.0.1"))
                << e.what();
        }
    }
    // A body with bytes that aren't UTF-8 fails with the encoding error; nothing is sent.
    const auto before = provider.count();
    // These bytes make nlohmann::json throw while the body is written out as text, so the failure
    // comes before any connection; the unchanged count below confirms it.
    const auto bad = send(json{{"system", std::string("\xFF\xFE")}}, {"sk", "m"});
    EXPECT_TRUE(bad.failedWith<nlohmann::json::type_error>());
    const auto notObject = send(json::array(), {"sk", "m"});
    EXPECT_FALSE(notObject.ok());
    EXPECT_EQ(provider.count(), before);
    // Keyless and signed out, the sign-in comes first; an object is required before that.
    const auto signedOut = send(json{{"system", std::string("\xFF")}}, {std::nullopt, "m"});
    // This body couldn't be encoded either, so getting the sign-in text shows that the session is
    // checked before the body is written out.
    EXPECT_EQ(signedOut.errorMessage(), "Sign in to your Pelmora account.");
    EXPECT_TRUE(send(json::array(), {std::nullopt, "m"}).failedWith<std::invalid_argument>());
}

TEST(ClaudeClientHost, KeyGoesOnlyOverHttpsOrToThisMachine) {
    // An override is taken if it is https, or http to 127.0.0.1. Plain http to another host,
    // another scheme, an empty value and an unset variable all lead to the built-in host.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "https://api.anthropic.com"},
        {"", "https://api.anthropic.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://proxy.example.com/llm", "https://proxy.example.com/llm"},
        {"http://example.com", "https://api.anthropic.com"},
        {"ftp://127.0.0.1", "https://api.anthropic.com"},
    };
    for (const auto& [variable, base] : cases) {
        ScopedEnvironment to(Endpoints::anthropicVariable, variable);
        // rfind with position 0 finds the base only at the very start, so this is a prefix test
        // and allows something to follow, such as a slash.
        EXPECT_EQ(ClaudeClient::providerBase().rfind(base, 0), 0u) << variable.value_or("unset");
    }
}

TEST_F(ClaudeTest, CloudPathGoesThroughTheFrame) {
    signInToCloud();
    const std::string path = "/api/v1/studio/claude";
    // An object under "message" is taken out and returned alone, without the "id" beside it.
    server->setAnswer(path, {200, json{{"message", reply("inner")}, {"id", 1}}.dump()});
    const auto a = send({{"model", "x"}}, {std::nullopt, "claude-opus-5"});
    ASSERT_TRUE(a.ok()) << a.errorMessage();
    EXPECT_EQ(a.get(), reply("inner"));

    // Here "message" is a string, so there is nothing to unwrap and the whole answer is returned.
    server->setAnswer(path, {200, R"({"message":"text","content":[]})"});
    const auto b = send(json::object(), {std::nullopt, "other"});
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b.get(), json::parse(R"({"message":"text","content":[]})"));

    const auto got = server->requests();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& g : got) {
        EXPECT_EQ(g.method, "POST");
        EXPECT_EQ(g.path, path);
        EXPECT_EQ(g.authorization, "Bearer " + server->access());
        EXPECT_TRUE(Uuid::parse(g.idempotencyKey).has_value()) << g.idempotencyKey;
        // The cloud gets the account's bearer token alone; headers meant for the provider must not
        // appear on this route.
        for (const auto& [name, value] : g.headers) {
            EXPECT_NE(name, "x-api-key");
            EXPECT_FALSE(name.starts_with("anthropic-")) << name;
        }
    }
    // Separate sends need separate keys; only a retry of the same send may repeat one.
    EXPECT_NE(got[0].idempotencyKey, got[1].idempotencyKey);
    // The body rules match the direct route: "x" gives way to the configured model, and
    // "fallbacks" is added for claude-opus-5 but not for "other".
    EXPECT_EQ(json::parse(got[0].body),
              (json{{"model", "claude-opus-5"}, {"fallbacks", "default"}}));
    EXPECT_EQ(json::parse(got[1].body), (json{{"model", "other"}}));
    EXPECT_EQ(provider.count(), 0u);
}

TEST_F(ClaudeTest, CloudFailuresComeFromTheFrame) {
    signInToCloud();
    const std::string path = "/api/v1/studio/claude";
    server->setAnswer(path, {402, R"({"error":{"message":"Top up."}})"});
    const auto poor = send(json::object(), {std::nullopt, "m"});
    EXPECT_EQ(poor.errorMessage(), "Not enough credits. Top up.");

    // An expired session is refreshed once, and the request retried with the same key.
    server->setAnswer(path, {200, reply("again").dump()});
    server->expireAccess();
    // Read just before the send, so the difference below counts only the refresh which that send
    // causes.
    const int refreshes = server->refreshCount();
    const auto r = send(json::object(), {std::nullopt, "m"});
    ASSERT_TRUE(r.ok()) << r.errorMessage();
    EXPECT_EQ(ClaudeClient::joinTextBlocks(r.get()), "again");
    EXPECT_EQ(server->refreshCount(), refreshes + 1);
    const auto got = server->requests();
    // At least three: the 402 above, the attempt refused for its expired session, and the retry.
    // The last two belong to one send and so share a key.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[got.size() - 1].idempotencyKey, got[got.size() - 2].idempotencyKey);

    // Several requests in flight at once each get their own answer.
    std::vector<std::optional<Outcome<json>>> results(3);
    // The vector already has its full size, because each callback holds a reference to its slot.
    // client() makes a new client on each pass, so the earlier requests must finish without the
    // object that sent them.
    for (auto& slot : results)
        client().send(json::object(), {std::nullopt, "m"}, nullptr,
                      [&slot](Outcome<json> o) { slot = std::move(o); });
    ASSERT_TRUE(runEventsUntil(
        [&] { return std::ranges::all_of(results, [](const auto& s) { return s.has_value(); }); }));
    for (const auto& s : results) EXPECT_TRUE(s->ok()) << s->errorMessage();
}

TEST(ClaudeClientText, JoinTextBlocks) {
    const json t = {{"type", "text"}, {"text", "Hel"}};
    const json tool = {{"type", "tool_use"}, {"text", "X"}, {"input", json::object()}};
    const json lo = {{"type", "text"}, {"text", "lo"}};
    struct Case {
        json reply;
        std::string text;
    };
    // Texts are joined with nothing between them, "Hel" and "lo" to "Hello". Objects that aren't
    // complete text blocks are skipped, but a bare string among the blocks empties the whole
    // result, as does content that isn't an array.
    const Case cases[] = {
        {{{"content", {t, tool, lo}}}, "Hello"},
        {{{"content", {t, {{"type", "text"}}, {{"text", "no type"}}, {{"type", 1}}, lo}}}, "Hello"},
        {{{"content", {t, "loose", lo}}}, ""},
        {{{"content", "text"}}, ""},
        {json::object(), ""},
        {json::array(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ClaudeClient::joinTextBlocks(c.reply), c.text) << c.reply;
}

TEST_F(ClaudeTest, StructuredSendsOneShotBodyAndReadsAnObject) {
    // The model's answer is JSON held as text inside the reply, so it is parsed a second time to
    // get the object.
    provider.answer(200, reply(R"({"slides":[1,2]})").dump());
    const json content = json::array({{{"type", "text"}, {"text", "Make slides"}}});
    const auto r = structured({"sk", "claude-fable-5-1"}, content);
    ASSERT_TRUE(r.ok()) << r.errorMessage();
    EXPECT_EQ(r.get(), (json{{"slides", {1, 2}}}));
    EXPECT_EQ(json::parse(provider.last().body),
              (json{{"max_tokens", 900},
                    {"system", "Be brief."},
                    {"messages", {{{"role", "user"}, {"content", content}}}},
                    {"output_config",
                     {{"format", {{"type", "json_schema"}, {"schema", {{"type", "object"}}}}}}},
                    {"model", "claude-fable-5-1"},
                    {"fallbacks", "default"}}));

    struct Case {
        int status;
        json answer;
        std::string message;
    };
    const std::string unreadable = "Couldn't read Claude's answer.";
    // A refusal is reported even though its text would parse. Valid JSON that isn't an object is
    // unreadable too. 1e400 is beyond a double, which nlohmann::json reports as out_of_range and
    // not as a parse error, and it must end in the same message. The empty reply has no text to
    // parse.
    const Case cases[] = {
        {200, reply(R"({"a":1})", "refusal"), "Claude declined this request."},
        {200, reply("[1,2]"), unreadable},
        {200, reply("\"text\""), unreadable},
        {200, reply("42"), unreadable},
        {200, reply(R"({"big":1e400})"), unreadable},
        {200, reply(R"({"a":)"), unreadable},
        {200, json::object(), unreadable},
        {429, json::object(), "Claude is busy, try again in a moment."},
    };
    for (const auto& c : cases) {
        provider.answer(c.status, c.answer.dump());
        const auto s = structured({"sk", "m"});
        EXPECT_TRUE(s.failedWith<AIError>()) << c.answer;
        EXPECT_EQ(s.errorMessage(), c.message) << c.answer;
    }
}

}  // namespace
}  // namespace pelmora

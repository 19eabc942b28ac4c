/*
 * Tests the MCP server inside the app from the outside in: raw HTTP requests over loopback,
 * JSON-RPC messages handed straight to the bridge, the set-up texts, starting and stopping, and
 * where the access token comes from. The bridge tests share a fixture that owns one bridge at a
 * time, built by make() or serve() and reached by send() and post(). The token tests use a keyring
 * and clear its token entry before and after each test, under a lock. Within a test the steps
 * often build on the state left by the step before, so their order matters.
 */
#include "agent/AgentBridge.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "agent/AgentTestSupport.h"
#include "agent/TestToolFamily.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModelFixture.h"
#include "platform/net/RawHttpClient.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"

namespace pelmora {
namespace {

using testing::RawReply;

// Has the shape of a generated token, 32 lowercase hex digits, but is fixed so that requests can
// be written out in the tests.
constexpr const char* kBridgeToken = "0123456789abcdef0123456789abcdef";

// Built once and shared by the bridges of the fixture; being static, it outlives each of them.
const ToolTable& bridgeTestTable() {
    static const ToolTable table(testing::makeTestTools());
    return table;
}

class BridgeTest : public testing::AppModelTest {
protected:
    // The base fixture creates the app, so it has to run before the tools are bound to it.
    void SetUp() override {
        AppModelTest::SetUp();
        AgentTools::bindAppModel(&*app);
    }
    // The reverse of the set-up: the bridge was built on the app and its defaults, so it goes
    // first, and the tools let go of the app before the base fixture takes it down.
    void TearDown() override {
        bridge.reset();
        AgentTools::bindAppModel(nullptr);
        AppModelTest::TearDown();
    }

    AgentBridge& make(McpEnvironment environment) {
        // The new bridge is constructed before the assignment destroys the old one. A reference
        // returned by an earlier make() dangles from here on, so a test must finish with one
        // bridge before it asks for the next.
        bridge = std::make_unique<AgentBridge>(*app, bridgeTestTable(), std::move(environment),
                                               defaults);
        return *bridge;
    }
    // A running server on a port the system chose.
    AgentBridge& serve() {
        make({0, kBridgeToken});
        bridge->start();
        // EXPECT and not ASSERT, because the fatal form needs a function that returns void. A
        // failed start is reported, but the test goes on.
        EXPECT_TRUE(bridge->isRunning());
        return *bridge;
    }

    // One raw request over loopback while the main thread serves it.
    RawReply send(const std::string& method, const std::string& path,
                  std::optional<std::string> token, const std::string& body) {
        std::string head = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        // Without a token the whole header is left out, which is a different case from sending a
        // wrong one.
        if (token) head += "Authorization: Bearer " + *token + "\r\n";
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        // The port is read before the exchange starts and captured by value with the request, so
        // the lambda itself touches neither the bridge nor the fixture.
        const std::uint16_t port = bridge->port();
        return RawReply::parse(testing::whileServing(
            [port, request = head + body] { return testing::exchange(port, {request}); }));
    }
    RawReply post(const std::string& body) { return send("POST", "/mcp", kBridgeToken, body); }

    std::unique_ptr<AgentBridge> bridge;
};

std::string header(const RawReply& reply, const std::string& name) {
    auto it = reply.headers.find(name);
    return it == reply.headers.end() ? "<none>" : it->second;
}

// Runs a table of single requests against one server, then looks closer at the replies that a
// whole-body comparison would not suit: initialize, tools/list and a tool that uses a worker
// thread.
TEST_F(BridgeTest, HttpChecksAndJsonRpcMessages) {
    serve();
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::optional<std::string> token;
        std::string body;
        const char* status;
        const char* contentType;
        std::string reply;  // compared as JSON when it is JSON, else exactly
    };
    // Used twice: in a row of the table, where status and headers are checked, and again after the
    // loop, where the reply is taken apart.
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})";
    // The rows run in order on the same bridge, and the lastCall check after the loop relies on
    // the last tools/call row naming echo. The wrong token is the right one with a character
    // added, so comparing just a prefix would let it through. A GET without a token expects 401
    // and with one 405, so authorization comes before the method check. A missing id means a
    // notification, answered by 202 and no body, while an explicit null id still gets a reply.
    const Case cases[] = {
        {"trailing slash", "POST", "/mcp/", kBridgeToken, "{}", "HTTP/1.1 404 Error",
         "application/json", R"({"error":"not found"})"},
        {"capitals", "POST", "/MCP", kBridgeToken, "{}", "HTTP/1.1 404 Error", "application/json",
         R"({"error":"not found"})"},
        {"GET without a token", "GET", "/mcp", std::nullopt, "", "HTTP/1.1 401 Error",
         "application/json", R"({"error":"unauthorized"})"},
        {"wrong token", "POST", "/mcp", std::string(kBridgeToken) + "0", "{}", "HTTP/1.1 401 Error",
         "application/json", R"({"error":"unauthorized"})"},
        {"GET with the token", "GET", "/mcp", kBridgeToken, "", "HTTP/1.1 405 Error", "<none>", ""},
        {"empty body", "POST", "/mcp", kBridgeToken, "", "HTTP/1.1 200 OK", "application/json",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"lone scalar", "POST", "/mcp", kBridgeToken, "42", "HTTP/1.1 200 OK", "application/json",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        {"empty batch", "POST", "/mcp", kBridgeToken, "[]", "HTTP/1.1 202 Accepted",
         "application/json", ""},
        {"batch with a number", "POST", "/mcp", kBridgeToken, "[{}, 1]", "HTTP/1.1 400 Error",
         "application/json", R"({"error":"bad request"})"},
        {"initialize and initialized", "POST", "/mcp", kBridgeToken,
         "[" + initialize + R"(,{"jsonrpc":"2.0","method":"notifications/initialized"}])",
         "HTTP/1.1 200 OK", "application/json", ""},
        {"tools/call without id", "POST", "/mcp", kBridgeToken,
         R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"echo","arguments":{"text":"x"}}})",
         "HTTP/1.1 202 Accepted", "application/json", ""},
        {"id null", "POST", "/mcp", kBridgeToken, R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
         "HTTP/1.1 200 OK", "application/json", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        {"unknown tool", "POST", "/mcp", kBridgeToken,
         R"({"jsonrpc":"2.0","id":"a","method":"tools/call","params":{"name":"Echo"}})",
         "HTTP/1.1 200 OK", "application/json",
         R"({"jsonrpc":"2.0","id":"a","result":{"content":[{"type":"text","text":"Unknown tool Echo"}],"isError":true}})"},
        {"tool call", "POST", "/mcp", kBridgeToken,
         R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo","arguments":{"text":"ab","times":2}}})",
         "HTTP/1.1 200 OK", "application/json",
         R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":"abab"}]}})"},
        {"bad arguments", "POST", "/mcp", kBridgeToken,
         R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"echo","arguments":{"txt":"ab"}}})",
         "HTTP/1.1 200 OK", "application/json",
         R"({"jsonrpc":"2.0","id":8,"result":{"content":[{"type":"text","text":"echo: unknown argument txt. Expected: text, times."}],"isError":true}})"},
        {"unknown method", "POST", "/mcp", kBridgeToken,
         R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})", "HTTP/1.1 200 OK",
         "application/json",
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: resources/list"}})"},
        {"no method", "POST", "/mcp", kBridgeToken, R"({"id":3})", "HTTP/1.1 200 OK",
         "application/json",
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: "}})"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to each failure below, since the rows share the same lines.
        SCOPED_TRACE(c.name);
        const RawReply reply = send(c.method, c.path, c.token, c.body);
        EXPECT_EQ(reply.statusLine, c.status);
        EXPECT_EQ(header(reply, "Content-Type"), c.contentType);
        EXPECT_EQ(header(reply, "Connection"), "close");
        // Compared with the body that arrived, so replies without a body must state a length of 0.
        EXPECT_EQ(header(reply, "Content-Length"), std::to_string(reply.body.size()));
        // Selects the 405 row: the other GET has no token and is turned away with 401.
        if (std::string(c.method) == "GET" && c.token) {
            EXPECT_EQ(header(reply, "Allow"), "POST");
        }
        if (c.reply.empty()) {
            // This row leaves its reply empty because its body is checked after the loop; in the
            // other rows an empty reply means the body must be empty.
            if (std::string(c.name) != "initialize and initialized") {
                EXPECT_EQ(reply.body, "");
            }
            continue;
        }
        // Both sides are parsed, so spacing in the reply does not matter; the raw body is printed
        // on a mismatch.
        EXPECT_EQ(Json::parse(reply.body), Json::parse(c.reply)) << reply.body;
    }
    EXPECT_EQ(bridge->lastCall(), "echo");  // the unknown tool set it too, before the others

    // The batch answers only the initialize request, echoing its protocol version.
    const RawReply batch =
        post("[" + initialize + R"(,{"jsonrpc":"2.0","method":"notifications/initialized"}])");
    const Json replies = Json::parse(batch.body);
    // Stops the test here when the count is wrong, as the next lines index the first element.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["id"], 1);
    const Json& result = replies[0]["result"];
    EXPECT_EQ(result["protocolVersion"], "2024-11-05");
    EXPECT_EQ(result["capabilities"], Json::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(result["serverInfo"],
              Json::parse(R"({"name":"pelmora","title":"Pelmora","version":"3.0"})"));
    EXPECT_EQ(result["instructions"], AgentBridge::instructions());
    // Without a version the current one is answered.
    EXPECT_EQ(
        Json::parse(post(R"({"id":1,"method":"initialize"})").body)["result"]["protocolVersion"],
        "2025-06-18");

    // tools/list: the table in order, written once, with every schema.
    const Json list = Json::parse(post(R"({"jsonrpc":"2.0","id":5,"method":"tools/list"})").body);
    // The expected value comes from the same table the bridge was given, so a change to the test
    // tools needs no change here. The next line pins the order by its first entry.
    EXPECT_EQ(list["result"], Json::parse(bridgeTestTable().toolsListResult()));
    EXPECT_EQ(list["result"]["tools"][0]["name"], "echo");

    // A tool that waits for a worker answers once it is back on the main thread.
    const Json worker = Json::parse(
        post(R"({"id":9,"method":"tools/call","params":{"name":"on_worker","arguments":{"n":4}}})")
            .body);
    // The tool's result is itself JSON inside a text field and is compared as a plain string, so
    // its key order and spacing count here, unlike in the table above.
    EXPECT_EQ(
        worker["result"]["content"][0]["text"],
        R"({"resumed_on_main":true,"started_on_main":true,"sum":10,"worker_was_main":false})");
}

// Calls handleMessage directly, without HTTP, to show that trouble inside a tool or in writing its
// answer still ends in a JSON-RPC reply that carries the request's id.
TEST_F(BridgeTest, ARepliesThatCannotBeWrittenIsAnInternalError) {
    serve();
    // A tool whose text is not UTF-8 cannot be written as JSON: the client still gets a reply.
    auto reply = testing::runTask(bridge->handleMessage(
        Json::parse(R"({"id":"x","method":"tools/call","params":{"name":"fail"}})")));
    // There has to be a reply, and the task itself must not have ended in failure.
    ASSERT_TRUE(reply.get());
    ASSERT_FALSE(reply.failed());
    // The bytes FF and FE never occur in valid UTF-8, so the tool succeeds and the trouble only
    // arises when its text is written out as JSON. The table is static and so outlives the bridge
    // built on it.
    static const ToolTable broken({AgentTool{
        .name = "garbled",
        .description = "Answers bytes that are not text.",
        .run = [](Json) -> Task<ToolOutput> { co_return ToolOutput::text("\xFF\xFE"); }}});
    // A second bridge beside the fixture's, over the other table. It is never started, so it needs
    // no port.
    AgentBridge other(*app, broken, {0, kBridgeToken}, defaults);
    auto garbled = testing::runTask(other.handleMessage(
        Json::parse(R"({"id":"x","method":"tools/call","params":{"name":"garbled"}})")));
    // The code -32603 is JSON-RPC's internal error. The id "x" must survive, or the client could
    // not match the error to its request.
    EXPECT_EQ(
        Json::parse(*garbled.get()),
        Json::parse(
            R"({"jsonrpc":"2.0","id":"x","error":{"code":-32603,"message":"Internal error"}})"));
}

TEST(McpEnvironment, PortValues) {
    // The accepted form is one optional sign and then digits alone, with a value from 0 to 65535.
    // A minus is fine as long as the value is zero. Leading zeros do not count towards the size,
    // however many there are. 65536 and 70000 must be refused and not wrapped: cut to 16 bits they
    // would become 0 and 4464.
    const std::pair<std::optional<std::string>, std::optional<std::uint16_t>> cases[] = {
        {"8080", 8080},
        {"+8080", 8080},
        {"-000", 0},
        {"-0", 0},
        {"0", 0},
        {"65535", 65535},
        {"70000", std::nullopt},
        {"65536", std::nullopt},
        {"8080x", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {" 80", std::nullopt},
        {"++80", std::nullopt},
        {std::nullopt, std::nullopt},
        {"000000000000000000080", 80}};
    // The trace text tells an unset variable from an empty one.
    for (const auto& [text, port] : cases)
        EXPECT_EQ(McpEnvironment::parsePort(text), port) << text.value_or("<unset>");
}

TEST_F(BridgeTest, SetUpTextsByteForByte) {
    // No port in the environment and no start, so the addresses below come from the default and
    // later from the setting. The short token makes the expected texts easy to read.
    AgentBridge& b = make({std::nullopt, "tok123"});
    b.setBridgeProgram("/opt/pelmora/bin/pelmora-mcp");
    EXPECT_EQ(b.endpointURL(), "http://127.0.0.1:19555/mcp");
    EXPECT_EQ(b.makeCommandSetupText(),
              "claude mcp add --transport http pelmora http://127.0.0.1:19555/mcp --header "
              "\"Authorization: Bearer tok123\"");
    // Compared whole, so a change of indentation, key order or line breaks in the text has to be
    // repeated here.
    EXPECT_EQ(b.makeJSONSetupText(),
              "{\n"
              "  \"mcpServers\": {\n"
              "    \"pelmora\": {\n"
              "      \"command\": \"/opt/pelmora/bin/pelmora-mcp\",\n"
              "      \"env\": { \"PELMORA_MCP_URL\": \"http://127.0.0.1:19555/mcp\", "
              "\"PELMORA_MCP_TOKEN\": \"tok123\" }\n"
              "    }\n"
              "  }\n"
              "}");
    // The setting shows before the first start; one outside 0…65535 gives the default.
    settings->setMcpPort(4242);
    // Same bridge as before, still not started: the endpoint follows the setting at each call and
    // is not fixed at construction.
    EXPECT_EQ(b.endpointURL(), "http://127.0.0.1:4242/mcp");
    settings->setMcpPort(70000);
    // 70000 falls back to the default port and is not cut to 4464.
    EXPECT_EQ(b.endpointURL(), "http://127.0.0.1:19555/mcp");
    // By default the bridge program is beside this executable.
    AgentBridge fresh(*app, bridgeTestTable(), {}, defaults);
    EXPECT_TRUE(fresh.bridgeProgram().ends_with("/pelmora-mcp"));

    const std::string& text = AgentBridge::instructions();
    // The text ends without a line break, as checked below, so 29 breaks make 30 lines. Adding or
    // removing a line means changing this sum.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20 + 9);
    EXPECT_TRUE(
        text.starts_with("Pelmora edits designs and videos on this computer. Call "
                         "get_project first;"));
    EXPECT_TRUE(text.ends_with("positions and sizes are fractions of the frame."));
    // A case-sensitive search of the whole text, so a longer word that begins with these letters
    // would fail it too.
    EXPECT_EQ(text.find("Mac"), std::string::npos);
    // These fragments pin chosen wording, and those with a line break also pin which line follows
    // which.
    EXPECT_NE(text.find("frame by frame (step down to one frame)"), std::string::npos);
    EXPECT_NE(text.find("and act on exactly that.\nFree on-device tools"), std::string::npos);
    EXPECT_NE(text.find("when it says.\nFor the text of what's said"), std::string::npos);
    EXPECT_NE(text.find("the order of the edit; as paragraphs, timed paragraphs, SRT, VTT or words "
                        "with times; the language is found by listening when not given.\n\nTo "
                        "understand an edit"),
              std::string::npos);
    EXPECT_NE(text.find("a fade or a camera move.\nAlways check your work"), std::string::npos);
}

TEST_F(BridgeTest, StartStopAndTheBusyPort) {
    // Hold a port so the bridge cannot have it.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port stays 0 and bind lets the system pick a free one; a fixed number could
    // already be taken on the machine that runs the test.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket listens until it is closed below, so the port stays taken while the bridge tries
    // to start.
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    // getsockname has written the chosen port into the address in network byte order.
    const std::uint16_t busy = ntohs(address.sin_port);

    AgentBridge& b = make({busy, kBridgeToken});
    b.startIfEnabled();  // PELMORA_MCP_PORT names a port: it tries
    EXPECT_FALSE(b.isRunning());
    // Nothing was bound, so there is no port to report, not even the one that was asked for.
    EXPECT_EQ(b.port(), 0);
    // Fatal when there is no toast, since the next lines look inside it.
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "MCP server: port " + std::to_string(busy) + " is busy");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    ::close(holder);

    // Neither the setting nor the environment: nothing starts.
    AgentBridge& idle = make({std::nullopt, kBridgeToken});
    // This replaced the bridge that failed, and the test has not yet touched the mcpEnabled
    // setting, so both ways of asking for a start are absent.
    idle.startIfEnabled();
    EXPECT_FALSE(idle.isRunning());

    // Port 0 lets the system choose; the endpoint shows the bound port, also after a stop.
    AgentBridge& running = make({0, kBridgeToken});
    running.start();
    ASSERT_TRUE(running.isRunning());
    // Kept for the checks after the stop. It is the number the system gave, not the 0 that was
    // asked for.
    const std::uint16_t bound = running.port();
    EXPECT_NE(bound, 0);
    EXPECT_EQ(running.endpointURL(), "http://127.0.0.1:" + std::to_string(bound) + "/mcp");
    // post() goes through the fixture's bridge, which is this same object, and shows that the
    // bound port really answers.
    EXPECT_EQ(Json::parse(post(R"({"id":1,"method":"ping"})").body)["result"], Json::object());
    running.stop();
    EXPECT_FALSE(running.isRunning());
    // Unlike a start that failed, a stop keeps the last bound port, so the endpoint text does not
    // change.
    EXPECT_EQ(running.port(), bound);
    EXPECT_EQ(running.endpointURL(), "http://127.0.0.1:" + std::to_string(bound) + "/mcp");

    // The mcpEnabled setting starts it on the mcpPort setting.
    settings->setMcpEnabled(true);
    // Port 0 again, so this start does not depend on the default port being free.
    settings->setMcpPort(0);
    AgentBridge& enabled = make({std::nullopt, kBridgeToken});
    enabled.startIfEnabled();
    EXPECT_TRUE(enabled.isRunning());
}

// Refused are a token of the same length with one character changed, one cut short and one with a
// character added.
TEST(McpToken, MatchesInConstantTimeAndNeverEmpty) {
    EXPECT_TRUE(McpToken::matches("abc", "abc"));
    EXPECT_FALSE(McpToken::matches("abd", "abc"));
    EXPECT_FALSE(McpToken::matches("ab", "abc"));
    EXPECT_FALSE(McpToken::matches("abcd", "abc"));
    // Two equal strings, yet no match: otherwise a server without a token would accept a request
    // with an empty bearer.
    EXPECT_FALSE(McpToken::matches("", ""));
    const std::string fresh = McpToken::makeNew();
    // 32 hex digits stand for 16 bytes, or 128 bits.
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_EQ(fresh.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(McpToken::makeNew(), fresh);
}

// Fixture for tests that write to a keyring. That store outlives the test process, so each test
// starts and ends with the token entry cleared.
class TokenTest : public testing::AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        // Comes before the lock and the first write, so nothing in a keyring is touched unless
        // this requirement is met.
        PELMORA_REQUIRE_TEST_KEYRING();
        // Held until the fixture is destroyed, which is after TearDown, so the clearing there is
        // still under the lock.
        lock_.emplace();
        // Writing no value clears the entry. Without this a token left by another run would be
        // found instead of a new one being made.
        ASSERT_TRUE(writeKeychainItem(KeychainKey::mcpToken, std::nullopt));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp stopped early. An empty lock_ then means the
        // keyring was never reached, and its entry is left alone.
        if (lock_) writeKeychainItem(KeychainKey::mcpToken, std::nullopt);
        AppModelTest::TearDown();
    }
    std::optional<testing::KeyringLock> lock_;
};

// Walks through the sources in order of precedence. Each step depends on what the one before left
// in the keyring and the defaults, so steps cannot be moved freely.
TEST_F(TokenTest, EnvironmentThenKeyringThenOldDefaultThenNew) {
    // A new token goes to the keyring and stays.
    McpToken fresh(std::nullopt, defaults);
    const std::string made = fresh.get();
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(readKeychainItem(KeychainKey::mcpToken), made);
    // A separate object gets the same token, so it came from the store and not from a member of
    // the first one.
    EXPECT_EQ(McpToken(std::nullopt, defaults).get(), made);
    EXPECT_FALSE(fresh.isForThisRunOnly());
    EXPECT_FALSE(defaults.contains("mcpToken"));

    // The environment wins when not empty; an empty one is ignored.
    EXPECT_EQ(McpToken(std::string("from-env"), defaults).get(), "from-env");
    EXPECT_EQ(McpToken(std::string(""), defaults).get(), made);

    // A token an earlier version left in the defaults moves to the keyring.
    ASSERT_TRUE(writeKeychainItem(KeychainKey::mcpToken, std::nullopt));
    // The keyring was cleared first, because a token found there would be used before the defaults
    // are looked at.
    defaults.setText("mcpToken", "old-plain-token");
    EXPECT_EQ(McpToken(std::nullopt, defaults).get(), "old-plain-token");
    EXPECT_EQ(readKeychainItem(KeychainKey::mcpToken), "old-plain-token");
    EXPECT_FALSE(defaults.contains("mcpToken"));
    // Searches the file on disk as well, since removing the key in memory alone would leave the
    // token there in plain text.
    EXPECT_EQ(testing::readFile(defaultsFile()).find("old-plain-token"), std::string::npos);

    // An empty stored token counts as missing and is replaced.
    ASSERT_TRUE(writeKeychainItem(KeychainKey::mcpToken, std::nullopt));
    defaults.setText("mcpToken", "");
    // Neither the empty text nor the earlier token may come back: the entry in the keyring was
    // cleared, so a new one is made.
    const std::string replaced = McpToken(std::nullopt, defaults).get();
    EXPECT_EQ(replaced.size(), 32u);
    EXPECT_FALSE(defaults.contains("mcpToken"));

    // The bridge takes the token at start, and refuses an empty bearer.
    AgentBridge bridge(*app, AgentTools::allTools(), {0, std::nullopt}, defaults);
    // With no token in the environment the bridge finds the one the previous step stored in the
    // keyring.
    EXPECT_EQ(bridge.token(), replaced);
    // The closing quote is part of the search, so nothing may follow the token inside the header
    // text.
    EXPECT_NE(bridge.makeCommandSetupText().find("Bearer " + replaced + "\""), std::string::npos);
}

// Not on the keyring fixture, since this is the case where no keyring can be reached.
TEST(McpTokenWithoutKeyring, HoldsForThisRunOnly) {
    // No Secret Service on this bus address: nothing can be kept. (Each test runs in a process
    // of its own, and nothing here has asked the bus before.)
    testing::ScopedEnvironment noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    testing::ScratchFolder scratch;
    // Declared after the folder, so it is destroyed before the folder that holds its file.
    UserDefaults defaults(scratch / "defaults.json");
    // If a token can be read after all, the premise does not hold, and the checks below would say
    // nothing about the case.
    if (readKeychainItem(KeychainKey::mcpToken)) GTEST_SKIP() << "a keyring answered";
    McpToken token(std::nullopt, defaults);
    const std::string first = token.get();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_TRUE(token.isForThisRunOnly());
    // There is no store to read it back from, so the object itself has to keep the token between
    // calls.
    EXPECT_EQ(token.get(), first);  // the same for the whole run
    EXPECT_FALSE(defaults.contains("mcpToken"));
    // The folder is new, so a file here would mean that something was written while the token was
    // made.
    EXPECT_FALSE(std::filesystem::exists(scratch / "defaults.json"));
}

}  // namespace
}  // namespace pelmora

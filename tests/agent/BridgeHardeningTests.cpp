// The MCP endpoint used as an attacker and as a busy user would: deep nesting, bodies sent
// without the token, heads sent half and held, other sites' pages, many clients at once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agent/AgentBridge.h"
#include "agent/AgentTestSupport.h"
#include "agent/AgentTools.h"
#include "agent/ServerSideSocket.h"
#include "agent/TestToolFamily.h"
#include "agent/ToolTable.h"
#include "appmodel/AppModelFixture.h"
#include "platform/net/RawHttpClient.h"

using namespace std::chrono_literals;

namespace pelmora {
namespace {

using testing::RawHttpClient;
using testing::RawReply;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

class HardenedBridgeTest : public testing::AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        AgentTools::bindAppModel(&*app);
    }
    void TearDown() override {
        bridge.reset();
        AgentTools::bindAppModel(nullptr);
        AppModelTest::TearDown();
    }

    void serve(const ToolTable& tools) {
        bridge = std::make_unique<AgentBridge>(*app, tools, McpEnvironment{0, kToken}, defaults);
        bridge->start();
        ASSERT_TRUE(bridge->isRunning());
        port = bridge->port();
    }
    void serve() {
        static const ToolTable table(testing::makeTestTools());
        serve(table);
    }

    std::string head(const std::string& extra, std::size_t length) const {
        return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra +
               "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    }
    std::string request(const std::string& body, const std::string& extra = "") const {
        return head("Authorization: Bearer " + std::string(kToken) + "\r\n" + extra,
                    body.size()) +
               body;
    }
    // One request while the main thread serves it.
    RawReply post(const std::string& body, const std::string& extra = "") {
        return RawReply::parse(testing::whileServing(
            [port = port, bytes = request(body, extra)] { return testing::exchange(port, {bytes}); }));
    }

    std::unique_ptr<AgentBridge> bridge;
    std::uint16_t port = 0;
};

TEST_F(HardenedBridgeTest, DeepNestingIsAParseErrorAndServingGoesOn) {
    serve();
    const std::size_t depth = 100'000;
    const std::string deepId = std::string(depth, '[') + std::string(depth, ']');
    const std::string deepParams = std::string(depth, '{') + std::string(depth, '}');
    const Json parseError =
        Json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");
    for (const std::string& body :
         {R"({"jsonrpc":"2.0","id":)" + deepId + R"(,"method":"ping"})",
          R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo","arguments":)" +
              deepParams + "}}",
          "[" + deepId + "]"}) {
        const RawReply reply = post(body);
        EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
        ASSERT_FALSE(reply.body.empty());
        EXPECT_EQ(Json::parse(reply.body), parseError);
    }
    // As deep as the limit is still read.
    const std::string deepest = std::string(127, '[') + std::string(127, ']');
    EXPECT_EQ(Json::parse(post(R"({"id":)" + deepest + R"(,"method":"ping"})").body)["result"],
              Json::object());
}

// A web page can post to 127.0.0.1 without the token: the head is enough to refuse it, and
// none of its body is read or kept.
TEST_F(HardenedBridgeTest, BodiesAreRefusedAfterTheirHeadUnread) {
    serve();
    const std::size_t huge = 60'000'000;
    const std::string opening = head("Content-Type: text/plain\r\n", huge);
    RawHttpClient client(port);
    client.send(opening);
    std::atomic<bool> pushed{false};
    std::thread pusher([&] {
        // Whatever the socket takes until the server closes.
        const std::string chunk(1 << 20, 'x');
        for (std::size_t sent = 0; sent < huge && client.send(chunk); sent += chunk.size()) {}
        pushed = true;
    });
    const RawReply refused = RawReply::parse(client.readAll(10s));
    // The server's end is still open (it waits a moment for the client to close): of all that
    // reached it, it has taken the head alone.
    const auto taken = testing::bytesTakenByServer(client.fd(), port);
    pusher.join();
    EXPECT_EQ(refused.statusLine, "HTTP/1.1 401 Error");
    EXPECT_EQ(refused.body, R"({"error":"unauthorized"})");
    EXPECT_TRUE(pushed);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, opening.size());

    // With the token, a body beyond what any call needs is refused before it is sent.
    RawHttpClient large(port);
    large.send(request("").substr(0, request("").find("Content-Length")) +
               "Content-Length: " + std::to_string(AgentBridge::maxBodySize + 1) + "\r\n\r\n");
    const RawReply tooLarge = RawReply::parse(large.readAll(10s));
    EXPECT_EQ(tooLarge.statusLine, "HTTP/1.1 413 Error");
    EXPECT_FALSE(large.timedOut);
    // Up to the limit is served.
    std::string padded = R"({"id":1,"method":"ping","params":{"pad":")";
    padded += std::string(AgentBridge::maxBodySize - padded.size() - 3, 'p') + "\"}}";
    EXPECT_EQ(Json::parse(post(padded).body)["result"], Json::object());
}

TEST_F(HardenedBridgeTest, OtherSitesAndNamesAreRefused) {
    serve();
    const std::string ours = std::to_string(port);
    struct Row {
        const char* what;
        std::string headers;
        const char* status;
    };
    const Row rows[] = {
        {"another site", "Origin: https://evil.example.com\r\n", "HTTP/1.1 403 Error"},
        {"a look-alike", "Origin: http://127.0.0.1.evil.example\r\n", "HTTP/1.1 403 Error"},
        {"a page of this machine", "Origin: http://localhost:3000\r\n", "HTTP/1.1 200 OK"},
        {"an IPv6 loopback page", "Origin: http://[::1]:8080\r\n", "HTTP/1.1 200 OK"},
        {"a document without origin", "Origin: null\r\n", "HTTP/1.1 200 OK"},
        {"another name", "Host: evil.example.com:" + ours + "\r\n", "HTTP/1.1 403 Error"},
        {"another port", "Host: 127.0.0.1:1\r\n", "HTTP/1.1 403 Error"},
        {"localhost", "Host: localhost:" + ours + "\r\n", "HTTP/1.1 200 OK"},
        {"version spoken", "MCP-Protocol-Version: 2025-06-18\r\n", "HTTP/1.1 200 OK"},
        {"version unknown", "MCP-Protocol-Version: 2099-01-01\r\n", "HTTP/1.1 400 Error"},
        {"version malformed", "MCP-Protocol-Version: latest\r\n", "HTTP/1.1 400 Error"},
    };
    for (const Row& row : rows) {
        // The row's Host replaces ours (the later header wins).
        const RawReply reply = post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})", row.headers);
        EXPECT_EQ(reply.statusLine, row.status) << row.what;
    }
    // Before any version is agreed, initialize is answered whatever the header says.
    const RawReply first = post(R"({"id":1,"method":"initialize"})", "MCP-Protocol-Version: x\r\n");
    EXPECT_EQ(first.statusLine, "HTTP/1.1 200 OK");
}

// initialize answers a version the server speaks: the one asked for when it is one, the newest
// otherwise; the client's next request, which carries the answered version, is served.
TEST_F(HardenedBridgeTest, InitializeAgreesOnAVersionTheServerSpeaks) {
    serve();
    const std::pair<const char*, const char*> rows[] = {
        {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"},
        {"2025-06-18", "2025-06-18"}, {"2025-11-25", "2025-11-25"},
        {"2024-10-07", "2025-11-25"}, {"2099-01-01", "2025-11-25"},
        {"latest", "2025-11-25"},     {"", "2025-11-25"},
    };
    for (const auto& [asked, answered] : rows) {
        const RawReply reply = post(
            Json{{"jsonrpc", "2.0"},
                 {"id", 1},
                 {"method", "initialize"},
                 {"params", {{"protocolVersion", asked}, {"capabilities", Json::object()}}}}
                .dump());
        ASSERT_EQ(reply.statusLine, "HTTP/1.1 200 OK") << asked;
        const std::string version = Json::parse(reply.body)["result"]["protocolVersion"];
        EXPECT_EQ(version, answered) << asked;
        const RawReply next = post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
                                   "MCP-Protocol-Version: " + version + "\r\n");
        EXPECT_EQ(next.statusLine, "HTTP/1.1 200 OK") << asked;
    }
}

// 64 connections that send half a head and wait cannot keep a real client out.
TEST_F(HardenedBridgeTest, HalfSentHeadsDoNotLockClientsOut) {
    serve();
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>(port));
        idle.back()->send("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        const RawReply reply = post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
        if (reply.statusLine == "HTTP/1.1 200 OK") ++answered;
    }
    EXPECT_EQ(answered, 10);
}

// 32 authorised clients whose bodies stall after the head cannot keep a 33rd out: a body quiet
// past the grace gives way as an idle head does.
TEST_F(HardenedBridgeTest, StalledBodiesDoNotLockClientsOut) {
    serve();
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    std::vector<std::unique_ptr<RawHttpClient>> stalled;
    for (int i = 0; i < 32; ++i) {
        stalled.push_back(std::make_unique<RawHttpClient>(port));
        const std::string whole = request(body);
        stalled.back()->send(whole.substr(0, whole.size() - body.size() / 2));
    }
    const RawReply reply = RawReply::parse(testing::whileServing([&] {
        RawHttpClient client(port);
        client.send(request(body));
        std::string answer = client.readAll(20s);
        return client.timedOut ? std::string() : answer;
    }));
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_NE(reply.body.find("\"result\""), std::string::npos);
}

// Fifty clients at once, a new connection for every request, for two seconds: every request is
// answered, none is reset.
TEST_F(HardenedBridgeTest, FiftyClientsAreAllAnswered) {
    serve(AgentTools::allTools());
    app->openEditor(makeProject("Busy"));
    const std::string list = request(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    const std::string project = request(
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_project"}})");
    std::atomic<int> answered{0}, failed{0};
    testing::whileServing([&] {
        std::vector<std::thread> clients;
        const auto end = std::chrono::steady_clock::now() + 2s;
        for (int c = 0; c < 50; ++c)
            clients.emplace_back([&, c] {
                for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                    RawHttpClient client(port);
                    const bool sent = client.connected() && client.send((c + n) % 2 ? list : project);
                    const RawReply reply = RawReply::parse(client.readAll(20s));
                    const bool ok = sent && reply.statusLine == "HTTP/1.1 200 OK" &&
                                    reply.body.find("\"result\"") != std::string::npos &&
                                    reply.body.find("\"isError\":true") == std::string::npos;
                    (ok ? answered : failed)++;
                }
            });
        for (std::thread& client : clients) client.join();
        return 0;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_GE(answered, 50);
}

}  // namespace
}  // namespace pelmora

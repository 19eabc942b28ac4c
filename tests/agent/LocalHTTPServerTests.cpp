#include "agent/LocalHTTPServer.h"

#include "platform/net/RawHttpClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <vector>
#include <memory>
#include <thread>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>

using namespace std::chrono_literals;

namespace pelmora {
namespace {

using testing::exchange;
using testing::RawHttpClient;
using testing::RawReply;
using Request = LocalHTTPServer::Request;
using Response = LocalHTTPServer::Response;

// A server whose handler keeps every request it sees and answers 200 with "done".
class ServerTest : public ::testing::Test {
protected:
    void serve(LocalHTTPServer::Limits limits = {}) {
        server = std::make_unique<LocalHTTPServer>(
            [this](Request request) {
                std::lock_guard lock(mutex);
                seen.push_back(std::move(request));
                return Response{200, {}, "done"};
            },
            limits);
        port = server->start(0);
    }

    std::vector<Request> requests() {
        std::lock_guard lock(mutex);
        return seen;
    }

    std::mutex mutex;
    std::vector<Request> seen;
    std::unique_ptr<LocalHTTPServer> server;
    std::uint16_t port = 0;
};

struct ParseCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // a subset to check
    std::string body;
};

TEST_F(ServerTest, PutsRequestsTogetherAsTheyArrive) {
    serve();
    const std::vector<ParseCase> cases = {
        {"head and body in pieces",
         {"PO", "ST /mcp HTTP/1.1\r\nHost: x\r", "\n", "Content-Length: 5\r\n\r", "\n", "he",
          "llo"},
         "POST",
         "/mcp",
         {},
         {{"host", "x"}, {"content-length", "5"}},
         "hello"},
        {"no length ignores what follows",
         {"POST /a HTTP/1.1\r\n\r\nextra"},
         "POST",
         "/a",
         {},
         {},
         ""},
        {"length not a number",
         {"POST /a HTTP/1.1\r\nContent-Length: abc\r\n\r\nxyz"},
         "POST",
         "/a",
         {},
         {},
         ""},
        {"length with plus",
         {"POST /a HTTP/1.1\r\nContent-Length: +3\r\n\r\nabcdef"},
         "POST",
         "/a",
         {},
         {},
         "abc"},
        {"length minus zero",
         {"POST /a HTTP/1.1\r\nContent-Length: -0\r\n\r\nabc"},
         "POST",
         "/a",
         {},
         {},
         ""},
        {"length trimmed",
         {"POST /a HTTP/1.1\r\ncontent-LENGTH: \t 4 \r\n\r\nabcdef"},
         "POST",
         "/a",
         {},
         {},
         "abcd"},
        {"length overflowing",
         {"POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\nab"},
         "POST",
         "/a",
         {},
         {},
         ""},
        {"query rules",
         {"GET /mcp?a=1&a=2&b HTTP/1.1\r\n\r\n"},
         "GET",
         "/mcp",
         {{"a", "2"}, {"b", ""}},
         {},
         ""},
        {"percent-decoded path and query",
         {"GET /a%20b/%C3%A9?q=%41+b&%3D=x%26y#frag HTTP/1.1\r\n\r\n"},
         "GET",
         "/a b/\xC3\xA9",
         {{"q", "A+b"}, {"=", "x&y"}},
         {},
         ""},
        {"target that is no URL",
         {"GET /a%ZZ?x=1 HTTP/1.1\r\n\r\n"},
         "GET",
         "/a%ZZ?x=1",
         {},
         {},
         ""},
        {"method as sent, extra spaces", {"get   /x    HTTP/1.1\r\n\r\n"}, "get", "/x", {}, {}, ""},
        {"two words are enough", {"DELETE /y\r\n\r\n"}, "DELETE", "/y", {}, {}, ""},
        {"header case, blanks and duplicates",
         {"GET / HTTP/1.1\r\nAuthorization: \t Bearer x \t\r\nX-Dup: 1\r\nx-dup: 2\r\n"
          "no colon here\r\nX-Wide:\xC2\xA0v w\xE3\x80\x80\r\nName :v\r\nEmpty:\r\n\r\n"},
         "GET",
         "/",
         {},
         {{"authorization", "Bearer x"},
          {"x-dup", "2"},
          {"x-wide", "v w"},
          {"name ", "v"},
          {"empty", ""}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = requests().size();
        auto reply = RawReply::parse(exchange(port, c.pieces));
        EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
        auto all = requests();
        ASSERT_EQ(all.size(), before + 1);
        const auto& got = all.back();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.query, c.query);
        EXPECT_EQ(got.body, c.body);
        for (const auto& [name, value] : c.headers) {
            auto it = got.headers.find(name);
            ASSERT_NE(it, got.headers.end()) << name;
            EXPECT_EQ(it->second, value) << name;
        }
        EXPECT_EQ(got.headers.count("no colon here"), 0u);
    }
}

TEST_F(ServerTest, LargeBodyArrivingInManyWrites) {
    serve();
    std::string body(2 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 % 251);
    RawHttpClient client(port);
    client.send("POST /big HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n");
    for (std::size_t at = 0; at < body.size(); at += 65536)
        client.send(std::string_view(body).substr(at, 65536));
    EXPECT_EQ(RawReply::parse(client.readAll()).body, "done");
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].body, body);
}

TEST_F(ServerTest, OneRequestPerConnection) {
    serve();
    auto raw = exchange(port, {"GET /one HTTP/1.1\r\n\r\nGET /two HTTP/1.1\r\n\r\n"});
    EXPECT_EQ(raw.find("HTTP/1.1"), raw.rfind("HTTP/1.1"));
    auto all = requests();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].path, "/one");
}

// Requests that never complete are closed without a reply once the peer stops sending.
TEST_F(ServerTest, IncompleteRequestsCloseWithoutReply) {
    serve();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no end of head", "GET / HTTP/1.1\r\nHost: x\r\n"},
        {"body shorter than declared", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"},
        {"head not UTF-8", "GET /\xFF HTTP/1.1\r\n\r\n"},
        {"one word", "GET\r\n\r\n"},
        {"empty first line", "\r\nGET / HTTP/1.1\r\n\r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        RawHttpClient client(port);
        client.send(bytes);
        client.shutdownWrite();
        EXPECT_EQ(client.readAll(), "");
        EXPECT_FALSE(client.timedOut);
    }
    EXPECT_TRUE(requests().empty());
}

// Declared lengths that can never be served close the connection at once, without waiting for
// the peer, the deadline or the body.
TEST_F(ServerTest, RefusesNegativeAndOversizedLengthsAtOnce) {
    serve({.maxConnections = 32, .readDeadline = 60s, .writeTimeout = 60s});
    for (std::string length : {"-5", "-1", "67108865", "9223372036854775807"}) {
        SCOPED_TRACE(length);
        RawHttpClient client(port);
        client.send("POST / HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\nabc");
        EXPECT_EQ(client.readAll(5s), "");
        EXPECT_FALSE(client.timedOut);
    }
    // The limit itself is still waited for.
    RawHttpClient client(port);
    client.send("POST / HTTP/1.1\r\nContent-Length: 67108864\r\n\r\nabc");
    EXPECT_EQ(client.readAll(300ms), "");
    EXPECT_TRUE(client.timedOut);
    EXPECT_TRUE(requests().empty());
}

TEST_F(ServerTest, ReadDeadlineClosesSlowRequestsButNotSlowHandlers) {
    server = std::make_unique<LocalHTTPServer>(
        [](Request) {
            std::this_thread::sleep_for(400ms);
            return Response{200, {}, "late"};
        },
        LocalHTTPServer::Limits{.maxConnections = 32, .readDeadline = 200ms, .writeTimeout = 5s});
    port = server->start(0);

    RawHttpClient idle(port);
    RawHttpClient halfSent(port);
    halfSent.send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_EQ(idle.readAll(5s), "");
    EXPECT_FALSE(idle.timedOut);
    EXPECT_EQ(halfSent.readAll(5s), "");
    EXPECT_FALSE(halfSent.timedOut);

    // The deadline covers the request, not the handler's work.
    EXPECT_EQ(RawReply::parse(exchange(port, {"GET / HTTP/1.1\r\n\r\n"})).body, "late");
}

// Beyond the cap a connection waits to be accepted, never reset; one that has sent only part
// of its head for longer than a second gives its place to it.
TEST_F(ServerTest, ConnectionsBeyondTheCapWaitTheirTurn) {
    serve({.maxConnections = 2, .headDeadline = 60s, .readDeadline = 60s, .writeTimeout = 60s});
    RawHttpClient first(port);
    RawHttpClient second(port);
    first.send("G");
    second.send("G");

    RawHttpClient third(port);
    ASSERT_TRUE(third.connected());
    third.send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(RawReply::parse(third.readAll(10s)).body, "done");
    EXPECT_FALSE(third.timedOut);
    // The oldest opening made room; the other keeps its place while nobody waits.
    EXPECT_EQ(first.readAll(1s), "");
    EXPECT_FALSE(first.timedOut);
    second.readAll(200ms);
    EXPECT_TRUE(second.timedOut);

    // Each request counts until its reply is written, not while its connection lingers.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RawReply::parse(exchange(port, {"GET / HTTP/1.1\r\n\r\n"})).body, "done");
}

// Real clients are never the ones closed to make room: one accepted at once that writes its
// request a moment later (a client thread on a loaded machine) keeps its place while the listener
// is full of openings and others wait, every client that sends its request is answered, and the
// peers idling with half a head give way to them.
TEST_F(ServerTest, RealClientsKeepTheirPlaceBesideIdleHeads) {
    serve({.maxConnections = 4, .headDeadline = 60s, .readDeadline = 60s, .writeTimeout = 60s});
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<RawHttpClient>> slowStarters;
    for (int i = 0; i < 2; ++i) slowStarters.push_back(std::make_unique<RawHttpClient>(port));
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    for (int i = 0; i < 6; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>(port));
        idle.back()->send("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    // Every place is held by an opening, and prompt clients queue up behind them.
    std::atomic<int> answered{0};
    std::vector<std::thread> prompt;
    for (int i = 0; i < 24; ++i)
        prompt.emplace_back([&] {
            RawHttpClient client(port);
            if (client.connected() && client.send(request) &&
                RawReply::parse(client.readAll(20s)).body == "done")
                ++answered;
        });
    std::this_thread::sleep_for(300ms);
    for (auto& client : slowStarters) {
        EXPECT_TRUE(client->send(request));
        EXPECT_EQ(RawReply::parse(client->readAll(20s)).body, "done");
    }
    for (std::thread& client : prompt) client.join();
    EXPECT_EQ(answered, 24);
    // The idle heads held on until they had been quiet a while, then made room.
    int closed = 0;
    for (auto& peer : idle) {
        peer->readAll(100ms);
        if (!peer->timedOut) ++closed;
    }
    EXPECT_GE(closed, 2);
}

// Heads that do not arrive whole within the head deadline are closed.
TEST_F(ServerTest, HeadsHaveADeadlineOfTheirOwn) {
    serve({.maxConnections = 32, .headDeadline = 200ms, .readDeadline = 60s, .writeTimeout = 5s});
    RawHttpClient slow(port);
    slow.send("POST / HTTP/1.1\r\nHost: x\r\n");
    EXPECT_EQ(slow.readAll(5s), "");
    EXPECT_FALSE(slow.timedOut);
    // A whole head has the read deadline for its body.
    RawHttpClient body(port);
    body.send("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na");
    std::this_thread::sleep_for(400ms);
    body.send("bc");
    EXPECT_EQ(RawReply::parse(body.readAll(5s)).body, "done");
}

TEST(LocalHTTPServer, Replies) {
    LocalHTTPServer server([](Request request) {
        if (request.path == "/text") return Response::text("<p>ok</p>");
        if (request.path == "/throw") throw std::runtime_error("handler failed");
        int status = std::stoi(request.path.substr(1));
        return Response{
            status,
            {{"X-Custom", "v"}, {"content-length", "999"}, {"Connection", "keep-alive"}},
            "body " + std::to_string(status)};
    });
    auto port = server.start(0);

    const std::vector<std::pair<std::string, std::string>> statuses = {
        {"/200", "HTTP/1.1 200 OK"},    {"/202", "HTTP/1.1 202 Accepted"},
        {"/401", "HTTP/1.1 401 Error"}, {"/404", "HTTP/1.1 404 Error"},
        {"/201", "HTTP/1.1 201 Error"}, {"/throw", "HTTP/1.1 500 Error"},
    };
    for (const auto& [path, statusLine] : statuses) {
        SCOPED_TRACE(path);
        auto reply = RawReply::parse(exchange(port, {"GET " + path + " HTTP/1.1\r\n\r\n"}));
        EXPECT_EQ(reply.statusLine, statusLine);
        std::multimap<std::string, std::string> framing;
        for (const auto& [name, value] : reply.headers)
            if (name != "X-Custom") framing.emplace(name, value);
        EXPECT_EQ(framing, (std::multimap<std::string, std::string>{
                               {"Connection", "close"},
                               {"Content-Length", std::to_string(reply.body.size())}}));
        if (path != "/throw") {
            EXPECT_EQ(reply.body, "body " + path.substr(1));
            EXPECT_EQ(reply.headers.count("X-Custom"), 1u);
        }
    }

    auto page = RawReply::parse(exchange(port, {"GET /text HTTP/1.1\r\n\r\n"}));
    EXPECT_EQ(page.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(page.body, "<p>ok</p>");
    EXPECT_EQ(page.headers, (std::multimap<std::string, std::string>{
                                {"Connection", "close"},
                                {"Content-Length", "9"},
                                {"Content-Type", "text/html; charset=utf-8"}}));
}

TEST(LocalHTTPServer, StartAndStop) {
    LocalHTTPServer server([](Request) { return Response{200, {}, "up"}; });
    EXPECT_EQ(server.port(), 0);
    auto port = server.start(0);
    EXPECT_NE(port, 0);
    EXPECT_EQ(server.port(), port);

    // The port is taken: a second server cannot have it.
    LocalHTTPServer other([](Request) { return Response{}; });
    EXPECT_THROW(other.start(port), std::system_error);
    EXPECT_EQ(other.port(), 0);

    RawHttpClient openedBefore(port);
    openedBefore.send("GET / HTTP/1.1\r\n");
    // Connections are accepted in order: once a later one is answered, this one is in.
    EXPECT_EQ(RawReply::parse(exchange(port, {"GET / HTTP/1.1\r\n\r\n"})).body, "up");
    server.stop();
    EXPECT_FALSE(RawHttpClient(port).connected());
    // A connection already open finishes on its own.
    openedBefore.send("\r\n");
    EXPECT_EQ(RawReply::parse(openedBefore.readAll()).body, "up");

    // A number that is no port lets the system choose.
    auto again = server.start(70000);
    EXPECT_NE(again, 0);
    EXPECT_EQ(RawReply::parse(exchange(again, {"GET / HTTP/1.1\r\n\r\n"})).body, "up");
}

TEST(LocalHTTPServer, HandlesRequestsConcurrently) {
    std::promise<void> fastArrived;
    auto released = fastArrived.get_future().share();
    LocalHTTPServer server([&](Request request) {
        if (request.path == "/fast") {
            fastArrived.set_value();
            return Response{200, {}, "fast"};
        }
        // Waits for the other request: handled one after another this would never end.
        bool ok = released.wait_for(10s) == std::future_status::ready;
        return Response{200, {}, ok ? "slow" : "stuck"};
    });
    auto port = server.start(0);
    auto slow = std::async(std::launch::async,
                           [port] { return exchange(port, {"GET /slow HTTP/1.1\r\n\r\n"}); });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(RawReply::parse(exchange(port, {"GET /fast HTTP/1.1\r\n\r\n"})).body, "fast");
    EXPECT_EQ(RawReply::parse(slow.get()).body, "slow");
}

// Requests whose handler is still at work hold no reading place: with every one of them taken
// by a request waiting for its answer, another request is still read and answered, and bodies
// that stall give way to it as idle heads do.
TEST(LocalHTTPServer, WorkInProgressAndStalledBodiesLeaveRoom) {
    std::mutex mutex;
    std::condition_variable changed;
    int working = 0;
    bool release = false;
    LocalHTTPServer server(
        [&](Request request) {
            if (request.path != "/slow") return Response{200, {}, "quick"};
            std::unique_lock lock(mutex);
            ++working;
            changed.notify_all();
            changed.wait_for(lock, 60s, [&] { return release; });
            return Response{200, {}, "slow"};
        },
        {.maxConnections = 4, .headDeadline = 60s, .readDeadline = 60s, .writeTimeout = 60s});
    const auto port = server.start(0);

    std::vector<std::future<std::string>> slow;
    for (int i = 0; i < 4; ++i)
        slow.push_back(std::async(std::launch::async, [port] {
            return exchange(port, {"GET /slow HTTP/1.1\r\n\r\n"});
        }));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return working == 4; }));
    }
    // Every reading place now holds a body that stalls after its first bytes.
    std::vector<std::unique_ptr<RawHttpClient>> stalled;
    for (int i = 0; i < 4; ++i) {
        stalled.push_back(std::make_unique<RawHttpClient>(port));
        stalled.back()->send("POST /mcp HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"jsonrpc\"");
    }
    RawHttpClient next(port);
    ASSERT_TRUE(next.send("GET /quick HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(RawReply::parse(next.readAll(20s)).body, "quick");
    EXPECT_FALSE(next.timedOut);
    // A stalled body gave way, closed without a reply.
    int closed = 0;
    for (auto& peer : stalled)
        if (peer->readAll(100ms).empty() && !peer->timedOut) ++closed;
    EXPECT_GE(closed, 1);

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (auto& reply : slow) EXPECT_EQ(RawReply::parse(reply.get()).body, "slow");
}

TEST(LocalHTTPServer, ReplyInFlightOutlivesTheServer) {
    std::promise<void> entered, release;
    auto released = release.get_future();
    auto server = std::make_unique<LocalHTTPServer>([&](Request) {
        entered.set_value();
        released.wait();
        return Response{200, {}, "after"};
    });
    auto port = server->start(0);
    RawHttpClient client(port);
    client.send("GET / HTTP/1.1\r\n\r\n");
    entered.get_future().wait();
    server.reset();
    release.set_value();
    EXPECT_EQ(RawReply::parse(client.readAll()).body, "after");
}

}  // namespace
}  // namespace pelmora

/*
 * Drives HttpClient against servers on the loopback address and checks what went over the wire,
 * what came back and on which thread. A test typically starts an HttpTestServer with httplib
 * handlers, sends from the main thread and runs its event loop until the completion has stored a
 * result; sendAndWait wraps that path. Expected failures are compared through failureKind, which
 * turns the exception held by a failed result into its Kind. A Gate holds handlers back, which
 * keeps a transfer open while a test times it out, cancels it or destroys its client. Handlers run
 * on server threads, so the gate's counter is atomic and the recorded ports sit behind a mutex.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QEventLoop>
#include <QObject>
#include <QThread>

#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"

using namespace std::chrono_literals;

namespace pelmora {
namespace {

using testing::HttpTestServer;
using testing::RawHttpServer;
using testing::runEventsUntil;
using Kind = HttpTransportError::Kind;

// Sends on the main thread and runs its event loop until the completion came.
HttpResult sendAndWait(HttpClient& client, HttpRequest request) {
    std::optional<HttpResult> result;
    client.send(std::move(request), [&](HttpResult r) { result = std::move(r); });
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
    // function has to return one. When no completion came, the caller gets a failed result to go
    // on with.
    EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
    return result ? *result : HttpResult::fail(std::runtime_error("no completion"));
}

// Gives nullopt for a successful result. Only HttpTransportError is caught, so another exception
// type leaves the function instead of passing for a transport failure.
std::optional<Kind> failureKind(const HttpResult& r) {
    try {
        r.get();
    } catch (const HttpTransportError& e) {
        return e.kind();
    }
    return std::nullopt;
}

// A server that holds its answers until the test lets them go.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by `mutex`. Once true it stays true, so a handler that arrives after release() goes
    // straight through.
    bool open = false;
    // Counts arrivals and never goes down, even when the client has given up on a request. Later
    // steps of a test therefore wait for a higher number than earlier ones. Atomic because the
    // main thread polls it without taking the mutex.
    std::atomic<int> waiting{0};
    void wait() {
        // Counted before blocking, so a test that sees the number rise knows the request has
        // reached its handler.
        ++waiting;
        std::unique_lock lock(mutex);
        // The predicate covers both a spurious wakeup and a release() that came before this wait,
        // whose notification would otherwise be missed.
        cv.wait(lock, [this] { return open; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(HttpClient, SendsHeadersInOrderAndBodiesAsGiven) {
    RawHttpServer raw(
        [](const RawHttpServer::Request&) { return RawHttpServer::reply(200, "{}"); });
    HttpClient client;
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::vector<HttpHeader> headers;
        std::vector<std::string> expectedNames;  // after Host and Accept
    };
    // The length is given because the text holds a zero byte: built from the pointer alone, the
    // string would end after "a". The 8 bytes are a, NUL, b, CR, LF, two dashes and x, so a body
    // treated as a C string or as lines of text would arrive changed.
    const std::string binary("a\0b\r\n--x", 8);
    // The expected names show the rule for Content-Length: it follows the caller's own headers, is
    // sent for a POST even when there is no body, and is absent for a DELETE without one.
    const Case cases[] = {
        {"GET",
         std::nullopt,
         {{"Zeta", "1"}, {"Alpha", "2"}, {"User-Agent", "Pelmora-Mac/3"}},
         {"Zeta", "Alpha", "User-Agent"}},
        {"POST",
         binary,
         {{"B", "1"}, {"Content-Type", "application/octet-stream"}, {"A", "2"}},
         {"B", "Content-Type", "A", "Content-Length"}},
        // A POST without a body names no content type of its own.
        {"POST", std::nullopt, {{"X-One", "1"}}, {"X-One", "Content-Length"}},
        {"PUT", std::string("put body"), {}, {"Content-Length"}},
        {"DELETE", std::nullopt, {{"K", "v"}}, {"K"}},
    };
    for (const auto& c : cases) {
        HttpRequest r{.method = c.method,
                      .url = raw.url() + "/path?q=1",
                      .headers = c.headers,
                      .body = c.body};
        const HttpResult result = sendAndWait(client, r);
        ASSERT_TRUE(result.ok()) << result.errorMessage();
        EXPECT_EQ(result.get().status, 200);
        EXPECT_EQ(result.get().body, "{}");
        EXPECT_EQ(result.get().header("content-type"), "application/json");
        // sendAndWait has already seen the answer, so the last recorded request is the one this
        // case sent.
        const auto sent = raw.requests().back();
        EXPECT_TRUE(sent.head.starts_with(c.method + " /path?q=1 HTTP/1.1\r\n")) << sent.head;
        std::vector<std::string> names = sent.headerNames();
        // Stops here when there are fewer than two names, since the indexing and the erase below
        // need both.
        ASSERT_GE(names.size(), 2u) << sent.head;
        EXPECT_EQ(names[0], "Host");
        EXPECT_EQ(names[1], "Accept");
        names.erase(names.begin(), names.begin() + 2);
        EXPECT_EQ(names, c.expectedNames) << c.method;
        EXPECT_EQ(sent.body, c.body.value_or(""));
    }
}

// A body made of a counting pattern, written as it is read; it notes how it was used.
class PatternBody : public HttpBodySource {
public:
    // `failAt` is the number of bytes that can be read before the body breaks; the default is too
    // large to be reached.
    explicit PatternBody(std::size_t size, std::size_t failAt = SIZE_MAX)
        : size_(size), failAt_(failAt) {}
    // The letter depends on the position: index 4 gives 28 % 26 = 2, so 'c'. As 7 and 26 share no
    // factor, 26 neighbouring bytes all differ, and a piece that is lost, repeated or swapped
    // shifts the text unless the shift is a multiple of 26.
    static char at(std::size_t i) { return static_cast<char>('a' + i * 7 % 26); }
    static std::string text(std::size_t size) {
        std::string t(size, ' ');
        for (std::size_t i = 0; i < size; ++i) t[i] = at(i);
        return t;
    }
    std::size_t size() const override { return size_; }
    std::size_t read(char* out, std::size_t capacity) override {
        // At the end of the body this is 0, so a read there writes nothing and returns 0.
        const std::size_t n = std::min(capacity, size_ - at_);
        // Checked before anything is written or `at_` moves. A read that ends exactly at `failAt_`
        // still succeeds; with a limit of 300'000, a read of 65'536 bytes from 262'144 would end
        // at 327'680 and throws.
        if (at_ + n > failAt_) throw std::runtime_error("the body broke");
        for (std::size_t i = 0; i < n; ++i) out[i] = at(at_ + i);
        at_ += n;
        return n;
    }
    void rewind() override {
        // Reading starts again from the first byte, which is what a second sending of the same
        // body needs.
        at_ = 0;
        ++rewinds;
    }
    void detach() noexcept override { detached = true; }

    bool detached = false;
    int rewinds = 0;

private:
    std::size_t size_;
    std::size_t failAt_;
    std::size_t at_ = 0;
};

// A body read while it is sent arrives whole with its length, is sent again where a redirect
// keeps the method, is detached before `send` returns, and fails the call when it breaks.
TEST(HttpClient, SendsBodiesReadWhileTheyGoOut) {
    HttpTestServer server;
    const auto echo = [](const httplib::Request& req, httplib::Response& res) {
        // Puts the announced length before the received bytes, so one comparison checks both: a
        // body of "x" comes back as "1 x".
        res.set_content(req.get_header_value("Content-Length") + " " + req.body, "text/plain");
    };
    server.server().Post("/echo", echo);
    server.server().Put("/echo", echo);
    server.server().Post("/moved", [](const httplib::Request&, httplib::Response& res) {
        // A 307 obliges the client to repeat the same method and body at the new address, while
        // after a 302 a POST may turn into a GET, for which /echo has no handler.
        res.set_redirect("/echo", 307);
    });
    server.start();
    HttpClient client;

    struct Case {
        std::string method, path;
        std::size_t size;
        int rewinds;
    };
    // The sizes cover an empty body, a single byte and one of 3'145'745 bytes, which is no round
    // number of blocks. Only the redirected case expects a rewind, because its body goes out
    // twice.
    const Case cases[] = {
        {"POST", "/echo", 0, 0},
        {"POST", "/echo", 1, 0},
        {"POST", "/echo", 3 * 1024 * 1024 + 17, 0},
        {"PUT", "/echo", 70'000, 0},
        {"POST", "/moved", 200'000, 1},
    };
    for (const auto& c : cases) {
        // The test keeps its own reference, so it can still look at `detached` and `rewinds` after
        // the request has been handed over.
        auto body = std::make_shared<PatternBody>(c.size);
        std::optional<HttpResult> result;
        client.send({.method = c.method, .url = server.url() + c.path, .bodySource = body},
                    [&](HttpResult r) { result = std::move(r); });
        // Checked before the event loop runs, so the detaching cannot be the work of a later
        // event.
        EXPECT_TRUE(body->detached) << c.size;
        ASSERT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->ok()) << result->errorMessage();
        EXPECT_EQ(result->get().status, 200);
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text; the
        // case is named instead.
        EXPECT_TRUE(result->get().body == std::to_string(c.size) + " " + PatternBody::text(c.size))
            << c.method << " " << c.path << " " << c.size;
        EXPECT_EQ(body->rewinds, c.rewinds) << c.path;
    }

    // The blocking form reads it too.
    auto blocking = std::make_shared<PatternBody>(100'000);
    // The event loop is not run by the test here: perform returns the result itself.
    const HttpResult performed = client.perform(
        {.method = "POST", .url = server.url() + "/echo", .bodySource = blocking});
    ASSERT_TRUE(performed.ok()) << performed.errorMessage();
    EXPECT_TRUE(performed.get().body == "100000 " + PatternBody::text(100'000));

    // Announces 1'000'000 bytes but throws once a read would pass 300'000, so the body breaks
    // after the request may already be partly sent.
    auto broken = std::make_shared<PatternBody>(1'000'000, 300'000);
    const HttpResult failed = sendAndWait(
        client, {.method = "POST", .url = server.url() + "/echo", .bodySource = broken});
    // The exception thrown by the body reaches the caller as a transport failure of kind `failed`.
    EXPECT_EQ(failureKind(failed), Kind::failed) << failed.errorMessage();
    // The client goes on working.
    const HttpResult after = sendAndWait(
        client, {.method = "POST", .url = server.url() + "/echo", .body = std::string("x")});
    ASSERT_TRUE(after.ok()) << after.errorMessage();
    EXPECT_EQ(after.get().body, "1 x");
}

TEST(HttpClient, FollowsRedirectsAndReportsTheFinalAnswer) {
    HttpTestServer server;
    server.server().Get("/old", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/new", 302);
    });
    server.server().Get("/new", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("gone", "text/plain");
    });
    server.server().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd", 302);
    });
    server.start();
    HttpClient client;

    const HttpResult followed = sendAndWait(client, {.url = server.url() + "/old"});
    // A 404 still counts as ok(): a result fails when the transfer fails, whatever status the
    // server answers with.
    ASSERT_TRUE(followed.ok()) << followed.errorMessage();
    EXPECT_EQ(followed.get().status, 404);
    EXPECT_EQ(followed.get().body, "gone");
    EXPECT_EQ(followed.get().url, server.url() + "/new");

    const HttpResult kept =
        sendAndWait(client, {.url = server.url() + "/old", .followRedirects = false});
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.get().status, 302);

    // Only http and https, also where a redirect leads.
    const std::vector<std::string> urls = {"file:///etc/passwd", "ftp://127.0.0.1/x",
                                           "gopher://127.0.0.1/", server.url() + "/to-file"};
    // The first three addresses are refused as given. The last one is plain http and is refused
    // only when its redirect points to a file address, so checking the first address alone would
    // not be enough.
    for (const std::string& url : urls) {
        const HttpResult refused = sendAndWait(client, {.url = url});
        EXPECT_EQ(failureKind(refused), Kind::refused) << url << ": " << refused.errorMessage();
        EXPECT_FALSE(refused.errorMessage().empty());
    }
}

TEST(HttpClient, TransportFailuresCarryCurlsDescription) {
    // Started and stopped just to obtain an address with a port on which this server no longer
    // listens.
    HttpTestServer closed;
    closed.start();
    const std::string url = closed.url();
    closed.stop();
    HttpClient client;
    const HttpResult r = sendAndWait(client, {.url = url + "/x"});
    EXPECT_EQ(failureKind(r), Kind::failed);
    // The first letter is left out so that both "Connect" and "connect" match.
    EXPECT_NE(r.errorMessage().find("onnect"), std::string::npos) << r.errorMessage();
}

TEST(HttpClient, CapsTheAnswersSize) {
    // Outlives the server: a handler may still be writing after the client stopped reading.
    const std::string big(100'000, 'x');
    HttpTestServer server;
    server.server().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        // Sent with a Content-Length, so the client can know the size before the body arrives.
        res.set_content(big, "text/plain");
    });
    server.server().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // Ten writes of 10'000 bytes make the same 100'000 as `big`, but without a length
        // announced up front. Here the cap can only be kept by counting the bytes that arrive.
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 10; ++i) sink.write(big.data(), 10'000);
            sink.done();
            return true;
        });
    });
    server.start();
    HttpClient client;
    for (const char* path : {"/sized", "/chunked"}) {
        // One byte below the answer's size fails and the exact size below passes, so the cap is
        // inclusive.
        const HttpResult over =
            sendAndWait(client, {.url = server.url() + path, .maxAnswerBytes = 99'999});
        EXPECT_EQ(failureKind(over), Kind::tooLarge) << path << over.errorMessage();
        const HttpResult fits =
            sendAndWait(client, {.url = server.url() + path, .maxAnswerBytes = 100'000});
        ASSERT_TRUE(fits.ok()) << path << fits.errorMessage();
        EXPECT_EQ(fits.get().body, big);
        // Asked for only a prefix: the larger answer is cut, not failed.
        const HttpResult prefix = sendAndWait(
            client, {.url = server.url() + path, .maxAnswerBytes = 25'000,
                     .keepsPrefixOfLargerAnswer = true});
        ASSERT_TRUE(prefix.ok()) << path << prefix.errorMessage();
        EXPECT_EQ(prefix.get().status, 200);
        EXPECT_EQ(prefix.get().body, big.substr(0, 25'000));
        // Written as it arrives to a sink: the same cap, and a sink that refuses fails the call.
        struct Collected : HttpAnswerSink {
            std::string bytes;
            bool refuses = false;
            bool write(const char* data, std::size_t size) override {
                // Refuses before storing anything; the false return tells the client to give up
                // the transfer.
                if (refuses) return false;
                bytes.append(data, size);
                return true;
            }
        };
        for (const std::size_t cap : {std::size_t(99'999), std::size_t(100'000)}) {
            auto sink = std::make_shared<Collected>();
            const HttpResult sunk = sendAndWait(
                client, {.url = server.url() + path, .maxAnswerBytes = cap, .answerSink = sink});
            if (cap < big.size()) {
                EXPECT_EQ(failureKind(sunk), Kind::tooLarge) << path;
                // A failed call may already have written to its sink, but never more than the cap.
                // Whoever owns a sink has to expect a partial answer there.
                EXPECT_LE(sink->bytes.size(), cap);
                continue;
            }
            ASSERT_TRUE(sunk.ok()) << path << sunk.errorMessage();
            // With a sink the bytes go to it alone, and the result's own body stays empty.
            EXPECT_TRUE(sunk.get().body.empty());
            EXPECT_EQ(sink->bytes, big);
        }
        auto refusing = std::make_shared<Collected>();
        refusing->refuses = true;
        const HttpResult refused =
            sendAndWait(client, {.url = server.url() + path, .answerSink = refusing});
        // The kind is `failed`, not `tooLarge`, so a refusing sink can be told apart from an
        // answer over the cap.
        EXPECT_EQ(failureKind(refused), Kind::failed) << path;
    }
}

TEST(HttpClient, TimesOutCancelsAndCompletesOnTheAskingThread) {
    HttpTestServer server;
    Gate gate;
    server.server().Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content("late", "text/plain");
    });
    server.server().Get("/quick", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    server.start();
    HttpClient client;

    // The handler stays at the gate after the client has timed out, so `gate.waiting` remains 1
    // and the next held request brings it to 2.
    const HttpResult late = sendAndWait(client, {.url = server.url() + "/held", .timeout = 200ms});
    EXPECT_EQ(failureKind(late), Kind::timedOut);
    EXPECT_NE(late.errorMessage().find("imed out"), std::string::npos) << late.errorMessage();

    // Cancelled: the completion runs with the cancellation, on this thread, later.
    std::optional<HttpResult> cancelled;
    // True for as long as send runs, so a completion called from within send would fail the check
    // inside it.
    bool insideSend = true;
    QThread* thread = nullptr;
    HttpCall call = client.send({.url = server.url() + "/held"}, [&](HttpResult r) {
        EXPECT_FALSE(insideSend);
        thread = QThread::currentThread();
        cancelled = std::move(r);
    });
    insideSend = false;
    // Cancelling waits until the handler has been reached, so it hits a transfer that is really
    // under way.
    ASSERT_TRUE(runEventsUntil([&] { return gate.waiting >= 2; }));
    call.cancel();
    ASSERT_TRUE(runEventsUntil([&] { return cancelled.has_value(); }));
    EXPECT_EQ(failureKind(*cancelled), Kind::cancelled);
    EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_TRUE(call.isFinished());

    // A context destroyed first: the transfer stops and nothing is delivered.
    bool delivered = false;
    auto context = std::make_unique<QObject>();
    // The completion is tied to `context`: destroying that object must both stop the transfer and
    // silence the callback.
    HttpCall dropped = client.send({.url = server.url() + "/held"}, context.get(),
                                   [&](HttpResult) { delivered = true; });
    ASSERT_TRUE(runEventsUntil([&] { return gate.waiting >= 3; }));
    context.reset();
    // Since no completion will come, the call's own state is what tells that the transfer has
    // ended.
    ASSERT_TRUE(runEventsUntil([&] { return dropped.isFinished(); }));
    std::optional<HttpResult> after;
    // A whole further request keeps the event loop running, which gives a wrongly queued
    // completion time to show up before `delivered` is checked.
    client.send({.url = server.url() + "/quick"}, [&](HttpResult r) { after = std::move(r); });
    ASSERT_TRUE(runEventsUntil([&] { return after.has_value(); }));
    EXPECT_FALSE(delivered);
    // Lets the handlers still blocked in wait() return, so that their server threads can end.
    gate.release();

    // From another thread the blocking form answers there.
    std::optional<HttpResult> fromThread;
    // The new thread has no event loop, and join() keeps the main thread from running its own, so
    // perform has to finish without either.
    std::thread([&] { fromThread = client.perform({.url = server.url() + "/quick"}); }).join();
    ASSERT_TRUE(fromThread && fromThread->ok());
    EXPECT_EQ(fromThread->get().body, "ok");
}

TEST(HttpClient, ReusesConnectionsAndKeepsLoopbackOffProxies) {
    HttpTestServer server;
    std::vector<int> ports;
    std::mutex mutex;
    server.server().Get("/port", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // The client's end of the connection. The same port in request after request means that
        // one connection was reused.
        ports.push_back(req.remote_port);
        res.set_content("ok", "text/plain");
    });
    server.start();
    // A proxy that isn't there: loopback requests must not try it.
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    ::setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
    // Created once the proxy variables are set, and they stay set until the last request is done,
    // so they are in force both at construction and at each send.
    HttpClient client;
    for (int i = 0; i < 3; ++i) {
        const HttpResult r = sendAndWait(client, {.url = server.url() + "/port"});
        ASSERT_TRUE(r.ok()) << r.errorMessage();
    }
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    std::lock_guard lock(mutex);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_EQ(ports[1], ports[2]);
}

TEST(HttpClient, ManyTransfersAtOnceEachCompleteOnceWithTheirOwnAnswer) {
    HttpTestServer server;
    // A worker per connection: each is kept alive on its own.
    server.server().new_task_queue = [] { return new httplib::ThreadPool(48); };
    // The number in the path decides the answer, so the test can work out what to expect: 15 is
    // held for 20 ms and returns 300'000 times 'p', while 7 returns 10 times 'h' at once.
    server.server().Get(R"(/echo/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int n = std::stoi(req.matches[1]);
        // Some answers are large, some held a little, so they end out of order.
        if (n % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        res.set_content(std::string(n % 3 == 0 ? 300'000 : 10, static_cast<char>('a' + n % 26)),
                        "text/plain");
    });
    server.start();
    HttpClient client;
    constexpr int kCalls = 40;
    // Counted per call because the total alone could hide one call completing twice and another
    // not at all. The counters need no lock, as completions run on the thread that sent.
    std::vector<int> completions(kCalls, 0);
    std::vector<std::string> bodies(kCalls);
    int done = 0;
    bool insideSend = false;
    for (int i = 0; i < kCalls; ++i) {
        insideSend = true;
        // `i` is captured by value because the loop has moved on by the time the completion runs;
        // by reference it would no longer name this call.
        client.send({.url = server.url() + "/echo/" + std::to_string(i)}, [&, i](HttpResult r) {
            EXPECT_FALSE(insideSend);
            ++completions[i];
            ++done;
            // A failed call leaves its body empty, which the comparison at the end then reports.
            if (r.ok()) bodies[i] = r.get().body;
        });
        insideSend = false;
    }
    ASSERT_TRUE(runEventsUntil([&] { return done == kCalls; }));
    // Nothing comes twice, even after the loop ran on.
    runEventsUntil([] { return false; }, 100ms);
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(completions[i], 1) << i;
        EXPECT_EQ(bodies[i],
                  std::string(i % 3 == 0 ? 300'000 : 10, static_cast<char>('a' + i % 26)))
            << i;
    }
}

TEST(HttpClient, CancelsMidAnswerFromAnyThreadAndGoesOnWorking) {
    HttpTestServer server;
    Gate gate;
    server.server().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        // The provider is called again until done() is reached. The first call has offset 0 and
        // writes "part"; the second has offset 4 and stops at the gate, with the answer begun but
        // not finished.
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            if (offset > 0) gate.wait();  // the first part is out, the rest held
            sink.write("part", 4);
            if (offset > 0) sink.done();
            return true;
        });
    });
    server.server().Get("/quick", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    server.start();
    HttpClient client;
    for (const bool fromOtherThread : {false, true}) {
        // Arrivals from the earlier round remain counted, so the target is relative: 1 in the
        // first round, 2 in the second.
        const int held = gate.waiting + 1;
        int completions = 0;
        std::optional<HttpResult> cancelled;
        HttpCall call = client.send({.url = server.url() + "/trickle"}, [&](HttpResult r) {
            ++completions;
            cancelled = std::move(r);
        });
        ASSERT_TRUE(runEventsUntil([&] { return gate.waiting >= held; }));
        if (fromOtherThread)
            std::thread([call]() mutable { call.cancel(); }).join();
        else
            call.cancel();
        // Also when another thread cancelled, the completion is awaited through this thread's
        // event loop.
        ASSERT_TRUE(runEventsUntil([&] { return cancelled.has_value(); }));
        EXPECT_EQ(failureKind(*cancelled), Kind::cancelled) << fromOtherThread;
        call.cancel();  // harmless afterwards
        const HttpResult after = sendAndWait(client, {.url = server.url() + "/quick"});
        ASSERT_TRUE(after.ok()) << after.errorMessage();
        EXPECT_EQ(after.get().body, "ok");
        // Checked last, after the second cancel() and a full request, so that a repeated
        // completion has had time to arrive.
        EXPECT_EQ(completions, 1);
    }
    gate.release();
}

TEST(HttpClient, SendsFromAnyThreadRunningAnEventLoop) {
    HttpTestServer server;
    server.server().Get("/quick", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    server.start();
    auto client = std::make_unique<HttpClient>();
    // The main thread's own transfers go on beside the other thread's.
    const HttpResult first = sendAndWait(*client, {.url = server.url() + "/quick"});
    ASSERT_TRUE(first.ok()) << first.errorMessage();

    std::optional<HttpResult> fromThread;
    QThread* completedOn = nullptr;
    bool insideSend = false;
    // The lambda runs on the new thread with a loop of its own, through which the completion is
    // delivered. Were it called inside send, quit() would come before exec() and have no effect,
    // leaving the loop running.
    QThread* worker = QThread::create([&] {
        QEventLoop loop;
        insideSend = true;
        client->send({.url = server.url() + "/quick"}, [&](HttpResult r) {
            EXPECT_FALSE(insideSend);
            completedOn = QThread::currentThread();
            fromThread = std::move(r);
            loop.quit();
        });
        insideSend = false;
        loop.exec();
    });
    worker->start();
    // Blocks the main thread without running its event loop, so the worker's transfer has to
    // finish without it. The 30 seconds turn a hang into a failure.
    ASSERT_TRUE(worker->wait(30'000));
    ASSERT_TRUE(fromThread && fromThread->ok());
    EXPECT_EQ(fromThread->get().body, "ok");
    EXPECT_EQ(completedOn, worker);
    // A thread made by QThread::create belongs to the caller. It is deleted after the comparison
    // above, which needs its address.
    delete worker;

    // The client still serves the main thread after another thread that used it has ended.
    const HttpResult again = sendAndWait(*client, {.url = server.url() + "/quick"});
    ASSERT_TRUE(again.ok()) << again.errorMessage();
    client.reset();
}

TEST(HttpClient, AClientDestroyedByACompletionDropsTheRest) {
    HttpTestServer server;
    Gate gate;
    server.server().Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content("late", "text/plain");
    });
    server.server().Get("/quick", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    server.start();
    auto client = std::make_unique<HttpClient>();
    bool lateDelivered = false;
    HttpCall held = client->send({.url = server.url() + "/held"},
                                 [&](HttpResult) { lateDelivered = true; });
    bool quickDelivered = false;
    client->send({.url = server.url() + "/quick"}, [&](HttpResult r) {
        EXPECT_TRUE(r.ok()) << r.errorMessage();
        quickDelivered = true;
        // Destroys the client from within its own completion, so the code that called the
        // completion must not touch the client once it returns.
        client.reset();
    });
    ASSERT_TRUE(runEventsUntil([&] { return quickDelivered; }));
    EXPECT_FALSE(client);
    // Only now can the held answer be sent. The loop then runs for 200 ms, so a completion still
    // attached to the old transfer would be seen.
    gate.release();
    runEventsUntil([] { return false; }, 200ms);
    EXPECT_FALSE(lateDelivered);
    held.cancel();  // the client is gone: nothing to do
}

}  // namespace
}  // namespace pelmora

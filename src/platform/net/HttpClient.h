#pragma once
// The one way out to HTTP services: libcurl driven by the asking thread's own event loop.
//
// Asynchronous form (used by every outside service):
//   HttpCall call = client.send(std::move(request), context, [](HttpResult r) { ... });
// - `send` returns at once. The transfer runs on non-blocking sockets watched by the asking
//   thread's event loop, so that thread never waits on the network and no thread hop sits
//   between a request and its answer. Name resolution runs on libcurl's resolver thread.
// - The completion runs on the thread that called `send`, from its event loop, never inside
//   `send` itself. The asking thread must run a Qt event loop (the main thread does); each
//   thread has its own transfers and connections.
// - `context` (optional) is an object living on the asking thread: when it is destroyed
//   first, the transfer is cancelled and the completion is dropped, so work never lands on
//   a torn-down owner.
// - `HttpCall::cancel` (from any thread) stops the transfer; the completion then runs with an
//   `HttpTransportError` of kind `cancelled` (unless the context is gone). Dropping the
//   handle does not cancel.
// - Every request has explicit connect and total time-outs and a cap on the answer's size.
//   Only http and https are spoken, redirects included; loopback addresses never go through
//   a proxy; connections are kept and reused between requests to the same host.
// `perform` is the blocking form, for threads without an event loop.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Outcome.h"

class QObject;

namespace pelmora {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

// A request body written while it is sent, for bodies large enough that writing them out
// first would hold the request back. Read on the thread that sends the request. Until `send`
// returns, the body may read what it is made from (the caller's data): it is sent on from
// inside `send` as long as the connection takes it at once, and then told to `detach`.
class HttpBodySource {
public:
    virtual ~HttpBodySource() = default;
    // The body's length in bytes.
    virtual std::size_t size() const = 0;
    // Writes the next bytes to `out`, as many as `capacity` holds; fewer only at the end.
    virtual std::size_t read(char* out, std::size_t capacity) = 0;
    // Starts the body over: a redirect that keeps the method, or a retry on a fresh
    // connection, sends it again.
    virtual void rewind() = 0;
    // From now on only the body's own memory may be read. A body that can't go on fails its
    // next read instead of throwing here.
    virtual void detach() noexcept = 0;
};

// Takes an answer's body as it arrives, in place of keeping it in memory (a download written
// straight to a file). Called on the thread that sent the request; false stops the transfer.
class HttpAnswerSink {
public:
    virtual ~HttpAnswerSink() = default;
    virtual bool write(const char* data, std::size_t size) = 0;
    // Called once before the final answer's first body byte, with its status and headers
    // (a redirect's body never reaches the sink); false stops the transfer.
    virtual bool start(int status, const std::vector<HttpHeader>& headers) {
        (void)status;
        (void)headers;
        return true;
    }
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent in this order, after the request line, "Host" and "Accept". Headers libcurl would
    // add on its own ("Content-Type" of a form, "Expect") are never sent unless listed here.
    std::vector<HttpHeader> headers;
    // The body's bytes, sent as they are; none sends no body.
    std::optional<std::string> body;
    // A body read while it is sent, in place of `body`.
    std::shared_ptr<HttpBodySource> bodySource;
    std::chrono::milliseconds connectTimeout{10'000};
    // The whole transfer, redirects included.
    std::chrono::milliseconds timeout{60'000};
    // An answer body larger than this fails the call (kind `tooLarge`).
    std::size_t maxAnswerBytes = 16 * 1024 * 1024;
    bool followRedirects = true;
    // The request carries a secret (a bearer token, a key): a redirect may not lead from
    // https to plain http.
    bool carriesSecret = false;
    // A larger answer is not a failure: its first `maxAnswerBytes` bytes are the body and the
    // rest is never downloaded (a page of which only the start is read).
    bool keepsPrefixOfLargerAnswer = false;
    // Receives the body instead of `HttpResponse::body`, which stays empty; `maxAnswerBytes`
    // still caps it. A sink that refuses bytes fails the call (kind `failed`).
    std::shared_ptr<HttpAnswerSink> answerSink;
    // The transfer fails (kind `timedOut`) when no byte arrives for this long; zero never.
    std::chrono::milliseconds stallTimeout{0};
    // A file of trusted certificates in place of the system's; empty for the system's.
    std::string caBundle;
    // Turned true from any thread, stops the transfer (kind `cancelled`); must outlive it.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
    // The final status, after redirects.
    int status = 0;
    // The final answer's headers in the order received.
    std::vector<HttpHeader> headers;
    std::string body;
    // The address that gave the final answer.
    std::string url;

    // The first header of this name (compared without regard to case), or none.
    std::optional<std::string> header(std::string_view name) const;
};

// No HTTP answer: the connection failed, the time ran out, the call was cancelled, the
// answer was too large, or the address was refused. The text is libcurl's description.
class HttpTransportError : public std::runtime_error {
public:
    enum class Kind { failed, timedOut, cancelled, tooLarge, refused };
    HttpTransportError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

using HttpResult = Outcome<HttpResponse>;

// A handle on one transfer.
class HttpCall {
public:
    HttpCall() = default;
    // Stops the transfer if it is still running; harmless afterwards.
    void cancel();
    // The transfer has ended (answered, failed or cancelled).
    bool isFinished() const;

    struct State;

private:
    friend class HttpClient;
    explicit HttpCall(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class HttpClient {
public:
    using Completion = std::function<void(HttpResult)>;

    HttpClient();
    // Transfers still running end, their completions dropped.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The application's client, made on first use and never released.
    static HttpClient& shared();

    HttpCall send(HttpRequest request, QObject* context, Completion completion);
    HttpCall send(HttpRequest request, Completion completion) {
        return send(std::move(request), nullptr, std::move(completion));
    }

    // Runs the request on the calling thread and waits for it.
    HttpResult perform(HttpRequest request);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace pelmora

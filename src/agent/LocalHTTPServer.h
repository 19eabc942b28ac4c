#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Cancellation.h"

namespace pelmora {

class LoopbackListener;

// A minimal HTTP/1.1 server on 127.0.0.1: one request per connection, framed by Content-Length,
// answered with "Connection: close". Routing and everything beyond framing belong to the handler
// (and to the head check, which may refuse a request before its body is read).
class LocalHTTPServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> query;
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
        // Set once the client closes the connection before its reply: work done for it may
        // stop. None for a request made in the program.
        std::shared_ptr<const Cancellation> peerGone;
    };

    struct Response {
        int status = 200;
        std::map<std::string, std::string> headers;
        std::string body;

        // 200 with "Content-Type: text/html; charset=utf-8".
        static Response text(std::string_view html);
    };

    // Called on a thread of its own for each request; it may block as long as its work takes.
    using Handler = std::function<Response(Request)>;
    // Called on the server's thread as soon as a request's head has arrived, before any byte of
    // its body is read: `head` has no body, `declaredLength` is what its Content-Length says.
    // An answer given here is sent at once and the body is never read (a refusal costs no
    // memory, whatever the length). Quick and thread-safe.
    using HeadCheck =
        std::function<std::optional<Response>(const Request& head, std::size_t declaredLength)>;

    static constexpr std::string_view kQueueLabel = "ai.pelmora.http";
    static constexpr std::size_t kReceiveLimit = 1'048'576;
    static constexpr std::size_t kBufferLimit = 67'108'864;
    // A head longer than this is no request of a real client: the connection closes.
    static constexpr std::size_t kHeadLimit = 65'536;

    // Bounds that keep a local process or a web page posting to 127.0.0.1 from holding the
    // server's memory or connections.
    struct Limits {
        // Connections being read; more wait to be accepted. One still without its whole head
        // gives way to a waiting one once its peer has been quiet for a second (counted from
        // its last byte, also before it was accepted: a half head idling in the backlog counts;
        // one that has sent nothing has a second from its acceptance), and so does one whose
        // body has been quiet for a second.
        std::size_t maxConnections = 32;
        // From acceptance until the whole head has arrived.
        std::chrono::milliseconds headDeadline{5'000};
        // From acceptance until the whole request has arrived.
        std::chrono::milliseconds readDeadline{30'000};
        // For the peer to take the whole reply.
        std::chrono::milliseconds writeTimeout{60'000};
        // Requests whose handler is at work (a tool's answer), apart from those being read.
        std::size_t maxAnswering = 256;
    };

    explicit LocalHTTPServer(Handler handler);
    LocalHTTPServer(Handler handler, Limits limits, HeadCheck check = {});
    ~LocalHTTPServer();
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    // Listens on 127.0.0.1:port and returns the bound port; a port of 0, or a number that is no
    // port, lets the system choose. Throws std::system_error when the port cannot be bound.
    std::uint16_t start(int port);

    // Stops accepting. Connections already open finish on their own.
    void stop();

    // The bound port; 0 until the first start.
    std::uint16_t port() const { return port_.load(); }

private:
    class TaskPool;

    std::shared_ptr<const Handler> handler_;
    std::shared_ptr<const HeadCheck> check_;
    Limits limits_;
    std::atomic<std::uint16_t> port_{0};
    std::shared_ptr<TaskPool> pool_;
    std::unique_ptr<LoopbackListener> listener_;
};

}  // namespace pelmora

#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pelmora {

class LoopbackListener;

// A minimal HTTP/1.1 server on 127.0.0.1: one request per connection, framed by Content-Length,
// answered with "Connection: close". Routing and everything beyond framing belong to the handler.
class LocalHTTPServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> query;
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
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

    static constexpr std::string_view kQueueLabel = "ai.pelmora.http";
    static constexpr std::size_t kReceiveLimit = 1'048'576;
    static constexpr std::size_t kBufferLimit = 67'108'864;

    // Bounds that keep a local process or a web page posting to 127.0.0.1 from holding the
    // server's memory or connections.
    struct Limits {
        std::size_t maxConnections = 32;
        // From acceptance until the whole request has arrived.
        std::chrono::milliseconds readDeadline{30'000};
        // For the peer to take the whole reply.
        std::chrono::milliseconds writeTimeout{60'000};
    };

    explicit LocalHTTPServer(Handler handler);
    LocalHTTPServer(Handler handler, Limits limits);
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
    Limits limits_;
    std::atomic<std::uint16_t> port_{0};
    std::shared_ptr<TaskPool> pool_;
    std::unique_ptr<LoopbackListener> listener_;
};

}  // namespace pelmora

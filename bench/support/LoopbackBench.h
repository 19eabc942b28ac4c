#pragma once
// What the network benchmarks share: a cpp-httplib server on a free loopback port, serving
// from its own thread, and the one Qt application the queued completions need.

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <QCoreApplication>

namespace pelmora::bench {

class LoopbackServer {
public:
    // `routes` adds the handlers before the server listens.
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes) {
        routes(server_);
        server_.set_tcp_nodelay(true);  // answers go out at once, not after a delayed ACK
        server_.set_payload_max_length(64 * 1024 * 1024);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

inline QCoreApplication& benchApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

}  // namespace pelmora::bench

#pragma once

// A bare TCP client for talking to local servers byte by byte: it sends exactly what it is given,
// in the pieces it is given, and reads until the server closes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelmora::testing {

class RawHttpClient {
public:
    explicit RawHttpClient(std::uint16_t port, const char* host = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &address.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawHttpClient() { close(); }
    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    // False once the server has closed or reset the connection.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Everything the server sends until it closes. `timedOut` tells whether `timeout` ran out
    // first (the server kept the connection open).
    std::string readAll(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::string out;
        timedOut = false;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[65536];
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) {
                timedOut = true;
                return out;
            }
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) continue;
            ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return out;  // closed, or reset
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }

    bool timedOut = false;

private:
    int fd_ = -1;
    bool connected_ = false;
};

// One HTTP reply as it came over the wire.
struct RawReply {
    std::string statusLine;
    std::multimap<std::string, std::string> headers;  // names as sent
    std::string body;

    static RawReply parse(const std::string& raw) {
        RawReply reply;
        auto headEnd = raw.find("\r\n\r\n");
        if (headEnd == std::string::npos) return reply;
        std::string_view head(raw.data(), headEnd);
        auto lineEnd = head.find("\r\n");
        reply.statusLine = std::string(head.substr(0, lineEnd));
        while (lineEnd != std::string_view::npos) {
            head.remove_prefix(lineEnd + 2);
            lineEnd = head.find("\r\n");
            auto line = head.substr(0, lineEnd);
            auto colon = line.find(": ");
            if (colon != std::string_view::npos)
                reply.headers.emplace(std::string(line.substr(0, colon)),
                                      std::string(line.substr(colon + 2)));
        }
        reply.body = raw.substr(headEnd + 4);
        return reply;
    }
};

// Sends `pieces` one by one with a short pause between them, so that they reach the server in
// separate receives, then reads the reply.
inline std::string exchange(std::uint16_t port, const std::vector<std::string>& pieces) {
    RawHttpClient client(port);
    bool first = true;
    for (const auto& piece : pieces) {
        if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        first = false;
        client.send(piece);
    }
    return client.readAll();
}

}  // namespace pelmora::testing

/*
 * Two servers that run on background threads and take a port chosen by the system, so tests can
 * run side by side. The first wraps httplib and leaves routing to its user, who adds routes, then
 * calls start. The second works on plain sockets: its constructor already listens, and one thread
 * takes connections in turn, reads a request, logs it, and sends whatever the callback returns.
 * Both join their thread on destruction.
 */
#pragma once
// Real HTTP servers on 127.0.0.1 for tests of outside-service clients.
// - HttpTestServer: a cpp-httplib server on a free port, serving from its own threads.
// - RawHttpServer: answers each request with bytes the test makes, and keeps every request's
//   head exactly as it arrived (cpp-httplib's header map loses their order).

#include <httplib.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::testing {

class HttpTestServer {
public:
    HttpTestServer() = default;
    ~HttpTestServer() { stop(); }

    httplib::Server& server() { return server_; }

    // Starts listening once the routes are in place.
    void start() {
        // Binding here rather than on the thread makes the port known before start returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The call blocks until stop, hence the thread. The wait below makes sure the server is
        // accepting before a test connects or stops it.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    void stop() {
        // Not joinable when never started or already stopped, so the destructor may follow an
        // explicit stop.
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class RawHttpServer {
public:
    struct Request {
        std::string head;  // request line and header lines, CRLF separated, without the blank line
        std::string body;
        // The header lines' names in the order sent.
        std::vector<std::string> headerNames() const {
            std::vector<std::string> names;
            // Skips the request line. In the loop, `at` stays on the CRLF before the next header
            // line: "GET / HTTP/1.1", "Host: a", "Accept: b" gives Host, Accept.
            std::size_t at = head.find("\r\n");
            while (at != std::string::npos && at + 2 < head.size()) {
                const std::size_t end = head.find("\r\n", at + 2);
                const std::string line = head.substr(
                    at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
                names.push_back(line.substr(0, line.find(':')));
                at = end;
            }
            return names;
        }
        // The value of the first header line of this exact name, or "" when absent.
        std::string header(const std::string& name) const {
            // The leading CRLF ties the match to the start of a line, so "Range" is not found
            // inside "X-Range". Letter case counts, and so does the single space after the colon.
            const std::string key = "\r\n" + name + ": ";
            const std::size_t at = head.find(key);
            if (at == std::string::npos) return {};
            const std::size_t from = at + key.size();
            // The last header line has no CRLF after it; the count is then huge and substr stops
            // at the end of the head.
            return head.substr(from, head.find("\r\n", from) - from);
        }
    };
    using Answer = std::function<std::string(const Request&)>;

    // A whole HTTP/1.1 answer that closes the connection.
    static std::string reply(int status, const std::string& body,
                             const std::string& contentType = "application/json") {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + contentType +
               "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    explicit RawHttpServer(Answer answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port stays zero, which asks the system for a free one; getsockname below reads back
        // which it gave.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::pipe(stop_);
        thread_ = std::thread([this] { serve(); });
    }
    // The byte wakes the poll in serve. Descriptors are closed only after the join, while nothing
    // uses them. A connection under way is finished first, so a callback that blocks must be
    // released before this runs, as HubTestServer does in its destructor.
    ~RawHttpServer() {
        ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(fd_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            // Checked before accepting, so a stop wins over connections still waiting.
            if (fds[1].revents) return;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string in;
            char buffer[65536];
            std::size_t headEnd = std::string::npos;
            while (headEnd == std::string::npos) {
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0) break;
                in.append(buffer, static_cast<std::size_t>(n));
                // Searches all that has arrived, since the blank line may be split between two
                // reads.
                headEnd = in.find("\r\n\r\n");
            }
            // The client left before completing a head; nothing is logged and the callback is not
            // called.
            if (headEnd == std::string::npos) {
                ::close(c);
                continue;
            }
            // The last read may already hold part of the body. With a length of 10 and 4 bytes
            // here, the loop below waits for the other 6.
            Request r{in.substr(0, headEnd), in.substr(headEnd + 4)};
            const std::string length = r.header("Content-Length");
            const std::size_t want = length.empty() ? 0 : std::stoul(length);
            while (r.body.size() < want) {
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0) break;
                r.body.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // Logged before the callback runs and unlocked again by then, so a test can see a
                // request whose answer is still held back.
                std::lock_guard lock(mutex_);
                requests_.push_back(r);
            }
            const std::string out = answer_(r);
            std::size_t sent = 0;
            while (sent < out.size()) {
                // send may take only part of the bytes. MSG_NOSIGNAL turns a client that hung up
                // into an error here instead of a SIGPIPE that would end the test process.
                const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(c, SHUT_WR);
            // Reads until the client closes: closing with unread input could reset the connection
            // and lose the end of the answer.
            while (::read(c, buffer, sizeof buffer) > 0) {
            }
            ::close(c);
        }
    }

    // Runs on the server's thread, so it must guard what it shares with the test.
    Answer answer_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace pelmora::testing

#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmora {

// One accepted TCP connection. While the listener reads it, only the listener's thread touches
// it; a reader that wants to answer keeps the shared pointer, stops reading, and writes from its
// own thread. The socket closes when the last holder lets go.
class LoopbackConnection {
public:
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;
    ~LoopbackConnection();

    // Writes every byte, waiting at most `timeout` in all for the peer to take them. False when
    // the connection failed or the time ran out.
    bool sendAll(std::string_view bytes, std::chrono::milliseconds timeout);

    // Ends our side after the last write and reads what the peer still sends (for at most
    // `linger`) before closing, so unread input never turns the close into a reset that would
    // destroy the reply in flight.
    void finish(std::chrono::milliseconds linger);

    void close();

private:
    friend class LoopbackListener;
    LoopbackConnection(int fd, std::shared_ptr<std::atomic<std::size_t>> openCount);

    int fd_;
    std::shared_ptr<std::atomic<std::size_t>> openCount_;
};

// A TCP listener bound to 127.0.0.1 with its own event thread (a serial queue): accepting and every
// receive of every connection happen there, one after another, so per-connection state needs no
// lock. It bounds the number of open connections and the time a connection may take to deliver
// what its reader waits for.
class LoopbackListener {
public:
    enum class Next { Receive, Stop };

    // One receive completion: bytes that arrived (possibly none), whether the peer has finished
    // sending, and a receive error if there was one.
    struct Received {
        std::string_view bytes;
        bool finished = false;
        std::error_code error;
    };

    // Called on the event thread for each receive completion of one connection. Returning Stop
    // ends reading; the connection then stays open only while someone else holds it. After a
    // finish or an error, reading always ends.
    using Reader = std::function<Next(const Received&)>;
    // Called on the event thread for each new connection; returns its reader, or an empty one to
    // refuse the connection.
    using Acceptor = std::function<Reader(std::shared_ptr<LoopbackConnection>)>;

    struct Options {
        std::string threadName = "loopback";
        // Connections beyond this many open ones (reading or answering) are closed at once.
        std::size_t maxConnections = 32;
        // From acceptance until the reader returns Stop.
        std::chrono::milliseconds readDeadline{30'000};
        // Most bytes one receive asks for.
        std::size_t receiveLimit = 1 << 20;
    };

    explicit LoopbackListener(Options options);
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    // Stops accepting, drops every connection still being read and joins the event thread.
    // Connections handed to someone else stay theirs.
    ~LoopbackListener();

    // Binds 127.0.0.1:port (0 lets the system choose) and starts accepting; returns the bound
    // port. Replaces an earlier listening socket. Throws std::system_error.
    std::uint16_t listen(std::uint16_t port, Acceptor acceptor);

    // Stops accepting; connections already open keep being read.
    void cancel();

    // Connections accepted and not yet closed, whether still being read or handed over.
    std::size_t openConnections() const;

private:
    struct Entry;

    void run();
    void runOnLoop(std::function<void()> task);
    void wake();
    void acceptPending();

    Options options_;
    int wakeFd_ = -1;
    std::shared_ptr<std::atomic<std::size_t>> openCount_;

    // Owned by the event thread.
    int listenFd_ = -1;
    Acceptor acceptor_;
    std::vector<std::unique_ptr<Entry>> entries_;
    bool quit_ = false;

    std::mutex mutex_;
    std::vector<std::pair<std::function<void()>, std::promise<void>>> tasks_;

    std::thread thread_;
};

}  // namespace pelmora

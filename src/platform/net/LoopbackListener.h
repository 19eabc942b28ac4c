#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/Cancellation.h"

namespace pelmora {

class LoopbackListener;

// One accepted TCP connection. While the listener reads it, only the listener's thread touches
// it; a reader that wants to answer keeps the shared pointer, stops reading, and writes from its
// own thread, then hands the connection back with `finish`. The socket itself is only ever
// closed on the listener's thread (or, once the listener is gone, by the last holder).
class LoopbackConnection : public std::enable_shared_from_this<LoopbackConnection> {
public:
    // How much a normal finish reads and drops of what the peer still sends.
    static constexpr std::size_t kDrainLimit = 64 * 1024;

    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;
    ~LoopbackConnection();

    // Writes every byte, waiting at most `timeout` in all for the peer to take them. False when
    // the connection failed or the time ran out.
    bool sendAll(std::string_view bytes, std::chrono::milliseconds timeout);

    // After the last write: the connection stops counting against the listener's limits, our
    // side is ended, and it closes once the peer has closed too or after `linger`. Meanwhile at
    // most `drain` bytes of what the peer still sends are read and dropped (a reply that
    // refuses a body reads none of it), so that unread input rarely turns the close into a
    // reset that would destroy the reply in flight. Any thread; once.
    void finish(std::chrono::milliseconds linger, std::size_t drain = kDrainLimit);

    // Set once the peer has closed or reset the connection after its reader stopped (while the
    // reply is being worked on): the work may stop.
    std::shared_ptr<const Cancellation> peerGone() const { return peerGone_; }

private:
    friend class LoopbackListener;
    struct Loop;
    // Connections being read, and those handed over that wait for their reply.
    struct Counts {
        std::atomic<std::size_t> reading{0};
        std::atomic<std::size_t> answering{0};
    };
    enum Counted : int { none, reading, answering };

    LoopbackConnection(int fd, std::shared_ptr<Counts> counts, std::shared_ptr<Loop> loop);

    void uncount();
    // From the read bound to the bound of those waiting for their reply (once reading ends).
    void countAsAnswering();
    void lingerHere(std::chrono::milliseconds linger, std::size_t drain);
    void closeSocket();

    int fd_;
    std::shared_ptr<Counts> counts_;
    std::atomic<int> counted_{reading};
    std::atomic<bool> finishing_{false};
    std::weak_ptr<Loop> loop_;
    std::shared_ptr<Cancellation> peerGone_ = std::make_shared<Cancellation>();
};

// A TCP listener bound to 127.0.0.1 with its own event thread (a serial queue): accepting and every
// receive of every connection happen there, one after another, so per-connection state needs no
// lock. It bounds the number of connections it reads, and apart from them the number handed over
// that wait for their reply (a slow answer never takes a reading place); past either bound, new
// connections wait in the system's backlog (never refused with a reset). When one waits there, a
// connection being read gives up its place to it once its peer has been quiet for a grace
// period. In its opening (see Next) that counts from the last byte that arrived before the
// connection was accepted, or from its acceptance when nothing had: a peer that idles with a
// half-sent head loses its place, however long it waited to be accepted, while a client just
// accepted keeps it for the grace although it has not written yet (on a busy machine a real
// client may not have had the time to). Reading the rest (a body), it
// counts from the last byte received: a body that stalls gives way as an idle opening does.
// Openings have a short deadline of their own.
class LoopbackListener {
public:
    enum class Next {
        // Keep reading: the request has not opened yet (its head is incomplete). The opening
        // deadline applies, and the connection may give way when the listener is full.
        Receive,
        // Keep reading the rest (a body) under the read deadline.
        ReceiveRest,
        // Stop reading; whoever holds the connection answers it.
        Stop,
    };

    // One receive: bytes waiting in the socket (possibly none; they stay there until consumed),
    // whether the peer has finished sending, and a receive error if there was one. The reader
    // sets `consumed` to how many of the bytes it took (all, unless it says otherwise); when it
    // goes on reading it takes at least one.
    struct Received {
        std::string_view bytes;
        bool finished = false;
        std::error_code error;
        std::size_t consumed = 0;
    };

    // Called on the event thread for each receive of one connection. After a finish or an
    // error, reading always ends.
    using Reader = std::function<Next(Received&)>;
    // Called on the event thread for each new connection; returns its reader, or an empty one to
    // refuse the connection.
    using Acceptor = std::function<Reader(std::shared_ptr<LoopbackConnection>)>;

    struct Options {
        std::string threadName = "loopback";
        // Connections being read; more wait in the backlog.
        std::size_t maxConnections = 32;
        // Connections handed over and waiting for their reply, apart from those being read.
        std::size_t maxAnswering = 256;
        // From acceptance until the reader first says ReceiveRest or Stop.
        std::chrono::milliseconds openingDeadline{30'000};
        // From acceptance until the reader returns Stop.
        std::chrono::milliseconds readDeadline{30'000};
        // How long the peer of a connection being read may have been quiet before the
        // connection gives its place to one that waits.
        std::chrono::milliseconds quietGrace{1'000};
        // Most bytes one receive looks at.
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

    // Connections accepted and neither finished nor closed.
    std::size_t openConnections() const;
    // Of those, the ones being read (the others wait for their reply).
    std::size_t readingConnections() const;

private:
    struct Entry;

    void run();
    void runOnLoop(std::function<void()> task);
    void acceptPending();
    // Where a connection being read stops keeping its place against one that waits.
    std::chrono::steady_clock::time_point givesWayAt(const Entry& entry) const;
    // Whether there is room for one more connection now.
    bool hasRoom() const;
    void readArrivedOpenings();
    bool makeRoom(std::chrono::steady_clock::time_point now);
    void startLingering(LoopbackConnection* connection, std::chrono::milliseconds linger,
                        std::size_t drain);
    void readFrom(Entry& entry);

    Options options_;
    std::shared_ptr<LoopbackConnection::Loop> loop_;
    std::shared_ptr<LoopbackConnection::Counts> counts_;

    // Owned by the event thread.
    int listenFd_ = -1;
    Acceptor acceptor_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<char> buffer_;
    std::vector<pollfd> openingFds_;
    std::vector<Entry*> openingEntries_;
    bool quit_ = false;

    std::thread thread_;
};

}  // namespace pelmora

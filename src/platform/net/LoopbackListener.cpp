#include "platform/net/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <future>
#include <optional>
#include <utility>

namespace pelmora {

namespace {

using Clock = std::chrono::steady_clock;

std::system_error lastError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

constexpr short kHangUp = POLLRDHUP | POLLHUP | POLLERR;

// When the peer was last heard from: the system counts from the last byte received, also while
// the connection waited in the backlog. The moment of acceptance when nothing has arrived (a
// real client on a busy machine may not have been given the time to write yet) or when the
// system does not say.
Clock::time_point lastHeardFrom(int fd, Clock::time_point accepted) {
    char probe;
    if (::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return accepted;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv)
        return accepted;
    return accepted - std::chrono::milliseconds(info.tcpi_last_data_recv);
}

}  // namespace

// The event thread's queue, shared with the connections so that they can hand themselves back
// to it; closed when the listener goes.
struct LoopbackConnection::Loop {
    using Linger = std::function<void(std::shared_ptr<LoopbackConnection>,
                                      std::chrono::milliseconds, std::size_t)>;

    explicit Loop(Linger linger)
        : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), linger(std::move(linger)) {
        if (wakeFd < 0) throw lastError("eventfd");
    }
    ~Loop() { ::close(wakeFd); }

    // False once the listener is gone: the task then never runs.
    bool post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            if (!open) return false;
            tasks.push_back(std::move(task));
        }
        wake();
        return true;
    }

    void wake() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
    }

    std::vector<std::function<void()>> take() {
        std::uint64_t count;
        [[maybe_unused]] auto got = ::read(wakeFd, &count, sizeof count);
        std::lock_guard lock(mutex);
        return std::exchange(tasks, {});
    }

    // Tasks not run by now never will be (their captures are released outside the lock).
    std::vector<std::function<void()>> close() {
        std::lock_guard lock(mutex);
        open = false;
        return std::exchange(tasks, {});
    }

    const int wakeFd;
    // Runs on the event thread only: hands a finished connection to the listener.
    const Linger linger;
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    bool open = true;
};

// ---------------------------------------------------------------------------------------------

LoopbackConnection::LoopbackConnection(int fd, std::shared_ptr<Counts> counts,
                                       std::shared_ptr<Loop> loop)
    : fd_(fd), counts_(std::move(counts)), loop_(loop) {
    ++counts_->reading;
}

LoopbackConnection::~LoopbackConnection() {
    closeSocket();
}

void LoopbackConnection::uncount() {
    switch (counted_.exchange(none)) {
        case reading:
            --counts_->reading;
            break;
        case answering:
            --counts_->answering;
            break;
        default:
            break;
    }
}

void LoopbackConnection::countAsAnswering() {
    int expected = reading;
    // Answering is counted first, so the total never seems to drop.
    ++counts_->answering;
    if (counted_.compare_exchange_strong(expected, answering)) --counts_->reading;
    else --counts_->answering;
}

void LoopbackConnection::closeSocket() {
    // Counted out first, so a peer that sees the close never sees the count still holding it.
    uncount();
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

bool LoopbackConnection::sendAll(std::string_view bytes, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        if (fd_ < 0) return false;
        ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Clock::now() >= deadline) return false;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, millisecondsUntil(deadline)) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

void LoopbackConnection::finish(std::chrono::milliseconds linger, std::size_t drain) {
    if (finishing_.exchange(true)) return;
    uncount();
    if (auto loop = loop_.lock()) {
        // The listener lingers on its own thread: no worker waits for a slow peer.
        auto self = shared_from_this();
        if (loop->post([loop = loop.get(), self, linger, drain] { loop->linger(self, linger, drain); }))
            return;
    }
    lingerHere(linger, drain);
    closeSocket();
}

// Without a listener: the same lingering, on the caller's thread.
void LoopbackConnection::lingerHere(std::chrono::milliseconds linger, std::size_t drain) {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_WR);
    auto deadline = Clock::now() + linger;
    char sink[4096];
    while (Clock::now() < deadline) {
        pollfd p{fd_, static_cast<short>(drain > 0 ? POLLIN | POLLRDHUP : POLLRDHUP), 0};
        int ready = ::poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (drain == 0 || !(p.revents & POLLIN)) break;
        ssize_t got = ::recv(fd_, sink, std::min(sizeof sink, drain), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) break;
        drain -= static_cast<std::size_t>(got);
    }
}

// ---------------------------------------------------------------------------------------------

struct LoopbackListener::Entry {
    enum class Phase { opening, rest, handed, lingering };

    // Being read: it counts against the read bound and may give way when quiet.
    bool reading() const { return !done && (phase == Phase::opening || phase == Phase::rest); }

    std::shared_ptr<LoopbackConnection> connection;
    Reader reader;
    Phase phase = Phase::opening;
    Clock::time_point accepted;
    // In the opening, the peer's last byte before acceptance, or its connection when it had
    // sent none; reading the rest, the last byte received (or the head's end).
    Clock::time_point heard;
    Clock::time_point deadline;
    std::size_t drainLeft = 0;
    // A handed connection whose peer has gone is no longer watched.
    bool watched = true;
    bool done = false;

    int fd() const { return connection->fd_; }
    // What the event thread waits for on this connection; 0 for nothing.
    short events() const {
        switch (phase) {
            case Phase::opening:
            case Phase::rest:
                return POLLIN;
            case Phase::handed:
                return watched ? POLLRDHUP : 0;
            case Phase::lingering:
                return drainLeft > 0 ? POLLIN | POLLRDHUP : POLLRDHUP;
        }
        return 0;
    }
    bool hasDeadline() const { return phase != Phase::handed; }
};

LoopbackListener::LoopbackListener(Options options)
    : options_(std::move(options)),
      loop_(std::make_shared<LoopbackConnection::Loop>(
          [this](std::shared_ptr<LoopbackConnection> connection, std::chrono::milliseconds linger,
                 std::size_t drain) { startLingering(connection.get(), linger, drain); })),
      counts_(std::make_shared<LoopbackConnection::Counts>()) {
    options_.receiveLimit = std::max<std::size_t>(options_.receiveLimit, 1);
    options_.maxConnections = std::max<std::size_t>(options_.maxConnections, 1);
    options_.maxAnswering = std::max<std::size_t>(options_.maxAnswering, 1);
    buffer_.resize(options_.receiveLimit);
    thread_ = std::thread([this] { run(); });
}

LoopbackListener::~LoopbackListener() {
    runOnLoop([this] { quit_ = true; });
    thread_.join();
}

std::uint16_t LoopbackListener::listen(std::uint16_t port, Acceptor acceptor) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw lastError("socket");
    // Address reuse only, so a restart is not refused by connections lingering in TIME_WAIT.
    // Never port reuse: another process could then bind the same port and take our requests.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(fd, SOMAXCONN) < 0) {
        auto error = lastError("127.0.0.1:" + std::to_string(port));
        ::close(fd);
        throw error;
    }
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        auto error = lastError("getsockname");
        ::close(fd);
        throw error;
    }
    std::uint16_t bound = ntohs(address.sin_port);

    runOnLoop([this, fd, &acceptor] {
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = fd;
        acceptor_ = std::move(acceptor);
    });
    return bound;
}

void LoopbackListener::cancel() {
    runOnLoop([this] {
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        acceptor_ = nullptr;
    });
}

std::size_t LoopbackListener::openConnections() const {
    return counts_->reading.load() + counts_->answering.load();
}

std::size_t LoopbackListener::readingConnections() const {
    return counts_->reading.load();
}

bool LoopbackListener::hasRoom() const {
    return counts_->reading.load() < options_.maxConnections &&
           counts_->answering.load() < options_.maxAnswering;
}

// Runs `task` on the event thread and waits for it, so the caller sees its effect on return.
void LoopbackListener::runOnLoop(std::function<void()> task) {
    if (std::this_thread::get_id() == thread_.get_id()) {
        task();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    if (!loop_->post([task = std::move(task), done] {
            task();
            done->set_value();
        }))
        return;
    finished.wait();
}

// A real client writes its request as soon as it has connected, also while it waits in the
// backlog, so a head that is whole by then is read before anyone gives way (see makeRoom). Only a
// peer that has been quiet for the grace period, with nothing or half a head sent, gives way: one
// that idled long in the backlog with half a head does so as soon as it is accepted, a client
// that has sent nothing yet keeps its place for the whole grace after its acceptance however full
// the listener is, and bytes that trickle in after acceptance do not renew it. A body is quiet
// from its last byte.
Clock::time_point LoopbackListener::givesWayAt(const Entry& entry) const {
    return entry.heard + options_.quietGrace;
}

// Reads what has already arrived on the connections being read, so that a head or body that is
// whole by now is taken as such (and a body that moves counts as heard) before anyone is asked
// to give way.
void LoopbackListener::readArrivedOpenings() {
    openingFds_.clear();
    openingEntries_.clear();
    for (auto& entry : entries_)
        if (entry->reading()) {
            openingFds_.push_back({entry->fd(), POLLIN, 0});
            openingEntries_.push_back(entry.get());
        }
    if (openingFds_.empty() || ::poll(openingFds_.data(), openingFds_.size(), 0) <= 0) return;
    for (std::size_t i = 0; i < openingEntries_.size(); ++i) {
        if (!openingFds_[i].revents) continue;
        Entry& entry = *openingEntries_[i];
        readFrom(entry);
        // A peer that has gone stops counting now, not at the end of the round.
        if (entry.done) entry.connection->closeSocket();
    }
}

// When full: closes the connection being read whose peer has been quiet longest, if it has been
// quiet for the grace period, so that a connection waiting in the backlog takes its place.
// Connections waiting for their reply are never closed for room: their bound is their own.
bool LoopbackListener::makeRoom(Clock::time_point now) {
    readArrivedOpenings();
    if (hasRoom()) return true;
    if (counts_->answering.load() >= options_.maxAnswering) return false;
    Entry* quietest = nullptr;
    for (auto& entry : entries_)
        if (entry->reading() && (!quietest || givesWayAt(*entry) < givesWayAt(*quietest)))
            quietest = entry.get();
    if (!quietest || givesWayAt(*quietest) > now) return false;
    quietest->connection->closeSocket();
    quietest->done = true;
    return true;
}

void LoopbackListener::acceptPending() {
    while (listenFd_ >= 0) {
        if (!hasRoom()) {
            // Room is made only for a connection that is really waiting.
            pollfd waiting{listenFd_, POLLIN, 0};
            if (::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN)) return;
            if (!makeRoom(Clock::now())) return;
        }
        const auto now = Clock::now();
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!acceptor_) {
            ::close(fd);
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->connection = std::shared_ptr<LoopbackConnection>(
            new LoopbackConnection(fd, counts_, loop_));
        entry->accepted = now;
        entry->heard = lastHeardFrom(fd, now);
        entry->deadline = now + std::min(options_.openingDeadline, options_.readDeadline);
        entry->reader = acceptor_(entry->connection);
        if (entry->reader) entries_.push_back(std::move(entry));
    }
}

void LoopbackListener::startLingering(LoopbackConnection* connection,
                                      std::chrono::milliseconds linger, std::size_t drain) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [connection](const auto& entry) {
        return !entry->done && entry->connection.get() == connection;
    });
    Entry* entry = found == entries_.end() ? nullptr : found->get();
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->connection = connection->shared_from_this();
    }
    if (connection->fd_ < 0) {
        entry->done = true;
        return;
    }
    ::shutdown(connection->fd_, SHUT_WR);
    entry->phase = Entry::Phase::lingering;
    entry->reader = nullptr;
    entry->drainLeft = drain;
    entry->deadline = Clock::now() + linger;
}

void LoopbackListener::readFrom(Entry& entry) {
    // Looked at first and taken only as far as the reader wants: what it leaves (a body it
    // refuses unread) stays in the socket.
    ssize_t got = ::recv(entry.fd(), buffer_.data(), buffer_.size(), MSG_PEEK);
    Received received;
    if (got > 0) {
        received.bytes = std::string_view(buffer_.data(), static_cast<std::size_t>(got));
        received.consumed = received.bytes.size();
    } else if (got == 0) {
        received.finished = true;
    } else if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
        return;
    } else {
        received.error = std::error_code(errno, std::generic_category());
    }
    if (got > 0 && entry.phase == Entry::Phase::rest) entry.heard = Clock::now();
    Next next = entry.reader(received);
    std::size_t taken = std::min(received.consumed, received.bytes.size());
    if (next != Next::Stop && taken == 0) taken = received.bytes.size();
    while (taken > 0) {
        ssize_t dropped = ::recv(entry.fd(), buffer_.data(), taken, 0);
        if (dropped < 0 && errno == EINTR) continue;
        if (dropped <= 0) break;
        taken -= static_cast<std::size_t>(dropped);
    }

    if (next == Next::Stop || received.finished || received.error) {
        entry.reader = nullptr;
        // Someone else holds it for the reply: watch for the peer giving up meanwhile.
        if (entry.connection.use_count() > 1) {
            entry.phase = Entry::Phase::handed;
            entry.connection->countAsAnswering();
            if (received.finished || received.error) {
                entry.connection->peerGone_->cancel();
                entry.watched = false;
            }
        } else {
            entry.done = true;
        }
    } else if (next == Next::ReceiveRest && entry.phase == Entry::Phase::opening) {
        entry.phase = Entry::Phase::rest;
        entry.heard = Clock::now();
        entry.deadline = entry.accepted + options_.readDeadline;
    }
}

void LoopbackListener::run() {
    if (!options_.threadName.empty())
        pthread_setname_np(pthread_self(), options_.threadName.substr(0, 15).c_str());

    std::vector<pollfd> fds;
    std::vector<Entry*> polled;
    while (!quit_) {
        const auto now = Clock::now();
        fds.clear();
        polled.clear();
        fds.push_back({loop_->wakeFd, POLLIN, 0});
        std::optional<Clock::time_point> wakeAt;
        auto wakeBy = [&wakeAt](Clock::time_point at) {
            if (!wakeAt || at < *wakeAt) wakeAt = at;
        };

        // The listening socket only while there is room, or a quiet reading may give way.
        bool acceptNow = listenFd_ >= 0 && hasRoom();
        if (listenFd_ >= 0 && !acceptNow &&
            counts_->answering.load() < options_.maxAnswering) {
            std::optional<Clock::time_point> firstToGive;
            for (auto& entry : entries_)
                if (entry->reading() && (!firstToGive || givesWayAt(*entry) < *firstToGive))
                    firstToGive = givesWayAt(*entry);
            if (firstToGive && *firstToGive <= now) acceptNow = true;
            else if (firstToGive) wakeBy(*firstToGive);
        }
        fds.push_back({acceptNow ? listenFd_ : -1, POLLIN, 0});

        for (auto& entry : entries_) {
            const short events = entry->events();
            if (entry->hasDeadline()) wakeBy(entry->deadline);
            if (events == 0) continue;
            fds.push_back({entry->fd(), events, 0});
            polled.push_back(entry.get());
        }

        const int timeout = wakeAt ? millisecondsUntil(*wakeAt) : -1;
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) continue;

        if (fds[0].revents)
            for (auto& task : loop_->take()) task();
        if (quit_) break;

        const auto after = Clock::now();
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Entry& entry = *polled[i];
            const short revents = fds[i + 2].revents;
            if (!revents || entry.done) continue;
            switch (entry.phase) {
                case Entry::Phase::opening:
                case Entry::Phase::rest:
                    readFrom(entry);
                    break;
                case Entry::Phase::handed:
                    entry.connection->peerGone_->cancel();
                    entry.watched = false;
                    break;
                case Entry::Phase::lingering:
                    if (entry.drainLeft > 0 && (revents & POLLIN)) {
                        char sink[4096];
                        ssize_t got = ::recv(entry.fd(), sink,
                                             std::min(sizeof sink, entry.drainLeft), 0);
                        if (got > 0) {
                            entry.drainLeft -= static_cast<std::size_t>(got);
                            break;
                        }
                        if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
                    }
                    entry.done = true;
                    break;
            }
        }
        if (fds[1].revents && fds[1].fd == listenFd_) acceptPending();

        for (auto& entry : entries_) {
            if (entry->hasDeadline() && entry->deadline <= after) entry->done = true;
            // Handed over and dropped by its holder without a finish.
            if (entry->phase == Entry::Phase::handed && entry->connection.use_count() == 1)
                entry->done = true;
        }
        std::erase_if(entries_, [](const auto& entry) { return entry->done; });
    }

    // Tasks that came too late still run (a caller may wait for one); connections still being
    // read, or lingering, close here; handed ones stay their holders'.
    for (auto& task : loop_->close()) task();
    entries_.clear();
    acceptor_ = nullptr;
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

}  // namespace pelmora

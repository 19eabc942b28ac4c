#include "platform/net/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

}  // namespace

// ---------------------------------------------------------------------------------------------

LoopbackConnection::LoopbackConnection(int fd, std::shared_ptr<std::atomic<std::size_t>> openCount)
    : fd_(fd), openCount_(std::move(openCount)) {
    ++*openCount_;
}

LoopbackConnection::~LoopbackConnection() {
    close();
}

void LoopbackConnection::close() {
    if (fd_ < 0) return;
    // Counted out first, so a peer that sees the close never sees the count still holding it.
    --*openCount_;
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

void LoopbackConnection::finish(std::chrono::milliseconds linger) {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_WR);
    auto deadline = Clock::now() + linger;
    char sink[4096];
    while (Clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t got = ::recv(fd_, sink, sizeof sink, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) break;
    }
    close();
}

// ---------------------------------------------------------------------------------------------

struct LoopbackListener::Entry {
    std::shared_ptr<LoopbackConnection> connection;
    Reader reader;
    Clock::time_point deadline;
    bool done = false;
};

LoopbackListener::LoopbackListener(Options options)
    : options_(std::move(options)), openCount_(std::make_shared<std::atomic<std::size_t>>(0)) {
    options_.receiveLimit = std::max<std::size_t>(options_.receiveLimit, 1);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw lastError("eventfd");
    thread_ = std::thread([this] { run(); });
}

LoopbackListener::~LoopbackListener() {
    runOnLoop([this] { quit_ = true; });
    thread_.join();
    ::close(wakeFd_);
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
    return openCount_->load();
}

void LoopbackListener::wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

// Runs `task` on the event thread and waits for it, so the caller sees its effect on return.
void LoopbackListener::runOnLoop(std::function<void()> task) {
    if (std::this_thread::get_id() == thread_.get_id()) {
        task();
        return;
    }
    std::future<void> done;
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace_back(std::move(task), std::promise<void>());
        done = tasks_.back().second.get_future();
    }
    wake();
    done.wait();
}

void LoopbackListener::acceptPending() {
    while (listenFd_ >= 0) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (openCount_->load() >= options_.maxConnections || !acceptor_) {
            ::close(fd);
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->connection =
            std::shared_ptr<LoopbackConnection>(new LoopbackConnection(fd, openCount_));
        entry->deadline = Clock::now() + options_.readDeadline;
        entry->reader = acceptor_(entry->connection);
        if (entry->reader) entries_.push_back(std::move(entry));
    }
}

void LoopbackListener::run() {
    if (!options_.threadName.empty())
        pthread_setname_np(pthread_self(), options_.threadName.substr(0, 15).c_str());

    std::vector<char> buffer(options_.receiveLimit);
    std::vector<pollfd> fds;
    while (!quit_) {
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});  // a negative descriptor is skipped by poll
        int timeout = -1;
        for (auto& entry : entries_) {
            fds.push_back({entry->connection->fd_, POLLIN, 0});
            int left = millisecondsUntil(entry->deadline);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        std::size_t polled = entries_.size();

        if (::poll(fds.data(), fds.size(), timeout) < 0) continue;

        if (fds[0].revents) {
            std::uint64_t count;
            [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
            decltype(tasks_) tasks;
            {
                std::lock_guard lock(mutex_);
                tasks.swap(tasks_);
            }
            for (auto& [task, promise] : tasks) {
                task();
                promise.set_value();
            }
        }
        if (quit_) break;
        if (fds[1].revents && fds[1].fd == listenFd_) acceptPending();

        for (std::size_t i = 0; i < polled; ++i) {
            auto& entry = *entries_[i];
            if (!fds[i + 2].revents) continue;
            ssize_t got = ::recv(entry.connection->fd_, buffer.data(), buffer.size(), 0);
            Received received;
            if (got > 0) {
                received.bytes = std::string_view(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0) {
                received.finished = true;
            } else if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            } else {
                received.error = std::error_code(errno, std::generic_category());
            }
            Next next = entry.reader(received);
            if (next == Next::Stop || received.finished || received.error) entry.done = true;
        }

        auto now = Clock::now();
        for (auto& entry : entries_)
            if (entry->deadline <= now) entry->done = true;
        std::erase_if(entries_, [](const auto& entry) { return entry->done; });
    }

    entries_.clear();
    acceptor_ = nullptr;
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    // Release anyone still waiting on a task (the destructor's own is among them).
    std::lock_guard lock(mutex_);
    for (auto& [task, promise] : tasks_) promise.set_value();
    tasks_.clear();
}

}  // namespace pelmora

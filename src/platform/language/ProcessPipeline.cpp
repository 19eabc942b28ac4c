/*
 * Each stage is spawned with its standard input on the previous pipe and its standard output on a
 * new one, so this process keeps just the first write end and the last read end. exchange() then
 * drives both ends from one poll loop, cutting what comes back at the separators. ended_ is set by
 * stop(), by isRunning() when a child has gone and by exchange() on a closed pipe; nothing clears
 * it, so later exchanges are refused. isRunning() takes a child it has reaped out of pids_, and
 * stop() kills and reaps the rest.
 */
#include "platform/language/ProcessPipeline.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelmora {

namespace {

using Failure = ProcessPipeline::Failure;

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end this process: the
// signal is blocked on this thread while we write, and one raised meanwhile is taken back.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending before the block was not caused by our writes, so the
        // destructor must leave it pending.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    }
    ~SigpipeBlock() {
        if (!wasPending_) {
            // The zero timeout makes sigtimedwait a poll that fails as soon as nothing is pending.
            // This has to come before the old mask is restored, or the pending signal would be
            // delivered at that moment.
            const timespec now{0, 0};
            while (sigtimedwait(&set_, nullptr, &now) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t set_, previous_;
    bool wasPending_ = false;
};

// This process's environment with the character type forced to UTF-8: the stream processors
// read and write UTF-8 whatever the user's locale.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view e(*entry);
        // LC_ALL outranks LANG and the other LC_ variables, so those may stay. An old LC_ALL has
        // to go, or the child would get two entries of that name.
        if (e.starts_with("LC_ALL=") || e.starts_with("LC_CTYPE=")) continue;
        out.emplace_back(e);
    }
    out.emplace_back("LC_ALL=C.UTF-8");
    return out;
}

// The pointers borrow the strings' storage: `strings` must outlive the result and stay unchanged.
// The closing null is how the spawned program finds the end of the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Resetting to -1 makes a second call do nothing, which lets stop() run more than once without
// closing a number that has since been reused.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::unique_ptr<ProcessPipeline> ProcessPipeline::start(
    const std::vector<std::vector<std::string>>& stages) {
    if (stages.empty()) throw Failure(Failure::Kind::couldNotStart, "No program to start.");
    // Owned from here on, so that a throw further down runs the destructor, which closes input_
    // and ends the stages already started.
    std::unique_ptr<ProcessPipeline> pipeline(new ProcessPipeline());
    std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp = pointers(environment);

    int first[2];
    // With close-on-exec a child keeps only the ends duplicated for it below. A stage that
    // inherited a stray write end would keep the reader of that pipe from ever seeing end of file.
    if (::pipe2(first, O_CLOEXEC) != 0)
        throw Failure(Failure::Kind::couldNotStart, std::strerror(errno));
    pipeline->input_ = first[1];
    int readEnd = first[0];  // what the next stage reads
    pid_t group = 0;
    for (std::size_t k = 0; k < stages.size(); ++k) {
        int link[2];
        if (::pipe2(link, O_CLOEXEC) != 0) {
            // Saved first, since closing may overwrite errno.
            const int error = errno;
            closeFd(readEnd);
            throw Failure(Failure::Kind::couldNotStart, std::strerror(error));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, readEnd, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, link[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Blocked and ignored signals are inherited across exec. Each stage starts with nothing
        // blocked and SIGPIPE at its default, so it ends when its reader goes. The attributes
        // count only through the flags set below.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // One process group for the chain, so that it can be ended at once.
        posix_spawnattr_setpgroup(&attributes, group);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETPGROUP);
        std::vector<std::string> arguments = stages[k];
        std::vector<char*> argv = pointers(arguments);
        pid_t pid = 0;
        // posix_spawnp returns the error number instead of setting errno.
        const int spawned =
            posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // The child has its own copies by now. If ours of link[1] stayed open, the read end would
        // never report end of file when the child dies.
        closeFd(readEnd);
        ::close(link[1]);
        if (spawned != 0) {
            ::close(link[0]);
            throw Failure(Failure::Kind::couldNotStart,
                          "Couldn't start " + stages[k].front() + ": " + std::strerror(spawned));
        }
        // Group 0 made the first child the leader of a new group numbered by its pid; the later
        // stages join that one.
        if (group == 0) group = pid;
        pipeline->pids_.push_back(pid);
        readEnd = link[0];
    }
    // Only input_ becomes non-blocking: a blocking write larger than the room in the pipe would
    // hang even after poll reported it writable. output_ is read only once poll has reported it.
    pipeline->output_ = readEnd;
    ::fcntl(pipeline->input_, F_SETFL, ::fcntl(pipeline->input_, F_GETFL) | O_NONBLOCK);
    return pipeline;
}

ProcessPipeline::~ProcessPipeline() {
    stop();
}

// SIGKILL can't be caught, so the waits come to an end. They are repeated only when interrupted;
// any other error means there is nothing left to wait for.
void ProcessPipeline::stop() {
    closeFd(input_);
    closeFd(output_);
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pids_.clear();
    ended_ = true;
}

bool ProcessPipeline::isRunning() {
    if (ended_) return false;
    for (pid_t pid : pids_) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means the child was already reaped elsewhere. Erasing invalidates the loop's
        // iterators, so the return has to follow at once.
        if (done == pid || (done < 0 && errno == ECHILD)) {
            // Reaped here: stop() must not wait for it again.
            if (done == pid) std::erase(pids_, pid);
            ended_ = true;
            return false;
        }
    }
    return true;
}

std::vector<std::string> ProcessPipeline::exchange(const std::vector<std::string>& messages,
                                                   char separator, std::chrono::milliseconds stall) {
    if (!isRunning() || input_ < 0) throw Failure(Failure::Kind::died, "The translator has ended.");
    // A child that closed its pipe has ended (or soon will), whether or not it can be reaped
    // yet: the pipeline is not used again.
    auto died = [this](const std::string& message) {
        ended_ = true;
        return Failure(Failure::Kind::died, message);
    };
    // Answers are matched to messages by counting separators, so a message must not contain one
    // itself.
    std::string outgoing;
    for (const std::string& message : messages) {
        outgoing += message;
        outgoing += separator;
    }
    std::vector<std::string> answers;
    answers.reserve(messages.size());
    std::string current;
    std::size_t written = 0;
    char buffer[65536];
    SigpipeBlock block;
    while (answers.size() < messages.size()) {
        pollfd fds[2] = {{output_, POLLIN, 0}, {input_, POLLOUT, 0}};
        // Once all is written, input_ is left out: an idle pipe is always writable, so poll would
        // return at once each time and `stall` could never run out.
        const nfds_t count = written < outgoing.size() ? 2 : 1;
        const int ready = ::poll(fds, count, static_cast<int>(stall.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw died(std::strerror(errno));
        }
        if (ready == 0) throw Failure(Failure::Kind::stalled, "The translator stopped answering.");
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(input_, outgoing.data() + written, outgoing.size() - written);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw died("The translator has ended.");
            if (n > 0) written += static_cast<std::size_t>(n);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw died("The translator has ended.");
            // A read may end anywhere. With '|' as separator, "ab|c" gives the answer "ab" and
            // leaves "c" in `current`; a following "d|" completes "cd".
            for (std::string_view chunk(buffer, static_cast<std::size_t>(n)); !chunk.empty();) {
                const std::size_t at = chunk.find(separator);
                if (at == std::string_view::npos) {
                    current.append(chunk);
                    break;
                }
                current.append(chunk.substr(0, at));
                answers.push_back(std::move(current));
                current.clear();
                chunk.remove_prefix(at + 1);
            }
        }
    }
    return answers;
}

}  // namespace pelmora

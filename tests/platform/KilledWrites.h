#pragma once
// Atomic writes caught part-way: a child process rewrites a file in a loop and is stopped (then
// killed) while its temporary file is there, as a crash or a kill would leave it.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/core/AtomicFile.h"

namespace pelmora::testing {

// The names of the writer's temporary files in `folder`.
inline std::set<std::string> temporaryFiles(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.front() == '.' && name.ends_with(".tmp")) names.insert(name);
    }
    return names;
}

// A child process writing `bytes` to `target` over and over, stopped while one of its writes
// has its temporary file beside the target.
class StoppedWriter {
public:
    StoppedWriter(const std::filesystem::path& target, const std::string& bytes) {
        const std::filesystem::path folder = target.parent_path();
        const std::set<std::string> before = temporaryFiles(folder);
        pid_ = ::fork();
        if (pid_ < 0) return;
        if (pid_ == 0) {
            for (;;) writeFileAtomically(target, bytes);
        }
        // No sleeping: the folder is looked at until a new temporary file shows, and the child
        // is stopped; if the file went meanwhile (its write ended), the child goes on.
        for (;;) {
            std::set<std::string> now = temporaryFiles(folder);
            bool fresh = false;
            for (const std::string& name : now) fresh = fresh || !before.contains(name);
            if (!fresh) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {  // it died on its own
                    pid_ = -1;
                    return;
                }
                continue;
            }
            ::kill(pid_, SIGSTOP);
            ::waitpid(pid_, nullptr, WUNTRACED);
            for (const std::string& name : temporaryFiles(folder))
                if (!before.contains(name)) held_ = name;
            // Stopped between making its file and locking it, the write is not yet running as
            // far as a cleaner can tell: let it go on to a later point.
            if (!held_.empty() && holdsLock(folder / held_)) return;
            held_.clear();
            ::kill(pid_, SIGCONT);
        }
    }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;
    ~StoppedWriter() { kill(); }

    bool started() const { return pid_ > 0; }
    // The temporary file of the write it was stopped in.
    const std::string& heldTemporary() const { return held_; }
    // Kills it (SIGKILL) where it stands.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // Whether some process holds the write lock of the file.
    static bool holdsLock(const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);  // releases our lock, when we took it
        return held;
    }

    pid_t pid_ = -1;
    std::string held_;
};

}  // namespace pelmora::testing

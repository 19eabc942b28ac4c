#include "platform/core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <random>

namespace pelmora {
namespace {

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    bool close() {
        if (fd_ < 0) return true;
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The writing process's id in the first eight digits, so a cleaner can tell a fresh file whose
// writer died (removed at once) from one whose writer lives and has not locked it yet.
std::string randomSuffix() {
    thread_local std::mt19937 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned>(generator()));
    return text;
}

constexpr std::size_t kSuffixLength = 16;
constexpr std::string_view kTemporaryEnding = ".tmp";
// An unlocked temporary this young is left alone while the process named in it lives.
constexpr std::time_t kFreshSeconds = 5;

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// ".<name>.<16 hex digits>.tmp": only names this writer makes.
bool isTemporaryName(std::string_view name) {
    constexpr std::size_t tail = 1 + kSuffixLength + kTemporaryEnding.size();
    if (name.size() < 2 + tail || name.front() != '.') return false;
    if (name.substr(name.size() - kTemporaryEnding.size()) != kTemporaryEnding) return false;
    const std::string_view suffix = name.substr(name.size() - tail);
    if (suffix.front() != '.') return false;
    for (const char c : suffix.substr(1, kSuffixLength))
        if (!isLowerHex(c)) return false;
    return true;
}

// The process named in a temporary's name (see randomSuffix), or 0.
pid_t writerOf(std::string_view name) {
    const std::string_view digits =
        name.substr(name.size() - kTemporaryEnding.size() - kSuffixLength, 8);
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value > 0 && value <= 0x7fffffff ? static_cast<pid_t>(value) : 0;
}

bool processLives(pid_t pid) {
    return pid > 0 && (pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM);
}

// Whether an unlocked temporary may be a write about to lock it rather than a dead one's.
bool mayBeStarting(std::string_view name, const struct stat& info) {
    const std::time_t age = std::time(nullptr) - info.st_mtime;
    return age < kFreshSeconds && processLives(writerOf(name));
}

bool isSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when `path` still names the file open as `fd`.
bool namesDescriptor(const std::filesystem::path& path, int fd) {
    struct stat byName {
    }, byDescriptor{};
    return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byDescriptor) == 0 &&
           isSameFile(byName, byDescriptor);
}

// Creates a fresh hidden file beside `target` and returns its path and descriptor. The name
// ends in ".tmp" whatever the target's extension is. The descriptor holds an exclusive lock
// for as long as it is open: that is what tells a running write's file from a stale one.
std::pair<std::filesystem::path, int> createTemporaryBeside(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    std::string base = target.filename().string();
    if (base.size() > 200) base.resize(200);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path candidate = folder / ("." + base + "." + randomSuffix() + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) break;
            continue;
        }
        // A cleaner may have taken the file for stale between its creation and the lock; it
        // is then gone from its name, and another is made.
        if (::flock(fd, LOCK_EX) == 0 && namesDescriptor(candidate, fd)) return {candidate, fd};
        ::close(fd);
    }
    return {{}, -1};
}

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail.
void syncFolder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes what `fill` produces into a temporary file and renames it over `target`.
template <typename Fill>
bool replaceAtomically(const std::filesystem::path& target, Fill&& fill) {
    if (target.empty() || !target.has_filename()) return false;
    struct stat existing {};
    const bool targetExists = ::stat(target.c_str(), &existing) == 0;
    if (targetExists && !S_ISREG(existing.st_mode)) return false;

    removeStaleTemporaries(target.parent_path().empty() ? "." : target.parent_path());
    auto [temporary, fd] = createTemporaryBeside(target);
    if (fd < 0) return false;
    Descriptor descriptor(fd);
    bool ok = fill(fd);
    if (ok && targetExists) ::fchmod(fd, existing.st_mode & 07777);
    ok = ok && ::fsync(fd) == 0;
    // Renamed while the lock is held: a cleaner in this folder must never see the file unlocked
    // under its temporary name while this write still means to use it.
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    descriptor.close();
    syncFolder(target.parent_path());
    return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return replaceAtomically(target,
                             [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
    if (target_.empty() || !target_.has_filename()) return;
    struct stat existing {};
    targetExisted_ = ::stat(target_.c_str(), &existing) == 0;
    if (targetExisted_ && !S_ISREG(existing.st_mode)) return;
    targetMode_ = existing.st_mode & 07777;
    removeStaleTemporaries(target_.parent_path().empty() ? "." : target_.parent_path());
    auto [temporary, fd] = createTemporaryBeside(target_);
    temporary_ = std::move(temporary);
    fd_ = fd;
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
    if (fd_ < 0) return;
    ::unlink(temporary_.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool AtomicFileWriter::append(const char* data, std::size_t size) {
    if (fd_ < 0) return false;
    if (!writeAll(fd_, data, size)) {
        discard();
        return false;
    }
    written_ += size;
    // Hands what came so far to the write-back without waiting for it, a few megabytes at a
    // time, so the final fsync finds little left to write.
    constexpr std::size_t flushStep = 4 << 20;
    if (written_ - flushStarted_ >= flushStep) {
        ::sync_file_range(fd_, static_cast<off_t>(flushStarted_),
                          static_cast<off_t>(written_ - flushStarted_), SYNC_FILE_RANGE_WRITE);
        flushStarted_ = written_;
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return false;
    if (targetExisted_) ::fchmod(fd_, targetMode_);
    // Renamed while the lock is held, as in replaceAtomically.
    if (::fsync(fd_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    syncFolder(target_.parent_path());
    return true;
}

bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) return false;
    Descriptor in(input);
    struct stat info {};
    if (::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return replaceAtomically(target, [&](int fd) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(input, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (got == 0) return true;
            if (!writeAll(fd, buffer, static_cast<std::size_t>(got))) return false;
        }
    });
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const std::filesystem::path path = folder / entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        Descriptor descriptor(fd);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A running write holds its lock until its rename; a killed one holds none.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (mayBeStarting(entry->d_name, info)) continue;
        if (namesDescriptor(path, fd) && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

namespace {

// Gives `from` the first free aside name of `file` by linking it there; `from` keeps its own
// name too. Linking never replaces a file.
std::optional<std::filesystem::path> linkAside(const std::filesystem::path& from,
                                               const std::filesystem::path& file,
                                               std::string_view suffix) {
    const std::string base = file.string() + std::string(suffix);
    for (int n = 1; n < 10000; ++n) {
        const std::filesystem::path candidate = n == 1 ? base : base + "." + std::to_string(n);
        if (::link(from.c_str(), candidate.c_str()) == 0) return candidate;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> moveFileAside(const std::filesystem::path& file,
                                                   std::string_view suffix) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::optional<std::filesystem::path> aside = linkAside(file, file, suffix);
    if (!aside) return std::nullopt;
    ::unlink(file.c_str());
    syncFolder(file.parent_path());
    return aside;
}

std::optional<std::filesystem::path> copyFileAside(const std::filesystem::path& file,
                                                   std::string_view suffix) {
    const int input = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) return std::nullopt;
    Descriptor in(input);
    struct stat info {};
    if (::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    // The copy is made whole under a temporary name, then linked to its aside name.
    auto [temporary, fd] = createTemporaryBeside(file);
    if (fd < 0) return std::nullopt;
    Descriptor out(fd);
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!writeAll(fd, buffer, static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fsync(fd) == 0;
    std::optional<std::filesystem::path> aside;
    if (ok) aside = linkAside(temporary, file, suffix);
    ::unlink(temporary.c_str());
    if (aside) syncFolder(file.parent_path());
    return aside;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Descriptor descriptor(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace pelmora

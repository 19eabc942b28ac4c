#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// Creates a fresh hidden file beside `target` and returns its path and descriptor. The name
// ends in ".tmp" whatever the target's extension is.
std::pair<std::filesystem::path, int> createTemporaryBeside(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    std::string base = target.filename().string();
    if (base.size() > 200) base.resize(200);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path candidate = folder / ("." + base + "." + randomSuffix() + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return {candidate, fd};
        if (errno != EEXIST) break;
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

    auto [temporary, fd] = createTemporaryBeside(target);
    if (fd < 0) return false;
    Descriptor descriptor(fd);
    bool ok = fill(fd);
    if (ok && targetExists) ::fchmod(fd, existing.st_mode & 07777);
    ok = ok && ::fsync(fd) == 0;
    ok = descriptor.close() && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return replaceAtomically(target,
                             [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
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

/*
 * Gets a model file from the hub in two steps: fetchFileInfo asks for its commit, ETag, size and
 * download address with HEAD requests, and fetchBlob uses that answer to bring the bytes into the
 * cache. fetchBlob holds a lock on the blob while downloadOnce streams a GET through a
 * PartialFileSink into the partial file. Only when size and ETag fit is that file renamed to the
 * blob's name. Transport errors, unwanted statuses and failed writes become a HubFailure, whose
 * kind decides whether fetchBlob keeps the partial file for a later resume.
 */
#include "platform/ml/hub/HubDownload.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/ml/hub/HubFailure.h"
#include "platform/net/HttpClient.h"

namespace pelmora::ml {

namespace {

using Kind = HubFailure::Kind;

// Hops 0 to 4 may each lead to another HEAD request, so at most six are sent; a redirect at hop 5
// is read as the final answer.
constexpr int kMaxHubRedirects = 5;
// A whole download may take long on a slow line; what fails it is a stall.
constexpr std::chrono::hours kDownloadLimit{24};

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

// `W/"abc"` and `"abc"` both give `abc`, which can name the blob and be compared with a hash.
std::string unquotedEtag(std::string etag) {
    if (etag.starts_with("W/")) etag.erase(0, 2);
    while (!etag.empty() && etag.front() == '"') etag.erase(0, 1);
    while (!etag.empty() && etag.back() == '"') etag.pop_back();
    return etag;
}

// A name the hub gives that becomes a file name in the cache.
bool safeName(const std::string& name) {
    // No slash passes, so the name stays a single path part. With at most 200 characters, a suffix
    // such as `.incomplete` still fits the usual 255-byte limit for file names.
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

// `1234` gives 1234; `12ab`, `-5`, an empty value and an absent header give none.
std::optional<std::int64_t> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text->c_str(), &end, 10);
    if (*end != '\0' || value < 0) return std::nullopt;
    return value;
}

HttpRequest hubRequest(const HubSettings& settings, std::string method, std::string url,
                       const std::atomic<bool>* cancel) {
    HttpRequest r;
    r.method = std::move(method);
    r.url = std::move(url);
    // The real size of the file, never a compressed body's.
    r.headers.push_back({"Accept-Encoding", "identity"});
    r.headers.push_back({"User-Agent", "pelmora"});
    r.caBundle = settings.caBundle;
    r.cancel = cancel;
    return r;
}

// The flag is asked first: once the caller has cancelled, any transport error counts as a
// cancellation. performOrFail deals with tooLarge before it comes here.
[[noreturn]] void failTransport(const HttpTransportError& error, const std::string& file,
                                const std::atomic<bool>* cancel) {
    if (cancelled(cancel) || error.kind() == HttpTransportError::Kind::cancelled)
        throw HubFailure(Kind::cancelled, file, error.what());
    if (error.kind() == HttpTransportError::Kind::timedOut)
        throw HubFailure(Kind::timedOut, file, error.what());
    throw HubFailure(Kind::noNetwork, file, error.what());
}

[[noreturn]] void failStatus(int status, const std::string& file) {
    if (status == 401 || status == 403 || status == 404)
        throw HubFailure(Kind::notServed, file, "the hub answered " + std::to_string(status));
    throw HubFailure(Kind::hubRefused, file, "the hub answered " + std::to_string(status));
}

// The answer, or the failure of a request that got none.
HttpResponse performOrFail(HttpRequest request, const std::string& file,
                           const std::atomic<bool>* cancel) {
    // Read before the request is moved away. downloadOnce sets the limit one byte above the file's
    // size, so for a 1000-byte file it is 1001 and the message says 1000.
    const std::int64_t limit = static_cast<std::int64_t>(request.maxAnswerBytes);
    HttpResult result = HttpClient::shared().perform(std::move(request));
    try {
        return std::move(result).get();
    } catch (const HttpTransportError& error) {
        if (error.kind() == HttpTransportError::Kind::tooLarge)
            throw HubFailure(Kind::wrongSize, file,
                             "the download is larger than " + std::to_string(limit - 1) + " bytes");
        failTransport(error, file, cancel);
    }
}

// The address a relative redirect leads to, on the same host.
std::string resolvedAgainst(const std::string& base, const std::string& location) {
    if (location.find("://") != std::string::npos) return location;
    // The search for the path starts after `://`, or the scheme's own slashes would be taken for
    // it.
    const auto scheme = base.find("://");
    const auto pathStart = base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    return location.starts_with("/") ? origin + location : origin + "/" + location;
}

// Holds the blob's lock file (flock, as the hub's client's file lock takes it) for its life.
class BlobLock {
public:
    BlobLock(const std::filesystem::path& path, const std::string& file,
             const std::atomic<bool>* cancel) {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) throw HubFailure(Kind::writeFailed, file, std::strerror(errno));
        // Trying every 100 ms instead of blocking lets a waiting caller notice `cancel`. A flock
        // belongs to the open file and each BlobLock opens its own, so threads of one process shut
        // each other out too.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // Kept first, because close() may change errno.
                const int error = errno;
                ::close(fd_);
                throw HubFailure(Kind::writeFailed, file, std::strerror(error));
            }
            if (cancelled(cancel)) {
                ::close(fd_);
                throw HubFailure(Kind::cancelled, file, "cancelled while another download ran");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Closing releases the lock. The lock file stays: if it were deleted, a waiter could lock the
    // old file while a newcomer locks a new one of the same name.
    ~BlobLock() { ::close(fd_); }
    BlobLock(const BlobLock&) = delete;
    BlobLock& operator=(const BlobLock&) = delete;

private:
    int fd_ = -1;
};

// Covers a full disk, a file size limit and a used-up quota. When a download fails, fetchBlob
// deletes the partial file on diskFull but keeps it on writeFailed.
bool isFullDisk(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// Writes the answer into the partial file: appended after what it holds when the server
// honours the range, from the start when it sends the whole file.
class PartialFileSink : public HttpAnswerSink {
public:
    // `fd` must already stand at `offset`, as nothing here seeks for a 206. `fd` and the function
    // behind `progress` are borrowed and must outlive the sink.
    PartialFileSink(int fd, std::int64_t offset, const std::function<void(std::int64_t)>& progress)
        : fd_(fd), offset_(offset), held_(offset), progress_(progress) {}

    // With 500 bytes held, a 206 must announce `bytes 500-`, while a 200 brings the whole file and
    // replaces them. Other statuses return true without opening the file to the body, so that the
    // request can finish and its status be read.
    bool start(int status, const std::vector<HttpHeader>& headers) override {
        status_ = status;
        if (status == 206) {
            std::string range;
            for (const auto& h : headers)
                if (strcasecmp(h.name.c_str(), "Content-Range") == 0) range = h.value;
            // "bytes <first>-<last>/<size>": only a part that starts where ours ends is kept.
            const std::string expected = "bytes " + std::to_string(offset_) + "-";
            if (!range.starts_with(expected)) {
                rangeMismatch_ = true;
                return false;
            }
            toFile_ = true;
        } else if (status == 200) {
            // ftruncate doesn't move the file position; without the lseek the new bytes would land
            // behind a gap of zeros.
            if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
                error_ = errno;
                return false;
            }
            held_ = 0;
            toFile_ = true;
        }
        return true;
    }

    bool write(const char* data, std::size_t size) override {
        if (!toFile_) return true;  // an error page: its status says what went wrong
        while (size > 0) {
            // write() may take only part of the chunk, so the loop goes on from there. `held_`
            // includes the resumed piece: 500 held and a chunk of 100 report 600.
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
            held_ += n;
        }
        if (progress_) progress_(held_);
        return true;
    }

    int status() const { return status_; }
    int error() const { return error_; }
    bool rangeMismatch() const { return rangeMismatch_; }

private:
    int fd_;
    std::int64_t offset_;
    std::int64_t held_;
    const std::function<void(std::int64_t)>& progress_;
    int status_ = 0;
    int error_ = 0;
    bool toFile_ = false;
    bool rangeMismatch_ = false;
};

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Gives -1 for a file that is missing or can't be examined, which equals no size that number()
// lets through.
std::int64_t fileSize(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

// One GET into the partial file. True when the file then holds a whole answer.
bool downloadOnce(const HubSettings& settings, const std::string& file, const HubFileInfo& info,
                  const std::filesystem::path& partial,
                  const std::function<void(std::int64_t)>& progress,
                  const std::atomic<bool>* cancel) {
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        throw HubFailure(isFullDisk(error) ? Kind::diskFull : Kind::writeFailed, file,
                         std::strerror(error));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Measures the piece left by an earlier run and also moves to its end, where a resumed answer
    // must be written.
    std::int64_t offset = ::lseek(fd, 0, SEEK_END);
    if (offset < 0 || offset > info.size) {
        // Longer than the file can be: not a piece of it.
        if (::ftruncate(fd, 0) != 0) throw HubFailure(Kind::writeFailed, file, std::strerror(errno));
        ::lseek(fd, 0, SEEK_SET);
        offset = 0;
    }
    // Nothing is left to fetch, as when an earlier run ended before the rename. An empty file ends
    // here too. fetchBlob still checks the hash.
    if (offset == info.size) return true;

    // The space still needed must be there before a byte is written.
    struct statvfs disk {};
    // With 400 of 1000 bytes held, 600 must be free. If the call itself fails, the check is
    // skipped and a full disk shows up in write().
    if (::fstatvfs(fd, &disk) == 0) {
        const auto free = static_cast<std::int64_t>(disk.f_bavail) *
                          static_cast<std::int64_t>(disk.f_frsize);
        if (free < info.size - offset)
            throw HubFailure(Kind::diskFull, file,
                             std::to_string(info.size - offset) + " bytes needed, " +
                                 std::to_string(free) + " free");
    }

    HttpRequest r = hubRequest(settings, "GET", info.location, cancel);
    if (offset > 0) r.headers.push_back({"Range", "bytes=" + std::to_string(offset) + "-"});
    r.connectTimeout = settings.downloadTimeout;
    r.stallTimeout = settings.downloadTimeout;
    r.timeout = kDownloadLimit;
    // A server sending more than the file holds is cut off there.
    r.maxAnswerBytes = static_cast<std::size_t>(info.size) + 1;
    auto sink = std::make_shared<PartialFileSink>(fd, offset, progress);
    r.answerSink = sink;
    std::optional<HttpResponse> answer;
    // Held back at first, because the sink may have stopped the transfer itself and then knows the
    // real cause. So its write error and range mismatch are looked at before this is thrown.
    std::optional<HubFailure> failure;
    try {
        answer = performOrFail(std::move(r), file, cancel);
    } catch (const HubFailure& f) {
        failure = f;
    }
    if (sink->error()) {
        const int error = sink->error();
        if (isFullDisk(error)) {
            throw HubFailure(Kind::diskFull, file, std::strerror(error));
        }
        throw HubFailure(Kind::writeFailed, file, std::strerror(error));
    }
    if (sink->rangeMismatch()) {
        // The server's part doesn't continue ours: start clean.
        if (::ftruncate(fd, 0) != 0) throw HubFailure(Kind::writeFailed, file, std::strerror(errno));
        // False makes fetchBlob try again; that pass finds an empty file and asks without a range.
        return false;
    }
    if (failure) throw *failure;
    const int status = answer->status;
    if (status == 416) {
        // Our piece is past what the server has: start clean.
        if (::ftruncate(fd, 0) != 0) throw HubFailure(Kind::writeFailed, file, std::strerror(errno));
        return false;
    }
    if (status != 200 && status != 206) failStatus(status, file);
    // Forces the bytes to disk before fetchBlob gives them the blob's name, which stands for a
    // finished file.
    if (::fsync(fd) != 0) {
        const int error = errno;
        throw HubFailure(isFullDisk(error) ? Kind::diskFull : Kind::writeFailed, file,
                         std::strerror(error));
    }
    return true;
}

}  // namespace

HubFileInfo fetchFileInfo(const HubSettings& settings, const std::string& repo,
                          const std::string& file, const std::atomic<bool>* cancel) {
    if (settings.offline)
        throw HubFailure(Kind::offline, file, "HF_HUB_OFFLINE is set");
    std::string url = settings.fileUrl(repo, file);
    for (int hop = 0;; ++hop) {
        HttpRequest r = hubRequest(settings, "HEAD", url, cancel);
        // The redirect's own answer carries the headers read below, so it has to be seen here and
        // not followed by the client.
        r.followRedirects = false;
        // The announced length of a large file is no answer too large: a HEAD has no body.
        r.keepsPrefixOfLargerAnswer = true;
        r.connectTimeout = settings.etagTimeout;
        r.timeout = settings.etagTimeout;
        const HttpResponse answer = performOrFail(std::move(r), file, cancel);
        const bool redirect = answer.status >= 300 && answer.status < 400;
        const std::optional<std::string> location = answer.header("Location");
        // A renamed repo answers with a redirect on the hub itself; the hub's clients follow
        // those, and take a redirect to another host as where the bytes are.
        if (redirect && location && location->starts_with("/") && hop < kMaxHubRedirects) {
            url = resolvedAgainst(url, *location);
            continue;
        }
        if (!redirect && answer.status != 200) failStatus(answer.status, file);
        if (redirect && !location)
            throw HubFailure(Kind::hubRefused, file, "a redirect without a Location");

        HubFileInfo info;
        info.commit = answer.header("X-Repo-Commit").value_or("");
        std::optional<std::string> etag = answer.header("X-Linked-Etag");
        if (!etag) etag = answer.header("ETag");
        info.etag = unquotedEtag(etag.value_or(""));
        std::optional<std::int64_t> size = number(answer.header("X-Linked-Size"));
        // A redirect's Content-Length describes its own body, so it counts only for a direct
        // answer.
        if (!size && !redirect) size = number(answer.header("Content-Length"));
        // Commit and ETag become names in the cache, so an unfit one stops here. An absent header
        // has become an empty string, which safeName refuses.
        if (!safeName(info.commit) || !safeName(info.etag) || !size)
            throw HubFailure(Kind::hubRefused, file,
                             "the answer lacks the hub's commit, ETag or size");
        info.size = *size;
        info.location = redirect ? resolvedAgainst(url, *location) : url;
        return info;
    }
}

std::int64_t bytesAlreadyHeld(const HubCache& cache, const std::string& repo,
                              const HubFileInfo& info) {
    // Size alone decides here; fetchBlob also checks the hash. A partial file longer than the
    // announced size counts as 0, since downloadOnce empties it.
    if (fileSize(cache.blobPath(repo, info.etag)) == info.size) return info.size;
    const std::int64_t partial = fileSize(cache.partialPath(repo, info.etag));
    return partial > 0 && partial <= info.size ? partial : 0;
}

void fetchBlob(const HubSettings& settings, const HubCache& cache, const std::string& repo,
               const std::string& file, const HubFileInfo& info,
               const std::function<void(std::int64_t)>& progress,
               const std::atomic<bool>* cancel) {
    const std::filesystem::path blob = cache.blobPath(repo, info.etag);
    const std::filesystem::path partial = cache.partialPath(repo, info.etag);
    {
        std::error_code error;
        std::filesystem::create_directories(blob.parent_path(), error);
        if (error)
            throw HubFailure(isFullDisk(error.value()) ? Kind::diskFull : Kind::writeFailed, file,
                             error.message());
    }
    // Taken before the blob is looked at and held until return or throw, or two downloads could
    // write into one partial file.
    BlobLock lock(cache.lockPath(repo, info.etag), file, cancel);
    // Another process (or the hub's own client, which never resumes our piece) may have
    // finished it: a piece of ours beside it is of no more use.
    if (fileSize(blob) == info.size && matchesEtag(blob, info.etag)) {
        removeQuietly(partial);
        return;
    }
    try {
        // A second pass only when the server couldn't continue our piece.
        if (!downloadOnce(settings, file, info, partial, progress, cancel) &&
            !downloadOnce(settings, file, info, partial, progress, cancel))
            throw HubFailure(Kind::hubRefused, file, "the server can't resume the download");
    } catch (const HubFailure& failure) {
        // A cancelled or broken-off download is kept to be resumed; bytes that can't be
        // the file's, and a download the disk has no room for, go.
        if (failure.kind() == Kind::wrongSize || failure.kind() == Kind::diskFull ||
            failure.kind() == Kind::hubRefused)
            removeQuietly(partial);
        throw;
    }
    // A finished answer may still have the wrong length or content. Either mismatch deletes the
    // file, or the next run would build on bad bytes.
    const std::int64_t got = fileSize(partial);
    if (got != info.size) {
        removeQuietly(partial);
        throw HubFailure(Kind::wrongSize, file,
                         std::to_string(got) + " bytes instead of " + std::to_string(info.size));
    }
    if (!matchesEtag(partial, info.etag)) {
        removeQuietly(partial);
        throw HubFailure(Kind::wrongHash, file, "its checksum isn't " + info.etag);
    }
    std::error_code error;
    // Both names lie in one folder, so the rename is a single step and the blob's name never
    // stands for a half-written file.
    std::filesystem::rename(partial, blob, error);
    if (error) {
        removeQuietly(partial);
        throw HubFailure(Kind::writeFailed, file, error.message());
    }
    // Reports the full size even when the partial file was already complete and no byte was
    // written in this call.
    if (progress) progress(info.size);
}

// For an ETag that isn't 40 or 64 lowercase hex digits this returns true without opening the file,
// so callers must compare sizes first, as fetchBlob does. With a hash, a file that can't be read
// gives false.
bool matchesEtag(const std::filesystem::path& file, const std::string& etag) {
    const bool lfs = etag.size() == 64;
    const bool git = etag.size() == 40;
    if ((!lfs && !git) || etag.find_first_not_of("0123456789abcdef") != std::string::npos)
        return true;  // not a hash: the size is the only check
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    if (!context || !EVP_DigestInit_ex(context.get(), lfs ? EVP_sha256() : EVP_sha1(), nullptr))
        return false;
    if (git) {
        // Git hashes a header before the content: for a 5-byte file, `blob 5` and a zero byte. The
        // zero is added as a one-character string, since a plain literal would end at it.
        const std::string head = "blob " + std::to_string(st.st_size) + std::string(1, '\0');
        EVP_DigestUpdate(context.get(), head.data(), head.size());
    }
    // Reading 1 MiB at a time keeps memory use the same for any file size.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two lowercase digits, high half first: 0xA7 becomes `a7`. SHA-256 thus
    // yields 64 digits and SHA-1 40, matching the lengths tested above.
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text == etag;
}

}  // namespace pelmora::ml

#pragma once
// A model hub on 127.0.0.1 speaking the hub's file interface as the real one answers it:
// - HEAD/GET /<owner>/<name>/resolve/main/<file>: a small file answers 200 itself (ETag: its
//   git blob SHA-1, X-Repo-Commit); a large (LFS) file answers 302 to the download host with
//   X-Linked-Etag (its SHA-256), X-Linked-Size and X-Repo-Commit;
// - GET /cdn/<sha256>?…: the download host, honouring Range (206 with Content-Range);
// - an unknown repo answers 401 (X-Error-Code: RepoNotFound), an unknown file 404.
// Faults are set per file; every request is kept. It also answers as a proxy in front of a hub.

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"

namespace pelmora::testing {

inline std::string hexDigest(const EVP_MD* md, const std::string& prefix, const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, prefix.data(), prefix.size());
    EVP_DigestUpdate(context, data.data(), data.size());
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}
inline std::string sha256Of(const std::string& data) {
    return hexDigest(EVP_sha256(), "", data);
}
inline std::string gitBlobSha1Of(const std::string& data) {
    return hexDigest(EVP_sha1(), "blob " + std::to_string(data.size()) + std::string(1, '\0'),
                     data);
}

inline std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 4) {
        const std::uint32_t word = random();
        std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(4, size - i));
    }
    return bytes;
}

class HubTestServer {
public:
    struct File {
        std::string content;
        bool lfs = false;
        // Faults: the bytes the download host sends in place of the content, and the size the
        // hub announces in place of the content's.
        std::optional<std::string> served;
        std::optional<std::int64_t> announcedSize;
        bool ignoresRange = false;
        // An LFS file answered by the hub itself (200, ETag its SHA-256), as a caching mirror
        // of the hub answers.
        bool direct = false;
        // Worked out when the file is added.
        std::string sha256;
        std::string gitSha1;
    };
    struct Seen {
        std::string method;
        std::string path;
        std::string range;
    };

    HubTestServer() : server_([this](const RawHttpServer::Request& r) { return answer(r); }) {}
    ~HubTestServer() { releaseDownloads(); }

    // Holds the download host's answers after the first `passing` of them until released, so
    // that a test sees a download under way (no clock: the test waits for the hold).
    void holdDownloads(std::size_t passing = 0) {
        std::lock_guard lock(mutex_);
        holding_ = true;
        passing_ = passing;
    }
    void releaseDownloads() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        heldChanged_.notify_all();
    }
    // Waits until a download waits on the hold.
    void waitForHeldDownload() {
        std::unique_lock lock(mutex_);
        heldChanged_.wait(lock, [this] { return held_ > 0; });
    }

    std::string url() const { return server_.url(); }

    void addFile(const std::string& repo, const std::string& name, File file) {
        file.sha256 = sha256Of(file.content);
        file.gitSha1 = gitBlobSha1Of(file.content);
        std::lock_guard lock(mutex_);
        repos_[repo][name] = std::move(file);
    }
    void setCommit(std::string commit) {
        std::lock_guard lock(mutex_);
        commit_ = std::move(commit);
    }
    const std::string& commit() const { return commit_; }

    std::vector<Seen> requests() {
        std::vector<Seen> seen;
        for (const auto& r : server_.requests()) {
            const auto sp = r.head.find(' ');
            const auto sp2 = r.head.find(' ', sp + 1);
            seen.push_back({r.head.substr(0, sp), r.head.substr(sp + 1, sp2 - sp - 1),
                            r.header("Range")});
        }
        return seen;
    }
    std::size_t downloadsStarted() {
        std::size_t n = 0;
        for (const auto& s : requests())
            if (s.method == "GET") ++n;
        return n;
    }

private:
    static std::string head(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                            std::size_t length) {
        std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
        for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
        return out;
    }

    std::string body(bool isHead, int status,
                     const std::vector<std::pair<std::string, std::string>>& headers,
                     const std::string& bytes, std::optional<std::size_t> announced = {}) {
        return head(status, headers, announced.value_or(bytes.size())) + (isHead ? "" : bytes);
    }

    // Bytes from a range header "bytes=<first>-", with the status to answer.
    std::string ranged(bool isHead, const std::string& range, const std::string& bytes,
                       bool ignoresRange) {
        std::vector<std::pair<std::string, std::string>> headers = {
            {"Accept-Ranges", "bytes"}, {"Content-Type", "application/octet-stream"}};
        if (range.empty() || ignoresRange) return body(isHead, 200, headers, bytes);
        const std::size_t first = std::stoull(range.substr(range.find('=') + 1));
        if (first >= bytes.size()) {
            headers.push_back({"Content-Range", "bytes */" + std::to_string(bytes.size())});
            return body(isHead, 416, headers, "");
        }
        headers.push_back({"Content-Range", "bytes " + std::to_string(first) + "-" +
                                                std::to_string(bytes.size() - 1) + "/" +
                                                std::to_string(bytes.size())});
        return body(isHead, 206, headers, bytes.substr(first));
    }

    std::string answer(const RawHttpServer::Request& r) {
        std::unique_lock lock(mutex_);
        const auto sp = r.head.find(' ');
        const std::string method = r.head.substr(0, sp);
        std::string target = r.head.substr(sp + 1, r.head.find(' ', sp + 1) - sp - 1);
        // Asked through it as a proxy: the absolute form names the hub's host.
        if (target.starts_with("http://")) target.erase(0, target.find('/', 7));
        const bool isHead = method == "HEAD";
        const std::string range = r.header("Range");

        if (target.starts_with("/cdn/")) {
            if (!isHead && holding_) {
                if (passing_ > 0) {
                    --passing_;
                } else {
                    ++held_;
                    heldChanged_.notify_all();
                    heldChanged_.wait(lock, [this] { return !holding_; });
                    --held_;
                }
            }
            const std::string sha = target.substr(5, target.find('?') - 5);
            for (auto& [repo, files] : repos_)
                for (auto& [name, file] : files)
                    if (file.lfs && file.sha256 == sha)
                        return ranged(isHead, range, file.served.value_or(file.content),
                                      file.ignoresRange);
            return body(isHead, 403, {}, "expired");
        }
        const auto resolve = target.find("/resolve/main/");
        if (resolve == std::string::npos) return body(isHead, 404, {}, "");
        const std::string repo = target.substr(1, resolve - 1);
        const std::string name = target.substr(resolve + 14);
        const auto found = repos_.find(repo);
        if (found == repos_.end())
            return body(isHead, 401, {{"X-Error-Code", "RepoNotFound"}}, "Repository not found");
        const auto file = found->second.find(name);
        if (file == found->second.end())
            return body(isHead, 404, {{"X-Error-Code", "EntryNotFound"}, {"X-Repo-Commit", commit_}},
                        "Entry not found");
        const File& f = file->second;
        const std::string size =
            std::to_string(f.announcedSize.value_or(static_cast<std::int64_t>(f.content.size())));
        if (f.lfs && !f.direct) {
            const std::string& sha = f.sha256;
            return body(isHead, 302,
                        {{"Location", server_.url() + "/cdn/" + sha + "?X-Amz-Signature=abc"},
                         {"X-Repo-Commit", commit_},
                         {"X-Linked-Etag", "\"" + sha + "\""},
                         {"X-Linked-Size", size},
                         {"ETag", "W/\"" + f.gitSha1.substr(0, 20) + "\""}},
                        "Found");
        }
        const std::string etag = f.lfs ? f.sha256 : f.gitSha1;
        std::vector<std::pair<std::string, std::string>> headers = {
            {"X-Repo-Commit", commit_}, {"ETag", "\"" + etag + "\""}};
        if (isHead)
            return head(200, headers, f.announcedSize ? std::stoull(size) : f.content.size());
        std::string out = ranged(false, range, f.served.value_or(f.content), f.ignoresRange);
        // The hub's own headers join the download's.
        const auto end = out.find("\r\n") + 2;
        out.insert(end, "X-Repo-Commit: " + commit_ + "\r\nETag: \"" + etag +
                            "\"\r\n");
        return out;
    }

    std::mutex mutex_;
    std::condition_variable heldChanged_;
    bool holding_ = false;
    std::size_t passing_ = 0;
    int held_ = 0;
    std::map<std::string, std::map<std::string, File>> repos_;
    std::string commit_ = "0123456789abcdef0123456789abcdef01234567";
    RawHttpServer server_;  // last: it stops before the files go
};

}  // namespace pelmora::testing

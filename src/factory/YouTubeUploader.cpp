/*
 * Uploads a movie in two requests and reads back the state of videos already uploaded. The upload
 * first posts the JSON metadata, takes the session address from the answer's Location header, then
 * streams the file there with a PUT and returns the id found in the reply. The status query works
 * in groups and merges what it can read into one map. The two differ on failure: the upload
 * throws, while the status query skips the group or item concerned. Nothing is kept between calls.
 */
#include "factory/YouTubeUploader.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "factory/YouTubeAuth.h"
#include "model/AIError.h"
#include "model/Json.h"
#include "model/UnicodeText.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/Endpoints.h"
#include "platform/net/UrlParts.h"
#include "sound/Graphemes.h"

namespace pelmora::YouTubeUploader {

namespace {

// A movie read from disk while it is sent: memory stays flat whatever its size.
class MovieFileBody final : public HttpBodySource {
public:
    // A failed open is not reported here: fd_ stays negative and read() throws instead. The size
    // comes from the caller, so that it equals the length already announced to the server.
    MovieFileBody(const std::filesystem::path& file, std::size_t size)
        : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), size_(size) {}
    ~MovieFileBody() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns the descriptor; a copy would close the same one a second time.
    MovieFileBody(const MovieFileBody&) = delete;
    MovieFileBody& operator=(const MovieFileBody&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::size_t size() const override { return size_; }
    // Fills `out` as far as it can, looping because pread may give fewer bytes than asked. With a
    // size of 10 and a capacity of 4, successive calls return 4, 4, 2 and then 0.
    std::size_t read(char* out, std::size_t capacity) override {
        if (fd_ < 0) throw std::system_error(EBADF, std::generic_category(), "The movie can't be read");
        std::size_t done = 0;
        while (done < capacity && at_ < size_) {
            // Also bounded by the declared size, so bytes added to the file after it was measured
            // are not sent.
            const std::size_t want = std::min(capacity - done, size_ - at_);
            // pread takes its offset from at_ and leaves the descriptor's own position alone,
            // which is why rewind() only has to reset at_.
            const ssize_t n = ::pread(fd_, out + done, want, static_cast<off_t>(at_));
            if (n < 0) {
                // A signal interrupted the call before anything was read; the same range is asked
                // for again.
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "The movie can't be read");
            }
            // A file that shrank while it was sent: the declared length can't be met.
            if (n == 0) throw std::runtime_error("The movie changed while it was uploaded.");
            done += static_cast<std::size_t>(n);
            at_ += static_cast<std::size_t>(n);
        }
        return done;
    }
    void rewind() override { at_ = 0; }
    void detach() noexcept override {}

private:
    int fd_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The answer's body as text: empty when it is not UTF-8.
std::string bodyText(const HttpResponse& response) {
    // The text ends up in messages for the user and is cut by character, so it has to be valid
    // UTF-8.
    return isValidUtf8(response.body) ? response.body : std::string();
}

// Gives nothing both for text that doesn't parse and for valid JSON of another type, such as an
// array, so callers can look up keys directly.
std::optional<Json> readObject(std::string_view text) {
    try {
        Json j = json::parse(text);
        if (j.is_object()) return j;
    } catch (...) {
    }
    return std::nullopt;
}

std::string trimmedBase(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

std::string firstCharacters(std::string_view text, std::size_t count) {
    // Byte offsets at which the characters begin. Cutting at starts[count] never splits a
    // character: for "aéb" with a two-byte é the offsets are 0, 1 and 3, so a count of 2 keeps the
    // first three bytes.
    const std::vector<std::size_t> starts = characterStarts(text);
    if (starts.size() <= count) return std::string(text);
    return std::string(text.substr(0, starts[count]));
}

Json makeMetadataDocument(const Metadata& metadata) {
    Json snippet = Json::object();
    snippet["title"] = firstCharacters(metadata.title, 100);
    snippet["description"] = firstCharacters(metadata.description, 4900);
    snippet["tags"] = metadata.tags;
    snippet["categoryId"] = "22";
    Json status = Json::object();
    // YouTube accepts a publication time only on a private video, which it makes public itself
    // when the time comes.
    status["privacyStatus"] = metadata.publishAt ? "private" : "public";
    status["selfDeclaredMadeForKids"] = false;
    status["containsSyntheticMedia"] = metadata.syntheticMedia;
    if (metadata.publishAt) status["publishAt"] = metadata.publishAt->toISO8601();
    return Json{{"snippet", std::move(snippet)}, {"status", std::move(status)}};
}

// The arguments are taken by value because the coroutine suspends and the caller's own objects may
// be gone when it resumes. A client passed in `http` is held by pointer only and must outlive the
// task.
Task<std::string> upload(std::filesystem::path file, Metadata metadata, std::string accessToken,
                         CancelToken cancel, HttpClient* http) {
    HttpClient& client = http ? *http : HttpClient::shared();
    const std::string base = trimmedBase(Endpoints::fromEnvironment().youtubeUpload);
    // Thrown before anything is sent when the text can't be written (not UTF-8).
    const std::string body = makeMetadataDocument(metadata).dump();
    std::error_code sizeError;
    std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    if (sizeError) size = 0;

    HttpRequest start;
    start.method = "POST";
    start.url = base + "/upload/youtube/v3/videos?uploadType=resumable&part=snippet,status";
    start.timeout = std::chrono::seconds(60);
    start.carriesSecret = true;
    // This request's body is the metadata alone; the two X-Upload headers announce the type and
    // length of the movie that follows in the PUT.
    start.headers = {{"Authorization", "Bearer " + accessToken},
                     {"Content-Type", "application/json; charset=UTF-8"},
                     {"X-Upload-Content-Type", "video/mp4"},
                     {"X-Upload-Content-Length", std::to_string(size)}};
    start.body = body;
    auto started = awaitHttp(client, std::move(start), cancel);
    const HttpResponse session = co_await started;

    const std::optional<std::string> location = session.header("Location");
    const std::optional<UrlOrigin> sessionOrigin =
        location ? readUrlOrigin(*location) : std::nullopt;
    // A 200 without a Location that parses counts as a refusal too. Past this check `location` is
    // certain to hold a value, which the PUT relies on.
    if (session.status != 200 || !sessionOrigin) {
        // The quota reasons are searched for in the raw text, so they are found wherever the error
        // JSON nests them.
        const std::string text = bodyText(session);
        if (text.find("quotaExceeded") != std::string::npos ||
            text.find("uploadLimitExceeded") != std::string::npos)
            throw AIError(std::string(quotaMessage));
        throw AIError(std::string(refusedPrefix) + firstCharacters(text, 200));
    }

    // The file is opened only once a session has been granted.
    auto source = std::make_shared<MovieFileBody>(file, static_cast<std::size_t>(size));
    HttpRequest put;
    put.method = "PUT";
    put.url = *location;
    // An hour instead of the first request's minute, since this one carries the whole movie.
    put.timeout = std::chrono::seconds(3600);
    put.carriesSecret = true;
    // The token is for Google's upload service alone, not for wherever an answer points.
    if (sessionOrigin == readUrlOrigin(base))
        put.headers.push_back({"Authorization", "Bearer " + accessToken});
    put.headers.push_back({"Content-Type", "video/mp4"});
    put.bodySource = std::move(source);
    auto sent = awaitHttp(client, std::move(put), cancel);
    const HttpResponse answer = co_await sent;

    // Success needs both a 2xx status and a string "id"; a 2xx answer lacking the id falls through
    // to the throw below.
    if (answer.status >= 200 && answer.status <= 299) {
        if (std::optional<Json> reply = readObject(answer.body)) {
            const auto id = reply->find("id");
            if (id != reply->end() && id->is_string()) co_return id->get<std::string>();
        }
    }
    throw AIError(std::string(interruptedPrefix) + firstCharacters(bodyText(answer), 200));
}

Task<std::map<std::string, VideoStatus>> fetchStatuses(std::vector<std::string> ids,
                                                       std::string accessToken, HttpClient* http) {
    std::map<std::string, VideoStatus> statuses;
    if (ids.empty()) co_return statuses;
    HttpClient& client = http ? *http : HttpClient::shared();
    const std::string base = trimmedBase(Endpoints::fromEnvironment().youtubeAPI);
    // 120 ids make three requests: indices 0 to 49, 50 to 99 and 100 to 119.
    for (std::size_t first = 0; first < ids.size(); first += statusGroupSize) {
        const std::size_t last = std::min(ids.size(), first + statusGroupSize);
        std::string joined;
        for (std::size_t i = first; i < last; ++i) {
            if (i > first) joined += ",";
            joined += ids[i];
        }
        HttpRequest request = YouTubeAuth::makeAuthorizedRequest(
            base + "/youtube/v3/videos?part=status,statistics&id=" + joined, accessToken);
        std::optional<HttpResponse> answer;
        try {
            auto sent = awaitHttp(client, std::move(request));
            answer = co_await sent;
        } catch (...) {
            // A failed request costs only its own group; the results so far stay and the next
            // group is still asked for.
            continue;
        }
        // The HTTP status is not looked at: an error answer drops out below because it has no
        // "items" array.
        const std::optional<Json> reply = readObject(answer->body);
        if (!reply) continue;
        const auto items = reply->find("items");
        if (items == reply->end() || !items->is_array()) continue;
        // Checked before anything is stored, so one entry that is not an object discards the whole
        // group. The lookups by key below depend on it.
        bool allObjects = true;
        for (const Json& item : *items) allObjects = allObjects && item.is_object();
        if (!allObjects) continue;
        for (const Json& item : *items) {
            const auto id = item.find("id");
            if (id == item.end() || !id->is_string()) continue;
            // Stands in for a missing or mistyped section, so the lookups below need no special
            // case. It is static because `status` and `stats` are references that may bind to it.
            static const Json none = Json::object();
            const auto statusIt = item.find("status");
            const Json& status = statusIt != item.end() && statusIt->is_object() ? *statusIt : none;
            const auto statsIt = item.find("statistics");
            const Json& stats = statsIt != item.end() && statsIt->is_object() ? *statsIt : none;
            VideoStatus entry;
            const auto privacy = status.find("privacyStatus");
            entry.status = privacy != status.end() && privacy->is_string()
                               ? privacy->get<std::string>()
                               : std::string("?");
            // The API sends this 64-bit count as a JSON string; a missing count or one of another
            // type reads as "0".
            const auto count = stats.find("viewCount");
            const std::string viewText =
                count != stats.end() && count->is_string() ? count->get<std::string>() : "0";
            std::int64_t views = 0;
            const auto [end, error] =
                std::from_chars(viewText.data(), viewText.data() + viewText.size(), views);
            // The whole text must be a number in range: "1234" gives 1234, while "12x", an empty
            // text or an overflowing value gives 0.
            entry.views = error == std::errc() && end == viewText.data() + viewText.size() ? views : 0;
            const auto publish = status.find("publishAt");
            if (publish != status.end() && publish->is_string())
                entry.publishAt = publish->get<std::string>();
            // If an id comes back more than once, the last entry read replaces the earlier ones.
            statuses[id->get<std::string>()] = std::move(entry);
        }
    }
    co_return statuses;
}

}  // namespace pelmora::YouTubeUploader

/*
 * Runs one generation job on a queue service: it posts the input, polls the job's status address
 * with growing pauses, then fetches the result and returns its JSON, reporting progress on the
 * way. Each answer passes one check that turns a failing HTTP status into an AIError. The key goes
 * out with each request, so addresses built from a model name or sent by the service must share
 * the queue's origin before they are used. The cancel token given at construction reaches each
 * request and pause. A separate walk collects the URLs held in a JSON value.
 */
#include "cloud/FalClient.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "cloud/AccountCenter.h"
#include "model/AIError.h"
#include "model/CompactJson.h"
#include "model/Json.h"
#include "model/JsonDepth.h"
#include "model/UnicodeText.h"
#include "platform/core/Pause.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/Endpoints.h"
#include "platform/net/UrlParts.h"
#include "sound/Graphemes.h"

namespace pelmora {
namespace {

constexpr std::string_view inQueueText = "In queue\xE2\x80\xA6";
constexpr std::string_view generatingText = "Generating\xE2\x80\xA6";
constexpr std::string_view downloadingText = "Downloading\xE2\x80\xA6";

struct Submission {
    std::string statusUrl;
    std::string responseUrl;
};

// The three required strings of a submission answer; the decoder's error otherwise.
Submission readSubmission(const std::string& body) {
    const Json j = json::parse(body);
    json::requireObject(j);
    // The id is read only so that an answer without one is refused; the two addresses are all that
    // is used later.
    std::string requestId;
    Submission s;
    json::readMember(j, "request_id", requestId);
    json::readMember(j, "status_url", s.statusUrl);
    json::readMember(j, "response_url", s.responseUrl);
    return s;
}

// The first `excerptLength` user-perceived characters of a body already known to be UTF-8.
std::string excerpt(std::string_view body) {
    // A character is rarely longer than a few bytes; 256 bytes each covers the longest ones.
    const std::string_view head = body.substr(0, FalClient::excerptLength * 256);
    const std::vector<std::size_t> starts = characterStarts(head);
    if (starts.size() <= FalClient::excerptLength) return std::string(head);
    // `starts` holds byte offsets, so this cuts just before the first character left out.
    return std::string(head.substr(0, starts[FalClient::excerptLength]));
}

void report(const GenerationProgress& progress, std::string_view text, double fraction) {
    if (progress) progress(std::string(text), fraction);
}

}  // namespace

// The HTTP client and the scheduler are kept by address and have to outlive this object, which in
// turn has to outlive each task `run` returns. The queue address is settled once, here.
FalClient::FalClient(std::string key, HttpClient& http, Scheduler& scheduler, CancelToken cancel)
    : key_(std::move(key)),
      http_(&http),
      scheduler_(&scheduler),
      cancel_(std::move(cancel)),
      queue_(queueEndpoint()) {}

std::string FalClient::queueEndpoint() {
    // The cloud's address rule holds here too: the key never travels in the clear.
    std::string base =
        AccountCenter::chooseCloudBaseURL(Endpoints::fromEnvironment().fal, Endpoints::builtInFal);
    // `run` appends the model name directly, so the base has to end in a slash.
    if (!base.ends_with('/')) base.push_back('/');
    return base;
}

HttpRequest FalClient::keyed(std::string method, std::string url) const {
    HttpRequest r;
    r.method = std::move(method);
    r.url = std::move(url);
    r.headers.push_back({"Authorization", "Key " + key_});
    r.timeout = requestTimeout;
    r.maxAnswerBytes = maxStatusBytes;
    r.carriesSecret = true;
    return r;
}

void FalClient::requireQueueAddress(std::string_view url) const {
    // Without the test for none, two unreadable addresses would compare equal and pass.
    const std::optional<UrlOrigin> origin = readUrlOrigin(url);
    if (!origin || origin != readUrlOrigin(queue_)) throw AIError(std::string(foreignAddressMessage));
}

Task<Json> FalClient::run(std::string model, Json input, GenerationProgress progress) const {
    std::string address = queue_ + model;
    // Read from the joined address, so a model name that spoils it is refused before the key is
    // sent.
    const std::optional<UrlOrigin> origin = readUrlOrigin(address);
    if (!origin || origin != readUrlOrigin(queue_)) throw AIError(std::string(unknownModelMessage));

    HttpRequest submit = keyed("POST", std::move(address));
    submit.headers.push_back({"Content-Type", "application/json"});
    submit.body = compactJson(input);
    AwaitCompletion<HttpResponse> submitting = awaitHttp(*http_, std::move(submit), cancel_);
    const HttpResponse submitted = co_await submitting;
    // Comes before the parse, so a refused request is reported by its status, not as a decoding
    // error.
    check(submitted);
    const Submission job = readSubmission(submitted.body);
    // Both addresses are judged before the first poll: a job the key can't follow is stopped.
    requireQueueAddress(job.statusUrl);
    requireQueueAddress(job.responseUrl);
    report(progress, inQueueText, 0.05);

    const Scheduler::Clock::time_point start = scheduler_->now();
    double wait = firstPause;
    for (;;) {
        throwIfCancelled(cancel_);
        AwaitCompletion<void> pausing = pause(*scheduler_, seconds(wait), cancel_);
        co_await pausing;

        AwaitCompletion<HttpResponse> asking = awaitHttp(*http_, keyed("GET", job.statusUrl), cancel_);
        const HttpResponse answer = co_await asking;
        check(answer);
        // A status answer that can't be parsed is no failure: it stays an empty object, names no
        // state, and the polling goes on until the limit below.
        Json status = Json::object();
        try {
            status = json::parse(answer.body);
        } catch (const JsonDecodeError&) {
        }
        if (!status.is_object()) status = Json::object();
        const double elapsed =
            std::chrono::duration<double>(scheduler_->now() - start).count();

        const auto named = status.find("status");
        const std::string state =
            named != status.end() && named->is_string() ? named->get<std::string>() : "";
        if (state == "IN_QUEUE") {
            const auto at = status.find("queue_position");
            // A missing position counts as 0 and shows the plain text; 3 shows "In queue (3)…".
            const std::int64_t position =
                at != status.end() && at->is_number_integer() ? at->get<std::int64_t>() : 0;
            report(progress,
                   position >= 1 ? "In queue (" + std::to_string(position) + ")\xE2\x80\xA6"
                                 : std::string(inQueueText),
                   0.08);
        } else if (state == "IN_PROGRESS") {
            // 30 seconds give 0.1 + 0.5 = 0.6; from 48 seconds on it stays at 0.9, below the 0.95
            // of the download.
            report(progress, generatingText, std::min(0.1 + elapsed / 60, 0.9));
        } else if (state == "COMPLETED") {
            // A completed job can still have failed: a non-empty error text becomes the message.
            const auto error = status.find("error");
            if (error != status.end() && error->is_string() && !error->get<std::string>().empty())
                throw AIError(error->get<std::string>());
            HttpRequest fetch = keyed("GET", job.responseUrl);
            fetch.maxAnswerBytes = maxResultBytes;
            AwaitCompletion<HttpResponse> fetching = awaitHttp(*http_, std::move(fetch), cancel_);
            const HttpResponse result = co_await fetching;
            check(result);
            report(progress, downloadingText, 0.95);
            // Unlike a status answer, a result that doesn't parse ends the run with the decoder's
            // error.
            Json output = json::parse(result.body);
            if (!output.is_object()) output = Json::object();
            co_return output;
        } else if (elapsed > unnamedStatusLimit) {
            // Only a status that names none of the three states above runs into this limit; a
            // queued or running job is polled for as long as it reports so, unless a request fails
            // or the run is cancelled.
            throw AIError(std::string(tooLongMessage));
        }
        wait = std::min(wait * pauseGrowth, longestPause);
    }
}

void FalClient::check(const HttpResponse& response) {
    const int status = response.status;
    if (status >= 200 && status <= 299) return;
    // A body that is not UTF-8 counts as empty, so it is kept out of the messages.
    const std::string_view body =
        isValidUtf8(response.body) ? std::string_view(response.body) : std::string_view();
    // The order decides the message: a 403 that mentions "balance" is a refused key, and a 400
    // that does is a lack of balance.
    if (status == 401 || status == 403) throw AIError(std::string(keyRefusedMessage));
    if (status == 422) throw AIError(std::string(refusedSettingsPrefix) + excerpt(body));
    if (status == 402 || body.find("balance") != std::string_view::npos)
        throw AIError(std::string(balanceMessage));
    throw AIError("Error " + std::to_string(status) + ": " + excerpt(body));
}

namespace {

void collectURLsWithin(const Json& value, std::vector<std::string>& urls, int depth) {
    // Answers of the cloud route are not parsed with a depth limit: stop where the reader
    // would have refused them.
    if (depth > json::maxDepth) return;
    if (value.is_object()) {
        // An object's own "url" comes before those nested in it. One that holds an object or a
        // list is not walked into.
        const auto url = value.find("url");
        if (url != value.end() && url->is_string()) {
            const std::string& text = url->get_ref<const std::string&>();
            if ((text.starts_with("http") || text.starts_with("data:")) && isWellFormedUrl(text))
                urls.push_back(text);
        }
        // The members are kept sorted by name, byte by byte: the order of code points.
        for (auto member = value.begin(); member != value.end(); ++member)
            if (member.key() != "url") collectURLsWithin(member.value(), urls, depth + 1);
    } else if (value.is_array()) {
        for (const Json& element : value) collectURLsWithin(element, urls, depth + 1);
    }
}

}  // namespace

// Appends to what `urls` already holds, and keeps duplicates.
void FalClient::collectURLs(const Json& value, std::vector<std::string>& urls) {
    collectURLsWithin(value, urls, 0);
}

}  // namespace pelmora

// The frame of every cloud request: headers, the token refresh on 401, the texts of failures,
// uploads and the credits refresh.

#include "cloud/AccountCenter.h"

#include "model/AIError.h"
#include "model/CompactJson.h"
#include "model/Json.h"
#include "model/Uuid.h"
#include "state/Keychain.h"

namespace pelmora {
namespace {

using Json = nlohmann::json;

// The answer as a JSON object; anything else (not JSON, an array, nothing) as an empty one.
Json parseAnswer(const std::string& body) {
    // `tryParse` gives no value for text that isn't JSON, so callers can look up fields without a
    // null check or a catch.
    std::optional<Json> j = json::tryParse(body);
    if (!j || !j->is_object()) return Json::object();
    // The explicit move is needed: returning a value held inside an optional would otherwise copy
    // the whole tree.
    return std::move(*j);
}

// `error.message` when it is a string.
std::optional<std::string> errorMessage(const Json& answer) {
    const auto error = answer.find("error");
    if (error == answer.end() || !error->is_object()) return std::nullopt;
    const auto message = error->find("message");
    // `get` throws on a value of another type, so the type is checked first.
    if (message == error->end() || !message->is_string()) return std::nullopt;
    return message->get<std::string>();
}

// Tries `error.message`, then `error` as a plain string, then the status alone: a 500 with an HTML
// page gives "Error 500". A 402 keeps whichever text was found, behind the credits prefix.
std::string requestFailureText(int status, const Json& answer) {
    std::string text;
    if (auto message = errorMessage(answer)) {
        text = std::move(*message);
    } else if (const auto error = answer.find("error");
               error != answer.end() && error->is_string()) {
        text = error->get<std::string>();
    } else {
        text = "Error " + std::to_string(status);
    }
    if (status == 402) text = std::string(AccountCenter::notEnoughCreditsPrefix) + text;
    return text;
}

// An exception pointer, so a cancelled call ends by the same path as a transport failure; its kind
// tells the two apart.
std::exception_ptr cancelledError() {
    return std::make_exception_ptr(
        HttpTransportError(HttpTransportError::Kind::cancelled, "The request was cancelled"));
}

}  // namespace

// State of one call, shared by the caller's handle and the pending callbacks, and kept across the
// resend after a 401.
struct CloudCall::Flow {
    virtual ~Flow() = default;
    // Without a context the completion may always run. With one, the QPointer turns null when the
    // object is destroyed, and the answer is then dropped.
    bool alive() const { return !hasContext || context; }

    bool cancelled = false;
    // Allows one resend per call. The first 401 clears it, so a second 401 is reported as a
    // failure instead of refreshing in a loop.
    bool retryAllowed = true;
    // Replaced on each attempt, so `cancel` reaches the transfer now under way.
    HttpCall current;
    QPointer<QObject> context;
    bool hasContext = false;
};

// Both steps matter. The flag stops a call that is waiting for a token refresh, when its own
// transfer is already over; `current.cancel()` stops one on the wire. The refresh itself goes on,
// because other calls may be waiting for it.
void CloudCall::cancel() {
    if (!flow_) return;
    flow_->cancelled = true;
    flow_->current.cancel();
}

struct AccountCenter::JsonFlow : CloudCall::Flow {
    JsonFlow(std::string path, std::string method, std::optional<std::string> idempotencyKey,
             QObject* context, JsonCompletion done)
        : path(std::move(path)),
          method(std::move(method)),
          idempotencyKey(std::move(idempotencyKey)),
          done(std::move(done)) {
        this->context = context;
        hasContext = context != nullptr;
    }

    std::string path;
    std::string method;
    std::optional<std::string> body;  // serialised once
    // Kept with the flow so the resend carries the same key as the first attempt.
    std::optional<std::string> idempotencyKey;
    JsonCompletion done;

    void finish(Outcome<Json> outcome) {
        // Taken out before it is called, so a second `finish` does nothing. The explicit null is
        // needed because a moved-from std::function has no specified state.
        JsonCompletion d = std::move(done);
        done = nullptr;
        if (d && alive()) d(std::move(outcome));
    }
};

// Keeps the raw file rather than the finished body, because each attempt wraps it again in a new
// boundary.
struct AccountCenter::UploadFlow : CloudCall::Flow {
    std::string data;
    std::string contentType;
    std::string filename;
    TextCompletion done;

    void finish(Outcome<std::string> outcome) {
        TextCompletion d = std::move(done);
        done = nullptr;
        if (d && alive()) d(std::move(outcome));
    }
};

// --- JSON requests ---------------------------------------------------------------------------

CloudCall AccountCenter::request(std::string path, std::string method,
                                 std::optional<nlohmann::json> body,
                                 std::optional<std::string> idempotencyKey, QObject* context,
                                 JsonCompletion done) {
    auto flow = std::make_shared<JsonFlow>(std::move(path), std::move(method),
                                           std::move(idempotencyKey), context, std::move(done));
    // Without a token nothing is serialised or sent; the sign-in message goes out through `later`,
    // not from inside this call.
    if (!accessToken_) {
        later([flow] { flow->finish(Outcome<Json>::fail(AIError(std::string(signInMessage)))); });
        return CloudCall(flow);
    }
    if (body) {
        try {
            // Done here and not in `sendJson`, so the resend after a 401 reuses the text.
            flow->body = compactJson(*body);
        } catch (...) {
            // A body that can't be serialised fails before anything is sent.
            later(
                [flow, e = std::current_exception()] { flow->finish(Outcome<Json>::failure(e)); });
            return CloudCall(flow);
        }
    }
    sendJson(flow);
    return CloudCall(flow);
}

// Like `request`, for text that is already JSON. It is sent as given, unchecked, and the body
// counts as present even when empty, so the content type always goes along.
CloudCall AccountCenter::requestEncoded(std::string path, std::string method, std::string body,
                                        std::optional<std::string> idempotencyKey, QObject* context,
                                        JsonCompletion done) {
    auto flow = std::make_shared<JsonFlow>(std::move(path), std::move(method),
                                           std::move(idempotencyKey), context, std::move(done));
    if (!accessToken_) {
        later([flow] { flow->finish(Outcome<Json>::fail(AIError(std::string(signInMessage)))); });
        return CloudCall(flow);
    }
    flow->body = std::move(body);
    sendJson(flow);
    return CloudCall(flow);
}

// Runs for the first attempt and again after a refresh. Token and headers are built anew each
// time, so the resend picks up the new session.
void AccountCenter::sendJson(const std::shared_ptr<JsonFlow>& flow) {
    if (flow->cancelled) return flow->finish(Outcome<Json>::failure(cancelledError()));
    if (!accessToken_)
        return flow->finish(Outcome<Json>::fail(AIError(std::string(signInMessage))));
    // A copy, because `accessToken_` can change before the answer comes, and `afterUnauthorized`
    // has to know which token was refused.
    const std::string token = *accessToken_;
    HttpRequest r{.method = flow->method,
                  .url = cloudAddress(flow->path),
                  .headers = {{"Authorization", "Bearer " + token},
                              {"X-Video-Source-App", std::string(sourceApp)},
                              {"User-Agent", std::string(userAgent)}},
                  .timeout = requestTimeout,
                  .maxAnswerBytes = maxAnswerBytes,
                  .carriesSecret = true};
    if (flow->idempotencyKey) r.headers.push_back({"Idempotency-Key", *flow->idempotencyKey});
    if (flow->body) {
        r.headers.push_back({"Content-Type", "application/json"});
        // Copied, not moved: the flow needs the text again if this attempt gets a 401.
        r.body = flow->body;
    }
    flow->current = http_.send(std::move(r), this, [this, flow, token](HttpResult result) {
        // A transport failure ends the call at once; only a 401 leads to a resend.
        if (!result.ok()) return flow->finish(Outcome<Json>::failure(result.error()));
        const HttpResponse& answer = result.get();
        if (answer.status == 401 && flow->retryAllowed) {
            flow->retryAllowed = false;
            // `answer` is captured by value because `result` is gone by the time the refresh ends,
            // and its text is still needed if the refresh fails.
            afterUnauthorized(token, [this, flow, answer](RefreshOutcome refresh) {
                if (flow->cancelled) return flow->finish(Outcome<Json>::failure(cancelledError()));
                if (refresh.refreshed) return sendJson(flow);
                // The refresh got no answer, so that error is reported rather than the 401. With
                // no transport error the session was refused, and the text of the original 401 is
                // used.
                if (refresh.transportError)
                    return flow->finish(Outcome<Json>::failure(refresh.transportError));
                flow->finish(Outcome<Json>::fail(
                    AIError(requestFailureText(answer.status, parseAnswer(answer.body)))));
            });
            return;
        }
        Json parsed = parseAnswer(answer.body);
        if (answer.status < 200 || answer.status > 299)
            return flow->finish(
                Outcome<Json>::fail(AIError(requestFailureText(answer.status, parsed))));
        // A 2xx answer succeeds whatever its body: a 204 with no content gives an empty object.
        flow->finish(std::move(parsed));
    });
}

// --- Uploads ---------------------------------------------------------------------------------

std::string AccountCenter::multipartBody(std::string_view boundary, std::string_view data,
                                         std::string_view contentType, std::string_view filename) {
    std::string body;
    // The fixed text comes to 88 bytes, so 128 spare bytes cover it and the file is appended
    // without a reallocation. The boundary is counted twice because it opens and closes the part.
    body.reserve(data.size() + boundary.size() * 2 + filename.size() + contentType.size() + 128);
    body.append("--").append(boundary).append("\r\n");
    body.append("Content-Disposition: form-data; name=\"file\"; filename=\"")
        .append(filename)
        .append("\"\r\n");
    body.append("Content-Type: ").append(contentType).append("\r\n");
    // The empty line ends the part's headers; the file's bytes start right after it.
    body.append("\r\n");
    body.append(data);
    // The line break before the dashes belongs to the delimiter, not to the file. The two dashes
    // after the boundary mark the end of the whole body.
    body.append("\r\n--").append(boundary).append("--\r\n");
    return body;
}

CloudCall AccountCenter::upload(std::string data, std::string contentType, std::string filename,
                                QObject* context, TextCompletion done) {
    auto flow = std::make_shared<UploadFlow>();
    flow->data = std::move(data);
    flow->contentType = std::move(contentType);
    flow->filename = std::move(filename);
    flow->done = std::move(done);
    flow->context = context;
    flow->hasContext = context != nullptr;
    if (!accessToken_) {
        later([flow] {
            flow->finish(Outcome<std::string>::fail(AIError(std::string(signInMessage))));
        });
        return CloudCall(flow);
    }
    sendUpload(flow);
    return CloudCall(flow);
}

// Follows the same steps as `sendJson`, but builds the body again for each attempt.
void AccountCenter::sendUpload(const std::shared_ptr<UploadFlow>& flow) {
    using Result = Outcome<std::string>;
    if (flow->cancelled) return flow->finish(Result::failure(cancelledError()));
    if (!accessToken_) return flow->finish(Result::fail(AIError(std::string(signInMessage))));
    const std::string token = *accessToken_;
    // Held in one variable because the header and the body must name the same boundary.
    const std::string boundary = "pl-" + Uuid::random().toString();  // new for every attempt
    HttpRequest r{.method = "POST",
                  .url = cloudAddress("api/v1/studio/uploads"),
                  .headers = {{"Authorization", "Bearer " + token},
                              {"X-Video-Source-App", std::string(sourceApp)},
                              {"Content-Type", "multipart/form-data; boundary=" + boundary}},
                  .body = multipartBody(boundary, flow->data, flow->contentType, flow->filename),
                  .timeout = requestTimeout,
                  .maxAnswerBytes = maxAnswerBytes,
                  .carriesSecret = true};
    flow->current = http_.send(std::move(r), this, [this, flow, token](HttpResult result) {
        if (!result.ok()) return flow->finish(Result::failure(result.error()));
        const HttpResponse& answer = result.get();
        // Unlike `requestFailureText`, this reads only `error.message` and adds no credits prefix:
        // a 413 without JSON gives "Upload failed (413)". It captures nothing, so the refresh
        // callback can hold a copy.
        auto failure = [](int status, const Json& parsed) {
            return Result::fail(AIError(
                errorMessage(parsed).value_or("Upload failed (" + std::to_string(status) + ")")));
        };
        if (answer.status == 401 && flow->retryAllowed) {
            flow->retryAllowed = false;
            afterUnauthorized(token, [this, flow, answer, failure](RefreshOutcome refresh) {
                if (flow->cancelled) return flow->finish(Result::failure(cancelledError()));
                if (refresh.refreshed) return sendUpload(flow);
                if (refresh.transportError)
                    return flow->finish(Result::failure(refresh.transportError));
                flow->finish(failure(answer.status, parseAnswer(answer.body)));
            });
            return;
        }
        const Json parsed = parseAnswer(answer.body);
        // Success needs both a 201 and a string at `asset.url`. A 200, or a 201 without the URL,
        // falls through to the failure below.
        if (answer.status == 201) {
            const auto asset = parsed.find("asset");
            if (asset != parsed.end() && asset->is_object()) {
                const auto url = asset->find("url");
                if (url != asset->end() && url->is_string())
                    return flow->finish(url->get<std::string>());
            }
        }
        flow->finish(failure(answer.status, parsed));
    });
}

// --- Token refresh ---------------------------------------------------------------------------

void AccountCenter::afterUnauthorized(const std::string& sentToken,
                                      std::function<void(RefreshOutcome)> next) {
    // Another call refreshed (or a new sign-in happened) since this one was sent: the session
    // in hand is newer than the one refused.
    if (accessToken_ && *accessToken_ != sentToken && refreshWaiters_.empty()) {
        later([next = std::move(next)] { next({.refreshed = true}); });
        return;
    }
    refreshWaiters_.push_back(std::move(next));
    // A non-empty list means a refresh is running. If three calls get a 401 together, the first
    // starts it and the other two only wait.
    if (refreshWaiters_.size() == 1) startRefresh();
}

// Joins a running refresh or starts one. It compares no tokens, so it asks for new ones even when
// the current session is fresh.
void AccountCenter::refreshSession(QObject* context, std::function<void(bool)> done) {
    QPointer<QObject> guard(context);
    refreshWaiters_.push_back(
        [guard, hasContext = context != nullptr, done = std::move(done)](RefreshOutcome o) {
            if (done && (!hasContext || guard)) done(o.refreshed);
        });
    if (refreshWaiters_.size() == 1) startRefresh();
}

// Call only when the first waiter has just been added. Each path has to end in `finishRefresh`: a
// waiter left in the list would keep later refreshes from starting.
void AccountCenter::startRefresh() {
    if (!refreshToken_ || refreshToken_->empty()) {  // nothing to refresh with
        later([this] { finishRefresh({}); });
        return;
    }
    // Remembered so the answer can be matched to the session it was asked for.
    const std::string used = *refreshToken_;
    HttpRequest r{.method = "POST",
                  .url = cloudAddress("api/v1/creator/refresh"),
                  .headers = {{"Content-Type", "application/json"}},
                  .body = Json{{"refreshToken", used}}.dump(),
                  .timeout = requestTimeout,
                  .maxAnswerBytes = maxAnswerBytes,
                  .carriesSecret = true};
    // Sent directly, not through `request`, so a 401 here can't start another refresh.
    http_.send(std::move(r), this, [this, used](HttpResult result) {
        if (!result.ok()) {
            // Not answered: the session may well still be good; keep it.
            return finishRefresh({.transportError = result.error()});
        }
        // An absent token also differs from `used`, so this covers signing out. After a new
        // sign-in the waiters are told to resend with that session; after a sign-out they fail.
        if (refreshToken_ != used) {
            // Signed out or signed in anew meanwhile: this answer is about a session gone.
            return finishRefresh({.refreshed = accessToken_.has_value()});
        }
        const HttpResponse& answer = result.get();
        const Json parsed = parseAnswer(answer.body);
        const auto access = parsed.find("accessToken");
        const auto refresh = parsed.find("refreshToken");
        // Both tokens are required, since they are replaced as a pair.
        if (answer.status != 200 || access == parsed.end() || refresh == parsed.end() ||
            !access->is_string() || !refresh->is_string()) {
            signOut();
            return finishRefresh({});
        }
        const CloudSession session{access->get<std::string>(), refresh->get<std::string>()};
        // The session is taken before the waiters run, because they resend at once and read
        // `accessToken_` again.
        takeSession(session);
        writeKeychainItem(KeychainKey::cloudSession, encodeSession(session));
        finishRefresh({.refreshed = true});
    });
}

void AccountCenter::finishRefresh(RefreshOutcome outcome) {
    std::vector<std::function<void(RefreshOutcome)>> waiters;
    // Emptied before the calls: a waiter may meet a new 401 and add itself, which must start a
    // fresh refresh and must not change the list being walked.
    waiters.swap(refreshWaiters_);
    for (auto& w : waiters) w(outcome);
}

// --- Credits ---------------------------------------------------------------------------------

void AccountCenter::refreshWallet(QObject* context, std::function<void()> done) {
    QPointer<QObject> guard(context);
    auto finish = [guard, hasContext = context != nullptr, done = std::move(done)] {
        if (done && (!hasContext || guard)) done();
    };
    // One read at a time. A call made meanwhile waits its turn and then does its own read instead
    // of sharing the running one's answer.
    if (walletReading_) {
        walletQueue_.push_back(
            [this, guard, hasContext = context != nullptr, done = std::move(finish)]() mutable {
                // The caller is gone, so its read is skipped, but the turn must be passed on or
                // the rest of the queue would stall.
                if (hasContext && !guard) return startNextWalletRead();
                // No context is needed here, because `finish` already carries the guard.
                refreshWallet(nullptr, std::move(done));
            });
        return;
    }
    // Signed out, there is nothing to read, yet `done` is still called and the queue moves on, so
    // queued callers get their completion too.
    if (!isSignedIn_) {
        later(finish);
        startNextWalletRead();
        return;
    }
    walletReading_ = true;
    request("api/v1/video/wallet", "GET", std::nullopt, std::nullopt, this,
            [this, finish](Outcome<Json> result) {
                // Cleared first, since `startNextWalletRead` does nothing while it is set.
                walletReading_ = false;
                if (!result.ok()) {
                    // The credits shown before stay as they were; only the error changes.
                    setLastError(result.errorMessage());
                    // The next read starts before `finish`, which may end this account.
                    startNextWalletRead();
                    return finish();
                }
                const Json& answer = result.get();
                const auto wallet = answer.find("wallet");
                std::int64_t credits = 0;
                if (wallet != answer.end() && wallet->is_object()) {
                    const auto total = wallet->find("totalCredits");
                    // Credits stay 0 when the total is missing, fractional or too large. An
                    // unsigned 9223372036854775808 is one above INT64_MAX and would turn negative
                    // in the conversion, so it is rejected.
                    if (total != wallet->end() && total->is_number_integer() &&
                        !(total->is_number_unsigned() &&
                          total->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
                        credits = total->get<std::int64_t>();
                }
                setCredits(credits);
                setLastError(std::nullopt);
                startNextWalletRead();
                finish();
            });
}

void AccountCenter::startNextWalletRead() {
    if (walletReading_ || walletQueue_.empty()) return;
    // Moved out and erased before it runs, because `start` can come back here or add to the queue.
    // The oldest entry goes first.
    std::function<void()> start = std::move(walletQueue_.front());
    walletQueue_.erase(walletQueue_.begin());
    start();
}

}  // namespace pelmora

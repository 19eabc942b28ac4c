/*
 * Carries a Messages body to the remote model and turns what comes back into a reply object or an
 * error worth showing. A caller takes a `Configuration` from `configuration()` and hands it to
 * `send`, where the presence of a key picks the route. With a key, the body streams out through
 * `StreamedBody` and the answer goes through `readDirectAnswer`; without one, it is encoded whole,
 * sent by the account and unwrapped by `unwrapCloudAnswer`. `structured` builds a body on top of
 * `send` and passes the reply to `readStructuredReply`. The only state kept between calls is each
 * thread's remembered provider address.
 */
#include "cloud/ClaudeClient.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include <QObject>
#include <QTimer>

#include "model/AIError.h"
#include "model/CompactJson.h"
#include "model/Json.h"
#include "model/Uuid.h"
#include "platform/net/Endpoints.h"

namespace pelmora {
namespace {

using Json = nlohmann::json;

// Runs `work` from the calling thread's event loop, never inside the call; dropped when
// `context` goes first.
void later(QObject* context, std::function<void()> work) {
    if (context)
        QTimer::singleShot(0, context, std::move(work));
    else
        QTimer::singleShot(0, std::move(work));
}

// A Messages body's text, written as it goes out: the request starts before the whole of a
// long conversation is written, the writing overlapping the receiver's reading.
class StreamedBody final : public HttpBodySource {
public:
    // Throws the encoding error of a body that isn't valid JSON text.
    StreamedBody(const Json& body, std::string_view model, bool addsFallbacks)
        : model_(std::string(model)),
          members_{{{"fallbacks", &fallbackValue()}, {"model", &model_}}},
          // In key order: "fallbacks" sorts before "model".
          text_(body, addsFallbacks ? std::span<const JsonMember>(members_)
                                    : std::span<const JsonMember>(members_).subspan(1)) {}

    std::size_t size() const override { return text_.size(); }
    // Hands out the next bytes and returns 0 once all are read: with 10 bytes in all, 8 already
    // read and room for 4, n is 2.
    std::size_t read(char* out, std::size_t capacity) override {
        // An encoding failure that `detach` had to keep comes out here, on the next read.
        if (broken_) std::rethrow_exception(broken_);
        const std::size_t n = std::min(capacity, text_.size() - at_);
        // The text must be written at least as far as the copy reaches before its bytes are taken.
        text_.writeTo(at_ + n);
        std::memcpy(out, text_.written().data() + at_, n);
        at_ += n;
        return n;
    }
    // Only the position goes back. Text already written stays and is copied out again, and a kept
    // failure stays too.
    void rewind() override { at_ = 0; }
    // Writes all that remains while the caller's body is still there, so later reads don't depend
    // on it. Being noexcept, it can't let an exception out without ending the program, hence the
    // stored one.
    void detach() noexcept override {
        try {
            text_.finish();
        } catch (...) {
            broken_ = std::current_exception();
        }
    }

private:
    static const Json& fallbackValue() {
        static const Json value = "default";
        return value;
    }

    // Declaration order matters: `members_` holds the address of `model_`, and `text_` is built
    // from `members_`, so each must exist before the next. These inner pointers also mean the
    // object must stay where it was made; a copy would point into the old one.
    const Json model_;
    const std::array<JsonMember, 2> members_;
    CompactJsonText text_;
    std::size_t at_ = 0;
    std::exception_ptr broken_;
};

// Finds the text in a reply such as {"error": {"message": "Too long"}}, here "Too long"; any other
// shape gives none, so the caller supplies its own wording.
std::optional<std::string> errorMessage(const Json& reply) {
    const auto error = reply.find("error");
    if (error == reply.end() || !error->is_object()) return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return std::nullopt;
    return message->get<std::string>();
}

}  // namespace

// Only references are kept, so the settings, the account and the HTTP client must outlive this
// object.
ClaudeClient::ClaudeClient(AppSettings& settings, AccountCenter& account, HttpClient& http)
    : settings_(settings), account_(account), http_(http) {}

ClaudeClient& ClaudeClient::shared() {
    static ClaudeClient client(AppSettings::shared(), AccountCenter::shared(),
                               HttpClient::shared());
    return client;
}

std::optional<ClaudeClient::Configuration> ClaudeClient::configuration() const {
    const std::string& setting = settings_.agentModel();
    std::string model = setting.empty() ? std::string(defaultModel) : setting;
    const std::string& key = settings_.anthropicKey();
    // A stored key wins even when the user is also signed in.
    if (!key.empty()) return Configuration{key, std::move(model)};
    if (account_.isSignedIn()) return Configuration{std::nullopt, std::move(model)};
    return std::nullopt;
}

namespace {

// The match is exact and the setting is used as typed, so a name with an extra space or suffix
// gets no fallbacks.
bool isFallbackModel(std::string_view model) {
    return std::ranges::find(ClaudeClient::fallbackModels, model) !=
           std::end(ClaudeClient::fallbackModels);
}

}  // namespace

Json ClaudeClient::prepareBody(Json body, std::string_view model) {
    if (!body.is_object()) throw std::invalid_argument("A Messages body is a JSON object.");
    body["model"] = std::string(model);
    // For other models a "fallbacks" the caller put in the body is left as it is.
    if (isFallbackModel(model)) body["fallbacks"] = "default";
    return body;
}

std::string ClaudeClient::encodePreparedBody(const Json& body, std::string_view model) {
    if (!body.is_object()) throw std::invalid_argument("A Messages body is a JSON object.");
    static const Json fallbackValue = "default";
    const Json modelValue = std::string(model);
    // In key order: "fallbacks" sorts before "model".
    const JsonMember withFallbacks[] = {{"fallbacks", &fallbackValue}, {"model", &modelValue}};
    const JsonMember modelOnly[] = {{"model", &modelValue}};
    if (isFallbackModel(model)) return compactJsonWith(body, withFallbacks);
    return compactJsonWith(body, modelOnly);
}

std::string ClaudeClient::providerBase() {
    // Worked out again only when the environment's address changes: parsing it would otherwise
    // be a good part of a request's own time.
    const char* variable = std::getenv(Endpoints::anthropicVariable);
    const std::string_view environment = variable ? variable : "";
    // One memo per thread needs no lock. It is keyed by the variable's text, with unset and empty
    // counting as the same, and callers get a copy, so replacing the memo later doesn't touch an
    // address already handed out.
    thread_local std::optional<std::pair<std::string, std::string>> memo;
    if (!memo || memo->first != environment) {
        // The cloud's address rule is the one wanted here: https, or http to this machine.
        memo.emplace(environment,
                     AccountCenter::chooseCloudBaseURL(Endpoints::fromEnvironment().anthropic,
                                                       Endpoints::builtInAnthropic));
    }
    return memo->second;
}

// Adds nothing to the body, so "model" and any "fallbacks" must already be in it, as `prepareBody`
// leaves them.
HttpRequest ClaudeClient::directRequest(const Json& body, const std::string& key,
                                        std::string_view base) {
    return directRequest(compactJson(body), body.contains("fallbacks"), key, base);
}

HttpRequest ClaudeClient::directRequest(std::string encodedBody, bool fallbacks,
                                        const std::string& key, std::string_view base) {
    HttpRequest r = bodilessDirectRequest(fallbacks, key, base);
    r.body = std::move(encodedBody);
    return r;
}

HttpRequest ClaudeClient::bodilessDirectRequest(bool fallbacks, const std::string& key,
                                                std::string_view base) {
    // `messagesPath` begins with a slash, so those ending the base are dropped first; a base
    // ending in "//" still gives a single slash before "v1".
    std::string url(base);
    while (url.ends_with('/')) url.pop_back();
    url += messagesPath;
    HttpRequest r{.method = "POST",
                  .url = std::move(url),
                  .headers = {{"Content-Type", "application/json"},
                              {"x-api-key", key},
                              {std::string(versionHeader), std::string(version)}},
                  .timeout = directTimeout,
                  .carriesSecret = true};
    if (fallbacks)
        r.headers.push_back({std::string(fallbackHeader), std::string(fallbackBeta)});
    return r;
}

Outcome<Json> ClaudeClient::readDirectAnswer(const HttpResponse& response) {
    // An answer that isn't a JSON object becomes an empty one. An error status then still gets its
    // message below, and a 200 completes with {}, which `readStructuredReply` reports as
    // unreadable.
    Json reply = json::tryParse(response.body).value_or(Json::object());
    if (!reply.is_object()) reply = Json::object();
    const int status = response.status;
    if (status == 200) return reply;
    // The statuses with a fixed text are tested first, so the provider's own message shows only
    // for the others; a 500 without one reads "Error 500".
    if (status == 401) return Outcome<Json>::fail(AIError(std::string(keyRefusedMessage)));
    if (status == 429 || status == 529)
        return Outcome<Json>::fail(AIError(std::string(busyMessage)));
    return Outcome<Json>::fail(
        AIError(errorMessage(reply).value_or("Error " + std::to_string(status))));
}

Json ClaudeClient::unwrapCloudAnswer(Json answer) {
    if (answer.is_object()) {
        // Only an object counts as the wrapped reply. When "message" is plain text, the answer is
        // returned whole.
        const auto message = answer.find("message");
        if (message != answer.end() && message->is_object()) return std::move(*message);
    }
    return answer;
}

ClaudeCall ClaudeClient::send(const Json& body, const Configuration& configuration,
                              QObject* context, ReplyCompletion done) {
    // Moves `done` away, so it may run only once per send and must be followed by a return. The
    // handle it gives back is empty: cancelling it does nothing, and the queued failure still
    // arrives.
    const auto fail = [&](std::exception_ptr e) {
        later(context, [done = std::move(done), e] {
            if (done) done(Outcome<Json>::failure(e));
        });
        return ClaudeCall();
    };

    if (configuration.key) {
        // Written while it goes out; what the connection doesn't take at once is written
        // before this returns.
        std::shared_ptr<HttpBodySource> text;
        // Building the body source can throw for text that can't be encoded. It is caught here so
        // that the caller hears of it through `done` rather than as an exception.
        try {
            if (!body.is_object())
                throw std::invalid_argument("A Messages body is a JSON object.");
            text = std::make_shared<StreamedBody>(body, configuration.model,
                                                  isFallbackModel(configuration.model));
        } catch (...) {
            return fail(std::current_exception());
        }
        // The caller's "fallbacks", or the one the model adds.
        const bool fallbacks = body.contains("fallbacks") || isFallbackModel(configuration.model);
        HttpRequest request = bodilessDirectRequest(fallbacks, *configuration.key, providerBase());
        request.bodySource = std::move(text);
        return ClaudeCall(
            http_.send(std::move(request), context, [done = std::move(done)](HttpResult r) {
                // `done` is empty by default, and calling an empty std::function throws.
                if (!done) return;
                if (!r.ok()) return done(Outcome<Json>::failure(r.error()));
                done(readDirectAnswer(r.get()));
            }));
    }

    std::string encoded;
    try {
        encoded = encodePreparedBody(body, configuration.model);
    } catch (...) {
        // Signed out, the cloud path fails for that first (an object is still required).
        if (account_.accessToken() || !body.is_object()) return fail(std::current_exception());
    }
    // Each send carries a fresh random id, so sending the same body twice gives two different ids.
    return ClaudeCall(account_.requestEncoded(std::string(cloudPath), "POST", std::move(encoded),
                                              Uuid::random().toString(), context,
                                              [done = std::move(done)](Outcome<Json> r) {
                                                  if (!done) return;
                                                  if (!r.ok()) return done(std::move(r));
                                                  done(unwrapCloudAnswer(std::move(r).get()));
                                              }));
}

std::string ClaudeClient::joinTextBlocks(const Json& reply) {
    if (!reply.is_object()) return {};
    const auto content = reply.find("content");
    if (content == reply.end() || !content->is_array()) return {};
    // One block that isn't an object voids the whole text instead of giving part of it; the loop
    // below also relies on each block being an object.
    if (!std::ranges::all_of(*content, [](const Json& b) { return b.is_object(); })) return {};
    std::string text;
    // Pieces are joined with nothing between them because JSON may be split across blocks: {"a":
    // in one and 1} in the next parse only when they touch.
    for (const Json& block : *content) {
        const auto type = block.find("type");
        if (type == block.end() || !type->is_string() ||
            type->get_ref<const std::string&>() != "text")
            continue;
        const auto piece = block.find("text");
        if (piece != block.end() && piece->is_string())
            text += piece->get_ref<const std::string&>();
    }
    return text;
}

Outcome<Json> ClaudeClient::readStructuredReply(const Json& reply) {
    if (reply.is_object()) {
        // A refusal is looked for before the text, so it is reported as declined and not as an
        // unreadable answer.
        const auto stop = reply.find("stop_reason");
        if (stop != reply.end() && stop->is_string() &&
            stop->get_ref<const std::string&>() == "refusal")
            return Outcome<Json>::fail(AIError(std::string(declinedMessage)));
    }
    // Not-JSON, a number out of range and anything but an object all read as unreadable.
    Json result = json::tryParse(joinTextBlocks(reply)).value_or(Json());
    if (!result.is_object()) return Outcome<Json>::fail(AIError(std::string(unreadableMessage)));
    return result;
}

ClaudeCall ClaudeClient::structured(std::string system, Json content, Json schema, int maxTokens,
                                    const Configuration& configuration, QObject* context,
                                    ReplyCompletion done) {
    // `Json::array` keeps the single message in a list, while the inner braces of key and value
    // pairs become an object.
    Json body = {
        {"max_tokens", maxTokens},
        {"system", std::move(system)},
        {"messages", Json::array({Json{{"role", "user"}, {"content", std::move(content)}}})},
        {"output_config", {{"format", {{"type", "json_schema"}, {"schema", std::move(schema)}}}}},
    };
    // `body` is a local that ends with this call, which works because `send` has finished reading
    // it by the time it returns. Failures go on to `done` unchanged; only a successful reply is
    // searched for its object.
    return send(std::move(body), configuration, context, [done = std::move(done)](Outcome<Json> r) {
        if (!done) return;
        if (!r.ok()) return done(std::move(r));
        done(readStructuredReply(r.get()));
    });
}

}  // namespace pelmora

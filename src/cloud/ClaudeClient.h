#pragma once
// The one way to the remote language model: directly to the provider with the user's own key,
// or keyless through the cloud service when signed in. Sends Messages bodies that callers
// build, turns failures into the texts users see, reads the text of answers, and runs
// one-shot structured requests answered by a JSON object.
//
// Main thread only. Keeps nothing between calls: each call reads the model setting, the key
// and the sign-in afresh. Asynchronous operations return at once and complete later on the
// calling thread (never inside the call); a completion is dropped when its `context` was
// destroyed first. Several requests may be in flight at once.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "cloud/AccountCenter.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Outcome.h"
#include "state/AppSettings.h"

class QObject;

namespace pelmora {

// A handle on one language model request; cancelling ends it with the transport layer's
// cancellation.
class ClaudeCall {
public:
    ClaudeCall() = default;
    explicit ClaudeCall(HttpCall call) : call_(std::move(call)) {}
    explicit ClaudeCall(CloudCall call) : call_(std::move(call)) {}
    void cancel() {
        std::visit(
            [](auto& c) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(c)>, std::monostate>)
                    c.cancel();
            },
            call_);
    }

private:
    std::variant<std::monostate, HttpCall, CloudCall> call_;
};

class ClaudeClient {
public:
    // How a request reaches the model.
    struct Configuration {
        // The user's provider key: present goes directly to the provider, absent through the
        // cloud service.
        std::optional<std::string> key;
        // Sent as the body's "model".
        std::string model;
        bool operator==(const Configuration&) const = default;
    };

    static constexpr std::string_view defaultModel = "claude-opus-5";
    static constexpr std::string_view fallbackModels[] = {"claude-opus-5", "claude-fable-5-1"};
    static constexpr std::string_view messagesPath = "/v1/messages";
    static constexpr std::string_view versionHeader = "anthropic-version";
    static constexpr std::string_view version = "2023-06-01";
    static constexpr std::string_view fallbackHeader = "anthropic-beta";
    static constexpr std::string_view fallbackBeta = "server-side-fallback-2026-07-01";
    static constexpr std::string_view cloudPath = "api/v1/studio/claude";
    static constexpr std::chrono::milliseconds directTimeout{600'000};

    static constexpr std::string_view keyRefusedMessage =
        "Anthropic key refused. Check it in Settings \xE2\x86\x92 AI.";
    static constexpr std::string_view busyMessage = "Claude is busy, try again in a moment.";
    static constexpr std::string_view declinedMessage = "Claude declined this request.";
    static constexpr std::string_view unreadableMessage = "Couldn't read Claude's answer.";

    using ReplyCompletion = std::function<void(Outcome<nlohmann::json>)>;

    ClaudeClient(AppSettings& settings, AccountCenter& account, HttpClient& http);
    // On the shared settings, account and HTTP client.
    static ClaudeClient& shared();

    // The key when one is stored, else keyless when signed in, else none (callers then show
    // `AccountCenter::claudeAccessHint`). The model is the `agentModel` setting as typed, or
    // the default model when it is empty.
    std::optional<Configuration> configuration() const;
    // What the user can do to reach the model (`AccountCenter::claudeAccessHint`).
    std::string accessHint() const { return account_.claudeAccessHint(); }

    // Sends a Messages body (its "model" replaced, "fallbacks" set for the fallback models)
    // and completes with the reply object, or an AIError with the text to show; transport
    // failures and a body that can't be encoded pass through unchanged.
    // The caller's body is read before this returns: it may change or go right after.
    ClaudeCall send(const nlohmann::json& body, const Configuration& configuration,
                    QObject* context = nullptr, ReplyCompletion done = {});

    // One user message answered with a JSON object shaped by `schema`.
    ClaudeCall structured(std::string system, nlohmann::json content, nlohmann::json schema,
                          int maxTokens, const Configuration& configuration,
                          QObject* context = nullptr, ReplyCompletion done = {});

    // The text of every "text" block of the reply's "content", in order, nothing between.
    static std::string joinTextBlocks(const nlohmann::json& reply);

    // The body as sent: "model" replaced, and "fallbacks": "default" for the fallback models.
    static nlohmann::json prepareBody(nlohmann::json body, std::string_view model);
    // The compact JSON text of `prepareBody(body, model)`, written straight from `body`.
    static std::string encodePreparedBody(const nlohmann::json& body, std::string_view model);
    // The provider's base: the environment's endpoint when it is https or on this machine
    // (the key never travels in the clear), else the real host.
    static std::string providerBase();
    // The direct request to the provider's Messages endpoint under `base`. Throws the
    // encoding error of a body that isn't valid JSON text.
    static HttpRequest directRequest(const nlohmann::json& body, const std::string& key,
                                     std::string_view base);
    // The same from the body's compact text; `fallbacks` tells whether it holds "fallbacks".
    static HttpRequest directRequest(std::string encodedBody, bool fallbacks,
                                     const std::string& key, std::string_view base);
    // The reply of a direct answer, or the AIError it stands for.
    static Outcome<nlohmann::json> readDirectAnswer(const HttpResponse& response);
    // The reply inside a cloud answer: its "message" object, else the whole answer.
    static nlohmann::json unwrapCloudAnswer(nlohmann::json answer);
    // The object a structured reply holds, or the AIError it stands for.
    static Outcome<nlohmann::json> readStructuredReply(const nlohmann::json& reply);

private:
    // The direct request without its body.
    static HttpRequest bodilessDirectRequest(bool fallbacks, const std::string& key,
                                             std::string_view base);

    AppSettings& settings_;
    AccountCenter& account_;
    HttpClient& http_;
};

}  // namespace pelmora

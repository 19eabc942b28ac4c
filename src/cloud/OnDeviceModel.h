#pragma once
// The on-device language model, as the carousel writer needs it: availability, the languages it
// writes, and conversations that answer a request with content shaped by a schema. The
// application installs the chat model of OnDeviceChat.h; with none installed the writer reports
// the model unavailable.
//
// The schema is a JSON value:
//   {"type": "string"}
//   {"type": "string", "form": "word"}  (a single lowercase word of letters and digits)
//   {"type": "object", "name": N, "properties": [{"name", "description", "schema"}, …]}
//     (every property required, in order)
//   {"type": "array", "items": S, "minimumElements": a, "maximumElements": b}
// The content answered is the JSON value that fills it.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Task.h"

namespace pelmora {

// A failure of the model, by kind.
class OnDeviceModelError : public std::runtime_error {
public:
    enum class Kind {
        contextSizeExceeded,
        assetsUnavailable,
        guardrailViolation,
        unsupportedLanguageOrLocale,
        rateLimited,
        concurrentRequests,
        refusal,
        timeout,
        other,
    };
    OnDeviceModelError(Kind kind, const std::string& description)
        : std::runtime_error(description), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A failure of the system under the model, of no kind above: its description for the user,
// and the full text behind it (which may tell a short-lived state, such as memory pressure).
class OnDeviceSystemError : public std::runtime_error {
public:
    OnDeviceSystemError(const std::string& description, std::string details)
        : std::runtime_error(description), details_(std::move(details)) {}
    const std::string& details() const { return details_; }

private:
    std::string details_;
};

struct OnDeviceGenerationOptions {
    double temperature = 0.35;
    int maximumResponseTokens = 1000;
    bool operator==(const OnDeviceGenerationOptions&) const = default;
};

// One conversation: instructions given when it was opened, then a request.
class OnDeviceConversation {
public:
    virtual ~OnDeviceConversation() = default;
    // The content, or a thrown failure (an OnDeviceModelError, or any other).
    virtual Task<nlohmann::json> respond(std::string request, nlohmann::json schema,
                                         bool includeSchemaInPrompt,
                                         OnDeviceGenerationOptions options) = 0;
    // Called on the main thread with the answer's tokens so far while `respond` runs.
    virtual void setProgress(std::function<void(int tokens)> progress) { (void)progress; }
};

class OnDeviceLanguageModel {
public:
    enum class Availability { available, deviceNotEligible, notEnabled, modelNotReady, other };
    virtual ~OnDeviceLanguageModel() = default;
    virtual Availability availability() const = 0;
    // Whether the model writes the language of this code ("en", "ja").
    virtual bool supportsLanguage(const std::string& code) const = 0;
    // A fresh conversation, no earlier exchange carried into it.
    virtual std::shared_ptr<OnDeviceConversation> startConversation(std::string instructions) = 0;
    // While the model's files are being fetched, the part fetched (0 to 1).
    virtual std::optional<double> fetchProgress() const { return std::nullopt; }
};

// The model in use, none when no model is installed (always so outside tests). Any thread.
std::shared_ptr<OnDeviceLanguageModel> onDeviceModel();
// Installs `model` (none removes it); returns the one it replaces.
std::shared_ptr<OnDeviceLanguageModel> installOnDeviceModel(
    std::shared_ptr<OnDeviceLanguageModel> model);

}  // namespace pelmora

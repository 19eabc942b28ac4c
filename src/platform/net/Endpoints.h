#pragma once
// Where each outside service is reached: one base URL per service. The defaults are the
// real hosts; an environment variable per service overrides its base (tests point them at
// local servers). Read afresh at each call, so nothing is fixed before a test sets them.

#include <string>
#include <string_view>

namespace pelmora {

struct Endpoints {
    static constexpr std::string_view builtInCloud = "https://api.pelmora.studio";
    static constexpr std::string_view builtInAnthropic = "https://api.anthropic.com";
    static constexpr std::string_view builtInFal = "https://queue.fal.run/";
    static constexpr const char* cloudVariable = "PELMORA_CLOUD_URL";
    static constexpr const char* anthropicVariable = "PELMORA_ANTHROPIC_URL";
    static constexpr const char* falVariable = "PELMORA_FAL_URL";

    // The product's cloud service.
    std::string cloud{builtInCloud};
    // The language model provider's Messages service.
    std::string anthropic{builtInAnthropic};
    // The generation service's queue; model paths are appended to it.
    std::string fal{builtInFal};

    // The real hosts.
    static Endpoints builtIn() { return {}; }
    // The real hosts, each replaced by its environment variable when that is set and not empty.
    static Endpoints fromEnvironment();

    bool operator==(const Endpoints&) const = default;
};

}  // namespace pelmora

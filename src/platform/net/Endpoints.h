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
    static constexpr const char* cloudVariable = "PELMORA_CLOUD_URL";
    static constexpr const char* anthropicVariable = "PELMORA_ANTHROPIC_URL";

    // The product's cloud service.
    std::string cloud{builtInCloud};
    // The language model provider's Messages service.
    std::string anthropic{builtInAnthropic};

    // The real hosts.
    static Endpoints builtIn() { return {}; }
    // The real hosts, each replaced by its environment variable when that is set and not empty.
    static Endpoints fromEnvironment();

    bool operator==(const Endpoints&) const = default;
};

}  // namespace pelmora

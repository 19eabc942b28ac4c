/*
 * Lays the environment's overrides over the built-in base URLs, one variable per service, and
 * keeps nothing between calls.
 */
#include "platform/net/Endpoints.h"

#include <cstdlib>

namespace pelmora {

Endpoints Endpoints::fromEnvironment() {
    Endpoints e;
    auto take = [](const char* variable, std::string& base) {
        // getenv gives null for an unset variable, so the pointer is tested before its first
        // character.
        if (const char* v = std::getenv(variable); v && *v) base = v;
    };
    take(cloudVariable, e.cloud);
    take(anthropicVariable, e.anthropic);
    take(falVariable, e.fal);
    take(iconifyVariable, e.iconify);
    take(openverseVariable, e.openverse);
    take(googleAuthVariable, e.googleAuth);
    take(googleTokenVariable, e.googleToken);
    take(youtubeAPIVariable, e.youtubeAPI);
    take(youtubeUploadVariable, e.youtubeUpload);
    return e;
}

}  // namespace pelmora

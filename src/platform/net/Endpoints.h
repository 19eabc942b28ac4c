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
    static constexpr std::string_view builtInIconify = "https://api.iconify.design/";
    static constexpr std::string_view builtInOpenverse = "https://api.openverse.org/";
    static constexpr std::string_view builtInGoogleAuth = "https://accounts.google.com";
    static constexpr std::string_view builtInGoogleToken = "https://oauth2.googleapis.com";
    static constexpr std::string_view builtInYouTubeAPI = "https://www.googleapis.com";
    static constexpr std::string_view builtInYouTubeUpload = "https://www.googleapis.com";
    static constexpr const char* cloudVariable = "PELMORA_CLOUD_URL";
    static constexpr const char* anthropicVariable = "PELMORA_ANTHROPIC_URL";
    static constexpr const char* falVariable = "PELMORA_FAL_URL";
    static constexpr const char* iconifyVariable = "PELMORA_ICONIFY_URL";
    static constexpr const char* openverseVariable = "PELMORA_OPENVERSE_URL";
    static constexpr const char* googleAuthVariable = "PELMORA_GOOGLE_AUTH_URL";
    static constexpr const char* googleTokenVariable = "PELMORA_GOOGLE_TOKEN_URL";
    static constexpr const char* youtubeAPIVariable = "PELMORA_YOUTUBE_API_URL";
    static constexpr const char* youtubeUploadVariable = "PELMORA_YOUTUBE_UPLOAD_URL";

    // The product's cloud service.
    std::string cloud{builtInCloud};
    // The language model provider's Messages service.
    std::string anthropic{builtInAnthropic};
    // The generation service's queue; model paths are appended to it.
    std::string fal{builtInFal};
    // The public icon search service; its root also serves the icons' pictures.
    std::string iconify{builtInIconify};
    // The public image and audio search service.
    std::string openverse{builtInOpenverse};
    // Google's OAuth 2 consent page ("/o/oauth2/v2/auth" under it) and token service ("/token").
    std::string googleAuth{builtInGoogleAuth};
    std::string googleToken{builtInGoogleToken};
    // The YouTube Data API ("/youtube/v3/...") and its upload service ("/upload/youtube/v3/...").
    std::string youtubeAPI{builtInYouTubeAPI};
    std::string youtubeUpload{builtInYouTubeUpload};

    // The real hosts.
    static Endpoints builtIn() { return {}; }
    // The real hosts, each replaced by its environment variable when that is set and not empty.
    static Endpoints fromEnvironment();

    bool operator==(const Endpoints&) const = default;
};

}  // namespace pelmora

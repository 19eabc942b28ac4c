#include "platform/ml/hub/HubSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace pelmora::ml {

namespace {

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Whole seconds, as the hub's clients read them; anything else keeps the default. Very long
// values are held to a day, which libcurl takes.
std::chrono::milliseconds seconds(const char* name, std::chrono::milliseconds fallback) {
    const std::string text = variable(name);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value <= 0) return fallback;
    return std::chrono::milliseconds(std::min<long long>(value, 86'400) * 1000);
}

bool isTrue(const std::string& text) {
    std::string t;
    for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t == "1" || t == "on" || t == "yes" || t == "true";
}

// Hex-escapes what may not stand in a path segment; "/" stays between folders.
std::string escapedPath(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

HubSettings HubSettings::fromEnvironment() {
    HubSettings s;
    s.endpoint = variable("HF_ENDPOINT");
    if (s.endpoint.empty()) s.endpoint = "https://huggingface.co";
    while (!s.endpoint.empty() && s.endpoint.back() == '/') s.endpoint.pop_back();
    s.etagTimeout = seconds("HF_HUB_ETAG_TIMEOUT", s.etagTimeout);
    s.downloadTimeout = seconds("HF_HUB_DOWNLOAD_TIMEOUT", s.downloadTimeout);
    s.offline = isTrue(variable("HF_HUB_OFFLINE"));
    // The order requests (under the hub's client) and curl look in; a named file that isn't
    // there is passed on, so the failure names it rather than trusting other certificates.
    for (const char* name : {"REQUESTS_CA_BUNDLE", "CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        if (std::string file = variable(name); !file.empty()) {
            s.caBundle = std::move(file);
            break;
        }
    }
    return s;
}

std::string HubSettings::fileUrl(const std::string& repo, const std::string& file) const {
    return endpoint + "/" + escapedPath(repo) + "/resolve/main/" + escapedPath(file);
}

std::string HubSettings::hostName() const {
    std::string host = endpoint;
    if (const auto scheme = host.find("://"); scheme != std::string::npos)
        host.erase(0, scheme + 3);
    if (const auto slash = host.find('/'); slash != std::string::npos) host.erase(slash);
    return host;
}

}  // namespace pelmora::ml

#include "platform/net/UrlParts.h"

#include <algorithm>
#include <memory>

#include <curl/curl.h>

namespace pelmora {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

UrlHandle parse(std::string_view url, unsigned int flags) {
    // A NUL inside the text would cut it short for libcurl.
    if (url.find('\0') != std::string_view::npos) return nullptr;
    UrlHandle handle(curl_url());
    if (!handle) return nullptr;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return nullptr;
    return handle;
}

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

}  // namespace

std::optional<UrlOrigin> readUrlOrigin(std::string_view url) {
    const UrlHandle handle = parse(url, 0);
    if (!handle) return std::nullopt;
    const auto scheme = part(handle.get(), CURLUPART_SCHEME, 0);
    const auto host = part(handle.get(), CURLUPART_HOST, 0);
    const auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || host->empty()) return std::nullopt;
    UrlOrigin origin{lower(*scheme), lower(*host), 0};
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    try {
        origin.port = std::stol(*port);
    } catch (...) {
        return std::nullopt;
    }
    return origin;
}

bool isWellFormedUrl(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(url[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    if (url.substr(colon + 1).starts_with("//"))
        return parse(url, CURLU_NON_SUPPORT_SCHEME) != nullptr;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F;
    });
}

std::optional<std::string> readUrlPath(std::string_view url) {
    const UrlHandle handle = parse(url, CURLU_NON_SUPPORT_SCHEME);
    if (!handle) return std::nullopt;
    return part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
}

}  // namespace pelmora

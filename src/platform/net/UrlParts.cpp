/*
 * Parses, checks and builds URLs on top of libcurl's URL API. Functions that take a URL apart or
 * extend it parse it into a handle of their own, copy out the parts they need and release the
 * handle on return, so calls share no state. Text that goes into a query or a path segment is
 * escaped here, byte by byte, instead of by libcurl. Input that cannot be parsed comes back as
 * nullopt or false.
 */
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

// Null stands for every failure. With `flags` 0 libcurl also refuses schemes it does not support;
// CURLU_NON_SUPPORT_SCHEME lets those through.
UrlHandle parse(std::string_view url, unsigned int flags) {
    // A NUL inside the text would cut it short for libcurl.
    if (url.find('\0') != std::string_view::npos) return nullptr;
    UrlHandle handle(curl_url());
    if (!handle) return nullptr;
    // The view need not end in a NUL, which libcurl's C interface relies on.
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return nullptr;
    return handle;
}

// libcurl allocates the text and leaves it to the caller, so it is copied and then given back with
// `curl_free`. A part the URL lacks is reported as an error code and becomes nullopt.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

std::string percentEncode(std::string_view text, std::string_view alsoKept) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that a byte above 0x7F cannot give a negative index below: 0xE9 yields
        // digits 14 and 9, hence "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || alsoKept.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Turns "%2f" into "%2F" and leaves letters outside escapes alone. An escape cut short at the end
// of the text is not touched.
void upperCaseEscapes(std::string& url) {
    for (std::size_t i = 0; i + 2 < url.size(); ++i) {
        if (url[i] != '%' || !isHexDigit(url[i + 1]) || !isHexDigit(url[i + 2])) continue;
        for (std::size_t k = i + 1; k <= i + 2; ++k)
            if (url[k] >= 'a' && url[k] <= 'f') url[k] = static_cast<char>(url[k] - 'a' + 'A');
        i += 2;
    }
}

// ASCII letters only, whatever the locale; other bytes stay as they are.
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
    // Fills in the scheme's default, so an https URL without a port gives 443, just as one that
    // spells it out.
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
    // Only the "//" form goes through libcurl; others, such as "mailto:" ones, are just scanned
    // for spaces and control characters.
    if (url.substr(colon + 1).starts_with("//"))
        return parse(url, CURLU_NON_SUPPORT_SCHEME) != nullptr;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F;
    });
}

bool isWebUrl(std::string_view url) {
    return readUrlOrigin(url).has_value();
}

std::optional<std::string> urlWithQuery(std::string_view base, const std::vector<QueryItem>& items) {
    const UrlHandle handle = parse(base, 0);
    if (!handle) return std::nullopt;
    for (const QueryItem& item : items) {
        // "&", "=", "+" and "%" inside a name or value are escaped, so they cannot split the pair:
        // "q" with "a&b c" becomes "q=a%26b%20c". libcurl adds the joining "&" when a query is
        // already there.
        const std::string pair =
            percentEncode(item.name, ",:/@") + "=" + percentEncode(item.value, ",:/@");
        if (curl_url_set(handle.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY) !=
            CURLUE_OK)
            return std::nullopt;
    }
    std::optional<std::string> url = part(handle.get(), CURLUPART_URL, 0);
    // libcurl writes escapes with lower-case digits; upper case is the usual form (RFC 3986).
    if (url) upperCaseEscapes(*url);
    return url;
}

std::string percentEncodeSegment(std::string_view text) {
    // A segment of dots alone would climb the path once the address is resolved.
    if (text == "." || text == "..") return text == "." ? "%2E" : "%2E%2E";
    // No extra characters are kept, so "a/b" becomes "a%2Fb" and remains one segment.
    return percentEncode(text, {});
}

std::optional<std::string> readUrlPath(std::string_view url) {
    const UrlHandle handle = parse(url, CURLU_NON_SUPPORT_SCHEME);
    if (!handle) return std::nullopt;
    // Decoded, so an escaped "%2F" can no longer be told from a real separator.
    return part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
}

}  // namespace pelmora

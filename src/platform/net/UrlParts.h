#pragma once
// Addresses read as libcurl reads them, so that a check made here holds for the request that
// libcurl then sends.

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// Where requests to an address go: scheme and host in lower case, and the port (the scheme's
// default when none is written).
struct UrlOrigin {
    std::string scheme;
    std::string host;
    long port = 0;
    bool operator==(const UrlOrigin&) const = default;
};

// The origin of an absolute http or https address; none for text libcurl refuses (white
// space, control characters, a bad host or port) and for other schemes.
std::optional<UrlOrigin> readUrlOrigin(std::string_view url);

// Whether the text is an absolute address of any scheme: as libcurl reads it when the scheme
// is followed by "//"; otherwise ("data:", "mailto:") a scheme and text without white space or
// control characters.
bool isWellFormedUrl(std::string_view url);

// The path of an absolute address, percent-decoded; none when libcurl refuses the text.
std::optional<std::string> readUrlPath(std::string_view url);

}  // namespace pelmora

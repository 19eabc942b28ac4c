#pragma once
// Addresses read as libcurl reads them, so that a check made here holds for the request that
// libcurl then sends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Whether the text is an absolute http or https address with a host: the only addresses that
// outside answers may hand the application to fetch.
bool isWebUrl(std::string_view url);

// A name and value of an address's query, as they read before encoding.
struct QueryItem {
    std::string name;
    std::string value;
};

// The address with the items appended to its query in the given order (after any query it
// has), through libcurl's URL API. Names and values are percent-encoded as UTF-8: every byte but
// letters, digits, "-", ".", "_", "~", ",", ":", "/" and "@" (a space as "%20"). None when libcurl
// refuses the address.
std::optional<std::string> urlWithQuery(std::string_view base, const std::vector<QueryItem>& items);

// The text with every byte percent-encoded but letters, digits, "-", ".", "_" and "~" (and the
// dots too when the text is "." or ".."): a piece of outside text made safe to stand as one
// segment of an address's path.
std::string percentEncodeSegment(std::string_view text);

}  // namespace pelmora

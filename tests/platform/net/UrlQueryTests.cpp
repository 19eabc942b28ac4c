// Query items appended to addresses, and the addresses outside answers may hand over.

#include <gtest/gtest.h>

#include "platform/net/UrlParts.h"

namespace pelmora {
namespace {

TEST(UrlQuery, ItemsAreAppendedInOrderAndPercentEncoded) {
    struct Case {
        std::string base;
        std::vector<QueryItem> items;
        std::optional<std::string> expected;
    };
    // Encoding works on bytes: the two UTF-8 bytes of é become %C3%A9, while a comma stays as it
    // is. A base that already has a query is continued with "&", an empty item list leaves it
    // unchanged, and a malformed base gives nullopt.
    const Case cases[] = {
        {"https://api.test/search", {{"query", "chat noir"}, {"limit", "40"}},
         "https://api.test/search?query=chat%20noir&limit=40"},
        {"https://api.test/v1/images/", {{"q", "\xC3\xA9t\xC3\xA9"}, {"license_type", "a,b"}},
         "https://api.test/v1/images/?q=%C3%A9t%C3%A9&license_type=a,b"},
        // Characters that would split or end the query stay inside their value.
        {"http://127.0.0.1:8080/s", {{"q", "a&b=c+d#e?f%"}},
         "http://127.0.0.1:8080/s?q=a%26b%3Dc%2Bd%23e%3Ff%25"},
        {"https://api.test/s?x=1", {{"q", "y"}}, "https://api.test/s?x=1&q=y"},
        {"https://api.test/s", {}, "https://api.test/s"},
        {"not an address", {{"q", "y"}}, std::nullopt},
        {"https://bad host/s", {{"q", "y"}}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(urlWithQuery(c.base, c.items), c.expected) << c.base;
}

TEST(UrlQuery, OnlyHttpAndHttpsAddressesAreWebAddresses) {
    // The scheme is matched without regard to case.
    for (const char* yes : {"https://cdn.test/a.png", "http://127.0.0.1:9/x", "HTTPS://CDN.TEST/a"})
        EXPECT_TRUE(isWebUrl(yes)) << yes;
    for (const char* no : {"file:///etc/passwd", "ftp://host/a", "javascript:alert(1)",
                           "data:image/png;base64,AAAA", "/relative/path", "", "https://"})
        EXPECT_FALSE(isWebUrl(no)) << no;
    // An encoded slash cannot start a new path segment, so the text stays one segment.
    EXPECT_EQ(percentEncodeSegment("a:b/../c d"), "a%3Ab%2F..%2Fc%20d");
    // A segment that is exactly ".." would mean the parent directory, so its dots are encoded;
    // inside longer text, as above, or in "..." they are kept.
    EXPECT_EQ(percentEncodeSegment(".."), "%2E%2E");
    EXPECT_EQ(percentEncodeSegment("..."), "...");
}

}  // namespace
}  // namespace pelmora

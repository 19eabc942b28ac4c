#include "model/SocialPost.h"

#include <cstdint>
#include <string_view>

namespace pelmora {

namespace {

// White space and line breaks: the separators (Zs, Zl, Zp), tab to carriage return and
// next line.
bool isSpaceOrBreak(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The scalar encoded in `s` at `at` and its length in bytes; a malformed sequence counts as
// one byte that is not a space.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t at) {
    auto b = static_cast<unsigned char>(s[at]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || at + n > s.size()) return {0xFFFD, 1};
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        auto cont = static_cast<unsigned char>(s[at + i]);
        if ((cont >> 6) != 2) return {0xFFFD, 1};
        c = (c << 6) | (cont & 0x3F);
    }
    return {c, n};
}

std::string_view trimSpacesAndBreaks(std::string_view s) {
    while (!s.empty()) {
        auto [c, n] = decodeAt(s, 0);
        if (!isSpaceOrBreak(c)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        // Step back to the first byte of the last scalar.
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 &&
               (static_cast<unsigned char>(s[start]) >> 6) == 2)
            --start;
        auto [c, n] = decodeAt(s, start);
        if (start + n != s.size() || !isSpaceOrBreak(c)) break;
        s.remove_suffix(n);
    }
    return s;
}

}  // namespace

bool SocialPost::isEmpty() const {
    return trimSpacesAndBreaks(caption).empty() && hashtags.empty();
}

std::string SocialPost::makeText() const {
    std::string tags;
    for (const auto& tag : hashtags) {
        if (!tags.empty()) tags += ' ';
        tags += '#';
        tags += tag;
    }
    std::string text(trimSpacesAndBreaks(caption));
    if (!text.empty() && !tags.empty()) text += "\n\n";
    return text + tags;
}

}  // namespace pelmora

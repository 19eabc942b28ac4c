/*
 * Converts text between UTF-8, UTF-16 and Mac OS Roman, one Unicode scalar at a time. The readers
 * of UTF-8 step through their input with decodeAt, which also decides what is ill-formed, and the
 * writers of UTF-8 pass their scalars to appendUtf8. Bad input never stops a conversion: it turns
 * into U+FFFD, or into the caller's replacement character in Mac OS Roman. No state is kept
 * between calls.
 */
#include "psd/PSDStrings.h"

#include <array>
#include <utility>

namespace pelmora::PSDStrings {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes 0x80...0xFF of Mac OS Roman; 0x00...0x7F are ASCII.
constexpr std::array<char16_t, 128> kMacRomanHigh{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
    0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
    0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
    0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
    0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
    0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
    0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
    0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
    0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
    0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
    0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The scalar at `at` and its length; an ill-formed sequence (overlong, surrogate, beyond
// U+10FFFF, cut off) reads as U+FFFD of one byte.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b < 0x80) return {b, 1};
    // The lead byte's top bits give the length: 110 is two bytes, 1110 three, 11110 four. A stray
    // continuation byte or 0xF8 and above gives 0 and is rejected below.
    const std::size_t n = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || at + n > s.size()) return {kReplacement, 1};
    // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for n = 2, 3 or 4. E2 82 AC
    // starts with 2, then 2 << 6 | 2 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
    char32_t c = b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto cont = static_cast<unsigned char>(s[at + i]);
        if ((cont >> 6) != 2) return {kReplacement, 1};
        c = (c << 6) | (cont & 0x3F);
    }
    // The least scalar that needs each length, indexed by n. C0 80 decodes to 0, below 0x80, so it
    // is refused as overlong.
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {kReplacement, 1};
    return {c, n};
}

}  // namespace

// The substitution comes first, so the branches below see only valid scalars and the output stays
// well-formed. U+20AC takes the three-byte branch: E2, 82, AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        // The length test must come before units[i + 1] is read; a high surrogate in last place
        // then falls to the else branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, u);  // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

std::string utf16BEToUtf8(PSDByteView bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    return utf16ToUtf8(units);
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = decodeAt(text, at);
        // The length is at least 1 even for a bad byte, so the loop always advances.
        at += length;
        if (c >= 0x10000) {
            // The reverse of the pairing in utf16ToUtf8: U+1F600 less 0x10000 is 0xF600, whose
            // high bits 0x3D give D83D and low bits 0x200 give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string sanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto [c, length] = decodeAt(bytes, at);
        // True for a bad byte and also for a genuine U+FFFD in the input. The latter has length 3
        // and is written back as the same three bytes, so cleaning text twice changes nothing
        // more.
        if (c == kReplacement) {
            appendUtf8(out, c);
        } else {
            out.append(bytes.substr(at, length));
        }
        at += length;
    }
    return out;
}

std::string macRomanToUtf8(PSDByteView bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) {
        // The table starts at byte 0x80, hence the subtraction: 0x80 reads entry 0, U+00C4.
        appendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kMacRomanHigh[b - 0x80]));
    }
    return out;
}

// Writes exactly one byte per decoded scalar. Ill-formed input decodes to U+FFFD, which the table
// lacks, so each such byte also becomes the replacement.
std::string utf8ToMacRoman(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = decodeAt(text, at);
        at += length;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char mapped = replacement;
        for (std::size_t i = 0; i < kMacRomanHigh.size(); ++i) {
            if (kMacRomanHigh[i] == c) {
                // The index in the table is the byte less 0x80: U+00C7 stands at index 2 and
                // becomes 0x82.
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

}  // namespace pelmora::PSDStrings

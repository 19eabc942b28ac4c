#pragma once
// The plain escaping of JSON strings, 16 bytes a step where nothing in them needs escaping:
// what every processor runs, the wider writers' narrow steps, and what they are held to.
// Written in the compiler's portable vector types: no instruction set is named here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace pelmora::json_escape {

// Sixteen bytes of text as one vector value.
using TextBlock = signed char __attribute__((vector_size(16)));

inline TextBlock loadBlock(const char* p) {
    TextBlock v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The top bit of each byte of `lanes` gathered into eight bits, the first byte lowest.
inline unsigned topBits(std::uint64_t lanes) {
    return static_cast<unsigned>((((lanes & 0x8080808080808080ull) >> 7) * 0x0102040810204080ull) >>
                                 56);
}

// Bit i set where byte i of the block needs care: a control character, a quote, a
// backslash, or a byte of 0x80 or above (caught by the signed compare).
inline int specialBytes(TextBlock v) {
    const TextBlock hit = (v < 0x20) | (v == '"') | (v == '\\');
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    return static_cast<int>(topBits(halves[0]) | (topBits(halves[1]) << 8));
}

// Whether any byte of the block is 0x80 or above.
inline bool hasMultiByte(TextBlock v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return ((halves[0] | halves[1]) & 0x8080808080808080ull) != 0;
}

inline bool needsCare(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

inline bool inRange(const char* p, const char* end, unsigned char low, unsigned char high) {
    if (p >= end) return false;
    const auto c = static_cast<unsigned char>(*p);
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0.
inline int utf8Length(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(*p);
    if (lead >= 0xC2 && lead <= 0xDF) return inRange(p + 1, end, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return inRange(p + 1, end, low, high) && inRange(p + 2, end, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return inRange(p + 1, end, low, high) && inRange(p + 2, end, 0x80, 0xBF) &&
                       inRange(p + 3, end, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// The second byte of a two-byte escape, by byte; 0 for the others.
constexpr auto kShortEscape = [] {
    std::array<char, 256> table{};
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    return table;
}();

// Writes the six-byte escape of control character `c` at `w`.
inline void writeUnicodeEscape(char* w, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    w[0] = '\\';
    w[1] = 'u';
    w[2] = '0';
    w[3] = '0';
    w[4] = hex[c >> 4];
    w[5] = hex[c & 15];
}

// Writes the text at `p` to `w`, a block of 16 bytes or one character, and moves both on;
// false at invalid UTF-8. Plain bytes are stored 16 at a time whether or not a special one
// is among them (it is then overwritten), so an escape costs a few stores. At most 16 * 6
// + 32 bytes are stored at `w`.
inline bool stepNarrow(const char*& p, const char* end, char*& w) {
    if (end - p >= 16) {
        const TextBlock v = loadBlock(p);
        std::memcpy(w, p, 16);
        const int mask = specialBytes(v);
        if (mask == 0) {
            p += 16;
            w += 16;
            return true;
        }
        if (end - p >= 32 && !hasMultiByte(v)) {
            // Plain ASCII with escapes: every one of the block is written in turn, each
            // plain stretch before it by one 16-byte store (read within the text: 16
            // more bytes follow the block).
            int from = 0;
            for (int bits = mask; bits != 0; bits &= bits - 1) {
                const int at = __builtin_ctz(static_cast<unsigned>(bits));
                std::memcpy(w, p + from, 16);
                w += at - from;
                const auto c = static_cast<unsigned char>(p[at]);
                if (const char second = kShortEscape[c]) {
                    w[0] = '\\';
                    w[1] = second;
                    w += 2;
                } else {
                    writeUnicodeEscape(w, c);
                    w += 6;
                }
                from = at + 1;
            }
            std::memcpy(w, p + from, 16);
            w += 16 - from;
            p += 16;
            return true;
        }
        const int plain = __builtin_ctz(static_cast<unsigned>(mask));
        p += plain;
        w += plain;
    } else if (!needsCare(static_cast<unsigned char>(*p))) {
        *w++ = *p++;
        return true;
    }
    const auto c = static_cast<unsigned char>(*p);
    // The usual escapes (quotes, line breaks) take one predictable path.
    if (const char second = kShortEscape[c]) {
        w[0] = '\\';
        w[1] = second;
        w += 2;
        ++p;
        return true;
    }
    if (c >= 0x80) {
        const int n = utf8Length(p, end);
        if (n == 0) return false;
        for (int i = 0; i < n; ++i) w[i] = p[i];
        w += n;
        p += n;
    } else {
        writeUnicodeEscape(w, c);
        w += 6;
        ++p;
    }
    return true;
}

// Room past the fill mark of a writing buffer for one narrow step.
constexpr std::ptrdiff_t kNarrowStepRoom = 16 * 6 + 32;
// Room past the fill mark for any step: two 64-byte stores, and a six-byte escape or a
// narrow step.
constexpr std::ptrdiff_t kEscapeRoom = 128 + kNarrowStepRoom;

// Escapes the text from `at` to `end` into `to`, moving both on, until the text ends or `to`
// reaches `fill` (up to `kEscapeRoom` bytes are stored past it); false at invalid UTF-8.
inline bool escapeNarrow(const char*& at, const char* end, char*& to, const char* fill) {
    // Kept in registers: the stores could otherwise alias the caller's pointers.
    const char* p = at;
    char* w = to;
    bool ok = true;
    while (ok && p < end && w < fill) ok = stepNarrow(p, end, w);
    at = p;
    to = w;
    return ok;
}

// The bytes the escapes of each ASCII byte add to the text.
constexpr auto kEscapeAdds = [] {
    std::array<unsigned char, 128> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = kShortEscape[c] ? 1 : 5;
    table['"'] = 1;
    table['\\'] = 1;
    return table;
}();

// Counts the character at `p` into `added` and steps past it; false for bytes that are not
// well-formed UTF-8.
inline bool countOne(const char*& p, const char* end, std::size_t& added) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
        added += kEscapeAdds[c];
        ++p;
        return true;
    }
    const int n = utf8Length(p, end);
    p += n;
    return n > 0;
}

// The bytes escaping adds to the text from `p` to `end`, or none at invalid UTF-8.
inline std::optional<std::size_t> escapesNarrow(const char* p, const char* end) {
    std::size_t added = 0;
    while (p < end) {
        if (end - p >= 16 && specialBytes(loadBlock(p)) == 0) {
            p += 16;
            continue;
        }
        if (!countOne(p, end, added)) return std::nullopt;
    }
    return added;
}

}  // namespace pelmora::json_escape

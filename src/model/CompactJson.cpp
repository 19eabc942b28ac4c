#include "model/CompactJson.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelmora {
namespace {

using Writer = nlohmann::detail::serializer<Json>;

bool needsCare(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

bool inRange(const char* p, const char* end, unsigned char low, unsigned char high) {
    if (p >= end) return false;
    const auto c = static_cast<unsigned char>(*p);
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0.
int utf8Length(const char* p, const char* end) {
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
void writeUnicodeEscape(char* w, unsigned char c) {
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
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
        // A signed compare catches control characters and every byte of 0x80 or above.
        const __m128i hit =
            _mm_or_si128(_mm_cmplt_epi8(v, space),
                         _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask == 0) {
            p += 16;
            w += 16;
            return true;
        }
        if (end - p >= 32 && _mm_movemask_epi8(v) == 0) {
            // Plain ASCII with escapes: every one of the block is written in turn, each
            // plain stretch before it by one 16-byte store (read within the text: 16
            // more bytes follow the block).
            int from = 0;
            for (int bits = mask; bits != 0; bits &= bits - 1) {
                const int at = __builtin_ctz(bits);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
            w += 16 - from;
            p += 16;
            return true;
        }
        const int plain = __builtin_ctz(mask);
        p += plain;
        w += plain;
    } else
#endif
        if (!needsCare(static_cast<unsigned char>(*p))) {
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
bool escapeNarrow(const char*& at, const char* end, char*& to, const char* fill) {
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
std::optional<std::size_t> escapesNarrow(const char* p, const char* end) {
    std::size_t added = 0;
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
            if (_mm_movemask_epi8(hit) == 0) {
                p += 16;
                continue;
            }
        }
#endif
        if (!countOne(p, end, added)) return std::nullopt;
    }
    return added;
}

#if defined(__x86_64__)
#define PELMORA_WIDE_ESCAPES 1
#define PELMORA_WIDE \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

// How far past a multi-byte character the wide writer goes on in narrow steps.
constexpr std::ptrdiff_t kNarrowStretch = 256;

// By the low seven bits of a byte: its escape letter, 1 for a control byte written as
// \u00XX, 0 for a plain byte. The letters are all even.
// clang-format off
alignas(64) constexpr char kLetters[128] = {
    1, 1, 1, 1, 1, 1, 1, 1, 'b', 't', 'n', 1, 'f', 'r', 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, '"', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\\', 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

// What `escapeNarrow` does, 64 bytes a step where the processor can widen a block in one
// instruction: each quote, backslash and short-escaped control byte gets its backslash slot
// by a byte expansion whose mask is worked out from the block's escape bits, so text dense
// with escapes takes no branch per escape. Another control byte ends the step and is escaped
// on its own; a byte of 0x80 or above ends it too and starts a stretch of narrow steps.
PELMORA_WIDE bool escapeWide(const char*& at, const char* end, char*& to, const char* fill) {
    // Kept in registers: the stores below could otherwise alias the caller's pointers.
    const char* p = at;
    char* w = to;
    const auto done = [&](bool ok) {
        at = p;
        to = w;
        return ok;
    };
    const __m512i lettersLow = _mm512_load_si512(kLetters);
    const __m512i lettersHigh = _mm512_load_si512(kLetters + 64);
    const __m512i letterBits = _mm512_set1_epi8(static_cast<char>(0xFE));
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i backslashes = _mm512_set1_epi8('\\');
    constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    while (p < end && w < fill) {
        const std::ptrdiff_t left = end - p;
        const __mmask64 live =
            left >= 64 ? ~__mmask64(0) : _bzhi_u64(~0ull, static_cast<unsigned>(left));
        // Bytes past the end are neither read nor faulted on.
        const __m512i v = _mm512_maskz_loadu_epi8(live, p);
        const __m512i letter = _mm512_permutex2var_epi8(lettersLow, v, lettersHigh);
        std::uint64_t escaped = _mm512_mask_test_epi8_mask(live, letter, letterBits);
        const std::uint64_t hard =
            _mm512_movepi8_mask(v) | _mm512_mask_test_epi8_mask(live, letter, one);
        unsigned taken = left >= 64 ? 64u : static_cast<unsigned>(left);
        if (hard) {
            taken = static_cast<unsigned>(__builtin_ctzll(hard));
            escaped = _bzhi_u64(escaped, taken);
        }
        const __m512i text = _mm512_mask_mov_epi8(v, escaped, letter);
        // Two slots per byte, a backslash's (kept for escaped bytes) and the byte's own; the
        // kept ones, packed, say where the bytes land among the backslashes. Each half of the
        // block is widened from the low end of a register; a half past the step's bytes
        // writes nothing that stays.
        const auto low = static_cast<std::uint32_t>(escaped);
        const auto high = static_cast<std::uint32_t>(escaped >> 32);
        const __mmask64 placedLow = _pext_u64(kOdd, _pdep_u64(low, kEven) | kOdd);
        const __mmask64 placedHigh = _pext_u64(kOdd, _pdep_u64(high, kEven) | kOdd);
        _mm512_storeu_si512(w, _mm512_mask_expand_epi8(backslashes, placedLow, text));
        w += std::min(taken, 32u) + static_cast<unsigned>(_mm_popcnt_u32(low));
        const __m512i upper = _mm512_maskz_shuffle_i64x2(0xFF, text, text, 0xEE);
        _mm512_storeu_si512(w, _mm512_mask_expand_epi8(backslashes, placedHigh, upper));
        w += (taken > 32 ? taken - 32 : 0u) + static_cast<unsigned>(_mm_popcnt_u32(high));
        p += taken;
        if (!hard) continue;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            // Text in most scripts mixes multi-byte characters with plain bytes: a stretch
            // after one is taken in narrow steps, each cheaper to start than a wide one.
            const char* const stretch = p + std::min<std::ptrdiff_t>(end - p, kNarrowStretch);
            while (p < stretch && w < fill) {
                const int n = static_cast<unsigned char>(*p) >= 0x80 ? utf8Length(p, end) : -1;
                if (n > 0) {
                    // Characters in a row (text in most scripts) skip the block's test.
                    for (int i = 0; i < n; ++i) w[i] = p[i];
                    w += n;
                    p += n;
                } else if (n == 0 || !stepNarrow(p, end, w)) {
                    return done(false);
                }
            }
        } else {
            writeUnicodeEscape(w, c);
            w += 6;
            ++p;
        }
    }
    return done(true);
}

// `kEscapeAdds` where a 64-byte load can have it.
alignas(64) constexpr std::array<unsigned char, 128> kWideEscapeAdds = kEscapeAdds;

// What `escapesNarrow` counts, 128 bytes a step: each byte's count is looked up by its low
// seven bits and summed in byte lanes, emptied into wider ones before they can overflow.
PELMORA_WIDE std::optional<std::size_t> escapesWide(const char* p, const char* end) {
    const __m512i addsLow = _mm512_load_si512(kWideEscapeAdds.data());
    const __m512i addsHigh = _mm512_load_si512(kWideEscapeAdds.data() + 64);
    const __m512i zero = _mm512_setzero_si512();
    constexpr std::ptrdiff_t kCountAhead = 2048;
    // Two blocks of at most 5 a byte each a step: 25 steps stay within a byte.
    constexpr int kStepsPerSum = 25;
    __m512i counts = zero;
    __m512i sums = zero;
    int steps = 0;
    std::size_t added = 0;
    while (p < end) {
        if (end - p >= 128) {
            // Text is mostly counted from beyond the core's own caches: it is asked for
            // far enough ahead to cover the shared cache's delay.
            _mm_prefetch(p + kCountAhead, _MM_HINT_T0);
            _mm_prefetch(p + kCountAhead + 64, _MM_HINT_T0);
            const __m512i a = _mm512_loadu_si512(p);
            const __m512i b = _mm512_loadu_si512(p + 64);
            if (!_mm512_movepi8_mask(_mm512_or_si512(a, b))) {
                // Bytes below 0x80 index the table with all their bits.
                counts = _mm512_add_epi8(counts, _mm512_permutex2var_epi8(addsLow, a, addsHigh));
                counts = _mm512_add_epi8(counts, _mm512_permutex2var_epi8(addsLow, b, addsHigh));
                if (++steps == kStepsPerSum) {
                    sums = _mm512_add_epi64(sums, _mm512_sad_epu8(counts, zero));
                    counts = zero;
                    steps = 0;
                }
                p += 128;
                continue;
            }
        }
        const std::ptrdiff_t left = end - p;
        const __mmask64 live =
            left >= 64 ? ~__mmask64(0) : _bzhi_u64(~0ull, static_cast<unsigned>(left));
        // Bytes past the end are neither read nor faulted on.
        const __m512i v = _mm512_maskz_loadu_epi8(live, p);
        const std::uint64_t multiByte = _mm512_movepi8_mask(v);
        const unsigned taken = multiByte
                                   ? static_cast<unsigned>(__builtin_ctzll(multiByte))
                                   : static_cast<unsigned>(std::min<std::ptrdiff_t>(left, 64));
        const __m512i adds =
            _mm512_maskz_permutex2var_epi8(_bzhi_u64(~0ull, taken), addsLow, v, addsHigh);
        sums = _mm512_add_epi64(sums, _mm512_sad_epu8(adds, zero));
        p += taken;
        if (!multiByte) continue;
        const char* const stretch = p + std::min<std::ptrdiff_t>(end - p, kNarrowStretch);
        while (p < stretch) {
            if (!countOne(p, end, added)) return std::nullopt;
        }
    }
    sums = _mm512_add_epi64(sums, _mm512_sad_epu8(counts, zero));
    alignas(64) std::uint64_t lanes[8];
    _mm512_store_si512(lanes, sums);
    for (const std::uint64_t lane : lanes) added += lane;
    return added;
}

#endif

bool wideEscapes() {
#if defined(PELMORA_WIDE_ESCAPES)
    static const bool wide =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("popcnt");
    return wide;
#else
    return false;
#endif
}

// Escapes as `escapeNarrow` does, in the widest steps the processor has.
bool escape(const char*& p, const char* end, char*& w, const char* fill) {
#if defined(PELMORA_WIDE_ESCAPES)
    if (wideEscapes()) return escapeWide(p, end, w, fill);
#endif
    return escapeNarrow(p, end, w, fill);
}

// What `escapesNarrow` counts, in the widest steps the processor has.
std::optional<std::size_t> escapes(std::string_view s) {
    const char* const p = s.data();
#if defined(PELMORA_WIDE_ESCAPES)
    if (wideEscapes()) return escapesWide(p, p + s.size());
#endif
    return escapesNarrow(p, p + s.size());
}

// Returns false at invalid UTF-8, leaving `out` as it was. The text is written through a
// small buffer that reaches `out` in large pieces, so an escape costs no append of its own.
bool appendText(std::string& out, const std::string& s) {
    constexpr std::ptrdiff_t kFill = 4096;
    alignas(64) char buffer[kFill + kEscapeRoom];
    const std::size_t start = out.size();
    char* w = buffer;
    *w++ = '"';
    const char* p = s.data();
    const char* const end = p + s.size();
    for (;;) {
        if (!escape(p, end, w, buffer + kFill)) {
            out.resize(start);
            return false;
        }
        if (p == end) break;
        out.append(buffer, w);
        w = buffer;
    }
    *w++ = '"';
    out.append(buffer, w);
    return true;
}

void append(std::string& out, Writer& writer, const Json& value);

void appendMember(std::string& out, Writer& writer, bool& first, const std::string& key,
                  const Json& member) {
    if (!first) out += ',';
    first = false;
    if (!appendText(out, key)) writer.dump(Json(key), false, false, 0);
    out += ':';
    append(out, writer, member);
}

void append(std::string& out, Writer& writer, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
                appendMember(out, writer, first, key, member);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first) out += ',';
                first = false;
                append(out, writer, element);
            }
            out += ']';
            return;
        }
        case Json::value_t::string:
            // The library's own writer reports invalid text exactly as `dump()` does.
            if (!appendText(out, value.get_ref<const std::string&>()))
                writer.dump(value, false, false, 0);
            return;
        default:
            writer.dump(value, false, false, 0);
            return;
    }
}

// About how long the text will be (strings without escapes, a few bytes per other value), so
// the buffer is had once instead of being grown and copied through every doubling.
std::size_t estimatedLength(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            std::size_t n = 2;
            for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
                n += key.size() + 4 + estimatedLength(member);
            return n;
        }
        case Json::value_t::array: {
            std::size_t n = 2;
            for (const Json& element : value) n += 1 + estimatedLength(element);
            return n;
        }
        case Json::value_t::string:
            return value.get_ref<const std::string&>().size() + 2;
        default:
            return 8;
    }
}

// A quarter more than the text without escapes: conversations escape a few percent of their
// bytes, and growing past the reserve would copy the whole text once more.
std::size_t reservedLength(const Json& value) {
    return estimatedLength(value) * 5 / 4 + 64;
}

// The length of the text of `s` written as a JSON string; throws what writing it throws.
std::size_t stringLength(std::string_view s, Writer& writer) {
    const auto added = escapes(s);
    // The library's own writer reports invalid text exactly as `dump()` does.
    if (!added) writer.dump(Json(std::string(s)), false, false, 0);
    return s.size() + 2 + added.value_or(0);
}

// The exact length of the compact text of `value`; throws what writing it throws. Other
// values than containers and strings are written to `scratch` through `writer`.
std::size_t textLength(const Json& value, Writer& writer, std::string& scratch) {
    switch (value.type()) {
        case Json::value_t::object: {
            const auto& members = value.get_ref<const Json::object_t&>();
            std::size_t n = members.empty() ? 2 : 1 + members.size();
            for (const auto& [key, member] : members)
                n += stringLength(key, writer) + 1 + textLength(member, writer, scratch);
            return n;
        }
        case Json::value_t::array: {
            const auto& elements = value.get_ref<const Json::array_t&>();
            std::size_t n = elements.empty() ? 2 : 1 + elements.size();
            for (const Json& element : elements) n += textLength(element, writer, scratch);
            return n;
        }
        case Json::value_t::string:
            return stringLength(value.get_ref<const std::string&>(), writer);
        default:
            scratch.clear();
            writer.dump(value, false, false, 0);
            return scratch.size();
    }
}

}  // namespace

void appendCompactJson(std::string& out, const Json& value) {
    Writer writer(nlohmann::detail::output_adapter<char>(out), ' ');
    append(out, writer, value);
}

std::string compactJson(const Json& value) {
    std::string text;
    text.reserve(reservedLength(value));
    appendCompactJson(text, value);
    return text;
}

std::string compactJsonWith(const Json& object, std::span<const JsonMember> members) {
    if (!object.is_object()) throw std::invalid_argument("A JSON object is expected.");
    std::size_t length = reservedLength(object);
    for (const auto& [key, member] : members) length += key.size() + 4 + estimatedLength(*member);
    std::string out;
    out.reserve(length);
    Writer writer(nlohmann::detail::output_adapter<char>(out), ' ');
    out += '{';
    bool first = true;
    auto set = members.begin();
    // Both in the object's key order: the set members take their places, replacing any
    // member of the same key.
    for (const auto& [key, member] : object.get_ref<const Json::object_t&>()) {
        for (; set != members.end() && set->first <= key; ++set)
            appendMember(out, writer, first, std::string(set->first), *set->second);
        if (set != members.begin() && std::prev(set)->first == key) continue;
        appendMember(out, writer, first, key, member);
    }
    for (; set != members.end(); ++set)
        appendMember(out, writer, first, std::string(set->first), *set->second);
    out += '}';
    return out;
}

// The walk through the object: the containers open around the writing place, and the piece
// of text being written.
struct CompactJsonText::State {
    State() : writer(nlohmann::detail::output_adapter<char>(scalar), ' ') {}

    struct Frame {
        // The object's members, or the top object's with the members set on it.
        const Json* container;
        Json::object_t::const_iterator member;
        Json::array_t::const_iterator element;
        std::size_t top = 0;
        bool first = true;
        // The member's key is written, its value is next.
        bool keyWritten = false;
    };

    // Writes at `w` until the text ends or `w` reaches `fill` (up to `kEscapeRoom` bytes are
    // stored past it); returns where writing stopped.
    char* produce(char* w, const char* fill) {
        while (w < fill) {
            if (escaping) {
                // The text was checked when its length was worked out.
                if (!escape(textAt, textEnd, w, fill))
                    throw std::logic_error("A JSON text changed while it was written.");
                if (textAt != textEnd) continue;
                *w++ = '"';
                escaping = false;
            } else if (rawAt != rawEnd) {
                const auto n = std::min<std::size_t>(rawEnd - rawAt, fill - w);
                std::memcpy(w, rawAt, n);
                w += n;
                rawAt += n;
            } else if (frames.empty()) {
                break;
            } else if (Frame& f = frames.back(); !f.container) {
                if (f.keyWritten) {
                    f.keyWritten = false;
                    *w++ = ':';
                    w = open(*topMembers[f.top++].second, w);
                } else if (f.top == topMembers.size()) {
                    *w++ = '}';
                    frames.pop_back();
                } else {
                    if (!f.first) *w++ = ',';
                    f.first = false;
                    f.keyWritten = true;
                    w = openText(topMembers[f.top].first, w);
                }
            } else if (f.container->is_object()) {
                if (f.keyWritten) {
                    f.keyWritten = false;
                    *w++ = ':';
                    w = open((f.member++)->second, w);
                } else if (f.member == f.container->get_ref<const Json::object_t&>().end()) {
                    *w++ = '}';
                    frames.pop_back();
                } else {
                    if (!f.first) *w++ = ',';
                    f.first = false;
                    f.keyWritten = true;
                    w = openText(f.member->first, w);
                }
            } else if (f.element == f.container->get_ref<const Json::array_t&>().end()) {
                *w++ = ']';
                frames.pop_back();
            } else {
                if (!f.first) *w++ = ',';
                f.first = false;
                w = open(*f.element++, w);
            }
        }
        return w;
    }

    // Starts writing `v` at `w`; returns where writing goes on.
    char* open(const Json& v, char* w) {
        switch (v.type()) {
            case Json::value_t::object:
                *w++ = '{';
                frames.push_back({&v, v.get_ref<const Json::object_t&>().begin(), {}});
                return w;
            case Json::value_t::array:
                *w++ = '[';
                frames.push_back({&v, {}, v.get_ref<const Json::array_t&>().begin()});
                return w;
            case Json::value_t::string:
                return openText(v.get_ref<const std::string&>(), w);
            default:
                scalar.clear();
                writer.dump(v, false, false, 0);
                rawAt = scalar.data();
                rawEnd = rawAt + scalar.size();
                return w;
        }
    }

    char* openText(std::string_view s, char* w) {
        *w++ = '"';
        textAt = s.data();
        textEnd = textAt + s.size();
        escaping = true;
        return w;
    }

    // The top object's members in key order, the set ones in their places.
    std::vector<std::pair<std::string_view, const Json*>> topMembers;
    // The text of a value other than a container or a string being written.
    std::string scalar;
    Writer writer;
    std::vector<Frame> frames;
    bool escaping = false;
    const char* textAt = nullptr;
    const char* textEnd = nullptr;
    const char* rawAt = nullptr;
    const char* rawEnd = nullptr;
    std::unique_ptr<char[]> text;
    char* written = nullptr;
};

CompactJsonText::CompactJsonText(const Json& object, std::span<const JsonMember> members)
    : state_(std::make_unique<State>()) {
    if (!object.is_object()) throw std::invalid_argument("A JSON object is expected.");
    State& s = *state_;
    auto set = members.begin();
    // Both in the object's key order: the set members take their places, replacing any
    // member of the same key.
    for (const auto& [key, member] : object.get_ref<const Json::object_t&>()) {
        for (; set != members.end() && set->first <= key; ++set) s.topMembers.push_back(*set);
        if (set != members.begin() && std::prev(set)->first == key) continue;
        s.topMembers.emplace_back(key, &member);
    }
    for (; set != members.end(); ++set) s.topMembers.push_back(*set);

    // Measured through the writer's own scratch text: nothing is being written yet.
    size_ = s.topMembers.empty() ? 2 : 1 + s.topMembers.size();
    for (const auto& [key, member] : s.topMembers)
        size_ += stringLength(key, s.writer) + 1 + textLength(*member, s.writer, s.scalar);

    s.text.reset(new char[size_ + kEscapeRoom]);
    s.written = s.text.get();
    *s.written++ = '{';
    s.frames.reserve(8);
    s.frames.push_back({nullptr, {}, {}});
}

CompactJsonText::~CompactJsonText() = default;

std::string_view CompactJsonText::written() const {
    return {state_->text.get(), static_cast<std::size_t>(state_->written - state_->text.get())};
}

void CompactJsonText::writeTo(std::size_t length) {
    State& s = *state_;
    const char* const fill = s.text.get() + std::min(length, size_);
    s.written = s.produce(s.written, fill);
    if (s.written > s.text.get() + size_ || (s.frames.empty() && written().size() != size_))
        throw std::logic_error("A JSON text came out at another length than measured.");
}

}  // namespace pelmora

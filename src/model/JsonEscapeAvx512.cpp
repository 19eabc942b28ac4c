// The JSON string escaping 64 bytes a step on processors with AVX-512 byte expansion
// (VBMI2): what no portable vector operation expresses, so it is written for this instruction
// set alone and chosen at run time (JsonEscape.cpp). Every result matches the plain escaping.
#include "model/JsonEscapeAvx512.h"

#include <algorithm>
#include <cstdint>

#include "model/JsonEscapeNarrow.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace pelmora::json_escape {
namespace {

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
PELMORA_WIDE bool escapeAvx512(const char*& at, const char* end, char*& to, const char* fill) {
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
PELMORA_WIDE std::optional<std::size_t> escapesAvx512(const char* p, const char* end) {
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

}  // namespace

bool avx512EscapesUsable() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

bool escapeWide(const char*& at, const char* end, char*& to, const char* fill) {
    return escapeAvx512(at, end, to, fill);
}

std::optional<std::size_t> escapesWide(const char* p, const char* end) {
    return escapesAvx512(p, end);
}

}  // namespace pelmora::json_escape

#else

namespace pelmora::json_escape {

bool avx512EscapesUsable() {
    return false;
}

bool escapeWide(const char*& at, const char* end, char*& to, const char* fill) {
    return escapeNarrow(at, end, to, fill);
}

std::optional<std::size_t> escapesWide(const char* p, const char* end) {
    return escapesNarrow(p, end);
}

}  // namespace pelmora::json_escape

#endif

#include "platform/imaging/RunDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace pelmora {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the bit writer stores words as they lie");

constexpr int kLiteralLengthSymbols = 286;  // 0-255 literals, 256 end of block, 257-285 lengths
constexpr int kEndOfBlock = 256;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr std::size_t kShortestRun = 3, kLongestRun = 258;
constexpr std::size_t kStoredMost = 65535;

// The length codes of RFC 1951: symbol 257 + i codes lengths base[i] ... base[i + 1] - 1.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The order in which the lengths of the code length code are written.
constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Run length → its length code's index in the tables above.
struct LengthIndex {
    std::array<std::uint8_t, kLongestRun + 1> of{};
    constexpr LengthIndex() {
        for (int code = 0; code < 29; ++code) {
            const int end = code + 1 < 29 ? kLengthBase[code + 1] : int(kLongestRun) + 1;
            for (int length = kLengthBase[code]; length < end; ++length)
                of[std::size_t(length)] = std::uint8_t(code);
        }
    }
};
constexpr LengthIndex kLengthIndex;

// How many bytes from `i` on repeat the byte before `i`, at most the longest run.
std::size_t runAt(const std::uint8_t* data, std::size_t i, std::size_t size) {
    const std::uint8_t value = data[i - 1];
    const std::size_t most = std::min(kLongestRun, size - i);
    const std::uint64_t repeated = 0x0101010101010101ull * value;
    std::size_t run = 0;
    for (; run + 8 <= most; run += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i + run, 8);
        if (const std::uint64_t differs = word ^ repeated)
            return run + std::size_t(std::countr_zero(differs) / 8);
    }
    while (run < most && data[i + run] == value) ++run;
    return run;
}

// The bytes as the block codes them: literals, and runs (3 to 258 repeats of the byte before,
// at distance 1), to a sink that counts them or one that writes them.
template <class Sink>
void walkRuns(const std::uint8_t* data, std::size_t size, Sink& sink) {
    std::size_t i = 0;
    while (i < size) {
        if (i > 0 && data[i] == data[i - 1]) {
            const std::size_t run = runAt(data, i, size);
            if (run >= kShortestRun) {
                sink.run(run);
                i += run;
                continue;
            }
        }
        sink.literal(data[i]);
        ++i;
    }
}

struct Frequencies {
    std::array<std::uint32_t, kLiteralLengthSymbols> symbols{};
    std::uint64_t extraBits = 0;  // of the lengths
    std::uint64_t runs = 0;
    void literal(std::uint8_t byte) { ++symbols[byte]; }
    void run(std::size_t length) {
        const int index = kLengthIndex.of[length];
        ++symbols[std::size_t(257 + index)];
        extraBits += kLengthExtra[index];
        ++runs;
    }
};

// Depths of an optimal prefix code for weights sorted in ascending order, in place (Moffat and
// Katajainen's construction): first the parents of the internal nodes, then their depths, then
// the leaves' depths, the heaviest leaves shallowest.
void optimalDepths(std::vector<std::uint64_t>& a) {
    const int n = int(a.size());
    a[0] += a[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[std::size_t(root)] < a[std::size_t(leaf)]) {
            a[std::size_t(next)] = a[std::size_t(root)];
            a[std::size_t(root++)] = std::uint64_t(next);
        } else {
            a[std::size_t(next)] = a[std::size_t(leaf++)];
        }
        if (leaf >= n || (root < next && a[std::size_t(root)] < a[std::size_t(leaf)])) {
            a[std::size_t(next)] += a[std::size_t(root)];
            a[std::size_t(root++)] = std::uint64_t(next);
        } else {
            a[std::size_t(next)] += a[std::size_t(leaf++)];
        }
    }
    a[std::size_t(n - 2)] = 0;
    for (int next = n - 3; next >= 0; --next) a[std::size_t(next)] = a[a[std::size_t(next)]] + 1;
    int available = 1, used = 0, depth = 0, next = n - 1;
    root = n - 2;
    while (available > 0) {
        while (root >= 0 && a[std::size_t(root)] == std::uint64_t(depth)) {
            ++used;
            --root;
        }
        while (available > used) {
            a[std::size_t(next--)] = std::uint64_t(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

// Code lengths for the frequencies, none over `maxBits`: the optimal code, its codes deeper than
// that brought up to `maxBits` and shorter ones split until the code is complete again. Unused
// symbols get 0; a symbol used alone gets a code of one bit, as does one other symbol.
void codeLengths(const std::uint32_t* frequencies, int count, int maxBits, std::uint8_t* lengths) {
    std::fill(lengths, lengths + count, std::uint8_t(0));
    std::vector<std::pair<std::uint32_t, int>> used;
    for (int s = 0; s < count; ++s)
        if (frequencies[s]) used.emplace_back(frequencies[s], s);
    if (used.empty()) return;
    if (used.size() == 1) {  // with a second code of one bit: a complete code
        lengths[used[0].second] = 1;
        lengths[used[0].second == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(used.begin(), used.end());
    std::vector<std::uint64_t> depths;
    for (const auto& [frequency, symbol] : used) depths.push_back(frequency);
    optimalDepths(depths);
    std::array<std::uint32_t, kMaxCodeBits + 1> number{};
    for (const std::uint64_t depth : depths)
        ++number[std::size_t(std::min<std::uint64_t>(depth, std::uint64_t(maxBits)))];
    std::uint32_t kraft = 0;  // in units of 2^-maxBits
    for (int length = maxBits; length > 0; --length)
        kraft += number[std::size_t(length)] << (maxBits - length);
    while (kraft != (1u << maxBits)) {
        --number[std::size_t(maxBits)];
        for (int length = maxBits - 1; length > 0; --length) {
            if (number[std::size_t(length)]) {
                --number[std::size_t(length)];
                number[std::size_t(length + 1)] += 2;
                break;
            }
        }
        --kraft;
    }
    // The rarest symbols take the longest codes.
    std::size_t next = 0;
    for (int length = maxBits; length > 0; --length)
        for (std::uint32_t k = 0; k < number[std::size_t(length)]; ++k)
            lengths[used[next++].second] = std::uint8_t(length);
}

// Canonical codes for the lengths, bit-reversed, as deflate sends a code's first bit first.
void canonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    std::array<std::uint16_t, kMaxCodeBits + 2> number{}, next{};
    for (int s = 0; s < count; ++s) ++number[lengths[s]];
    number[0] = 0;
    std::uint16_t code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = std::uint16_t((code + number[std::size_t(bits - 1)]) << 1);
        next[std::size_t(bits)] = code;
    }
    for (int s = 0; s < count; ++s) {
        const int length = lengths[s];
        if (length == 0) continue;
        const std::uint16_t c = next[std::size_t(length)]++;
        std::uint16_t reversed = 0;
        for (int b = 0; b < length; ++b)
            reversed = std::uint16_t(reversed | (((c >> b) & 1) << (length - 1 - b)));
        codes[s] = reversed;
    }
}

// Bits written first bit first, a word at a time, into a buffer large enough.
struct BitWriter {
    std::uint8_t* out;
    std::uint64_t held = 0;
    int count = 0;

    void put(std::uint32_t value, int bits) {  // at most 32 bits
        held |= std::uint64_t(value) << count;
        count += bits;
        if (count >= 32) {
            const auto word = static_cast<std::uint32_t>(held);
            std::memcpy(out, &word, 4);
            out += 4;
            held >>= 32;
            count -= 32;
        }
    }
    // Pads with zero bits to a byte boundary and writes out what is held.
    void align() {
        while (count > 0) {
            *out++ = static_cast<std::uint8_t>(held);
            held >>= 8;
            count -= 8;
        }
        held = 0;
        count = 0;
    }
    void bytes(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;  // `data` may be null then
        std::memcpy(out, data, size);
        out += size;
    }
};

struct Writer {
    BitWriter& bits;
    const std::uint16_t* codes;
    const std::uint8_t* lengths;
    std::uint16_t distanceCode;
    int distanceLength;
    void literal(std::uint8_t byte) { bits.put(codes[byte], lengths[byte]); }
    void run(std::size_t length) {
        const int index = kLengthIndex.of[length];
        const std::size_t symbol = std::size_t(257 + index);
        bits.put(codes[symbol] | (std::uint32_t(length - kLengthBase[index]) << lengths[symbol]),
                 lengths[symbol] + kLengthExtra[index]);
        bits.put(distanceCode, distanceLength);
    }
};

// Stored blocks (at most 65535 bytes each), from a byte boundary; the last one final when asked.
void putStored(BitWriter& bits, const std::uint8_t* data, std::size_t size, bool last) {
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kStoredMost, size - at);
        bits.put(last && at + n == size ? 1 : 0, 3);  // type 00: stored
        bits.align();
        const std::uint8_t header[4] = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n),
                                        std::uint8_t(~n >> 8)};
        bits.bytes(header, 4);
        bits.bytes(data + at, n);
        at += n;
    } while (at < size);
}

// The code lengths' sequence as the code length code sends it: 16 repeats the length before
// 3 to 6 times, 17 and 18 give 3 to 10 and 11 to 138 zeros.
struct CodeLengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
};
constexpr int kCodeLengthExtraBits[kCodeLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          0, 0, 0, 0, 0, 0, 2, 3, 7};

std::vector<CodeLengthSymbol> codeLengthSymbols(const std::uint8_t* lengths, std::size_t count) {
    std::vector<CodeLengthSymbol> out;
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t length = lengths[i];
        std::size_t run = 1;
        while (i + run < count && lengths[i + run] == length) ++run;
        i += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138))
                out.push_back({18, std::uint8_t(std::min<std::size_t>(run, 138) - 11)});
            if (run >= 3) {
                out.push_back({17, std::uint8_t(run - 3)});
                run = 0;
            }
        } else {
            out.push_back({length, 0});
            --run;
            for (; run >= 3; run -= std::min<std::size_t>(run, 6))
                out.push_back({16, std::uint8_t(std::min<std::size_t>(run, 6) - 3)});
        }
        for (; run > 0; --run) out.push_back({length, 0});
    }
    return out;
}

}  // namespace

std::string deflateRuns(const std::uint8_t* data, std::size_t size, bool last) {
    Frequencies counted;
    walkRuns(data, size, counted);
    counted.symbols[kEndOfBlock] = 1;

    std::array<std::uint8_t, kLiteralLengthSymbols> lengths{};
    codeLengths(counted.symbols.data(), kLiteralLengthSymbols, kMaxCodeBits, lengths.data());
    int literalCount = kLiteralLengthSymbols;
    while (literalCount > 257 && lengths[std::size_t(literalCount - 1)] == 0) --literalCount;
    // The lengths sent: the literal/length code's, then the distance code's. One distance, 1,
    // with a code of one bit (a code of one symbol may leave the other unused).
    std::array<std::uint8_t, kLiteralLengthSymbols + 1> sent{};
    std::copy(lengths.begin(), lengths.begin() + literalCount, sent.begin());
    sent[std::size_t(literalCount)] = 1;
    const std::vector<CodeLengthSymbol> sequence =
        codeLengthSymbols(sent.data(), std::size_t(literalCount) + 1);
    std::array<std::uint32_t, kCodeLengthSymbols> sequenceFrequencies{};
    for (const CodeLengthSymbol& s : sequence) ++sequenceFrequencies[s.symbol];
    std::array<std::uint8_t, kCodeLengthSymbols> sequenceLengths{};
    codeLengths(sequenceFrequencies.data(), kCodeLengthSymbols, kMaxCodeLengthBits,
                sequenceLengths.data());
    int orderCount = kCodeLengthSymbols;
    while (orderCount > 4 && sequenceLengths[kCodeLengthOrder[orderCount - 1]] == 0) --orderCount;

    // The block's size in bits, to choose between it and stored blocks.
    std::uint64_t blockBits = 3 + 5 + 5 + 4 + 3 * std::uint64_t(orderCount);
    for (const CodeLengthSymbol& s : sequence)
        blockBits += sequenceLengths[s.symbol] + std::uint64_t(kCodeLengthExtraBits[s.symbol]);
    for (int s = 0; s < kLiteralLengthSymbols; ++s)
        blockBits += std::uint64_t(counted.symbols[std::size_t(s)]) * lengths[std::size_t(s)];
    blockBits += counted.extraBits + counted.runs;        // the distance code is one bit
    const std::uint64_t endBits = last ? 7 : 3 + 7 + 32;  // padding, or an empty stored block
    const std::uint64_t chunks = std::max<std::uint64_t>(1, (size + kStoredMost - 1) / kStoredMost);
    const std::uint64_t storedBits = 8 * std::uint64_t(size) + 40 * chunks;

    std::string out;
    if (size == 0 || blockBits + endBits >= storedBits) {
        out.resize(size + 5 * chunks + 8);
        BitWriter bits{reinterpret_cast<std::uint8_t*>(out.data())};
        putStored(bits, data, size, last);
        out.resize(std::size_t(bits.out - reinterpret_cast<std::uint8_t*>(out.data())));
        return out;
    }

    std::array<std::uint16_t, kLiteralLengthSymbols> codes{};
    canonicalCodes(lengths.data(), kLiteralLengthSymbols, codes.data());
    std::array<std::uint16_t, kCodeLengthSymbols> sequenceCodes{};
    canonicalCodes(sequenceLengths.data(), kCodeLengthSymbols, sequenceCodes.data());

    out.resize(std::size_t((blockBits + endBits) / 8) + 16);
    BitWriter bits{reinterpret_cast<std::uint8_t*>(out.data())};
    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // type 10: dynamic Huffman codes
    bits.put(std::uint32_t(literalCount - 257), 5);
    bits.put(0, 5);  // one distance code
    bits.put(std::uint32_t(orderCount - 4), 4);
    for (int k = 0; k < orderCount; ++k) bits.put(sequenceLengths[kCodeLengthOrder[k]], 3);
    for (const CodeLengthSymbol& s : sequence) {
        bits.put(sequenceCodes[s.symbol], sequenceLengths[s.symbol]);
        if (kCodeLengthExtraBits[s.symbol]) bits.put(s.extra, kCodeLengthExtraBits[s.symbol]);
    }
    Writer writer{bits, codes.data(), lengths.data(), 0, 1};
    walkRuns(data, size, writer);
    bits.put(codes[kEndOfBlock], lengths[kEndOfBlock]);
    if (!last) {
        bits.put(0, 3);  // an empty stored block ends the piece on a byte boundary
        bits.align();
        const std::uint8_t empty[4] = {0, 0, 0xFF, 0xFF};
        bits.bytes(empty, 4);
    }
    bits.align();
    out.resize(std::size_t(bits.out - reinterpret_cast<std::uint8_t*>(out.data())));
    return out;
}

}  // namespace pelmora

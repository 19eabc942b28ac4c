// Deflate data of literals and runs, read back by zlib's inflate.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/RunDeflate.h"

namespace pelmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw deflate data inflated to its end; none when zlib refuses it or it does not end.
std::optional<Bytes> inflatedRaw(const std::string& data, std::size_t expected) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return std::nullopt;
    Bytes out(expected + 64);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool ended = result == Z_STREAM_END && stream.avail_in == 0;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    if (!ended) return std::nullopt;
    return out;
}

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = std::uint8_t(seed >> 24);
    }
    return out;
}

TEST(RunDeflate, ZlibReadsBackEveryKindOfPiece) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases{{"nothing", {}},
                            {"one byte", {7}},
                            {"zeros, runs past 258", Bytes(1'000'003, 0)},
                            {"noise", randomBytes(300'000, 1)}};
    Bytes pairs;  // runs of one and two, never three
    for (int i = 0; i < 5000; ++i)
        pairs.insert(pairs.end(), std::size_t(1 + i % 2), std::uint8_t(i));
    cases.push_back({"runs too short", pairs});
    Bytes everyLength;  // a run of each length 1 ... 300 after its own byte
    for (std::size_t length = 1; length <= 300; ++length)
        everyLength.insert(everyLength.end(), length + 1, std::uint8_t(length % 2 ? 0x55 : 0xAA));
    cases.push_back({"every run length", everyLength});
    // Frequencies along the Fibonacci numbers: the optimal code is 25 bits deep, deflate's
    // codes at most 15, and no byte repeats the one before it until only one is left.
    Bytes fibonacci;
    {
        std::vector<std::uint64_t> counts{1, 1};
        while (counts.size() < 26)
            counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
        for (std::uint64_t pass = 0; pass < counts.back(); ++pass)
            for (std::size_t k = 0; k < counts.size(); ++k)
                if (counts[k] > pass) fibonacci.push_back(std::uint8_t(k * 9));
    }
    cases.push_back({"Fibonacci frequencies", fibonacci});
    Bytes rows;  // filtered rows as a picture gives them: mostly small values, some runs
    {
        const Bytes noise = randomBytes(200'000, 2);
        for (std::size_t i = 0; i < noise.size(); ++i)
            rows.push_back(i % 1000 < 300 ? 0 : std::uint8_t(noise[i] % 7));
    }
    cases.push_back({"filtered rows", rows});

    for (const Case& c : cases) {
        const std::string whole = deflateRuns(c.bytes.data(), c.bytes.size(), true);
        EXPECT_EQ(inflatedRaw(whole, c.bytes.size()), c.bytes) << c.name;
        // Never much more than the bytes stored as they are.
        EXPECT_LE(whole.size(), c.bytes.size() + 5 * (c.bytes.size() / 65535 + 1)) << c.name;

        // Pieces made apart and joined are one stream.
        std::string joined;
        const std::size_t piece = c.bytes.size() / 3 + 1;
        for (std::size_t at = 0; at < c.bytes.size() || at == 0; at += piece) {
            const std::size_t n = std::min(piece, c.bytes.size() - at);
            joined += deflateRuns(c.bytes.data() + at, n, at + n >= c.bytes.size());
            if (n == 0) break;
        }
        EXPECT_EQ(inflatedRaw(joined, c.bytes.size()), c.bytes) << c.name << " in pieces";
    }
    // Runs and skewed bytes come out small; noise is stored.
    EXPECT_LT(deflateRuns(cases[2].bytes.data(), cases[2].bytes.size(), true).size(), 5000u);
    EXPECT_LT(deflateRuns(rows.data(), rows.size(), true).size(), rows.size() / 2);
}

}  // namespace
}  // namespace pelmora

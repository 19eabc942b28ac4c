#pragma once

// Small pictures and masks for the image kernel tests.

#include <array>
#include <cstdint>
#include <vector>

namespace pelmora::test {

using Rgba = std::array<std::uint8_t, 4>;

// A 4-byte-per-pixel picture whose rows may carry padding, so that row bytes are honoured.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t rowBytes = 0;
    std::vector<std::uint8_t> bytes;

    Picture(std::int32_t w, std::int32_t h, Rgba fill = {0, 0, 0, 255}, std::int64_t padding = 12)
        : width(w), height(h), rowBytes(std::int64_t(w) * 4 + padding) {
        // Padding bytes hold a marker that no kernel may change.
        bytes.assign(std::size_t(rowBytes * h), 0xA5);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) set(x, y, fill);
    }
    std::uint8_t* data() { return bytes.data(); }
    std::uint8_t* at(std::int32_t x, std::int32_t y) { return bytes.data() + y * rowBytes + x * 4; }
    Rgba get(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = bytes.data() + y * rowBytes + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    void set(std::int32_t x, std::int32_t y, Rgba c) {
        std::uint8_t* p = at(x, y);
        for (int i = 0; i < 4; ++i) p[i] = c[i];
    }
    // The same picture with bytes 0 and 2 exchanged: R, G, B, A read as B, G, R, A.
    Picture swappedOrder() const {
        Picture other = *this;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                Rgba c = get(x, y);
                other.set(x, y, {c[2], c[1], c[0], c[3]});
            }
        }
        return other;
    }
};

// One byte per pixel, rows of exactly `width` bytes.
struct Mask {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;

    Mask(std::int32_t w, std::int32_t h, std::uint8_t fill = 0)
        : width(w), height(h), bytes(std::size_t(w) * std::size_t(h), fill) {}
    std::uint8_t* data() { return bytes.data(); }
    std::uint8_t& at(std::int32_t x, std::int32_t y) { return bytes[std::size_t(y) * width + x]; }
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return bytes[std::size_t(y) * width + x];
    }
    void rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint8_t value = 255) {
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) at(x, y) = value;
    }
    std::int64_t count() const {
        std::int64_t n = 0;
        for (std::uint8_t b : bytes) n += b != 0;
        return n;
    }
};

// Deterministic pseudo-random numbers for test pictures.
struct TestRandom {
    std::uint32_t state;
    explicit TestRandom(std::uint32_t seed) : state(seed ? seed : 1) {}
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
};

}  // namespace pelmora::test

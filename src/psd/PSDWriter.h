#pragma once
// Big-endian field writers shared by every Photoshop encoder.

#include <array>
#include <cstdint>
#include <span>

#include "psd/PSDCursor.h"

namespace pelmora::PSDWriter {

// The low 16 bits of the value, high byte first.
constexpr std::array<std::uint8_t, 2> int16Field(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The low 32 bits of the value, high byte first (a negative value gives its two's complement).
constexpr std::array<std::uint8_t, 4> int32Field(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

inline void append(PSDBytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace pelmora::PSDWriter

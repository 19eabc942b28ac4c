#pragma once
// Big-endian reading of Photoshop data: a cursor over bytes held in memory, readers at a
// fixed offset and two scanners that pick a number out of raw descriptor bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "psd/PSDError.h"

namespace pelmora {

using PSDBytes = std::vector<std::uint8_t>;
using PSDByteView = std::span<const std::uint8_t>;

namespace PSDReader {

// Reads move `offset` forward by what they consume; a read that fails throws
// PSDError::truncated and leaves `offset` where it was. Positions count from the first byte
// of `data`. A cursor made from a view does not own the bytes: they must outlive it.
class Cursor {
public:
    explicit Cursor(PSDByteView bytes) : data(bytes) {}
    explicit Cursor(PSDBytes bytes)
        : owned_(std::make_shared<const PSDBytes>(std::move(bytes))), data(*owned_) {}

private:
    std::shared_ptr<const PSDBytes> owned_;  // first: `data` may point into it

public:
    PSDByteView data;
    std::int64_t offset = 0;

    std::uint8_t readUInt8();
    std::uint16_t readUInt16();
    std::uint32_t readUInt32();
    // Two 32-bit reads, high half first; a high half of 2^31 or more throws after both.
    std::int64_t readLength64();
    // A copy of the next `count` bytes.
    PSDBytes readBytes(std::int64_t count);
    // The next `count` bytes in place, without a copy.
    PSDByteView readView(std::int64_t count);
    // The bytes as ASCII text; the empty text when any byte is 0x80 or above.
    std::string readASCII(std::int64_t count);
    void skip(std::int64_t count);
    // `count` when that many bytes remain; does not move.
    std::int64_t require(std::int64_t count) const;
    // Bytes from `offset` to the end; 0 when the offset lies outside the data.
    std::int64_t remaining() const;

private:
    // The position of `count` bytes starting at `offset`, checked.
    std::size_t take(std::int64_t count) const;
};

// Readers at a fixed offset; they answer 0 (or zeros) for bytes that are not there.
std::uint32_t uint32At(PSDByteView buffer, std::int64_t offset);
std::uint16_t uint16At(PSDByteView buffer, std::int64_t offset);
inline std::int16_t int16At(PSDByteView buffer, std::int64_t offset) {
    return static_cast<std::int16_t>(uint16At(buffer, offset));
}
// Three signed 16-bit percentages from `offset`, each / 100.
std::array<double, 3> percentTriple(std::int64_t offset, PSDByteView buffer);
// A channel mixer row (red, green, blue, constant) of output channel `index` (0, 1 or 2).
std::array<double, 4> mixerRow(int index, PSDByteView buffer);

// The double stored after the first `key` + "doub" in the bytes.
std::optional<double> scanDouble(std::string_view key, PSDByteView buffer);
// The first `key` + "long" (as signed 32-bit), else `key` + "doub" when finite.
std::optional<double> scanNumber(std::string_view key, PSDByteView buffer);

// Big-endian bit patterns of 64-bit values.
std::int64_t int64At(PSDByteView buffer, std::int64_t offset);
double doubleAt(PSDByteView buffer, std::int64_t offset);

}  // namespace PSDReader
}  // namespace pelmora

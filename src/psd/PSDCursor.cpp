/*
 * Decodes big-endian numbers, byte runs and text from a buffer in two ways. The Cursor methods
 * read in sequence: take checks the count against what is left, then the method moves offset on,
 * and an overrun throws PSDError::truncated. The free functions leave no position behind; they
 * read at a given offset and yield zero where the bytes run out. The scan functions search the raw
 * bytes for a key and type tag, then read the number after it with those free functions.
 */
#include "psd/PSDCursor.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace pelmora::PSDReader {

// An offset outside the data counts as nothing left, since callers may set offset directly.
std::int64_t Cursor::remaining() const {
    const auto size = static_cast<std::int64_t>(data.size());
    if (offset < 0 || offset > size) return 0;
    return size - offset;
}

// Checks without moving, so a failed read leaves offset where it was.
std::size_t Cursor::take(std::int64_t count) const {
    // Comparing with what remains never adds offset and count, so nothing can overflow.
    if (count < 0 || offset < 0 || count > remaining()) throw PSDError(PSDError::truncated);
    return static_cast<std::size_t>(offset);
}

std::uint8_t Cursor::readUInt8() {
    const std::size_t at = take(1);
    offset += 1;
    return data[at];
}

std::uint16_t Cursor::readUInt16() {
    const std::size_t at = take(2);
    offset += 2;
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

std::uint32_t Cursor::readUInt32() {
    const std::size_t at = take(4);
    offset += 4;
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would
    // overflow.
    return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
           std::uint32_t(data[at + 2]) << 8 | std::uint32_t(data[at + 3]);
}

std::int64_t Cursor::readLength64() {
    // Two statements fix the order of the halves; within one expression it would be unspecified.
    const std::uint32_t high = readUInt32();
    const std::uint32_t low = readUInt32();
    // A set top bit would turn negative in the signed result.
    if (high >= 0x80000000u) throw PSDError(PSDError::truncated);
    return static_cast<std::int64_t>(std::uint64_t(high) << 32 | low);
}

PSDByteView Cursor::readView(std::int64_t count) {
    const std::size_t at = take(count);
    offset += count;
    return data.subspan(at, static_cast<std::size_t>(count));
}

PSDBytes Cursor::readBytes(std::int64_t count) {
    const PSDByteView view = readView(count);
    return PSDBytes(view.begin(), view.end());
}

std::string Cursor::readASCII(std::int64_t count) {
    const PSDByteView view = readView(count);
    for (const std::uint8_t b : view) {
        // The cursor has already passed the bytes, so later reads stay aligned despite the empty
        // result.
        if (b >= 0x80) return {};
    }
    return std::string(view.begin(), view.end());
}

void Cursor::skip(std::int64_t count) {
    take(count);
    offset += count;
}

std::int64_t Cursor::require(std::int64_t count) const {
    take(count);
    return count;
}

std::uint32_t uint32At(PSDByteView buffer, std::int64_t offset) {
    // A stored zero and a range failure look alike to the caller.
    if (offset < 0 || static_cast<std::uint64_t>(offset) + 4 > buffer.size()) return 0;
    const auto at = static_cast<std::size_t>(offset);
    return std::uint32_t(buffer[at]) << 24 | std::uint32_t(buffer[at + 1]) << 16 |
           std::uint32_t(buffer[at + 2]) << 8 | std::uint32_t(buffer[at + 3]);
}

std::uint16_t uint16At(PSDByteView buffer, std::int64_t offset) {
    if (offset < 0 || static_cast<std::uint64_t>(offset) + 2 > buffer.size()) return 0;
    const auto at = static_cast<std::size_t>(offset);
    return static_cast<std::uint16_t>(buffer[at] << 8 | buffer[at + 1]);
}

// The halves are checked separately: with only four bytes left, the high half survives and the low
// one is zero.
std::int64_t int64At(PSDByteView buffer, std::int64_t offset) {
    const std::uint64_t high = uint32At(buffer, offset);
    const std::uint64_t low = uint32At(buffer, offset + 4);
    return static_cast<std::int64_t>(high << 32 | low);
}

double doubleAt(PSDByteView buffer, std::int64_t offset) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(int64At(buffer, offset)));
}

std::array<double, 3> percentTriple(std::int64_t offset, PSDByteView buffer) {
    return {int16At(buffer, offset) / 100.0, int16At(buffer, offset + 2) / 100.0,
            int16At(buffer, offset + 4) / 100.0};
}

std::array<double, 4> mixerRow(int index, PSDByteView buffer) {
    // Rows are 10 bytes apart after 4 leading bytes: row 1 reads at 14, 16, 18 and 22, passing
    // over 20.
    const std::int64_t base = std::int64_t(index) * 10;
    return {int16At(buffer, base + 4) / 100.0, int16At(buffer, base + 6) / 100.0,
            int16At(buffer, base + 8) / 100.0, int16At(buffer, base + 12) / 100.0};
}

namespace {

// The position just after the first `key` immediately followed by `type`.
std::optional<std::size_t> findTagged(std::string_view key, std::string_view type,
                                      PSDByteView buffer) {
    const std::string needle = std::string(key) + std::string(type);
    const std::string_view haystack(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    // Only the first match counts, wherever it lies in the bytes.
    const std::size_t at = haystack.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    return at + needle.size();
}

}  // namespace

std::optional<double> scanDouble(std::string_view key, PSDByteView buffer) {
    const auto at = findTagged(key, "doub", buffer);
    if (!at || buffer.size() - *at < 8) return std::nullopt;
    return doubleAt(buffer, static_cast<std::int64_t>(*at));
}

std::optional<double> scanNumber(std::string_view key, PSDByteView buffer) {
    // An integer wins even when a double with the same key comes earlier; one cut short falls
    // through to the double.
    if (const auto at = findTagged(key, "long", buffer); at && buffer.size() - *at >= 4) {
        return static_cast<double>(
            static_cast<std::int32_t>(uint32At(buffer, static_cast<std::int64_t>(*at))));
    }
    const std::optional<double> value = scanDouble(key, buffer);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace pelmora::PSDReader

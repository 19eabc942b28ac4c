#pragma once
// A UUID, written as its upper-case hyphenated text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A new random (version 4) identifier from the system's random source.
    static Uuid random();
    // Hyphenated text in either letter case; none for anything else.
    static std::optional<Uuid> parse(std::string_view text);
    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    std::string toString() const;

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;
};

void to_json(Json& j, const Uuid& v);
void from_json(const Json& j, Uuid& v);
inline void hashInto(Hasher& h, const Uuid& v) {
    std::uint64_t hi = 0, lo = 0;
    for (int i = 0; i < 8; ++i) hi = (hi << 8) | v.bytes[i];
    for (int i = 8; i < 16; ++i) lo = (lo << 8) | v.bytes[i];
    h.combine(hi);
    h.combine(lo);
}

}  // namespace pelmora

template <>
struct std::hash<pelmora::Uuid> {
    std::size_t operator()(const pelmora::Uuid& u) const noexcept {
        return static_cast<std::size_t>(pelmora::hashValue(u));
    }
};

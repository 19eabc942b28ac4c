/*
 * Folds a value into one 64-bit number by feeding its parts to a running state. hashValue starts a
 * Hasher, and hashMember picks at compile time how each part is fed, recursing into containers.
 * Types it does not know go to their own hashInto, which can call hashMember for their members.
 * The result depends on the order of the parts.
 */
#pragma once
// Hashing consistent with the document's member-by-member equality: -0 and 0 hash alike.
// Hash values live only in memory (caches, sets); they are never stored.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace pelmora {

class Hasher {
public:
    void combine(std::uint64_t x) {
        // splitmix64 finaliser on the running state and the new word.
        std::uint64_t z = state_ ^ (x + 0x9E3779B97F4A7C15ull + (state_ << 6) + (state_ >> 2));
        // Unsigned products wrap, and each shift-xor and odd multiplier is reversible, so these
        // steps lose none of z's bits.
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        state_ = z ^ (z >> 31);
    }
    void combine(std::int64_t x) { combine(static_cast<std::uint64_t>(x)); }
    void combine(bool x) { combine(static_cast<std::uint64_t>(x ? 1 : 0)); }
    void combine(double x) {
        // The comparison also holds for -0, whose sign bit would otherwise give equal values
        // different hashes.
        if (x == 0) x = 0;  // -0 equals 0
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        combine(bits);
    }
    void combine(std::string_view s) {
        // std::hash differs between standard libraries, so hashes of strings do too.
        combine(static_cast<std::uint64_t>(std::hash<std::string_view>{}(s)));
        combine(static_cast<std::uint64_t>(s.size()));
    }
    std::uint64_t finalize() const { return state_; }

private:
    std::uint64_t state_ = 0x84222325CBF29CE4ull;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptionalValue : std::false_type {};
template <class T>
struct IsOptionalValue<std::optional<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

// Hashes one member; records provide hashInto(Hasher&, const T&) found by ADL.
template <class T>
void hashMember(Hasher& h, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        h.combine(v);
    } else if constexpr (std::is_enum_v<T>) {
        h.combine(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_integral_v<T>) {
        h.combine(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        h.combine(static_cast<double>(v));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        h.combine(std::string_view(v));
    } else if constexpr (IsStdArray<T>::value) {
        // No length is fed, since it is part of the type.
        for (const auto& e : v) hashMember(h, e);
    } else if constexpr (IsVector<T>::value) {
        // The length marks where a vector ends: neighbours {1}, {2, 3} feed 1, 1, 2, 2, 3, but {1,
        // 2}, {3} feed 2, 1, 2, 1, 3.
        h.combine(static_cast<std::uint64_t>(v.size()));
        for (const auto& e : v) hashMember(h, e);
    } else if constexpr (IsOptionalValue<T>::value) {
        // Keeps an absent value, fed as 0, apart from a present zero, fed as 1 and then 0.
        h.combine(v.has_value());
        if (v) hashMember(h, *v);
    } else if constexpr (IsVariant<T>::value) {
        // Keeps alternatives with the same contents apart, such as a linear and a radial fill
        // without stops.
        h.combine(static_cast<std::uint64_t>(v.index()));
        std::visit([&h](const auto& c) { hashMember(h, c); }, v);
    } else {
        // Looked up when the template is instantiated, so a type may declare its hashInto after
        // this header; without one, it does not compile.
        hashInto(h, v);
    }
}

template <class T>
std::uint64_t hashValue(const T& v) {
    Hasher h;
    hashMember(h, v);
    return h.finalize();
}

// For std::unordered_map / set keys.
struct ValueHash {
    template <class T>
    std::size_t operator()(const T& v) const {
        // Where std::size_t has 32 bits, the low half of the hash is kept.
        return static_cast<std::size_t>(hashValue(v));
    }
};

}  // namespace pelmora

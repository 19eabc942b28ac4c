/*
 * Makes, reads and writes 16-byte identifiers. The JSON functions go through the same text form as
 * parse and toString, so what is written can be read back, and lower-case input comes out in upper
 * case. Bad text is an empty optional from parse but an exception from from_json.
 */
#include "model/Uuid.h"

#include "model/Json.h"

#include <sys/random.h>

#include <cerrno>
#include <random>
#include <stdexcept>

namespace pelmora {

Uuid Uuid::random() {
    Uuid u;
    std::size_t filled = 0;
    while (filled < u.bytes.size()) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from the bytes already filled.
        ssize_t n = getrandom(u.bytes.data() + filled, u.bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("The system's random source is unavailable.");
        }
        filled += static_cast<std::size_t>(n);
    }
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);  // version 4
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return u;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid u;
    std::size_t byte = 0;
    // The stretches between hyphens have even lengths (8, 4, 4, 4, 12), so a digit pair never
    // straddles a hyphen and exactly 16 bytes are stored.
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

std::string Uuid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Hyphens stand before bytes 4, 6, 8 and 10, which are text positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

void to_json(Json& j, const Uuid& v) {
    j = v.toString();
}

void from_json(const Json& j, Uuid& v) {
    if (!j.is_string()) json::throwTypeMismatch("String", j);
    auto u = Uuid::parse(j.get_ref<const std::string&>());
    if (!u) throw JsonDecodeError("Attempted to decode UUID from invalid UUID string.");
    v = *u;
}

}  // namespace pelmora

#include "platform/net/Base64.h"

#include <array>
#include <cstdint>

#include <openssl/evp.h>

namespace pelmora {
namespace {

// Any byte outside the alphabet sets this bit in its table entry; the bit survives the OR of a
// quad's four entries, so one test per quad checks it.
constexpr std::uint32_t kBase64Invalid = 0x8000'0000u;

constexpr int base64Value(unsigned c) {
    if (c >= 'A' && c <= 'Z') return int(c - 'A');
    if (c >= 'a' && c <= 'z') return int(c - 'a' + 26);
    if (c >= '0' && c <= '9') return int(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// One table per place in the quad, each value already shifted to its place in the 24 bits.
using Base64Table = std::array<std::uint32_t, 256>;
constexpr std::array<Base64Table, 4> makeBase64Tables() {
    std::array<Base64Table, 4> tables{};
    for (unsigned c = 0; c < 256; ++c) {
        const int v = base64Value(c);
        for (int place = 0; place < 4; ++place)
            tables[place][c] = v < 0 ? kBase64Invalid : std::uint32_t(v) << (18 - 6 * place);
    }
    return tables;
}
constexpr std::array<Base64Table, 4> kBase64Tables = makeBase64Tables();

inline std::uint32_t decodeQuad(const unsigned char* in) {
    return kBase64Tables[0][in[0]] | kBase64Tables[1][in[1]] | kBase64Tables[2][in[2]] |
           kBase64Tables[3][in[3]];
}

}  // namespace

// One pass: each quad is checked and decoded straight into the final buffer.
std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t quads = text.size() / 4;
    std::size_t padding = 0;
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out(quads * 3 - padding, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::uint32_t bad = 0;
    for (std::size_t q = 0; q + 1 < quads; ++q, in += 4, o += 3) {
        const std::uint32_t v = decodeQuad(in);
        bad |= v;
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
    }
    // The last quad: padding stands for zero bits, and only at the end.
    unsigned char last[4] = {in[0], in[1], in[2], in[3]};
    for (std::size_t i = 4 - padding; i < 4; ++i) last[i] = 'A';
    const std::uint32_t v = decodeQuad(last);
    bad |= v;
    if (bad & kBase64Invalid) return std::nullopt;
    const unsigned char tail[3] = {static_cast<unsigned char>(v >> 16),
                                   static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    for (std::size_t i = 0; i < 3 - padding; ++i) o[i] = tail[i];
    return out;
}

std::string encodeBase64(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace pelmora

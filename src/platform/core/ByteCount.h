#pragma once
// Byte counts as file sizes are shown to people: powers of 1000, "Zero KB" for nothing,
// "1 byte", "N bytes" below a thousand, then KB without decimals, MB with one and GB and above
// with two (trailing zeros dropped). Never through the user's locale: "1.5 MB" everywhere.

#include <cstdint>
#include <string>

namespace pelmora {

std::string formatFileByteCount(std::int64_t bytes);

}  // namespace pelmora

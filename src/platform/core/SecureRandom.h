#pragma once
// Numbers from the system's secure random generator.

#include <cstdint>

namespace pelmora {

// 32 random bits from the kernel's generator (getrandom). Waits for the generator to be seeded
// at boot; never falls back to a predictable source: throws std::runtime_error when the
// generator is missing.
std::uint32_t secureRandom32();

}  // namespace pelmora

#pragma once
// A music track with a clear beat and no rights attached, for the scenes that show the sound
// features: a plucked pentatonic melody on every quarter second over a decaying bass note on
// every fourth beat, as the bytes of a 16-bit mono 44.1 kHz WAV file.

#include <cstdint>
#include <string>

namespace pelmora {

namespace Seed {

// Throws std::invalid_argument for a length that is negative, not finite, or whose file
// would not fit the format's 32-bit sizes.
std::string makeToneWAV(double seconds);

void writeLE32(std::string& bytes, std::uint32_t value);
void writeLE16(std::string& bytes, std::uint16_t value);

}  // namespace Seed

}  // namespace pelmora

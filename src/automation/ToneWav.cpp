/*
 * Mixes a melody and a bass into a float buffer, then writes a WAV header and the samples as
 * 16-bit values. makeToneWAV checks the length before any cast, adds overlapping notes in place
 * and leaves limiting to toSample. The writeLE functions give the bytes their little-endian order
 * on any host.
 */
#include "automation/ToneWav.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace pelmora {

namespace Seed {

namespace {

constexpr int kRate = 44100;
constexpr double kNotes[7] = {220, 261.63, 293.66, 329.63, 392, 440, 523.25};

// Clamps to ±32000, just inside the 16-bit range. NaN is caught first because converting it to an
// integer is undefined.
std::int16_t toSample(float g) {
    if (std::isnan(g) || g >= 1) return 32000;
    return static_cast<std::int16_t>(std::max(g, -1.0f) * 32000.0f);
}

}  // namespace

void writeLE32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void writeLE16(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

std::string makeToneWAV(double seconds) {
    // Keeps dataSize + 36 within 32 bits, so the sizes written below cannot wrap.
    if (!std::isfinite(seconds) || seconds < 0 ||
        std::floor(seconds * kRate) * 2 + 36 > static_cast<double>(UINT32_MAX))
        throw std::invalid_argument("a tone needs a length from 0 to about 13.5 hours");
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> signal(n, 0.0f);
    const auto beats = static_cast<std::size_t>(seconds * 4);
    const double twoPi = 2 * std::numbers::pi;
    for (std::size_t i = 0; i < beats; ++i) {
        const auto first = static_cast<std::size_t>(static_cast<double>(i) * kRate * 0.25);
        // Beats 0 to 3 pick indices 0, 5, 3 and 2: 220, 440, 329.63 and 293.66 Hz.
        const double f = kNotes[(5 * i + i / 3) % 7];
        // A note rings for 0.6 s while the next starts after 0.25 s, hence the adding.
        for (std::size_t j = 0; j < 26460 && first + j < n; ++j) {
            const double t = static_cast<double>(j) / kRate;
            signal[first + j] += static_cast<float>(
                0.16 * std::exp(-5 * t) *
                (std::sin(twoPi * f * t) + 0.4 * std::sin(2 * twoPi * f * t) +
                 0.2 * std::sin(3 * twoPi * f * t)));
        }
        if (i % 4 != 0) continue;
        // i is a multiple of 4 here, so this bit alternates: beat 0 gives 55 Hz, beat 4 gives
        // 82.5, beat 8 gives 55.
        const double bass = (i & 4) == 0 ? 55 : 82.5;
        for (std::size_t j = 0; j < 44100 && first + j < n; ++j) {
            const double t = static_cast<double>(j) / kRate;
            signal[first + j] +=
                static_cast<float>(0.2 * std::exp(-2.5 * t) * std::sin(twoPi * bass * t));
        }
    }
    std::string bytes;
    bytes.reserve(44 + 2 * n);
    const auto dataSize = static_cast<std::uint32_t>(2 * n);
    bytes += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36.
    writeLE32(bytes, dataSize + 36);
    bytes += "WAVEfmt ";
    writeLE32(bytes, 16);
    writeLE16(bytes, 1);
    writeLE16(bytes, 1);
    writeLE32(bytes, kRate);
    writeLE32(bytes, kRate * 2);
    writeLE16(bytes, 2);
    writeLE16(bytes, 16);
    bytes += "data";
    writeLE32(bytes, dataSize);
    for (float g : signal) writeLE16(bytes, static_cast<std::uint16_t>(toSample(g)));
    return bytes;
}

}  // namespace Seed

}  // namespace pelmora

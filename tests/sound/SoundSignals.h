#pragma once
// Sounds made by the sound tests: sines, music-like notes, speech spoken by eSpeak NG, and
// 48 kHz stereo float files written through the media layer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media/AudioFile.h"
#include "platform/media/AudioReader.h"

namespace pelmora::testing {

constexpr int kRate = 48000;

// Interleaved stereo: `seconds` of a sine at `dbfs` peak level, both channels alike.
inline void appendSine(std::vector<float>& out, double seconds, double frequency, double dbfs) {
    const double amplitude = std::pow(10.0, dbfs / 20);
    const auto frames = std::size_t(std::llround(seconds * kRate));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v =
            float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / kRate));
        out.push_back(v);
        out.push_back(v);
    }
}

inline void appendSilence(std::vector<float>& out, double seconds) {
    out.insert(out.end(), std::size_t(std::llround(seconds * kRate)) * 2, 0.0f);
}

// Steady harmonic notes, a new one every half second, at an even level: music, not speech.
inline void appendNotes(std::vector<float>& out, double seconds) {
    const double melody[] = {262, 330, 392, 523, 440, 349, 294, 392};
    const auto frames = std::size_t(std::llround(seconds * kRate));
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double f = melody[(i / (kRate / 2)) % 8];
        phase += 2 * std::numbers::pi * f / kRate;
        double v = 0;
        for (int k = 1; k <= 5; ++k) v += std::sin(k * phase) / k;
        out.push_back(float(0.12 * v));
        out.push_back(float(0.12 * v));
    }
}

// Interleaved stereo 48 kHz samples of any sound file.
inline std::vector<float> readStereo(const std::filesystem::path& file) {
    const auto reader = AudioReader::open(file, {kRate, 2, std::nullopt});
    std::vector<float> all, buffer(4096 * 2);
    while (const std::size_t frames = reader->read(buffer.data(), 4096))
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(frames * 2));
    return all;
}

// `text` spoken by eSpeak NG, as interleaved 48 kHz stereo.
inline std::vector<float> speak(const std::filesystem::path& folder, const std::string& text) {
    const std::filesystem::path file = folder / "spoken.wav";
    const std::string command = "timeout 60 espeak-ng -w '" + file.string() + "' '" + text + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "espeak-ng failed";
        return {};
    }
    return readStereo(file);
}

inline void writeStereo(const std::filesystem::path& file, const std::vector<float>& samples) {
    const auto writer = AudioFileWriter::create(file, {kRate, 2, AudioSampleFormat::float32});
    writer->write(samples.data(), samples.size() / 2);
    writer->finish();
}

}  // namespace pelmora::testing

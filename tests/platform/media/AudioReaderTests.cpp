/*
 * Reads sound through AudioReader and checks that the right samples arrive in the asked-for form.
 * Ramp files written by AudioFileWriter give exact answers, since a sample's value reveals its
 * position. The AAC fixtures are compressed, so there the tests check counts within a tolerance
 * and the energy of the signal. readAll drains a reader for the tests that need the samples. The
 * last test checks which MediaError kind each bad file or range produces.
 */
#include "platform/media/AudioReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/media/AudioFile.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::MediaFixtures;
using testing::ScratchFolder;

// Reads up to 1000 frames at a time until a read returns 0. The result is interleaved, so a stereo
// stretch of 24000 frames gives 48000 floats.
std::vector<float> readAll(AudioReader& reader) {
    std::vector<float> all;
    std::vector<float> chunk(1000 * static_cast<std::size_t>(reader.channels()));
    while (const std::size_t got = reader.read(chunk.data(), 1000)) {
        // The count is in frames, so it is multiplied by the channels. Only that part of the chunk
        // is copied, because a short last read leaves older samples behind it.
        all.insert(all.end(), chunk.begin(),
                   chunk.begin() + static_cast<std::ptrdiff_t>(got * reader.channels()));
    }
    return all;
}

// 2 s at 8 kHz whose sample i holds i / 16000, so every value tells where it came from.
fs::path writeRamp(const ScratchFolder& folder, const std::string& name, AudioSampleFormat format) {
    const fs::path file = folder / name;
    auto writer = AudioFileWriter::create(file, {8000, 1, format});
    std::vector<float> ramp(16000);
    // The largest value is 15999 / 16000, just below 1, so the ramp also fits 16-bit samples
    // without clipping.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 16000.0f;
    // The uneven split of 7000 and 9000 frames shows that a second write continues where the first
    // ended.
    writer->write(ramp.data(), 7000);  // in two writes
    writer->write(ramp.data() + 7000, 9000);
    writer->finish();
    return file;
}

TEST(AudioReader, RangeIsCutToTheSampleInCafAndWav) {
    ScratchFolder folder;
    for (const char* name : {"ramp.caf", "ramp.wav"}) {
        SCOPED_TRACE(name);
        const fs::path file = writeRamp(folder, name, AudioSampleFormat::float32);
        // A rate and channel count of 0 keep those of the file, as the next two checks show.
        auto reader = AudioReader::open(file, {0, 0, AudioTimeRange{0.5, 1.25}});
        EXPECT_EQ(reader->sampleRate(), 8000);
        EXPECT_EQ(reader->channels(), 1);
        const std::vector<float> samples = readAll(*reader);
        // The range covers samples 0.5 * 8000 = 4000 up to, but not including, 1.25 * 8000 =
        // 10000. That makes 6000 samples, the last being number 9999.
        ASSERT_EQ(samples.size(), 6000u);
        EXPECT_FLOAT_EQ(samples.front(), 4000.0f / 16000.0f);
        EXPECT_FLOAT_EQ(samples.back(), 9999.0f / 16000.0f);
        // The whole file comes back as written, and a range past the end just ends with it.
        EXPECT_EQ(readAll(*AudioReader::open(file, {})).size(), 16000u);
        // From 1.5 s, sample 12000, only 4000 of the 16000 samples remain, though the range asks
        // for more. The temporary reader lives until the whole expression ends, so readAll can use
        // it by reference.
        EXPECT_EQ(readAll(*AudioReader::open(file, {0, 0, AudioTimeRange{1.5, 9}})).size(), 4000u);
    }
}

TEST(AudioReader, SixteenBitFilesRoundTrip) {
    ScratchFolder folder;
    const fs::path file = writeRamp(folder, "ramp16.caf", AudioSampleFormat::int16);
    const std::vector<float> samples = readAll(*AudioReader::open(file, {}));
    ASSERT_EQ(samples.size(), 16000u);
    for (std::size_t i : {0u, 1234u, 15999u}) {
        // Rounding to 16 bits moves a value by at most about one step, hence the tolerance of 1 /
        // 32767.
        EXPECT_NEAR(samples[i], static_cast<float>(i) / 16000.0f, 1.0 / 32767);
    }
}

TEST(AudioReader, AacRangeResampledToSixteenKilohertzMono) {
    // "landscape.mp4" holds 1 s of 440 Hz at 44.1 kHz in AAC.
    auto reader = AudioReader::open(MediaFixtures::get("landscape.mp4"),
                                    {16000, 1, AudioTimeRange{0.25, 0.75}});
    EXPECT_EQ(reader->sourceSampleRate(), 44100);
    const std::vector<float> samples = readAll(*reader);
    // Half a second at 16 kHz is 8000 samples. Resampling and the AAC block borders allow no exact
    // count, so 16 samples either way are accepted.
    EXPECT_NEAR(static_cast<double>(samples.size()), 8000.0, 16.0);  // within 1 ms
    double energy = 0;
    for (float s : samples) energy += s * s;
    // A sine of amplitude 1/8 has a mean square of 1/128, about 0.0078. The limit lies below that
    // to leave room for coding loss, while silence would give 0.
    EXPECT_GT(energy / samples.size(), 0.005);  // the tone (amplitude 1/8), not silence

    // Stereo output of the same stretch.
    auto stereo = AudioReader::open(MediaFixtures::get("landscape.mp4"),
                                    {48000, 2, AudioTimeRange{0.25, 0.75}});
    // readAll counts floats, so both the 24000 frames and the tolerance of 48 frames, 1 ms, are
    // doubled for stereo.
    EXPECT_NEAR(static_cast<double>(readAll(*stereo).size()), 2 * 24000.0, 2 * 48.0);
}

TEST(AudioReader, SoundOfAFileWithCoverArt) {
    // The picture in the file must not be taken for the sound or change its length: one second at
    // 16 kHz gives about 16000 samples.
    auto reader = AudioReader::open(MediaFixtures::get("cover.m4a"), {16000, 1, std::nullopt});
    EXPECT_NEAR(static_cast<double>(readAll(*reader).size()), 16000.0, 16.0);
}

TEST(AudioReader, FailuresNameTheirKind) {
    ScratchFolder folder;
    // NaN makes every ordering comparison false, so a check for end before start alone would let
    // it through. Infinity passes such a check too, which is why both have a case beside the
    // reversed range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        fs::path file;
        std::optional<AudioTimeRange> range;
        MediaError::Kind kind;
    };
    const std::vector<Case> cases = {
        {MediaFixtures::get("rate-30.mp4"), std::nullopt, MediaError::Kind::noAudio},
        {folder.write("noise.bin", std::string(4096, '\x5a')), std::nullopt,
         MediaError::Kind::open},
        {folder / "missing.wav", std::nullopt, MediaError::Kind::open},
        {MediaFixtures::get("tone.wav"), AudioTimeRange{nan, 1}, MediaError::Kind::range},
        {MediaFixtures::get("tone.wav"), AudioTimeRange{0, inf}, MediaError::Kind::range},
        {MediaFixtures::get("tone.wav"), AudioTimeRange{0.6, 0.2}, MediaError::Kind::range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        // Catching by hand gives access to the error's kind, which EXPECT_THROW does not. A call
        // that returns normally is reported by ADD_FAILURE, and an exception of another type
        // leaves the test and fails it.
        try {
            AudioReader::open(c.file, {16000, 1, c.range});
            ADD_FAILURE() << "opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_STRNE(error.what(), "");
        }
    }
}

}  // namespace
}  // namespace pelmora

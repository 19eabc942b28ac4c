/*
 * Writes short sound files and has libavformat read them back, so the writer is judged by an
 * independent reader and not by its own counterpart. Half a second of silence goes through
 * AudioFileWriter as CAF and WAV, and a stretch of a movie's sound goes through exportAudioToM4A.
 * Both results pass through readWithLibavformat, which reduces a file to the few values the tests
 * compare. The failure cases also check that no output file remains.
 */
#include "platform/media/AudioFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/media/AudioExport.h"
#include "platform/media/FFmpeg.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::MediaFixtures;
using testing::ScratchFolder;

// What libavformat itself makes of a file we wrote.
struct Peer {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int rate = 0;
    int channels = 0;
    // Stays 0 when the container gives no duration, which then fails the comparison with the
    // expected length.
    double seconds = 0;
    std::string format;
};

// Returns a value, so the ASSERT macros, which return nothing, cannot be used here. Each failed
// EXPECT is therefore followed by a plain return of an empty Peer, which keeps the null pointer
// from being used.
Peer readWithLibavformat(const fs::path& file) {
    std::string error;
    av::InputContext input = av::openInput(file, &error);
    EXPECT_TRUE(input) << error;
    if (!input) return {};
    const AVStream* stream = av::firstStream(*input, AVMEDIA_TYPE_AUDIO);
    EXPECT_TRUE(stream);
    if (!stream) return {};
    // The values follow the order of Peer's fields; the 0 holds the place of seconds until the
    // duration is known.
    Peer peer{stream->codecpar->codec_id, stream->codecpar->sample_rate,
              stream->codecpar->ch_layout.nb_channels, 0, input->iformat->name};
    if (input->duration != AV_NOPTS_VALUE) {
        // AV_TIME_BASE is one million, so a duration of 500000 becomes 0.5 s.
        peer.seconds = static_cast<double>(input->duration) / AV_TIME_BASE;
    }
    return peer;
}

TEST(AudioFile, LibavformatReadsOurFilesAsWritten) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        AudioFileSettings settings;
        AVCodecID codec;
        const char* format;
    };
    const std::vector<Case> cases = {
        {"mono.caf", {16000, 1, AudioSampleFormat::float32}, AV_CODEC_ID_PCM_F32LE, "caf"},
        {"voice.caf", {24000, 1, AudioSampleFormat::int16}, AV_CODEC_ID_PCM_S16LE, "caf"},
        {"stereo.wav", {48000, 2, AudioSampleFormat::float32}, AV_CODEC_ID_PCM_F32LE, "wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / c.name;
        auto writer = AudioFileWriter::create(file, c.settings);
        // Half a second of interleaved samples: 48000 * 2 / 2 gives 48000 floats for the stereo
        // case, which are 24000 frames.
        std::vector<float> silence(
            static_cast<std::size_t>(c.settings.sampleRate * c.settings.channels) / 2);
        // The writer counts frames, not floats, hence the division by the channel count.
        writer->write(silence.data(), silence.size() / c.settings.channels);
        // The file is finished before it is opened again, so that the reader sees the complete
        // file.
        writer->finish();
        const Peer peer = readWithLibavformat(file);
        EXPECT_EQ(peer.codec, c.codec);
        EXPECT_EQ(peer.rate, c.settings.sampleRate);
        EXPECT_EQ(peer.channels, c.settings.channels);
        EXPECT_EQ(peer.format, c.format);
        EXPECT_NEAR(peer.seconds, 0.5, 0.001);
    }
}

TEST(AudioFile, CreateFailsCleanly) {
    ScratchFolder folder;
    EXPECT_THROW(AudioFileWriter::create(folder / "no-folder" / "a.caf", {}), MediaError);
    // A sample rate of 0 is refused, and the check below shows that the refused call left no file
    // at that path.
    EXPECT_THROW(AudioFileWriter::create(folder / "a.caf", {0, 1}), MediaError);
    EXPECT_FALSE(fs::exists(folder / "a.caf"));
}

TEST(AudioExport, M4aOfARangeIsAacLastingTheRange) {
    ScratchFolder folder;
    const fs::path out = folder / "part.m4a";
    exportAudioToM4A(MediaFixtures::get("landscape.mp4"), AudioTimeRange{0.2, 0.7}, out);
    const Peer peer = readWithLibavformat(out);
    EXPECT_EQ(peer.codec, AV_CODEC_ID_AAC);
    // One libavformat demuxer serves this whole family and reports all its names as a single
    // string.
    EXPECT_EQ(peer.format, std::string("mov,mp4,m4a,3gp,3g2,mj2"));
    EXPECT_EQ(peer.rate, 44100);
    // AAC is coded in blocks of 1024 samples, about 23 ms at 44.1 kHz, so the length can miss the
    // range by about one block.
    EXPECT_NEAR(peer.seconds, 0.5, 0.03);
    // Decoded again, it holds the tone over the whole stretch.
    auto reader = AudioReader::open(out, {});
    // Room for 44100 stereo frames, twice what the range needs. Half a second is 22050 frames, and
    // the margin of 1100 is again about one AAC block.
    std::vector<float> samples(44100 * 2);
    EXPECT_NEAR(static_cast<double>(reader->read(samples.data(), 44100)), 22050.0, 1100.0);

    // Without sound there is nothing to export, and nothing is left behind.
    const fs::path none = folder / "none.m4a";
    EXPECT_THROW(exportAudioToM4A(MediaFixtures::get("rate-30.mp4"), std::nullopt, none),
                 MediaError);
    EXPECT_FALSE(fs::exists(none));
}

}  // namespace
}  // namespace pelmora

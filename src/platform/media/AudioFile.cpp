/*
 * Writes interleaved float samples as PCM into a CAF or WAV file through a libavformat muxer.
 * create() sets up the one stream and writes the header, write() turns each block into the file's
 * encoding and sends it as one packet, and finish() writes the trailer and closes the file. The
 * calls share a State, whose running frame count supplies the packet timestamps and whose
 * `finished` flag ends writing for good.
 */
#include "platform/media/AudioFile.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace pelmora {

namespace {

using av::OutputContext;

// The "file:" prefix keeps FFmpeg from reading a name with a colon in it as a protocol. When no
// absolute path can be made, the path is used as given.
std::string fileUrl(const std::filesystem::path& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return "file:" + (absolute.empty() ? path : absolute).string();
}

}  // namespace

struct AudioFileWriter::State {
    AudioFileSettings settings;
    OutputContext output;
    std::vector<std::uint8_t> bytes;  // one write's samples in the file's encoding
    std::int64_t written = 0;         // frames so far
    bool finished = false;

    // Output is buffered, so a disk error can show up in the I/O context while the muxer call
    // itself reports success; both are looked at.
    void check(int code) const {
        if (code < 0) throw MediaError(MediaError::Kind::write, av::errorText(code));
        if (output->pb && output->pb->error < 0) {
            throw MediaError(MediaError::Kind::write, av::errorText(output->pb->error));
        }
    }
};

AudioFileWriter::AudioFileWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

AudioFileWriter::~AudioFileWriter() {
    // A destructor must not throw, so the error ends here. After an explicit finish() that failed,
    // `finished` is already set and no second trailer is tried.
    if (!state_->finished) {
        try {
            finish();
        } catch (const MediaError&) {
        }
    }
}

std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const std::filesystem::path& file,
                                                         const AudioFileSettings& settings) {
    if (settings.sampleRate <= 0 || settings.sampleRate > 768000 || settings.channels <= 0 ||
        settings.channels > 64) {
        throw MediaError(MediaError::Kind::format, "unsupported sample format");
    }
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension was lowered first, so "a.WAV" is WAV too; a name without an extension becomes
    // CAF.
    const bool wav = extension == ".wav";
    auto state = std::make_unique<State>();
    state->settings = settings;

    AVFormatContext* raw = nullptr;
    const int made = avformat_alloc_output_context2(&raw, nullptr, wav ? "wav" : "caf", nullptr);
    if (made < 0 || !raw) throw MediaError(MediaError::Kind::format, av::errorText(made));
    state->output.reset(raw);

    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream) throw MediaError(MediaError::Kind::format, av::errorText(AVERROR(ENOMEM)));
    const bool isFloat = settings.format == AudioSampleFormat::float32;
    const int bytesPerSample = isFloat ? 4 : 2;
    AVCodecParameters& parameters = *stream->codecpar;
    parameters.codec_type = AVMEDIA_TYPE_AUDIO;
    parameters.codec_id = isFloat ? AV_CODEC_ID_PCM_F32LE : AV_CODEC_ID_PCM_S16LE;
    parameters.sample_rate = settings.sampleRate;
    av_channel_layout_default(&parameters.ch_layout, settings.channels);
    parameters.bits_per_coded_sample = bytesPerSample * 8;
    // One frame over all channels, in bytes. Stereo 16-bit at 48000 Hz gives 2 × 2 = 4, and a bit
    // rate of 48000 × 4 × 8 = 1536000.
    parameters.block_align = bytesPerSample * settings.channels;
    parameters.bit_rate =
        static_cast<std::int64_t>(settings.sampleRate) * parameters.block_align * 8;
    // One tick is one frame, which lets write() use its frame count as the timestamp.
    stream->time_base = AVRational{1, settings.sampleRate};

    std::error_code ignored;
    // From here on an earlier file of this name is given up, even if opening the new one fails.
    std::filesystem::remove(file, ignored);
    const std::string url = fileUrl(file);
    int code = avio_open(&raw->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) throw MediaError(MediaError::Kind::write, av::errorText(code));
    code = avformat_write_header(raw, nullptr);
    if (code < 0) {
        state->output.reset();
        std::filesystem::remove(file, ignored);
        throw MediaError(MediaError::Kind::write, av::errorText(code));
    }
    // The writer is made only once the header is out, because its destructor calls finish() and a
    // trailer needs a header before it. Failures above destroy just the State.
    return std::unique_ptr<AudioFileWriter>(new AudioFileWriter(std::move(state)));
}

const AudioFileSettings& AudioFileWriter::settings() const {
    return state_->settings;
}

void AudioFileWriter::write(const float* interleaved, std::size_t frames) {
    State& s = *state_;
    if (s.finished) throw MediaError(MediaError::Kind::write, "the file is already closed");
    if (frames == 0) return;
    const std::size_t values = frames * static_cast<std::size_t>(s.settings.channels);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (s.settings.format == AudioSampleFormat::float32) {
        size = values * 4;
        // On a little-endian machine the caller's floats already have the file's byte order and
        // are sent without a copy; otherwise each value is taken apart, lowest byte first.
        if constexpr (std::endian::native == std::endian::little) {
            data = reinterpret_cast<const std::uint8_t*>(interleaved);
        } else {
            s.bytes.resize(size);
            for (std::size_t i = 0; i < values; ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, interleaved + i, 4);
                for (int b = 0; b < 4; ++b)
                    s.bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
            }
            data = s.bytes.data();
        }
    } else {
        size = values * 2;
        if (s.bytes.size() < size) s.bytes.resize(size);
        for (std::size_t i = 0; i < values; ++i) {
            // Clamping comes before the conversion because a larger value would not fit 16 bits.
            // 2.0 becomes 32767 and -1.0 becomes -32767, so -32768 is not produced.
            const float clamped = std::clamp(interleaved[i], -1.0f, 1.0f);
            const auto sample = static_cast<std::int16_t>(std::lrint(clamped * 32767.0f));
            s.bytes[i * 2] = static_cast<std::uint8_t>(sample & 0xff);
            s.bytes[i * 2 + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xff);
        }
        data = s.bytes.data();
    }
    // A packet's size is an int. Stereo float takes 8 bytes a frame, so 268435455 frames still
    // pass and one more is refused, before the frame count has moved.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw MediaError(MediaError::Kind::write, "too many samples in one write");
    }
    // The packet only borrows the samples and has no buffer reference of its own; they need to
    // stay valid just for the av_write_frame call.
    AVPacket packet{};
    packet.data = const_cast<std::uint8_t*>(data);
    packet.size = static_cast<int>(size);
    packet.stream_index = 0;
    packet.pts = packet.dts = s.written;
    packet.duration = static_cast<std::int64_t>(frames);
    s.written += static_cast<std::int64_t>(frames);
    s.check(av_write_frame(s.output.get(), &packet));
}

void AudioFileWriter::finish() {
    State& s = *state_;
    if (s.finished) return;
    // Set before the work, so that a failure below still leaves the writer closed to further
    // writes and trailers.
    s.finished = true;
    int code = av_write_trailer(s.output.get());
    if (code >= 0 && s.output->pb) {
        avio_flush(s.output->pb);
        code = s.output->pb->error;
    }
    // The file is closed whatever happened before, and the earliest error is the one reported.
    const int closed = avio_closep(&s.output->pb);
    if (code >= 0) code = closed;
    if (code < 0) throw MediaError(MediaError::Kind::write, av::errorText(code));
}

std::unique_ptr<AudioReader> openAudioFileForReading(const std::filesystem::path& file) {
    return AudioReader::open(file, AudioReadSettings{});
}

}  // namespace pelmora

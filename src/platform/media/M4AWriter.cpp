/*
 * Passes sound through an AAC encoder into an MP4-family muxer writing to a temporary file. The
 * constructor writes the header, write() hands samples to the encoder, and finish() flushes it,
 * writes the trailer and commits.
 */
#include "platform/media/M4AWriter.h"

#include <optional>

#include "platform/media/AacEncoder.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "platform/media/TemporaryOutput.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace pelmora {

namespace {

void check(int code, MediaError::Kind kind = MediaError::Kind::write) {
    if (code < 0) throw MediaError(kind, av::errorText(code));
}

}  // namespace

struct M4AWriter::State {
    TemporaryOutput file;
    av::OutputContext output;
    // Optional because it can only be built once the output context exists.
    std::optional<AacEncoder> sound;
    bool finished = false;
    explicit State(const std::filesystem::path& destination) : file(destination) {}
};

bool M4AWriter::isAvailable() {
    return AacEncoder::isAvailable();
}

M4AWriter::M4AWriter(const std::filesystem::path& destination, int sampleRate, int channels)
    : state_(std::make_unique<State>(destination)) {
    State& s = *state_;
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, "ipod", s.file.url().c_str()),
          MediaError::Kind::format);
    s.output.reset(raw);
    // Comes before the header, since a muxer needs its streams by then.
    s.sound.emplace(raw, sampleRate, channels);
    check(avio_open(&raw->pb, s.file.url().c_str(), AVIO_FLAG_WRITE));
    AVDictionary* options = nullptr;
    // Makes the trailer step move the index ahead of the sound data.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int code = avformat_write_header(raw, &options);
    // Freed before the check, so that a throw does not leak it.
    av_dict_free(&options);
    check(code);
}

M4AWriter::~M4AWriter() = default;

void M4AWriter::write(const float* interleaved, std::size_t frames) {
    state_->sound->write(interleaved, frames);
}

std::int64_t M4AWriter::framesWritten() const {
    return state_->sound->samplesWritten();
}

void M4AWriter::finish() {
    State& s = *state_;
    if (s.finished) return;
    // Must precede the trailer, after which no packet can be written.
    s.sound->finish();
    check(av_write_trailer(s.output.get()));
    if (s.output->pb && s.output->pb->error < 0) check(s.output->pb->error);
    check(avio_closep(&s.output->pb));
    s.file.commit();
    // Set last, so that only a completed commit turns later calls into no-ops.
    s.finished = true;
}

}  // namespace pelmora

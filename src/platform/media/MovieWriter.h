#pragma once
// An MPEG-4 movie written frame by frame: BGRA pictures encoded as H.264 (libx264) or HEVC
// (libx265, tagged "hvc1") in 4:2:0, optionally AAC sound at 48 kHz stereo, with the index
// ("moov") before the media so that players can start before the whole file has arrived.
//
// 4:2:0 needs even sides: an odd side is encoded one pixel larger, its last row or column
// repeated. The file is written beside the destination and replaces it only in `finish`.
//
//   MovieWriter writer(path, {MovieCodec::h264, 1080, 1920, 30, true});
//   for (...) { writer.writeFrame(bgra, stride); writer.writeSound(samples, n); }
//   writer.finish();
//
// Pictures can also be converted elsewhere (a PictureConverter on another thread) and written
// with writePicture; sound may be written from one other thread while pictures are written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/EncoderPicture.h"

namespace pelmora {

enum class MovieCodec { h264, hevc };
// The file's container: MPEG-4, or a QuickTime movie.
enum class MovieContainer { mp4, quickTime };

struct MovieWriterSettings {
    MovieCodec codec = MovieCodec::h264;
    int width = 0;  // picture size in pixels (odd sides allowed)
    int height = 0;
    int frameRate = 30;
    bool withSound = false;
    // Encoder speed and threads (0: the encoder's own choice, one thread per core and more).
    std::string preset = "fast";
    int threads = 0;
    // Constant quality; lower is better (x264 18 and x265 20 are visually lossless).
    int quality = -1;  // -1: the codec's default for exports
    MovieContainer container = MovieContainer::mp4;
};

class MovieWriter {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // True when FFmpeg can encode the codec (and AAC).
    static bool isAvailable(MovieCodec codec);

    // Opens the encoders and the temporary file. Throws MediaError: format when an encoder is
    // missing or refuses the settings, write when the file cannot be created.
    MovieWriter(const std::filesystem::path& destination, const MovieWriterSettings& settings);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // The encoded size (the picture's, made even).
    int codedWidth() const;
    int codedHeight() const;
    std::int64_t framesWritten() const;

    // The next picture (width × height BGRA, premultiplied over opaque, rows `stride` bytes
    // apart), shown for 1 / frameRate s.
    void writeFrame(const std::uint8_t* bgra, std::ptrdiff_t stride);
    // The next picture, already converted (of the writer's width × height); it can be converted
    // into again as soon as this returns.
    void writePicture(const EncoderPicture& picture);
    // `frames` interleaved stereo float frames following the sound written before. May run on
    // another thread than the pictures (one at a time), never beside finish.
    void writeSound(const float* interleaved, std::size_t frames);
    // Flushes the encoders, writes the index first and replaces the destination. Throws
    // MediaError (write); the destination is then untouched.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora

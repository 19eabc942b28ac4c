#pragma once
// Reads every picture of a movie file's first video stream once, in decoding order, reduced
// straight from the decoder's planes to a small size (the longer side given) and turned
// upright by the stream's display matrix. For analyses that look at every frame: FFmpeg's
// decoding threads do the work, and the same two pictures are written frame after frame, so a
// warm reader allocates nothing per frame.
//
// One thread at a time.

#include <filesystem>
#include <memory>
#include <string>

#include <QImage>

namespace pelmora {

class FrameSequence {
public:
    // Opens the first video stream (cover art aside) for pictures whose longer side, as the
    // stream is stored (pixels made square), is `longSide`. Null when the file is not readable
    // media with a decodable video stream, with FFmpeg's reason in `error` when given.
    static std::unique_ptr<FrameSequence> open(const std::filesystem::path& file, int longSide,
                                               std::string* error = nullptr);
    ~FrameSequence();
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    // Reads on from the key frame at or before `seconds` (from the stream's start); pictures
    // before `seconds` are decoded but neither scaled nor given. False when the file cannot
    // seek: reading then goes on from where it was.
    bool seek(double seconds);
    // Decodes the next picture. False at the end of the stream and when reading or decoding
    // fails (failure() then says why).
    bool next();
    // The picture last decoded, upright, QImage::Format_ARGB32_Premultiplied; it is
    // overwritten by the next call of next(): copy what must outlive it.
    const QImage& picture() const;
    // Its presentation time in seconds from the stream's start.
    double seconds() const;
    // FFmpeg's text for the failure that ended reading; empty when the stream simply ended.
    const std::string& failure() const;

    // The upright size of every picture.
    int width() const;
    int height() const;

private:
    struct State;
    explicit FrameSequence(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pelmora

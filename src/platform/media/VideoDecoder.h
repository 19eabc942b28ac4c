#pragma once
// Reads the pictures of a movie file's first video stream in time order, for playback: asked
// for a time, it gives the frame on screen then (the latest frame whose time, counted from the
// stream's start, is at or before it), reading on from the last frame when time moves forward
// and seeking only backwards or far ahead, to the key frame before the time. Pictures are as
// stored (not turned upright), in QImage::Format_ARGB32_Premultiplied, taken from a small
// pool: once warm, reading a frame allocates nothing as long as callers let go of earlier
// pictures.
//
// One thread at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QImage>

namespace pelmora {

struct YuvSource;
class DecodedFrameCache;

class VideoDecoder {
public:
    // Times are ticks of 1/60000 s.
    static constexpr std::int64_t kTicksPerSecond = 60000;

    // Opens the first video stream (cover art aside); null when the file is not readable media
    // with a decodable video stream, with the reason in `error` when given.
    // `threads` decode (0: as many as the machine has, each with frames of its own; a decoder
    // that reads a frame now and then needs few).
    static std::unique_ptr<VideoDecoder> open(const std::filesystem::path& file,
                                              std::string* error = nullptr, int threads = 0);
    // The stored picture size.
    int codedWidth() const;
    int codedHeight() const;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The picture on screen at `ticks`: the latest frame at or before it (the first frame for
    // a time before it); a null picture when the time lies past the last frame or decoding
    // fails. Asking again for a time within the same frame gives the same picture.
    QImage pictureAt(std::int64_t ticks);
    // The same, asking `stop` before each frame decoded on the way: once it answers true the
    // call gives a null picture at once (stopped() tells it apart from a failure). The decoder
    // stays sound for any next time: it reads on from where it stopped when that time is at or
    // after this one, and seeks again otherwise.
    QImage pictureAt(std::int64_t ticks, const std::function<bool()>& stop);
    // The decoded picture that the picture last given was converted from, when that was the
    // plain conversion of 4:2:0 at its own size from BT.709 in limited range (the encoders'
    // own layout): its planes, held for as long as the pointer is. Null otherwise.
    std::shared_ptr<const YuvSource> shownPlanes() const;
    // Whether the last pictureAt was ended by its `stop`.
    bool stopped() const;
    // From now on pictures are made fitted within side x side pixels (aspect kept, never
    // enlarged), as stored; 0 gives the stored size again. Small grabs then cost no full-size
    // conversion.
    void fitWithin(int side);
    // The time of the frame last given, in ticks; -1 before any.
    std::int64_t lastFrameTicks() const;
    // How many seeks have been made (reading on from the last frame makes none).
    int seeks() const;
    // After a seek the frames between the key frame and the time are decoded only as far as
    // later frames need them: a frame nothing refers to, well before the time, is dropped
    // unseen. On by default; off decodes every frame (the pictures are the same).
    void setSkipsUnshownFrames(bool skips);
    // Frames passed are kept in `cache` (shared with other decoders, or null for none), and a
    // time whose frame is kept there is shown from it without decoding. A seek a short way
    // back then decodes every one of the few frames just before its time, so that those a drag
    // going on backwards passes next are kept.
    void keepFramesIn(std::shared_ptr<DecodedFrameCache> cache);
    // How many packets were handed over droppable so far.
    int skippablePackets() const;

private:
    struct State;
    explicit VideoDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pelmora

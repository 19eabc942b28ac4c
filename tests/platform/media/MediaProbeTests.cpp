/*
 * Checks what probeMediaFile reports about movies and sound files, and that it gives an empty
 * result for input it refuses. The fixtures differ in one trait each test looks at, such as
 * rotation, frame rate, pixel shape or cover art. The last test leaves the probe aside and drives
 * the av wrappers directly, from opening a file through decoding to a scaled RGBA picture. There
 * the order matters: the stream comes from the open input, the decoder from the stream, and the
 * scaler from the decoded frame.
 */
#include "platform/media/MediaProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/ScratchFolder.h"
#include "platform/media/FFmpeg.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

using Fixtures = testing::MediaFixtures;

TEST(MediaProbe, MovieWithTurnedPictureAndSound) {
    const std::optional<MediaProbe> upright = probeMediaFile(Fixtures::get("landscape.mp4"));
    ASSERT_TRUE(upright && upright->video);
    EXPECT_EQ(upright->video->width, 64);
    EXPECT_EQ(upright->video->height, 48);

    const std::optional<MediaProbe> probe = probeMediaFile(Fixtures::get("phone.mp4"));
    ASSERT_TRUE(probe.has_value());
    ASSERT_TRUE(probe->video.has_value());
    // The reported size is the one shown after the turn, so width and height trade places against
    // the upright clip's 64 by 48.
    EXPECT_EQ(probe->video->width, 48);
    EXPECT_EQ(probe->video->height, 64);
    ASSERT_TRUE(probe->video->nominalFrameRate.has_value());
    EXPECT_DOUBLE_EQ(*probe->video->nominalFrameRate, 30.0);
    EXPECT_TRUE(probe->hasAudio);
    ASSERT_TRUE(probe->duration.has_value());
    EXPECT_NEAR(*probe->duration, 1.0, 0.05);
    // The display matrix as the movie header stores it: a quarter turn (16.16 values scaled).
    const std::array<double, 6> turned{0, -1, 1, 0, 0, 0};
    // Compared exactly, which works because 1, 0 and -1 have exact values in both 16.16 and
    // double. The last two entries are the translation, here zero, and a clip without a turn gives
    // the identity.
    EXPECT_EQ(probe->video->displayMatrix, turned);
    const std::array<double, 6> identity{1, 0, 0, 1, 0, 0};
    EXPECT_EQ(upright->video->displayMatrix, identity);
}

TEST(MediaProbe, NominalFrameRates) {
    const struct {
        const char* name;
        double rate;
    } cases[] = {
        {"rate-ntsc.mp4", 30000.0 / 1001.0},
        {"rate-240.mp4", 240.0},
        {"rate-8.mp4", 8.0},
    };
    for (const auto& c : cases) {
        const auto& path = Fixtures::get(c.name);
        const std::optional<MediaProbe> probe = probeMediaFile(path);
        ASSERT_TRUE(probe && probe->video && probe->video->nominalFrameRate) << c.name;
        EXPECT_NEAR(*probe->video->nominalFrameRate, c.rate, 1e-9) << c.name;
        EXPECT_FALSE(probe->hasAudio) << c.name;
    }
}

TEST(MediaProbe, PixelAspectRatioWidensThePicture) {
    const std::optional<MediaProbe> probe = probeMediaFile(Fixtures::get("wide-pixels.mp4"));
    ASSERT_TRUE(probe && probe->video);
    // The width is given in square pixels: the pixel shape is applied to the width, and the height
    // stays as it is.
    EXPECT_EQ(probe->video->width, 128);
    EXPECT_EQ(probe->video->height, 48);
}

TEST(MediaProbe, SoundFilesHaveNoVideoTrack) {
    for (const char* name : {"tone.wav", "cover.m4a"}) {
        const std::optional<MediaProbe> probe = probeMediaFile(Fixtures::get(name));
        ASSERT_TRUE(probe.has_value()) << name;
        // Cover art is stored as a video stream in the file, so a probe that took the first video
        // stream would report a picture here.
        EXPECT_FALSE(probe->video.has_value()) << name;  // cover art is no video track
        EXPECT_TRUE(probe->hasAudio) << name;
        ASSERT_TRUE(probe->duration.has_value()) << name;
        EXPECT_NEAR(*probe->duration, 1.0, 0.05) << name;
    }
    // Uncompressed sound has a length that follows from its sample count, so this one can be
    // compared without the wider margin used above.
    EXPECT_DOUBLE_EQ(*probeMediaFile(Fixtures::get("tone.wav"))->duration, 1.0);
}

// Files that are no media, or that would make the reader open other files, give nothing.
TEST(MediaProbe, RefusesWhatIsNotPlainMedia) {
    ScratchFolder folder;
    const std::string clip = Fixtures::get("landscape.mp4").string();
    // The real clip lies beside the two lists that name it, so they are not refused merely because
    // their target is missing. The last check shows that the clip itself can be read from this
    // folder.
    std::filesystem::copy_file(clip, folder / "clip.mp4");
    const std::filesystem::path files[] = {
        folder / "absent.mp4",
        folder.write("notes.mp4", "just some words, not a movie\n"),
        folder.write("list.mp4", "ffconcat version 1.0\nfile clip.mp4\n"),
        folder.write("playlist.mp4",
                     "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nclip.mp4\n#EXT-X-ENDLIST\n"),
        folder.path(),
    };
    for (const auto& file : files) EXPECT_FALSE(probeMediaFile(file).has_value()) << file;
    EXPECT_TRUE(probeMediaFile(folder / "clip.mp4").has_value());
}

TEST(FFmpeg, DecodesAndConvertsTheFirstFrame) {
    std::string error;
    av::InputContext input = av::openInput(Fixtures::get("landscape.mp4"), &error);
    ASSERT_TRUE(input) << error;
    AVStream* stream = av::firstStream(*input, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(stream, nullptr);
    av::CodecContext decoder = av::openDecoder(*stream, &error);
    ASSERT_TRUE(decoder) << error;

    av::Packet packet = av::makePacket();
    av::Frame frame = av::makeFrame();
    bool decoded = false;
    // Packets of the sound stream are read and skipped. A decoder may need several packets before
    // it gives its first frame, so a failed receive just moves on to the next packet.
    while (!decoded && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream->index &&
            avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
        }
        // Runs for skipped packets too, since av_read_frame hands over a new reference each time
        // and the old one must be released first.
        av_packet_unref(packet.get());
    }
    if (!decoded) {
        // A null packet tells the decoder that no more input follows, so it gives out frames it
        // was still holding back. Without this, a very short clip could end with no frame.
        avcodec_send_packet(decoder.get(), nullptr);
        decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
    }
    ASSERT_TRUE(decoded);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);

    // The source format is taken from the decoded frame, as it is not known before decoding.
    av::ScaleContext scale(
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), 32,
                       24, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    ASSERT_TRUE(scale);
    std::vector<std::uint8_t> rgba(32 * 24 * 4, 0);
    std::uint8_t* planes[] = {rgba.data()};
    // Rows are packed without padding: 32 pixels of 4 bytes make 128 bytes. The stride has to
    // match the buffer's size of 32 * 24 * 4.
    const int strides[] = {32 * 4};
    // sws_scale returns the height of the output it wrote, so 24 means the whole picture was done.
    EXPECT_EQ(
        sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides),
        24);
    // Byte 3 is the alpha of the first pixel. The buffer started as zeros, so 255 also shows that
    // the scaler wrote to it.
    EXPECT_EQ(rgba[3], 255);  // opaque

    EXPECT_FALSE(av::errorText(AVERROR_EOF).empty());
    // The same open input also serves a decoder for its sound stream, beside the video decoder
    // already in use.
    EXPECT_FALSE(av::openDecoder(*av::firstStream(*input, AVMEDIA_TYPE_AUDIO), &error) == nullptr);
}

}  // namespace
}  // namespace pelmora

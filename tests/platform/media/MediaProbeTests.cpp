#include "platform/media/MediaProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/ScratchFolder.h"
#include "platform/media/FFmpeg.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

// Small media made by the ffmpeg tool on first use, kept for the rest of the run.
class Fixtures {
public:
    static const std::filesystem::path& get(const std::string& name) {
        static Fixtures fixtures;
        auto found = fixtures.made_.find(name);
        if (found == fixtures.made_.end()) {
            found = fixtures.made_.emplace(name, fixtures.make(name)).first;
        }
        return found->second;
    }

private:
    std::filesystem::path make(const std::string& name) {
        const std::string out = (folder_ / name).string();
        const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1";
        auto video = [](const std::string& size, const std::string& rate) {
            return "-f lavfi -i testsrc=size=" + size + ":rate=" + rate;
        };
        const std::string h264 = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p";
        std::string arguments;
        if (name == "phone.mp4") {
            // Recorded upright on a phone: stored 64 x 48 with a quarter turn in the matrix.
            run(video("64x48", "30") + " " + tone + " -t 1 " + h264 + " -c:a aac " +
                quote(folder_ / "landscape.mp4"));
            arguments = "-i " + quote(folder_ / "landscape.mp4") +
                        " -c copy -metadata:s:v:0 rotate=90 " + quote(out);
        } else if (name == "landscape.mp4") {
            get("phone.mp4");
            return folder_ / name;
        } else if (name == "wide-pixels.mp4") {
            arguments = video("64x48", "25") + " -t 0.2 -vf setsar=2 " + h264 + " " + quote(out);
        } else if (name.starts_with("rate-")) {
            std::string rate = name.substr(5, name.size() - 9);
            if (rate == "ntsc") rate = "30000/1001";
            arguments = video("32x32", rate) + " -t 0.5 " + h264 + " " + quote(out);
        } else if (name == "tone.wav") {
            arguments = tone + " -c:a pcm_s16le " + quote(out);
        } else if (name == "cover.m4a") {
            arguments = tone + " " + video("16x16", "1:duration=1") +
                        " -frames:v 1 -map 0:a -map 1:v -c:a aac -c:v png"
                        " -disposition:v:0 attached_pic " +
                        quote(out);
        }
        run(arguments);
        return out;
    }

    static std::string quote(const std::filesystem::path& path) {
        return "'" + path.string() + "'";
    }

    static void run(const std::string& arguments) {
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }

    ScratchFolder folder_;
    std::map<std::string, std::filesystem::path> made_;
};

TEST(MediaProbe, MovieWithTurnedPictureAndSound) {
    const std::optional<MediaProbe> upright = probeMediaFile(Fixtures::get("landscape.mp4"));
    ASSERT_TRUE(upright && upright->video);
    EXPECT_EQ(upright->video->width, 64);
    EXPECT_EQ(upright->video->height, 48);

    const std::optional<MediaProbe> probe = probeMediaFile(Fixtures::get("phone.mp4"));
    ASSERT_TRUE(probe.has_value());
    ASSERT_TRUE(probe->video.has_value());
    EXPECT_EQ(probe->video->width, 48);
    EXPECT_EQ(probe->video->height, 64);
    ASSERT_TRUE(probe->video->nominalFrameRate.has_value());
    EXPECT_DOUBLE_EQ(*probe->video->nominalFrameRate, 30.0);
    EXPECT_TRUE(probe->hasAudio);
    ASSERT_TRUE(probe->duration.has_value());
    EXPECT_NEAR(*probe->duration, 1.0, 0.05);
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
    EXPECT_EQ(probe->video->width, 128);
    EXPECT_EQ(probe->video->height, 48);
}

TEST(MediaProbe, SoundFilesHaveNoVideoTrack) {
    for (const char* name : {"tone.wav", "cover.m4a"}) {
        const std::optional<MediaProbe> probe = probeMediaFile(Fixtures::get(name));
        ASSERT_TRUE(probe.has_value()) << name;
        EXPECT_FALSE(probe->video.has_value()) << name;  // cover art is no video track
        EXPECT_TRUE(probe->hasAudio) << name;
        ASSERT_TRUE(probe->duration.has_value()) << name;
        EXPECT_NEAR(*probe->duration, 1.0, 0.05) << name;
    }
    EXPECT_DOUBLE_EQ(*probeMediaFile(Fixtures::get("tone.wav"))->duration, 1.0);
}

// Files that are no media, or that would make the reader open other files, give nothing.
TEST(MediaProbe, RefusesWhatIsNotPlainMedia) {
    ScratchFolder folder;
    const std::string clip = Fixtures::get("landscape.mp4").string();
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
    while (!decoded && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream->index &&
            avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
        }
        av_packet_unref(packet.get());
    }
    if (!decoded) {
        avcodec_send_packet(decoder.get(), nullptr);
        decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
    }
    ASSERT_TRUE(decoded);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);

    av::ScaleContext scale(
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), 32,
                       24, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    ASSERT_TRUE(scale);
    std::vector<std::uint8_t> rgba(32 * 24 * 4, 0);
    std::uint8_t* planes[] = {rgba.data()};
    const int strides[] = {32 * 4};
    EXPECT_EQ(
        sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides),
        24);
    EXPECT_EQ(rgba[3], 255);  // opaque

    EXPECT_FALSE(av::errorText(AVERROR_EOF).empty());
    EXPECT_FALSE(av::openDecoder(*av::firstStream(*input, AVMEDIA_TYPE_AUDIO), &error) == nullptr);
}

}  // namespace
}  // namespace pelmora

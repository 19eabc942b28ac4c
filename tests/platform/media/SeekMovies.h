#pragma once
// Movies made by FFmpeg for the decoder's seek and scrub tests, once per test program.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ScratchFolder.h"
#include "platform/media/VideoDecoder.h"

namespace pelmora::testing {

class SeekMovies {
public:
    static SeekMovies& shared() {
        static SeekMovies movies;
        return movies;
    }
    // 4 s of 1080 x 1920 at 30 fps, a key frame every 2 s, B-frames (the players' usual input).
    std::filesystem::path full;
    // 4 s of 64 x 48 at 30 fps, B-frames, without the frames from 1.5 s to 2.5 s.
    std::filesystem::path gapped;
    // 4 s of 360 x 640 at 30 fps, a key frame every 2 s: an open GOP (B-frames after the key
    // frame at 2 s that come before it and refer to the frames before it), with B-frames as
    // references of others (a pyramid of 5), and without B-frames at all.
    std::filesystem::path openGop, pyramid, noBFrames;
    // The open GOP and the pyramid at 1080 x 1920.
    std::filesystem::path openGopFull, pyramidFull;

private:
    SeekMovies() {
        full = folder_.path() / "seek-1080.mp4";
        gapped = folder_.path() / "seek-gap.mp4";
        run("-f lavfi -i testsrc2=size=1080x1920:rate=30 -t 4 -c:v libx264 -preset veryfast "
            "-bf 3 -g 60 -pix_fmt yuv420p '" + full.string() + "'");
        run("-f lavfi -i testsrc2=size=64x48:rate=30 -t 4 "
            "-vf \"select='not(between(t,1.5,2.5))'\" -fps_mode vfr -c:v libx264 -preset "
            "veryfast -bf 3 -g 60 -pix_fmt yuv420p '" + gapped.string() + "'");
        openGop = folder_.path() / "seek-open-gop.mp4";
        pyramid = folder_.path() / "seek-pyramid.mp4";
        noBFrames = folder_.path() / "seek-no-b.mp4";
        const std::string small =
            "-f lavfi -i testsrc2=size=360x640:rate=30 -t 4 -c:v libx264 -preset veryfast -g 60 "
            "-pix_fmt yuv420p ";
        run(small + "-bf 3 -x264-params open-gop=1 '" + openGop.string() + "'");
        run(small + "-bf 5 -x264-params b-pyramid=normal:b-adapt=0 '" + pyramid.string() + "'");
        run(small + "-bf 0 '" + noBFrames.string() + "'");
        openGopFull = folder_.path() / "seek-open-gop-1080.mp4";
        pyramidFull = folder_.path() / "seek-pyramid-1080.mp4";
        const std::string fullSize =
            "-f lavfi -i testsrc2=size=1080x1920:rate=30 -t 4 -c:v libx264 -preset veryfast "
            "-g 60 -pix_fmt yuv420p ";
        run(fullSize + "-bf 3 -x264-params open-gop=1 '" + openGopFull.string() + "'");
        run(fullSize + "-bf 5 -x264-params b-pyramid=normal:b-adapt=0 '" +
            pyramidFull.string() + "'");
    }
    static void run(const std::string& arguments) {
        const std::string command = "timeout 120 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "movie failed: " << command;
    }
    ScratchFolder folder_;
};

inline std::int64_t ticksAt(double seconds) {
    return std::int64_t(seconds * double(VideoDecoder::kTicksPerSecond) + 0.5);
}

}  // namespace pelmora::testing

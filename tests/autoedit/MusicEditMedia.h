#pragma once
// Songs, footage and pictures for the cut to music, made by the ffmpeg tool on first use and
// kept until the test program ends:
// - "drop-song.m4a": 36 s of AAC, mono 44.1 kHz: a 5 ms click every 0.5 s from 0.25 s, quiet
//   until 10 s, then loud over a 220 Hz hum (the song's one drop, at 10 s);
// - "steady-song.m4a": 8 s of the quiet clicks alone (no drop);
// - "clip-<n>.mp4": <n> seconds of a moving colour chart, 180 x 320 H.264 at 15 fps;
// - "still.png": a 640 x 480 picture;
// - "flat.mp4": 10 s of flat grey; "change.mp4": 10 s of one still picture, then from 5 s the
//   same picture mirrored (the same detail, all changed); "long.mp4": 200 s of a moving chart,
//   32 x 32 at 2 fps;
// - "broken.mp4": a file named like a movie that holds no media.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/ScratchFolder.h"

namespace pelmora::testing {

class MusicEditMedia {
public:
    static const std::filesystem::path& get(const std::string& name) {
        static MusicEditMedia media;
        auto found = media.made_.find(name);
        if (found == media.made_.end()) found = media.made_.emplace(name, media.make(name)).first;
        return found->second;
    }

private:
    std::filesystem::path make(const std::string& name) {
        const std::filesystem::path out = folder_.path() / name;
        const std::string h264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p ";
        const std::string click = "gte(t\\,0.25)*lt(mod(t-0.25\\,0.5)\\,0.005)";
        if (name == "drop-song.m4a") {
            run("-f lavfi -i \"aevalsrc=exprs='if(lt(t\\,10)\\,0.3*" + click + "\\,0.9*" + click +
                "+0.3*sin(2*PI*220*t))':s=44100:d=36\" -c:a aac -b:a 96k " + quote(out));
        } else if (name == "steady-song.m4a") {
            run("-f lavfi -i \"aevalsrc=exprs='0.3*" + click + "':s=44100:d=8\" -c:a aac " +
                quote(out));
        } else if (name.starts_with("clip-") && name.ends_with(".mp4")) {
            const std::string seconds = name.substr(5, name.size() - 9);
            run("-f lavfi -i testsrc2=size=180x320:rate=15 -t " + seconds + h264 + quote(out));
        } else if (name == "still.png") {
            run("-f lavfi -i testsrc=size=640x480 -frames:v 1 " + quote(out));
        } else if (name == "flat.mp4") {
            run("-f lavfi -i color=c=gray:s=64x64:r=10:d=10" + h264 + quote(out));
        } else if (name == "change.mp4") {
            // Lossless, so that a still stays exactly still.
            run("-f lavfi -i color=c=black:s=64x64:r=10:d=10 -vf "
                "\"geq=lum='if(lt(X\\,32)\\,if(lt(T\\,5)\\,40\\,200)\\,if(lt(T\\,5)\\,200\\,40))'"
                ":cb=128:cr=128\" -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p " +
                quote(out));
        } else if (name == "long.mp4") {
            run("-f lavfi -i testsrc2=size=32x32:rate=2 -t 200" + h264 + quote(out));
        } else if (name == "broken.mp4") {
            std::ofstream(out) << "not a movie at all";
        } else {
            ADD_FAILURE() << "no recipe for " << name;
        }
        return out;
    }

    static std::string quote(const std::filesystem::path& path) {
        return "'" + path.string() + "'";
    }

    static void run(const std::string& arguments) {
        const std::string command = "timeout 120 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }

    ScratchFolder folder_;
    std::map<std::string, std::filesystem::path> made_;
};

}  // namespace pelmora::testing

#pragma once
// Media for the playback tests, made by the ffmpeg tool once per test program in a folder of
// the build tree and removed when the program ends:
// - "grey.mp4": 5 s of 64 x 64 H.264 at 30 fps, lossless, frame n all grey n (within a level),
//   a key frame every 15 frames;
// - "tone.wav": 4 s of a 440 Hz sine of amplitude 0.5, 48 kHz stereo float.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace pelmora::testing {

class PlaybackMedia {
public:
    static const std::filesystem::path& get(const std::string& name) {
        static PlaybackMedia media;
        auto found = media.made_.find(name);
        if (found == media.made_.end()) found = media.made_.emplace(name, media.make(name)).first;
        return found->second;
    }

    ~PlaybackMedia() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    PlaybackMedia() {
        folder_ = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                  ("playback-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }

    std::filesystem::path make(const std::string& name) {
        const std::filesystem::path out = folder_ / name;
        if (name == "grey.mp4") {
            run("-f lavfi -i color=c=black:s=64x64:r=30:d=5,format=rgb24,geq=r='N':g='N':b='N' "
                "-c:v libx264 -preset ultrafast -qp 0 -g 15 -pix_fmt yuv420p '" +
                out.string() + "'");
        } else if (name == "tone.wav") {
            run("-f lavfi -i aevalsrc='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=48000:d=4 "
                "-c:a pcm_f32le '" +
                out.string() + "'");
        } else {
            ADD_FAILURE() << "no recipe for " << name;
        }
        return out;
    }

    static void run(const std::string& arguments) {
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "media failed: " << command;
    }

    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path> made_;
};

}  // namespace pelmora::testing

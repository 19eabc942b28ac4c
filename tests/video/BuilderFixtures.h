#pragma once
// The library of the composition builder's tests: a data folder of this test program with
// small media made by the ffmpeg tool on first use, registered as library assets, and clips
// and tracks that play them.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/Project.h"
#include "platform/ScratchFolder.h"
#include "platform/core/DataFolder.h"
#include "storage/AssetFiles.h"

namespace pelmora::testing {

// Media under "Media" of the test data folder, each made once per test program:
// - "movie.mp4": 10 s, 32 x 32 at 10 fps with a 440 Hz AAC tone;
// - "silent.mp4": 10 s, 32 x 32 at 10 fps without sound;
// - "phone.mp4": 2 s of the silent movie with a quarter turn in its display matrix as phones
// record;
// - "tone.wav": 6 s of 440 Hz; "short.wav": 1 s of 440 Hz.
class BuilderMedia {
public:
    static const std::filesystem::path& folder() {
        static ScratchFolder scratch;
        static const std::filesystem::path media = [] {
            ::setenv("PELMORA_HOME", (scratch / "Pelmora").c_str(), 1);
            const std::filesystem::path path = fixedDataFolder() / "Media";
            std::filesystem::create_directories(path);
            return path;
        }();
        return media;
    }

    static std::filesystem::path file(const std::string& name) {
        static std::map<std::string, std::filesystem::path> made;
        auto found = made.find(name);
        if (found == made.end()) found = made.emplace(name, make(name)).first;
        return found->second;
    }

    // A new library asset of the file (a new id each time, so no profile is known for it),
    // registered beside the assets registered before.
    static Asset asset(const std::string& name, std::optional<bool> hasAudio = std::nullopt) {
        const std::filesystem::path path = file(name);
        const bool sound = hasAudio.value_or(name != "silent.mp4" && name != "phone.mp4");
        Asset made = Asset::make(name.ends_with(".wav") ? AssetKind::audio : AssetKind::video, name,
                                 path.filename().string());
        made.hasAudio = sound;
        registered().push_back(made);
        AssetFiles::shared().replace(registered());
        return made;
    }

    // An asset the library knows whose file is not there.
    static Asset missing() {
        folder();
        Asset made = Asset::make(AssetKind::video, "gone", "gone.mp4");
        made.hasAudio = true;
        registered().push_back(made);
        AssetFiles::shared().replace(registered());
        return made;
    }

private:
    static std::vector<Asset>& registered() {
        static std::vector<Asset> assets;
        return assets;
    }

    static std::filesystem::path make(const std::string& name) {
        const std::filesystem::path out = folder() / name;
        const std::string video = "-f lavfi -i testsrc=size=32x32:rate=10";
        auto tone = [](int seconds) {
            return "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                   std::to_string(seconds);
        };
        const std::string h264 = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p";
        if (name == "movie.mp4") {
            run(video + " " + tone(10) + " -t 10 " + h264 + " -c:a aac " + quote(out));
        } else if (name == "silent.mp4") {
            run(video + " -t 10 " + h264 + " " + quote(out));
        } else if (name == "phone.mp4") {
            run("-i " + quote(file("silent.mp4")) + " -t 2 -c copy -metadata:s:v:0 rotate=270 " +
                quote(out));
        } else if (name == "tone.wav") {
            run(tone(6) + " -c:a pcm_s16le " + quote(out));
        } else if (name == "short.wav") {
            run(tone(1) + " -c:a pcm_s16le " + quote(out));
        } else {
            ADD_FAILURE() << "no recipe for " << name;
        }
        return out;
    }

    static std::string quote(const std::filesystem::path& path) {
        return "'" + path.string() + "'";
    }

    static void run(const std::string& arguments) {
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "media failed: " << command;
    }
};

inline Clip mediaClip(const Asset& asset, double start, double duration, double trimIn = 0) {
    Clip clip;
    MediaContent media{asset.id};
    clip.layer.content =
        asset.kind == AssetKind::audio ? LayerContent::audio(media) : LayerContent::video(media);
    clip.layer.frame = {0, 0, 32, 32};
    clip.start = start;
    clip.duration = duration;
    clip.trimIn = trimIn;
    return clip;
}

inline Project montage(std::vector<Track> tracks, int fps = 30) {
    CanvasFormat format;
    format.id = "test";
    format.name = "Test";
    format.size = {64, 48};
    Project project = Project::create(format);
    project.timeline.tracks = tracks;
    project.timeline.fps = fps;
    return project;
}

inline Track lane(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track track;
    track.kind = kind;
    track.clips = clips;
    track.isMain = isMain;
    return track;
}

}  // namespace pelmora::testing

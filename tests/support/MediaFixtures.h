#pragma once
// Small movies and sounds made by the tests themselves through the ffmpeg tool.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "platform/ScratchFolder.h"

namespace pelmora::testing {

// Movies and sounds made by the ffmpeg tool on first use, kept until the test program ends:
// - "landscape.mp4": 1 s, 64 x 48 H.264 at 30 fps with AAC sound;
// - "phone.mp4": the same with a quarter turn in its display matrix (shows 48 x 64);
// - "wide-pixels.mp4": 0.2 s, 64 x 48 at 25 fps with pixels twice as wide as high;
// - "rate-<r>.mp4": 0.5 s, 32 x 32 without sound at <r> frames per second ("ntsc": 30000/1001);
// - "indexed.mp4": 2 s of 64 x 48 at 10 fps without sound; frame n is a flat grey whose level
//   tells n (studio-range luma 16 + 10 n; read it back with indexedFrame);
// - "tone.wav": 1 s of 440 Hz, 16-bit PCM;
// - "cover.m4a": the tone in AAC with a cover picture;
// - "tone.mp3": the tone in MP3;
// - "speech-<s>.wav": <s> seconds (a decimal) of a 220 Hz tone, 16 kHz mono 16-bit PCM;
// - "portrait-1080.mp4" and "portrait-360.mp4": 2 s of a moving colour chart at 30 fps as a
//   phone records it, 1080 x 1920 (and 360 x 640) H.264 tagged BT.709, a key frame each second,
//   with AAC sound: full-size real media.
class MediaFixtures {
public:
    static const std::filesystem::path& get(const std::string& name) {
        static MediaFixtures fixtures;
        auto found = fixtures.made_.find(name);
        if (found == fixtures.made_.end()) {
            found = fixtures.made_.emplace(name, fixtures.make(name)).first;
        }
        return found->second;
    }

private:
    std::filesystem::path make(const std::string& name) {
        const std::filesystem::path out = folder_ / name;
        const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1";
        auto video = [](const std::string& size, const std::string& rate) {
            return "-f lavfi -i testsrc=size=" + size + ":rate=" + rate;
        };
        const std::string h264 = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p";
        if (name == "landscape.mp4") {
            run(video("64x48", "30") + " " + tone + " -t 1 " + h264 + " -c:a aac " + quote(out));
        } else if (name == "phone.mp4") {
            run("-i " + quote(get("landscape.mp4")) + " -c copy -metadata:s:v:0 rotate=90 " +
                quote(out));
        } else if (name == "wide-pixels.mp4") {
            run(video("64x48", "25") + " -t 0.2 -vf setsar=2 " + h264 + " " + quote(out));
        } else if (name.starts_with("rate-") && name.ends_with(".mp4")) {
            std::string rate = name.substr(5, name.size() - 9);
            if (rate == "ntsc") rate = "30000/1001";
            run(video("32x32", rate) + " -t 0.5 " + h264 + " " + quote(out));
        } else if (name == "indexed.mp4") {
            run("-f lavfi -i color=c=black:s=64x48:r=10:d=2 -vf "
                "\"geq=lum='16+N*10':cb=128:cr=128\" " +
                h264 + " -g 5 " + quote(out));
        } else if (name == "portrait-1080.mp4" || name == "portrait-360.mp4") {
            const std::string size = name == "portrait-1080.mp4" ? "1080x1920" : "360x640";
            run("-f lavfi -i testsrc2=size=" + size + ":rate=30 " + tone +
                " -t 2 " + h264 +
                " -g 30 -colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:a aac " +
                quote(out));
        } else if (name == "tone.wav") {
            run(tone + " -c:a pcm_s16le " + quote(out));
        } else if (name == "cover.m4a") {
            run(tone + " " + video("16x16", "1:duration=1") +
                " -frames:v 1 -map 0:a -map 1:v -c:a aac -c:v png"
                " -disposition:v:0 attached_pic " +
                quote(out));
        } else if (name == "tone.mp3") {
            run(tone + " -c:a libmp3lame " + quote(out));
        } else if (name.starts_with("speech-") && name.ends_with(".wav")) {
            const std::string seconds = name.substr(7, name.size() - 11);
            run("-f lavfi -i sine=frequency=220:sample_rate=16000:duration=" + seconds +
                " -ac 1 -c:a pcm_s16le " + quote(out));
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
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }

    ScratchFolder folder_;
    std::map<std::string, std::filesystem::path> made_;
};

// The picture the ffmpeg tool takes of a movie at `seconds` (the first frame from then on), in
// RGBA with its own colour conversion; null when it fails.
inline QImage ffmpegFrame(const std::filesystem::path& movie, double seconds,
                          const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / ("ffmpeg-frame-" + std::to_string(seconds) + ".png");
    const std::string command = "timeout 60 ffmpeg -nostdin -v error -y -ss " +
                                std::to_string(seconds) + " -i '" + movie.string() +
                                "' -frames:v 1 -pix_fmt rgba '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return QImage(QString::fromStdString(out.string()));
}

// How far two pictures of one size lie apart: the mean over every colour component of the
// absolute difference in levels, and the share of pixels with a component more than 12 levels
// off. Pictures of different sizes are as far apart as can be.
struct PictureDistance {
    double meanLevels = 255;
    double farShare = 1;
};
inline PictureDistance pictureDistance(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return {};
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    long long far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col, p += 4, q += 4) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(p[c]) - int(q[c]));
                sum += d;
                worst = std::max(worst, d);
            }
            if (worst > 12) ++far;
        }
    }
    const double pixels = double(x.width()) * x.height();
    return {sum / (pixels * 3), double(far) / pixels};
}

inline std::ostream& operator<<(std::ostream& out, const PictureDistance& d) {
    return out << "mean " << d.meanLevels << " levels, " << d.farShare * 100 << "% far";
}

// The frame index of "indexed.mp4" that a grey level (0...255, as decoded to RGB) shows.
inline int indexedFrame(int level) {
    return static_cast<int>(std::lround(level * 219.0 / 255.0 / 10.0));
}

}  // namespace pelmora::testing

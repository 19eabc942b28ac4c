#pragma once
// Real English speech for recognition checks, from the recordings of pocketsphinx-testdata,
// muxed by the ffmpeg tool into small movies and sound files on first use and kept until the
// test program ends:
// - "goforward.wav": "go forward ten meters", 2.8 s, 16 kHz mono;
// - "twice.wav": 3 s of silence, "go forward ten meters", 3 s of silence, the same again;
// - "recording.mp4": 64 x 48 H.264 with 48 kHz stereo AAC sound: 1 s of silence, then "had he
// married a more
//   amiable woman he might have been made still more respectable than he was" (6.05 s);
// - "at14.mp4": the same kind of movie, 20 s long, with "he was not an ill disposed young man"
//   (2.99 s) starting at 14 s;
// - "pause.wav": eSpeak NG's "the quick brown fox jumps over the lazy dog", 2 s of silence,
//   then "she sells sea shells by the sea shore", 16 kHz mono;
// - "silence.wav", "tone.wav" (a chord of three sines swelling four times a second, as music
//   does), "noise.wav" (pink noise): 10 s each, 16 kHz mono, no speech in them;
// - "long.wav": 5 min of the librivox recordings in turn, each followed by 1 s of silence.
// - "faststart.mp4": "recording.mp4" with its index before the media data;
// - "silence.mp4": the same kind of movie, 3 s, its sound track silent;
// - "takes.mp4": a full-size 1080 x 1920 H.264 movie at 30 frames per second with the sound of
//   "twice.wav" (two takes of the same words, 11.6 s) as 48 kHz stereo AAC.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"

namespace pelmora::testing {

inline const std::filesystem::path speechTestData = "/usr/share/pocketsphinx/test/data";

class SpeechFixtures {
public:
    static const std::filesystem::path& get(const std::string& name) {
        static SpeechFixtures fixtures;
        auto found = fixtures.made_.find(name);
        if (found == fixtures.made_.end()) {
            found = fixtures.made_.emplace(name, fixtures.make(name)).first;
        }
        return found->second;
    }

    // The words of "recording.mp4", as its transcription file gives them.
    static std::vector<std::string> recordingWords() {
        return {"had",   "he",          "married", "a",    "more", "a",    "amiable",
                "woman", "he",          "might",   "have", "been", "made", "still",
                "more",  "respectable", "than",    "he",   "was"};
    }

private:
    std::filesystem::path make(const std::string& name) {
        const std::filesystem::path out = folder_ / name;
        const std::string raw =
            "-f s16le -ar 16000 -ac 1 -i " + quote(speechTestData / "goforward.raw");
        const std::string librivox = (speechTestData / "librivox").string();
        const std::string movie =
            " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 128k ";
        if (name == "goforward.wav") {
            run(raw + " -c:a pcm_s16le " + quote(out));
        } else if (name == "twice.wav") {
            run(raw +
                " -f lavfi -t 3 -i anullsrc=r=16000:cl=mono -filter_complex "
                "'[1][0][1][0]concat=n=4:v=0:a=1' -c:a pcm_s16le " +
                quote(out));
        } else if (name == "recording.mp4") {
            run("-f lavfi -i testsrc=size=64x48:rate=10 -i '" + librivox +
                "/sense_and_sensibility_01_austen_64kb-0920.wav' -filter_complex "
                "'[1]aresample=48000,pan=stereo|c0=c0|c1=c0,adelay=1000|1000,apad=pad_dur=0.5[a]' "
                "-map 0:v -map '[a]' -t 7.5" +
                movie + quote(out));
        } else if (name == "at14.mp4") {
            run("-f lavfi -i testsrc=size=64x48:rate=10 -i '" + librivox +
                "/sense_and_sensibility_01_austen_64kb-0880.wav' -filter_complex "
                "'[1]aresample=48000,pan=stereo|c0=c0|c1=c0,adelay=14000|14000,apad=whole_dur=20[a]"
                "' -map 0:v -map '[a]' -t 20" +
                movie + quote(out));
        } else if (name == "silence.mp4") {
            run("-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i anullsrc=r=48000:cl=stereo "
                "-t 3" +
                movie + quote(out));
        } else if (name == "takes.mp4") {
            run("-f lavfi -i color=c=0x3366aa:s=1080x1920:r=30 -i " + quote(get("twice.wav")) +
                " -filter_complex '[1]aresample=48000,pan=stereo|c0=c0|c1=c0[a]' -map 0:v -map "
                "'[a]' -shortest" +
                movie + quote(out));
        } else if (name == "faststart.mp4") {
            run("-i " + quote(get("recording.mp4")) + " -c copy -movflags +faststart " +
                quote(out));
        } else if (name == "pause.wav") {
            const std::filesystem::path first =
                spoken("en", "the quick brown fox jumps over the lazy dog");
            const std::filesystem::path second =
                spoken("en", "she sells sea shells by the sea shore");
            run("-i " + quote(first) + " -f lavfi -t 2 -i anullsrc=r=16000:cl=mono -i " +
                quote(second) +
                " -filter_complex '[0]aresample=16000[a];[2]aresample=16000[b];"
                "[a][1][b]concat=n=3:v=0:a=1' -ac 1 -c:a pcm_s16le " +
                quote(out));
        } else if (name == "silence.wav") {
            run("-f lavfi -t 10 -i anullsrc=r=16000:cl=mono -c:a pcm_s16le " + quote(out));
        } else if (name == "tone.wav") {
            run("-f lavfi -t 10 -i 'aevalsrc=0.2*(sin(2*PI*220*t)+sin(2*PI*277*t)+sin(2*PI*330*t))"
                "*(0.6+0.4*sin(2*PI*4*t)):s=16000' -ac 1 -c:a pcm_s16le " +
                quote(out));
        } else if (name == "noise.wav") {
            run("-f lavfi -t 10 -i 'anoisesrc=r=16000:color=pink:amplitude=0.3' -ac 1 "
                "-c:a pcm_s16le " +
                quote(out));
        } else if (name == "long.wav") {
            std::string inputs;
            std::string chain;
            std::string joined;
            int count = 0;
            for (double total = 0; total < 300;) {
                for (const std::string& part : longParts()) {
                    const std::string index = std::to_string(count++);
                    inputs += " -i " + quote(part);
                    chain += "[" + index + "]aresample=16000,apad=pad_dur=1[p" + index + "];";
                    joined += "[p" + index + "]";
                    total += 4.5;  // the recordings' shortest length with its pause
                }
            }
            run(inputs + " -filter_complex '" + chain + joined + "concat=n=" +
                std::to_string(count) + ":v=0:a=1[a]' -map '[a]' -t 300 -ac 1 -c:a pcm_s16le " +
                quote(out));
        } else {
            ADD_FAILURE() << "no recipe for " << name;
        }
        return out;
    }

public:
    // A sentence read by eSpeak NG at 150 words a minute in a language ("en", "fr", "es").
    static std::filesystem::path spokenSentence(const std::string& language,
                                                const std::string& text) {
        static SpeechFixtures fixtures;
        return fixtures.spoken(language, text);
    }

    // The recordings "long.wav" cycles through, in order.
    static std::vector<std::string> longParts() {
        std::vector<std::string> out;
        for (const char* id : {"0870", "0880", "0890", "0920", "0930"}) {
            out.push_back((speechTestData / "librivox" /
                           ("sense_and_sensibility_01_austen_64kb-" + std::string(id) + ".wav"))
                              .string());
        }
        return out;
    }

private:
    std::filesystem::path spoken(const std::string& language, const std::string& text) {
        const std::filesystem::path out =
            folder_ / ("spoken-" + std::to_string(spokenCount_++) + "-" + language + ".wav");
        const std::string command = "timeout 60 espeak-ng -v " + language + " -s 150 -w " +
                                    quote(out) + " " + quote(text);
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "espeak-ng failed: " << command;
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
    int spokenCount_ = 0;
};

// How many of `expected` appear in `heard` in the same order (longest common subsequence).
inline std::size_t wordsInOrder(const std::vector<std::string>& expected,
                                const std::vector<std::string>& heard) {
    std::vector<std::vector<std::size_t>> table(expected.size() + 1,
                                                std::vector<std::size_t>(heard.size() + 1));
    for (std::size_t i = 1; i <= expected.size(); ++i) {
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            table[i][j] = expected[i - 1] == heard[j - 1]
                              ? table[i - 1][j - 1] + 1
                              : std::max(table[i - 1][j], table[i][j - 1]);
        }
    }
    return table[expected.size()][heard.size()];
}

}  // namespace pelmora::testing

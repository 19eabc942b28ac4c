// The sound analysis and mixing paths: reading a song for beat detection (against the ffmpeg
// command line doing the same conversion), the onset envelope and beat detection (against a
// bare loop of the same filtering and sums), a ducked clip's envelope and the voice spans
// around a clip among ramped speakers.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "sound/AudioMix.h"
#include "sound/BeatDetector.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Five minutes of 48 kHz stereo AAC with a beat, made once.
const fs::path& song() {
    static const fs::path path = [] {
        const fs::path file = fs::temp_directory_path() / "pelmora-bench-song.m4a";
        if (!fs::exists(file)) {
            const std::string command =
                "ffmpeg -nostdin -v error -y -f lavfi -i "
                "\"aevalsrc=exprs='0.3*sin(2*PI*220*t)+if(lt(mod(t\\,0.5)\\,0.01)\\,0.8\\,0)|"
                "0.3*sin(2*PI*330*t)':s=48000:d=300\" -c:a aac -b:a 160k '" +
                file.string() + "'";
            if (std::system(command.c_str()) != 0) throw std::runtime_error("no song");
        }
        return file;
    }();
    return path;
}

const std::vector<float>& songSamples() {
    static const std::vector<float> samples = BeatDetector::readSamples(song());
    return samples;
}

void BM_ReadSamples(benchmark::State& state) {
    song();  // made before timing
    for (auto _ : state) {
        std::vector<float> samples = BeatDetector::readSamples(song());
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_ReadSamples)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The peer: the ffmpeg tool decoding the same file to 11025 Hz mono floats.
void BM_FfmpegToolDecode(benchmark::State& state) {
    const std::string command = "ffmpeg -nostdin -v error -threads 1 -i '" + song().string() +
                                "' -ac 1 -ar 11025 -f f32le -y /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_FfmpegToolDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_OnsetAndDetect(benchmark::State& state) {
    const std::vector<float>& samples = songSamples();
    for (auto _ : state) {
        BeatDetector::Result result = BeatDetector::detect(samples, BeatDetector::sampleRate);
        benchmark::DoNotOptimize(result.bpm);
    }
}
BENCHMARK(BM_OnsetAndDetect)->Unit(benchmark::kMillisecond);

// The peer: only the one-pole low-pass and the two sums of squares per frame.
void BM_BareLowPassAndSums(benchmark::State& state) {
    const std::vector<float>& samples = songSamples();
    const std::size_t frames = samples.size() / 256;
    std::vector<float> energies(frames * 2);
    for (auto _ : state) {
        float y = 0;
        for (std::size_t j = 0; j < frames; ++j) {
            const float* x = samples.data() + j * 256;
            float e = 0, b = 0;
            for (std::size_t i = 0; i < 256; ++i) {
                y += (x[i] - y) * 0.12f;
                e += x[i] * x[i];
                b += y * y;
            }
            energies[2 * j] = e;
            energies[2 * j + 1] = b;
        }
        benchmark::DoNotOptimize(energies.data());
    }
}
BENCHMARK(BM_BareLowPassAndSums)->Unit(benchmark::kMillisecond);

void BM_MakeGainPoints(benchmark::State& state) {
    Clip clip;
    clip.duration = 1000;
    clip.fadeIn = 2;
    clip.fadeOut = 3;
    clip.duck = Duck{-12};
    std::vector<AudioMix::Span> spans;
    for (int i = 0; i < 200; ++i) spans.push_back({i * 5.0, i * 5.0 + 1.5});
    for (auto _ : state) {
        std::vector<AudioMix::Point> points = AudioMix::makeGainPoints(clip, spans, clip.duration);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_MakeGainPoints)->Unit(benchmark::kMicrosecond);

void BM_VoiceSpansRamped(benchmark::State& state) {
    Timeline timeline;
    Track music;
    Clip song;
    song.duration = 200;
    song.layer.content = LayerContent::audio(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}});
    music.clips.push_back(song);
    timeline.tracks.push_back(music);
    Track voices;
    std::map<Uuid, SoundProfile> profiles;
    for (int i = 0; i < 20; ++i) {
        Clip clip;
        clip.start = i * 10.0;
        clip.duration = 8;
        clip.layer.content = LayerContent::video(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}});
        clip.speedRamp = SpeedRamp::makePreset("velocity", 0.4);
        SoundProfile profile;
        for (int s = 0; s < 10; ++s) profile.speech.push_back({s * 1.5, s * 1.5 + 1});
        profiles[*clip.layer.content.getAssetID()] = profile;
        voices.clips.push_back(clip);
    }
    timeline.tracks.push_back(voices);
    const AudioMix::ProfileSource source = [&](const Uuid& id) -> std::optional<SoundProfile> {
        return profiles.at(id);
    };
    for (auto _ : state) {
        std::vector<AudioMix::Span> spans = AudioMix::voiceSpans(timeline, song, source);
        benchmark::DoNotOptimize(spans.data());
    }
}
BENCHMARK(BM_VoiceSpansRamped)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora

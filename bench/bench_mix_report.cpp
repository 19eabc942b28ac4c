// The report mix_audio gives after each call: every sounding clip of the large benchmark project
// (500 clips on five tracks) with its known profile, and the voice ranges heard under every clip
// that lowers under voices. Every profile is known, half the clips speak and half are music that
// lowers under them. Budget: one 60 Hz frame (16 ms).
//
// The peer, in the same run: the Auto mix's plan over the same timeline and profiles, which
// reads every profile once and plans each clip's level.

#include <benchmark/benchmark.h>

#include <string>

#include "agent/SoundTools.h"
#include "agent/JsonText.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"
#include "support/BenchApp.h"
#include "support/LargeProject.h"

namespace pelmora {
namespace {

SoundProfile makeProfile(bool voice) {
    SoundProfile profile;
    profile.duration = 4;
    profile.peak = -3;
    profile.loudness = voice ? -22 : -14;
    if (voice) {
        profile.speech = {{0.2, 0.9}, {1.1, 1.7}};
        profile.speechShare = 0.6;
        profile.speechLoudness = -20;
    } else {
        profile.musicShare = 0.9;
    }
    return profile;
}

bench::BenchApp& bench() {
    static bench::BenchApp b;
    static const bool opened = [] {
        Project project = bench::makeLargeProject();
        int index = 0;
        for (std::size_t t = 0; t < project.timeline.tracks.size(); ++t) {
            project.timeline.tracks.edit(t, [&](Track& track) {
                for (std::size_t c = 0; c < track.clips.size(); ++c) {
                    track.clips.edit(c, [&](Clip& clip) {
                        const bool voice = index++ % 2 == 0;
                        if (!voice) clip.duck = Duck{-12};
                        SoundProfiles::shared().storeProfile(makeProfile(voice),
                                                             *clip.layer.content.getAssetID());
                    });
                }
            });
        }
        b.open(project);
        return true;
    }();
    (void)opened;
    return b;
}

void BM_MixReport(benchmark::State& state) {
    const ProjectEditor& editor = bench().editor();
    std::size_t ranges = 0;
    for (auto _ : state) {
        const Json report = SoundTools::mixReport(editor);
        ranges = report["voices_heard"].size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["ranges"] = static_cast<double>(ranges);
}
BENCHMARK(BM_MixReport)->Unit(benchmark::kMillisecond);

// The report as the tool hands it back: written as compact sorted JSON.
void BM_MixReportWritten(benchmark::State& state) {
    const ProjectEditor& editor = bench().editor();
    for (auto _ : state) {
        const auto text = writeCompactJSON(SoundTools::mixReport(editor));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_MixReportWritten)->Unit(benchmark::kMillisecond);

// The peer: the Auto mix's plan over the same clips and profiles.
void BM_AutoMixPlan(benchmark::State& state) {
    const ProjectEditor& editor = bench().editor();
    for (auto _ : state) {
        const AudioMix::MixPlan plan = AudioMix::planMix(editor.getProject().timeline);
        benchmark::DoNotOptimize(plan.report);
    }
}
BENCHMARK(BM_AutoMixPlan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora

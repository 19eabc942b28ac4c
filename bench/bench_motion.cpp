// Per-frame cost of clip motion: the motion states of a busy montage and the glyph poses of
// an animated text, as the compositor asks for them on every frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "motion/MotionState.h"

namespace pelmora {
namespace {

// A double, so that frame / fps gives fractions of a second instead of whole ones.
constexpr double fps = 30;

// Everything is derived from the index, with no random numbers, so each run measures the same mix
// of entrances, exits and loops.
std::vector<Clip> makeClips(int n) {
    const auto presets = allCases<MotionPreset>();
    const auto loops = allCases<LoopMotion>();
    std::vector<Clip> clips;
    clips.reserve(n);
    for (int i = 0; i < n; ++i) {
        Clip c;
        // Lengths cycle through 2, 3, 4, 5 and 6 s, so at a given time the clips are at different
        // points of their motion.
        c.duration = 2 + (i % 5);
        c.layer.content = LayerContent::text(TextContent{"Motion 1,250", TextStyle{}});
        c.motionIn = presets[static_cast<std::size_t>(i) % presets.size()];
        // The step of 7 and the shift of 3 pair entrances with other exits: clip 0 takes entrance
        // 0 and exit 3, clip 1 entrance 1 and exit 10, wrapped by the number of presets.
        c.motionOut = presets[static_cast<std::size_t>(i * 7 + 3) % presets.size()];
        c.motionLoop = loops[static_cast<std::size_t>(i) % loops.size()];
        if (i % 3 == 0) {
            MotionOptions o;
            o.intensity = 1.3;
            c.motionInOptions = o;
        }
        clips.push_back(std::move(c));
    }
    return clips;
}

std::vector<GlyphSlot> makeSlots(int n) {
    std::vector<GlyphSlot> slots;
    const int perWord = 5, perLine = 25;
    for (int i = 0; i < n; ++i) {
        GlyphSlot s;
        s.index = i;
        s.count = n;
        s.word = i / perWord;
        // Rounds up so that a last, partly filled word still counts: 7 glyphs give (7 + 4) / 5 = 2
        // words.
        s.wordCount = (n + perWord - 1) / perWord;
        s.line = i / perLine;
        s.lineCount = (n + perLine - 1) / perLine;
        // Offsets are measured from the middle glyph, -2 to 2 within a word and -12 to 12 within a
        // line. The constants 2.0 and 12.0 follow from perWord and perLine and must change with
        // them.
        s.fromWord = {(i % perWord) - 2.0, 0.1};
        s.fromLine = {(i % perLine) - 12.0, 0};
        slots.push_back(s);
    }
    return slots;
}

// 1,000 clips, every one evaluated at the frame's time; frames walk through the windows.
void BM_MotionStates1000Clips(benchmark::State& state) {
    const auto clips = makeClips(1000);
    int frame = 0;
    for (auto _ : state) {
        // The time wraps after 180 frames, or 6 s, the length of the longest clip from makeClips.
        const double t = (frame++ % 180) / fps;
        double sink = 0;
        for (const Clip& c : clips) {
            const MotionState s = MotionState::evaluate(c, false, t, 2, 1080, 1920);
            // The sum uses results from every clip, which keeps the compiler from dropping the
            // evaluations.
            sink += s.opacity + s.transform.tx;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MotionStates1000Clips);

// 500 glyphs of a text entering by word with a rainbow loop: one sampler or five over the
// shutter.
void glyphPoses(benchmark::State& state, MotionPreset preset, double shutter) {
    Clip c;
    c.duration = 4;
    c.layer.content = LayerContent::text(TextContent{"Count to 1,250", TextStyle{}});
    c.motionIn = preset;
    c.motionInDuration = 2;
    c.motionLoop = LoopMotion::rainbow;
    const auto slots = makeSlots(500);
    int frame = 0;
    std::size_t poses = 0;
    for (auto _ : state) {
        // The 60 frames run from 0 to 1.97 s, just under the 2 s entrance, so no measured frame
        // falls after it has ended.
        const double t = (frame++ % 60) / fps;
        // The samplers are made again for each frame, so their setup is part of the measured time.
        const auto samplers = MotionState::makeBlurSamples(c, t, shutter);
        double sink = 0;
        for (const GlyphSampler& sampler : *samplers)
            for (const GlyphSlot& slot : slots) {
                const GlyphPose p = sampler(slot);
                sink += p.alpha + p.offset.dy;
                // Poses are counted as they are made because the number of samplers depends on the
                // preset and shutter: 500 a frame with one sampler, 2,500 with five.
                ++poses;
            }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(poses));
}

void BM_GlyphPoses500Kinetic(benchmark::State& state) {
    glyphPoses(state, MotionPreset::kinetic, 0);
}
BENCHMARK(BM_GlyphPoses500Kinetic);

void BM_GlyphPoses500CountUp(benchmark::State& state) {
    glyphPoses(state, MotionPreset::count, 0);
}
BENCHMARK(BM_GlyphPoses500CountUp);

void BM_GlyphPoses500DecodeFiveSamplers(benchmark::State& state) {
    // The shutter of 1/60 s is half of a frame at 30 frames a second.
    glyphPoses(state, MotionPreset::decode, 1.0 / 60);
}
BENCHMARK(BM_GlyphPoses500DecodeFiveSamplers);

// One whole frame: 1,000 clip states and 500 glyph poses.
void BM_MotionFrame(benchmark::State& state) {
    const auto clips = makeClips(1000);
    Clip text;
    text.duration = 4;
    text.layer.content = LayerContent::text(TextContent{"Motion", TextStyle{}});
    text.motionIn = MotionPreset::slideWords;
    text.motionInDuration = 2;
    const auto slots = makeSlots(500);
    int frame = 0;
    for (auto _ : state) {
        const double t = (frame++ % 60) / fps;
        double sink = 0;
        for (const Clip& c : clips)
            sink += MotionState::evaluate(c, true, t, 2, 1080, 1920).opacity;
        // When no samplers come back the glyphs are skipped and the frame holds the clip states
        // alone. With a shutter of 0 only the first sampler is read.
        if (const auto samplers = MotionState::makeBlurSamples(text, t, 0))
            for (const GlyphSlot& slot : slots) sink += (*samplers)[0](slot).alpha;
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_MotionFrame);

}  // namespace
}  // namespace pelmora

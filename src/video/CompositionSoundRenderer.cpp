/*
 * Renders a composition's sound as interleaved stereo floats by summing its audio tracks chunk by
 * chunk. For each chunk a track produces raw sound from the edits under the position, then gets
 * its volume envelope and last its voice tap. Reader, filter and window carry on from one chunk to
 * the next, so positions must follow each other without gaps; a jump has to go through seek, which
 * makes the next produce set its edit up anew. Nothing here locks, so render and seek must not
 * overlap.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/media/AudioReader.h"
#include "platform/media/TempoFilter.h"
#include "video/CompositionPlayback.h"

namespace pelmora {
namespace {

constexpr int kRate = CompositionSoundRenderer::kSampleRate;
// sampleOf's 4 to 5 ratio and the stereo indexing below are written for 48000 Hz and two channels,
// so a change of either constant has to reach them too.
constexpr int kChannels = CompositionSoundRenderer::kChannels;
// Frames mixed at once; every buffer is this long.
constexpr std::size_t kChunk = 4096;
// Source frames kept for plain resampling.
constexpr std::size_t kWindow = 4096;
// Speed changes this small play the source as it is.
constexpr double kUnchanged = 0.001;
// Ticks per sample: 60000 / 48000.
constexpr double kTicksPerSample = double(kMediaTicksPerSecond) / kRate;

// The sample at a tick time (4 samples every 5 ticks), rounded to the nearest.
std::int64_t sampleOf(MediaTicks t) {
    // Splitting off whole groups of 5 ticks keeps the product small. t = 7 gives 4 + (8 + 2) / 5 =
    // 6 (5.6 rounded), and t = -7 gives -6, as the half is added away from zero.
    const std::int64_t whole = t / 5, rest = t % 5;
    return whole * 4 + (rest * 4 + (rest >= 0 ? 2 : -2)) / 5;
}

// The first sample at or after a time in seconds.
std::int64_t sampleAtOrAfter(double seconds) {
    // The small allowance keeps a product that rounding pushed just above a whole sample from
    // moving on to the next one. The clamp keeps the cast within 64 bits; a time that is not
    // finite gives 0.
    const double s = std::ceil(seconds * kRate - 1e-6);
    return std::isfinite(s) ? std::int64_t(std::clamp(s, -4e18, 4e18)) : 0;
}

void applyVolume(const VolumeAutomation& volume, std::int64_t first, float* samples,
                 std::size_t frames) {
    const auto& events = volume.events();
    if (events.empty()) return;
    // The same reading as VolumeAutomation::volumeAt, walked sample by sample.
    const double startTicks = double(first) * kTicksPerSample;
    // Finds the first event that starts after the chunk's first sample; the one before it, next -
    // 1, is in force. While next is 0 no event has begun and the gain stays 1.
    std::size_t next = std::size_t(std::upper_bound(events.begin(), events.end(), startTicks,
                                                    [](double t, const VolumeAutomation::Event& e) {
                                                        return t < double(e.start);
                                                    }) -
                                   events.begin());
    for (std::size_t i = 0; i < frames; ++i) {
        const double ticks = double(first + std::int64_t(i)) * kTicksPerSample;
        while (next < events.size() && double(events[next].start) <= ticks) ++next;
        float gain = 1;
        if (next > 0) {
            const VolumeAutomation::Event& e = events[next - 1];
            // An event without length takes its end value at once, which also avoids dividing by
            // zero below.
            if (e.duration <= 0) {
                gain = e.to;
            } else {
                const double u = (ticks - double(e.start)) / double(e.duration);
                // A fade from 1 to 0 over 60000 ticks has gain 0.75 at 15000 ticks in; past its
                // end the last value holds until another event starts.
                gain = u >= 1 ? e.to : float(e.from + (e.to - e.from) * u);
            }
        }
        samples[2 * i] *= gain;
        samples[2 * i + 1] *= gain;
    }
}

// One audio track's playback state. The track and volume pointers are borrowed from the
// composition and mix that State keeps alive; the reader, filter and window fit only the position
// reached so far.
struct TrackMix {
    const CompositionTrack* track = nullptr;
    const VolumeAutomation* volume = nullptr;
    bool keepsPitch = false;
    std::shared_ptr<VoiceProcessor> tap;  // this renderer's own, so renderers never share state
    std::vector<std::int64_t> tapCuts;    // span starts and ends, in samples, sorted

    std::size_t edit = 0;       // first edit not yet over
    std::int64_t playing = -1;  // the edit set up for reading
    enum class Mode { copy, tempo, resample } mode = Mode::copy;
    double factor = 1;  // source frames per output frame
    std::int64_t sourceEnd = 0;

    std::unique_ptr<AudioReader> reader;
    std::filesystem::path readerFile;
    std::int64_t readerNext = -1;  // source sample the reader gives next

    std::unique_ptr<TempoFilter> tempo;
    bool tempoFinished = false;

    std::vector<float> window = std::vector<float>(kWindow * kChannels);
    std::int64_t windowBase = 0;
    std::size_t windowFrames = 0;
    double sourcePosition = 0;

    std::vector<float> buffer = std::vector<float>(kChunk * kChannels);
    std::vector<float> scratch = std::vector<float>(TempoFilter::kMaxPush * kChannels);

    // Source frames of the playing edit, in order; fewer at the end of its stretch or file.
    std::size_t readSource(float* out, std::size_t want) {
        // Stops at the edit's end even where the file goes on: the reader is opened with a
        // practically endless range, so sourceEnd is the real limit.
        want = std::size_t(std::clamp<std::int64_t>(sourceEnd - readerNext, 0, std::int64_t(want)));
        std::size_t got = 0;
        while (got < want) {
            const std::size_t n = reader->read(out + got * kChannels, want - got);
            if (n == 0) break;
            got += n;
        }
        readerNext += std::int64_t(got);
        return got;
    }

    // Sets up reading of an edit at a position that may lie well inside it, as after a seek. The
    // position must fall within the edit's target: that makes b greater than a, so the division is
    // defined.
    void enter(std::size_t index, std::int64_t position) {
        const CompositionEdit& e = track->edits()[index];
        const std::int64_t a = sampleOf(e.target.start), b = sampleOf(e.target.end());
        const std::int64_t sourceStart = sampleOf(e.source.start);
        const std::int64_t sourceLength = sampleOf(e.source.end()) - sourceStart;
        // Two seconds of source played in one give 96000 / 48000 = 2, so an offset of 1000 output
        // frames starts 2000 source frames in.
        factor = double(std::max<std::int64_t>(sourceLength, 0)) / double(b - a);
        const std::int64_t offset = position - a;
        std::int64_t from;
        if (std::abs(factor - 1) <= kUnchanged) {
            mode = Mode::copy;
            from = sourceStart + offset;
            // Within the tolerance the source may be slightly shorter than the target, say 47990
            // frames for 48000. Reading on to the target's length takes the last 10 frames from
            // the file, where it has them, instead of leaving silence.
            sourceEnd = std::max(sourceStart + sourceLength, b - a + sourceStart);
        } else {
            mode = keepsPitch ? Mode::tempo : Mode::resample;
            from = sourceStart + std::llround(double(offset) * factor);
            sourceEnd = sourceStart + sourceLength;
        }
        // An edit that goes on in the same file at the very sample where reading stopped keeps the
        // open reader, so such a cut does not reopen the file.
        if (!reader || readerFile != *e.file || readerNext != from) {
            AudioReadSettings settings;
            settings.sampleRate = kRate;
            settings.channels = kChannels;
            settings.range = AudioTimeRange{double(from) / kRate, 1e9};
            reader.reset();
            reader = AudioReader::open(*e.file, settings);
            readerFile = *e.file;
            readerNext = from;
        }
        if (mode == Mode::tempo && factor > 0) {
            if (!tempo) tempo = std::make_unique<TempoFilter>(kRate, kChannels);
            tempo->reset(factor);
            tempoFinished = false;
        }
        if (mode == Mode::resample) {
            windowBase = readerNext;
            windowFrames = 0;
            sourcePosition = double(from);
        }
        playing = std::int64_t(index);
    }

    void fillCopy(float* out, std::size_t frames) {
        const std::size_t got = readSource(out, frames);
        // The rest must be zeroed, because the buffer still holds the previous chunk.
        std::fill(out + got * kChannels, out + frames * kChannels, 0.0f);
    }

    // Pulls before pushing, so that output left in the filter by an earlier call is used first.
    // When the source runs dry, finish is called once, the tail is pulled, and zeros fill what is
    // still short.
    void fillTempo(float* out, std::size_t frames) {
        std::size_t written = 0;
        while (written < frames) {
            written += tempo->pull(out + written * kChannels, frames - written);
            if (written >= frames) break;
            if (tempoFinished) {
                std::fill(out + written * kChannels, out + frames * kChannels, 0.0f);
                break;
            }
            const std::size_t got = readSource(scratch.data(), TempoFilter::kMaxPush);
            if (got == 0) {
                tempo->finish();
                tempoFinished = true;
            } else {
                tempo->push(scratch.data(), got);
            }
        }
    }

    // Makes the window hold source frames k and k + 1 when the source has them.
    bool cover(std::int64_t k) {
        while (k + 1 >= windowBase + std::int64_t(windowFrames)) {
            // Keeps at most frame k, so there is always room to read. With frames 0 to 4095 held
            // and k = 4095, that frame moves to the front and a full read makes the window 4095 to
            // 8190.
            const std::int64_t drop =
                std::clamp<std::int64_t>(k - windowBase, 0, std::int64_t(windowFrames));
            std::memmove(window.data(), window.data() + drop * kChannels,
                         (windowFrames - std::size_t(drop)) * kChannels * sizeof(float));
            windowFrames -= std::size_t(drop);
            windowBase += drop;
            const std::size_t got =
                readSource(window.data() + windowFrames * kChannels, kWindow - windowFrames);
            windowFrames += got;
            // At the end of the source its last frame still counts without a successor;
            // fillResample then blends it towards zero.
            if (got == 0) return k >= windowBase && k < windowBase + std::int64_t(windowFrames);
        }
        return true;
    }

    void fillResample(float* out, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            // Linear interpolation: q = 10.25 gives k = 10 and u = 0.25, so the output is three
            // quarters of frame 10 and one quarter of frame 11.
            const double q = sourcePosition + double(i) * factor;
            const std::int64_t k = std::int64_t(std::floor(q));
            float* o = out + i * kChannels;
            if (k < windowBase || !cover(k)) {
                o[0] = o[1] = 0;
                continue;
            }
            const float u = float(q - double(k));
            const float* s0 = window.data() + (k - windowBase) * kChannels;
            const bool hasNext = k + 1 < windowBase + std::int64_t(windowFrames);
            for (int c = 0; c < kChannels; ++c) {
                const float next = hasNext ? s0[kChannels + c] : 0.0f;
                o[c] = s0[c] + (next - s0[c]) * u;
            }
        }
        // The fractional part is carried over, so interpolation runs on smoothly across chunk
        // borders.
        sourcePosition += double(frames) * factor;
    }

    // The track's sound over [position, position + frames), before volume and tap.
    void produce(std::int64_t position, float* out, std::size_t frames) {
        const auto& edits = track->edits();
        std::size_t done = 0;
        while (done < frames) {
            // The edit index only moves forward here, so going back needs a seek. Afterwards the
            // edit ends later than this sample, which makes each n below at least 1 and lets the
            // loop finish.
            const std::int64_t at = position + std::int64_t(done);
            while (edit < edits.size() && sampleOf(edits[edit].target.end()) <= at) ++edit;
            float* o = out + done * kChannels;
            if (edit >= edits.size()) {
                std::fill(o, out + frames * kChannels, 0.0f);
                return;
            }
            const CompositionEdit& e = edits[edit];
            const std::int64_t a = sampleOf(e.target.start), b = sampleOf(e.target.end());
            if (at < a) {
                const std::size_t n = std::size_t(std::min<std::int64_t>(a - at, frames - done));
                std::fill(o, o + n * kChannels, 0.0f);
                done += n;
                continue;
            }
            const std::size_t n = std::size_t(std::min<std::int64_t>(b - at, frames - done));
            if (e.isEmpty()) {
                std::fill(o, o + n * kChannels, 0.0f);
            } else {
                // Runs once per edit; later chunks continue from the state it left.
                if (playing != std::int64_t(edit)) enter(edit, at);
                switch (mode) {
                    case Mode::copy:
                        fillCopy(o, n);
                        break;
                    case Mode::tempo:
                        fillTempo(o, n);
                        break;
                    case Mode::resample:
                        fillResample(o, n);
                        break;
                }
            }
            done += n;
        }
    }

    void applyTap(std::int64_t position, float* samples, std::size_t frames) {
        if (!tap) return;
        // Cut at span edges so that every piece lies wholly inside or outside a span.
        std::size_t done = 0;
        auto cut = std::upper_bound(tapCuts.begin(), tapCuts.end(), position);
        while (done < frames) {
            const std::int64_t at = position + std::int64_t(done);
            while (cut != tapCuts.end() && *cut <= at) ++cut;
            std::size_t n = frames - done;
            // A cut at 1000 splits a chunk of 4096 frames from position 0 into 1000 and 3096, each
            // handed over with its own start time.
            if (cut != tapCuts.end()) n = std::min<std::size_t>(n, std::size_t(*cut - at));
            float* channels[kChannels] = {samples + done * kChannels,
                                          samples + done * kChannels + 1};
            tap->processChannels(channels, kChannels, kChannels, n, double(at) / kRate);
            done += n;
        }
    }

    void seek(std::int64_t position) {
        edit = 0;
        while (edit < track->edits().size() &&
               sampleOf(track->edits()[edit].target.end()) <= position)
            ++edit;
        // Makes produce call enter again even if the new position lies in the same edit. The
        // reader stays, as it may already stand at the right sample.
        playing = -1;
        if (tap) tap->prepare(kChunk, VoiceProcessor::Format{});
    }
};

}  // namespace

struct CompositionSoundRenderer::State {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const CompositionAudioMix> audioMix;
    std::vector<TrackMix> tracks;
    std::int64_t position = 0;
};

CompositionSoundRenderer::CompositionSoundRenderer(
    std::shared_ptr<const Composition> composition,
    std::shared_ptr<const CompositionAudioMix> audioMix)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.composition = std::move(composition);
    s.audioMix = std::move(audioMix);
    if (!s.composition) return;
    s.tracks.reserve(s.composition->tracks().size());
    for (const CompositionTrack& track : s.composition->tracks()) {
        if (track.kind() != CompositionMediaKind::audio) continue;
        TrackMix& mix = s.tracks.emplace_back();
        mix.track = &track;
        const AudioMixInputParameters* parameters =
            s.audioMix ? s.audioMix->parameters(track.trackID()) : nullptr;
        // A track without parameters plays at full volume without a tap, and a changed speed is
        // resampled, so its pitch shifts.
        if (!parameters) continue;
        mix.volume = &parameters->volume;
        mix.keepsPitch = parameters->keepsPitch;
        if (parameters->tap && !parameters->tap->spans().empty()) {
            mix.tap = std::make_shared<VoiceProcessor>(parameters->tap->spans());
            mix.tap->prepare(kChunk, VoiceProcessor::Format{});
            for (const VoiceProcessor::Span& span : mix.tap->spans()) {
                mix.tapCuts.push_back(sampleAtOrAfter(span.start - VoiceProcessor::spanTolerance));
                mix.tapCuts.push_back(sampleAtOrAfter(span.end));
            }
            // applyTap bisects the cuts and walks them forwards, so they must ascend, also where
            // spans overlap.
            std::sort(mix.tapCuts.begin(), mix.tapCuts.end());
        }
    }
}

CompositionSoundRenderer::~CompositionSoundRenderer() = default;

void CompositionSoundRenderer::render(float* out, std::size_t frames) {
    State& s = *state_;
    std::fill(out, out + frames * kChannels, 0.0f);
    std::size_t done = 0;
    while (done < frames) {
        // Each track's buffer holds kChunk frames and its tap was prepared for as many, so longer
        // requests are split.
        const std::size_t n = std::min(kChunk, frames - done);
        float* o = out + done * kChannels;
        for (TrackMix& track : s.tracks) {
            float* buffer = track.buffer.data();
            track.produce(s.position, buffer, n);
            if (track.volume) applyVolume(*track.volume, s.position, buffer, n);
            track.applyTap(s.position, buffer, n);
            for (std::size_t i = 0; i < n * kChannels; ++i) o[i] += buffer[i];
        }
        // Moves on only after the last track, since all of them read this position.
        s.position += std::int64_t(n);
        done += n;
    }
}

void CompositionSoundRenderer::seek(MediaTicks t) {
    State& s = *state_;
    s.position = sampleOf(t);
    for (TrackMix& track : s.tracks) track.seek(s.position);
}

}  // namespace pelmora

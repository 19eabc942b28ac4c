/*
 * Cuts 16 kHz mono samples into overlapping frames as they arrive, reduces each frame to a level,
 * a spectral flux and a flatness, and later turns runs of frames into speech and music
 * confidences. feed() fills pending_ and runs analyseFrame() whenever 512 samples are ready, which
 * appends to frames_. finish() reads frames_ and fed_ without changing them, so it may be called
 * midway and again after more samples. The FFT buffers and previous_ are rewritten by every frame,
 * so an object takes samples from one thread at a time.
 */
#include "platform/dsp/SoundClassifier.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace pelmora {
namespace {

constexpr std::size_t kFrame = 512;  // 32 ms
constexpr std::size_t kHop = 160;    // 10 ms
constexpr std::size_t kBins = kFrame / 2 + 1;
constexpr double kFrameSeconds = double(kHop) / SoundClassifier::sampleRate;

// FFTW's planner is not thread-safe; the plans themselves are.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

double logistic(double x) {
    return 1 / (1 + std::exp(-x));
}

}  // namespace

// fftwf_execute() works on the very arrays the plan was made with, so buffers and plan are kept
// together and live equally long.
struct SoundClassifier::Fft {
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;
    std::vector<float> hann;

    Fft() : hann(kFrame) {
        for (std::size_t i = 0; i < kFrame; ++i)
            hann[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / kFrame));
        std::lock_guard guard(plannerLock());
        in = fftwf_alloc_real(kFrame);
        out = fftwf_alloc_complex(kBins);
        plan = fftwf_plan_dft_r2c_1d(int(kFrame), in, out, FFTW_ESTIMATE);
    }
    ~Fft() {
        // Destroying a plan touches the planner's shared state too, hence the same lock.
        std::lock_guard guard(plannerLock());
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
};

// overlap must stay below 1: finish() steps by hop_ and ends only because the start time grows.
SoundClassifier::SoundClassifier(double window, double overlap)
    : fft_(std::make_unique<Fft>()),
      window_(window),
      hop_(window * (1 - overlap)),
      pending_(kFrame, 0.0f),
      previous_(kBins, 0.0f) {}

// Defined here, where Fft is a complete type, because unique_ptr needs its destructor.
SoundClassifier::~SoundClassifier() = default;

void SoundClassifier::feed(const float* samples, std::size_t count) {
    fed_ += count;
    while (count > 0) {
        const std::size_t n = std::min(count, kFrame - filled_);
        std::copy(samples, samples + n, pending_.begin() + std::ptrdiff_t(filled_));
        filled_ += n;
        samples += n;
        count -= n;
        if (filled_ == kFrame) {
            analyseFrame();
            // The last 352 samples open the next frame, so after the first 512 each further 160
            // yield one: 16000 samples give 1 + 15488 / 160 = 97 frames.
            std::copy(pending_.begin() + kHop, pending_.end(), pending_.begin());
            filled_ = kFrame - kHop;
        }
    }
}

void SoundClassifier::analyseFrame() {
    Fft& fft = *fft_;
    double energy = 0;
    for (std::size_t i = 0; i < kFrame; ++i) {
        // The level uses the samples before the Hann window, which would lower it.
        energy += double(pending_[i]) * pending_[i];
        fft.in[i] = pending_[i] * fft.hann[i];
    }
    fftwf_execute(fft.plan);

    // Magnitudes for the flux; flatness over 100 Hz to 5 kHz, where voices and instruments sit.
    constexpr std::size_t low = 100 * kFrame / sampleRate + 1;
    // Bins are 31.25 Hz apart, so low is 3 + 1 = 4 (125 Hz) and high is 160: 157 bins.
    constexpr std::size_t high = 5000 * kFrame / sampleRate;
    double total = 0, logSum = 0, powerSum = 0;
    for (std::size_t k = 0; k < kBins; ++k) {
        const double re = fft.out[k][0], im = fft.out[k][1];
        const double power = re * re + im * im;
        total += std::sqrt(power);
        if (k >= low && k <= high) {
            logSum += std::log(power + 1e-12);
            powerSum += power;
        }
    }
    double flux = 0;
    // Dividing by the sum makes the magnitudes add up to 1, so loudness drops out of the flux.
    const double scale = total > 0 ? 1 / total : 0;
    for (std::size_t k = 0; k < kBins; ++k) {
        const double re = fft.out[k][0], im = fft.out[k][1];
        const float p = float(std::sqrt(re * re + im * im) * scale);
        flux += std::abs(p - previous_[k]);
        previous_[k] = p;
    }
    const double bands = double(high - low + 1);
    const double flatness =
        powerSum > 0 ? 10 * (logSum / bands - std::log(powerSum / bands + 1e-12)) / std::log(10.0)
                     : 0;
    // The first frame has only zeros to be compared with, which would give a flux near 1, so it is
    // stored as 0.
    frames_.push_back({float(10 * std::log10(energy / kFrame + 1e-12)),
                       float(frames_.empty() ? 0 : flux), float(flatness)});
}

SoundClassifier::Window SoundClassifier::judge(std::size_t first, std::size_t count,
                                               double start) const {
    Window result{start};
    // Fewer frames may exist than are asked for: a sound of 1 s has 97 of the 100.
    const std::size_t end = std::min(frames_.size(), first + count);
    if (first >= end) return result;
    float loudest = -120;
    double power = 0;
    for (std::size_t i = first; i < end; ++i) {
        loudest = std::max(loudest, frames_[i].level);
        power += std::pow(10.0, frames_[i].level / 10);
    }
    const double n = double(end - first);
    if (10 * std::log10(power / n + 1e-12) < -60) return result;  // silence: no label

    // The level's spread in dB (frames more than 45 dB down count as 45 dB down), and the
    // spectrum's change and tonality over the frames that carry sound.
    double mean = 0, square = 0, flux = 0, flat = 0;
    int active = 0;
    for (std::size_t i = first; i < end; ++i) {
        const double level = std::max(frames_[i].level, loudest - 45.0f);
        mean += level;
        square += level * level;
        if (frames_[i].level > loudest - 25) {
            flux += frames_[i].flux;
            flat += frames_[i].flatness;
            ++active;
        }
    }
    mean /= n;
    // Rounding can push the variance of a steady level just below zero, where sqrt() gives NaN.
    const double spread = std::sqrt(std::max(0.0, square / n - mean * mean));
    flux /= std::max(active, 1);
    flat /= std::max(active, 1);

    // Speech rises and falls by 8 dB and more within a second and its spectrum keeps changing
    // (normalised flux near 0.4); held notes stay within a dB or two and change only at note
    // onsets (flux under 0.1), with a far less flat spectrum than voices (-60 against -20 dB).
    const double syllabic = logistic((spread - 5) / 1.2);
    const double changing = logistic((flux - 0.2) / 0.05);
    const double tonal = logistic((-flat - 30) / 4);
    // Speech needs both signs: spread 8 and flux 0.4 give 0.92 * 0.98 = 0.91. Spread 2, flux 0.1
    // and flatness -60 give speech 0.01 and music 0.99 * 1.00 * 0.96 = 0.95.
    result.speech = syllabic * changing;
    result.music = (1 - result.speech) * tonal * (1 - syllabic * 0.5);
    return result;
}

std::vector<SoundClassifier::Window> SoundClassifier::finish() {
    std::vector<Window> windows;
    const double duration = double(fed_) / sampleRate;
    const auto perWindow = std::size_t(std::llround(window_ / kFrameSeconds));
    if (duration <= 0) return windows;
    if (duration < window_) {
        windows.push_back(judge(0, perWindow, 0));
        return windows;
    }
    for (std::size_t k = 0;; ++k) {
        const double start = double(k) * hop_;
        // The 1e-9 keeps a window that ends exactly with the sound despite rounding: 2.5 s with
        // the default settings gives starts 0, 0.5, 1 and 1.5.
        if (start + window_ > duration + 1e-9) break;
        windows.push_back(
            judge(std::size_t(std::llround(start / kFrameSeconds)), perWindow, start));
    }
    return windows;
}

}  // namespace pelmora

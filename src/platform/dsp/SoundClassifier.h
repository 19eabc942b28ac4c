#pragma once
// Tells speech from music in a mono sound, window by window, from spectral features: how
// strongly the level rises and falls at the pace of syllables, how fast the spectrum changes,
// and how tonal and steady it is. Confidences are 0...1 per label; silence gets none.

#include <cstddef>
#include <memory>
#include <vector>

namespace pelmora {

class SoundClassifier {
public:
    static constexpr int sampleRate = 16000;  // of the samples fed

    struct Window {
        double start = 0;  // seconds
        double speech = 0;
        double music = 0;
        double singing = 0;
    };

    // Windows of `window` seconds, a new one every window × (1 − overlap) seconds.
    explicit SoundClassifier(double window = 1.0, double overlap = 0.5);
    ~SoundClassifier();
    SoundClassifier(const SoundClassifier&) = delete;
    SoundClassifier& operator=(const SoundClassifier&) = delete;

    // Mono samples at `sampleRate`, in order, in pieces of any size.
    void feed(const float* samples, std::size_t count);
    // The windows of everything fed: every whole window, and one window at 0 for a sound
    // shorter than a window.
    std::vector<Window> finish();

private:
    struct Frame {
        float level;     // dB
        float flux;      // 0...2: change of the normalised spectrum since the previous frame
        float flatness;  // dB, 0 for noise, far below for pure tones
    };
    void analyseFrame();
    Window judge(std::size_t first, std::size_t count, double start) const;

    struct Fft;
    std::unique_ptr<Fft> fft_;
    double window_, hop_;
    std::vector<float> pending_;  // samples not yet framed
    std::size_t filled_ = 0;
    std::size_t fed_ = 0;
    std::vector<float> previous_;  // the last frame's normalised magnitudes
    std::vector<Frame> frames_;
};

}  // namespace pelmora

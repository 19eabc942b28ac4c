#pragma once
// A sound input that the test feeds by hand: a sine tone generated here, delivered on the
// calling thread when the test says so, as a microphone would deliver it on its own thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstddef>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio_io/SoundInput.h"

namespace pelmora::testing {

class ToneInput final : public SoundInput {
public:
    // What the test sees of the inputs it handed out, also after the recorder dropped them.
    struct Shared {
        double frequency = 440;
        double amplitude = 0.5;
        bool refuses = false;  // start answers false
        std::string refusal;   // the reason a refused start gives
        int made = 0;
        int started = 0;
        int stopped = 0;
        bool running = false;
        std::size_t sent = 0;  // samples of the tone so far
        Receiver receiver;
    };

    explicit ToneInput(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
        ++shared_->made;
    }
    ~ToneInput() override { stop(); }

    bool start(Receiver receiver) override {
        if (shared_->refuses) return false;
        ++shared_->started;
        shared_->running = true;
        shared_->receiver = std::move(receiver);
        return true;
    }
    std::string failureReason() const override {
        return shared_->refuses ? shared_->refusal : std::string();
    }
    void stop() override {
        if (!shared_->running) return;
        shared_->running = false;
        shared_->receiver = nullptr;
        ++shared_->stopped;
    }

    // Delivers `seconds` more of the tone to the running input, if any.
    static void feed(Shared& shared, double seconds) {
        if (!shared.running || !shared.receiver) return;
        const std::size_t count = std::size_t(std::lround(seconds * kSampleRate));
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = float(shared.amplitude *
                               std::sin(2 * std::numbers::pi * shared.frequency *
                                        double(shared.sent + i) / kSampleRate));
        shared.sent += count;
        shared.receiver(samples.data(), samples.size());
    }

private:
    std::shared_ptr<Shared> shared_;
};

// The median frequency of a mono or interleaved signal, from the periods between its rising
// zero crossings (a dropout leaves the other periods whole).
inline double risingCrossingFrequency(const std::vector<float>& samples, int rate, int stride = 1,
                                      std::size_t from = 0, std::size_t to = SIZE_MAX) {
    std::vector<double> periods;
    std::optional<double> last;
    to = std::min(to, samples.size() / std::size_t(stride));
    for (std::size_t i = from + 1; i < to; ++i) {
        const float a = samples[(i - 1) * stride], b = samples[i * stride];
        if (a < 0 && b >= 0) {
            const double at = double(i - 1) + double(-a) / double(b - a);
            if (last) periods.push_back(at - *last);
            last = at;
        }
    }
    if (periods.empty()) return 0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return rate / periods[periods.size() / 2];
}

}  // namespace pelmora::testing

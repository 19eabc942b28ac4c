#pragma once
// The K-weighting of loudness metering at 48 kHz: the shelving pre-filter, then the RLB
// high-pass, with the coefficients the loudness standard tabulates for that rate.

#include <cstddef>

namespace pelmora {

class KWeighting {
public:
    static constexpr double sampleRate = 48000;

    // One channel's filter; its state runs on from one buffer to the next. `in` and `out`
    // may be the same buffer.
    void process(const float* in, float* out, std::size_t count);
    void reset();

private:
    struct Section {
        double b0, b1, b2, a1, a2;
        double z1 = 0, z2 = 0;
    };
    Section shelf_{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                   0.73248077421585};
    Section highPass_{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
};

}  // namespace pelmora

#pragma once
// One second-order filter section in transposed direct form II, on single-precision samples,
// with the Audio EQ Cookbook's designs.

#include <cstddef>

namespace pelmora {

struct Biquad {
    // Normalised coefficients (a0 = 1); the identity passes samples unchanged.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;  // state

    // Cookbook designs at `rate` samples per second.
    static Biquad highPass(double rate, double frequency, double q);
    static Biquad peaking(double rate, double frequency, double q, double gainDB);
    // Coefficients given as b0, b1, b2, a1, a2 (a0 = 1), rounded to single precision.
    static Biquad fromCoefficients(double b0, double b1, double b2, double a1, double a2);

    float process(float x) {
        const float y = b0 * x + z1;
        z1 = z2 + b1 * x - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }
    // `in` and `out` may be the same buffer.
    void process(const float* in, float* out, std::size_t count);
    // Takes another section's coefficients and keeps this one's state.
    void setCoefficients(const Biquad& other);
    void reset() { z1 = z2 = 0; }

    // The magnitude of the response at `frequency`, in dB.
    double responseDB(double rate, double frequency) const;
};

}  // namespace pelmora

/*
 * Designs, runs and measures second-order filter sections. The designs compute in double, divide
 * by a0 and go through fromCoefficients, which rounds to float and starts from cleared state.
 * Buffer processing carries that state from call to call, so a stream may be cut into blocks of
 * any size.
 */
#include "platform/dsp/Biquad.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace pelmora {

Biquad Biquad::fromCoefficients(double b0, double b1, double b2, double a1, double a2) {
    Biquad q;
    q.b0 = static_cast<float>(b0);
    q.b1 = static_cast<float>(b1);
    q.b2 = static_cast<float>(b2);
    q.a1 = static_cast<float>(a1);
    q.a2 = static_cast<float>(a2);
    return q;
}

Biquad Biquad::highPass(double rate, double frequency, double q) {
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double cosw = std::cos(w), alpha = std::sin(w) / (2 * q);
    // q must not be 0, and the frequency belongs between 0 and rate / 2, where alpha is positive.
    const double a0 = 1 + alpha;
    return fromCoefficients((1 + cosw) / 2 / a0, -(1 + cosw) / a0, (1 + cosw) / 2 / a0,
                            -2 * cosw / a0, (1 - alpha) / a0);
}

Biquad Biquad::peaking(double rate, double frequency, double q, double gainDB) {
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double cosw = std::cos(w), alpha = std::sin(w) / (2 * q);
    // The gain at the centre is A squared, hence 40 and not 20: 20 dB gives A of about 3.16 and a
    // tenfold peak. At 0 dB numerator and denominator are equal.
    const double A = std::pow(10.0, gainDB / 40);
    const double a0 = 1 + alpha / A;
    return fromCoefficients((1 + alpha * A) / a0, -2 * cosw / a0, (1 - alpha * A) / a0,
                            -2 * cosw / a0, (1 - alpha / A) / a0);
}

void Biquad::process(const float* in, float* out, std::size_t count) {
    // The state lives in registers for the loop.
    float s1 = z1, s2 = z2;
    for (std::size_t i = 0; i < count; ++i) {
        // Read before out[i] is written, which lets both buffers be the same.
        const float x = in[i];
        const float y = b0 * x + s1;
        s1 = s2 + b1 * x - a1 * y;
        s2 = b2 * x - a2 * y;
        out[i] = y;
    }
    z1 = s1;
    z2 = s2;
}

void Biquad::setCoefficients(const Biquad& other) {
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a1 = other.a1;
    a2 = other.a2;
}

double Biquad::responseDB(double rate, double frequency) const {
    const std::complex<double> z1inv = std::polar(1.0, -2 * std::numbers::pi * frequency / rate);
    const std::complex<double> z2inv = z1inv * z1inv;
    const std::complex<double> h = (double(b0) + double(b1) * z1inv + double(b2) * z2inv) /
                                   (1.0 + double(a1) * z1inv + double(a2) * z2inv);
    // A zero magnitude gives minus infinity.
    return 20 * std::log10(std::abs(h));
}

}  // namespace pelmora

/*
 * Turns an image and a few adjustment parameters into a new image, by handing a per-pixel colour
 * function, or for hue a matrix, to the image. Exposure and white balance reduce to three channel
 * gains applied in linear light through shared cached tables; the other adjustments work directly
 * on the values they are given. Where a row kernel exists, it handles a leading run of pixels and
 * reports how many, and a scalar loop with matching arithmetic finishes the row. The tone curve
 * becomes a sampled table and goes through the general curve lookup. Adjustments taking double
 * parameters, and the tone curve, return an empty image when an input is not finite.
 */
#include "platform/imaging/ColorFilters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Finite.h"
#include "platform/imaging/kernels/ColorKernels.h"

namespace pelmora {
namespace {

float luma(const float* p) {
    return kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2];
}

// A colour map of r, g, b (alpha untouched) as a colour function.
template <class F>
Image mapRGB(const Image& image, F f) {
    if (image.isEmpty()) return {};
    // The function f is captured by value, so the colour function holds no reference to this
    // call's locals.
    return image.mappedColors([f](float* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, p += 4) f(p);
    });
}

// The colour of a black body at `kelvin` in linear sRGB (Tanner Helland's fit of the
// Planckian locus, 1000...40000 K).
std::array<float, 3> blackBody(double kelvin) {
    // Work in hundreds of kelvin. For 6500 K, t is 65: red is 255, green about 254 and blue about
    // 250, before the conversion to linear.
    const double t = std::clamp(kelvin, 1000.0, 40000.0) / 100;
    double r = t <= 66 ? 255 : 329.698727446 * std::pow(t - 60, -0.1332047592);
    double g = t <= 66 ? 99.4708025861 * std::log(t) - 161.1195681661
                       : 288.1221695283 * std::pow(t - 60, -0.0755148492);
    // At t of 19 and below blue is fixed at 0, which also keeps the logarithm away from t = 10,
    // where its argument reaches zero.
    double b = t >= 66 ? 255 : (t <= 19 ? 0 : 138.5177312231 * std::log(t - 10) - 305.0447927307);
    auto channel = [](double v) {
        // The floor of 1e-3 matters because temperatureAndTint divides by these channels, and blue
        // is 0 up to 1900 K.
        return std::max(srgbToLinear(float(std::clamp(v, 0.0, 255.0) / 255)), 1e-3f);
    };
    return {channel(r), channel(g), channel(b)};
}

// An S-curve that leaves 0, 0.5 and 1 in place, darkens below the middle and lightens above it:
// 0.25 gives 0.0625 * 2.5 = 0.156. Input outside 0...1 is held at the ends.
float smooth(float y) {
    const float u = std::clamp(y, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

// The sRGB colour after `gain` in linear light (what the exact formulas give).
float gainedExactly(float c, float gain) {
    return linearToSRGB(srgbToLinear(c) * gain);
}

// Decoding, the gain and encoding folded into one table per channel over -0.5...2.5 (the range
// colours reach after the earlier steps), linear between entries: within 1e-5 of the
// formulas; values outside the range use the formulas. Tables are kept for the last few gains,
// as each frame's graph asks for the same ones again.
class GainTable {
public:
    static constexpr float kLower = -0.5f, kUpper = 2.5f;
    static constexpr int kStepsPerUnit = 2048;
    // 3 units times 2048 gives 6144 steps, hence 6145 entries per channel, since both ends are
    // stored.
    static constexpr int kSteps = int((kUpper - kLower) * kStepsPerUnit);

    explicit GainTable(const std::array<float, 3>& gains) : gains_(gains) {
        entries_.resize(3 * std::size_t(kSteps + 1));
        for (int k = 0; k < 3; ++k) {
            float* t = entries_.data() + std::size_t(k) * (kSteps + 1);
            for (int i = 0; i <= kSteps; ++i) {
                t[i] = gainedExactly(kLower + float(i) / kStepsPerUnit, gains[std::size_t(k)]);
            }
            // The last argument is the spacing between a channel's entries: 1 here, where each
            // channel is contiguous, but 3 in colorCurves, where the channels are interleaved.
            const std::vector<double> pairs = kernels::entryPairs(t, kSteps, 1);
            pairs_.insert(pairs_.end(), pairs.begin(), pairs.end());
        }
    }

    static std::shared_ptr<const GainTable> forGains(const std::array<float, 3>& gains) {
        static std::mutex mutex;
        static std::vector<std::shared_ptr<const GainTable>> recent;  // newest last
        // The lock is held while a missing table is built, so threads asking for the same gains at
        // once build it once; others wait meanwhile.
        std::lock_guard lock(mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if ((*it)->gains_ == gains) {
                // Copied before the erase, which invalidates the iterator. Moving the hit to the
                // back makes the front the least recently used entry.
                auto found = *it;
                recent.erase(it);
                recent.push_back(found);
                return found;
            }
        }
        // Drop the oldest before adding, so at most 8 stay cached. A dropped table lives on while
        // a colour function still holds it.
        if (recent.size() >= 8) recent.erase(recent.begin());
        recent.push_back(std::make_shared<const GainTable>(gains));
        return recent.back();
    }

    // Channel k of c.
    float operator()(int k, float c) const {
        const float x = (c - kLower) * float(kStepsPerUnit);
        // Written as a negated test so that NaN also takes the formulas and never reaches the
        // integer conversion. The strict upper bound keeps i at 6143 or less, so t[1] is at most
        // the last entry.
        if (!(x >= 0 && x < float(kSteps))) [[unlikely]]
            return gainedExactly(c, gains_[std::size_t(k)]);
        const int i = int(x);
        const float f = x - float(i);
        const float* t = entries_.data() + std::size_t(k) * (kSteps + 1) + i;
        return t[0] + f * (t[1] - t[0]);
    }

    // Every pixel's r, g, b of a row.
    void applyRow(float* p, std::size_t n) const {
        // Whole vectors while every colour lies within the tables; a pixel past them by the
        // formulas.
        for (std::size_t i = 0; i < n; ++i) {
            // The kernel resumes at pixel i and returns how many it finished. The pixel where it
            // stops is done below, and the loop's own increment steps past it, so each pass
            // advances even if the kernel returns 0.
            i += kernels::gainTableRow(pairs_.data(), kSteps, kLower, float(kStepsPerUnit),
                                       p + 4 * i, n - i);
            if (i == n) break;
            float* q = p + 4 * i;
            q[0] = (*this)(0, q[0]);
            q[1] = (*this)(1, q[1]);
            q[2] = (*this)(2, q[2]);
        }
    }

private:
    std::array<float, 3> gains_;
    std::vector<float> entries_;  // kSteps + 1 per channel, red first
    std::vector<double> pairs_;   // kSteps entry pairs per channel (kernels::entryPairs)
};

// Colour through linear light: each channel to linear, times its gain, back to sRGB, by one
// table lookup per channel.
Image scaledInLinearLight(const Image& image, const std::array<float, 3>& gains) {
    if (image.isEmpty()) return {};
    std::shared_ptr<const GainTable> table = GainTable::forGains(gains);
    return image.mappedColors(
        [table = std::move(table)](float* p, std::size_t n) { table->applyRow(p, n); });
}

// Moves each channel along the line through its grey: s = 0 gives grey, 1 changes nothing, above 1
// strengthens the colour. The luma is taken before the loop because the loop overwrites p. Results
// are not clamped.
void saturate(float* p, float s) {
    const float y = luma(p);
    for (int k = 0; k < 3; ++k) p[k] = y + s * (p[k] - y);
}

}  // namespace

// The curve is mirrored through zero: the magnitude is converted and the sign put back, so
// negative colours survive where a fractional power of a negative number would give NaN. For
// example 0.5 gives about 0.214 and -0.5 about -0.214.
float srgbToLinear(float c) {
    const float a = std::abs(c);
    const float v = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
    return c < 0 ? -v : v;
}

float linearToSRGB(float c) {
    const float a = std::abs(c);
    const float v = a <= 0.0031308f ? a * 12.92f : 1.055f * std::pow(a, 1 / 2.4f) - 0.055f;
    return c < 0 ? -v : v;
}

Image exposureAdjusted(const Image& image, double ev) {
    if (!finite(ev)) return {};
    // Each unit of ev doubles linear light. With ev = 1, an encoded 0.5 is 0.214 linear, becomes
    // 0.428 and encodes to about 0.686.
    const float gain = float(std::exp2(ev));
    return scaledInLinearLight(image, std::array<float, 3>{gain, gain, gain});
}

Image colorControls(const Image& image, double brightness, double contrast, double saturation) {
    if (!finite(brightness) || !finite(contrast) || !finite(saturation)) return {};
    const float b = float(brightness), c = float(contrast), s = float(saturation);
    return image.mappedColors([=](float* p, std::size_t n) {
        std::size_t i = kernels::controlsRow(p, n, b, c, s);
        for (p += 4 * i; i < n; ++i, p += 4) {
            saturate(p, s);
            // Brightness is added before contrast, so contrast scales it too, pivoting on 0.5:
            // with b = 0.1 and c = 2, 0.6 becomes (0.7 - 0.5) * 2 + 0.5 = 0.9.
            for (int k = 0; k < 3; ++k) p[k] = (p[k] + b - 0.5f) * c + 0.5f;
        }
    });
}

Image vibranceAdjusted(const Image& image, double amount) {
    if (!finite(amount)) return {};
    const float a = float(amount);
    return image.mappedColors([a](float* p, std::size_t n) {
        std::size_t i = kernels::vibranceRow(p, n, a);
        for (p += 4 * i; i < n; ++i, p += 4) {
            const float chroma =
                std::clamp(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 0.0f, 1.0f);
            // Dull pixels change more than vivid ones: with a = 0.5, a chroma of 0.2 gives a
            // factor of 1.4 and 0.8 gives 1.1. The floor at 0 stops a strongly negative amount
            // from turning colours into their opposites.
            saturate(p, std::max(1 + a * (1 - chroma), 0.0f));
        }
    });
}

Image temperatureAndTint(const Image& image, double neutralKelvin, double neutralTint,
                         double targetKelvin, double targetTint) {
    if (!finite(neutralKelvin) || !finite(neutralTint) || !finite(targetKelvin) ||
        !finite(targetTint)) {
        return {};
    }
    const auto from = blackBody(neutralKelvin), to = blackBody(targetKelvin);
    // Dividing the neutral's colour by the target's means a target cooler in kelvin than the
    // neutral raises blue relative to red; equal temperatures give gains of 1.
    std::array<float, 3> gain{from[0] / to[0], from[1] / to[1], from[2] / to[2]};
    // Raising the tint by 150 halves green's gain, before normalisation.
    gain[1] *= float(std::exp2(-(targetTint - neutralTint) / 150));
    // Dividing by the luma-weighted sum keeps the linear luma of a grey unchanged, so the shift
    // alters colour rather than overall brightness. It must follow the tint step, which changes
    // green.
    const float norm = kLumaR * gain[0] + kLumaG * gain[1] + kLumaB * gain[2];
    for (float& g : gain) g /= norm;
    return scaledInLinearLight(image, gain);
}

Image hueAdjusted(const Image& image, double radians) {
    if (!finite(radians)) return {};
    const float c = float(std::cos(radians)), s = float(std::sin(radians));
    // A rotation about the grey axis. Every row and column sums to c + 3t = 1, so greys stay put.
    // At a third of a turn c = -0.5, t = 0.5 and r3 = 0.5, and the matrix becomes a pure
    // permutation of the channels.
    const float t = (1 - c) / 3, r3 = std::sqrt(1.0f / 3) * s;
    ColorMatrix m;
    m.r = {c + t, t - r3, t + r3, 0};
    m.g = {t + r3, c + t, t - r3, 0};
    m.b = {t - r3, t + r3, c + t, 0};
    return image.colorMatrix(m);
}

Image colorCurves(const Image& image, std::shared_ptr<const std::vector<float>> table, int entries,
                  float lower, float upper) {
    // The table holds entries triples of r, g, b. Two entries are the least that interpolation can
    // use, and the negated comparison also refuses NaN bounds.
    if (image.isEmpty() || !table || entries < 2 || table->size() != std::size_t(entries) * 3 ||
        !(upper > lower)) {
        return {};
    }
    const float scale = float(entries - 1) / (upper - lower);
    // Each channel's neighbouring entries side by side, for the vector rows.
    auto pairs = std::make_shared<std::vector<double>>();
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> channel = kernels::entryPairs(table->data() + k, entries - 1, 3);
        pairs->insert(pairs->end(), channel.begin(), channel.end());
    }
    return image.mappedColors([table, pairs, entries, lower, scale](float* p, std::size_t n) {
        const float* t = table->data();
        const std::size_t done = kernels::curvesRow(pairs->data(), entries, lower, scale, p, n);
        for (std::size_t j = done; j < n; ++j) {
            float* q = p + 4 * j;
            for (int k = 0; k < 3; ++k) {
                float x = (q[k] - lower) * scale;
                x = x > 0 ? x : 0;  // NaN reads as the first entry
                // min(int(x), entries - 2), with no conversion of an x beyond every int.
                const int i = x < float(entries - 2) ? int(x) : entries - 2;
                // Past the upper end, i stays on the last pair and f is capped at 1, so the last
                // entry is held: with 1024 entries, x = 2000 gives i = 1022, f = 1 and reads entry
                // 1023.
                const float f = std::min(x - float(i), 1.0f);
                q[k] = t[3 * i + k] + f * (t[3 * (i + 1) + k] - t[3 * i + k]);
            }
        }
    });
}

Image toneCurve(const Image& image, const std::array<ImagePoint, 5>& points) {
    std::array<ImagePoint, 5> p = points;
    for (const ImagePoint& q : p) {
        // Checked before sorting, because a NaN would break the ordering that the sort relies on.
        if (!finite(q.x) || !finite(q.y)) return {};
    }
    std::stable_sort(p.begin(), p.end(),
                     [](const ImagePoint& a, const ImagePoint& b) { return a.x < b.x; });
    // Natural spline: second derivatives from the tridiagonal system, zero at both ends.
    std::array<double, 5> h{}, m{};
    // The minimum width keeps the divisions by h finite when two points share an x.
    for (int i = 0; i < 4; ++i) h[i] = std::max(p[i + 1].x - p[i].x, 1e-9);
    std::array<double, 5> diag{}, rhs{};
    // One equation per interior point. Evenly spaced points on a straight line give rhs = 0, so
    // every second derivative is zero and the curve stays straight.
    for (int i = 1; i < 4; ++i) {
        diag[i] = 2 * (h[i - 1] + h[i]);
        rhs[i] = 6 * ((p[i + 1].y - p[i].y) / h[i] - (p[i].y - p[i - 1].y) / h[i - 1]);
    }
    for (int i = 2; i < 4; ++i) {  // forward elimination
        const double w = h[i - 1] / diag[i - 1];
        diag[i] -= w * h[i - 1];
        rhs[i] -= w * rhs[i - 1];
    }
    // Back substitution runs from the last interior point, since each value needs the next one.
    // For i = 3 the neighbour is the end point, whose second derivative is zero.
    for (int i = 3; i >= 1; --i) m[i] = (rhs[i] - (i < 3 ? h[i] * m[i + 1] : 0)) / diag[i];
    constexpr int kEntries = 1024;
    auto table = std::make_shared<std::vector<float>>(kEntries * 3);
    for (int e = 0; e < kEntries; ++e) {
        const double x = double(e) / (kEntries - 1);
        double y;
        // Outside the outermost points the curve is held flat at their y, not extrapolated.
        if (x <= p[0].x) {
            y = p[0].y;
        } else if (x >= p[4].x) {
            y = p[4].y;
        } else {
            int i = 0;
            while (i < 3 && x > p[i + 1].x) ++i;
            // a and b are the weights of the segment's two ends and sum to 1; the cubic terms
            // vanish at both ends, so the curve passes through the points. It may overshoot
            // between them, and y is not clamped.
            const double a = (p[i + 1].x - x) / h[i], b = (x - p[i].x) / h[i];
            y = a * p[i].y + b * p[i + 1].y +
                ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h[i] * h[i] / 6;
        }
        for (int k = 0; k < 3; ++k) (*table)[3 * e + k] = float(y);
    }
    return colorCurves(image, std::move(table), kEntries);
}

Image colorInverted(const Image& image) {
    return mapRGB(image, [](float* p) {
        for (int k = 0; k < 3; ++k) p[k] = 1 - p[k];
    });
}

Image colorClamped(const Image& image, float lower, float upper) {
    // lower must not exceed upper, as std::clamp requires.
    return mapRGB(image, [lower, upper](float* p) {
        for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k], lower, upper);
    });
}

Image sepiaTone(const Image& image, double intensity) {
    if (!finite(intensity)) return {};
    const float k = float(intensity);
    return mapRGB(image, [k](float* p) {
        // Copies are taken first because every output channel mixes all three inputs. At full
        // intensity white becomes 1.351, 1.203, 0.937, left unclamped.
        const float r = p[0], g = p[1], b = p[2];
        const float sr = 0.393f * r + 0.769f * g + 0.189f * b;
        const float sg = 0.349f * r + 0.686f * g + 0.168f * b;
        const float sb = 0.272f * r + 0.534f * g + 0.131f * b;
        p[0] = r + k * (sr - r);
        p[1] = g + k * (sg - g);
        p[2] = b + k * (sb - b);
    });
}

Image photoEffect(const Image& image, PhotoEffect effect) {
    switch (effect) {
        case PhotoEffect::noir:
            return mapRGB(image, [](float* p) {
                const float y = luma(p);
                // Four fifths of the way to the S-curve: y = 0.25 gives 0.175. As smooth stops at
                // 1, a luma of 1.5 is drawn down to 1.1.
                const float v = y + 0.8f * (smooth(y) - y);
                p[0] = p[1] = p[2] = v;
            });
        case PhotoEffect::tonal:
            return mapRGB(image, [](float* p) {
                const float y = luma(p);
                const float v = y + 0.3f * (smooth(y) - y);
                p[0] = p[1] = p[2] = v;
            });
        case PhotoEffect::transfer:
            return mapRGB(image, [](float* p) {
                // Saturation comes first so that its luma is measured before the per-channel
                // scales and offsets add their tint. Black ends at 0.06, 0.05, 0.04.
                saturate(p, 0.85f);
                p[0] = 0.06f + 0.9f * p[0] * 1.06f;
                p[1] = 0.05f + 0.9f * p[1];
                p[2] = 0.04f + 0.9f * p[2] * 0.88f;
            });
        case PhotoEffect::instant:
            return mapRGB(image, [](float* p) {
                saturate(p, 0.8f);
                p[0] = 0.03f + 0.97f * p[0] * 1.04f;
                p[1] = 0.02f + 0.97f * p[1];
                p[2] = 0.04f + 0.9f * p[2];
            });
        case PhotoEffect::chrome:
            return mapRGB(image, [](float* p) {
                saturate(p, 1.25f);
                for (int k = 0; k < 3; ++k) p[k] = (p[k] - 0.5f) * 1.1f + 0.5f;
            });
        case PhotoEffect::fade:
            return mapRGB(image, [](float* p) {
                saturate(p, 0.75f);
                // Compresses 0...1 into 0.12...0.92, lifting black and lowering white.
                for (int k = 0; k < 3; ++k) p[k] = 0.12f + 0.8f * p[k];
            });
    }
    // Reached only by a value that matches none of the cases; the image is returned unchanged.
    return image;
}

}  // namespace pelmora

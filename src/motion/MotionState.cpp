/*
 * Works out how a clip's picture is moved, faded, blurred and masked at one instant t. evaluate
 * starts from a fresh state and adds the entrance, the exit and then the loop, so they build on
 * each other: opacity is multiplied, transforms are chained and blur keeps the larger value. Many
 * presets work from an eased amount that runs from 0 to 1 on the way in and back to 0 on the way
 * out, which lets one formula serve both directions. Flicker and jitter come from noise at steps
 * of t, with no state kept between calls.
 */
#include "motion/MotionState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "motion/MotionCurves.h"
#include "motion/Noise.h"

namespace pelmora {

namespace {

using namespace motion;

// The eased amount e of a phase: C(p) entering, 1 - C(p) leaving; the options' curve wins.
double eased(const MotionState::Phase& phase, const Curve& in, const Curve& out) {
    // The curve from the options replaces both directions. On exit the result is turned round: a
    // linear curve at progress 0.25 gives 0.75, and at 1 it gives 0. Curves that overshoot can
    // carry the amount past 1 or below 0, which is why some presets put a floor under it.
    const Curve& c = phase.curve ? *phase.curve : (phase.isIn ? in : out);
    const double v = c.evaluate(phase.progress);
    return phase.isIn ? v : 1 - v;
}

// A curve the options cannot replace.
double easedFixed(const MotionState::Phase& phase, const Curve& in, const Curve& out) {
    const double v = (phase.isIn ? in : out).evaluate(phase.progress);
    return phase.isIn ? v : 1 - v;
}

// A transform about a pivot, built by naming only the parts a motion uses.
struct Move : MotionState::TransformParts {
    // The setters return the object for chaining and may be called in any order, since
    // makeTransform fixes the order in which the parts act.
    Move& translate(double x, double y) {
        translation = {x, y};
        return *this;
    }
    Move& scale(double sx, double sy) {
        scaleX = sx;
        scaleY = sy;
        return *this;
    }
    Move& scale(double s) { return scale(s, s); }
    Move& rotate(double radians) {
        rotation = radians;
        return *this;
    }
    Move& shear(double amount) {
        TransformParts::shear = amount;
        return *this;
    }
    Move& about(Vector2 p) {
        pivot = p;
        return *this;
    }
};

void concat(MotionState& s, const MotionState::TransformParts& parts) {
    // The new move acts after those already in s.transform, so its pivot is a fixed point of the
    // layer's frame and is not carried along by an earlier slide.
    s.transform = s.transform.concatenating(MotionState::makeTransform(parts));
}

void raise(double& field, double value) {
    field = std::max(field, value);
}

}  // namespace

MotionState::Phase MotionState::Phase::make(bool isIn, double progress,
                                            const std::optional<MotionOptions>& options) {
    Phase p;
    p.isIn = isIn;
    p.progress = progress;
    if (options) {
        p.curve = options->curve;
        p.intensity = options->intensity.value_or(1);
    }
    return p;
}

bool MotionState::isTextPreset(MotionPreset preset) {
    // Rests on the order of the enum: text presets from typewriter on, layer presets before it. A
    // layer preset placed after typewriter would never reach the switch in applyPreset.
    return static_cast<int>(preset) >= static_cast<int>(MotionPreset::typewriter);
}

double MotionState::hashNoise(std::int64_t a, std::int64_t b) {
    return pelmora::hashNoise(a, b);
}

double MotionState::smoothNoise(std::int64_t seed, double x) {
    return pelmora::smoothNoise(seed, x);
}

double MotionState::fadeWindow(bool isIn, double progress, double fraction) {
    // With a fraction of 0.2 the fade in is done at progress 0.2 and the fade out starts at 0.8.
    // Elsewhere the argument leaves 0 to 1, so this relies on the curves holding their end values;
    // the fraction must not be 0.
    if (isIn) return fadeOut3.evaluate(progress / fraction);
    return 1 - fadeIn3.evaluate((progress - (1 - fraction)) / fraction);
}

AffineTransform MotionState::makeTransform(const TransformParts& p) {
    // Shear, scale and rotation act around the pivot, and the translation comes last so that it is
    // not scaled or turned. With pivot (0, -50) and scale 0.5 the point (0, 50) becomes (0, 100),
    // then (0, 50), then (0, 0), while the pivot itself stays put.
    return AffineTransform::translation(-p.pivot.dx, -p.pivot.dy)
        .concatenating(AffineTransform::shearing(p.shear))
        .concatenating(AffineTransform::scaling(p.scaleX, p.scaleY))
        .concatenating(AffineTransform::rotation(p.rotation))
        .concatenating(AffineTransform::translation(p.translation.dx + p.pivot.dx,
                                                    p.translation.dy + p.pivot.dy));
}

void MotionState::applyPreset(MotionPreset preset, const Phase& phase, bool glyphsAnimated,
                              double t, double k, double W, double H) {
    using P = MotionPreset;
    const double I = phase.intensity;
    const double p = phase.progress;
    const double Dh = std::max(140 * k, 0.45 * W) * I;
    const double Dv = std::max(90 * k, 0.55 * H) * I;
    const Vector2 bottom{0, -H / 2};
    const Vector2 top{0, H / 2};
    auto fade = [&](double a) { opacity *= fadeWindow(phase, a); };
    auto scaleBy = [&](double s, Vector2 pivot = {}) {
        concat(*this, Move().scale(s).about(pivot));
    };
    auto translateBy = [&](double x, double y) { concat(*this, Move().translate(x, y)); };

    if (isTextPreset(preset)) {
        if (glyphsAnimated) return;  // the glyph samplers draw it
        if (preset == P::typewriter) {
            raise(inset.right, 1 - eased(phase, linear, linear));
            return;
        }
        // Without glyph animation the other text presets share one motion, a short blurred rise
        // from below.
        const double u = 1 - eased(phase, expoOut, expoIn);
        translateBy(0, -30 * k * I * u);
        raise(blur, 10 * k * I * u);
        fade(0.5);
        return;
    }

    switch (preset) {
        case P::none:
            return;
        case P::fade:
            opacity *= easedFixed(phase, smooth, smooth);
            return;
        case P::pop:
            scaleBy(lerpToOne(1 - 0.45 * I, eased(phase, spring58, anticipate)));
            fade(0.2);
            return;
        case P::bounce:
            // At intensity 2 the start would be 1 - 1.6 = -0.6; the floor stops the layer from
            // being mirrored or flattened to nothing.
            scaleBy(std::max(lerpToOne(1 - 0.8 * I, eased(phase, spring38, anticipate)), 0.001),
                    bottom);
            fade(0.12);
            return;
        case P::slideUp:
        case P::slideDown:
        case P::slideLeft:
        case P::slideRight: {
            // The names give the direction of travel on entry: slideUp starts Dv below and ends in
            // place. On exit the layer goes back to the side it came from.
            const double u = 1 - eased(phase, expoOut, expoIn);
            if (preset == P::slideUp) translateBy(0, -u * Dv);
            if (preset == P::slideDown) translateBy(0, u * Dv);
            if (preset == P::slideLeft) translateBy(u * Dh, 0);
            if (preset == P::slideRight) translateBy(-u * Dh, 0);
            fade(0.4);
            return;
        }
        case P::zoomIn: {
            const double e = eased(phase, expoOut, expoIn);
            scaleBy(lerpToOne(1 + 0.45 * I, e));
            raise(blur, 14 * k * I * (1 - e));
            fade(0.45);
            return;
        }
        case P::zoomOut: {
            const double e = eased(phase, expoOut, expoIn);
            scaleBy(lerpToOne(1 - 0.4 * I, e));
            raise(blur, 8 * k * I * (1 - e));
            fade(0.45);
            return;
        }
        case P::blur: {
            const double e = eased(phase, fadeOut3, expoIn);
            raise(blur, 34 * k * I * (1 - e));
            scaleBy(lerpToOne(1 + 0.06 * I, e));
            fade(0.55);
            return;
        }
        case P::drop: {
            const double u = 1 - eased(phase, bounce, anticipate);
            translateBy(0, u * I * std::max(160 * k, 1.2 * H));
            fade(0.08);
            return;
        }
        case P::spin: {
            const double e = eased(phase, expoOut, expoIn);
            const double s = 0.35 + 0.65 * e;
            concat(*this, Move().scale(s).rotate(-0.9 * pi * I * (1 - e)));
            fade(0.4);
            return;
        }
        case P::swing: {
            const double u = 1 - eased(phase, spring38, anticipate);
            concat(*this, Move().rotate(0.7 * I * u).about(top));
            fade(0.2);
            return;
        }
        case P::stretch: {
            const double e = eased(phase, spring58, anticipate);
            concat(*this, Move().scale(lerpToOne(1 + 0.6 * I, e), std::max(e, 0.02)).about(bottom));
            fade(0.15);
            return;
        }
        case P::flicker: {
            const double e = eased(phase, linear, expoIn);
            if (e >= 1) return;
            // The step counts 24 per second of t, so the rate does not depend on how long the
            // phase lasts. The threshold climbs from 0.25 towards 1 with the amount, so more steps
            // are lit, and their opacity is full from 0.7 on.
            const double r = pelmora::hashNoise(floorToStep(24 * t), 7);
            opacity *= r >= 0.25 + 0.75 * e ? 0.04 : std::min(e + 0.3, 1.0);
            return;
        }
        case P::glitch: {
            const double u = 1 - eased(phase, expoOut, expoIn);
            raise(glitch, u);
            // Two clocks: sideways jitter changes 30 times a second, the vertical jump 12 times
            // and only where the noise falls under 0.3 * u, so jumps die out as the entrance
            // settles.
            const std::int64_t fast = floorToStep(30 * t);
            glitchOffset = k * I * u * (pelmora::hashNoise(fast, 3) - 0.5) * 40;
            const std::int64_t j = floorToStep(12 * t);
            const double dy = pelmora::hashNoise(j, 9) < 0.3 * u
                                  ? u * (pelmora::hashNoise(j, 10) - 0.5) * 30
                                  : 0.0;
            translateBy(k * I * u * (pelmora::hashNoise(fast, 5) - 0.5) * 34, k * dy);
            fade(0.3);
            return;
        }
        case P::wipe: {
            const double e = eased(phase, easeInOut, easeInOut);
            // Entering, the right inset shrinks; leaving, the left one grows, so the edge travels
            // the same way both times.
            raise(phase.isIn ? inset.right : inset.left, 1 - e);
            scaleBy(lerpToOne(1 + 0.04 * I, e));
            return;
        }
        case P::revealUp: {
            const double u = 1 - eased(phase, expoOut, expoIn);
            inner.dy -= std::min(I, 1.0) * H * u;
            return;
        }
        case P::whip: {
            const double u = 1 - eased(phase, expoOut, expoIn);
            const double dx = u * I * std::max(1.4 * W, 300 * k);
            // Unlike the slides it leaves on the far side: in from the right, out to the left.
            translateBy(phase.isIn ? dx : -dx, 0);
            fade(0.1);
            return;
        }
        case P::flip: {
            const double u = 1 - eased(phase, spring78, fadeIn3);
            turnY += std::min(I, 1.0) * u * pi / 2;
            fade(0.25);
            return;
        }
        case P::punch: {
            const double e = eased(phase, expoOut, expoIn);
            scaleBy(lerpToOne(1 + 0.35 * I, e));
            raise(zoomBlur, 16 * k * I * (1 - e));
            fade(0.03);
            return;
        }
        case P::skew: {
            const double e1 = eased(phase, expoOut, expoIn);
            const double e2 = eased(phase, spring58, expoIn);
            // Position and lean have separate amounts, so on entry the slide glides while the lean
            // springs; a curve in the options replaces both.
            concat(*this, Move().shear(-0.5 * I * (1 - e2)).translate(0.8 * Dh * (1 - e1), 0));
            fade(0.3);
            return;
        }
        case P::iris:
            iris = std::min(iris, std::max(eased(phase, expoOut, expoIn), 0.0));
            return;
        case P::elastic:
            scaleBy(std::max(eased(phase, spring38, anticipate), 0.001));
            fade(0.1);
            return;
        case P::slam: {
            if (phase.isIn) {
                // The impact falls at progress 0.38: until then the size drops from 2.6 to 1 at
                // intensity 1, and after it the shake fades by the square of the time left, so at
                // 0.69 half is left and a is 0.25. Both directions use fixed curves and pass over
                // the one in the options.
                const double e = fadeIn3.evaluate(p / 0.38);
                const double s = lerpToOne(1 + 1.6 * I, e);
                const double after = (p - 0.38) / 0.62;
                const double a = p > 0.38 ? (1 - after) * (1 - after) : 0.0;
                concat(*this, Move()
                                  .scale(s)
                                  .rotate(I * a * 0.05 * pelmora::smoothNoise(23, 30 * t))
                                  .translate(26 * k * I * a * pelmora::smoothNoise(21, 38 * t),
                                             20 * k * I * a * pelmora::smoothNoise(22, 38 * t)));
                opacity *= fadeOut3.evaluate(p / 0.12);
            } else {
                const double x = expoIn.evaluate(p);
                scaleBy(1 + 0.7 * I * x);
                opacity *= 1 - x;
            }
            return;
        }
        case P::pixelate: {
            const double q = phase.isIn ? 1 - p : p;
            // Block size moves in six steps: q 0.4 rounds up to 0.5, and 0.5 to the power 1.5
            // times 0.25 makes about 0.088 of the longer side at intensity 1. Opacity changes only
            // while q is above 0.8, when the blocks are large.
            const double step = std::ceil(6 * q) / 6;
            pixel = std::min(I, 2.0) * std::max(W, H) * std::pow(step, 1.5) * 0.25;
            opacity *= 1 - smooth.evaluate((q - 0.8) / 0.2);
            return;
        }
        case P::shatter:
            raise(shatter, phase.isIn ? 1 - p : p);
            return;
        default:
            return;
    }
}

void MotionState::applyLoop(LoopMotion loop, bool glyphsAnimated, double t, double k, double W,
                            double H) {
    (void)W;
    const Vector2 bottom{0, -H / 2};
    const Vector2 top{0, H / 2};
    auto wave = [](double t, double period) { return std::sin(2 * pi * t / period); };
    // Loops read t directly and have no phase, so they run on during the entrance and exit.
    switch (loop) {
        case LoopMotion::none:
        case LoopMotion::rainbow:
            return;
        case LoopMotion::pulse: {
            const double s = 1 + 0.05 * (0.5 - 0.5 * std::cos(2 * pi * t / 1.2));
            concat(*this, Move().scale(s));
            return;
        }
        case LoopMotion::float_:
            concat(*this, Move().rotate(0.012 * wave(t, 3.1)).translate(0, 12 * k * wave(t, 2.4)));
            return;
        case LoopMotion::shake:
            concat(*this, Move()
                              .rotate(0.03 * pelmora::smoothNoise(3, 12 * t))
                              .translate(7 * k * pelmora::smoothNoise(1, 16 * t),
                                         7 * k * pelmora::smoothNoise(2, 16 * t)));
            return;
        case LoopMotion::swing:
            concat(*this, Move().rotate(0.07 * wave(t, 1.8)).about(top));
            return;
        case LoopMotion::heartbeat: {
            // A floored remainder: the beat keeps its shape before the clip's start too.
            double v = std::fmod(t, 1.2);
            if (v < 0) v += 1.2;
            // A bell-shaped bump that is 1 at its centre and about 0.37 at 0.06 seconds away. The
            // two beats bring the scale to 1.09 at 0.1 and about 1.063 at 0.32 in each 1.2 second
            // cycle.
            auto beat = [&](double centre) {
                const double x = (v - centre) / 0.06;
                return std::exp(-x * x);
            };
            const double s = 1 + 0.09 * (beat(0.1) + 0.7 * beat(0.32));
            concat(*this, Move().scale(s));
            return;
        }
        case LoopMotion::jelly: {
            const double a = 0.06 * wave(t, 0.9);
            concat(*this, Move().scale(1 + a, 1 - a).about(bottom));
            return;
        }
        case LoopMotion::flicker:
            if (pelmora::hashNoise(floorToStep(14 * t), 11) < 0.1) opacity *= 0.35;
            return;
        case LoopMotion::wave:
            // With animated glyphs the layer stays still, or the text would be moved a second
            // time.
            if (!glyphsAnimated) concat(*this, Move().translate(0, 12 * k * wave(t, 2.4)));
            return;
        case LoopMotion::spin:
            concat(*this, Move().rotate(-2 * pi * t / 14));
            return;
    }
}

MotionState MotionState::evaluate(const Clip& clip, bool glyphsAnimated, double t, double k,
                                  double W, double H) {
    MotionState s;
    const double D = clip.duration;
    if (clip.motionIn != MotionPreset::none) {
        const double tin = clip.getMotionInDuration();
        if (t < tin) {
            // Before the clip's start t is negative and progress is held at 0; the upper end needs
            // no limit because t < tin.
            const double p = tin > 0 ? std::max(t / tin, 0.0) : 1.0;
            s.applyPreset(clip.motionIn, Phase::make(true, p, clip.motionInOptions), glyphsAnimated,
                          t, k, W, H);
        }
    }
    if (clip.motionOut != MotionPreset::none) {
        const double tout = clip.getMotionOutDuration();
        if (D - t < tout) {
            // A 5 second clip with a 1 second exit has progress 0.25 at t = 4.25. In a short clip
            // both windows can cover t, and the exit is then applied on top of the entrance.
            const double p = tout > 0 ? std::clamp((t - (D - tout)) / tout, 0.0, 1.0) : 1.0;
            s.applyPreset(clip.motionOut, Phase::make(false, p, clip.motionOutOptions),
                          glyphsAnimated, t, k, W, H);
        }
    }
    if (clip.motionLoop && *clip.motionLoop != LoopMotion::none)
        s.applyLoop(*clip.motionLoop, glyphsAnimated, t, k, W, H);
    return s;
}

}  // namespace pelmora

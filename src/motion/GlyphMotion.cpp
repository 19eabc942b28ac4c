// Per-glyph text motion: stagger of letters, words and lines, the text presets' poses, the
// per-glyph loops and the count-up of numbers.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <system_error>

#include "model/UnicodeText.h"
#include "motion/MotionCurves.h"
#include "motion/MotionState.h"
#include "motion/Noise.h"

namespace pelmora {

namespace {

using namespace motion;

constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789#%&@$";
static_assert(alphabet.size() == 39);

// Where one glyph stands in the stagger: its local progress q (0...1).
double localProgress(MotionPreset preset, const MotionState::Phase& phase,
                     const std::optional<MotionOptions>& options, const GlyphSlot& slot,
                     TextUnit& unitOut) {
    // Options replace the preset's unit and order independently of each other. The unit chosen is
    // handed back because the caller scales about that unit's centre.
    const TextDefaults defaults = MotionState::textDefaults(preset, slot.count);
    const TextUnit unit = options && options->unit ? *options->unit : defaults.unit;
    const TextOrder order = options && options->order ? *options->order : defaults.order;
    unitOut = unit;

    int n = slot.count, u = slot.index;
    // Letters, words and lines use different noise streams, so letter 3 and word 3 are hashed
    // apart in random order.
    std::int64_t randomStream = 17;
    if (unit == TextUnit::word) {
        n = slot.wordCount;
        u = slot.word;
        randomStream = 19;
    } else if (unit == TextUnit::line) {
        n = slot.lineCount;
        u = slot.line;
        randomStream = 23;
    }

    // w is the share of the phase that one unit's own motion takes, s its place in the starting
    // order from 0 (first) to 1 (last). A lone unit keeps the whole phase, which also avoids
    // dividing by n - 1 = 0 below.
    double w = 1;
    double s = 0;
    if (n >= 2) {
        if (options && options->overlap) {
            // Overlap runs from nearly one after another (0) to all together (1). With 6 units l0
            // is 0.2, so an overlap of 0.5 gives w = 0.2 + 0.5 · 0.8 = 0.6. NaN is caught first
            // because clamp would pass it through.
            const double l0 = std::min(1.2 / n, 1.0);
            double overlap = *options->overlap;
            overlap = std::isnan(overlap) ? 0.0 : std::clamp(overlap, 0.0, 1.0);
            w = l0 + overlap * (1 - l0);
        } else {
            w = defaults.window;
        }
        const double f = static_cast<double>(u) / (n - 1);
        // g is 1 at both ends and 0 in the middle, so `center` starts with the middle units and
        // `edges` with the outer ones.
        const double g = std::fabs(f - 0.5) * 2;
        switch (order) {
            case TextOrder::forward:
                s = f;
                break;
            case TextOrder::backward:
                s = 1 - f;
                break;
            case TextOrder::center:
                s = g;
                break;
            case TextOrder::edges:
                s = 1 - g;
                break;
            case TextOrder::random:
                // Keyed by unit and stream but not by time, so a unit keeps its place from frame
                // to frame.
                s = hashNoise(u, randomStream);
                break;
        }
    }
    // Starts are spread over 1 - wp, so the last unit finishes just as the phase does. With w =
    // 0.5 at progress 0.75, the last unit (s = 1) is at (0.75 - 0.5) / 0.5 = 0.5, while the first
    // has been held at 1 since progress 0.5. The floor of 0.001 keeps the divisor above zero.
    const double wp = w < 1 ? std::max(w, 0.001) : 1.0;
    const double q = (phase.progress - s * (1 - wp)) / wp;
    return std::isnan(q) ? 0.0 : std::clamp(q, 0.0, 1.0);
}

// Takes a whole character as split below, so a digit carrying a combining mark is longer than one
// byte and does not count.
bool isDigit(const std::string& c) {
    return c.size() == 1 && c[0] >= '0' && c[0] <= '9';
}

// Code points drawn as part of the character before them: combining marks, variation
// selectors, the zero-width joiner, skin-tone modifiers and emoji tags.
bool extendsCharacter(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The characters of a UTF-8 text without its white space, each with the marks, selectors and
// joined emoji drawn with it (a flag is one character). A byte that does not start a valid
// sequence is kept as a character of its own.
std::vector<std::string> splitCharacters(const std::string& text) {
    struct Character {
        std::string bytes;
        bool blank = false;
        int regionalIndicators = 0;
    };
    // White space stays in the list until the end, so that a mark following a space joins the
    // space and not the letter before it.
    std::vector<Character> all;
    char32_t previous = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        char32_t cp = b0;
        if (b0 >= 0xC0 && b0 < 0xF8) {
            len = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
            cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            bool valid = i + len <= text.size();
            for (std::size_t k = 1; valid && k < len; ++k) {
                const auto bk = static_cast<unsigned char>(text[i + k]);
                valid = (bk & 0xC0) == 0x80;
                cp = (cp << 6) | (bk & 0x3F);
            }
            // A bad or cut-off sequence gives up only its lead byte; the bytes after it are then
            // looked at afresh.
            if (!valid) {
                len = 1;
                cp = b0;
            }
        }
        // A mark joins what precedes it, and anything after a zero-width joiner joins too. A
        // regional indicator joins only a character holding exactly one, so four in a row make two
        // flags.
        const bool joins =
            !all.empty() && (extendsCharacter(cp) || previous == 0x200D ||
                             (isRegionalIndicator(cp) && all.back().regionalIndicators == 1));
        if (joins) {
            all.back().bytes += text.substr(i, len);
        } else {
            all.push_back({text.substr(i, len), isWhitespaceOrNewline(cp), 0});
        }
        if (isRegionalIndicator(cp)) ++all.back().regionalIndicators;
        previous = cp;
        i += len;
    }
    std::vector<std::string> out;
    out.reserve(all.size());
    for (auto& c : all)
        if (!c.blank) out.push_back(std::move(c.bytes));
    return out;
}

// The text split into characters, with the counted number already replaced in the half-open range
// [from, to). An empty range means that nothing is counted.
struct CountUp {
    std::vector<std::string> characters;
    std::size_t from = 0;  // the counted run's positions
    std::size_t to = 0;
};

// Caption words are joined by spaces to keep a mark at the start of one word off the word before.
// Content other than text or captions gives an empty string, and so no count.
std::string textOf(const LayerContent& content) {
    if (const auto* text = content.get<LayerContent::Text>()) return text->text;
    if (const auto* caption = content.get<LayerContent::Caption>()) {
        std::string joined;
        for (std::size_t i = 0; i < caption->words.size(); ++i) {
            if (i) joined += ' ';
            joined += caption->words[i].text;
        }
        return joined;
    }
    return {};
}

// Finds the last number in the text, scales it by the eased progress and writes it back into the
// same positions, so the number of characters never changes. When there is no usable number, the
// characters come back as they were, with an empty range.
CountUp makeCountUp(const LayerContent& content, double progress,
                    const std::optional<Curve>& curve) {
    CountUp result;
    result.characters = splitCharacters(textOf(content));
    auto& chars = result.characters;

    // Searching from the back picks the last number: in "3 of 250" only 250 counts up.
    std::size_t end = chars.size();
    while (end > 0 && !isDigit(chars[end - 1])) --end;
    if (end == 0) return result;
    std::size_t begin = end - 1;
    while (begin > 0) {
        const std::string& before = chars[begin - 1];
        if (isDigit(before)) {
            --begin;
        } else if ((before == "." || before == ",") && begin >= 2 && isDigit(chars[begin - 2])) {
            // A separator belongs to the number only with a digit on both sides, so "v.50" yields
            // 50. The test begin >= 2 keeps the look behind it inside the list.
            --begin;
        } else {
            break;
        }
    }

    std::string run;
    bool hadComma = false;
    // from_chars accepts only a point as the decimal separator, so commas are turned into points
    // here and back again once the number is written.
    for (std::size_t i = begin; i < end; ++i) {
        if (chars[i] == ",") {
            hadComma = true;
            run += '.';
        } else {
            run += chars[i];
        }
    }
    // Read without the user's locale; only a whole, finite decimal number counts.
    double number = 0;
    const auto [ptr, ec] =
        std::from_chars(run.data(), run.data() + run.size(), number, std::chars_format::fixed);
    // A run such as "1.2.3" is read only up to its second point, so ptr falls short of the end and
    // the text is left alone.
    if (ec != std::errc() || ptr != run.data() + run.size() || !std::isfinite(number))
        return result;
    const auto dot = run.find('.');
    // The count shows as many decimals throughout as the text itself has.
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(run.size() - dot - 1);

    // A curve may overshoot, so its value is held to 0...1 and the count never passes the written
    // number. The negated test also turns NaN into 0.
    double v = (curve ? *curve : quintOut).evaluate(progress);
    if (!(v > 0)) v = 0;  // also drops a negative zero, which would print a minus sign
    if (v > 1) v = 1;
    // The largest finite double has 309 digits before the point, so 330 plus the decimals leaves
    // room for the point as well.
    std::string shown(decimals + 330, '\0');
    const auto written = std::to_chars(shown.data(), shown.data() + shown.size(), v * number,
                                       std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return result;
    shown.resize(static_cast<std::size_t>(written.ptr - shown.data()));
    if (hadComma) std::replace(shown.begin(), shown.end(), '.', ',');

    // The value is aligned to the right and the positions left over become empty strings, which
    // the sampler hides. "12,8" at v = 0.5 shows 6,4: one empty position, then "6", "," and "4".
    const std::size_t width = end - begin;
    const std::size_t fit = std::min(width, shown.size());
    const std::size_t blank = width - fit;
    for (std::size_t i = 0; i < width; ++i)
        chars[begin + i] = i < blank ? std::string() : std::string(1, shown[i - blank]);
    result.from = begin;
    result.to = end;
    return result;
}

}  // namespace

// The last value of each entry is the window, the share of the phase one unit takes when the
// options give no overlap. Presets without a case of their own, such as `wave`, take the default.
TextDefaults MotionState::textDefaults(MotionPreset preset, int glyphCount) {
    using P = MotionPreset;
    using U = TextUnit;
    using O = TextOrder;
    switch (preset) {
        case P::typewriter:
            // The window shrinks as the text grows: 24 glyphs give 0.05, while 4 are capped at
            // 0.25. The max guards against a count of zero.
            return {U::letter, O::forward, false, std::min(1.2 / std::max(glyphCount, 1), 0.25)};
        case P::letters:
        case P::decode:
            return {U::letter, O::forward, false, 0.35};
        case P::rise:
        case P::flipUp:
            return {U::letter, O::forward, false, 0.42};
        case P::words:
            return {U::word, O::forward, false, 0.45};
        case P::cascade:
            return {U::letter, O::forward, false, 0.45};
        case P::converge:
        case P::tracking:
        case P::count:
            // A window of 1 leaves no room for a stagger, so all glyphs move together whatever the
            // order.
            return {U::letter, O::forward, false, 1.0};
        case P::neon:
        case P::shimmer:
            return {U::letter, O::random, false, 0.45};
        case P::lineReveal:
            return {U::word, O::forward, true, 0.55};
        case P::blurIn:
            return {U::word, O::forward, false, 0.6};
        case P::springy:
            return {U::letter, O::center, false, 0.55};
        case P::kinetic:
        case P::slideWords:
            return {U::word, O::forward, false, 0.5};
        default:
            return {U::letter, O::forward, false, 0.5};
    }
}

std::string_view MotionState::scrambleAlphabet() {
    return alphabet;
}

// Builds a pose from the glyph's own staggered progress q and the phase's intensity. The time t
// matters only to `decode` and `neon`, which flicker while the phase runs. A preset that is not a
// text preset gives the resting pose.
GlyphPose MotionState::glyphPresetPose(MotionPreset preset, const Phase& phase,
                                       const std::optional<MotionOptions>& options,
                                       const GlyphSlot& slot, double t) {
    using P = MotionPreset;
    GlyphPose pose;
    if (!isTextPreset(preset)) return pose;

    TextUnit unit = TextUnit::letter;
    // Must run before toCentre is worked out, since it sets `unit` to the one really used.
    const double q = localProgress(preset, phase, options, slot, unit);
    const double I = phase.intensity;
    const bool isIn = phase.isIn;
    // The phase carries the options' curve; a phase made without it still takes the options'.
    const std::optional<Curve>& optionCurve =
        phase.curve ? phase.curve : (options ? options->curve : phase.curve);
    // Yields 0 for away and 1 for at rest in both directions: an exit takes 1 minus its curve, so
    // one formula per preset serves entrance and exit. A curve from the options replaces both
    // preset curves.
    auto eased = [&](const Curve& in, const Curve& out) {
        const Curve& c = optionCurve ? *optionCurve : (isIn ? in : out);
        const double v = c.evaluate(q);
        return isIn ? v : 1 - v;
    };
    auto fade = [&](double a) { pose.alpha *= fadeWindow(isIn, q, a); };
    const Vector2 toCentre = unit == TextUnit::word   ? slot.fromWord
                             : unit == TextUnit::line ? slot.fromLine
                                                      : Vector2{};
    // Scales the unit as one piece: a glyph at distance d from the centre is moved by d · (e - 1)
    // and so ends at d · e. At d = 10 and e = 0.5 it moves by -5. Letters have no displacement and
    // scale in place. This overwrites the offset, so later changes must come after it.
    auto growAboutUnit = [&](double e) {
        pose.scale = e;
        pose.offset = {toCentre.dx * (e - 1), toCentre.dy * (e - 1)};
    };
    // Follows the preset alone; a unit or order set in the options does not alter the mask.
    pose.lineMask = textDefaults(preset, slot.count).lineMask;

    switch (preset) {
        case P::typewriter:
            pose.alpha = eased(hold, hold);
            break;
        case P::letters: {
            const double r = eased(fadeOut3, expoIn);
            fade(1);
            pose.blur = 0.12 * I * (1 - r);
            break;
        }
        case P::rise: {
            const double r = eased(back, anticipate);
            fade(0.4);
            pose.offset.dy = -0.55 * I * (1 - r);
            break;
        }
        case P::words: {
            growAboutUnit(lerpToOne(1 - 0.55 * I, eased(spring58, anticipate)));
            fade(0.3);
            break;
        }
        case P::wave: {
            const double r = eased(fadeOut3, expoIn);
            fade(0.25);
            // The sine is 0 at r = 0 and at r = 1, so the glyph makes a hop that peaks at r = 0.5
            // and ends on its own place.
            pose.offset.dy = 0.38 * I * std::sin(pi * r);
            pose.scale = 0.75 + 0.25 * r;
            break;
        }
        case P::cascade: {
            const double r = eased(bounce, anticipate);
            // Even and odd glyphs tilt in opposite directions.
            pose.rotation = (slot.index % 2 == 0 ? 0.45 : -0.45) * (1 - r);
            pose.offset.dy = 1.1 * I * (1 - r);
            fade(0.2);
            break;
        }
        case P::converge: {
            const double r = eased(expoOut, expoIn);
            // Runs from the left half (negative) to the right half (positive): with 5 glyphs the
            // first gets -0.4, the middle 0 and the last 0.4. Outer glyphs therefore travel
            // farther.
            const double spread = (slot.index + 0.5) / std::max(slot.count, 1) - 0.5;
            pose.offset.dx = I * (1 - r) * spread * 2.6;
            pose.blur = 0.2 * I * (1 - r);
            fade(0.6);
            break;
        }
        case P::decode: {
            // Works on q directly, so curves have no effect here. An entrance shows random
            // characters until q reaches 1, dimmed while the glyph waits its turn; an exit
            // scrambles once q leaves 0 and hides the glyph at 1.
            bool scrambled = false;
            if (isIn) {
                if (q <= 0) {
                    pose.alpha = 0.4;
                    scrambled = true;
                } else if (q < 1) {
                    scrambled = true;
                }
            } else {
                if (q >= 1)
                    pose.alpha = 0;
                else if (q > 0)
                    scrambled = true;
            }
            if (scrambled) {
                // Hashing the glyph index with a stepped time holds a character for a moment and
                // gives the same one whenever that time is drawn again. The modulo keeps the index
                // in range even if the noise were 1.
                const double h = hashNoise(slot.index, floorToStep(18 * t));
                const auto pick = static_cast<std::size_t>(std::floor(h * 39)) % alphabet.size();
                pose.substitute = std::string(1, alphabet[pick]);
            }
            break;
        }
        case P::neon: {
            const double r = eased(linear, linear);
            // The chance of being lit grows with r: at r = 0.5 a glyph is lit when its noise is
            // under 0.45 and otherwise drops to 0.06. At r = 1 the flicker is skipped and the
            // glyph stays lit. The index is widened before the multiplication so that it cannot
            // overflow an int.
            if (r < 1)
                pose.alpha = hashNoise(31 * static_cast<std::int64_t>(slot.index),
                                       floorToStep(28 * t)) < 0.9 * r
                                 ? 1.0
                                 : 0.06;
            break;
        }
        case P::lineReveal: {
            const double r = eased(expoOut, expoIn);
            // Intensity counts only up to 1.4, which limits the shift at r = 0 to 1.75.
            pose.offset.dy = -1.25 * std::min(I, 1.4) * (1 - r);
            break;
        }
        case P::blurIn: {
            const double r = eased(quintOut, expoIn);
            fade(0.55);
            pose.blur = 0.45 * I * (1 - r);
            pose.offset.dy = -0.12 * I * (1 - r);
            break;
        }
        case P::tracking: {
            const double r = eased(expoOut, expoIn);
            // The shift is proportional to the distance from the line's centre, so the line is
            // spread at first and closes up: at intensity 1 and r = 0 a glyph stands at 1.7 times
            // its distance.
            pose.offset.dx = slot.fromLine.dx * 0.7 * I * (1 - r);
            pose.blur = 0.25 * I * (1 - r);
            fade(0.7);
            break;
        }
        case P::flipUp: {
            const double r = eased(back, anticipate);
            fade(0.3);
            pose.offset.dy = -0.25 * I * (1 - r);
            // The floor keeps the height above zero when the curve is at 0 or dips below it.
            pose.stretch.height = std::max(r, 0.001);
            break;
        }
        case P::springy: {
            const double r = eased(spring38, anticipate);
            fade(0.15);
            // Intensity sets the starting size: 0.5 begins at half size, 1 at almost nothing.
            // Above 1 the sum would go negative, hence the floor.
            pose.scale = std::max(1 - I + I * r, 0.001);
            break;
        }
        case P::kinetic: {
            const double r = eased(expoOut, expoIn);
            growAboutUnit(lerpToOne(1 + 1.4 * I, r));
            pose.blur = 0.3 * I * (1 - r);
            fade(0.3);
            break;
        }
        case P::shimmer: {
            const double r = eased(fadeOut3, expoIn);
            fade(0.8);
            pose.blur = 0.3 * I * (1 - r);
            pose.scale = lerpToOne(1 + 0.25 * I, r);
            break;
        }
        case P::slideWords: {
            const double r1 = eased(expoOut, expoIn);
            // The skew has a curve of its own on the way in, so it settles differently from the
            // slide. With a curve from the options both follow that one.
            const double r2 = eased(spring58, expoIn);
            pose.offset.dx = 1.4 * I * (1 - r1);
            pose.skew = 0.35 * I * (1 - r2);
            fade(0.35);
            break;
        }
        // Only the pop of each glyph; the changing digits are put in by GlyphSampler::pose.
        case P::count: {
            const double r = eased(back, expoIn);
            fade(0.15);
            pose.scale = lerpToOne(1 + 0.25 * I, r);
            break;
        }
        default:
            break;
    }
    return pose;
}

RGBA MotionState::rainbowColor(double hue) {
    // Only the fractional part counts, so a steadily growing hue goes round the circle. Infinite
    // and NaN hues become 0.
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    if (h >= 1) h = 0;  // a tiny negative hue rounds up to 1
    const double x = 6 * h;
    // In each sixth of the circle one channel is 1, one is 0.1 and one is on its way between them.
    // Hue 0.25 gives x = 1.5, sector 1 and c = 0.45, hence (0.55, 1, 0.1).
    const int sector = static_cast<int>(std::floor(x)) % 6;
    const double c = 0.9 * (1 - std::fabs(std::fmod(x, 2.0) - 1));
    switch (sector) {
        case 0:
            return {1, c + 0.1, 0.1, 1};
        case 1:
            return {c + 0.1, 1, 0.1, 1};
        case 2:
            return {0.1, 1, c + 0.1, 1};
        case 3:
            return {0.1, c + 0.1, 1, 1};
        case 4:
            return {c + 0.1, 0.1, 1, 1};
        default:
            return {1, 0.1, c + 0.1, 1};
    }
}

GlyphPose MotionState::glyphLoopPose(LoopMotion loop, const GlyphSlot& slot, double t) {
    GlyphPose pose;
    if (loop == LoopMotion::wave) {
        // Each glyph lags the one before by 0.09 of a cycle, so about 11 glyphs span one wave.
        pose.offset.dy = 0.12 * std::sin(2 * pi * (0.9 * t - 0.09 * slot.index));
    } else if (loop == LoopMotion::rainbow) {
        // The hue goes once round in 4 units of t, and neighbouring glyphs are 0.07 of the circle
        // apart.
        pose.color = rainbowColor(0.25 * t + 0.07 * slot.index);
    }
    return pose;
}

std::vector<std::string> MotionState::countUpCharacters(const LayerContent& content,
                                                        double progress,
                                                        const std::optional<Curve>& curve) {
    return makeCountUp(content, progress, curve).characters;
}

// True while a text entrance or exit with a positive duration is running at t, or throughout the
// clip for the two loops that glyphLoopPose handles.
bool MotionState::needsGlyphPoses(const Clip& clip, double t) {
    if (isTextPreset(clip.motionIn)) {
        const double tin = clip.getMotionInDuration();
        if (tin > 0 && t < tin) return true;
    }
    if (isTextPreset(clip.motionOut)) {
        const double tout = clip.getMotionOutDuration();
        if (tout > 0 && clip.duration - t < tout) return true;
    }
    const LoopMotion loop = clip.motionLoop.value_or(LoopMotion::none);
    return loop == LoopMotion::wave || loop == LoopMotion::rainbow;
}

std::optional<std::vector<GlyphSampler>> MotionState::makeBlurSamples(const Clip& clip, double time,
                                                                      double shutter) {
    // Decided for the middle time alone: if no glyph moves then, the whole frame gets no samplers,
    // even if a sample at its edge would.
    if (!needsGlyphPoses(clip, time)) return std::nullopt;
    const double tin = clip.getMotionInDuration();
    const double tout = clip.getMotionOutDuration();
    const double D = clip.duration;
    const LoopMotion loop = clip.motionLoop.value_or(LoopMotion::none);

    // Each sample decides for itself which phases run at its own time, so in a frame across the
    // end of an entrance the later samples no longer have one. A sample may lie before the clip's
    // start, where the entrance is held at progress 0.
    auto samplerAt = [&](double tau) {
        std::optional<GlyphSampler::Running> entrance, exit;
        if (isTextPreset(clip.motionIn) && tin > 0 && tau < tin)
            entrance = GlyphSampler::Running{
                clip.motionIn, Phase::make(true, std::max(tau / tin, 0.0), clip.motionInOptions),
                clip.motionInOptions};
        // Exit progress starts at D - tout: with D = 5, tout = 1 and tau = 4.25 it is 0.25.
        // Clamping holds samples past the clip's end at 1.
        if (isTextPreset(clip.motionOut) && tout > 0 && D - tau < tout)
            exit = GlyphSampler::Running{
                clip.motionOut,
                Phase::make(false, std::clamp((tau - (D - tout)) / tout, 0.0, 1.0),
                            clip.motionOutOptions),
                clip.motionOutOptions};
        CountUp countUp;
        // Only an entrance counts up; an exit with the same preset just moves its glyphs.
        if (entrance && entrance->preset == MotionPreset::count)
            countUp =
                makeCountUp(clip.layer.content, entrance->phase.progress, entrance->phase.curve);
        return GlyphSampler(std::move(entrance), std::move(exit), tau, loop,
                            std::move(countUp.characters), countUp.from, countUp.to);
    };

    std::vector<GlyphSampler> samplers;
    // A shutter of zero, below zero or NaN means no blur, and one sampler at the exact time is
    // enough.
    if (!(shutter > 0)) {
        samplers.push_back(samplerAt(time));
    } else {
        samplers.reserve(5);
        // The exact time comes first, then four times placed evenly around it: a shutter of 0.02
        // samples at ±0.01 and ±0.005.
        for (double f : {0.0, -0.5, -0.25, 0.25, 0.5})
            samplers.push_back(samplerAt(time + shutter * f));
    }
    return samplers;
}

// The end of the counted range is limited to the list's size, so pose can index it without a
// check. The limit reads the member, as the parameter has been moved from, so countUp_ must be
// declared before countUpTo_.
GlyphSampler::GlyphSampler(std::optional<Running> entrance, std::optional<Running> exit,
                           double time, LoopMotion loop, std::vector<std::string> countUp,
                           std::size_t countUpFrom, std::size_t countUpTo)
    : entrance_(std::move(entrance)),
      exit_(std::move(exit)),
      time_(time),
      loop_(loop),
      countUp_(std::move(countUp)),
      countUpFrom_(countUpFrom),
      countUpTo_(std::min(countUpTo, countUp_.size())) {}

// Starts from the counted character, then combines the entrance, the exit and the loop onto it in
// that order. The slot's index must count glyphs without white space, as splitCharacters does, or
// the digits land on the wrong glyphs.
GlyphPose GlyphSampler::pose(const GlyphSlot& slot) const {
    GlyphPose pose;
    if (slot.index >= 0) {
        const auto i = static_cast<std::size_t>(slot.index);
        if (i >= countUpFrom_ && i < countUpTo_) {
            // An empty string marks a position that the shorter number does not fill yet, so its
            // glyph is hidden.
            if (countUp_[i].empty())
                pose.alpha = 0;
            else
                pose.substitute = countUp_[i];
        }
    }
    if (entrance_)
        pose = GlyphPose::combined(MotionState::glyphPresetPose(entrance_->preset, entrance_->phase,
                                                                entrance_->options, slot, time_),
                                   pose);
    if (exit_)
        pose = GlyphPose::combined(
            MotionState::glyphPresetPose(exit_->preset, exit_->phase, exit_->options, slot, time_),
            pose);
    if (loop_ == LoopMotion::wave || loop_ == LoopMotion::rainbow)
        pose = GlyphPose::combined(MotionState::glyphLoopPose(loop_, slot, time_), pose);
    return pose;
}

}  // namespace pelmora

#pragma once
// What a clip's entrance, exit and loop do to one frame: a transform, an opacity factor and a
// few picture effects for the whole clip (MotionState), and for animated text one glyph
// sampler per instant that poses each glyph. Everything is a pure function of the clip and
// the clip-local time, so preview, stills and export draw the same picture.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Clip.h"
#include "model/Curve.h"
#include "model/LayerContent.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/RGBA.h"
#include "model/TextMotion.h"
#include "motion/AffineTransform.h"
#include "motion/GlyphPose.h"

namespace pelmora {

class GlyphSampler;

// How a text preset splits and orders its text when the options leave it open.
struct TextDefaults {
    TextUnit unit = TextUnit::letter;
    TextOrder order = TextOrder::forward;
    bool lineMask = false;
    double window = 0.5;  // each unit's share of the whole progress
    bool operator==(const TextDefaults&) const = default;
};

struct MotionState {
    // Fractions of the frame cut away at each edge: left and right of its width, top and
    // bottom of its height.
    struct Insets {
        double left = 0;
        double right = 0;
        double top = 0;
        double bottom = 0;
        bool operator==(const Insets&) const = default;
    };

    // One running entrance or exit.
    struct Phase {
        bool isIn = true;
        double progress = 0;         // 0...1 through the window
        std::optional<Curve> curve;  // the options' curve; none: the preset's own
        double intensity = 1;        // not clamped

        // The phase of an entrance or exit at a progress, with the options' curve and
        // intensity (1 when either is absent).
        static Phase make(bool isIn, double progress, const std::optional<MotionOptions>& options);
    };

    // A transform built about a pivot: shear (x' = x + shear·y), then scale, then rotate
    // (counter-clockwise), then translate.
    struct TransformParts {
        Vector2 translation;
        double scaleX = 1;
        double scaleY = 1;
        double rotation = 0;  // radians
        double shear = 0;
        Vector2 pivot;  // from the frame's centre
    };

    // Output pixels, y up, about the centre of the clip's layer frame.
    AffineTransform transform;
    double opacity = 1;
    double blur = 0;  // radius, output pixels
    Insets inset;
    Vector2 inner;     // offset of the picture inside its unmoved frame, output pixels
    double iris = 1;   // 1 fully open, 0 closed
    double turnY = 0;  // radians about the vertical axis
    double zoomBlur = 0;
    double glitch = 0;  // 0...1
    double glitchOffset = 0;
    double pixel = 0;    // mosaic cell size, 0 is off
    double shatter = 0;  // progress 0...1

    bool operator==(const MotionState&) const = default;

    // The state of a clip at a clip-local time. scale: output pixels per canvas point;
    // width, height: the layer frame in output pixels. glyphsAnimated: the caller draws the
    // text through makeBlurSamples, so per-glyph presets and the wave loop leave the whole
    // clip alone.
    static MotionState evaluate(const Clip& clip, bool glyphsAnimated, double time, double scale,
                                double width, double height);

    // The glyph samplers of a text at a time: none when no glyph animation runs; else one
    // (shutter ≤ 0) or five spread over the shutter (seconds). Each glyph is drawn once per
    // sampler at 1 / (number of samplers) of its alpha.
    static std::optional<std::vector<GlyphSampler>> makeBlurSamples(const Clip& clip, double time,
                                                                    double shutter);
    // True when a text entrance or exit runs at the time, or the loop is wave or rainbow.
    static bool needsGlyphPoses(const Clip& clip, double time);

    static TextDefaults textDefaults(MotionPreset preset, int glyphCount);
    static TextDefaults getTextDefaults(MotionPreset preset, int glyphCount) {
        return textDefaults(preset, glyphCount);
    }
    // typewriter ... count: the presets that move letters, words or lines.
    static bool isTextPreset(MotionPreset preset);

    static double hashNoise(std::int64_t a, std::int64_t b);
    static double smoothNoise(std::int64_t seed, double x);

    // The opacity factor of a fade over the first (entrance) or last (exit) fraction of a
    // window.
    static double fadeWindow(bool isIn, double progress, double fraction);
    static double fadeWindow(const Phase& phase, double fraction) {
        return fadeWindow(phase.isIn, phase.progress, fraction);
    }
    static AffineTransform makeTransform(const TransformParts& parts);

    // One step of the evaluation, combined into this state. time is clip-local seconds.
    void applyPreset(MotionPreset preset, const Phase& phase, bool glyphsAnimated, double time,
                     double scale, double width, double height);
    void applyLoop(LoopMotion loop, bool glyphsAnimated, double time, double scale, double width,
                   double height);

    // The pose of one glyph of a running text entrance or exit.
    static GlyphPose glyphPresetPose(MotionPreset preset, const Phase& phase,
                                     const std::optional<MotionOptions>& options,
                                     const GlyphSlot& slot, double time);
    // The pose a wave or rainbow loop gives one glyph; identity for other loops.
    static GlyphPose glyphLoopPose(LoopMotion loop, const GlyphSlot& slot, double time);
    static RGBA rainbowColor(double hue);
    // The 39 characters a decoding glyph cycles through.
    static std::string_view scrambleAlphabet();
    // The characters of a counting text (white space removed), its last number counted up
    // to v × its value; hidden positions are empty. progress is the entrance's progress and
    // curve the entrance options' curve (Quint out when none).
    static std::vector<std::string> countUpCharacters(const LayerContent& content, double progress,
                                                      const std::optional<Curve>& curve);
};

// The pose of every glyph at one instant: the entrance, exit and loop that run then.
class GlyphSampler {
public:
    struct Running {
        MotionPreset preset = MotionPreset::none;
        MotionState::Phase phase;
        std::optional<MotionOptions> options;
    };

    GlyphSampler(std::optional<Running> entrance, std::optional<Running> exit, double time,
                 LoopMotion loop, std::vector<std::string> countUp, std::size_t countUpFrom,
                 std::size_t countUpTo);

    GlyphPose operator()(const GlyphSlot& slot) const { return pose(slot); }
    GlyphPose pose(const GlyphSlot& slot) const;

    double time() const { return time_; }
    const std::optional<Running>& entrance() const { return entrance_; }
    const std::optional<Running>& exit() const { return exit_; }
    // The counted characters by glyph index while a count entrance runs; empty otherwise.
    const std::vector<std::string>& countUpCharacters() const { return countUp_; }

private:
    std::optional<Running> entrance_;
    std::optional<Running> exit_;
    double time_;
    LoopMotion loop_;
    std::vector<std::string> countUp_;
    // Only the counted number's positions are replaced: the rest keep the laid-out glyph
    // (which carries the style's upper-casing).
    std::size_t countUpFrom_;
    std::size_t countUpTo_;
};

}  // namespace pelmora

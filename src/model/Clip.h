#pragma once
// One layer placed on the montage timeline for a stretch of time, with its trim, speed,
// sound, motions, keyframes and effects.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "model/ClipKeyframe.h"
#include "model/ClipKeyframes.h"
#include "model/Curve.h"
#include "model/JsonRecord.h"
#include "model/Layer.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/SpeedRamp.h"
#include "model/TextMotion.h"
#include "model/TransitionKind.h"
#include "model/Uuid.h"
#include "model/VoiceClean.h"

namespace pelmora {

// The transition that plays as a clip comes in after the previous clip of the main track.
struct Transition {
    TransitionKind kind = TransitionKind::fade;
    double duration = 0;  // seconds
    bool operator==(const Transition&) const = default;
};
PELMORA_RECORD(Transition)

// Fading copies of the picture trailing where it was a moment before.
struct Echo {
    int count = 0;     // trailing copies
    double delay = 0;  // seconds between copies
    double decay = 0;  // opacity of each copy relative to the one before
    bool operator==(const Echo&) const = default;
};
PELMORA_RECORD(Echo)

// Lowering of the clip's sound while other clips' voices play.
struct Duck {
    double depth = 0;  // decibels
    bool operator==(const Duck&) const = default;
};
PELMORA_RECORD(Duck)

struct MotionOptions {
    std::optional<Curve> curve;
    std::optional<double> intensity;
    std::optional<TextUnit> unit;
    std::optional<TextOrder> order;
    std::optional<double> overlap;

    bool isDefault() const { return !curve && !intensity && !unit && !order && !overlap; }
    bool operator==(const MotionOptions&) const = default;
};
PELMORA_RECORD(MotionOptions)

enum class MotionSide { entrance, exit };

struct Clip {
    Uuid id = Uuid::random();
    Layer layer;
    double start = 0;     // seconds on the timeline
    double duration = 0;  // length on the timeline
    double trimIn = 0;    // source time at which the clip begins
    double speed = 1;     // ignored while a speed ramp is set
    double volume = 1;
    double fadeIn = 0;
    double fadeOut = 0;
    std::optional<Transition> transition;
    MotionPreset motionIn = MotionPreset::none;
    MotionPreset motionOut = MotionPreset::none;
    bool kenBurns = false;
    std::optional<std::vector<ClipKeyframe>> keyframes;
    std::optional<LoopMotion> motionLoop;
    std::optional<double> motionInDuration;  // absent: the preset's default length
    std::optional<double> motionOutDuration;
    std::optional<MotionOptions> motionInOptions;
    std::optional<MotionOptions> motionOutOptions;
    std::optional<SpeedRamp> speedRamp;
    std::optional<Echo> echo;
    std::optional<Duck> duck;
    std::optional<bool> behindSubject;
    std::optional<VoiceClean> voice;

    // --- Timing (local time runs from 0 at `start` to `duration`) ---
    // The source time played at local time t.
    double computeSourceTime(double t) const;
    // The length of source media the whole clip plays.
    double computeSourceDuration() const;
    // Effective entrance / exit lengths: the stored or default length, capped by the clip.
    double getMotionInDuration() const;
    double getMotionOutDuration() const;
    // The longest entrance or exit the motion editors offer, in steps of 0.05 s, at least 0.2 s.
    double getMotionDurationLimit(MotionSide side) const;

    // --- Keyframes ---
    bool hasKeyframes() const { return keyframes && !keyframes->empty(); }
    // The transform at local time t, or none without keyframes.
    std::optional<KeyframeSample> sampleKeyframes(double t) const;
    // The first keyframe in stored order within 0.03 s of t.
    std::optional<ClipKeyframe> findKeyframe(double t) const;
    // Updates the keyframe within 0.03 s of t (clamped to the clip) or adds one; keeps the
    // list sorted by time.
    void setKeyframe(const KeyframeSample& sample, double t);
    // Applies an edit to the layer as shown at local time t: geometry changes go to a
    // keyframe at t, everything else to the clip's own layer.
    void editLayerAt(double t, const std::function<void(Layer&)>& edit);
    // One impact around local time `time` written into the keyframes (ClipImpact.cpp): kind
    // "punch", "shake", "slam", "zoom_in" or "zoom_out" (anything else changes nothing);
    // `duration` absent or not finite takes the kind's own length; `fps` below 1 counts as 1.
    void addImpact(std::string_view kind, std::optional<double> duration, int fps, double time,
                   double strength);

    bool isEqual(const Clip& other) const { return *this == other; }
    bool operator==(const Clip&) const = default;
};
PELMORA_RECORD(Clip)

}  // namespace pelmora

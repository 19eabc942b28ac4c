/*
 * Changes how clips move and fade: entrance, exit and loop animation, echo, fades and the
 * project's motion blur. The functions keep no state; each hands a small change to the editor,
 * which applies it to the targets under an undo name. Picking from a list or switching passes
 * false to updateClips, while setting a number passes true. Fine-tuning takes a longer path:
 * editClipMotionOptions asks the MotionOptionsEdit for its name and liveness, then
 * applyMotionOptionsEdit works out each clip's new options. Settings at their default are mostly
 * stored as absent.
 */
#include "editor/ProjectEditorClipAnimation.h"

#include <cmath>

#include "editor/ProjectEditor.h"
#include "motion/MotionState.h"

namespace pelmora {

namespace {

// The letter count the inspector's text defaults are read for.
constexpr int tuningLetterCount = 10;

std::optional<MotionOptions>& optionsOf(Clip& clip, MotionSide side) {
    return side == MotionSide::entrance ? clip.motionInOptions : clip.motionOutOptions;
}

std::string_view sideUndoName(MotionSide side) {
    return side == MotionSide::entrance ? "Animation in" : "Animation out";
}

// Joins several lambdas into one visitor for std::visit: it inherits from each, and the using
// declaration makes all their call operators compete as overloads of one function.
template <class... Cases>
struct OptionsEditVisitor : Cases... {
    using Cases::operator()...;
};
// Lets the lambda types be deduced from the braces, as they have no names that could be written
// out.
template <class... Cases>
OptionsEditVisitor(Cases...) -> OptionsEditVisitor<Cases...>;

}  // namespace

double getMaxMotionDuration(const Clip& clip, bool isExit) {
    return clip.getMotionDurationLimit(isExit ? MotionSide::exit : MotionSide::entrance);
}

// A new preset drops the length set for the one before, so the clip goes back to having none of
// its own. The fine-tuned options of that side are kept.
void chooseClipMotion(ProjectEditor& editor, const std::set<Uuid>& targets, MotionSide side,
                      MotionPreset preset) {
    editor.updateClips(targets, sideUndoName(side), false, [side, preset](Clip& clip) {
        if (side == MotionSide::entrance) {
            clip.motionIn = preset;
            clip.motionInDuration.reset();
        } else {
            clip.motionOut = preset;
            clip.motionOutDuration.reset();
        }
    });
}

// The seconds are stored as given; the limit from getMaxMotionDuration is not applied in this
// function.
void setClipMotionLength(ProjectEditor& editor, const std::set<Uuid>& targets, MotionSide side,
                         double seconds) {
    editor.updateClips(targets, sideUndoName(side), true, [side, seconds](Clip& clip) {
        (side == MotionSide::entrance ? clip.motionInDuration : clip.motionOutDuration) = seconds;
    });
}

void chooseClipLoop(ProjectEditor& editor, const std::set<Uuid>& targets, LoopMotion loop) {
    editor.updateClips(targets, "Loop animation", false, [loop](Clip& clip) {
        // No loop is stored as an empty value and never as LoopMotion::none, so a clip without a
        // loop has a single form.
        if (loop == LoopMotion::none) {
            clip.motionLoop.reset();
        } else {
            clip.motionLoop = loop;
        }
    });
}

void switchClipEcho(ProjectEditor& editor, const std::set<Uuid>& targets, bool on) {
    editor.updateClips(targets, "Echo", false, [on](Clip& clip) {
        if (on) {
            // Switching on always writes the default, also over an echo that had been adjusted.
            clip.echo = defaultEcho;
        } else {
            clip.echo.reset();
        }
    });
}

void editClipEcho(ProjectEditor& editor, const std::set<Uuid>& targets, const EchoChange& change) {
    editor.updateClips(targets, "Echo", true, [change](Clip& clip) {
        // A clip without an echo is passed over, so adjusting a mixed selection does not switch
        // the echo on anywhere.
        if (!clip.echo) return;
        // The count arrives as a fraction and is rounded to the nearest whole number, halves away
        // from zero: 2.5 becomes 3. Values not given in the change stay as they are.
        if (change.count) clip.echo->count = static_cast<int>(std::lround(*change.count));
        if (change.delay) clip.echo->delay = *change.delay;
        if (change.decay) clip.echo->decay = *change.decay;
    });
}

void setClipEcho(ProjectEditor& editor, const Uuid& clipID, const std::optional<Echo>& echo) {
    editor.updateClip(clipID, "Echo", [&echo](Clip& clip) { clip.echo = echo; });
}

void setClipFade(ProjectEditor& editor, const std::set<Uuid>& targets, bool fadeIn, double seconds) {
    editor.updateClips(targets, "Fade", true, [fadeIn, seconds](Clip& clip) {
        (fadeIn ? clip.fadeIn : clip.fadeOut) = seconds;
    });
}

std::string_view MotionOptionsEdit::undoName() const {
    return std::visit(OptionsEditVisitor{
                          [](const Reset&) { return std::string_view("Animation"); },
                          [](const SetCurve&) { return std::string_view("Curve"); },
                          [](const SetIntensity&) { return std::string_view("Intensity"); },
                          [](const auto&) { return std::string_view("Letters"); },
                      },
                      change);
}

// The overlap is live although it shares its undo name with unit and order, which are single
// choices and are not.
bool MotionOptionsEdit::isLive() const {
    return std::holds_alternative<SetCurve>(change) || std::holds_alternative<SetIntensity>(change) ||
           std::holds_alternative<SetOverlap>(change);
}

// Missing options mean all defaults, both coming in and going out. The result depends on the
// arguments alone, and the caller stores it.
std::optional<MotionOptions> applyMotionOptionsEdit(const std::optional<MotionOptions>& options,
                                                    MotionPreset preset,
                                                    const MotionOptionsEdit& edit) {
    MotionOptions next = options.value_or(MotionOptions{});
    const TextDefaults defaults = MotionState::getTextDefaults(preset, tuningLetterCount);
    std::visit(OptionsEditVisitor{
                   [&](const MotionOptionsEdit::Reset&) { next = MotionOptions{}; },
                   [&](const MotionOptionsEdit::SetCurve& set) { next.curve = set.curve; },
                   [&](const MotionOptionsEdit::SetIntensity& set) {
                       // A value this close to 1 snaps to the default and is stored as absent:
                       // 1.01 is cleared, 1.05 is kept.
                       if (std::fabs(set.value - 1) < 0.02) {
                           next.intensity.reset();
                       } else {
                           next.intensity = set.value;
                       }
                   },
                   [&](const MotionOptionsEdit::SetUnit& set) {
                       // A unit equal to the preset's own is not pinned to the clip. The same
                       // holds for the order below, whereas curve and overlap are stored even if
                       // they match a default.
                       if (set.unit == defaults.unit) {
                           next.unit.reset();
                       } else {
                           next.unit = set.unit;
                       }
                   },
                   [&](const MotionOptionsEdit::SetOrder& set) {
                       if (set.order == defaults.order) {
                           next.order.reset();
                       } else {
                           next.order = set.order;
                       }
                   },
                   [&](const MotionOptionsEdit::SetOverlap& set) { next.overlap = set.value; },
               },
               edit.change);
    // If the edit undid the last difference, the options go altogether, so a clip tuned back to
    // the defaults equals one that was never tuned.
    if (next.isDefault()) return std::nullopt;
    return next;
}

void editClipMotionOptions(ProjectEditor& editor, const std::set<Uuid>& targets, MotionSide side,
                           const MotionOptionsEdit& edit) {
    editor.updateClips(targets, edit.undoName(), edit.isLive(), [side, edit](Clip& clip) {
        // The preset is read from each clip, as the targets may differ: the same unit can be the
        // default for one clip and be cleared there, yet be stored on another.
        const MotionPreset preset = side == MotionSide::entrance ? clip.motionIn : clip.motionOut;
        std::optional<MotionOptions>& options = optionsOf(clip, side);
        options = applyMotionOptionsEdit(options, preset, edit);
    });
}

// On is stored as absent and only off as a value, matching isMotionBlurOn, which reads an absent
// setting as on.
void setMotionBlur(ProjectEditor& editor, std::string_view undoName, bool on) {
    editor.editProject(undoName, [on](Project& project) {
        if (on) {
            project.timeline.motionBlur.reset();
        } else {
            project.timeline.motionBlur = false;
        }
    });
}

bool isMotionBlurOn(const ProjectEditor& editor) {
    return editor.getProject().timeline.motionBlur.value_or(true);
}

}  // namespace pelmora

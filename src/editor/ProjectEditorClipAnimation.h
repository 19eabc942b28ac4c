#pragma once
// The clip inspector's animation edits on a set of target clips: the entrance, exit and loop
// chosen from the tiles, their lengths, the tuning of an entrance or exit (curve, intensity,
// letters), the echo trail and the fades; and the montage's motion blur. Each is one named
// undo entry, or a live edit that joins the open gesture.

#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include "model/Clip.h"
#include "model/Curve.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/TextMotion.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// The longest entrance (isExit false) or exit length the inspector offers for the clip.
double getMaxMotionDuration(const Clip& clip, bool isExit);

// "Animation in" / "Animation out": the preset chosen; the stored length is cleared (the new
// preset starts at its own default), the options are kept.
void chooseClipMotion(ProjectEditor& editor, const std::set<Uuid>& targets, MotionSide side,
                      MotionPreset preset);
// "Animation in" / "Animation out", live: the stored entrance or exit length.
void setClipMotionLength(ProjectEditor& editor, const std::set<Uuid>& targets, MotionSide side,
                         double seconds);
// "Loop animation": the loop, stored unset for none.
void chooseClipLoop(ProjectEditor& editor, const std::set<Uuid>& targets, LoopMotion loop);

// "Echo": a trail of 5 copies, 40 ms apart, fading to 60 %; or none.
void switchClipEcho(ProjectEditor& editor, const std::set<Uuid>& targets, bool on);
inline constexpr Echo defaultEcho{5, 0.04, 0.6};
// "Echo", live: one member of the trail of every target that has one (others are left alone).
struct EchoChange {
    std::optional<double> count;  // rounded to a whole number
    std::optional<double> delay;
    std::optional<double> decay;
};
void editClipEcho(ProjectEditor& editor, const std::set<Uuid>& targets, const EchoChange& change);
// "Echo" on one clip, through ProjectEditor::updateClip: the trail, or none.
void setClipEcho(ProjectEditor& editor, const Uuid& clipID, const std::optional<Echo>& echo);

// "Fade", live: the fade in (or out) in seconds.
void setClipFade(ProjectEditor& editor, const std::set<Uuid>& targets, bool fadeIn, double seconds);

// One change of an entrance's or exit's options. Values equal to the defaults are stored
// unset, and all-default options are stored as none.
struct MotionOptionsEdit {
    struct Reset {};  // "Animation": every option back to the preset's own
    struct SetCurve {  // "Curve", live; none: the preset's own curve
        std::optional<Curve> curve;
    };
    struct SetIntensity {  // "Intensity", live; within 0.02 of 1: unset
        double value = 1;
    };
    struct SetUnit {  // "Letters"; the preset's default unit: unset
        TextUnit unit = TextUnit::letter;
    };
    struct SetOrder {  // "Letters"; the preset's default order: unset
        TextOrder order = TextOrder::forward;
    };
    struct SetOverlap {  // "Letters", live
        double value = 0;
    };
    std::variant<Reset, SetCurve, SetIntensity, SetUnit, SetOrder, SetOverlap> change;

    std::string_view undoName() const;
    bool isLive() const;
};
// The edit on the options of the side of every target clip, each against its own preset.
void editClipMotionOptions(ProjectEditor& editor, const std::set<Uuid>& targets, MotionSide side,
                           const MotionOptionsEdit& edit);
// The options after the edit for a clip whose preset of that side is `preset` (none when all
// are default).
std::optional<MotionOptions> applyMotionOptionsEdit(const std::optional<MotionOptions>& options,
                                                    MotionPreset preset,
                                                    const MotionOptionsEdit& edit);

// The montage's motion blur, as one undoable project edit under the name: unset for on,
// false for off.
void setMotionBlur(ProjectEditor& editor, std::string_view undoName, bool on);
// Unset reads as on.
bool isMotionBlurOn(const ProjectEditor& editor);

}  // namespace pelmora

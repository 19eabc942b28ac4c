#pragma once
// The talking-head designer's option and result records (ProjectEditor::designTalk), and the
// one mapping of source times onto the cut timeline that its steps share.
//
// Time bases: the words handed in are timed from the clip's trimIn (like every RushPlan); kept
// ranges are source-file seconds; placed clips are timeline seconds.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "autoedit/KeptRange.h"
#include "autoedit/RushPlan.h"
#include "autoedit/TalkPace.h"
#include "model/Uuid.h"

namespace pelmora {

struct TalkOptions {
    std::optional<double> target;  // seconds of speech to keep (the talk plan's target)
    TalkEditor::Pace pace = TalkEditor::Pace::natural;
    bool jumpZoom = true;
    bool designs = true;
    bool icons3D = true;  // no effect without designs
    bool captions = true;
    std::vector<Uuid> screenshots;               // library pictures to place
    std::optional<std::set<std::int64_t>> keep;  // exactly these sentence ids stay
    std::optional<RushPlan> plan;                // used instead of the talk plan
};

struct TalkScreenshotPlacement {
    std::string name;
    std::optional<double> at;  // timeline seconds; none when it was not placed
    bool operator==(const TalkScreenshotPlacement&) const = default;
};

struct TalkResult {
    double speechBefore = 0;
    double speechAfter = 0;
    double durationAfter = 0;
    std::map<std::string, int> removed;
    int pieces = 0;
    int designs = 0;
    int icons = 0;
    std::vector<TalkScreenshotPlacement> screenshots;
};

namespace TalkDesigner {

// The timeline time of source time `t` (seconds of the source file): walking the kept ranges
// from the clip's timeline start as it was before the cut, the range holding t (0.001 s of
// slack at both ends) places it at the position reached plus (t - range start) / rate. `rate`
// is the rate the cut sized its pieces by (the plain speed, or a ramp's mean rate). None when
// no range holds t.
std::optional<double> mapSourceTime(double t, const std::vector<KeptRange>& ranges,
                                    double clipStart, double rate);

}  // namespace TalkDesigner

}  // namespace pelmora

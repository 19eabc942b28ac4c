#pragma once
// Square films that each show one title or card animation over a night sky, and the three
// pieces they are made of.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Clip.h"
#include "model/Fill.h"
#include "model/Layer.h"
#include "model/Project.h"
#include "model/TextStyle.h"

namespace pelmora::Seed {

struct LabelledReel {
    std::string label;  // names the animation: "line-reveal", "whip-pan", ...
    Project project;
};

// The nine reels, in their fixed order.
std::vector<LabelledReel> makeMotionTextReels();

// A 1080 × 1080 reel on a dark canvas: the main clips given, or the 3.4 s night sky; the
// title clips on a new text track.
Project makeReelProject(std::vector<Clip> titleClips,
                        std::optional<std::vector<Clip>> mainClips = std::nullopt);
// A title centred on the reel, at most 980 wide (wrapped beyond).
Layer makeTitleLayer(const std::string& text, Fill fill, FontWeight weight, double size);
// A 620-point rounded card with a diagonal gradient, in the middle of the reel.
Layer makeCardLayer(RGBA from, RGBA to);

}  // namespace pelmora::Seed

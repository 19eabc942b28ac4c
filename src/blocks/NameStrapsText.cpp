// The name straps whose texts stand free on the picture: underline, kicker, mask reveal and
// side rule.

#include <algorithm>
#include <cmath>

#include "blocks/BlockMaker.h"
#include "blocks/StrapMotion.h"

namespace pelmora::Blocks {

using namespace strap;

// The name sits at the top, the rule 6 units under it and the role under the rule. The role's
// layer is laid out even for a block with no role; hasRole() then decides whether it counts in the
// measures and becomes a part.
Scene Maker::makeUnderline() const {
    const double u = block.unit, M = block.maxWidth;
    const RGBA shadow{0, 0, 0, 0.5};
    TextPart name = makeText("Name", text(BlockField::name),
                             {block.headingFont.value_or("DIN Condensed"), FontWeight::bold, 76 * u,
                              kWhite, TextAlign::leading, 0, 1, true},
                             M, 0, 0);
    setShadow(name.layer, shadow, 22 * u, 2 * u);
    const bool role = hasRole();
    // The role starts 26 units below the name's height, which leaves room for the rule: with u = 1
    // and a name 80 high, the rule runs from 86 to 92 and the role begins at 106.
    TextPart roleText = makeText("Role", text(BlockField::role),
                                 {block.bodyFont.value_or("Menlo"), FontWeight::regular, 28 * u,
                                  kWhite, TextAlign::leading, 0.04, 1.12, false},
                                 M, 0, name.height + 26 * u);
    setShadow(roleText.layer, shadow, 22 * u, 2 * u);
    // The rule is as long as the wider of the two inks. An absent role must count as 0 here,
    // because roleText still holds a measured layer.
    const double R = std::max(name.ink(), role ? roleText.ink() : 0.0);
    Layer rule = makeShapeLayer("Rule", accent(), Rect{{0, name.height + 6 * u}, {R, 6 * u}}, 3 * u);
    setShadow(rule, RGBA{0, 0, 0, 0.35}, 14 * u, 2 * u);

    Scene scene;
    Part namePart = part(name.layer);
    namePart.enter = {tween(Property::y, 28 * u, 0, 0.1, 0.55, settle()),
                      tween(Property::opacity, 0, 1, 0.1, 0.32, fadeIn())};
    namePart.leave = leaveUpward(14 * u, 0.3);
    // The origin lies at the middle of the left edge, so scaleX draws the rule out to the right
    // and, on leaving, pulls it back to the left.
    Part rulePart = part(rule, {0, 0.5});
    rulePart.enter = {tween(Property::scaleX, 0, 1, 0.3, 0.5, growOut())};
    rulePart.leave = {leave(Property::scaleX, 0, 0, 0.3, easeIn())};
    scene.parts = {namePart, rulePart};
    // The size starts from name and rule; a role, being the lowest layer, then replaces the bottom
    // and may widen the scene.
    double bottom = rule.frame.maxY();
    double width = name.width;
    if (role) {
        Part rolePart = part(roleText.layer);
        rolePart.enter = {tween(Property::y, 16 * u, 0, 0.46, 0.5, settle()),
                          tween(Property::opacity, 0, 1, 0.46, 0.32, fadeIn())};
        rolePart.leave = leaveUpward(14 * u, 0.3);
        scene.parts.push_back(rolePart);
        bottom = roleText.layer.frame.maxY();
        width = std::max(width, roleText.width);
    }
    scene.size = Size{std::ceil(width), std::ceil(bottom)};
    scene.reach = 60 * u;
    // The last entrance, the role's rise, ends at 0.46 + 0.5 = 0.96, so a built time of 1.0 covers
    // it. A later or longer tween needs a larger value here.
    scene.built = 1.0;
    scene.exit = 0.4;
    return scene;
}

// With a role, a chip in the accent color stands above the name and pushes it down; without one,
// top stays 0 and the name starts at the upper edge. Only the name's ink sets the length of the
// rule.
Scene Maker::makeKicker() const {
    const double u = block.unit, M = block.maxWidth;
    const RGBA color = accent();
    const bool role = hasRole();
    Scene scene;
    double top = 0;
    double chipWidth = 0;
    if (role) {
        // The label's offsets are the chip's padding, 14 units at the side and 6 above. The chip
        // frame adds them twice, as 28 and 12, and the width limit gives up the same 28, so the
        // three places have to change together.
        const TextPart label = makeText("Role", text(BlockField::role),
                                        {block.bodyFont.value_or("Menlo"), FontWeight::bold,
                                         22 * u, inkColor(color), TextAlign::leading, 0.1, 1.12,
                                         true},
                                        M - 28 * u, 14 * u, 6 * u);
        const Rect chipFrame{{0, 0}, {28 * u + label.ink(), 12 * u + label.height}};
        const Layer chip = makeShapeLayer("Chip", color, chipFrame);
        // The drop is the chip's height plus 4 units, upward: with u = 1 and a label 25 high, the
        // chip is 37 high and starts at -41, wholly outside its window.
        const double drop = -chipFrame.height() - 4 * u;
        // Chip and label get the same window, tweens and leave, so they slide as one piece. The
        // label's window is the chip's frame, not its own, or the two would be uncovered at
        // different moments.
        for (const Layer& layer : {chip, label.layer}) {
            Part made = part(layer);
            made.window = chipFrame;
            made.enter = {tween(Property::y, drop, 0, 0.1, 0.42, overshoot())};
            made.leave = {leave(Property::y, drop, 0, 0.26, easeIn())};
            scene.parts.push_back(made);
        }
        // This is the chip's height plus a gap of 10 units: for a label 25 high and u = 1, the
        // name starts at 47.
        top = 12 * u + label.height + 10 * u;
        chipWidth = chipFrame.width();
    }
    TextPart name = makeText("Name", text(BlockField::name),
                             {block.headingFont.value_or("Avenir Next"), FontWeight::heavy, 70 * u,
                              kWhite, TextAlign::leading, 0, 1.05, true},
                             M, 0, top);
    setShadow(name.layer, RGBA{0, 0, 0, 0.5}, 22 * u, 2 * u);
    Layer rule = makeShapeLayer("Rule", color,
                                Rect{{0, name.layer.frame.maxY() + 6 * u}, {name.ink(), 5 * u}});
    setShadow(rule, RGBA{0, 0, 0, 0.35}, 14 * u, 2 * u);
    Part namePart = part(name.layer);
    namePart.enter = {tween(Property::y, 34 * u, 0, 0.32, 0.45, overshoot()),
                      tween(Property::opacity, 0, 1, 0.32, 0.32, fadeIn())};
    namePart.leave = leaveUpward(14 * u, 0.3);
    Part rulePart = part(rule, {0, 0.5});
    rulePart.enter = {tween(Property::scaleX, 0, 1, 0.5, 0.5, growOut())};
    rulePart.leave = {leave(Property::scaleX, 0, 0, 0.3, easeIn())};
    scene.parts.push_back(namePart);
    scene.parts.push_back(rulePart);
    // The first part is the chip with a role, else the name.
    const double first = role ? chipWidth : name.width;
    // Without a role both arguments are the name's width, so the maximum changes nothing; with
    // one, a chip wider than the name sets the width.
    scene.size = Size{std::ceil(std::max(name.width, first)), std::ceil(rule.frame.maxY())};
    scene.reach = 60 * u;
    // The rule finishes growing at 0.5 + 0.5 = 1.0, exactly the built time, so it has no slack for
    // a longer growth.
    scene.built = 1.0;
    scene.exit = 0.4;
    return scene;
}

// The name is uncovered by the reveal property while a thin bar travels along with the edge and
// fades away. The role, if there is one, rises in while the reveal is ending.
Scene Maker::makeMaskReveal() const {
    const double u = block.unit, M = block.maxWidth;
    const RGBA shadow{0, 0, 0, 0.5};
    // The resolved heading font is kept because it is also the role's fallback when the block
    // names no body font.
    const std::string heading = block.headingFont.value_or("Avenir Next");
    TextPart name = makeText("Name", text(BlockField::name),
                             {heading, FontWeight::black, 72 * u, kWhite, TextAlign::leading, 0,
                              1.05, false},
                             M, 0, 0);
    setShadow(name.layer, shadow, 22 * u, 2 * u);
    TextPart roleText = makeText("Role", text(BlockField::role),
                                 {block.bodyFont.value_or(heading), FontWeight::medium, 28 * u,
                                  RGBA{1, 1, 1, 0.88}, TextAlign::leading, 0, 1.12, false},
                                 M, 0, name.height + 2 * u);
    setShadow(roleText.layer, shadow, 22 * u, 2 * u);
    // The bar's height follows the name's: it starts at 14% and ends at 90%, so a name 100 high
    // gets a bar from 14 to 90.
    const Layer bar = makeShapeLayer(
        "Bar", accent(), Rect{{0, 0.14 * name.height}, {8 * u, 0.76 * name.height}});

    Scene scene;
    Part namePart = part(name.layer);
    namePart.enter = {tween(Property::reveal, 0, 1, 0.16, 0.5, wipe())};
    namePart.leave = {leave(Property::reveal, 0, 0, 0.3, wipe())};
    // Two opacity tweens follow one another on the bar: it shows from 0.12 to 0.24 and fades out
    // from 0.6 to 0.75, just after the reveal is complete at 0.66.
    Part barPart = part(bar);
    // The bar rides the uncovering edge: same curve and nearly the same span as the reveal.
    barPart.enter = {tween(Property::x, 0, name.ink(), 0.12, 0.55, wipe()),
                     tween(Property::opacity, 0, 1, 0.12, 0.12, Curve::linear()),
                     tween(Property::opacity, 1, 0, 0.6, 0.15, Curve::linear())};
    // The bar's entrance already ends at opacity 0, and leaving for 0 keeps it out of sight during
    // the exit.
    barPart.leave = {leave(Property::opacity, 0, 0, 0.05, easeIn())};
    scene.parts = {namePart, barPart};
    // The bar is left out of the measures, since it is gone once the strap stands; the texts alone
    // set the size.
    double width = std::max(name.width, 0.0);
    double bottom = name.height;
    if (hasRole()) {
        Part rolePart = part(roleText.layer);
        rolePart.enter = {tween(Property::y, 14 * u, 0, 0.55, 0.5, settle()),
                          tween(Property::opacity, 0, 1, 0.55, 0.32, fadeIn())};
        rolePart.leave = leaveUpward(12 * u, 0.25);
        scene.parts.push_back(rolePart);
        width = std::max(width, roleText.width);
        bottom = roleText.layer.frame.maxY();
    }
    scene.size = Size{std::ceil(width), std::ceil(bottom)};
    scene.reach = 60 * u;
    scene.built = 1.0;
    scene.exit = 0.4;
    return scene;
}

// The texts stand in a column 34 units from the left, and their width limit is cut by the same 34
// so that the column still ends at M. The bar is made last because its length depends on where the
// texts end.
Scene Maker::makeSideRule() const {
    const double u = block.unit, M = block.maxWidth;
    const RGBA shadow{0, 0, 0, 0.5};
    TextPart name = makeText("Name", text(BlockField::name),
                             {block.headingFont.value_or("DIN Condensed"), FontWeight::bold, 92 * u,
                              kWhite, TextAlign::leading, 0, 1.0, true},
                             M - 34 * u, 34 * u, 0);
    setShadow(name.layer, shadow, 22 * u, 2 * u);
    TextPart roleText = makeText("Role", text(BlockField::role),
                                 {block.bodyFont.value_or("Menlo"), FontWeight::regular, 26 * u,
                                  RGBA{1, 1, 1, 0.92}, TextAlign::leading, 0.04, 1.12, false},
                                 M - 34 * u, 34 * u, name.height - 4 * u);
    setShadow(roleText.layer, shadow, 22 * u, 2 * u);
    const bool role = hasRole();
    // The role's layer exists in either case, so the bottom has to be chosen by hasRole();
    // otherwise an absent role would lengthen the bar and the scene.
    const double bottom = role ? roleText.layer.frame.maxY() : name.layer.frame.maxY();
    // The bar keeps 4 units clear at both ends: with u = 1 and a bottom of 120 it runs from 4 to
    // 116. Its radius is half its width, which rounds the ends fully.
    Layer bar = makeShapeLayer("Bar", accent(), Rect{{0, 4 * u}, {8 * u, bottom - 8 * u}}, 4 * u);
    setShadow(bar, RGBA{0, 0, 0, 0.35}, 14 * u, 2 * u);

    Scene scene;
    // The origin at the middle of the top edge makes scaleY grow the bar downward and shrink it
    // upward.
    Part barPart = part(bar, {0.5, 0});
    barPart.enter = {tween(Property::scaleY, 0, 1, 0.1, 0.5, settle())};
    barPart.leave = {leave(Property::scaleY, 0, 0, 0.3, easeIn())};
    // Name and role share one movement and differ only in the start time: 0.26 and 0.38, so the
    // role follows 0.12 later and comes to rest at 0.88.
    const auto slideIn = [&](Part& made, double at) {
        made.enter = {tween(Property::x, -24 * u, 0, at, 0.5, settle()),
                      tween(Property::opacity, 0, 1, at, 0.32, fadeIn())};
        made.leave = leaveUpward(12 * u, 0.26);
    };
    Part namePart = part(name.layer);
    slideIn(namePart, 0.26);
    scene.parts = {barPart, namePart};
    // The right edge is taken from the frames, not from the text widths, because it must include
    // the column's indent of 34 units.
    double right = std::max(name.layer.frame.maxX(), 0.0);
    if (role) {
        Part rolePart = part(roleText.layer);
        slideIn(rolePart, 0.38);
        scene.parts.push_back(rolePart);
        right = std::max(right, roleText.layer.frame.maxX());
    }
    scene.size = Size{std::ceil(right), std::ceil(bottom)};
    scene.reach = 60 * u;
    scene.built = 1.0;
    scene.exit = 0.4;
    return scene;
}

}  // namespace pelmora::Blocks

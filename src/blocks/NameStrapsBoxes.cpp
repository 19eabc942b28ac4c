// The name straps set on boxes, cards and bars: bold block, clean bar, colour block, dark
// card, soft pill and stack bars.

#include <algorithm>
#include <cmath>

#include "blocks/BlockMaker.h"
#include "blocks/StrapMotion.h"
#include "model/ShapeContent.h"

namespace pelmora::Blocks {

using namespace strap;

namespace {

constexpr RGBA kNearBlack{20.0 / 255, 21.0 / 255, 24.0 / 255, 1};
constexpr RGBA kCardInk{15.0 / 255, 17.0 / 255, 21.0 / 255, 1};

// Closes a strap's scene once its parts are in place. Sizes round up, so 412.3 by 97.1 becomes 413
// by 98 and no fraction of a unit falls outside. The six straps share the clock numbers, and the
// 0.4 s exit leaves room for their longest leave, 0.34 s. `reach` is in scene units; the renderer
// crops a timed picture at that margin, so it has to grow with any longer travel.
Scene finish(Scene scene, Size size, double reach) {
    scene.size = Size{std::ceil(size.width), std::ceil(size.height)};
    scene.reach = reach;
    scene.built = 1.0;
    scene.exit = 0.4;
    return scene;
}

// A text rising by `rise` while it fades in from `at`, fading out on exit.
Part risingText(const Layer& layer, double rise, double at, double length) {
    Part made = part(layer);
    // Only the rise takes `length`; the fade is fixed at 0.32 s. y points down, so a positive
    // `rise` starts the text below its resting place.
    made.enter = {tween(Property::y, rise, 0, at, length, settle()),
                  tween(Property::opacity, 0, 1, at, 0.32, fadeIn())};
    made.leave = {leave(Property::opacity, 0, 0, 0.2, easeIn())};
    return made;
}

}  // namespace

// Works from the text outwards: the name is measured first, its ink sizes the box, and the
// optional role tag hangs from the box's lower edge. The width limit given to the name is what the
// box margins leave of maxWidth.
Scene Maker::makeBoldBlock() const {
    const double u = block.unit, M = block.maxWidth;
    const RGBA color = accent();
    const TextPart name = makeText("Name", text(BlockField::name),
                                   {block.headingFont.value_or("Avenir Next"), FontWeight::heavy,
                                    58 * u, kWhite, TextAlign::leading, 0, 1.05, true},
                                   M - 64 * u, 30 * u, 18 * u);
    // The margins are 30u left and 34u right of the ink, 18u above and 20u below the text. At unit
    // 1 an ink width of 300 gives a box 364 wide. The 64u must stay equal to the amount taken off
    // M above, or the box can outgrow maxWidth.
    const double B = name.ink() + 64 * u, H = name.height + 38 * u;
    const Rect box{{0, 0}, {B, H}};
    const Layer boxLayer = makeShapeLayer("Block", kNearBlack, box);

    Scene scene;
    Part boxPart = part(boxLayer);
    boxPart.enter = {tween(Property::reveal, 0, 1, 0.1, 0.5, growOut())};
    boxPart.leave = {leave(Property::reveal, 0, 0, 0.32, wipe())};
    Part namePart = part(name.layer);
    // The name's reveal measures the box, so on exit one edge cuts both.
    namePart.revealRect = box;
    namePart.enter = {tween(Property::y, 30 * u, 0, 0.26, 0.42, overshoot()),
                      tween(Property::opacity, 0, 1, 0.26, 0.32, fadeIn())};
    // Length and curve must equal the box's leave, or the two edges drift apart. On entrance the
    // name has no reveal: it rises in while the box is still opening.
    namePart.leave = {leave(Property::reveal, 0, 0, 0.32, wipe())};
    scene.parts = {boxPart, namePart};
    double right = name.layer.frame.maxX();
    double bottom = H;
    if (hasRole()) {
        const TextPart role = makeText("Role", text(BlockField::role),
                                       {block.bodyFont.value_or("Menlo"), FontWeight::bold, 24 * u,
                                        inkColor(color), TextAlign::leading, 0.06, 1.12, true},
                                       M - 32 * u, 16 * u, H + 7 * u);
        const Rect tag{{0, H}, {role.ink() + 32 * u, role.height + 14 * u}};
        // The tag starts and ends a full height plus 4u lower, which puts it wholly outside its
        // window. A tag 40 high at unit 1 travels 44, so no fade is needed to hide it.
        const double drop = tag.height() + 4 * u;
        // Shape and text get the same window and motion, so the text stays fixed on its tag. The
        // shape comes first because later parts are drawn over earlier ones.
        for (const Layer& layer : {makeShapeLayer("Tag", color, tag), role.layer}) {
            Part made = part(layer);
            made.window = tag;
            made.enter = {tween(Property::y, drop, 0, 0.5, 0.45, overshoot())};
            made.leave = {leave(Property::y, drop, 0, 0.28, easeIn())};
            scene.parts.push_back(made);
        }
        right = role.layer.frame.maxX();
        bottom = tag.maxY();
    }
    return finish(std::move(scene), Size{std::max(B, right), bottom}, 50 * u);
}

// Builds a white card whose accent strip is a rounded tab partly hidden by a white cover. The
// three shapes act as one object, so they share their wipe and their leave; the texts rise in
// separately.
Scene Maker::makeCleanBar() const {
    const double u = block.unit, M = block.maxWidth;
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const TextPart name = makeText("Name", text(BlockField::name),
                                   {heading, FontWeight::bold, 52 * u, kCardInk,
                                    TextAlign::leading, 0, 1.12, false},
                                   M - 82 * u, 42 * u, 20 * u);
    const TextPart role = makeText("Role", text(BlockField::role),
                                   {block.bodyFont.value_or(heading), FontWeight::regular, 27 * u,
                                    kMutedInk, TextAlign::leading, 0, 1.12, false},
                                   M - 82 * u, 42 * u, 20 * u + name.height + 3 * u);
    // The role text is measured in either case, but an absent role must not widen or heighten the
    // card, so its numbers count only when there is one.
    const bool hasRoleLine = hasRole();
    const double I = hasRoleLine ? std::max(name.ink(), role.ink()) : name.ink();
    const double L = hasRoleLine ? role.layer.frame.maxY() : name.layer.frame.maxY();
    // 42u before the ink and 40u after it make up the 82u taken off M. At unit 1, inks of 300 and
    // 220 give a card 382 wide.
    const double C = 42 * u + I + 40 * u, Y = L + 22 * u;
    const Rect card{{0, 0}, {C, Y}};
    Layer cardLayer = makeShapeLayer("Card", kWhite, card, 16 * u);
    setShadow(cardLayer, RGBA{0, 0, 0, 0.2}, 44 * u, 14 * u);
    const Layer tab = makeShapeLayer("Tab", accent(), Rect{{0, 0}, {32 * u, Y}}, 16 * u);
    // The cover runs from 12u to 36u over a tab that ends at 32u. What stays visible is a strip
    // 12u wide, rounded outside and straight inside.
    const Layer edge = makeShapeLayer("Card edge", kWhite, Rect{{12 * u, 0}, {24 * u, Y}});

    const Tween cardWipe = tween(Property::reveal, 0, 1, 0.1, 0.55, settle());
    const std::vector<Leave> cardDrop = {leave(Property::y, 20 * u, 0, 0.34, easeIn()),
                                         leave(Property::opacity, 0, 0, 0.34, easeIn())};
    Scene scene;
    Part cardPart = part(cardLayer);
    cardPart.enter = {cardWipe};
    cardPart.leave = cardDrop;
    // The strip and its cover measure the card, so one edge sweeps across all three.
    Part tabPart = part(tab, {0.5, 0});
    tabPart.revealRect = card;
    // The origin at the top centre makes the strip grow downwards. scaleY leaves x alone, so its
    // reveal edge still lines up with the card's.
    tabPart.enter = {cardWipe, tween(Property::scaleY, 0, 1, 0.28, 0.45, fadeIn())};
    tabPart.leave = cardDrop;
    Part edgePart = part(edge);
    edgePart.revealRect = card;
    edgePart.enter = {cardWipe};
    edgePart.leave = cardDrop;
    // The order is the stacking: the cover has to follow the tab it hides, and the texts come
    // last.
    scene.parts = {cardPart, tabPart, edgePart, risingText(name.layer, 22 * u, 0.34, 0.5)};
    if (hasRoleLine) scene.parts.push_back(risingText(role.layer, 22 * u, 0.44, 0.5));
    return finish(std::move(scene), Size{C, Y}, 70 * u);
}

// Sets both texts in the ink chosen for the accent, the role slightly transparent, on one box in
// the accent colour. The role starts 2u above the lower edge of the name's height, which draws the
// two lines together.
Scene Maker::makeColorBlock() const {
    const double u = block.unit, M = block.maxWidth;
    const RGBA A = accent();
    const RGBA K = inkColor(A);
    const TextPart name = makeText("Name", text(BlockField::name),
                                   {block.headingFont.value_or("DIN Condensed"), FontWeight::bold,
                                    84 * u, K, TextAlign::leading, 0, 0.98, true},
                                   M - 68 * u, 32 * u, 22 * u);
    const TextPart role = makeText("Role", text(BlockField::role),
                                   {block.bodyFont.value_or("Menlo"), FontWeight::regular, 24 * u,
                                    RGBA{K.r, K.g, K.b, 0.86}, TextAlign::leading, 0, 1.12, false},
                                   M - 68 * u, 32 * u, 22 * u + name.height - 2 * u);
    const bool hasRoleLine = hasRole();
    const double I = hasRoleLine ? std::max(name.ink(), role.ink()) : name.ink();
    const double L = hasRoleLine ? role.layer.frame.maxY() : name.layer.frame.maxY();
    // The side margins, 32u and 36u, add up to the 68u taken off M for both texts.
    const double B = 32 * u + I + 36 * u, H = L + 22 * u;
    Layer box = makeShapeLayer("Block", A, Rect{{0, 0}, {B, H}});
    // The box glows in its own colour, whatever the accent's alpha.
    setShadow(box, RGBA{A.r, A.g, A.b, 0.34}, 44 * u, 16 * u);

    Scene scene;
    Part boxPart = part(box);
    boxPart.enter = {tween(Property::x, -80 * u, 0, 0.1, 0.5, overshoot()),
                     tween(Property::opacity, 0, 1, 0.1, 0.32, fadeIn())};
    // The texts do not travel with the box. They fade out in 0.2 s, so they are gone before the
    // box has finished its 0.34 s slide to the left.
    boxPart.leave = {leave(Property::x, -60 * u, 0, 0.34, easeIn()),
                     leave(Property::opacity, 0, 0, 0.34, easeIn())};
    Part namePart = risingText(name.layer, 24 * u, 0.3, 0.42);
    scene.parts = {boxPart, namePart};
    if (hasRoleLine) scene.parts.push_back(risingText(role.layer, 18 * u, 0.4, 0.42));
    // The reach has to exceed the 80u by which the box starts to the left of its place, or its
    // first frames would be cut off.
    return finish(std::move(scene), Size{B, H}, 90 * u);
}

// Stacks name, rule and role, each placed from the one above, so they must be made in this order.
// At unit 1 a name 54 high puts the rule at 22 + 54 + 8 = 84 and the role at 84 + 4 + 10 = 98.
Scene Maker::makeDarkCard() const {
    const double u = block.unit, M = block.maxWidth;
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const TextPart name = makeText("Name", text(BlockField::name),
                                   {heading, FontWeight::bold, 48 * u, kWhite, TextAlign::leading,
                                    0, 1.12, false},
                                   M - 70 * u, 32 * u, 22 * u);
    const Layer rule = makeShapeLayer(
        "Rule", accent(), Rect{{32 * u, 22 * u + name.height + 8 * u}, {name.ink(), 4 * u}}, 2 * u);
    const TextPart role = makeText("Role", text(BlockField::role),
                                   {block.bodyFont.value_or(heading), FontWeight::regular, 25 * u,
                                    RGBA{174.0 / 255, 182.0 / 255, 194.0 / 255, 1},
                                    TextAlign::leading, 0, 1.12, false},
                                   M - 70 * u, 32 * u, rule.frame.maxY() + 10 * u);
    const bool hasRoleLine = hasRole();
    const double I = hasRoleLine ? std::max(name.ink(), role.ink()) : name.ink();
    // The rule is drawn with or without a role, so without one the card ends below the rule, not
    // below the name.
    const double L = hasRoleLine ? role.layer.frame.maxY() : rule.frame.maxY();
    const double C = 32 * u + I + 38 * u, D = L + 24 * u;
    Layer card = makeShapeLayer("Card", RGBA{22.0 / 255, 24.0 / 255, 29.0 / 255, 1},
                                Rect{{0, 0}, {C, D}}, 14 * u);
    setShadow(card, RGBA{0, 0, 0, 0.4}, 50 * u, 18 * u);

    Scene scene;
    Part cardPart = part(card);
    cardPart.enter = {tween(Property::y, 60 * u, 0, 0.1, 0.5, settle()),
                      tween(Property::opacity, 0, 1, 0.1, 0.32, fadeIn())};
    cardPart.leave = {leave(Property::y, 22 * u, 0, 0.34, easeIn()),
                      leave(Property::opacity, 0, 0, 0.34, easeIn())};
    Part namePart = risingText(name.layer, 14 * u, 0.26, 0.45);
    // The origin at the left end makes the rule draw itself from left to right and shrink back to
    // the left on exit.
    Part rulePart = part(rule, {0, 0.5});
    rulePart.enter = {tween(Property::scaleX, 0, 1, 0.42, 0.5, growOut())};
    rulePart.leave = {leave(Property::scaleX, 0, 0, 0.22, easeIn())};
    scene.parts = {cardPart, namePart, rulePart};
    if (hasRoleLine) {
        Part rolePart = part(role.layer);
        // Only fades, and starts at 0.56 s, when the rule above it is already under way.
        rolePart.enter = {tween(Property::opacity, 0, 1, 0.56, 0.45, fadeIn())};
        rolePart.leave = {leave(Property::opacity, 0, 0, 0.2, easeIn())};
        scene.parts.push_back(rolePart);
    }
    return finish(std::move(scene), Size{C, D}, 80 * u);
}

// The texts start at 66u to leave room for the dot, which spans 26u to 44u. With 44u on the right
// that makes the 110u added to the ink: 300 at unit 1 gives a pill 410 wide.
Scene Maker::makeSoftPill() const {
    const double u = block.unit, M = block.maxWidth;
    const std::string heading = block.headingFont.value_or("Avenir Next");
    const TextPart name = makeText("Name", text(BlockField::name),
                                   {heading, FontWeight::bold, 46 * u, kCardInk,
                                    TextAlign::leading, 0, 1.12, false},
                                   M - 110 * u, 66 * u, 18 * u);
    const TextPart role = makeText("Role", text(BlockField::role),
                                   {block.bodyFont.value_or(heading), FontWeight::regular, 25 * u,
                                    kMutedInk, TextAlign::leading, 0, 1.12, false},
                                   M - 110 * u, 66 * u, 18 * u + name.height + u);
    const bool hasRoleLine = hasRole();
    const double inner = hasRoleLine ? std::max(name.ink(), role.ink()) : name.ink();
    const double pillH =
        20 * u + (hasRoleLine ? role.layer.frame.maxY() : name.layer.frame.maxY());
    // Half the height as corner radius gives fully round ends, so the height must be known before
    // the pill is made.
    Layer pill = makeShapeLayer("Pill", kWhite, Rect{{0, 0}, {110 * u + inner, pillH}}, pillH * 0.5);
    setShadow(pill, RGBA{0, 0, 0, 0.22}, 46 * u, 16 * u);
    // Centred on the pill's height, whether there are one or two lines: in a pill 80 high at unit
    // 1 the dot runs from 31 to 49.
    Layer dot = makePartLayer(
        "Dot", LayerContent::shape(ShapeContent(ShapeKind::ellipse, Fill::color(accent()))),
        Rect{{26 * u, pillH * 0.5 - 9 * u}, {18 * u, 18 * u}});

    Scene scene;
    // Anchored at the lower left corner, so the pill grows from 0.88 up and to the right while it
    // rises.
    Part pillPart = part(pill, {0, 1});
    pillPart.enter = {tween(Property::y, 18 * u, 0, 0.1, 0.55, overshoot()),
                      tween(Property::opacity, 0, 1, 0.1, 0.32, fadeIn()),
                      tween(Property::scale, 0.88, 1, 0.1, 0.55, overshoot())};
    pillPart.leave = {leave(Property::y, 18 * u, 0, 0.34, easeIn()),
                      leave(Property::opacity, 0, 0, 0.34, easeIn())};
    Part dotPart = part(dot);
    // The 1.75 lifts the curve above 1, so the dot swells past its size and settles back. The fade
    // lasts only 0.1 s to keep that growth visible.
    dotPart.enter = {tween(Property::scale, 0, 1, 0.4, 0.4, bezier(0.34, 1.75, 0.64, 1)),
                     tween(Property::opacity, 0, 1, 0.4, 0.1, fadeIn())};
    dotPart.leave = {leave(Property::opacity, 0, 0, 0.2, easeIn())};
    const auto slideIn = [&](const Layer& layer, double at) {
        Part made = part(layer);
        made.enter = {tween(Property::x, -10 * u, 0, at, 0.45, settle()),
                      tween(Property::opacity, 0, 1, at, 0.32, fadeIn())};
        made.leave = {leave(Property::opacity, 0, 0, 0.2, easeIn())};
        return made;
    };
    scene.parts = {pillPart, dotPart, slideIn(name.layer, 0.42)};
    if (hasRoleLine) scene.parts.push_back(slideIn(role.layer, 0.5));
    return finish(std::move(scene), Size{110 * u + inner, pillH}, 80 * u);
}

// Builds two bars that open from opposite sides, the name bar from the left and the role bar from
// the right. Nothing moves or fades; the whole motion is reveal.
Scene Maker::makeStackBars() const {
    const double u = block.unit, M = block.maxWidth;
    const TextPart name = makeText("Name", text(BlockField::name),
                                   {block.headingFont.value_or("Avenir Next"), FontWeight::heavy,
                                    52 * u, kWhite, TextAlign::leading, 0, 1.05, true},
                                   M - 60 * u, 30 * u, 14 * u);
    const Rect nameBar{{0, 0}, {60 * u + name.ink(), 28 * u + name.height}};
    const Tween wipeIn = tween(Property::reveal, 0, 1, 0.1, 0.5, growOut());
    // One leave serves both bars and both texts. Each part closes towards its own revealFrom side,
    // so the bars part to the left and right on exit.
    const Leave wipeOut = leave(Property::reveal, 0, 0, 0.32, wipe());

    Scene scene;
    Part barPart = part(makeShapeLayer("Name bar", kNearBlack, nameBar));
    barPart.enter = {wipeIn};
    barPart.leave = {wipeOut};
    // Each text reveals within its bar's rectangle: one moving edge uncovers both.
    Part namePart = part(name.layer);
    namePart.revealRect = nameBar;
    namePart.enter = {wipeIn};
    namePart.leave = {wipeOut};
    scene.parts = {barPart, namePart};
    Size size = nameBar.size;
    if (hasRole()) {
        const double B = nameBar.maxY();
        const TextPart role = makeText("Role", text(BlockField::role),
                                       {block.bodyFont.value_or("Menlo"), FontWeight::bold, 23 * u,
                                        inkColor(accent()), TextAlign::leading, 0, 1.12, true},
                                       M - 58 * u, 36 * u, B + 17 * u);
        // The bar is indented by 14u and sits 8u under the name bar. The text position repeats
        // these offsets plus the bar's inner margins: 14u + 22u = 36u across and 8u + 9u = 17u
        // down. Change them together.
        const Rect roleBar{{14 * u, B + 8 * u}, {44 * u + role.ink(), 18 * u + role.height}};
        const Tween roleIn = tween(Property::reveal, 0, 1, 0.34, 0.5, growOut());
        Part roleBarPart = part(makeShapeLayer("Role bar", accent(), roleBar));
        roleBarPart.revealFrom = Edge::right;
        roleBarPart.enter = {roleIn};
        roleBarPart.leave = {wipeOut};
        Part rolePart = part(role.layer);
        rolePart.revealFrom = Edge::right;
        // The text needs both the bar's side and the bar's rectangle; with its own frame its edge
        // would run out of step with the bar's.
        rolePart.revealRect = roleBar;
        rolePart.enter = {roleIn};
        rolePart.leave = {wipeOut};
        scene.parts.push_back(roleBarPart);
        scene.parts.push_back(rolePart);
        // Either bar may be the wider one, so the width takes the larger right edge, with the role
        // bar's indent included.
        size = Size{std::max(nameBar.maxX(), roleBar.maxX()), roleBar.maxY()};
    }
    // A small reach is enough here because no part leaves its place.
    return finish(std::move(scene), size, 10 * u);
}

}  // namespace pelmora::Blocks

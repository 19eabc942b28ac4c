// The block maker: the scene cache, text fitting, ink colours, avatars, roles and the ten
// name straps' scenes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blocks/BlockSceneCache.h"
#include "model/ColorContrast.h"
#include "blocks/BlockTestSupport.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using namespace Blocks;

// Checks the scenes that Maker builds from block contents, and the cache that hands them out
// again. Most expectations are relations between parts of one scene, such as a rule starting a set
// distance under the name, because text sizes are measured and depend on the fonts present.
// Helpers look parts up by name and work out the ink width that boxes and rules are sized from.
// Lengths are given in units of the block, so the tests use units other than 1 to show that the
// scaling is applied. No state passes from one test to the next, since caches and makers are
// created inside the tests.
std::vector<std::string> makerPartNames(const Scene& scene) {
    std::vector<std::string> names;
    for (const Part& part : scene.parts) names.push_back(part.layer.name);
    return names;
}

// Returns a reference into the scene, so the scene must outlive it; the callers keep theirs in a
// local. A missing name records a failure and falls back to the first part, which lets the test
// run on but needs a scene with at least one part.
const Part& makerPartNamed(const Scene& scene, const std::string& name) {
    for (const Part& part : scene.parts)
        if (part.layer.name == name) return part;
    ADD_FAILURE() << "no part " << name;
    return scene.parts.front();
}

// Only for text parts: the content pointer is dereferenced without a check.
double fontSize(const Part& part) {
    return part.layer.content.get<LayerContent::Text>()->style.size;
}

// The measured frame is wider than the ink by a fifth of the font size: a frame of 300 at size 50
// gives 300 - 10 = 290. The result stops at zero for very narrow texts.
double partInk(const Part& part) {
    return std::max(part.layer.frame.width() - 0.2 * fontSize(part), 0.0);
}

TEST(BlockSceneCache, EntriesFollowEqualityNotTheHash) {
    SceneCache cache;
    const BlockContent a = testing::strap(BlockKind::underline, "Ada", "Maths", 0);
    BlockContent b = a;
    // The two blocks differ in this one field, so separate entries show that the width limit takes
    // part in the comparison.
    b.maxWidth = 40;
    const auto sceneA = cache.fetchScene(a);
    const auto sceneB = cache.fetchScene(b);
    EXPECT_NE(sceneA, sceneB);
    EXPECT_NE(sceneA->size, sceneB->size);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.fetchScene(a), sceneA);
    // Still two builds after three fetches: the repeated fetch of a was answered from the cache.
    EXPECT_EQ(cache.builds(), 2u);

    // Every block hashes alike: an unequal block replaces the entry, never receives it.
    SceneCache collide([](const BlockContent&) { return std::uint64_t{7}; });
    const auto first = collide.fetchScene(a);
    const auto second = collide.fetchScene(b);
    EXPECT_NE(first, second);
    EXPECT_EQ(collide.count(), 1u);
    EXPECT_EQ(collide.fetchScene(b), second);
    EXPECT_NE(collide.fetchScene(a), first);  // built again
    // The builds are a, b and a again. The fetch of b in between was a hit, because b held the
    // single slot until a replaced it.
    EXPECT_EQ(collide.builds(), 3u);

    // A width that is not a number is found again instead of being rebuilt every frame.
    SceneCache once;
    BlockContent nan = a;
    // NaN is unequal to itself, so a plain == on the field would miss on each lookup and build the
    // scene again.
    nan.maxWidth = std::nan("");
    EXPECT_EQ(once.fetchScene(nan), once.fetchScene(nan));
    EXPECT_EQ(once.builds(), 1u);

    // About 96 entries are kept.
    SceneCache small;
    // The names N0 to N99 make 100 distinct blocks, more than the cache keeps, so the count must
    // stop at kCount.
    for (int i = 0; i < 100; ++i)
        small.fetchScene(testing::strap(BlockKind::kicker, "N" + std::to_string(i), ""));
    EXPECT_EQ(small.count(), SceneCache::kCount);
    small.removeAll();
    EXPECT_EQ(small.count(), 0u);
}

TEST(BlockMaker, TextFittingShrinksToTheLimitWithAFloor) {
    const Maker maker{testing::strap(BlockKind::underline, "Ada Lovelace", "")};
    const TextSpec spec{"DIN Condensed", FontWeight::bold, 76, kWhite, TextAlign::leading, 0, 1, true};
    // A limit of 0 means no limit, so the text keeps its asked size of 76 and gives the natural
    // width that the next cases are derived from.
    const TextPart natural = maker.makeText("Name", "Ada Lovelace", spec, 0, 0, 0);
    // Also makes the limit of 5 used further down certain to reach the floor: for a width of 100,
    // 76 * 5 / 100 is 3.8, well under 8.
    ASSERT_GT(natural.width, 100);
    EXPECT_EQ(natural.size, 76);
    const TextPart half = maker.makeText("Name", "Ada Lovelace", spec, natural.width / 2, 0, 0);
    // The size shrinks by limit over width and then by a further 0.98: 76 * 0.5 * 0.98 = 37.24.
    EXPECT_NEAR(half.size, 37.24, 1e-9);
    const TextContent& content = *half.layer.content.get<LayerContent::Text>();
    // The box is measured again at the reduced size, not scaled down from the natural one, so the
    // frame agrees with what the text layout reports.
    EXPECT_EQ(half.width, measureWidth(content));
    EXPECT_EQ(half.height, measureHeight(content, half.width).height);
    EXPECT_EQ(half.layer.frame, (Rect{{0, 0}, {half.width, half.height}}));
    // Never below 8, even if it then passes the limit.
    const TextPart tiny = maker.makeText("Name", "Ada Lovelace", spec, 5, 0, 0);
    EXPECT_EQ(tiny.size, 8);
    EXPECT_GT(tiny.width, 5);
    // An empty text is set as one space and still has a height.
    const TextPart empty = maker.makeText("Name", "", spec, 0, 0, 0);
    EXPECT_EQ(empty.layer.content.get<LayerContent::Text>()->text, " ");
    EXPECT_GT(empty.height, 0);
}

TEST(BlockMaker, InkColourRoleAndCommonExit) {
    // The two greys bracket the point where the choice flips: 0.6 still takes dark ink and 0.4
    // already takes white. Yellow shows that a bright colour gets dark ink even with one channel
    // at zero.
    const struct {
        RGBA fill;
        RGBA ink;
    } cases[] = {{{1, 1, 1, 1}, kDarkInk},
                 {{0, 0, 0, 1}, kWhite},
                 {{0.6, 0.6, 0.6, 1}, kDarkInk},
                 {{0.4, 0.4, 0.4, 1}, kWhite},
                 {{1, 1, 0, 1}, kDarkInk}};
    for (const auto& c : cases) EXPECT_EQ(Maker::inkColor(c.fill), c.ink) << c.fill.r;

    // A role made only of spaces, tabs or line breaks counts as absent, while spaces around a real
    // character do no harm. The strap scenes below rely on this when they pass a blank role.
    const struct {
        const char* role;
        bool present;
    } roles[] = {{"Engineer", true}, {"", false}, {"   ", false}, {" \t\n", false}, {" x ", true}};
    for (const auto& r : roles)
        EXPECT_EQ(Maker{testing::strap(BlockKind::underline, "A", r.role)}.hasRole(), r.present)
            << "'" << r.role << "'";

    // The distance becomes a negative y, since y grows downwards, and the second argument is the
    // length shared by both moves. They start together at 0, so the part fades while it rises.
    const std::vector<Leave> exit = Maker::leaveUpward(14, 0.3);
    ASSERT_EQ(exit.size(), 2u);
    EXPECT_EQ(exit[0].property, Property::y);
    EXPECT_EQ(exit[0].to, -14);
    EXPECT_EQ(exit[1].property, Property::opacity);
    EXPECT_EQ(exit[1].to, 0);
    for (const Leave& leave : exit) {
        EXPECT_EQ(leave.at, 0);
        EXPECT_EQ(leave.length, 0.3);
        EXPECT_EQ(leave.curve, Curve::bezier(0.32, 0, 0.67, 0));
    }
}

TEST(BlockMaker, Avatars) {
    const auto initial = [](const std::vector<Layer>& layers) {
        // The letter is the second layer, over the picture. at() throws when there is no such
        // layer, as happens for an avatar with an image.
        return layers.at(1).content.get<LayerContent::Text>()->text;
    };
    BlockContent block = testing::strap(BlockKind::follow, "", "");
    const Rect rect{{10, 20}, {100, 100}};
    Maker maker{block};
    // Leading spaces are skipped and a digit is accepted as the initial.
    EXPECT_EQ(initial(maker.makeAvatar(rect, 50, "  42 people")), "4");
    // With no letter or digit to use, a bullet stands in, so the circle is not left empty.
    EXPECT_EQ(initial(maker.makeAvatar(rect, 50, "?!…")), "•");
    // The initial is a whole character, not a byte, and is put in upper case beyond ASCII too.
    EXPECT_EQ(initial(maker.makeAvatar(rect, 50, "élan")), "É");

    // With an accent this close to black the gradient is built from kAvatarBlue instead of the
    // accent.
    maker.block.accent = RGBA{0.05, 0.05, 0.05, 1};
    const std::vector<Layer> dark = maker.makeAvatar(rect, 50, "Ada");
    ASSERT_EQ(dark.size(), 2u);
    EXPECT_EQ(dark[0].name, "Picture");
    EXPECT_EQ(dark[0].cornerRadius, 50);
    const auto* shape = dark[0].content.get<LayerContent::Shape>();
    ASSERT_NE(shape, nullptr);
    // The gradient runs from the base colour mixed a quarter towards white to the same colour
    // mixed a fifth towards black, at 135 degrees.
    const Fill expected = Fill::linear({GradientStop{mixColors(kAvatarBlue, {1, 1, 1, 1}, 0.25), 0},
                                        GradientStop{mixColors(kAvatarBlue, {0, 0, 0, 1}, 0.2), 1}},
                                       135);
    EXPECT_EQ(shape->fill, expected);
    const Layer& letter = dark[1];
    EXPECT_EQ(letter.name, "Initial");
    const TextStyle& style = letter.content.get<LayerContent::Text>()->style;
    // The letter is 0.46 of the avatar's side: 0.46 * 100 = 46.
    EXPECT_NEAR(style.size, 46, 1e-9);
    EXPECT_EQ(style.alignment, TextAlign::center);
    // The letter's frame spans the full avatar width and leaves horizontal centring to the text
    // alignment; vertically the frame itself is centred.
    EXPECT_NEAR(letter.frame.midY(), rect.midY(), 1e-9);
    EXPECT_EQ(letter.frame.minX(), rect.minX());
    EXPECT_EQ(letter.frame.width(), rect.width());

    // An image takes the place of both gradient and initial, so one layer remains, with the
    // rectangle and corner radius passed straight through.
    maker.block.imageID = Uuid::random();
    const std::vector<Layer> picture = maker.makeAvatar(rect, 12, "Ada");
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_EQ(picture[0].content.get<LayerContent::Image>()->assetID, *maker.block.imageID);
    EXPECT_EQ(picture[0].frame, rect);
    EXPECT_EQ(picture[0].cornerRadius, 12);
}

TEST(BlockMaker, ColourHelpers) {
    EXPECT_NEAR(relativeLuminance({1, 1, 1, 1}), 1, 1e-12);
    // The channel is made linear before weighting: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.21404.
    // Taking the stored value as it is would give 0.5.
    EXPECT_NEAR(relativeLuminance({0.5, 0.5, 0.5, 1}), 0.21404, 1e-5);
    EXPECT_NEAR(relativeLuminance({0, 1, 0, 1}), 0.7152, 1e-12);
    // Each channel moves a quarter of the way to the second colour, alpha included: green goes 0.5
    // + 0.25 * 0.5 = 0.625 and alpha 0 + 0.25 * 1 = 0.25.
    EXPECT_EQ(mixColors({0, 0.5, 1, 0}, {1, 1, 1, 1}, 0.25), (RGBA{0.25, 0.625, 1, 0.25}));
}

// The ten straps, with and without a role and with and without fitting.
TEST(NameStraps, PartsSizesAndTimes) {
    // The lists give the parts in scene order, which matters because later parts are drawn over
    // earlier ones. Without a role the parts that carry it go too, such as the kicker's chip or
    // the second stack bar, while the rules and bars that belong to the name stay.
    const struct {
        BlockKind kind;
        std::vector<std::string> withRole, withoutRole;
        double reach;  // in units
    } kinds[] = {
        {BlockKind::underline, {"Name", "Rule", "Role"}, {"Name", "Rule"}, 60},
        {BlockKind::boldBlock, {"Block", "Name", "Tag", "Role"}, {"Block", "Name"}, 50},
        {BlockKind::cleanBar, {"Card", "Tab", "Card edge", "Name", "Role"},
         {"Card", "Tab", "Card edge", "Name"}, 70},
        {BlockKind::colorBlock, {"Block", "Name", "Role"}, {"Block", "Name"}, 90},
        {BlockKind::darkCard, {"Card", "Name", "Rule", "Role"}, {"Card", "Name", "Rule"}, 80},
        {BlockKind::kicker, {"Chip", "Role", "Name", "Rule"}, {"Name", "Rule"}, 60},
        {BlockKind::maskReveal, {"Name", "Bar", "Role"}, {"Name", "Bar"}, 60},
        {BlockKind::sideRule, {"Bar", "Name", "Role"}, {"Bar", "Name"}, 60},
        {BlockKind::softPill, {"Pill", "Dot", "Name", "Role"}, {"Pill", "Dot", "Name"}, 80},
        {BlockKind::stackBars, {"Name bar", "Name", "Role bar", "Role"}, {"Name bar", "Name"}, 10},
    };
    for (const auto& k : kinds) {
        for (const bool role : {true, false}) {
            for (const double maxWidth : {0.0, 300.0}) {
                SCOPED_TRACE(std::string(getId(k.kind)) + (role ? " role" : " no role") +
                             (maxWidth > 0 ? " fitted" : ""));
                // The role is blank, not empty, in the second case, so trimming is covered as
                // well. The unit of 1.5 exposes lengths that miss the scaling: the underline's
                // reach must be 60 * 1.5 = 90.
                const BlockContent block = testing::strap(
                    k.kind, "Katherine Johnson-Goble", role ? "Research mathematician" : "  ",
                    maxWidth, 1.5);
                const Scene scene = Maker{block}.makeScene();
                EXPECT_EQ(makerPartNames(scene), role ? k.withRole : k.withoutRole);
                EXPECT_DOUBLE_EQ(scene.reach, k.reach * 1.5);
                // Times do not scale with the unit, so they keep these values at 1.5.
                EXPECT_EQ(scene.built, 1.0);
                EXPECT_EQ(scene.exit, 0.4);
                // A value equal to its own ceiling is whole, so the scene's sides are whole
                // numbers.
                EXPECT_EQ(scene.size.width, std::ceil(scene.size.width));
                EXPECT_EQ(scene.size.height, std::ceil(scene.size.height));
                // Every part lies within the scene (rounded up), texts at their measured size.
                for (const Part& part : scene.parts) {
                    EXPECT_LE(part.layer.frame.maxX(), scene.size.width + 1e-9) << part.layer.name;
                    EXPECT_LE(part.layer.frame.maxY(), scene.size.height + 1e-9) << part.layer.name;
                    if (const auto* text = part.layer.content.get<LayerContent::Text>()) {
                        EXPECT_EQ(part.layer.frame.width(), measureWidth(*text));
                        // At this unit the bound is 138, and the texts of a fitted scene must all
                        // stay below it.
                        if (maxWidth > 0) EXPECT_LT(text->style.size, 92 * 1.5);
                    }
                }
                // The limit is held loosely: a fitted scene may be up to 80 wider than the 300
                // asked for.
                if (maxWidth > 0) EXPECT_LE(scene.size.width, 300 + 1e-9 + 80);
            }
        }
    }
}

TEST(NameStraps, GeometryFollowsTheMeasuredTexts) {
    // With two scene lengths per unit, a gap of 6u must come out as 12, so a forgotten factor
    // shows.
    const double u = 2;
    const auto scene = [&](BlockKind kind, const char* role) {
        return Maker{testing::strap(kind, "Ada Lovelace", role, 0, u)}.makeScene();
    };
    {  // Underline: the rule follows the longer ink, 6u under the name.
        const Scene s = scene(BlockKind::underline, "An unusually long role line here");
        const Part& name = makerPartNamed(s, "Name");
        const Part& rule = makerPartNamed(s, "Rule");
        const Part& role = makerPartNamed(s, "Role");
        // The role is deliberately the longer text, so a rule sized from the name alone would fail
        // here.
        EXPECT_DOUBLE_EQ(rule.layer.frame.width(), std::max(partInk(name), partInk(role)));
        EXPECT_DOUBLE_EQ(rule.layer.frame.minY(), name.layer.frame.height() + 6 * u);
        EXPECT_DOUBLE_EQ(role.layer.frame.minY(), rule.layer.frame.maxY() + 14 * u);
        // The anchor is the middle of the left edge, so a horizontal scale grows the rule to the
        // right.
        EXPECT_EQ(rule.origin, (Point{0, 0.5}));
        EXPECT_EQ(s.size.height, std::ceil(role.layer.frame.maxY()));
        const Scene bare = scene(BlockKind::underline, "");
        // With no role the scene ends 12u, here 24, below the name's frame.
        EXPECT_EQ(bare.size.height,
                  std::ceil(makerPartNamed(bare, "Name").layer.frame.height() + 12 * u));
    }
    {  // Bold block: the box hugs the name's ink, the tag hangs under it in its window.
        const Scene s = scene(BlockKind::boldBlock, "Pioneer");
        const Part& box = makerPartNamed(s, "Block");
        const Part& name = makerPartNamed(s, "Name");
        const Part& tag = makerPartNamed(s, "Tag");
        EXPECT_DOUBLE_EQ(box.layer.frame.width(), partInk(name) + 64 * u);
        EXPECT_DOUBLE_EQ(box.layer.frame.height(), name.layer.frame.height() + 38 * u);
        // The name's reveal is measured on the box, so one edge uncovers both as it travels.
        EXPECT_EQ(name.revealRect, box.layer.frame);
        // The window is the tag's own resting frame, so the tag shows only where it overlaps that
        // place while it moves. The role shares the window and is clipped along the same lines.
        EXPECT_EQ(tag.window, tag.layer.frame);
        EXPECT_EQ(makerPartNamed(s, "Role").window, tag.layer.frame);
        EXPECT_EQ(tag.layer.frame.minY(), box.layer.frame.maxY());
    }
    {  // Clean bar: a 12u strip shows between the tab and its cover.
        const Scene s = scene(BlockKind::cleanBar, "Pioneer");
        // At u = 2 the cover starts at 24, is 48 wide and runs the full height of the scene.
        EXPECT_EQ(makerPartNamed(s, "Card edge").layer.frame,
                  (Rect{{12 * u, 0}, {24 * u, s.size.height}}));
        EXPECT_EQ(makerPartNamed(s, "Card").layer.cornerRadius, 16 * u);
        EXPECT_EQ(makerPartNamed(s, "Tab").revealRect, makerPartNamed(s, "Card").layer.frame);
    }
    {  // Side rule: the bar stands from 4u to 4u above the bottom.
        const Scene s = scene(BlockKind::sideRule, "Pioneer");
        const Part& role = makerPartNamed(s, "Role");
        // The bar starts at 4u and is 8u shorter than the distance down to the role's bottom,
        // which leaves 4u free at both ends.
        EXPECT_EQ(makerPartNamed(s, "Bar").layer.frame,
                  (Rect{{0, 4 * u}, {8 * u, role.layer.frame.maxY() - 8 * u}}));
        // The role's frame starts 4u inside the name's, so the two frames overlap on purpose.
        EXPECT_EQ(role.layer.frame.minY(), makerPartNamed(s, "Name").layer.frame.height() - 4 * u);
    }
    {  // Soft pill: semicircle ends and a centred dot.
        const Scene s = scene(BlockKind::softPill, "Pioneer");
        const Part& pill = makerPartNamed(s, "Pill");
        EXPECT_EQ(pill.layer.cornerRadius, pill.layer.frame.height() / 2);
        EXPECT_DOUBLE_EQ(makerPartNamed(s, "Dot").layer.frame.midY(), pill.layer.frame.midY());
        // Scaling is anchored at the bottom left corner.
        EXPECT_EQ(pill.origin, (Point{0, 1}));
    }
    {  // Stack bars: the role bar is indented 14u, 8u below, revealed from the right.
        const Scene s = scene(BlockKind::stackBars, "Pioneer");
        const Part& nameBar = makerPartNamed(s, "Name bar");
        const Part& roleBar = makerPartNamed(s, "Role bar");
        EXPECT_DOUBLE_EQ(nameBar.layer.frame.width(), 60 * u + partInk(makerPartNamed(s, "Name")));
        EXPECT_EQ(roleBar.layer.frame.minX(), 14 * u);
        EXPECT_EQ(roleBar.layer.frame.minY(), nameBar.layer.frame.maxY() + 8 * u);
        EXPECT_EQ(roleBar.revealFrom, Edge::right);
        // The role's text is cut by the bar's rectangle and not its own, so it does not appear
        // ahead of the bar behind it.
        EXPECT_EQ(makerPartNamed(s, "Role").revealRect, roleBar.layer.frame);
    }
    {  // Colour block: the ink follows the accent; the glow takes its colour.
        BlockContent block = testing::strap(BlockKind::colorBlock, "Ada", "Maths", 0, u);
        block.accent = RGBA{1, 1, 0, 1};
        const Scene s = Maker{block}.makeScene();
        const TextStyle& role =
            makerPartNamed(s, "Role").layer.content.get<LayerContent::Text>()->style;
        // Yellow is a light fill, so the role takes the dark ink, at 0.86 opacity; the shadow uses
        // the accent itself at 0.34.
        EXPECT_EQ(role.fill, Fill::color(RGBA{kDarkInk.r, kDarkInk.g, kDarkInk.b, 0.86}));
        EXPECT_EQ(makerPartNamed(s, "Block").layer.effects.shadow->color, (RGBA{1, 1, 0, 0.34}));
    }
    {  // Kicker: the name starts 10u under the chip; the chip drops in from above its box.
        const Scene s = scene(BlockKind::kicker, "Pioneer");
        const Part& chip = makerPartNamed(s, "Chip");
        EXPECT_EQ(makerPartNamed(s, "Name").layer.frame.minY(), chip.layer.frame.maxY() + 10 * u);
        // The first entrance move must be the vertical one. It starts the chip by its full height
        // plus 4u above its place: a chip 40 high would start at -48.
        EXPECT_EQ(chip.enter.at(0).from, -chip.layer.frame.height() - 4 * u);
        // A blank role leaves no chip, so the name becomes the first part and moves up to the top
        // of the scene.
        EXPECT_EQ(scene(BlockKind::kicker, " ").parts.front().layer.frame.minY(), 0);
    }
}

TEST(NameStraps, UnusableUnitsGiveEmptyScenes) {
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative, infinite, NaN and excessively large units must all end in a scene of zero
    // size without parts, so no bad length reaches the layout.
    for (const double unit : {0.0, -1.0, inf, std::nan(""), 1e6}) {
        const Scene s = Maker{testing::strap(BlockKind::underline, "A", "B", 0, unit)}.makeScene();
        EXPECT_EQ(s.size, Size{}) << unit;
        EXPECT_TRUE(s.parts.empty()) << unit;
    }
    // A maxWidth that is not finite or huge fits nothing and breaks nothing.
    for (const double maxWidth : {inf, -inf, std::nan(""), 1e300}) {
        const Scene s = Maker{testing::strap(BlockKind::darkCard, "A", "B", maxWidth)}.makeScene();
        EXPECT_GT(s.size.width, 0) << maxWidth;
        // The reference scene uses no limit, so these values must behave just like a maxWidth of
        // 0, with the same measured size. The width check before it keeps two empty scenes from
        // passing as equal.
        EXPECT_EQ(s.size, Maker{testing::strap(BlockKind::darkCard, "A", "B")}.makeScene().size);
    }
}

}  // namespace
}  // namespace pelmora

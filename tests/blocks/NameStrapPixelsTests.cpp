// The name straps drawn at key times and probed against their geometry: each builds, holds
// and leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "blocks/BlockSceneCache.h"
#include "blocks/BlockTestSupport.h"

namespace pelmora {
namespace {

using namespace Blocks;
using testing::probe;
using testing::Rgba8;

const RGBA kStrapGreen{0, 1, 0, 1};

struct StrapFrame {
    std::shared_ptr<const Scene> scene;
    QImage pixels;
    double pad = 0;  // pixels; k = 1 (layer at the scene's size, scale 1)

    // The pixel at scene point (x, y).
    Rgba8 at(double x, double y) const {
        return probe(pixels, int(std::floor(pad + x)), int(std::floor(pad + y)));
    }
};

StrapFrame drawStrap(BlockContent block, double time, double duration = 4) {
    block.accent = kStrapGreen;
    StrapFrame frame;
    frame.scene = Kept::fetchScene(block);
    const Layer layer = testing::blockLayer(block, Rect{{0, 0}, frame.scene->size});
    const LayerPicture picture = renderImage(block, layer, time, duration, {}, 1);
    frame.pixels = testing::pixelsOf(picture);
    frame.pad = std::ceil(frame.scene->reach);
    return frame;
}

const Part& strapPartNamed(const Scene& scene, const std::string& name) {
    for (const Part& part : scene.parts)
        if (part.layer.name == name) return part;
    ADD_FAILURE() << "no part " << name;
    return scene.parts.front();
}

bool isAccent(const Rgba8& p) {
    return p.g > 200 && p.r < 40 && p.b < 40;
}

// White ink (the name's letters) in a column range of the picture: grey pixels at least
// `level` bright and opaque (premultiplied).
int whitePixels(const StrapFrame& frame, double fromX, double toX, int level = 220) {
    int count = 0;
    for (int y = 0; y < frame.pixels.height(); ++y)
        for (int x = std::max(0, int(frame.pad + fromX));
             x < std::min(frame.pixels.width(), int(frame.pad + toX)); ++x) {
            const Rgba8 p = probe(frame.pixels, x, y);
            count += p.r > level && p.g > level && p.b > level && p.a > level;
        }
    return count;
}

int strapMaxAlpha(const QImage& pixels) {
    int most = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) most = std::max(most, probe(pixels, x, y).a);
    return most;
}

TEST(NameStrapPixels, UnderlineRuleGrowsAfterTheName) {
    const BlockContent block = testing::strap(BlockKind::underline, "Ada Lovelace", "Countess");
    const StrapFrame early = drawStrap(block, 0.2);
    const Scene& scene = *early.scene;
    const Rect rule = strapPartNamed(scene, "Rule").layer.frame;
    const Rect name = strapPartNamed(scene, "Name").layer.frame;
    EXPECT_GT(whitePixels(early, 0, name.width(), 60), 50);  // the name is fading in
    for (double x : {2.0, rule.width() / 2, rule.width() - 2})
        EXPECT_FALSE(isAccent(early.at(x, rule.midY()))) << x;

    const StrapFrame built = drawStrap(block, 1.0);
    EXPECT_TRUE(isAccent(built.at(rule.width() - 1.5, rule.midY())));
    EXPECT_TRUE(isAccent(built.at(rule.width() / 2, rule.midY())));
    EXPECT_LT(built.at(rule.width() + 1.5, rule.midY()).g, 60);
}

TEST(NameStrapPixels, MaskRevealEdgeAtItsMidpoint) {
    const BlockContent block = testing::strap(BlockKind::maskReveal, "Ada Lovelace", "");
    // The reveal runs from 0.16 over 0.5 s on a symmetric curve: half at 0.41.
    const StrapFrame half = drawStrap(block, 0.41);
    const double W = strapPartNamed(*half.scene, "Name").layer.frame.width();
    EXPECT_GT(whitePixels(half, 0, W / 2 - 1), 100);
    EXPECT_EQ(whitePixels(half, W / 2 + 1, W + 10), 0);
    const StrapFrame whole = drawStrap(block, 1.0);
    EXPECT_GT(whitePixels(whole, W / 2 + 1, W + 10), 100);
    EXPECT_EQ(whitePixels(drawStrap(block, 0.1), 0, W + 10), 0);
}

TEST(NameStrapPixels, StackBarsWipeFromBothSides) {
    const BlockContent block = testing::strap(BlockKind::stackBars, "Ada Lovelace", "Countess");
    const Curve curve = Curve::bezier(0.22, 1, 0.36, 1);
    // The name bar wipes from the left from 0.1 s over 0.5 s: halfway in time at 0.35.
    const StrapFrame nameHalf = drawStrap(block, 0.35);
    const Rect nameBar = strapPartNamed(*nameHalf.scene, "Name bar").layer.frame;
    const double edge = curve.evaluate(0.5) * nameBar.width();
    const Rgba8 inside = nameHalf.at(edge - 2, nameBar.minY() + 4);
    EXPECT_EQ(inside.a, 255);
    EXPECT_LT(inside.r, 40);
    EXPECT_EQ(nameHalf.at(edge + 2, nameBar.minY() + 4).a, 0);
    EXPECT_EQ(nameHalf.at(edge + 2, nameBar.midY()).a, 0);  // the name is cut there too

    // The role bar wipes from the right from 0.34 s: halfway in time at 0.59.
    const StrapFrame roleHalf = drawStrap(block, 0.59);
    const Rect roleBar = strapPartNamed(*roleHalf.scene, "Role bar").layer.frame;
    const double from = roleBar.maxX() - curve.evaluate(0.5) * roleBar.width();
    EXPECT_TRUE(isAccent(roleHalf.at(from + 2, roleBar.minY() + 3)));
    EXPECT_EQ(roleHalf.at(from - 2, roleBar.minY() + 3).a, 0);
}

TEST(NameStrapPixels, SideRuleBarGrowsDownwards) {
    const BlockContent block = testing::strap(BlockKind::sideRule, "Ada Lovelace", "Countess");
    const StrapFrame half = drawStrap(block, 0.35);
    const Rect bar = strapPartNamed(*half.scene, "Bar").layer.frame;
    const double grown = Curve::bezier(0.25, 1, 0.5, 1).evaluate(0.5) * bar.height();
    EXPECT_TRUE(isAccent(half.at(bar.midX(), bar.minY() + 6)));
    EXPECT_TRUE(isAccent(half.at(bar.midX(), bar.minY() + grown - 3)));
    EXPECT_FALSE(isAccent(half.at(bar.midX(), bar.minY() + grown + 3)));
    const StrapFrame built = drawStrap(block, 1.0);
    EXPECT_TRUE(isAccent(built.at(bar.midX(), bar.maxY() - 6)));
}

TEST(NameStrapPixels, EveryStrapBuildsHoldsAndLeavesWithinItsExit) {
    for (const BlockKind kind :
         {BlockKind::underline, BlockKind::boldBlock, BlockKind::cleanBar, BlockKind::colorBlock,
          BlockKind::darkCard, BlockKind::kicker, BlockKind::maskReveal, BlockKind::sideRule,
          BlockKind::softPill, BlockKind::stackBars}) {
        SCOPED_TRACE(std::string(getId(kind)));
        const BlockContent block = testing::strap(kind, "Ada Lovelace", "Countess");
        EXPECT_EQ(strapMaxAlpha(drawStrap(block, 0.0, 3).pixels), 0);
        EXPECT_EQ(strapMaxAlpha(drawStrap(block, 1.5, 3).pixels), 255);
        // The exit takes the last 0.4 s; every leave ends within 0.34 s of its start. A rule
        // scaled to nothing may leave a trace of a level or two.
        EXPECT_LE(strapMaxAlpha(drawStrap(block, 2.99, 3).pixels), 2);
    }
}

}  // namespace
}  // namespace pelmora

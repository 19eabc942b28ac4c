// Every block kind drawn as a new block on a tall canvas, mid-entrance and mid-exit, with the
// graph's bicubic moves as two passes of four taps and with OpenCV's sixteen-tap warp: the
// whole pictures agree within one level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "blocks/BlockPlacement.h"
#include "blocks/BlockTestSupport.h"
#include "platform/imaging/CubicWarp.h"

namespace pelmora {
namespace {

using namespace Blocks;

// Renders sample blocks twice, with separable cubic warps switched on and then off, and lets no
// colour byte differ by more than one level. fastFrameLayer fills the caller's block and returns
// the layer placed for it, because renderImage needs the two together. The switch is set outside
// any one render call, so it must be set just before the picture it should govern.
// largestDifference then reduces the two pictures to one number, which is meaningful only after
// the test has checked that they are present and equal in size.
Layer fastFrameLayer(BlockKind kind, BlockContent& block) {
    block.kind = kind;
    switch (kind) {
        case BlockKind::follow:
            block.texts = {{"name", "Katherine Johnson"}, {"handle", "@kjohnson"},
                           {"button", "Follow"}, {"done", "Following"}};
            break;
        case BlockKind::notification:
            block.texts = {{"app", "Messages"}, {"time", "now"}, {"title", "Launch window"},
                           {"body", "The trajectory checks out. Go for launch at 9:47."}};
            break;
        case BlockKind::comment:
            block.texts = {{"name", "Katherine Johnson"}, {"time", "2h"},
                           {"body", "Get the girl to check the numbers."}, {"count", "1,962"}};
            break;
        case BlockKind::countUp:
            block.texts = {{"prefix", "$"}, {"value", "1,234,567"}, {"suffix", ""},
                           {"label", "raised this year"}};
            break;
        case BlockKind::progress:
            block.texts = {{"label", "Orbits completed"}, {"value", "75"}};
            break;
        // The ten name straps in the test's list come here, as they share the name and role
        // fields.
        default:
            block.texts = {{"name", "Katherine Johnson"}, {"role", "Research mathematician"}};
    }
    const bool social = kind == BlockKind::follow || kind == BlockKind::notification ||
                        kind == BlockKind::comment;
    block.unit = social ? 1.2 : 1.3;
    // On the 1080 wide canvas a notification may take 1080 * 0.88 = 950.4, while the other kinds
    // get 928.8, which is 0.86 of the width.
    block.maxWidth = kind == BlockKind::notification ? 1080 * 0.88 : 928.8;
    Layer layer = testing::blockLayer(block, placeOnCanvas(block, 1080, 1920));
    return layer;
}

// Reads four bytes per pixel from both pictures using a's size, so b must be at least as large.
// The bytes widen to int before the subtraction, so 3 - 5 gives -2 and counts as 2 instead of
// wrapping. A picture without rows gives 0, which looks like a perfect match.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
    }
    return worst;
}

TEST(BlockFastFrame, SeparableMovesMatchSixteenTapWarpsForEveryKind) {
    constexpr BlockKind kinds[] = {
        BlockKind::underline, BlockKind::boldBlock, BlockKind::cleanBar,   BlockKind::colorBlock,
        BlockKind::darkCard,  BlockKind::kicker,    BlockKind::maskReveal, BlockKind::sideRule,
        BlockKind::softPill,  BlockKind::stackBars, BlockKind::follow,     BlockKind::notification,
        BlockKind::comment,   BlockKind::countUp,   BlockKind::progress};
    constexpr double duration = 4;
    for (const BlockKind kind : kinds) {
        BlockContent block;
        const Layer layer = fastFrameLayer(kind, block);
        for (const double time : {0.25, 0.4, duration - 0.2}) {
            setSeparableCubicWarps(true);
            const QImage fast =
                testing::pixelsOf(renderImage(block, layer, time, duration, {}, 1));
            setSeparableCubicWarps(false);
            const QImage plain =
                testing::pixelsOf(renderImage(block, layer, time, duration, {}, 1));
            // Switched back on before the assertions, because a failing ASSERT leaves the test at
            // once and would otherwise leave the setting off for later tests in the same process.
            setSeparableCubicWarps(true);
            const std::string label = std::string(getId(kind)) + " at " + std::to_string(time);
            // Two null pictures would compare as equal, so the plain one must exist; the size
            // check that follows then rules out a null fast one and keeps the byte loop inside
            // both buffers.
            ASSERT_FALSE(plain.isNull()) << label;
            ASSERT_EQ(fast.size(), plain.size()) << label;
            EXPECT_LE(largestDifference(fast, plain), 1) << label;
        }
    }
}

}  // namespace
}  // namespace pelmora

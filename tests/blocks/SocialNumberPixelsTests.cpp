// The social and number blocks drawn at key times and probed against their geometry: the
// follow card's press, the notification's drop, the comment's heart, the count-up's number
// and the progress bar's fill; and each kind builds, holds and leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "blocks/BlockClock.h"
#include "blocks/BlockSceneCache.h"
#include "blocks/BlockTestSupport.h"

namespace pelmora {
namespace {

using namespace Blocks;
using testing::probe;
using testing::Rgba8;

const RGBA kNumberGreen{0, 1, 0, 1};

struct NumberFrame {
    std::shared_ptr<const Scene> scene;
    QImage pixels;
    double pad = 0;  // pixels; k = 1

    Rgba8 at(double x, double y) const {
        return probe(pixels, int(std::floor(pad + x)), int(std::floor(pad + y)));
    }
};

NumberFrame draw(BlockContent block, double time, double duration = 5) {
    block.accent = kNumberGreen;
    NumberFrame frame;
    frame.scene = Kept::fetchScene(block);
    const Layer layer = testing::blockLayer(block, Rect{{0, 0}, frame.scene->size});
    frame.pixels = testing::pixelsOf(renderImage(block, layer, time, duration, {}, 1));
    frame.pad = std::ceil(frame.scene->reach);
    return frame;
}

const Part& numberPartNamed(const Scene& scene, const std::string& name) {
    for (const Part& part : scene.parts)
        if (part.layer.name == name) return part;
    ADD_FAILURE() << "no part " << name;
    return scene.parts.front();
}

BlockContent numberBlockOf(BlockKind kind, std::map<std::string, std::string> texts,
                           double maxWidth) {
    BlockContent block;
    block.kind = kind;
    block.texts = std::move(texts);
    block.maxWidth = maxWidth;
    return block;
}

bool isGreen(const Rgba8& p) {
    return p.g > 200 && p.r < 40 && p.b < 40 && p.a > 240;
}

int numberMaxAlpha(const QImage& pixels) {
    int most = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) most = std::max(most, probe(pixels, x, y).a);
    return most;
}

// The least green level over a scene rectangle.
int leastGreen(const NumberFrame& frame, const Rect& r) {
    int least = 255;
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
        for (int x = int(r.minX()); x < int(r.maxX()); ++x)
            least = std::min(least, frame.at(x, y).g);
    return least;
}

TEST(SocialNumberPixels, FollowButtonSquashesAndTurnsPressed) {
    const BlockContent block = numberBlockOf(
        BlockKind::follow, {{"name", "Ada"}, {"button", "Follow"}, {"done", "Done"}}, 1000);
    const NumberFrame squashed = draw(block, 1.15);
    const Rect B = numberPartNamed(*squashed.scene, "Button").layer.frame;
    // Squashed to 92 % about its centre: 4 % of its width left of each side is uncovered.
    EXPECT_FALSE(isGreen(squashed.at(B.minX() + 0.02 * B.width(), B.midY())));
    EXPECT_TRUE(isGreen(squashed.at(B.minX() + 0.06 * B.width(), B.midY())));
    EXPECT_TRUE(isGreen(squashed.at(B.maxX() - 0.06 * B.width(), B.midY())));
    EXPECT_FALSE(isGreen(squashed.at(B.maxX() - 0.02 * B.width(), B.midY())));
    // The first label (dark ink on green) still shows.
    const Rect inner{{B.minX() + 0.2 * B.width(), B.minY() + 8}, {0.6 * B.width(), B.height() - 16}};
    EXPECT_LT(leastGreen(squashed, inner), 60);

    // At 1.23 the first label is gone: nothing in the button darker than the pressed state
    // fading in over the green.
    EXPECT_GT(leastGreen(draw(block, 1.23), inner), 70);

    // From 1.25 the pressed button is opaque.
    const NumberFrame pressed = draw(block, 1.25);
    EXPECT_TRUE(testing::near(pressed.at(B.minX() + 0.1 * B.width(), B.midY()), {47, 47, 47, 255}, 3));
    // The card rests on its place: white at its left end, level with the avatar's middle.
    EXPECT_TRUE(testing::near(pressed.at(130, 10), {255, 255, 255, 255}, 2));
}

TEST(SocialNumberPixels, NotificationDropsIn) {
    const BlockContent block =
        numberBlockOf(BlockKind::notification,
                      {{"app", "Mail"}, {"time", "now"}, {"title", "Hi"}, {"body", "Lunch?"}}, 600);
    EXPECT_EQ(numberMaxAlpha(draw(block, 0).pixels), 0);
    const NumberFrame falling = draw(block, 0.2);
    EXPECT_EQ(numberMaxAlpha(falling.pixels), 255);
    const NumberFrame built = draw(block, 1.5);
    const Scene& s = *built.scene;
    // The translucent light surface at its place, right of the texts.
    EXPECT_TRUE(testing::near(built.at(s.size.width - 30, s.size.height - 12), {237, 237, 239, 244}, 4));
    // The icon's disc (the green accent's gradient) at its place.
    EXPECT_GT(built.at(24 + 4, 51).g, 150);
    EXPECT_GT(built.at(51, 51).a, 250);
}

TEST(SocialNumberPixels, CommentHeartAfterTheTyping) {
    const BlockContent block = numberBlockOf(
        BlockKind::comment,
        {{"name", "Ada"}, {"time", "2h"}, {"body", "Great video!"}, {"count", "3"}}, 700);
    const NumberFrame typing = draw(block, 0.7);
    const Rect heart = numberPartNamed(*typing.scene, "Heart").layer.frame;
    const Rect box{{heart.minX() + 2, heart.minY() + 2}, {heart.width() - 4, heart.height() - 4}};
    const auto greenPixels = [&](const NumberFrame& f) {
        int count = 0;
        for (int y = int(box.minY()); y < int(box.maxY()); ++y)
            for (int x = int(box.minX()); x < int(box.maxX()); ++x) count += isGreen(f.at(x, y));
        return count;
    };
    EXPECT_EQ(greenPixels(typing), 0);
    EXPECT_GT(greenPixels(draw(block, typing.scene->built)), 10);
    // The card is white where nothing is written.
    EXPECT_TRUE(testing::near(typing.at(typing.scene->size.width - 20, 20), {255, 255, 255, 255}, 2));
}

TEST(SocialNumberPixels, CountUpNumberGrowsWithItsDigits) {
    const BlockContent block = numberBlockOf(
        BlockKind::countUp, {{"value", "88888"}, {"prefix", ""}, {"suffix", ""}, {"label", ""}}, 0);
    // White ink columns: at 0.2 s "0" alone, centred in the final width; built all five digits.
    const auto inkColumns = [](const NumberFrame& f) {
        int first = -1, last = -1;
        for (int x = 0; x < f.pixels.width(); ++x)
            for (int y = 0; y < f.pixels.height(); ++y) {
                const Rgba8 p = probe(f.pixels, x, y);
                if (p.r > 240 && p.a > 240) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        return std::pair{first, last};
    };
    const NumberFrame start = draw(block, 0.2);
    const NumberFrame built = draw(block, 2.3);
    const auto [s0, s1] = inkColumns(start);
    const auto [b0, b1] = inkColumns(built);
    const double middle = built.pad + built.scene->size.width / 2;
    EXPECT_LT(s1 - s0, (b1 - b0) / 3);
    EXPECT_NEAR((s0 + s1) / 2.0, middle, 12);
    EXPECT_NEAR((b0 + b1) / 2.0, middle, 12);
}

TEST(SocialNumberPixels, ProgressBarFillsToItsPercentage) {
    const BlockContent block =
        numberBlockOf(BlockKind::progress, {{"value", "75"}, {"label", "Loading"}}, 1000);
    const NumberFrame built = draw(block, 1.7);
    const Rect track = numberPartNamed(*built.scene, "Track").layer.frame;
    EXPECT_TRUE(isGreen(built.at(track.minX() + 0.73 * track.width(), track.midY())));
    EXPECT_FALSE(isGreen(built.at(track.minX() + 0.77 * track.width(), track.midY())));
    // The card's dark fill beside the track.
    EXPECT_TRUE(testing::near(built.at(10, track.midY()), {22, 24, 29, 255}, 2));

    const double e = Curve::bezier(0.33, 1, 0.68, 1).evaluate(0.5);
    const NumberFrame half = draw(block, 0.95);
    const double end = track.minX() + 0.75 * e * track.width();
    EXPECT_TRUE(isGreen(half.at(end - 4, track.midY())));
    EXPECT_FALSE(isGreen(half.at(end + 4, track.midY())));
}

TEST(SocialNumberPixels, EveryKindBuildsHoldsAndLeaves) {
    const struct {
        BlockKind kind;
        std::map<std::string, std::string> texts;
        bool visibleAtStart;
    } kinds[] = {
        {BlockKind::follow, {{"name", "Ada"}, {"button", "Follow"}}, false},
        {BlockKind::notification, {{"app", "Mail"}, {"body", "Hi"}}, false},
        {BlockKind::comment, {{"name", "Ada"}, {"body", "Nice"}}, false},
        {BlockKind::countUp, {{"value", "42"}, {"label", "answers"}}, true},
        {BlockKind::progress, {{"value", "60"}, {"label", "Done"}}, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(std::string(getId(k.kind)));
        const BlockContent block = numberBlockOf(k.kind, k.texts, 700);
        EXPECT_EQ(numberMaxAlpha(draw(block, 0.0, 5).pixels) > 0, k.visibleAtStart);
        EXPECT_EQ(numberMaxAlpha(draw(block, 3.5, 5).pixels), 255);
        // Every exit has ended at the clip's end.
        EXPECT_LE(numberMaxAlpha(draw(block, 5, 5).pixels), 2);
    }
}

}  // namespace
}  // namespace pelmora

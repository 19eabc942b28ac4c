// The whole review: its groups in order, sorted, the same twice, listening only when asked.

#include <gtest/gtest.h>

#include "study/ReviewFixtures.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

using namespace testing;
using Kind = VideoCheck::Kind;

TEST(VideoReviewRun, EmptyQuietAndStable) {
    const Project empty = reviewMontage(1080, 1920);
    EXPECT_TRUE(VideoChecks::reviewNow(empty, false).empty());
    // Even when listening, an empty project isn't called silent.
    EXPECT_TRUE(VideoChecks::reviewNow(empty, true).empty());

    Project pictures = reviewMontage(1080, 1920);
    // Starting at 0.5 s leaves the opening uncovered, which gives the black finding.
    Clip picture = pictureClip({0.3, 0.3, 0.3, 1}, {{0, 0}, {1080, 1920}}, 0.5, 4);
    picture.kenBurns = true;
    putOnMain(pictures, {picture});
    addTrack(pictures, TrackKind::text,
             {wordsClip("Far right words", {{700, 900}, {800, 160}}, 1, 2),
              wordsClip("Hi", {{100, 600}, {800, 160}}, 3, 0.15)});
    const auto quiet = VideoChecks::reviewNow(pictures, false);
    EXPECT_EQ(kindsOf(quiet), (std::vector<Kind>{Kind::black, Kind::offFrame, Kind::brief}));
    const auto heard = VideoChecks::reviewNow(pictures, true);
    // The order isn't by time alone: silent, which stands at 0 s, comes after offFrame, reported
    // at the middle of its clip, 2 s.
    EXPECT_EQ(kindsOf(heard), (std::vector<Kind>{Kind::black, Kind::offFrame, Kind::silent, Kind::brief}));
    // Compares whole findings, not just their kinds.
    EXPECT_EQ(VideoChecks::reviewNow(pictures, true), heard);
}

}  // namespace
}  // namespace pelmora

// The clip summary the tools show the model.

#include <gtest/gtest.h>

#include "agent/ToolJSON.h"
#include "editor/MontageFixture.h"

namespace pelmora::testing {
namespace {

// Builds clips with the montage fixture, has describeClip turn them into JSON and compares the
// members. A clip whose settings are neutral gives six members; further members appear as settings
// leave their neutral values, and a clip's content decides whether it shows an asset, a text, a
// word count or a block. The last test checks truncateToInt alone, on numbers an integer cannot
// hold.
TEST(ClipSummary, APlainVideoHasOnlyItsSixMembers) {
    Clip clip = makeVideoClip(1.236, 2.004, "Beach");
    const Json summary = AgentTools::describeClip(clip);
    EXPECT_EQ(summary, (Json{{"id", clip.id.toString()},
                             {"name", "Beach"},
                             {"kind", "Video"},
                             {"start", 1.24},
                             {"duration", 2.0},
                             {"asset_id", clip.layer.content.getAssetID()->toString()}}));
    // Optional fields set explicitly to a neutral value must count as unset: false and an empty
    // keyframe list still leave six members. 1.234 rounds down here, where 1.236 rounded up.
    clip.start = 1.234;
    clip.behindSubject = false;
    clip.keyframes = std::vector<ClipKeyframe>{};
    EXPECT_EQ(AgentTools::describeClip(clip)["start"], 1.23);
    EXPECT_EQ(AgentTools::describeClip(clip).size(), 6u);
}

TEST(ClipSummary, ShowsWhatIsNotNeutral) {
    Clip clip = makeVideoClip(0, 4);
    clip.trimIn = 0.005;
    clip.speed = 1.257;
    clip.transition = Transition{TransitionKind::zoomThrough, 0.5};
    clip.layer.filter = FilterPreset{"noir", 0.5};
    // 0.125 is exact in binary, so it tests a true half: it must become 0.13, not 0.12. The
    // offset, rotation and opacity stay neutral and must not show up in the expected JSON.
    clip.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0.125, {0, 0}, 1.006, 0, 1, {}},
                                               {Uuid::random(), 2, {0, 0}, 2, 0, 1, {}}};
    clip.layer.effects.chromaKey = ChromaKeyEffect{RGBA{0, 1, 0, 1}, 0.35, 0.12, 0.6};
    clip.behindSubject = true;
    const Json summary = AgentTools::describeClip(clip);
    EXPECT_EQ(summary["trim_in"], 0.01);
    EXPECT_EQ(summary["speed"], 1.257);
    EXPECT_EQ(summary["transition"], "zoomThrough");
    EXPECT_EQ(summary["filter"], "noir");
    EXPECT_EQ(summary["keyframes"],
              Json::parse(R"([{"time":0.13,"scale":1.01},{"time":2.0,"scale":2.0}])"));
    EXPECT_EQ(summary["chroma_key"], true);
    EXPECT_EQ(summary["behind_subject"], true);
}

TEST(ClipSummary, DescribesTextsCaptionsAndBlocks) {
    const Json title = AgentTools::describeClip(makeTitleClip(0, 1, "Big news"));
    EXPECT_EQ(title["kind"], "Text");
    EXPECT_EQ(title["text"], "Big news");
    EXPECT_FALSE(title.contains("asset_id"));

    const Json captions =
        AgentTools::describeClip(makeCaptionClip(0, 1, {{"one", 0, 0.5, {}}, {"two", 0.5, 1, {}}}));
    EXPECT_EQ(captions["kind"], "Captions");
    EXPECT_EQ(captions["words"], 2);

    // One field is filled; the summary must still list them all, the others with whatever getText
    // returns for them.
    BlockContent block;
    block.kind = BlockKind::underline;
    const std::vector<BlockField>& fields = getFields(block.kind);
    ASSERT_FALSE(fields.empty());
    block.texts[std::string(getRawValue(fields[0]))] = "Ada Lovelace";
    const Json described =
        AgentTools::describeClip(makeContentClip(LayerContent::block(block), 0, 2));
    EXPECT_EQ(described["block"], "underline");
    ASSERT_EQ(described["texts"].size(), fields.size());
    EXPECT_EQ(described["texts"][std::string(getRawValue(fields[0]))], "Ada Lovelace");
    for (std::size_t i = 1; i < fields.size(); ++i)
        EXPECT_EQ(described["texts"][std::string(getRawValue(fields[i]))],
                  block.getText(fields[i]));
}

TEST(ClipSummary, IntegersAreTruncatedSafely) {
    EXPECT_EQ(AgentTools::truncateToInt(-12.7), -12);
    EXPECT_EQ(AgentTools::truncateToInt(12.9), 12);
    EXPECT_EQ(AgentTools::truncateToInt(std::nan("")), 0);
    // 1e300 does not fit 64 bits, where a plain cast would be undefined. The result must land near
    // the type's limit, about 9.22e18.
    EXPECT_GT(AgentTools::truncateToInt(1e300).get<std::int64_t>(), 9'000'000'000'000'000'000);
    EXPECT_LT(AgentTools::truncateToInt(-INFINITY).get<std::int64_t>(), -9'000'000'000'000'000'000);
}

}  // namespace
}  // namespace pelmora::testing

// add_block run through the checked call: pictures from the library, accents, the answer's
// frame and the frames that cannot be placed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "agent/BlockTools.h"
#include "agent/CoreToolFixture.h"
#include "blocks/BlockSceneCache.h"
#include "model/Asset.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// Sends add_block calls to an editor holding a tall 1080 x 1920 project, then reads the resulting
// clip back through the clip_id in the answer. A call with a kind adds a block, and one with a
// clip_id changes the block already there. The first test follows the content: picture, texts,
// accent and history names. The second checks the frame arithmetic of BlockTools directly, then
// the same placing through the tool.
class BlockToolTest : public testing::CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        CanvasFormat format{"tall", "Tall", {1080, 1920}, "rectangle", true};
        open(Project::create(format, "Blocks"));
    }
    // Looks the clip up in the current project on each call, so an earlier answer also shows the
    // clip after later edits. The Clip it returns is a copy and does not follow them. The answer
    // must carry the id of a clip still on the timeline.
    Clip clipOf(const Json& answer) {
        return *editor().getProject().timeline.findClip(
            *Uuid::parse(answer["clip_id"].get<std::string>()));
    }
    // The clip must hold a block. The result is a reference, so with a temporary clip it is used
    // up within the same expression.
    static const BlockContent& blockOf(const Clip& clip) {
        return *clip.layer.content.get<LayerContent::Block>();
    }
};

TEST_F(BlockToolTest, PicturesAccentsAndTheAnswer) {
    Asset picture = Asset::make(AssetKind::image, "Face", "face.png");
    Asset movie = Asset::make(AssetKind::video, "Clip", "clip.mp4");
    app->getLibrary().setAssets({picture, movie});
    EXPECT_EQ(call("add_block", {{"kind", "follow"}, {"image_asset_id", movie.id.toString()}}).text,
              "image_asset_id is the id of a picture of the library (list_media).");
    // A number gets the tool's own message, not the general one about types, so this argument is
    // read by the tool itself.
    EXPECT_EQ(call("add_block", {{"kind", "follow"}, {"image_asset_id", 7}}).text,
              "image_asset_id is the id of a picture of the library (list_media).");
    // Neither refused call may leave a new track behind.
    EXPECT_TRUE(editor().getProject().timeline.tracks.size() <= 1u);

    const Json answer = callJSON("add_block", {{"kind", "follow"},
                                               {"texts", {{"name", "Ada"}, {"done", true}}},
                                               {"image_asset_id", picture.id.toString()},
                                               {"accent", "#FF5A36"},
                                               {"duration", 3}});
    const Clip clip = clipOf(answer);
    EXPECT_EQ(blockOf(clip).imageID, picture.id);
    EXPECT_EQ(blockOf(clip).accent, RGBA::parseHex("#FF5A36"));
    // The boolean true was given, and it is kept as the text "true".
    EXPECT_EQ(blockOf(clip).texts.at("done"), "true");
    EXPECT_EQ(answer["duration"], 3);
    EXPECT_EQ(answer["frame"], BlockTools::answerFrame(clip.layer.frame, {1080, 1920}));
    EXPECT_EQ(history().back(), "Add follow");

    // Changing only the image keeps every text; the entry is named "Block".
    Asset other = Asset::make(AssetKind::image, "Logo", "logo.png");
    app->getLibrary().setAssets({picture, movie, other});
    callJSON("add_block", {{"clip_id", clip.id.toString()}, {"image_asset_id", other.id.toString()}});
    EXPECT_EQ(blockOf(clipOf(answer)).imageID, other.id);
    EXPECT_EQ(blockOf(clipOf(answer)).texts.at("name"), "Ada");
    EXPECT_EQ(history().back(), "Block");
    // A call that names only the clip changes no content and is still accepted.
    callJSON("add_block", {{"clip_id", clip.id.toString()}});
    EXPECT_EQ(history().back(), "Block");

    // Numbers given as texts are stored as their text.
    const Json numbers = callJSON("add_block", {{"kind", "countUp"},
                                                {"texts", {{"value", 42}, {"suffix", 2.5}}}});
    EXPECT_EQ(blockOf(clipOf(numbers)).texts.at("value"), "42");
    EXPECT_EQ(blockOf(clipOf(numbers)).texts.at("suffix"), "2.5");
    // Texts given for an existing block are merged by key: handle is added and name stays.
    callJSON("add_block", {{"clip_id", clip.id.toString()}, {"texts", {{"handle", 7}}}});
    EXPECT_EQ(blockOf(clipOf(answer)).texts.at("handle"), "7");
    EXPECT_EQ(blockOf(clipOf(answer)).texts.at("name"), "Ada");
    // An accent that is no text is ignored; one that reads as no colour fails.
    const Json ignored = callJSON("add_block", {{"kind", "countUp"}, {"accent", 5}});
    EXPECT_FALSE(blockOf(clipOf(ignored)).accent);
    EXPECT_EQ(call("add_block", {{"kind", "countUp"}, {"accent", "zz"}}).text,
              "accent is a hex colour, like #FF5A36.");

    // An existing block's clip id that is not a block.
    const Clip plainClip = testing::makeClip(0, 1);
    editor().insertClip(plainClip, TrackKind::overlay, "Add");
    const Uuid plain = plainClip.id;
    // Makes sure the clip is on the timeline, so that the refusal below is about its kind and not
    // about an id that cannot be found.
    ASSERT_TRUE(editor().getProject().timeline.findClip(plain));
    EXPECT_EQ(call("add_block", {{"clip_id", plain.toString()}}).text, "No block with this clip_id.");
}

TEST_F(BlockToolTest, AnswerFrameAndPlacing) {
    // A 540 x 200 scene centred on 1080 x 1920 at scale 1.
    const std::optional<Rect> centred = BlockTools::placedFrame({540, 200}, 1, 540, 960);
    ASSERT_TRUE(centred);
    EXPECT_EQ(BlockTools::answerFrame(*centred, {1080, 1920}), Json::parse("[0.25, 0.448, 0.5, 0.104]"));
    const double huge = std::numeric_limits<double>::max();
    // Doubling the largest double gives infinity. A frame with any edge or size that is not finite
    // yields no value, whether it comes from the centre, a NaN or, as in the last check, the
    // scale.
    EXPECT_FALSE(BlockTools::placedFrame({540, 200}, 1, huge * 2, 0));
    EXPECT_FALSE(BlockTools::placedFrame({540, 200}, 4, 0, std::nan("")));
    EXPECT_TRUE(BlockTools::placedFrame({540, 200}, 4, 0, huge));  // far, yet finite
    EXPECT_FALSE(BlockTools::placedFrame({540, 200}, huge, 0, 0));

    const Json added = callJSON("add_block", {{"kind", "countUp"}, {"texts", {{"value", "12"}}},
                                              {"scale", 2}, {"x", 0.25}, {"y", "top"}});
    const Clip clip = clipOf(added);
    // The scene's own size is the frame at scale 1, so scale 2 must double its width. The x of
    // 0.25 is a share of the canvas and sets the centre: 0.25 * 1080 = 270.
    const Size scene = Blocks::Kept::fetchScene(blockOf(clip))->size;
    EXPECT_NEAR(clip.layer.frame.width(), scene.width * 2, 1e-9);
    EXPECT_NEAR(clip.layer.frame.midX(), 270, 1e-9);
    EXPECT_NEAR(clip.layer.frame.midY(), 960, 1e-9);  // y not a number: the centre kept
    const auto applied = history();
    // Stops the test before the index size() - 2 could wrap around. Adding and placing are two
    // separate entries, in that order.
    ASSERT_GE(applied.size(), 2u);
    EXPECT_EQ(applied[applied.size() - 2], "Add count up");
    EXPECT_EQ(applied.back(), "Place block");

    // Too far to be finite: the frame stays as it was.
    const Rect before = clipOf(added).layer.frame;
    // 1e308 is finite, but times the canvas width of 1080 it overflows to infinity. The placing is
    // then dropped as a whole, so the valid scale of 4 is not applied either.
    callJSON("add_block", {{"clip_id", clip.id.toString()}, {"x", 1e308}, {"scale", 4}});
    EXPECT_EQ(clipOf(added).layer.frame, before);
}

}  // namespace
}  // namespace pelmora

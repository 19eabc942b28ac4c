// The scenes' lookups and fixed value changes.

#include <gtest/gtest.h>

#include "automation/SceneLookups.h"
#include "model/ClipKeyframes.h"

namespace pelmora {
namespace {

// Hands small layers, clips, tracks and pages to the Shots helpers and compares what they return.
// named gives each layer the same frame, 300 × 100 at (100, 200), and the frames and centres
// expected in the last test are worked out from it. Lookups answer with the first match in list
// order, or with a result that tests as false. Edits are read from their return value, and one
// clip is the starting point for several of them.
Layer named(std::string name, LayerContent content) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = std::move(content);
    layer.frame = Rect{{100, 200}, {300, 100}};
    return layer;
}

TEST(SceneLookups, FindTheFirstOfAKindOrNone) {
    const Layer shape = named("Sparkle", LayerContent::shape(ShapeContent(ShapeKind::star4)));
    const Layer text = named("Title", LayerContent::text(TextContent{"Hi", {}}));
    const Layer picture = named("Photo", LayerContent::image(ImageContent{Uuid::random()}));
    const Layer other = named("Other", LayerContent::shape(ShapeContent(ShapeKind::ellipse)));
    // The picture stands before the text, so the IDs below prove that list order is kept and not
    // grouped by kind.
    const std::vector<Layer> layers{shape, picture, text, other};
    EXPECT_EQ(Shots::firstTextLayer(layers)->name, "Title");
    EXPECT_EQ(Shots::firstImageLayer(layers)->name, "Photo");
    EXPECT_FALSE(Shots::firstImageLayer({shape, text}));
    EXPECT_EQ(Shots::collectLayerIDs(layers), (std::vector<Uuid>{shape.id, picture.id, text.id, other.id}));
    const auto sparkles = Shots::collectSparkleLayers(layers);
    // The star and the text are taken; the ellipse, though also a shape, and the picture are not.
    ASSERT_EQ(sparkles.size(), 2u);
    EXPECT_EQ(sparkles[0].name, "Sparkle");
    EXPECT_EQ(sparkles[1].name, "Title");

    Clip textClip;
    textClip.layer = text;
    Clip videoClip;
    videoClip.layer = named("Rush", LayerContent::video(MediaContent{Uuid::random()}));
    // The clip of the other kind comes first in both lists, so it has to be passed over.
    EXPECT_EQ(Shots::findTextClip({videoClip, textClip})->id, textClip.id);
    EXPECT_EQ(Shots::firstVideoClip({textClip, videoClip})->id, videoClip.id);
    EXPECT_FALSE(Shots::findTextClip({videoClip}));
    Track captions;
    captions.kind = TrackKind::caption;
    EXPECT_EQ(Shots::firstCaptionTrack({Track{}, captions})->id, captions.id);
    EXPECT_FALSE(Shots::firstCaptionTrack({Track{}}));
}

TEST(SceneLookups, SmallBuildersAnswerAsTheirTablesSay) {
    EXPECT_EQ(Shots::scaleValues({1, 2.5}, 2), (std::vector<double>{2, 5}));
    // The last extension counts, and its case matters: shot.PNG and c.png.txt are both dropped.
    EXPECT_EQ(Shots::keepPNGFiles({"a/shot.png", "b/shot.PNG", "c.png.txt", "d.png"}),
              (std::vector<std::filesystem::path>{"a/shot.png", "d.png"}));
    const std::vector<BlockKind> kinds{BlockKind::underline, BlockKind::follow, BlockKind::countUp,
                                       BlockKind::comment, BlockKind::progress};
    // Groups 0, 1 and 2 share out the five kinds without overlap, each in the order given, and
    // group 3 is empty.
    EXPECT_EQ(Shots::blockKindsInGroup(kinds, 0), (std::vector<BlockKind>{BlockKind::underline}));
    EXPECT_EQ(Shots::blockKindsInGroup(kinds, 1),
              (std::vector<BlockKind>{BlockKind::follow, BlockKind::comment}));
    EXPECT_EQ(Shots::blockKindsInGroup(kinds, 2),
              (std::vector<BlockKind>{BlockKind::countUp, BlockKind::progress}));
    EXPECT_TRUE(Shots::blockKindsInGroup(kinds, 3).empty());
    EXPECT_EQ(Shots::pickCaptionPresets({CaptionPreset::slam, CaptionPreset::karaoke, CaptionPreset::neon}),
              (std::vector<CaptionPreset>{CaptionPreset::slam, CaptionPreset::neon}));
    EXPECT_EQ(Shots::formatTenths(3), "3.0");
    // A missing value stays missing instead of turning into text or zero.
    EXPECT_EQ(Shots::formatTenths(std::nullopt), std::nullopt);
    EXPECT_EQ(Shots::imageCount(std::nullopt), std::nullopt);
}

TEST(SceneEdits, ClipAndLayerChanges) {
    Clip clip;
    clip.layer = named("Sunset", LayerContent::image(ImageContent{Uuid::random()}));
    clip.duration = 3;
    clip.kenBurns = true;
    const Clip fitted = Shots::fitPictureFrame(clip, {1080, 1920});
    EXPECT_FALSE(fitted.kenBurns);
    // The new frame is as wide as the page, and its height of 675 is centred: (1920 - 675) / 2 =
    // 622.5.
    EXPECT_EQ(fitted.layer.frame, (Rect{{0, 622.5}, {1080, 675}}));

    const Clip risen = Shots::addRiseKeyframes(clip);
    ASSERT_TRUE(risen.hasKeyframes());
    // The frame's own centre: 100 + 150 and 200 + 50. By 1.5 s it has risen by 260, to 10 above
    // the page's top edge.
    EXPECT_EQ(risen.sampleKeyframes(0)->center, (Point{250, 250}));
    EXPECT_EQ(risen.sampleKeyframes(1.5)->center, (Point{250, -10}));
    EXPECT_DOUBLE_EQ(risen.sampleKeyframes(1.5)->scale, 1.35);

    // The size stays and the corner moves: 540 - 150 = 390 and 960 - 50 = 910.
    EXPECT_EQ(Shots::centreFrameOn(clip.layer, {540, 960}).frame, (Rect{{390, 910}, {300, 100}}));
    const Layer tilted = Shots::tiltAndMirror(clip.layer);
    // The design scene's process test finds its picture in the saved project by this same
    // rotation, so the two numbers must change together.
    EXPECT_EQ(tilted.rotation, 12);
    EXPECT_TRUE(tilted.flipX);

    Design page;
    const Layer first = named("First", LayerContent::shape(ShapeContent(ShapeKind::ellipse)));
    const Layer last = named("Last", LayerContent::shape(ShapeContent(ShapeKind::ellipse)));
    page.layers.push_back(first);
    page.layers.push_back(last);
    const Layer added = named("Added", LayerContent::shape(ShapeContent(ShapeKind::rectangle)));
    const Design withAdded = Shots::insertLayerAfter(page, first.id, added);
    ASSERT_EQ(withAdded.layers.size(), 3u);
    EXPECT_EQ(withAdded.layers[1].name, "Added");
    // An unknown ID adds nothing. The count of 2 also shows that the insertion before it left page
    // itself alone.
    EXPECT_EQ(Shots::insertLayerAfter(page, Uuid::random(), added).layers.size(), 2u);

    const BrandKit kit = Shots::setBrandLogo(Shots::makeDemoBrandKit({}), first.id);
    EXPECT_EQ(kit.name, "Ashgrove Studio");
    ASSERT_EQ(kit.colors.size(), 5u);
    EXPECT_EQ(kit.headingFont, "Didot");
    EXPECT_EQ(kit.logos, std::vector<Uuid>{first.id});
}

}  // namespace
}  // namespace pelmora

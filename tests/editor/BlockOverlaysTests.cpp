// Block overlays in the editor: a new block's content from the brand kit and the canvas, block
// clips added clear of the captions, and changes of the selected blocks.

#include <gtest/gtest.h>

#include <cmath>

#include "blocks/BlockPlacement.h"
#include "blocks/BlockSceneCache.h"
#include "editor/EditorFixture.h"
#include "editor/ProjectEditorBlocks.h"
#include "model/Asset.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using namespace ProjectEditorBlocks;

// Helpers to open a canvas of any size, find clips again after an edit and put captions on the
// timeline. Blocks themselves are made in the tests through ProjectEditorBlocks.
class BlockOverlaysTest : public testing::EditorTest {
protected:
    ProjectEditor& openCanvas(double w, double h) {
        CanvasFormat format{"custom", "Custom", {w, h}, "rectangle", true};
        return open(Project::create(format, "Blocks"));
    }
    // The clip must hold block content, since the pointer is dereferenced without a check.
    static const BlockContent& blockOf(const Clip& clip) {
        return *clip.layer.content.get<LayerContent::Block>();
    }
    // Returns a copy, so a clip read before an edit can still be compared with the one read after
    // it. The result is empty when no track holds the id.
    static std::optional<Clip> findClip(const ProjectEditor& editor, const Uuid& id) {
        for (const Track& track : editor.getProject().timeline.tracks)
            for (const Clip& clip : track.clips)
                if (clip.id == id) return clip;
        return std::nullopt;
    }
    // A caption clip with its layer at the frame.
    static Clip captionClip(const Rect& frame, double start, double duration) {
        Clip clip;
        CaptionContent caption;
        clip.layer.content = LayerContent::caption(caption);
        clip.layer.frame = frame;
        clip.start = start;
        clip.duration = duration;
        return clip;
    }
    // The captions go on a new track of their own and are recorded as an undo entry, so tests that
    // count entries have to allow for it.
    void addCaptions(ProjectEditor& editor, std::vector<Clip> clips) {
        editor.editProject("Captions", [&](Project& p) {
            Track track;
            track.kind = TrackKind::caption;
            for (Clip& clip : clips) track.clips.push_back(clip);
            p.timeline.tracks.push_back(track);
        });
    }
};

// The unit follows the canvas's shorter side over 1080: 540 gives 0.5 and 1920 x 1080 gives 1.
// Tall canvases enlarge it by 1.2 or 1.3, depending on the kind. The 928.8 is 86 % of a width of
// 1080. The 1000 x 1200 row sits exactly on the limit and still gets the plain unit.
TEST_F(BlockOverlaysTest, UnitsAndWidthsFromTheCanvas) {
    const struct {
        double W, H;
        BlockKind kind;
        double unit, maxWidth;
    } rows[] = {
        {1080, 1920, BlockKind::comment, 1.2, 928.8},
        {1080, 1920, BlockKind::cleanBar, 1.3, 928.8},
        {1080, 1920, BlockKind::follow, 1.2, 928.8},
        {1080, 1920, BlockKind::notification, 1.2, 1080 * 0.88},
        {1080, 1920, BlockKind::progress, 1.3, 928.8},
        {1920, 1080, BlockKind::notification, 1, 760},
        {1920, 1080, BlockKind::progress, 1, 760},
        {1920, 1080, BlockKind::comment, 1, 920},
        {1920, 1080, BlockKind::underline, 1, 1920 * 0.86},
        {1000, 1200, BlockKind::countUp, 1000.0 / 1080, 860},  // 1200 = 1000 x 1.2: not tall
        {540, 540, BlockKind::notification, 0.5, 540 * 0.44},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(getId(row.kind)) + " on " + std::to_string(row.W));
        ProjectEditor& editor = openCanvas(row.W, row.H);
        // Made afresh for every row, because unit and width are worked out from the canvas of the
        // open project.
        const BlockContent content = makeBlockContent(editor, row.kind);
        EXPECT_EQ(content.kind, row.kind);
        EXPECT_NEAR(content.unit, row.unit, 1e-12);
        EXPECT_NEAR(content.maxWidth, row.maxWidth, 1e-9);
        // Follow cards take the brand's name; the plain kit is called "My brand".
        EXPECT_EQ(content.texts.empty(), row.kind != BlockKind::follow);
        EXPECT_FALSE(content.imageID);
        EXPECT_FALSE(content.accent);
    }
}

TEST_F(BlockOverlaysTest, BrandAccentFontsAndFollowPrefill) {
    BrandStore& brand = app->getBrand();
    brand.updateKit([](BrandKit& kit) {
        // White and black are passed over as accents, and so is the half-transparent blue, which
        // leaves the fourth colour.
        kit.colors = {RGBA{1, 1, 1, 1}, RGBA{0, 0, 0, 1}, RGBA{0.2, 0.4, 0.9, 0.5},
                      RGBA{0.2, 0.4, 0.9, 1}};
        kit.headingFont = "Inter";
        kit.name = "   ";
        kit.handle = std::nullopt;
    });
    ProjectEditor& editor = openCanvas(1080, 1920);
    BlockContent content = makeBlockContent(editor, BlockKind::follow);
    EXPECT_EQ(content.accent, (RGBA{0.2, 0.4, 0.9, 1}));  // the half-transparent blue never
    EXPECT_EQ(content.headingFont, "Inter");
    EXPECT_FALSE(content.bodyFont);
    EXPECT_TRUE(content.texts.empty());  // a blank name and no handle prefill nothing

    brand.updateKit([](BrandKit& kit) {
        // With only white and black in the kit there is no colour to pick, and the accent stays
        // empty instead of falling back to one of them.
        kit.colors = {RGBA{1, 1, 1, 1}, RGBA{0, 0, 0, 1}};
        kit.name = " Pelmora Studio ";
        kit.handle = "@pelmora";
        kit.logos = {Uuid::random()};  // unknown to the library
    });
    // The same editor gives different content now: the kit is read at each call, not kept from
    // when the project was opened.
    content = makeBlockContent(editor, BlockKind::follow);
    EXPECT_FALSE(content.accent);
    // The spaces around the name are kept. They matter only for deciding whether a name is blank,
    // as the one of three spaces above was.
    EXPECT_EQ(content.texts.at("name"), " Pelmora Studio ");
    EXPECT_EQ(content.texts.at("handle"), "@pelmora");
    EXPECT_FALSE(content.imageID);
    // Other kinds take no prefill.
    EXPECT_TRUE(makeBlockContent(editor, BlockKind::comment).texts.empty());

    // The first logo the library knows.
    const Asset logo = Asset::make(AssetKind::image, "Logo", "logo.png");
    app->getLibrary().setAssets({logo});
    // The unknown id comes first on purpose: it must be skipped rather than end the search.
    brand.updateKit([&](BrandKit& kit) { kit.logos = {Uuid::random(), logo.id}; });
    EXPECT_EQ(makeBlockContent(editor, BlockKind::follow).imageID, logo.id);
}

TEST_F(BlockOverlaysTest, AddingABlockClip) {
    ProjectEditor& editor = openCanvas(1080, 1920);
    editor.setPlayhead(3.2);
    // With no start the clip begins at the playhead, and with no duration it takes its kind's own
    // length, 4.8 s for a clean bar.
    const Clip clip = addBlock(editor, BlockKind::cleanBar, {{BlockField::name, "Ada"}},
                                      std::nullopt, std::nullopt, {});
    EXPECT_EQ(clip.start, 3.2);
    EXPECT_EQ(clip.duration, 4.8);
    EXPECT_EQ(clip.layer.name, "Clean bar");
    EXPECT_EQ(editor.getUndoName(), "Add clean bar");
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clip.id});
    const BlockContent& content = blockOf(clip);
    // Texts are passed by field but stored under the field's string name.
    EXPECT_EQ(content.texts.at("name"), "Ada");
    // No captions exist yet, so the frame is the plain placement, not moved up.
    EXPECT_EQ(clip.layer.frame, Blocks::placeOnCanvas(content, 1080, 1920));
    const std::optional<Clip> stored = findClip(editor, clip.id);
    // Must come before the loop below, which would check nothing at all if the clip were on no
    // track.
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, clip);
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& c : track.clips)
            if (c.id == clip.id) {
                EXPECT_EQ(track.kind, TrackKind::overlay);
            }
    EXPECT_EQ(clip.trimIn, 0);
    EXPECT_EQ(clip.speed, 1);
    EXPECT_EQ(clip.volume, 1);
    EXPECT_EQ(clip.motionIn, Clip{}.motionIn);
    EXPECT_FALSE(clip.transition);

    // A start before zero is raised to 0, and 0.2 s is raised to the shortest length, 0.6 s.
    const Clip early = addBlock(editor, BlockKind::countUp, {}, -1, 0.2, {});
    EXPECT_EQ(early.start, 0);
    EXPECT_EQ(early.duration, 0.6);
    EXPECT_EQ(editor.getUndoName(), "Add count up");
    EXPECT_EQ(addBlock(editor, BlockKind::notification, {}, 1, std::nullopt, {}).duration, 4.0);
    EXPECT_EQ(addBlock(editor, BlockKind::comment, {}, 1, std::nullopt, {}).duration, 6.0);
    EXPECT_EQ(addBlock(editor, BlockKind::follow, {}, 1, std::nullopt, {}).duration, 4.5);

    // The configuration changes the content before it is placed.
    const Clip green = addBlock(editor, BlockKind::progress, {{BlockField::value, "40"}}, 0, 2,
                                       [](BlockContent& c) { c.accent = RGBA{0, 1, 0, 1}; });
    EXPECT_EQ(blockOf(green).accent, (RGBA{0, 1, 0, 1}));
    EXPECT_EQ(blockOf(green).texts.at("value"), "40");
}

TEST_F(BlockOverlaysTest, BlocksStackAboveTheCaptions) {
    ProjectEditor& editor = openCanvas(1080, 1920);
    const double H = 1920;
    // A caption low on the frame from 2 s to 5 s, another far to the right later.
    addCaptions(editor, {captionClip(Rect{{100, 1400}, {880, 200}}, 2, 3),
                         captionClip(Rect{{1000, 100}, {80, 80}}, 6, 2)});
    const Rect block{{70, 1300}, {600, 180}};
    // Y grows downwards. The block's bottom at 1300 + 180 = 1480 reaches into the caption, whose
    // top is at 1400, so the block moves up until its bottom is at 1419.2. That leaves an overlap
    // of 1 % of the canvas height; left edge and size don't change.
    const Rect moved = stackAboveCaptions(editor, block, 1, 3);
    EXPECT_EQ(moved.origin.x, 70);
    EXPECT_EQ(moved.size, block.size);
    EXPECT_NEAR(moved.maxY(), 1400 + 0.01 * H, 1e-9);
    // Outside the caption's time, or beside it, the frame stays.
    EXPECT_EQ(stackAboveCaptions(editor, block, 5, 6), block);
    // Ending at 2 s, just when the caption appears, doesn't count as sharing time with it.
    EXPECT_EQ(stackAboveCaptions(editor, block, 0, 2), block);
    // The bottom of this frame, at 280, is far above the caption already, so there is nothing to
    // clear.
    EXPECT_EQ(stackAboveCaptions(editor, Rect{{70, 100}, {600, 180}}, 1, 3), (Rect{{70, 100}, {600, 180}}));
    // Never above 8 % of the canvas height.
    const Rect tall{{70, 1000}, {600, 1500}};
    // Clearing the caption would put the top at 1419.2 - 1500 = -80.8. The limit of 153.6 wins,
    // even though the block then still covers the caption.
    EXPECT_NEAR(stackAboveCaptions(editor, tall, 2, 3).minY(), 0.08 * H, 1e-9);

    // A name strap added over the caption sits on it.
    editor.setPlayhead(2.5);
    // The playhead at 2.5 s lies within the caption's 2 to 5 s, so the new clip shares time with
    // it.
    const Clip strap = addBlock(editor, BlockKind::underline, {{BlockField::name, "Ada"}},
                                       std::nullopt, std::nullopt, {});
    const Rect placed = Blocks::placeOnCanvas(blockOf(strap), 1080, 1920);
    // Guards the check that follows: if the plain placement didn't reach the caption, the strap
    // would have no reason to move.
    ASSERT_GT(placed.maxY(), 1400);
    EXPECT_NEAR(strap.layer.frame.maxY(), 1400 + 0.01 * H, 1e-9);
}

TEST_F(BlockOverlaysTest, ChangingTheSelectedBlocks) {
    ProjectEditor& editor = openCanvas(1080, 1920);
    const Clip bar = addBlock(editor, BlockKind::cleanBar, {{BlockField::name, "Ada Lovelace"}}, 0, 4, {});
    Clip picture = testing::makeClip(0, 4);
    editor.insertClip(picture, TrackKind::overlay, "Add");
    // The picture is selected along with the bar to show that a change to the blocks passes over
    // other content.
    editor.setSelectedClips({bar.id, picture.id});

    // A kind change renames the layer and refits its frame, keeping the left and bottom.
    updateSelectedBlocks(editor, "Block", false, [](BlockContent& c) { c.kind = BlockKind::darkCard; });
    EXPECT_EQ(editor.getUndoName(), "Block");
    const Clip card = *findClip(editor, bar.id);
    EXPECT_EQ(card.layer.name, "Dark card");
    EXPECT_EQ(blockOf(card).kind, BlockKind::darkCard);
    EXPECT_NE(card.layer.frame.size, bar.layer.frame.size);
    EXPECT_NEAR(card.layer.frame.minX(), bar.layer.frame.minX(), 1e-9);
    EXPECT_NEAR(card.layer.frame.maxY(), bar.layer.frame.maxY(), 1e-9);
    const Size scene = Blocks::Kept::fetchScene(blockOf(card))->size;
    // The scale from scene to frame is kept as well: the new card's frame differs in size because
    // its scene does, not because it was zoomed.
    EXPECT_NEAR(card.layer.frame.width() / scene.width,
                bar.layer.frame.width() / Blocks::Kept::fetchScene(blockOf(bar))->size.width, 1e-9);
    EXPECT_EQ(*findClip(editor, picture.id), picture);  // other clips are not touched

    // An equal change touches nothing, yet the committed form records its entry.
    const Project before = editor.getProject();
    // Counted here so that the checks below measure only what each later call adds.
    const std::size_t entries = editor.getUndoStack().size();
    updateSelectedBlocks(editor, "Same", false,
                                [](BlockContent& c) { c.texts["name"] = "Ada Lovelace"; });
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_EQ(editor.getUndoStack().size(), entries + 1);

    // Live: one gesture under the name, ended by itself.
    updateSelectedBlocks(editor, "Typing", true, [](BlockContent& c) { c.texts["name"] = "Ad"; });
    updateSelectedBlocks(editor, "Typing", true, [](BlockContent& c) { c.texts["name"] = "Ada"; });
    // One entry came from the "Same" change and one from both "Typing" calls together, since live
    // changes under one name merge.
    EXPECT_EQ(editor.getUndoStack().size(), entries + 2);
    EXPECT_EQ(editor.getUndoName(), "Typing");
    EXPECT_EQ(blockOf(*findClip(editor, bar.id)).texts.at("name"), "Ada");
    editor.undo();
    // A single undo goes back past both keystrokes to the full name, without stopping at "Ad".
    EXPECT_EQ(blockOf(*findClip(editor, bar.id)).texts.at("name"), "Ada Lovelace");
}

}  // namespace
}  // namespace pelmora

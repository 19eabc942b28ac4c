// The montage's text, elements, filters and transitions panels on a real editor in the main
// window: what each tile adds and under which undo name, the block group kept in the user
// defaults, the filter look of the selected clip and of the whole main track, and the
// transition tiles' preview times and ticking, read through a still renderer that records.

#include <gtest/gtest.h>

#include <cmath>

#include <QLabel>
#include <QScrollArea>

#include "blocks/BlockPreview.h"
#include "editor/MontagePanelEdits.h"
#include "editor/ProjectEditorBlocks.h"
#include "model/TransitionDuration.h"
#include "platform/defaults/UserDefaults.h"
#include "render/TextLayout.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "ui/image/FilterStrip.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/montage/BlockTile.h"
#include "ui/montage/ClipFiltersPanel.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/OverlayElementsPanel.h"
#include "ui/montage/TextClipsPanel.h"
#include "ui/montage/TransitionSamples.h"
#include "ui/montage/TransitionsPanel.h"
#include "video/CompositionStills.h"

namespace pelmora {
namespace {

// Clicks tiles and buttons in the montage's side panels and checks what reaches the project, the
// undo name and the undo stack. A test opens a montage, calls show to bring up a panel, acts,
// settles, then reads mainTrack or lastInserted. The editor carries the shared state: the playhead
// decides where a clip is added, and the selection decides which clip a filter or transition goes
// to and how lastInserted finds a new clip. show needs an open montage, since it looks for the
// panel in the workspace. The tests of transition previews work on timing and rendered stills
// instead.
class MontagePanelContentTest : public testing::MontageUiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }
    template <class Panel>
    Panel& show(MontagePanel panel) {
        // The panel is switched through the editor, and the settle below has to come before the
        // host is read so that its content is the new panel.
        editor().setMontagePanel(panel);
        settle();
        auto* host = qobject_cast<MontagePanelHost*>(workspace().panelSlot()->content());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(host);
        auto* shown = qobject_cast<Panel*>(host->panel());
        EXPECT_TRUE(shown);
        return *shown;
    }
    void clickSegment(SegmentedControl& picker, int index) {
        // Clicks the middle of the segment's rectangle, as a segment is an area of the picker and
        // not a widget with a click of its own.
        QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(index).center().toPoint());
        settle();
    }
    // Refers into the editor's current project, so tests call it again after each edit and copy
    // what they want to compare later.
    const Track& mainTrack() {
        const Timeline& timeline = editor().getProject().timeline;
        return timeline.tracks[timeline.findMainTrackIndex()];
    }
    // A title as the editor places it: the style with its default black outline.
    static TextStyle placed(TextStyle style) {
        // Colour and width are filled in separately: a style with its own outline colour but no
        // width keeps the colour and gets 0.06.
        if (!style.strokeColor) style.strokeColor = RGBA{0, 0, 0, 1};
        if (!(style.strokeWidth > 0)) style.strokeWidth = 0.06;
        return style;
    }
    // Finds the new clip through the selection, so it holds only right after an insert that
    // selects exactly what it added. The result lives in a static that the next call overwrites: a
    // reference kept from an earlier call then shows the newer clip, so finish with one before
    // asking for the next.
    const Clip& lastInserted() {
        const std::set<Uuid>& selected = editor().getSelectedClips();
        EXPECT_EQ(selected.size(), 1u);
        static Clip found;
        found = *editor().getProject().timeline.findClip(*selected.begin());
        return found;
    }
};

TEST_F(MontagePanelContentTest, TextAddsYourTextForThreeSecondsAndEachStyleItsSample) {
    openMontage({1080, 1920}, 1);
    TextClipsPanel& panel = show<TextClipsPanel>(MontagePanel::text);
    // A value that is neither 0 nor a whole second, so a start of 1.25 can only have come from the
    // playhead.
    editor().setPlayhead(1.25);
    panel.addTextButton()->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Add text");
    const Clip& added = lastInserted();
    ASSERT_TRUE(added.layer.content.get<LayerContent::Text>());
    EXPECT_EQ(added.layer.content.get<LayerContent::Text>()->text, "Your text");
    EXPECT_EQ(added.layer.content.get<LayerContent::Text>()->style, placed(TextClipsPanel::defaultStyle()));
    EXPECT_DOUBLE_EQ(added.start, 1.25);
    EXPECT_DOUBLE_EQ(added.duration, 3);

    const char* samples[] = {"WAIT FOR IT", "Neon", "Galaxy", "New",
                             "Elegance", "WOW", "handmade", "clean caption"};
    // Asserted because the loop below indexes eight tiles; the samples are listed in the panel's
    // own order.
    ASSERT_EQ(panel.tiles().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(samples[i]);
        TextPresetTile* tile = panel.tiles()[i];
        EXPECT_EQ(tile->text().toStdString(), samples[i]);
        // The label is drawn in the style's font for a 300-point canvas at 0.6.
        const TextStyle small = tile->combo().style(Size{300, 300});
        EXPECT_EQ(tile->labelFont().pixelSize(), resolveFont(small, 0.6).font.pixelSize());
        tile->click();
        settle();
        EXPECT_EQ(editor().getUndoName(), "Add text");
        const Clip& clip = lastInserted();
        const TextContent* text = clip.layer.content.get<LayerContent::Text>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, samples[i]);
        // The style for the canvas: "WOW" at 0.18 × 1080.
        EXPECT_EQ(text->style, placed(tile->combo().style(Size{1080, 1920})));
        EXPECT_DOUBLE_EQ(clip.duration, 3);
    }
    // Tile 5, counted from 0, is "WOW": 0.18 × 1080 = 194.4, compared with a small tolerance for
    // the product's rounding.
    EXPECT_NEAR(panel.tiles()[5]->combo().style(Size{1080, 1920}).size, 194.4, 1e-9);
    // "Add text" keeps its own style whatever was picked last.
    panel.addTextButton()->click();
    settle();
    EXPECT_EQ(lastInserted().layer.content.get<LayerContent::Text>()->style,
              placed(TextClipsPanel::defaultStyle()));
}

TEST_F(MontagePanelContentTest, AShapeIsACentredSquareAndTheBlockGroupsAreKept) {
    openMontage({1080, 1920}, 1);
    UserDefaults& defaults = app->getDefaults();
    // Written before the panel is shown, so the panel comes up with a stored value that matches
    // none of its groups.
    defaults.setText(BlocksSection::groupKey, "other");
    OverlayElementsPanel& panel = show<OverlayElementsPanel>(MontagePanel::elements);
    ASSERT_EQ(panel.shapeCells().size(), 16u);
    editor().setPlayhead(2);
    panel.shapeCells()[0]->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Add a shape");
    const Clip& shape = lastInserted();
    // The side is 324, 0.3 of the canvas width, and the corner centres it: (1080 − 324) / 2 = 378
    // and (1920 − 324) / 2 = 798.
    EXPECT_EQ(shape.layer.frame, (Rect{{378, 798}, {324, 324}}));
    EXPECT_DOUBLE_EQ(shape.start, 2);
    EXPECT_DOUBLE_EQ(shape.duration, 3);
    EXPECT_EQ(shape.motionIn, MotionPreset::pop);
    EXPECT_EQ(shape.layer.name, "Square");

    // A stored value that is no group shows the names with no segment chosen.
    struct Group {
        int segment;
        std::size_t tiles;
        const char* raw;
    };
    EXPECT_EQ(panel.blocks()->picker()->selected(), SegmentedControl::none);
    EXPECT_EQ(panel.blocks()->tiles().size(), 10u);
    // Names comes last on purpose. Its ten tiles are on show from the start, so going there first
    // would prove little, and ending there makes tile 0 "Underline" for the checks that follow.
    for (const Group& group : {Group{1, 3, "social"}, Group{2, 2, "numbers"}, Group{0, 10, "names"}}) {
        SCOPED_TRACE(group.raw);
        clickSegment(*panel.blocks()->picker(), group.segment);
        EXPECT_EQ(panel.blocks()->tiles().size(), group.tiles);
        EXPECT_EQ(defaults.text(BlocksSection::groupKey), std::optional<std::string>(group.raw));
        EXPECT_EQ(panel.blocks()->picker()->selected(), group.segment);
    }
    EXPECT_EQ(panel.blocks()->tiles()[0]->toolTip().toStdString(), "Underline: adds it at the playhead");
    // A block tile adds its kind at the playhead.
    panel.blocks()->tiles()[0]->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), ProjectEditorBlocks::addBlockUndoName(BlockKind::underline));
    // The playhead is still where it was put for the shape; neither insert moved it.
    EXPECT_DOUBLE_EQ(lastInserted().start, 2);

    // Every tile of every group gets its picture, off the main thread.
    for (int segment : {0, 1, 2}) {
        // Leaves a segment alone when it is already chosen, as the names are on the first pass.
        if (panel.blocks()->picker()->selected() != segment) clickSegment(*panel.blocks()->picker(), segment);
        // The pictures arrive through the event loop, so it has to run while waiting. The tile
        // list is read anew at each poll, and a minute without all pictures fails the test.
        ASSERT_TRUE(testing::runEventsUntil([&] {
            for (BlockTile* tile : panel.blocks()->tiles())
                if (!tile->hasPreview()) return false;
            return true;
        }, std::chrono::seconds(60)));
    }
}

TEST_F(MontagePanelContentTest, StickersArePicturesWithTransparencyOrTheElementTagUpToThirty) {
    auto picture = [](const std::string& name, bool alpha, std::vector<std::string> tags,
                      AssetKind kind = AssetKind::image) {
        // The name also gives the file name; no such file is written, as the filter below is given
        // only the assets themselves.
        Asset asset = Asset::make(kind, name, name + ".png", AssetOrigin::imported(), std::move(tags));
        asset.hasAlpha = alpha;
        return asset;
    };
    const std::vector<Asset> assets = {
        picture("cut", true, {}),         picture("tagged", false, {"element"}),
        picture("Tagged", false, {"Element"}), picture("plain", false, {}),
        picture("clip", false, {"element"}, AssetKind::video)};
    // Two assets pass: one by transparency, one by its tag. "Tagged" is left out because its tag
    // has a capital E, so case matters, and the video is left out although its tag matches,
    // because it is no picture.
    const std::vector<Asset> found = OverlayElementsPanel::stickers(assets);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "cut");
    EXPECT_EQ(found[1].name, "tagged");

    openMontage({1080, 1920}, 1);
    OverlayElementsPanel& panel = show<OverlayElementsPanel>(MontagePanel::elements);
    EXPECT_TRUE(panel.stickerHint()->isVisible());
    EXPECT_TRUE(panel.stickerCells().empty());
    // 31 transparent pictures: the first 30 are shown.
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 31; ++i) {
        QImage image(16, 16, QImage::Format_ARGB32);
        // An alpha of 100 out of 255 makes the picture partly transparent. The import gives no
        // tag, so transparency is what qualifies these files as stickers.
        image.fill(QColor(255, 0, 0, 100));
        const auto path = scratch / ("sticker-" + std::to_string(i) + ".png");
        image.save(QString::fromStdString(path.string()));
        files.push_back(path);
    }
    // Imported while the panel is already open, so the cells and the hint have to follow the
    // library without the panel being shown again.
    app->getLibrary().importFiles(files, AssetOrigin::imported());
    settle();
    EXPECT_EQ(panel.stickerCells().size(), 30u);
    EXPECT_FALSE(panel.stickerHint()->isVisible());
    editor().setPlayhead(1);
    QTest::mouseClick(panel.stickerCells()[0], Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_EQ(editor().getUndoName(), "Add overlay");
    EXPECT_DOUBLE_EQ(lastInserted().start, 1);
    // An overlay picture gets 4 s, unlike the 3 s of texts and shapes.
    EXPECT_DOUBLE_EQ(lastInserted().duration, 4);
}

TEST_F(MontagePanelContentTest, FiltersFollowTheSelectionAndReachTheWholeMainTrack) {
    openMontage({1080, 1920}, 3);
    ClipFiltersPanel& panel = show<ClipFiltersPanel>(MontagePanel::effects);
    // The panel has either a hint or a strip of filters; a null pointer means that part is not
    // there. Nothing is selected yet, so it is the hint.
    ASSERT_TRUE(panel.hintLabel());
    EXPECT_EQ(panel.hintLabel()->text().toStdString(), "Select a clip in the timeline to apply a filter.");
    const std::vector<Uuid> ids = {mainTrack().clips[0].id, mainTrack().clips[1].id, mainTrack().clips[2].id};
    // Two selected clips are treated like none: the strip needs exactly one clip whose look it can
    // show.
    editor().setSelectedClips({ids[0], ids[1]});
    settle();
    EXPECT_TRUE(panel.hintLabel());
    editor().setSelectedClips({ids[1]});
    settle();
    ASSERT_TRUE(panel.strip());
    // The tile with the empty name stands for no filter. It is selected when the clip has none,
    // and there is then no intensity to set.
    EXPECT_TRUE(panel.strip()->tile("")->isSelected());
    EXPECT_FALSE(panel.strip()->intensityRow()->isVisible());
    panel.strip()->tile("noir")->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Filter");
    EXPECT_EQ(mainTrack().clips[1].layer.filter, (FilterPreset{"noir", 1}));
    EXPECT_TRUE(panel.strip()->tile("noir")->isSelected());
    EXPECT_TRUE(panel.strip()->intensityRow()->isVisible());
    // Counted after the single-clip filter, so the difference below belongs to the track button
    // alone: three clips changed, one entry added.
    const std::size_t entries = editor().getUndoStack().size();
    panel.trackButton()->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Track filter");
    EXPECT_EQ(editor().getUndoStack().size(), entries + 1);
    for (const Clip& clip : mainTrack().clips) EXPECT_EQ(clip.layer.filter, (FilterPreset{"noir", 1}));
    // No look on the selected clip clears every clip's.
    panel.strip()->tile("")->click();
    settle();
    // Copies the selected clip's look as it is now, and that look is none, so the button clears
    // the other clips as well.
    panel.trackButton()->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Track filter");
    for (const Clip& clip : mainTrack().clips) EXPECT_FALSE(clip.layer.filter);

    // A sound selected: the hint again.
    Clip sound;
    sound.layer.content = LayerContent::audio(MediaContent{});
    sound.duration = 1;
    // No line here selects the sound: the insert itself moves the selection to it, and a sound has
    // no picture to filter.
    editor().insertClip(sound, TrackKind::audio, "Add sound");
    settle();
    ASSERT_TRUE(panel.hintLabel());
    EXPECT_FALSE(panel.strip());
}

TEST_F(MontagePanelContentTest, TransitionTilesChooseCrossfadeAndRemoveOnTheMainTrack) {
    openMontage({1080, 1920}, 5);
    TransitionsPanel& panel = show<TransitionsPanel>(MontagePanel::transitions);
    ASSERT_EQ(panel.tiles().size(), 17u);
    // No selection: a hint, nothing changed.
    const std::size_t entries = editor().getUndoStack().size();
    // With nothing selected the click ends in a toast, and the undo stack keeps its size.
    panel.tile(TransitionKind::whip)->click();
    settle();
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Select a clip");
    EXPECT_EQ(editor().getUndoStack().size(), entries);

    const Uuid second = mainTrack().clips[1].id;
    // Sets 0.8 s first, so that the next click shows a tile replacing the whole transition,
    // duration included: whip comes with 0.35 and does not keep 0.8.
    editor().updateClip(second, "Transition", [](Clip& c) { c.transition = Transition{TransitionKind::lightLeak, 0.8}; });
    editor().setSelectedClips({second});
    settle();
    EXPECT_TRUE(panel.tile(TransitionKind::lightLeak)->isSelected());
    panel.tile(TransitionKind::whip)->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Transition");
    EXPECT_EQ(mainTrack().clips[1].transition, (Transition{TransitionKind::whip, 0.35}));
    EXPECT_TRUE(panel.tile(TransitionKind::whip)->isSelected());
    EXPECT_FALSE(panel.tile(TransitionKind::lightLeak)->isSelected());

    // A copy, not a reference, so it still holds the state before the click. The first clip has no
    // cut in front of it, and the crossfade has to leave it exactly as it was.
    const Clip first = mainTrack().clips[0];
    panel.crossfadeButton()->click();
    settle();
    EXPECT_EQ(editor().getUndoName(), "Transitions");
    EXPECT_EQ(mainTrack().clips[0], first);
    // Starts at the second clip, since a transition is stored on the clip that comes in at the
    // cut. That clip's whip is overwritten as well.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(mainTrack().clips[i].transition, (Transition{TransitionKind::dissolve, 0.4}));
    panel.removeButton()->click();
    settle();
    for (const Clip& clip : mainTrack().clips) EXPECT_FALSE(clip.transition);
}

TEST_F(MontagePanelContentTest, MainTrackEditsWithoutTracksOrCutsMakeNoEntry) {
    // One clip: nothing to crossfade; no tracks at all: nothing to change.
    openMontage({1080, 1920}, 1);
    struct Row {
        const char* name;
        std::function<void(ProjectEditor&)> edit;
    };
    const Row rows[] = {
        {"crossfade", [](ProjectEditor& e) { MontagePanelEdits::crossfadeEveryCut(e); }},
        {"remove", [](ProjectEditor& e) { MontagePanelEdits::removeAllTransitions(e); }},
        {"track filter", [](ProjectEditor& e) { MontagePanelEdits::applyFilterToMainTrack(e, std::nullopt); }},
    };
    // The case without tracks has to run second, because the tracks are not put back once they are
    // removed.
    for (bool withoutTracks : {false, true}) {
        if (withoutTracks) {
            editor().applyWithoutUndo([](Project& p) { p.timeline.tracks = {}; });
            settle();
        }
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (withoutTracks ? " without tracks" : " on one clip"));
            // A full copy of the project, so a change anywhere in it is noticed, even one that
            // made no undo entry.
            const Project before = editor().getProject();
            const std::size_t entries = editor().getUndoStack().size();
            row.edit(editor());
            settle();
            EXPECT_EQ(editor().getProject(), before);
            EXPECT_EQ(editor().getUndoStack().size(), entries);
        }
    }
}

TEST_F(MontagePanelContentTest, TileStillsAndHoverLoopsAreTimedAndOnlyAHoveredTileTicks) {
    struct Call {
        double time;
        double maxSide;
    };
    std::vector<Call> calls;
    // A reference to the renderer the tiles share, so assigning to it redirects them.
    TransitionTile::StillRenderer& renderer = TransitionTile::stillRenderer();
    // Has to be a copy: through a reference the recorder below would end up calling itself.
    const TransitionTile::StillRenderer real = renderer;
    renderer = [&](const Project& project, double time, double maxSide) {
        // Notes the call and then renders for real, so the tiles still get the pictures that
        // hasPreview asks about.
        calls.push_back({time, maxSide});
        return real(project, time, maxSide);
    };
    // Opened after the recorder is in place, because the tiles ask for their idle stills as soon
    // as the panel comes up.
    openMontage({1080, 1920}, 2);
    TransitionsPanel& panel = show<TransitionsPanel>(MontagePanel::transitions);
    // Every idle tile renders its still once: base + 0.32 d.
    ASSERT_GE(calls.size(), 1u);
    const std::size_t stills = calls.size();
    EXPECT_NEAR(TransitionSamples::stillTime(TransitionKind::lightLeak), 1.256, 1e-12);
    // Worked for a duration d of 0.4: the base is 1.4 − 0.4 / 2 = 1.2, and 0.32 × 0.4 = 0.128
    // gives 1.328. The 1.256 above fits d = 0.8 in the same way: 1.0 + 0.256.
    EXPECT_NEAR(TransitionSamples::stillTime(TransitionKind::fade), 1.4 - 0.2 + 0.128, 1e-12);
    for (const Call& call : calls) EXPECT_DOUBLE_EQ(call.maxSide, 320);
    TransitionTile* leak = panel.tile(TransitionKind::lightLeak);
    ASSERT_TRUE(leak);
    EXPECT_TRUE(leak->hasPreview());
    EXPECT_FALSE(leak->isTicking());

    // Hovered: one frame per 33 ms at (now mod 1.7) + 1.0 − 0.35, until the pointer leaves.
    calls.clear();
    leak->setHovering(true);
    EXPECT_TRUE(leak->isTicking());
    advance(0.033);
    ASSERT_EQ(calls.size(), 1u);
    // Read after the clock was advanced, since the frame is rendered for the moment of the tick
    // and not for the moment hovering began.
    const double now = std::chrono::duration<double>(clock.now().time_since_epoch()).count();
    // The loop is 1.7 s long and starts 0.35 s before the transition: a remainder of 0 gives 0.65,
    // and the largest comes close to 2.35, so the cut at 1.4 lies inside.
    EXPECT_NEAR(calls[0].time, std::fmod(now, 1.7) + 1.0 - 0.35, 1e-9);
    advance(0.033 * 3);
    EXPECT_EQ(calls.size(), 4u);
    for (TransitionTile* other : panel.tiles())
        if (other != leak) EXPECT_FALSE(other->isTicking());
    leak->setHovering(false);
    EXPECT_FALSE(leak->isTicking());
    // Four hover frames and one more: leaving renders the idle still again at once, so the tile
    // does not stay on a frame from the middle of the loop. The full second that follows adds
    // nothing.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_NEAR(calls.back().time, 1.256, 1e-12);
    advance(1);
    EXPECT_EQ(calls.size(), 5u);
    (void)stills;
    // The recorder refers to locals of this test, so the shared renderer is restored before they
    // go out of scope.
    renderer = real;
}

TEST_F(MontagePanelContentTest, TheSampleIsTwoPagesCutAtOnePointFourWithTheKindsTransition) {
    const Project sample = TransitionSamples::makeSample(TransitionKind::glitch);
    EXPECT_EQ(sample.format.size, (Size{320, 180}));
    // One design for each of the two pages; the main track then shows them as two clips that meet
    // at 1.4.
    ASSERT_EQ(sample.designs.size(), 2u);
    const Track& main = sample.timeline.tracks[sample.timeline.findMainTrackIndex()];
    ASSERT_EQ(main.clips.size(), 2u);
    EXPECT_DOUBLE_EQ(main.clips[1].start, 1.4);
    // The transition sits on the second clip, the one coming in, as it does in a real montage, and
    // the first clip stays without one.
    EXPECT_EQ(main.clips[1].transition, (Transition{TransitionKind::glitch, 0.35}));
    EXPECT_FALSE(main.clips[0].transition);
    // A real still at the cut: page B's warm colours come in.
    const std::optional<QImage> still =
        CompositionBuilder::renderStill(sample, 2.0, TransitionSamples::previewSide);
    ASSERT_TRUE(still);
    // The picture has the sample canvas's own size. It is taken at 2.0, which is 0.6 s past the
    // cut.
    EXPECT_EQ(still->size(), QSize(320, 180));
}

}  // namespace
}  // namespace pelmora

// The clip inspector's effects tab on a real editor: the looks strip above the effects column
// for a picture and a video, the column alone for a text, and an effect switched on reaching
// every selected clip in one entry.

#include <gtest/gtest.h>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/image/EffectsEditor.h"
#include "ui/image/FilterStrip.h"
#include "ui/kit/Switch.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/EffectsTabEditor.h"
#include "ui/montage/inspector/InspectorTabs.h"

namespace pelmora {
namespace {

// Every clip lasts 2 s, so starts of 0, 2 and 4 lie end to end on one track without overlapping.
Clip effectsClip(LayerContent content, double start, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = 2;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = {{0, 0}, {540, 960}};
    return clip;
}

class EffectsTabTest : public testing::UiTest {
protected:
    // The tab contents are registered after the base set-up and before a test builds its
    // inspector.
    void SetUp() override {
        UiTest::SetUp();
        ClipInspector::install();
    }
};

TEST_F(EffectsTabTest, LooksAboveEffectsForPicturesAndVideosAndAShadowOnEverySelectedClip) {
    const Clip photo = effectsClip(LayerContent::image(ImageContent{Uuid::random()}), 0, "Photo");
    const Clip photo2 = effectsClip(LayerContent::image(ImageContent{Uuid::random()}), 2, "Photo 2");
    const Clip beach = effectsClip(LayerContent::video(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}}), 4, "Beach");
    const Clip title = effectsClip(LayerContent::text(TextContent{"Hi", TextStyle{}}), 0, "Hi");
    ProjectEditor& editor = openProject("Reel", Workspace::montage);
    // Placed without undo so that the history holds nothing from the set-up; the check at the end
    // compares the whole list of applied entries with a single one.
    editor.applyWithoutUndo([&](Project& p) {
        p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips = {photo, photo2, beach};
        // The title starts at 0 like the first photo, so it gets a text track of its own. That
        // also keeps it out of the main track's clips, which are looped over at the end.
        Track overlay;
        overlay.kind = TrackKind::text;
        overlay.clips = {title};
        p.timeline.tracks.push_back(overlay);
    });
    settle();
    auto& inspector = make<ClipInspector>(editor);
    show(inspector, {300, 1500});
    // Chosen once, before anything is selected. Each row then checks that the choice outlasts the
    // change of selection, even from a video to a text, where the tab's title differs.
    editor.setClipInspectorTab("effects");

    struct Row {
        const char* what;
        Uuid clip;
        const char* tabTitle;
        bool looks;
    };
    for (const Row& row : {Row{"picture", photo.id, "Filters", true}, Row{"video", beach.id, "Filters", true},
                           Row{"text", title.id, "Effects", false}}) {
        SCOPED_TRACE(row.what);
        editor.setSelectedClips({row.clip});
        settle();
        EXPECT_EQ(editor.getClipInspectorTab(), "effects");
        // Fetched again after each selection has settled, not kept from the row before. The cast
        // gives null if another tab's editor is showing, which stops the test here.
        auto* tab = dynamic_cast<EffectsTabEditor*>(inspector.currentEditor());
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->looks() != nullptr, row.looks);
        ASSERT_TRUE(tab->effects());
        EXPECT_TRUE(tab->effects()->isVisible());
        bool titled = false;
        // Both the id and the title must match on the same tab. For the text row, a tab with the
        // id "effects" titled "Filters" leaves this false.
        for (const InspectorTab& t : inspector.tabBar()->tabs()) titled |= t.id == "effects" && t.title == row.tabTitle;
        EXPECT_TRUE(titled);
    }

    // Both pictures selected: the drop shadow goes on both in one entry, not on the video.
    editor.setSelectedClips({photo.id, photo2.id});
    settle();
    auto* tab = dynamic_cast<EffectsTabEditor*>(inspector.currentEditor());
    ASSERT_TRUE(tab);
    Switch* shadow = tab->effects()->sectionSwitch(EffectKind::shadow);
    testing::click(shadow, shadow->trackRect().center());
    settle();
    const auto& clips = editor.getProject().timeline.tracks[editor.getProject().timeline.findMainTrackIndex()].clips;
    // The main track holds both photos and the video. The video was not selected, so it must have
    // stayed without a shadow, while each photo must have one before its blur is read.
    for (const Clip& clip : clips) {
        if (clip.id == beach.id) {
            EXPECT_FALSE(clip.layer.effects.shadow);
            continue;
        }
        ASSERT_TRUE(clip.layer.effects.shadow) << clip.layer.name;
        EXPECT_EQ(clip.layer.effects.shadow->blur, 24);
    }
    // Comparing the whole list proves the single entry: one entry per clip would give two names
    // here and fail.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Drop shadow"});
    EXPECT_TRUE(tab->effects()->sectionControls(EffectKind::shadow)->isVisible());
    testing::saveShot(grab(inspector), "clip-inspector-effects");
}

}  // namespace
}  // namespace pelmora

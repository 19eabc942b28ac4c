// The clip inspector on a real editor: which clip it shows and how it names it, the tabs of
// each kind of content and their corrections, the tab bar's pixels and shrinking titles, the
// anchor scroll, editors kept across changes, and the live edits reaching every selected clip
// under one undo entry (test clock).

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QApplication>
#include <QComboBox>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/montage/MontageWorkspace.h"
#include "ui/montage/inspector/AudioEditor.h"
#include "ui/montage/inspector/BaseEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/InspectorEditors.h"
#include "ui/montage/inspector/InspectorTabs.h"
#include "ui/montage/inspector/SpeedSection.h"

namespace pelmora {
namespace {

// Fills a real editor's project with clips, selects some of them and reads the outcome from two
// sides: the editor (chosen tab, history, clips) and the inspector's widgets or pixels. Most tests
// take the same path: build clips, openClips, inspector, select by id, settle, then check. The
// clips are built as plain values first, so a test's own copy gives the id to select by, while
// edits have to be read back from the editor through clipOf. The makers of tab editors sit in a
// registry shared by all tests, so a test that replaces some has to put them back. The tab table
// and the title fitting are checked without an editor.
Clip makeInspectedClip(LayerContent content, double start, double duration, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = {{0, 0}, {540, 960}};
    return clip;
}

// Each call draws a new media id, so two videos in one test don't share their media.
Clip inspectedVideo(double start, double duration, const std::string& name = "Beach") {
    return makeInspectedClip(LayerContent::video(MediaContent{Uuid::random(), {{0, 0}, {1, 1}}}), start,
                             duration, name);
}

Clip inspectedPicture(double start, double duration, const std::string& name = "Photo") {
    return makeInspectedClip(LayerContent::image(ImageContent{Uuid::random()}), start, duration, name);
}

// openClips uses this for overlay and audio tracks only and leaves isMain false, since the project
// it opens already has its main track.
Track inspectorTrack(TrackKind kind, std::vector<Clip> clips, bool isMain = false) {
    Track track;
    track.kind = kind;
    track.clips = std::move(clips);
    track.isMain = isMain;
    return track;
}

// A view of a layer alone, showing its name: stands in for the tab editors other views install.
class LayerNameView : public QLabel {
public:
    // The editing argument is left unnamed because the view only reads the layer. Nothing done in
    // it can change a clip.
    LayerNameView(const Layer& layer, const LayerEditing&, QWidget* parent)
        : QLabel(QString::fromStdString(layer.name), parent) {}
    // Writes into the same label, so a test can tell a kept view that was handed a new layer from
    // a view made again.
    void setLayer(const Layer& layer) { setText(QString::fromStdString(layer.name)); }
};

// Installs the stand-in for every tab but Base and Audio, for one test (the views built for
// some of them, which take only some kinds of clip, come back after).
class AllTabsInstalled {
public:
    AllTabsInstalled() {
        for (const char* id : {"text", "adjust", "effects", "anim", "caption", "block"}) {
            // An id without a maker is not saved here. It goes into added_ alone and is simply
            // removed at the end.
            if (const InspectorEditorMaker* built = InspectorEditors::find(id))
                built_.emplace_back(id, *built);
            InspectorEditors::installLayerView<LayerNameView>(id);
            added_.push_back(id);
        }
    }
    // Removes first, then restores: the other way round, the uninstall would take out the makers
    // just put back. As a destructor it also runs when a failed ASSERT leaves the test early.
    ~AllTabsInstalled() {
        for (const std::string& id : added_) InspectorEditors::uninstall(id);
        for (auto& [id, maker] : built_) InspectorEditors::install(id, maker);
    }

private:
    std::vector<std::string> added_;
    // Only the ids that had a maker, each with its copy.
    std::vector<std::pair<std::string, InspectorEditorMaker>> built_;
};

class ClipInspectorTest : public testing::UiTest {
protected:
    // Runs before each test of this fixture. The two plain TEST cases don't pass through here, so
    // they may rely only on static functions such as listTabs and fitTitle.
    void SetUp() override {
        UiTest::SetUp();
        ClipInspector::install();
    }

    // A montage with `main` on its main track and `overlay` on an overlay track.
    ProjectEditor& openClips(std::vector<Clip> main, std::vector<Clip> overlay = {},
                             std::vector<Clip> audio = {}) {
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        // The setup stays out of the undo history. Tests compare the whole list of applied edits,
        // with one entry or none, so a recorded setup step would break them.
        editor.applyWithoutUndo([&](Project& p) {
            p.format = {"story", "Story", {1080, 1920}, "rectangle.portrait", false};
            p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips = std::move(main);
            // An empty list adds no track. New tracks go to the back, so the index of the main
            // track stays as it was.
            if (!overlay.empty()) p.timeline.tracks.push_back(inspectorTrack(TrackKind::overlay, overlay));
            if (!audio.empty()) p.timeline.tracks.push_back(inspectorTrack(TrackKind::audio, audio));
        });
        settle();
        return editor;
    }
    // The default height is generous. Tests about scrolling pass 400 instead, so that the body is
    // taller than its window.
    ClipInspector& inspector(ProjectEditor& editor, QSize size = {300, 900}) {
        auto& made = make<ClipInspector>(editor);
        return show(made, size);
    }
    // Reads the project as it is now, not the test's copy of the clip. Use the reference at once,
    // before the next edit.
    static const Clip& clipOf(const ProjectEditor& editor, std::size_t track, std::size_t index) {
        return editor.getProject().timeline.tracks[track].clips[index];
    }
    // Gives the ids in the order of the bar, without titles, because a title can differ between
    // kinds of content for the same id.
    static std::vector<std::string> tabIDs(const InspectorTabs& tabs) {
        std::vector<std::string> ids;
        for (const InspectorTab& tab : tabs.tabs()) ids.push_back(tab.id);
        return ids;
    }
};

TEST(InspectorTabTable, EveryKindOfContentHasItsTabsInOrder) {
    struct Row {
        const char* what;
        LayerContent content;
        std::vector<InspectorTab> tabs;
    };
    // Seven kinds share this list. The comparison is between vectors, so order and titles count as
    // much as the ids.
    const std::vector<InspectorTab> visual = {
        {"base", "Base"}, {"adjust", "Adjust"}, {"effects", "Filters"}, {"anim", "Animation"}};
    // The title belongs to the kind and the id together: "effects" reads "Effects" on a text clip
    // but "Filters" on a video or a picture.
    const Row rows[] = {
        {"text", LayerContent::text(TextContent{"Hi", TextStyle{}}),
         {{"text", "Text"}, {"base", "Base"}, {"anim", "Animation"}, {"effects", "Effects"}}},
        {"video", LayerContent::video({}),
         {{"base", "Base"}, {"adjust", "Adjust"}, {"effects", "Filters"}, {"anim", "Animation"}, {"audio", "Audio"}}},
        {"audio", LayerContent::audio({}), {{"audio", "Audio"}}},
        {"caption", LayerContent::caption({}), {{"caption", "Style"}, {"anim", "Animation"}, {"base", "Base"}}},
        {"block", LayerContent::block({}), {{"block", "Block"}, {"base", "Base"}, {"anim", "Animation"}}},
        {"image", LayerContent::image({}), visual},
        {"shape", LayerContent::shape({}), visual},
        {"design", LayerContent::design(Uuid::random()), visual},
        {"color", LayerContent::color(Fill::color({1, 1, 1, 1})), visual},
        {"scene3D", LayerContent::scene3D(Uuid::random()), visual},
        {"group", LayerContent::group({}), visual},
        {"adjustment", LayerContent::adjustment({}), visual},
    };
    for (const Row& row : rows) EXPECT_EQ(InspectorEditors::listTabs(row.content), row.tabs) << row.what;
}

TEST_F(ClipInspectorTest, TheTabIsCorrectedForEachKindAndKeptWhenOffered) {
    struct Row {
        const char* what;
        LayerContent content;
        std::string chosenBefore;
        std::string shown;             // with the editors this build installs
        std::string shownWhenAll;      // once every tab's editor is installed
    };
    // A chosen tab that the clip offers stays; otherwise its first tab is taken. Text offers text,
    // base, anim and effects, so "adjust" becomes "text". A video offers "audio", so that stays,
    // while a design doesn't and falls back to "base".
    const Row rows[] = {
        {"text", LayerContent::text(TextContent{"Hi", TextStyle{}}), "adjust", "text", "text"},
        {"sound", LayerContent::audio({}), "base", "audio", "audio"},
        {"caption", LayerContent::caption({}), "audio", "caption", "caption"},
        {"block", LayerContent::block({}), "audio", "block", "block"},
        {"picture", LayerContent::image({}), "text", "base", "base"},
        {"video keeps audio", LayerContent::video({}), "audio", "audio", "audio"},
        {"video keeps effects", LayerContent::video({}), "effects", "effects", "effects"},
        {"shape", LayerContent::shape({}), "caption", "base", "base"},
        {"colour keeps adjust", LayerContent::color(Fill::color({1, 0, 0, 1})), "adjust", "adjust", "adjust"},
        {"design", LayerContent::design(Uuid::random()), "audio", "base", "base"},
        {"scene", LayerContent::scene3D(Uuid::random()), "block", "base", "base"},
        {"group", LayerContent::group({}), "anim", "anim", "anim"},
        {"adjustment layer", LayerContent::adjustment({}), "text", "base", "base"},
    };
    for (bool all : {false, true}) {
        std::optional<AllTabsInstalled> installed;
        if (all) installed.emplace();
        for (const Row& row : rows) {
            const Clip clip = makeInspectedClip(row.content, 0, 2, row.what);
            ProjectEditor& editor = openClips({}, {clip});
            // The tab is set before the clip is selected, so the correction under test is the one
            // that comes with the selection.
            editor.setClipInspectorTab(row.chosenBefore);
            ClipInspector& shown = inspector(editor);
            editor.setSelectedClips({clip.id});
            settle();
            const std::string expected = all ? row.shownWhenAll : row.shown;
            // Checks the editor as well as the bar: the corrected tab must be written back to the
            // editor, not just lit.
            EXPECT_EQ(editor.getClipInspectorTab(), expected) << row.what << (all ? " (all)" : "");
            EXPECT_EQ(shown.tabBar()->selection(), expected) << row.what;
            // No tab is shown without its editor.
            for (const std::string& id : tabIDs(*shown.tabBar()))
                EXPECT_TRUE(InspectorEditors::find(id)) << row.what << " " << id;
        }
    }
}

// A correction overwrites the choice and the old one is not remembered. "adjust" becomes "text" on
// the title, and since the picture doesn't offer "text" either, it ends on "base" rather than
// returning to "adjust".
TEST_F(ClipInspectorTest, SwitchingClipsKeepsAnOfferedTabAndFixesAnother) {
    AllTabsInstalled all;
    const Clip title = makeInspectedClip(LayerContent::text(TextContent{"Hi", TextStyle{}}), 0, 2, "Hi");
    const Clip photo = inspectedPicture(0, 2);
    const Clip beach = inspectedVideo(2, 2);
    ProjectEditor& editor = openClips({photo, beach}, {title});
    ClipInspector& shown = inspector(editor);
    editor.setClipInspectorTab("adjust");
    editor.setSelectedClips({photo.id});
    settle();
    EXPECT_EQ(editor.getClipInspectorTab(), "adjust");
    // A text clip offers no "adjust": its first tab; the picture again then shows Base.
    editor.setSelectedClips({title.id});
    settle();
    EXPECT_EQ(editor.getClipInspectorTab(), "text");
    editor.setSelectedClips({photo.id});
    settle();
    EXPECT_EQ(editor.getClipInspectorTab(), "base");
    // "effects" chosen on the text clip stays for the video, titled "Filters" there.
    editor.setSelectedClips({title.id});
    settle();
    editor.setClipInspectorTab("effects");
    settle();
    // "effects" is the last of the four text tabs but the third of the five video tabs, hence
    // back() here and index 2 further down.
    EXPECT_EQ(shown.tabBar()->tabs().back().title, "Effects");
    editor.setSelectedClips({beach.id});
    settle();
    EXPECT_EQ(editor.getClipInspectorTab(), "effects");
    EXPECT_EQ(shown.tabBar()->tabs()[2], (InspectorTab{"effects", "Filters"}));
    // The layer's view is kept and handed each new layer.
    auto* effects = dynamic_cast<LayerViewEditor<LayerNameView>*>(shown.currentEditor());
    // The pointer is dereferenced below, so a failed cast has to end the test here.
    ASSERT_TRUE(effects);
    EXPECT_EQ(effects->view()->text(), "Beach");
    editor.editProject("Rename", [&](Project& p) {
        // Track 0 is the main track and clip 1 is the beach video, the one being inspected.
        p.timeline.tracks.mutableAt(0).clips.edit(1, [](Clip& c) { c.layer.name = "Shore"; });
    });
    settle();
    // The same pointer shows that the editor was not rebuilt; the new text shows that its view
    // still received the renamed layer.
    EXPECT_EQ(shown.currentEditor(), effects);
    EXPECT_EQ(effects->view()->text(), "Shore");
}

TEST_F(ClipInspectorTest, HeaderNamesTheClipOrTheClipsChangedTogether) {
    const Clip a = inspectedVideo(0, 2.5, "Harbour");
    const Clip b = inspectedVideo(2.5, 3);
    const Clip photo = inspectedPicture(1, 2);
    ProjectEditor& editor = openClips({a, b}, {photo});
    ClipInspector& shown = inspector(editor);

    editor.setSelectedClips({a.id});
    settle();
    EXPECT_EQ(shown.header()->title(), "Harbour");
    // The duration of 2.5 s reads as 0 minutes, 2 seconds and 15 frames, half a second at 30
    // frames a second.
    EXPECT_EQ(shown.header()->subtitle(), "0:02.15");
    EXPECT_TRUE(shown.isVisible());

    // Two videos: the first in timeline order, "2 videos", "Changed together".
    editor.setSelectedClips({b.id, a.id});
    settle();
    EXPECT_EQ(shown.header()->title(), "2 videos");
    EXPECT_EQ(shown.header()->subtitle(), "Changed together");
    ASSERT_TRUE(editor.getInspectedClip());
    // b was named first in the selection, but a starts at 0 and b at 2.5, so timeline order
    // decides and not the order of selecting.
    EXPECT_EQ(editor.getInspectedClip()->id, a.id);

    // A video and a picture: nothing is drawn at all.
    editor.setSelectedClips({a.id, photo.id});
    settle();
    EXPECT_FALSE(shown.currentEditor());
    const QImage picture = grab(shown);
    // Looks for the colours of text and of the lit tab in the pixels, so it holds even if the
    // empty widget itself is still shown.
    EXPECT_EQ(testing::countNear(picture, Theme::textPrimary(), 60), 0);
    EXPECT_EQ(testing::countNear(picture, Theme::blue(), 30), 0);
}

TEST_F(ClipInspectorTest, TheTabBarLightsTheChosenTabAndAClickChoosesAnother) {
    const Clip beach = inspectedVideo(0, 2);
    ProjectEditor& editor = openClips({beach});
    ClipInspector& shown = inspector(editor);
    editor.setSelectedClips({beach.id});
    settle();
    InspectorTabs& tabs = *shown.tabBar();
    ASSERT_EQ(tabIDs(tabs), (std::vector<std::string>{"base", "adjust", "effects", "anim", "audio"}));
    // Grabs the bar afresh on each call, so every count reflects the current selection. The
    // rectangle is widened to whole pixels, as tab edges can fall between them.
    auto blueIn = [&](std::size_t index) {
        const QImage picture = grab(tabs);
        return testing::countNear(picture, Theme::blue(), 12, tabs.tabRect(index).toAlignedRect());
    };
    // Equal widths, 2 apart, inset 2.
    EXPECT_NEAR(tabs.tabRect(0).width(), tabs.tabRect(1).width(), 1e-9);
    // These are floating-point rectangles, whose right edge is left plus width, so the gap is
    // exactly 2 without the one-pixel offset of integer rectangles.
    EXPECT_NEAR(tabs.tabRect(1).left() - tabs.tabRect(0).right(), 2, 1e-9);
    EXPECT_GT(blueIn(0), 300);
    EXPECT_EQ(blueIn(4), 0);
    testing::click(&tabs, tabs.tabRect(4).center());
    settle();
    // The click has to travel from the bar to the editor's chosen tab and from there to the editor
    // shown below the bar; the checks follow it to the end.
    EXPECT_EQ(editor.getClipInspectorTab(), "audio");
    EXPECT_EQ(blueIn(0), 0);
    EXPECT_GT(blueIn(4), 300);
    EXPECT_TRUE(qobject_cast<AudioEditor*>(shown.currentEditor()));
    // An id no tab has lights none.
    tabs.setSelection("nothing");
    // Counts can't be negative, so a sum of 0 means that both are 0.
    EXPECT_EQ(blueIn(0) + blueIn(4), 0);
}

TEST(InspectorTabTitles, ALongTitleShrinksToFourFifthsThenIsCut) {
    const QString title = "Animation";
    const InspectorTabs::FittedTitle natural = InspectorTabs::fitTitle(title, 500);
    EXPECT_EQ(natural.size, 11.5);
    EXPECT_EQ(natural.text, title);
    // Measured with the bar's own size and weight on the running machine, so the shares below hold
    // whatever font is found there.
    const double full =
        QFontMetricsF(makeInterfaceFont(InspectorTabs::fontSize, QFont::Medium)).horizontalAdvance(title);
    struct Row {
        double share;  // of the natural width
        double size;
        bool cut;
    };
    // The floor is 11.5 × 0.8 = 9.2. A share of 0.82 needs about 9.43, still above it, so the text
    // stays whole. A share of 0.5 would need 5.75, so the size stops at 9.2 and the text is cut.
    for (const Row row : {Row{1.0, 11.5, false}, Row{0.9, 11.5 * 0.9, false},
                          Row{0.82, 11.5 * 0.82, false}, Row{0.5, 11.5 * 0.8, true}}) {
        const InspectorTabs::FittedTitle fitted = InspectorTabs::fitTitle(title, full * row.share);
        // The slack is there because text width need not follow font size exactly in proportion.
        EXPECT_NEAR(fitted.size, row.size, 0.35) << row.share;
        // Checked on its own and tightly, since the slack above would let a size of 8.85 pass
        // under the floor of 9.2.
        EXPECT_GE(fitted.size, 11.5 * 0.8 - 1e-9) << row.share;
        EXPECT_EQ(fitted.text != title, row.cut) << row.share;
        if (row.cut) {
            EXPECT_TRUE(fitted.text.endsWith(QChar(0x2026)));
        }
    }
}

TEST_F(ClipInspectorTest, ASingleTabFillsTheRow) {
    const Clip song = makeInspectedClip(LayerContent::audio({}), 0, 4, "Song");
    ProjectEditor& editor = openClips({}, {}, {song});
    ClipInspector& shown = inspector(editor);
    editor.setSelectedClips({song.id});
    settle();
    InspectorTabs& tabs = *shown.tabBar();
    ASSERT_EQ(tabs.tabs().size(), 1u);
    // The 4 is the inset of 2 on each side. With one tab there is no gap to take off.
    EXPECT_NEAR(tabs.tabRect(0).width(), tabs.width() - 4, 1e-9);
}

TEST_F(ClipInspectorTest, KeyframedValuesShowAtThePlayheadWhilePaused) {
    Clip clip = inspectedPicture(0, 4);
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    KeyframeSample pose;
    pose.center = {540, 960};
    pose.scale = 0.5;
    pose.rotation = 30;
    pose.opacity = 0.5;
    clip.setKeyframe(pose, 0);
    // The same pose at both ends makes every moment between them equal to it, so the values
    // expected at 2 s don't depend on how keyframes are blended.
    clip.setKeyframe(pose, 4);
    ProjectEditor& editor = openClips({clip});
    ClipInspector& shown = inspector(editor);
    editor.setPlayhead(2);
    editor.setSelectedClips({clip.id});
    settle();
    auto* base = qobject_cast<BaseEditor*>(shown.currentEditor());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->rotationRow()->valueLabel()->text(), "30°");
    EXPECT_EQ(base->opacityRow()->valueLabel()->text(), "50 %");
    // While playing, the rows show the layer's own values, rotation 0 and full opacity, in place
    // of the pose. The widget must survive the switch, as the pointer check below requires.
    editor.setIsPlaying(true);
    settle();
    EXPECT_EQ(base->rotationRow()->valueLabel()->text(), "0°");
    EXPECT_EQ(base->opacityRow()->valueLabel()->text(), "100 %");
    EXPECT_EQ(shown.currentEditor(), base);
    editor.setIsPlaying(false);
}

TEST_F(ClipInspectorTest, ADragOverThreeClipsIsOneUndoEntry) {
    const Clip a = inspectedPicture(0, 2);
    const Clip b = inspectedPicture(2, 2);
    const Clip c = inspectedPicture(4, 2);
    ProjectEditor& editor = openClips({a, b, c});
    ClipInspector& shown = inspector(editor);
    editor.setSelectedClips({a.id, b.id, c.id});
    settle();
    auto* base = qobject_cast<BaseEditor*>(shown.currentEditor());
    ASSERT_TRUE(base);
    QSlider* opacity = base->opacityRow()->slider();
    // Marks the slider as held, so the positions that follow count as one drag and not as separate
    // changes.
    opacity->setSliderDown(true);
    // The slider runs in ten-thousandths: 2500 is an opacity of 0.25, shown as "25 %".
    for (int step : {9000, 7000, 5000, 2500}) {
        opacity->setSliderPosition(step);
        // Settling after every step lets the inspector react in the middle of the drag, which is
        // when a rebuilt editor would lose the slider being held.
        settle();
    }
    opacity->setSliderDown(false);
    // The drag kept its editor: the same one through every change it made.
    EXPECT_EQ(shown.currentEditor(), base);
    EXPECT_EQ(shown.editorsMade(), 1u);
    advance(0.7);
    // The whole list is compared: four steps over three clips must leave a single entry, read
    // after the test clock has moved on by 0.7.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Opacity"});
    // An exact comparison works because 0.25 has an exact binary form.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(clipOf(editor, 0, i).layer.opacity, 0.25);
    EXPECT_EQ(base->opacityRow()->valueLabel()->text(), "25 %");
    editor.undo();
    // One undo must bring back all three clips, not just the inspected one.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(clipOf(editor, 0, i).layer.opacity, 1);
}

TEST_F(ClipInspectorTest, PlayheadTicksRefreshWithoutMakingWidgets) {
    Clip clip = inspectedVideo(0, 40);
    clip.speedRamp = SpeedRamp::makePreset("bullet", 0.5);
    ProjectEditor& editor = openClips({clip});
    ClipInspector& shown = inspector(editor);
    editor.setSelectedClips({clip.id});
    settle();
    // Counted after the selection has built its editor, so that first build is not taken for
    // growth.
    const std::size_t made = shown.editorsMade();
    const int widgets = shown.findChildren<QWidget*>().size();
    // The last tick is at 1000 / 30 ≈ 33.3 s, inside the 40 s clip, so the playhead stays on the
    // inspected clip throughout.
    for (int tick = 1; tick <= 1000; ++tick) editor.setPlayhead(tick / 30.0);
    settle();
    EXPECT_EQ(shown.editorsMade(), made);
    // Catches what the count of editors can't: widgets added inside an editor that was kept.
    EXPECT_EQ(shown.findChildren<QWidget*>().size(), widgets);
}

TEST_F(ClipInspectorTest, TheSpeedAnchorScrollsToItsSectionAndIsCleared) {
    const Clip beach = inspectedVideo(0, 2);
    const Clip photo = inspectedPicture(2, 2);
    ProjectEditor& editor = openClips({beach, photo});
    ClipInspector& shown = inspector(editor, {300, 400});
    editor.setSelectedClips({beach.id});
    settle();
    auto* base = qobject_cast<BaseEditor*>(shown.currentEditor());
    ASSERT_TRUE(base && base->speedSection());
    editor.setInspectorAnchor("speed");
    settle();
    EXPECT_FALSE(editor.getInspectorAnchor());
    QScrollBar* bar = shown.scrollArea()->verticalScrollBar();
    // Mapped to the scrolled content and not to the window, so the result is the same wherever the
    // bar stands.
    const int top = base->speedSection()->title()->mapTo(shown.scrollArea()->widget(), QPoint()).y();
    // Makes sure the section starts below the 400-high window; otherwise the test could pass
    // without any scrolling.
    EXPECT_GT(top, 400);
    // A section near the end can't reach the top of the window. With a title at 700 and a maximum
    // of 500, the bar would stop at 500.
    EXPECT_EQ(bar->value(), std::min(top, bar->maximum()));
    // An id no section has, and a picture without a speed section: only cleared.
    bar->setValue(0);
    editor.setInspectorAnchor("nowhere");
    settle();
    EXPECT_FALSE(editor.getInspectorAnchor());
    EXPECT_EQ(bar->value(), 0);
    editor.setSelectedClips({photo.id});
    settle();
    // The id is a known one this time, but the picture's editor has no such section, so the bar
    // must stay at 0.
    editor.setInspectorAnchor("speed");
    settle();
    EXPECT_FALSE(editor.getInspectorAnchor());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ClipInspectorTest, TheWheelOverAControlScrollsTheBodyAndChangesNothing) {
    const Clip beach = inspectedVideo(0, 2);
    ProjectEditor& editor = openClips({beach});
    ClipInspector& shown = inspector(editor, {300, 400});
    editor.setSelectedClips({beach.id});
    settle();
    auto* base = qobject_cast<BaseEditor*>(shown.currentEditor());
    ASSERT_TRUE(base);
    QScrollBar* bar = shown.scrollArea()->verticalScrollBar();
    int scrolled = bar->value();
    // Both a slider and a combo box normally take the wheel as a change of value, which is what
    // must not happen here.
    for (QWidget* control : {static_cast<QWidget*>(base->opacityRow()->slider()),
                             static_cast<QWidget*>(base->blendPicker())}) {
        const QPointF at = QRectF(control->rect()).center();
        // An angle of -120 is one notch of a common mouse wheel, turned down.
        QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the window system delivers it: a wheel a widget leaves goes on to its parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Calls notify directly because sendEvent would clear the spontaneous mark set just above.
        qApp->notify(control, &wheel);
        settle();
        // Compared with the position left by the previous control, so each of the two must scroll
        // the body further by itself.
        EXPECT_GT(bar->value(), scrolled);
        scrolled = bar->value();
    }
    // The history alone could miss a change made without undo, so the clip's opacity and blend
    // mode are read as well.
    EXPECT_TRUE(editor.getHistory().applied.empty());
    EXPECT_EQ(clipOf(editor, 0, 0).layer.opacity, 1);
    EXPECT_EQ(clipOf(editor, 0, 0).layer.blend, BlendMode::normal);
}

TEST_F(ClipInspectorTest, InstalledInTheMontagesClipSlot) {
    // Comes before the project is opened, so the views are in place when the montage workspace is
    // looked up. No inspector is made by hand here; the one found must come from the workspace.
    installMontageViews();
    const Clip beach = inspectedVideo(0, 2);
    ProjectEditor& editor = openClips({beach});
    auto* montage = mainWindow().findChild<MontageWorkspace*>();
    ASSERT_TRUE(montage);
    editor.setSelectedClips({beach.id});
    settle();
    ASSERT_TRUE(montage->clipInspectorSlot()->isVisible());
    EXPECT_TRUE(qobject_cast<ClipInspector*>(montage->clipInspectorSlot()->content()));
    // Only saves a picture to look at; it checks nothing.
    testing::saveShot(grab(mainWindow()), "clip-inspector-in-montage");
}

}  // namespace
}  // namespace pelmora

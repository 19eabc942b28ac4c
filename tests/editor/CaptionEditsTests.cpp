// Editing captions on the timeline: their look, words per caption, text, merging and key
// words, each one undoable edit.

#include "editor/MontageFixture.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/CaptionLooks.h"

namespace pelmora::testing {
namespace {

const CaptionContent& captionOf(const Clip& clip) {
    return *clip.layer.content.get<LayerContent::Caption>();
}

Clip captionAt(double start, double duration, std::vector<CaptionWord> words) {
    Clip clip = makeCaptionClip(start, duration, std::move(words));
    auto* caption = clip.layer.content.getMutable<LayerContent::Caption>();
    caption->preset = CaptionPreset::karaoke;
    caption->style = makeCaptionStyle(CaptionPreset::karaoke, 1080, 1920);
    caption->wordsPerLine = 99;
    caption->showsWhole = true;
    clip.layer.frame = makeCaptionRect(1080, 1920);
    return clip;
}

class CaptionEditsTest : public EditorTest {
protected:
    // A caption track 0-2 s (three words, the middle one key) and 3-4 s, a title between them
    // on the same track, and a second caption track.
    ProjectEditor& openCaptions() {
        Project project = makeMontageProject();
        first = captionAt(0, 2,
                          {{"one", 0, 0.5, {}}, {"two", 0.6, 1.0, true}, {"three", 1.1, 1.8, {}}});
        second = captionAt(3, 1, {{"four", 0, 0.4, {}}, {"five", 0.5, 0.9, {}}});
        title = makeTitleClip(2.2, 0.5);
        other = captionAt(0, 1, {{"elsewhere", 0, 0.5, {}}});
        project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {second, title, first}));
        project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {other}));
        return open(project);
    }
    const Track& captionTrack() { return app->getEditor()->getProject().timeline.tracks[1]; }
    Clip clipOf(const Uuid& id) { return *app->getEditor()->getProject().timeline.findClip(id); }

    Clip first, second, title, other;
};

TEST_F(CaptionEditsTest, LookAndWordsPerCaption) {
    ProjectEditor& editor = openCaptions();
    const Project before = editor.getProject();
    setCaptionLook(editor, CaptionPreset::pill, {});
    EXPECT_TRUE(editor.getHistory().applied.empty());

    // Whole-track targets: the clip itself even when it is no caption, never another track's.
    const std::set<Uuid> targets = editor.resolveCaptionTargets(title.id, true);
    EXPECT_EQ(targets, (std::set<Uuid>{title.id, first.id, second.id}));
    setCaptionLook(editor, CaptionPreset::slam, targets);
    expectOneEntry(editor, before, "Caption look");
    EXPECT_EQ(captionOf(clipOf(first.id)).preset, CaptionPreset::slam);
    EXPECT_EQ(captionOf(clipOf(other.id)).preset, CaptionPreset::karaoke);
    EXPECT_EQ(clipOf(title.id), title);
    editor.undo();

    // One word a caption: a caption per word in timeline time, keys kept, the title untouched.
    setWordsPerCaption(editor, captionTrack().id, 1);
    const std::set<Uuid> selected = editor.getSelectedClips();
    expectOneEntry(editor, before, "Words per caption");
    const Track& track = captionTrack();
    std::vector<std::string> texts;
    for (const Clip& clip : track.clips) {
        if (clip.id == title.id) continue;
        ASSERT_EQ(captionOf(clip).words.size(), 1u);
        EXPECT_EQ(captionOf(clip).wordsPerLine, 1);
        EXPECT_EQ(captionOf(clip).showsWhole, std::nullopt);
        EXPECT_EQ(captionOf(clip).words[0].start, 0);
        texts.push_back(captionOf(clip).words[0].text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    EXPECT_EQ(track.clips.size(), 6u);
    EXPECT_EQ(clipOf(title.id), title);
    EXPECT_EQ(startsOf(track), (std::vector<double>{0, 0.6, 1.1, 2.2, 3, 3.5}));
    EXPECT_EQ(captionOf(track.clips[1]).words[0].key, true);
    EXPECT_EQ(selected, std::set<Uuid>{track.clips[0].id});
    EXPECT_EQ(captionOf(clipOf(other.id)), captionOf(other));
    setWordsPerCaption(editor, Uuid::random(), 3);
    EXPECT_EQ(editor.getHistory().applied.size(), 1u);
}

TEST_F(CaptionEditsTest, EditingTheTextOfACaption) {
    ProjectEditor& editor = openCaptions();
    const Project before = editor.getProject();
    // Three words for three: timing and keys stay.
    editCaption(editor, first.id, "uno  dos\ntres");
    expectOneEntry(editor, before, "Edit caption");
    EXPECT_EQ(captionOf(clipOf(first.id)).words,
              (std::vector<CaptionWord>{
                  {"uno", 0, 0.5, {}}, {"dos", 0.6, 1.0, true}, {"tres", 1.1, 1.8, {}}}));
    EXPECT_EQ(clipOf(first.id).layer.name, "uno dos tres");

    // Four words: spread over 0 ... 1.8 by length + 1, keys unset.
    editCaption(editor, first.id, "a bb ccc dddd");
    const std::vector<CaptionWord> spread = captionOf(clipOf(first.id)).words;
    ASSERT_EQ(spread.size(), 4u);
    const double ends[] = {1.8 * 2 / 14, 1.8 * 5 / 14, 1.8 * 9 / 14, 1.8};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(spread[i].end, ends[i], 1e-12) << i;
        EXPECT_EQ(spread[i].key, std::nullopt);
    }

    // A caption whose words all went: spread from 0 to its duration, at least 0.2 s.
    Project empty = editor.getProject();
    Clip bare = captionAt(10, 0.1, {});
    empty.timeline.tracks.mutableAt(2).clips.push_back(bare);
    editor.editProject("Setup", [&](Project& p) { p = empty; });
    editCaption(editor, bare.id, "hi there");
    const std::vector<CaptionWord> widened = captionOf(clipOf(bare.id)).words;
    ASSERT_EQ(widened.size(), 2u);
    EXPECT_EQ(widened[0].start, 0);
    EXPECT_NEAR(widened[1].end, 0.2, 1e-12);

    // A text without words deletes the caption; a clip that is no caption is left alone.
    editCaption(editor, second.id, "  \n ");
    EXPECT_EQ(editor.getUndoName(), "Delete clip");
    EXPECT_FALSE(editor.getProject().timeline.findClip(second.id));
    const std::size_t entries = editor.getHistory().applied.size();
    editCaption(editor, title.id, "new");
    editCaption(editor, Uuid::random(), "new");
    EXPECT_EQ(editor.getHistory().applied.size(), entries);
}

TEST_F(CaptionEditsTest, MergingWithTheNextCaption) {
    ProjectEditor& editor = openCaptions();
    // The next clip of the track is a title: nothing; the last caption: nothing.
    mergeCaptions(editor, first.id);
    mergeCaptions(editor, second.id);
    mergeCaptions(editor, Uuid::random());
    EXPECT_TRUE(editor.getHistory().applied.empty());

    editor.editProject("Setup", [&](Project& p) {
        p.timeline.tracks.mutableAt(1).clips.eraseIf(
            [&](const Clip& c) { return c.id == title.id; });
    });
    const Project before = editor.getProject();
    mergeCaptions(editor, first.id);
    EXPECT_EQ(editor.getHistory().applied.back(), "Merge captions");
    const Clip merged = clipOf(first.id);
    EXPECT_FALSE(editor.getProject().timeline.findClip(second.id));
    EXPECT_EQ(merged.start, 0);
    EXPECT_EQ(merged.duration, 4);
    EXPECT_EQ(captionOf(merged).words.size(), 5u);
    EXPECT_EQ(captionOf(merged).words[3], (CaptionWord{"four", 3, 3.4, {}}));
    EXPECT_EQ(captionOf(merged).words[1].key, true);
    EXPECT_EQ(merged.layer.name, "one two three four five");
    EXPECT_EQ(captionOf(merged).wordsPerLine, 99);
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // A next caption lying inside this one: the merged caption keeps its own end.
    Clip inner = captionAt(0.5, 0.5, {{"in", 0, 0.2, {}}});
    Clip outer = captionAt(0, 3, {{"out", 0, 2.5, {}}});
    editor.editProject("Setup", [&](Project& p) {
        p.timeline.tracks.push_back(makeTrack(TrackKind::caption, {outer, inner}));
    });
    mergeCaptions(editor, outer.id);
    EXPECT_EQ(clipOf(outer.id).duration, 3);
    EXPECT_EQ(captionOf(clipOf(outer.id)).wordsPerLine, 99);
}

TEST_F(CaptionEditsTest, KeyWordsChosenListedAndToggled) {
    ProjectEditor& editor = openCaptions();
    markKeyWords(editor, {});
    EXPECT_TRUE(editor.getHistory().applied.empty());

    // Listing replaces every earlier flag of the targets; "Free!" matches "free,".
    editor.editProject("Setup", [&](Project& p) {
        Track& track = p.timeline.tracks.mutableAt(1);
        for (std::size_t i = 0; i < track.clips.size(); ++i)
            if (track.clips[i].id == second.id)
                track.clips.mutableAt(i)
                    .layer.content.getMutable<LayerContent::Caption>()
                    ->words[1]
                    .text = "free,";
    });
    EXPECT_EQ(markListedKeyWords(editor, {"Free!", "ONE", "?!"}, first.id, true), 2);
    EXPECT_EQ(editor.getUndoName(), "Key words");
    EXPECT_EQ(captionOf(clipOf(first.id)).words[0].key, true);
    EXPECT_EQ(captionOf(clipOf(first.id)).words[1].key, std::nullopt);
    EXPECT_EQ(captionOf(clipOf(second.id)).words[1].key, true);
    EXPECT_EQ(captionOf(clipOf(other.id)), captionOf(other));
    // Alone: only the clip's own words.
    EXPECT_EQ(markListedKeyWords(editor, {}, second.id, false), 0);
    EXPECT_EQ(captionOf(clipOf(second.id)).words[1].key, std::nullopt);
    EXPECT_EQ(captionOf(clipOf(first.id)).words[0].key, true);

    // Chosen: the best word of the best caption; every other flag of the targets cleared.
    EXPECT_EQ(markKeyWords(editor, {first.id, second.id, title.id}), 1);
    EXPECT_EQ(captionOf(clipOf(second.id)).words[1].key, true);
    EXPECT_EQ(captionOf(clipOf(first.id)).words[0].key, std::nullopt);
    EXPECT_EQ(listClipsByID(editor, {second.id, title.id, first.id}).front().id, first.id);

    // The inspector's toggle: true → unset, unset or false → true, out of range nothing.
    Clip clip = clipOf(first.id);
    clip.layer.content.getMutable<LayerContent::Caption>()->words[2].key = false;
    toggleKeyWord(clip, 2);
    toggleKeyWord(clip, 0);
    toggleKeyWord(clip, 7);
    toggleKeyWord(clip, -1);
    EXPECT_EQ(captionOf(clip).words[2].key, true);
    EXPECT_EQ(captionOf(clip).words[0].key, true);
    toggleKeyWord(clip, 0);
    EXPECT_EQ(captionOf(clip).words[0].key, std::nullopt);
}

}  // namespace
}  // namespace pelmora::testing

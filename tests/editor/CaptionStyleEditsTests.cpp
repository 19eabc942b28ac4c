// The caption inspector's edits on a real editor: look values of chosen captions, the height
// on screen, a word fixed, removed or starred, key marks cleared, and the text typed into a
// text clip; each one undo entry under its name.

#include "editor/MontageFixture.h"
#include "editor/ProjectEditorCaptionStyle.h"
#include "editor/ProjectEditorCaptions.h"
#include "editor/ProjectEditorClipTexts.h"
#include "model/CaptionLooks.h"

namespace pelmora::testing {
namespace {

const CaptionContent& styledCaption(const Clip& clip) {
    return *clip.layer.content.get<LayerContent::Caption>();
}

class CaptionStyleEditsTest : public EditorTest {
protected:
    ProjectEditor& openTrack() {
        Project project = makeMontageProject();
        project.format.size = {1080, 1920};
        first = makeCaptionClip(0, 2, {{"one", 0, 0.5, {}}, {"two", 0.6, 1.0, true}, {"three", 1.1, 1.8, {}}});
        first.layer.frame = {{100, 1200}, {880, 200}};
        lone = makeCaptionClip(3, 1, {{"lone", 0, 0.5, {}}});
        lone.layer.frame = {{100, 1300}, {880, 100}};
        title = makeTitleClip(2.2, 0.5);
        title.layer.frame = {{0, 0}, {500, 300}};
        project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {first, title, lone}));
        return open(project);
    }
    Clip clipOf(const Uuid& id) { return *app->getEditor()->getProject().timeline.findClip(id); }

    Clip first, lone, title;
};

TEST_F(CaptionStyleEditsTest, StyleValuesReachOnlyCaptionsAndPositionCentresEveryTarget) {
    ProjectEditor& editor = openTrack();
    const Project before = editor.getProject();
    editCaptionStyle(editor, {}, CaptionStyleChange{.fontName = "Futura"}, false);
    setCaptionPosition(editor, {}, 0.5, false);
    EXPECT_TRUE(editor.getHistory().applied.empty());

    CaptionStyleChange change;
    change.fontName = "Futura";
    change.uppercase = true;
    change.textColor = RGBA{1, 0, 0, 1};
    change.wordsPerLine = 3;
    editCaptionStyle(editor, {first.id, title.id}, change, false);
    expectOneEntry(editor, before, "Captions");
    const Clip editedClip = clipOf(first.id);
    const CaptionContent& edited = styledCaption(editedClip);
    EXPECT_EQ(edited.style.fontName, "Futura");
    EXPECT_TRUE(edited.style.uppercase);
    EXPECT_EQ(edited.style.fill, Fill::color(RGBA{1, 0, 0, 1}));
    EXPECT_EQ(edited.wordsPerLine, 3);
    EXPECT_EQ(edited.showsWhole, std::nullopt);
    EXPECT_EQ(clipOf(title.id), title);
    EXPECT_EQ(clipOf(lone.id), lone);
    editor.undo();

    // Position: every target, whatever it shows, centred at the same height.
    setCaptionPosition(editor, {first.id, lone.id, title.id}, 0.5, false);
    expectOneEntry(editor, before, "Position");
    for (const Uuid& id : {first.id, lone.id, title.id}) {
        const Rect frame = clipOf(id).layer.frame;
        EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height / 2, 960);
        EXPECT_DOUBLE_EQ(captionPositionOf(editor, id), 0.5);
    }
}

TEST_F(CaptionStyleEditsTest, WordsFixedRemovedStarredAndALastWordRemovedTakesTheCaption) {
    ProjectEditor& editor = openTrack();
    const Project before = editor.getProject();
    struct Case {
        std::int64_t index;
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {1, "TWO", {"one", "TWO", "three"}},
        {0, "", {"two", "three"}},
        {3, "four", {"one", "two", "three"}},  // outside: nothing
        {-1, "x", {"one", "two", "three"}},
    };
    for (const Case& c : cases) {
        fixCaptionWord(editor, first.id, c.index, c.text);
        std::vector<std::string> words;
        const Clip now = clipOf(first.id);
        for (const CaptionWord& word : styledCaption(now).words) words.push_back(word.text);
        EXPECT_EQ(words, c.words) << c.index << " " << c.text;
        if (c.words.size() == 3 && c.words[1] == "two") {
            EXPECT_TRUE(editor.getHistory().applied.empty());
        } else {
            expectOneEntry(editor, before, "Fix a word");
            // No word moves: the others keep their times.
            const Clip fixed = clipOf(first.id);
            const CaptionContent& caption = styledCaption(fixed);
            EXPECT_EQ(caption.words.back().start, 1.1);
            EXPECT_EQ(caption.words.back().end, 1.8);
            EXPECT_EQ(clipOf(first.id).layer.name, c.index == 0 ? "two three" : "one TWO three");
        }
        if (!editor.getHistory().applied.empty()) editor.undo();
    }

    // The star: a key word is stored unset, an ordinary one marked.
    toggleCaptionKeyWord(editor, first.id, 1);
    toggleCaptionKeyWord(editor, first.id, 0);
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Key word", "Key word"}));
    EXPECT_EQ(styledCaption(clipOf(first.id)).words[1].key, std::nullopt);
    EXPECT_EQ(styledCaption(clipOf(first.id)).words[0].key, true);
    clearKeyWords(editor, "Key words", {first.id, title.id});
    EXPECT_EQ(styledCaption(clipOf(first.id)).words[0].key, std::nullopt);
    EXPECT_EQ(clipOf(title.id), title);

    // Emptying a caption's only word removes the caption as an empty text does, not a caption
    // left with no words.
    fixCaptionWord(editor, lone.id, 0, "");
    EXPECT_FALSE(editor.getProject().timeline.findClip(lone.id));
    EXPECT_EQ(editor.getHistory().applied.back(), "Delete clip");
    editor.undo();
    EXPECT_TRUE(editor.getProject().timeline.findClip(lone.id));
}

TEST_F(CaptionStyleEditsTest, PickingWhereNoWordStandsOutChangesNothing) {
    ProjectEditor& editor = openTrack();
    // A title holds no word to pick: no caption got one, and no entry was made.
    EXPECT_EQ(markKeyWords(editor, {title.id}), 0);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(CaptionStyleEditsTest, TypedTextIsOneLiveEntryOnEverySelectedTitle) {
    ProjectEditor& editor = openTrack();
    editor.setSelectedClips({title.id, first.id});
    setSelectedClipsText(editor, "H");
    setSelectedClipsText(editor, "Hi");
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Text"});
    EXPECT_EQ(clipOf(title.id).layer.content.get<LayerContent::Text>()->text, "Hi");
    EXPECT_EQ(clipOf(title.id).layer.name, "Hi");
    EXPECT_EQ(styledCaption(clipOf(first.id)).words.size(), 3u);
}

}  // namespace
}  // namespace pelmora::testing

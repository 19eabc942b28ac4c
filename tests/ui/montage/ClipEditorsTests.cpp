// The inspector's text, block and caption tabs on a real editor: what each shows for its clip,
// and that every control makes the named edit on the clips it reaches (one entry per live
// drag), a picture chosen from disk, and the caption words' fields kept by position.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <fstream>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorBlocks.h"
#include "model/CaptionLooks.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/Stepper.h"
#include "ui/kit/Switch.h"
#include "ui/montage/inspector/BlockClipEditor.h"
#include "ui/montage/inspector/CaptionClipEditor.h"
#include "ui/montage/inspector/CaptionWordsEditor.h"
#include "ui/montage/inspector/ClipInspector.h"
#include "ui/montage/inspector/TextClipEditor.h"
#include "ui/montage/inspector/WordField.h"
#include "ui/montage/inspector/WordStar.h"

namespace pelmora {
namespace {

// Base for the clips below. The frame is a fixed 600 by 200 box at (100, 100), which the caption
// builder and one title replace where a test needs another. Tests keep the returned copy for its
// id and read the edited state back from the project through clipOf.
Clip inspectedClip(LayerContent content, double start, double duration, const std::string& name) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer.name = name;
    clip.layer.content = std::move(content);
    clip.layer.frame = {{100, 100}, {600, 200}};
    return clip;
}

// Two seconds long, so a second title on the same track needs a start of 2 or later; the callers
// pass 3. The text doubles as the layer name, and the typing test checks that the name follows the
// text.
Clip titleClip(const std::string& text, double start = 0) {
    TextContent content;
    content.text = text;
    return inspectedClip(LayerContent::text(content), start, 2, text);
}

// Four seconds long, hence the starts at 0, 5 and 10 on a shared track. No texts, accent or
// picture are set, so the inspector has to fall back on what the kind itself provides.
Clip blockClip(BlockKind kind, double start = 0) {
    BlockContent block;
    block.kind = kind;
    return inspectedClip(LayerContent::block(block), start, 4, "Block");
}

// Word times count from the clip's own start, not the timeline's: word i begins at 0.3 * i and
// lasts 0.25 s, so the third is spoken from 0.6 to 0.85 whatever `start` is. The clip lasts 2 s,
// which holds six such words; a seventh would end at 2.05.
Clip wordsCaption(double start, std::vector<std::string> words, std::int64_t perLine = 5) {
    CaptionContent caption;
    for (std::size_t i = 0; i < words.size(); ++i)
        caption.words.push_back({words[i], 0.3 * double(i), 0.3 * double(i) + 0.25, {}});
    caption.preset = CaptionPreset::karaoke;
    caption.style = makeCaptionStyle(CaptionPreset::karaoke, 1080, 1920);
    caption.activeColor = makeCaptionActiveColor(CaptionPreset::karaoke);
    caption.wordsPerLine = perLine;
    Clip clip = inspectedClip(LayerContent::caption(caption), start, 2, joinWords(caption));
    clip.layer.frame = makeCaptionRect(1080, 1920);
    return clip;
}

// The clip must hold a caption, since the pointer is dereferenced unchecked. The reference points
// into the clip passed in, so with a temporary such as clipOf(...) it may be used within that one
// expression but not stored.
const CaptionContent& captionIn(const Clip& clip) { return *clip.layer.content.get<LayerContent::Caption>(); }

// Tests first call openTracks to build the project, then inspect to select clips and get the tab's
// editor. The inspector is created on the first inspect call and reused later, so moving from one
// clip to another runs through the same widget as it would in the window.
class ClipEditorsTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ClipInspector::install();
        // The caption tab stores this choice in the defaults, and a test turns it off. Removing
        // the key puts the switch back to its default, on, which the caption tests count on when
        // they start.
        app->getDefaults().remove(CaptionClipEditor::applyToAllKey);
    }
    // A montage whose tracks (after the main one) hold these clips.
    ProjectEditor& openTracks(std::vector<std::pair<TrackKind, std::vector<Clip>>> tracks) {
        // The given tracks go in behind the main track, so the first of them has index 1, the
        // index the tests use with mutableAt. Building without undo leaves the history empty,
        // which lets tests compare the whole list of applied names.
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        editor.applyWithoutUndo([&](Project& p) {
            // The 1080 by 1920 canvas matches the size the caption styles and frames are made for,
            // and gives the position test its numbers.
            p.format = {"story", "Story", {1080, 1920}, "rectangle.portrait", false};
            for (auto& [kind, clips] : tracks) {
                Track track;
                track.kind = kind;
                track.clips = std::move(clips);
                p.timeline.tracks.push_back(track);
            }
        });
        settle();
        return editor;
    }
    // Shows the selection under the given tab and returns the inspector's current editor as the
    // expected type. A later call may put another editor in its place, so a reference from an
    // earlier call should be used again only while its own clip and tab are shown.
    template <class Editor>
    Editor& inspect(ProjectEditor& editor, std::set<Uuid> selection, const std::string& tab) {
        // The tab is chosen before the selection changes, so the inspector already knows which
        // editor to show when the new clips arrive.
        editor.setClipInspectorTab(tab);
        if (!inspector_) inspector_ = &show(make<ClipInspector>(editor), QSize(320, 1500));
        editor.setSelectedClips(std::move(selection));
        settle();
        // The cast gives null when another kind of editor, or none, is showing. A fatal gtest
        // assertion needs a function returning void, so the check below is an EXPECT that names
        // the tab before the dereference.
        auto* shown = qobject_cast<Editor*>(inspector_->currentEditor());
        EXPECT_TRUE(shown) << tab;
        return *shown;
    }
    // Returns a copy, so a value read before an edit can still be compared after it. The id must
    // be in the timeline, as the result of the lookup is dereferenced at once.
    static Clip clipOf(const ProjectEditor& editor, const Uuid& id) {
        return *editor.getProject().timeline.findClip(id);
    }
    // An empty string stands for no toast, which lets a test wait for one to appear by polling
    // this.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : std::string(); }

    // Null until the first inspect call. Googletest builds a new fixture object for each test, so
    // no inspector carries over.
    ClipInspector* inspector_ = nullptr;
};

// --- Text -------------------------------------------------------------------------------------

TEST_F(ClipEditorsTest, TextTabTypingSwitchingOutlinesAndLooks) {
    const Clip hello = titleClip("Hello");
    const Clip empty = titleClip("", 3);
    ProjectEditor& editor = openTracks({{TrackKind::text, {hello, empty}}});
    const std::vector<InspectorTab> tabs = InspectorEditors::listShownTabs(hello);
    ASSERT_FALSE(tabs.empty());
    EXPECT_EQ(tabs.front().id, "text");

    TextClipEditor& shown = inspect<TextClipEditor>(editor, {empty.id}, "text");
    EXPECT_EQ(shown.textField()->toPlainText().toStdString(), "");
    // Exact counts: adding or dropping a font or a look has to be matched here. The chips are also
    // clicked by index further down, so their order matters too.
    EXPECT_EQ(shown.fontPicker()->count(), 44);
    EXPECT_EQ(shown.styleChips().size(), 9u);
    shown.textField()->setFocus();
    shown.textField()->insertPlainText("H");
    shown.textField()->insertPlainText("i");
    settle();
    // Comparing the whole list proves two things: the two insertions merged into one live entry,
    // and opening the tab on the clip recorded nothing.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Text"});
    EXPECT_EQ(clipOf(editor, empty.id).layer.name, "Hi");
    // Closes the live entry, so the next edit cannot be merged into the typing.
    editor.endGesture();

    // Another clip: its text fills the field, and no entry comes of it.
    TextClipEditor& other = inspect<TextClipEditor>(editor, {hello.id}, "text");
    EXPECT_EQ(other.textField()->toPlainText().toStdString(), "Hello");
    // Filling the field from the newly selected clip changes its text just as typing does; the
    // count staying at 1 shows that this refresh is not taken for an edit.
    EXPECT_EQ(editor.getHistory().applied.size(), 1u);

    // The outline width on text without an outline colour: black.
    other.outlineWidthRow()->setUserValue(0.1);
    settle();
    const TextStyle afterWidth = clipOf(editor, hello.id).layer.content.get<LayerContent::Text>()->style;
    EXPECT_EQ(afterWidth.strokeColor, (RGBA{0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(afterWidth.strokeWidth, 0.1);
    EXPECT_EQ(editor.getHistory().applied.back(), "Outline");
    editor.endGesture();
    // Takes the outline back off, leaving the title with its original style for the look chip
    // below.
    editor.undo();
    settle();
    // The outline width is a fraction shown in hundredths, so 0.06 reads 6. The size drops its
    // decimals instead of rounding: 99.9 reads 99, not 100.
    EXPECT_EQ(TextClipEditor::formatOutline(0.06), "6");
    EXPECT_EQ(TextClipEditor::formatSize(99.9), "99");

    // Neon adds the blue glow; None afterwards keeps it.
    Layer layer = hello.layer;
    // Works on a local copy of the layer, so the clip in the project still has no glow and the
    // chip click below has to add it.
    TextClipEditor::applyLook("glow", layer);
    ASSERT_TRUE(layer.effects.glow);
    EXPECT_EQ(layer.effects.glow->radius, 30);
    EXPECT_DOUBLE_EQ(layer.effects.glow->intensity, 0.9);
    TextClipEditor::applyLook("none", layer);
    EXPECT_TRUE(layer.effects.glow);
    // Index 5 must stay a look that brings the glow, or the last check of this test fails.
    testing::click(other.styleChips()[5], QRectF(other.styleChips()[5]->rect()).center());
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Style");
    EXPECT_TRUE(clipOf(editor, hello.id).layer.effects.glow);
}

// Every painter Qt refuses while the fields draw; a scroll area paints only its viewport.
std::vector<std::string>* refusedPaints = nullptr;
// Qt takes a plain function pointer as its message handler, so the list to fill is reached through
// the global pointer above. While installed, it keeps warnings that mention the paint engine and
// drops other messages without printing them.
void catchRefusedPaints(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (refusedPaints && type == QtWarningMsg && message.contains("paintEngine"))
        refusedPaints->push_back(message.toStdString());
}

// The text fields of the Text and Block tabs draw their rounded backdrop: the inset beside the
// text is lighter than the panel beside the field, and the rounded corner is not.
TEST_F(ClipEditorsTest, TextFieldsDrawTheirRoundedBackdrop) {
    const Clip hello = titleClip("Hello");
    const Clip strap = blockClip(BlockKind::underline, 5);
    ProjectEditor& editor = openTracks({{TrackKind::text, {hello}}, {TrackKind::overlay, {strap}}});
    std::vector<std::string> refused;
    // Set before the handler goes in, because the handler discards everything while this pointer
    // is null.
    refusedPaints = &refused;
    const QtMessageHandler previous = qInstallMessageHandler(catchRefusedPaints);
    struct Case {
        const char* tab;
        Uuid clip;
    };
    for (const Case& c : {Case{"text", hello.id}, Case{"block", strap.id}}) {
        GrowingTextField* field = nullptr;
        if (std::string(c.tab) == "text") field = inspect<TextClipEditor>(editor, {c.clip}, c.tab).textField();
        else field = inspect<BlockClipEditor>(editor, {c.clip}, c.tab).fields()[0];
        ASSERT_TRUE(field && field->isVisible()) << c.tab;
        // The whole inspector is grabbed, not the field, because one of the sampled points lies
        // outside the field; the field's origin is therefore mapped into the inspector's
        // coordinates.
        const QImage shot = grab(*inspector_);
        const QPoint origin = field->mapTo(inspector_, QPoint(0, 0));
        const int middle = origin.y() + field->height() / 2;
        // Two samples at mid height, clear of the corners: 4 to the right of the field's left
        // edge, in the inset before the text, and 3 to the left of it, on the panel.
        const QColor inset = testing::colourAt(shot, {origin.x() + 4, middle});
        const QColor beside = testing::colourAt(shot, {origin.x() - 3, middle});
        const QColor corner = testing::colourAt(shot, origin);
        // Lightness runs from 0 to 255, so a margin of 5 asks for a visible step between backdrop
        // and panel. A backdrop with square corners would pass this check; the next one catches
        // it, since the field's outermost corner must still show the panel's colour.
        EXPECT_GT(inset.lightness(), beside.lightness() + 5) << c.tab;
        EXPECT_LE(testing::colourDistance(corner, beside), 4) << c.tab;
    }
    qInstallMessageHandler(previous);
    refusedPaints = nullptr;
    // The streamed message is evaluated only when the check fails, and then the list has at least
    // one item, so front() is never called on an empty one.
    EXPECT_TRUE(refused.empty()) << refused.front();
}

// Outline colour and size as live edits: a colour picked on a title without an outline must also
// give it a width, and a size drag over two titles must change both under a single entry.
TEST_F(ClipEditorsTest, TextTabOutlineColourGivesAWidthAndTwoTitlesShareOneSizeDrag) {
    const Clip a = titleClip("A");
    const Clip b = titleClip("B", 3);
    ProjectEditor& editor = openTracks({{TrackKind::text, {a, b}}});
    TextClipEditor& one = inspect<TextClipEditor>(editor, {a.id}, "text");
    // Picking an outline colour in the well's colour panel, on text without outline.
    const std::size_t before = editor.getHistory().applied.size();
    testing::click(one.outlineWell(), QRectF(one.outlineWell()->rect()).center());
    settle();
    QColorDialog* panel = one.outlineWell()->panel();
    // Fatal on purpose: the panel is used right below, and it exists once the click on the well
    // has opened it.
    ASSERT_TRUE(panel);
    {
        // Changing the dialog's current colour emits the same signal as picking in it, so the edit
        // arrives while the panel is still open. Red 255 becomes 1 in the model's RGBA.
        panel->setCurrentColor(QColor(255, 0, 0));
        settle();
        const TextStyle style = clipOf(editor, a.id).layer.content.get<LayerContent::Text>()->style;
        EXPECT_EQ(style.strokeColor, (RGBA{1, 0, 0, 1}));
        EXPECT_DOUBLE_EQ(style.strokeWidth, 0.06);
        EXPECT_EQ(editor.getHistory().applied.back(), "Outline");
        EXPECT_EQ(one.outlineWidthRow()->valueLabel()->text().toStdString(), "6");
        editor.endGesture();
        panel->close();
        settle();
    }
    // One entry for the whole visit: opening the panel and closing it add none of their own.
    EXPECT_EQ(editor.getHistory().applied.size(), before + 1);

    // Two titles: no text field, and one "Size" gesture over both.
    TextClipEditor& both = inspect<TextClipEditor>(editor, {a.id, b.id}, "text");
    EXPECT_FALSE(both.textField()->isVisible());
    const std::size_t entries = editor.getHistory().applied.size();
    // Two values in one gesture: the second overwrites the first within the same entry, so both
    // titles end at 180.
    both.sizeRow()->setUserValue(150);
    both.sizeRow()->setUserValue(180);
    settle();
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
    EXPECT_EQ(editor.getHistory().applied.back(), "Size");
    for (const Uuid& id : {a.id, b.id})
        EXPECT_EQ(clipOf(editor, id).layer.content.get<LayerContent::Text>()->style.size, 180);
    editor.endGesture();
}

// --- Block ------------------------------------------------------------------------------------

TEST_F(ClipEditorsTest, BlockTabFieldsLooksColourAndPicture) {
    const Clip strap = blockClip(BlockKind::underline);
    const Clip note = blockClip(BlockKind::notification, 5);
    const Clip other = blockClip(BlockKind::softPill, 10);
    ProjectEditor& editor = openTracks({{TrackKind::overlay, {strap, note, other}}});

    // What the tab shows for a kind: its field labels in order, the number of look chips, and
    // whether it takes a picture. The two rows are opposites: the strap has looks and no picture,
    // the notification a picture and no looks.
    struct Layout {
        Uuid clip;
        std::vector<std::string> labels;
        std::size_t looks;
        bool picture;
    };
    const Layout layouts[] = {
        {strap.id, {"Name", "Role"}, 10, false},
        {note.id, {"App", "Title", "Text", "Time"}, 0, true},
    };
    for (const Layout& l : layouts) {
        BlockClipEditor& shown = inspect<BlockClipEditor>(editor, {l.clip}, "block");
        std::vector<std::string> labels;
        for (QLabel* label : shown.fieldLabels()) labels.push_back(label->text().toStdString());
        EXPECT_EQ(labels, l.labels);
        EXPECT_EQ(shown.lookChips().size(), l.looks);
        // A kind without looks has no section at all: the pointer is null, not a hidden widget.
        // The picture button below follows the same rule.
        EXPECT_EQ(shown.lookSection() != nullptr, l.looks > 0);
        EXPECT_EQ(shown.pictureButton() != nullptr, l.picture);
        if (l.looks) EXPECT_TRUE(shown.lookChips()[0]->isSelected());
        // Untyped fields show the kind's own words.
        const Clip shownClip = clipOf(editor, l.clip);
        const BlockContent& block = *shownClip.layer.content.get<LayerContent::Block>();
        // The blocks were built without texts, so getText returns the kind's own wording for the
        // first field, and the editor has to show that same wording.
        EXPECT_EQ(shown.fields()[0]->toPlainText().toStdString(), block.getText(getFields(block.kind)[0]));
    }
    BlockClipEditor& noteEditor = inspect<BlockClipEditor>(editor, {note.id}, "block");
    EXPECT_EQ(noteEditor.fields()[2]->shownLines(), 2);
    EXPECT_EQ(noteEditor.pictureButton()->text().toStdString(), "Add a picture");
    EXPECT_FALSE(noteEditor.removeButton()->isVisible());

    // A movie is no picture: the toast, nothing changed.
    const Project before = editor.getProject();
    noteEditor.usePictureFile(testing::MediaFixtures::get("portrait-1080.mp4"));
    // The file is handled asynchronously, so events run until the toast appears. The check is
    // fatal because the toast is dereferenced two lines down.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "This picture can't be opened");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_EQ(editor.getProject().timeline, before.timeline);

    // A PNG: set on the block, the button reads "Change the picture" beside "Remove".
    const std::filesystem::path png = scratch / "face.png";
    QImage face(32, 32, QImage::Format_ARGB32);
    face.fill(Qt::red);
    ASSERT_TRUE(face.save(QString::fromStdString(png.string())));
    noteEditor.usePictureFile(png);
    // Waits on the model, not the button: the picture has arrived once the block carries an image
    // id. The settle after it lets the editor catch up before its labels are read.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        return clipOf(editor, note.id).layer.content.get<LayerContent::Block>()->imageID.has_value();
    }));
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Block picture");
    EXPECT_EQ(noteEditor.pictureButton()->text().toStdString(), "Change the picture");
    EXPECT_TRUE(noteEditor.removeButton()->isVisible());
    testing::click(noteEditor.removeButton(), QRectF(noteEditor.removeButton()->rect()).center());
    settle();
    EXPECT_FALSE(clipOf(editor, note.id).layer.content.get<LayerContent::Block>()->imageID);

    // Typing stores the text under the field's key, one live entry.
    BlockClipEditor& strapEditor = inspect<BlockClipEditor>(editor, {strap.id}, "block");
    strapEditor.fields()[0]->setFocus();
    // The field already holds the kind's default wording, so it is selected first; otherwise "Ada"
    // would be inserted into that text instead of replacing it.
    strapEditor.fields()[0]->selectAll();
    strapEditor.fields()[0]->insertPlainText("Ada");
    strapEditor.fields()[0]->insertPlainText(" L");
    settle();
    EXPECT_EQ(clipOf(editor, strap.id).layer.content.get<LayerContent::Block>()->texts.at("name"), "Ada L");
    EXPECT_EQ(editor.getHistory().applied.back(), "Block text");
    editor.endGesture();

    // The own-colour cycle: a colour turns "Its own colour" on; it takes the accent away.
    EXPECT_FALSE(strapEditor.ownColourButton()->isVisible());
    // Sets the accent on the selected blocks directly, without the colour panel. The strap is
    // still the selection from the inspect call above, so it alone changes.
    ProjectEditorBlocks::updateSelectedBlocks(editor, "Block colour", true,
                                              [](BlockContent& b) { b.accent = RGBA{0, 1, 0, 1}; });
    editor.endGesture();
    settle();
    EXPECT_TRUE(strapEditor.ownColourButton()->isVisible());
    EXPECT_EQ(strapEditor.colourWell()->color(), (RGBA{0, 1, 0, 1}));
    testing::click(strapEditor.ownColourButton(), QRectF(strapEditor.ownColourButton()->rect()).center());
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Block colour");
    EXPECT_FALSE(clipOf(editor, strap.id).layer.content.get<LayerContent::Block>()->accent);
    // With the accent gone, the well shows the default of the block's kind, so it is never left
    // without a colour.
    EXPECT_EQ(strapEditor.colourWell()->color(), getDefaultAccent(BlockKind::underline));
    EXPECT_FALSE(strapEditor.ownColourButton()->isVisible());

    // A look chip changes the kind within the family.
    testing::click(strapEditor.lookChips()[3], QRectF(strapEditor.lookChips()[3]->rect()).center());
    // The kind becomes colorBlock because that is the fourth look of this family; a change in the
    // order of the chips has to be matched here.
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Block look");
    EXPECT_EQ(clipOf(editor, strap.id).layer.content.get<LayerContent::Block>()->kind, BlockKind::colorBlock);

    // Two blocks: no field rows.
    BlockClipEditor& two = inspect<BlockClipEditor>(editor, {strap.id, other.id}, "block");
    // The rows belong to a single block's text. With two blocks selected they still exist, which
    // is why they can be indexed, but they are hidden.
    EXPECT_FALSE(two.fields()[0]->isVisible());
}

// --- Caption ----------------------------------------------------------------------------------

TEST_F(ClipEditorsTest, CaptionTabReachesOneCaptionTheTrackOrTheSelection) {
    // Two captions back to back on one track, and a third on a track of its own. The third tells
    // an edit that reaches the track from one that reaches all captions in the project.
    const Clip first = wordsCaption(0, {"one", "two", "three"});
    const Clip second = wordsCaption(2, {"four", "five"});
    const Clip elsewhere = wordsCaption(0, {"other"});
    Clip title = titleClip("Title");
    // Starts with its centre at y 50, far from the middle of the canvas, so the position check
    // below can pass only if the title really moved.
    title.layer.frame = {{0, 0}, {400, 100}};
    ProjectEditor& editor = openTracks({{TrackKind::caption, {first, second}},
                                        {TrackKind::caption, {elsewhere}},
                                        {TrackKind::text, {title}}});
    const std::vector<InspectorTab> tabs = InspectorEditors::listShownTabs(first);
    ASSERT_FALSE(tabs.empty());
    EXPECT_EQ(tabs.front().title, "Style");

    // One caption, "Apply to all captions" on by default: the look reaches its track only.
    CaptionClipEditor& one = inspect<CaptionClipEditor>(editor, {first.id}, "caption");
    EXPECT_TRUE(one.applyToAll());
    EXPECT_TRUE(one.applyToAllSwitch()->isVisible());
    EXPECT_FALSE(one.reachLabel()->isVisible());
    EXPECT_EQ(one.wordsTitle()->titleLabel()->text().toStdString(), "Words (3)");
    EXPECT_EQ(one.editTargets(), (std::set<Uuid>{first.id, second.id}));
    one.chooseLook(CaptionPreset::neon);
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Caption look");
    EXPECT_EQ(captionIn(clipOf(editor, second.id)).preset, CaptionPreset::neon);
    EXPECT_EQ(captionIn(clipOf(editor, elsewhere.id)).preset, CaptionPreset::karaoke);
    // Puts both captions of the track back to karaoke, which the check on the second one relies on
    // after the next look is chosen.
    editor.undo();
    settle();

    // The option off: the caption alone; and it is remembered.
    one.setApplyToAll(false);
    EXPECT_EQ(app->getDefaults().boolean(CaptionClipEditor::applyToAllKey), false);
    EXPECT_EQ(one.editTargets(), std::set<Uuid>{first.id});
    // Turned back on before several clips are selected, so the next part shows that a selection of
    // several overrides the option: the second caption shares the first one's track, yet keeps its
    // look.
    one.setApplyToAll(true);

    // Three selected, the title among them: the row names them, no words, the look reaches the
    // captions only, and the position moves the title too.
    // (Clips of several kinds show no inspector: the editor is made for the caption here.)
    editor.setSelectedClips({first.id, elsewhere.id, title.id});
    CaptionClipEditor& three = show(make<CaptionClipEditor>(editor, first), QSize(320, 1200));
    EXPECT_TRUE(three.reachLabel()->isVisible());
    EXPECT_EQ(three.reachLabel()->text().toStdString(), "What you change here goes to the 3 captions selected.");
    EXPECT_FALSE(three.applyToAllSwitch()->isVisible());
    EXPECT_FALSE(three.wordsSection()->isVisible());
    three.chooseLook(CaptionPreset::box);
    settle();
    EXPECT_EQ(captionIn(clipOf(editor, elsewhere.id)).preset, CaptionPreset::box);
    EXPECT_EQ(captionIn(clipOf(editor, second.id)).preset, CaptionPreset::karaoke);
    EXPECT_EQ(clipOf(editor, title.id).layer.content, title.layer.content);
    // The value is a fraction of the canvas height for the clip's centre: 0.5 * 1920 = 960. The
    // title, 100 high, therefore ends with its top at 910.
    three.positionRow()->setUserValue(0.5);
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Position");
    for (const Uuid& id : {first.id, elsewhere.id, title.id}) {
        const Rect frame = clipOf(editor, id).layer.frame;
        EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height / 2, 960) << id.toString();
    }
    // This editor was made outside the inspector, so the test hands it the changed clip itself
    // before reading the label.
    three.refresh(clipOf(editor, first.id));
    EXPECT_EQ(three.positionRow()->valueLabel()->text().toStdString(), "50 %");
    editor.endGesture();

    // One drag of a colour well: one "Captions" entry.
    const std::size_t entries = editor.getHistory().applied.size();
    CaptionClipEditor& again = inspect<CaptionClipEditor>(editor, {first.id}, "caption");
    // The size row takes two values in one gesture, which must make one entry; the stored 90.4 is
    // shown as 90.
    again.sizeRow()->setUserValue(40);
    again.sizeRow()->setUserValue(90.4);
    settle();
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
    EXPECT_EQ(editor.getHistory().applied.back(), "Captions");
    EXPECT_EQ(again.sizeRow()->valueLabel()->text().toStdString(), "90");
    editor.endGesture();
}

// Words per caption has two meanings: it changes one caption's own limit, or regroups the whole
// track into new captions. The parts below go through the option and selections that decide
// between them, undoing each edit so the next starts from the same two captions.
TEST_F(ClipEditorsTest, CaptionTabWordsPerCaptionColoursAndKeyWords) {
    const Clip wide = wordsCaption(0, {"a", "b", "c"}, 20);
    const Clip next = wordsCaption(2, {"d", "e"});
    ProjectEditor& editor = openTracks({{TrackKind::caption, {wide, next}}});
    CaptionClipEditor& shown = inspect<CaptionClipEditor>(editor, {wide.id}, "caption");
    // The stepper stops at 12 while the caption stores 20. The label reports the stored number, so
    // the clip's real limit stays visible.
    EXPECT_EQ(shown.wordsStepper()->value(), 12);
    EXPECT_EQ(shown.wordsStepper()->label().toStdString(), "At most 20 words per caption");

    // The option off, one caption of two: only its own words per line ("Captions").
    shown.setApplyToAll(false);
    shown.wordsStepper()->step(-1);
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Captions");
    // The step counts from the 12 on show, not from the stored 20, hence 11 and not 19.
    EXPECT_EQ(captionIn(clipOf(editor, wide.id)).wordsPerLine, 11);
    EXPECT_EQ(captionIn(clipOf(editor, next.id)).wordsPerLine, 5);
    editor.undo();
    settle();

    // The option on: the track regrouped, the first new caption selected.
    shown.setApplyToAll(true);
    shown.applyWordsPerCaption(2);
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Words per caption");
    const std::vector<Clip> regrouped = editor.listCaptionClips();
    // The track holds five words, three and two; with at most two to a caption that takes three
    // captions.
    EXPECT_EQ(regrouped.size(), 3u);
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{regrouped.front().id});
    // Brings back the two original captions with their ids, which the next selection names.
    editor.undo();
    settle();

    // The option off with exactly the track's captions selected: regrouped too.
    CaptionClipEditor& both = inspect<CaptionClipEditor>(editor, {wide.id, next.id}, "caption");
    both.setApplyToAll(false);
    both.applyWordsPerCaption(1);
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Words per caption");
    editor.undo();
    settle();

    // "Each subtitle shown whole" and its help.
    editor.editProject("Whole", [&](Project& p) {
        // Index 1 is the caption track, since openTracks appends behind the main one; clip 0 on it
        // is the wide caption.
        p.timeline.tracks.mutableAt(1).clips.mutableAt(0).layer.content.getMutable<LayerContent::Caption>()->showsWhole = true;
    });
    CaptionClipEditor& whole = inspect<CaptionClipEditor>(editor, {wide.id}, "caption");
    EXPECT_EQ(whole.wordsStepper()->label().toStdString(), "Each subtitle shown whole");
    EXPECT_EQ(whole.wordsStepper()->toolTip().toStdString(), "Step down to show a few words at a time instead");

    // The plate shows for the pill look with a plate colour only; "Said" names its first well.
    struct Look {
        CaptionPreset preset;
        std::optional<RGBA> highlight;
        bool plate;
        const char* active;
    };
    const Look looks[] = {
        {CaptionPreset::pill, RGBA{0, 0, 0, 1}, true, "Said"},
        {CaptionPreset::pill, std::nullopt, false, "Said"},
        {CaptionPreset::box, RGBA{0, 0, 0, 1}, false, "Active word"},
    };
    for (const Look& l : looks) {
        editor.editProject("Look", [&](Project& p) {
            CaptionContent* c = p.timeline.tracks.mutableAt(1).clips.mutableAt(0).layer.content.getMutable<LayerContent::Caption>();
            c->preset = l.preset;
            c->style.highlight = l.highlight;
        });
        // The same editor stays open through the loop and has to follow the project's changes once
        // events have run.
        settle();
        EXPECT_EQ(whole.plateBox()->isVisible(), l.plate);
        EXPECT_EQ(whole.activeLabel()->text().toStdString(), l.active);
    }

    // Key words: the toast counts them.
    EXPECT_EQ(CaptionClipEditor::keyWordsToast(2), "2 key words lit");
    EXPECT_EQ(CaptionClipEditor::keyWordsToast(1), "1 key word lit");
    EXPECT_EQ(CaptionClipEditor::keyWordsToast(0), "No word stands out here");
}

// Follows one caption's words through picking, clearing, starring, fixing, removing and undoing.
// Fields are matched to words by position, so after each change in the number of words the test
// presses Return again to prove that no stale text is written back.
TEST_F(ClipEditorsTest, KeyWordsArePickedClearedAndStarredAndWordFieldsFollowTheirWords) {
    std::vector<Clip> captions;
    const std::vector<std::vector<std::string>> texts{
        {"a", "free"}, {"a", "wonderful"}, {"a", "free"}, {"the", "cat"}, {"the", "dog"}};
    // Starts 2 s apart and lasting 2 s, the five captions lie end to end.
    for (std::size_t i = 0; i < texts.size(); ++i) captions.push_back(wordsCaption(2.0 * double(i), texts[i]));
    // On its own track, since with the option on by default a pick reaches the whole track; here
    // that is just these two ordinary words, and nothing is found.
    const Clip plain = wordsCaption(0, {"the", "cat"});
    ProjectEditor& editor = openTracks({{TrackKind::caption, captions}, {TrackKind::caption, {plain}}});

    CaptionClipEditor& none = inspect<CaptionClipEditor>(editor, {plain.id}, "caption");
    none.pickKeyWords();
    EXPECT_EQ(toastText(), "No word stands out here");
    // Finding nothing must leave no entry. The list can be compared with empty because the project
    // was built without undo.
    EXPECT_TRUE(editor.getHistory().applied.empty());

    CaptionClipEditor& shown = inspect<CaptionClipEditor>(editor, {captions[0].id}, "caption");
    shown.pickKeyWords();
    settle();
    EXPECT_EQ(toastText(), "2 key words lit");
    EXPECT_EQ(editor.getHistory().applied.back(), "Key words");
    shown.clearKeyWordMarks();
    settle();
    // The mark is optional: clearing has to leave it unset, which is not the same as a stored
    // false. Unstarring a word below is held to the same rule.
    for (const Clip& clip : editor.listCaptionClips())
        for (const CaptionWord& word : captionIn(clip).words) EXPECT_EQ(word.key, std::nullopt);

    // The star: filled in the spoken-word colour for a key word; clicking unsets it.
    CaptionWordsEditor* words = shown.wordsEditor();
    ASSERT_EQ(words->stars().size(), 2u);
    testing::click(words->stars()[1], QRectF(words->stars()[1]->rect()).center());
    settle();
    EXPECT_EQ(editor.getHistory().applied.back(), "Key word");
    EXPECT_EQ(words->stars()[1]->symbol(), "star.fill");
    EXPECT_EQ(words->stars()[1]->toolTip().toStdString(), CaptionWordsEditor::keyHelp);
    testing::click(words->stars()[1], QRectF(words->stars()[1]->rect()).center());
    settle();
    EXPECT_EQ(captionIn(clipOf(editor, captions[0].id)).words[1].key, std::nullopt);
    EXPECT_EQ(words->stars()[1]->symbol(), "star");

    // A word fixed with blanks around it; Return without a change makes no entry.
    WordField* second = words->fields()[1];
    second->setText("  freedom\t");
    // Submitting stands for Return. The blanks and the tab around the word are trimmed before it
    // is stored.
    second->submit();
    settle();
    EXPECT_EQ(captionIn(clipOf(editor, captions[0].id)).words[1].text, "freedom");
    EXPECT_EQ(editor.getHistory().applied.back(), "Fix a word");
    const std::size_t entries = editor.getHistory().applied.size();
    words->fields()[1]->submit();
    EXPECT_EQ(editor.getHistory().applied.size(), entries);

    // The first word removed: the field at position 0 now holds "freedom", and Return there
    // commits nothing onto it (it used to keep "a" and write it over "freedom").
    words->fields()[0]->setText("");
    // Submitting an empty field removes its word, so the remaining word moves from position 1 to
    // position 0.
    words->fields()[0]->submit();
    settle();
    ASSERT_EQ(words->fields().size(), 1u);
    EXPECT_EQ(words->fields()[0]->text().toStdString(), "freedom");
    words->fields()[0]->submit();
    EXPECT_EQ(captionIn(clipOf(editor, captions[0].id)).words[0].text, "freedom");
    // And after an undo the fields show the words back in their places.
    editor.undo();
    settle();
    ASSERT_EQ(words->fields().size(), 2u);
    EXPECT_EQ(words->fields()[0]->text().toStdString(), "a");
    EXPECT_EQ(words->fields()[1]->text().toStdString(), "freedom");
    // Return in the field that has come back must write to its own position, so both words are
    // read again: "freedom" second and "a" still first.
    words->fields()[1]->submit();
    EXPECT_EQ(captionIn(clipOf(editor, captions[0].id)).words[1].text, "freedom");
    EXPECT_EQ(captionIn(clipOf(editor, captions[0].id)).words[0].text, "a");
}

}  // namespace
}  // namespace pelmora

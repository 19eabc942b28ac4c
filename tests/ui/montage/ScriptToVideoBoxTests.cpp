// The text panel's script-to-video box on a real editor: where it stands in the panel, when
// "Make the video" is enabled, its music picker, a build without and with a song made by the
// ffmpeg tool (the toast, the playhead, one undo step), and the builder's error as a toast.

#include <gtest/gtest.h>

#include <regex>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "autoedit/MusicEditMedia.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/SpeechFixtures.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/ScriptToVideoBox.h"
#include "ui/montage/TextClipsPanel.h"

namespace pelmora {
namespace {

using testing::MusicEditMedia;

// Drives the box in a real window the way a user would: boxInWindow() opens the text panel and
// finds the box, build() types and clicks, and each test then reads the editor, its history, the
// toast or the library. A project must be open first, because boxInWindow() switches the panel of
// the editor it is given.
class ScriptToVideoBoxTest : public testing::MontageUiTest {
protected:
    // Walks from the workspace's panel slot through the host to the text panel. The settle() comes
    // before the casts, so that the panel switch has taken effect by then; each expectation names
    // the link of the chain that is missing.
    ScriptToVideoBox& boxInWindow(ProjectEditor& editor) {
        mainWindow();
        editor.setMontagePanel(MontagePanel::text);
        settle();
        auto* host = qobject_cast<MontagePanelHost*>(workspace().panelSlot()->content());
        EXPECT_TRUE(host);
        auto* panel = host ? qobject_cast<TextClipsPanel*>(host->panel()) : nullptr;
        EXPECT_TRUE(panel);
        EXPECT_TRUE(panel && panel->scriptBox());
        return *panel->scriptBox();
    }
    // Types the script, makes the video and waits for the build to end.
    void build(ScriptToVideoBox& box, const std::string& script) {
        box.scriptEditor()->setPlainText(QString::fromStdString(script));
        settle();
        // A failed ASSERT leaves only this helper and the calling test goes on, so the tests check
        // that there is a toast before they read it.
        ASSERT_TRUE(box.makeButton()->isEnabled());
        testing::click(box.makeButton(), QRectF(box.makeButton()->rect()).center());
        settle();
        // The click starts a build that ends later in the event loop. A build already over passes
        // at once, and the last settle() delivers what its end has queued.
        ASSERT_TRUE(testing::runEventsUntil([&] { return !box.isBusy(); }));
        settle();
    }
    static constexpr const char* script =
        "You edit for hours? Stop.\nThree steps, one minute.\nWrite it, pick a style, done.";
};

// The length is counted in characters after trimming both ends: "   abcde   " is 11 characters
// long but counts as 5. The last row holds 7 two-byte characters, so a count of its 14 bytes would
// wrongly enable the button.
TEST(ScriptToVideoTexts, TheButtonNeedsEightCharactersAndTheToastRounds) {
    struct Row {
        const char* script;
        bool enabled;
    };
    for (const Row& row : {Row{"1234567", false}, Row{"12345678", true}, Row{"   abcde   ", false},
                           Row{"abcde fghij", true}, Row{"        ", false}, Row{"\n\t 1234567 \n\n", false},
                           Row{"\n\t 12345678 \n", true}, Row{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false}})
        EXPECT_EQ(ScriptToVideoBox::isLongEnough(row.script), row.enabled) << row.script;
    // Seconds go to the nearest whole number with halves upwards, so 30.5 gives 31, where rounding
    // to even would give 30. The icon part is dropped at 0 icons, and "cards" stays plural at 1.
    EXPECT_EQ(ScriptToVideoBox::toastText({12, 30.6, 3, std::nullopt}), "12 cards, 31 s, 3 3D icons");
    EXPECT_EQ(ScriptToVideoBox::toastText({5, 30.5, 0, 120.0}), "5 cards, 31 s");
    EXPECT_EQ(ScriptToVideoBox::toastText({1, 4.4, 1, std::nullopt}), "1 cards, 4 s, 1 3D icons");
}

TEST_F(ScriptToVideoBoxTest, TheBoxStandsInTheTextPanelAndListsSongs) {
    // Imported before the panel is opened, so the picker has to list songs that were already
    // there. The build test covers the other order, a song imported while the box is on screen.
    const std::vector<Asset> imported = app->getLibrary().importFiles(
        {MusicEditMedia::get("steady-song.m4a"), MusicEditMedia::get("clip-3.mp4"),
         testing::SpeechFixtures::get("silence.mp4"), MusicEditMedia::get("still.png")},
        AssetOrigin::imported());
    ASSERT_EQ(imported.size(), 4u);
    ProjectEditor& editor = openMontage();
    ScriptToVideoBox& box = boxInWindow(editor);
    EXPECT_TRUE(box.isVisible());
    // Between "Add text" and the styles.
    auto* panel = qobject_cast<TextClipsPanel*>(box.parentWidget());
    ASSERT_TRUE(panel);
    // y() is relative to the parent, which is the panel here, so the positions of the button and
    // the tile are mapped into the panel before they are compared.
    EXPECT_GT(box.y(), panel->addTextButton()->mapTo(panel, QPoint(0, 0)).y());
    EXPECT_LT(box.y(), panel->tiles().front()->mapTo(panel, QPoint(0, 0)).y());

    EXPECT_FALSE(box.makeButton()->isEnabled());
    EXPECT_EQ(box.makeButton()->toolTip().toStdString(), ScriptToVideoBox::makeHelp);
    // "No music", then the sound and the video with sound, in library order.
    QStringList items;
    for (int i = 0; i < box.musicPicker()->count(); ++i) items << box.musicPicker()->itemText(i);
    QStringList expected{"No music"};
    for (const Asset& asset : app->getLibrary().assets())
        if (asset.kind == AssetKind::audio || (asset.kind == AssetKind::video && asset.hasAudio))
            expected << QString::fromStdString(asset.name);
    EXPECT_EQ(items, expected);
    // The expected list comes from the library by the same rule, so both could be short together.
    // The fixed count demands that exactly two of the four imports are offered after "No music".
    EXPECT_EQ(items.size(), 3);
    EXPECT_EQ(box.stylePicker()->count(), 4);
    EXPECT_EQ(box.stylePicker()->item(0).title, "Hype");
    EXPECT_EQ(box.stylePicker()->item(3).title, "Comic");
    box.scriptEditor()->setPlainText(" ");
    settle();
    EXPECT_FALSE(box.makeButton()->isEnabled());
    box.scriptEditor()->setPlainText("Two words");
    settle();
    EXPECT_TRUE(box.makeButton()->isEnabled());
    box.scriptEditor()->clear();
    settle();
    testing::saveShot(grab(mainWindow()), "script-to-video-box");
}

TEST_F(ScriptToVideoBoxTest, AVideoIsBuiltWithAndWithoutASong) {
    ProjectEditor& editor = openMontage();
    const Project before = editor.getProject();
    ScriptToVideoBox& box = boxInWindow(editor);
    // Moved off the start, so that the playhead check after the build proves a jump back to 0.
    editor.setPlayhead(2.5);
    box.brandField()->setText("Pelmora");
    build(box, script);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    // regex_match has to cover the whole message. The icon part is optional because the toast
    // leaves it out when the build placed none.
    EXPECT_TRUE(std::regex_match(app->getToast()->message, std::regex("\\d+ cards, \\d+ s(, \\d+ 3D icons)?")))
        << app->getToast()->message;
    EXPECT_DOUBLE_EQ(editor.getPlayhead(), 0);
    const std::vector<std::string> applied = editor.getHistory().applied;
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back(), "Script to video");
    for (const Track& track : editor.getProject().timeline.tracks) EXPECT_NE(track.kind, TrackKind::audio);
    while (editor.canUndo()) editor.undo();
    // With every step undone the project must equal the copy taken before the build, so a build
    // may change nothing that the history doesn't know.
    EXPECT_EQ(editor.getProject(), before);

    // With a song: it plays under the cards.
    const std::vector<Asset> songs =
        app->getLibrary().importFiles({MusicEditMedia::get("drop-song.m4a")}, AssetOrigin::imported());
    ASSERT_EQ(songs.size(), 1u);
    settle();
    // findText() gives -1 for an unknown name and index 0 is "No music", so only an index above 0
    // is a song.
    const int index = box.musicPicker()->findText(QString::fromStdString(songs[0].name));
    ASSERT_GT(index, 0);
    box.musicPicker()->setCurrentIndex(index);
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the test
    // emits it itself to make the box take the song.
    box.musicPicker()->activated(index);
    EXPECT_EQ(box.songID(), std::optional(songs[0].id));
    // Clears the toast of the first build, which would otherwise satisfy the checks after the
    // second one.
    app->setToast(std::nullopt);
    build(box, script);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    bool hasSong = false;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            hasSong = hasSong || clip.layer.content.getAssetID() == std::optional(songs[0].id);
    EXPECT_TRUE(hasSong);
}

// The punctuation passes the length rule, as build() asserts by finding the button enabled, so the
// refusal comes from the builder. A failed build must leave the project as it was and the button
// ready for another try.
TEST_F(ScriptToVideoBoxTest, TheBuildersErrorIsAnErrorToast) {
    ProjectEditor& editor = openMontage();
    const Project before = editor.getProject();
    ScriptToVideoBox& box = boxInWindow(editor);
    // Eight characters, no word.
    build(box, "... ,,, !!! ???");
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_EQ(app->getToast()->message, "Write a few sentences first.");
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(box.makeButton()->isEnabled());
}

}  // namespace
}  // namespace pelmora

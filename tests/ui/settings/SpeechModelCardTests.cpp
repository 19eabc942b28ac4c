// The AI pane's speech model card on a cache our client filled from a loopback hub: what each
// model takes, the choice reaching the recogniser, removal after the question, and the user's
// own folder looked in before the cache.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "appmodel/SpeechModelChoice.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/speech/WhisperRecognizer.h"
#include "state/AppSettings.h"
#include "ui/settings/ModelCardFixture.h"
#include "ui/settings/SpeechModelCard.h"

namespace pelmora {
namespace {

// Installs a small checkpoint as the Fast model, opens the AI pane and works its speech card like
// a user. Each test checks both ends: what the card's labels and buttons show, and what the
// settings, speechModelRepo() and the hub's lookups in the cache report. The desktop of the test
// kit is given its answers before the click that asks for them. settle() runs after each action,
// before the results are read.
class SpeechModelCardTest : public testing::ModelCardTest {
protected:
    // The checkpoint is fetched before any test makes the card, so the card finds Fast installed
    // from the start.
    void SetUp() override {
        ModelCardTest::SetUp();
        // A small stand-in checkpoint under the Fast model's name.
        installStandIn("openai/whisper-tiny", speechModelFiles(), 3'000'000, 5);
    }
    // Each call opens another settings window, so the tests call this once and keep the reference.
    SpeechModelCard& card() { return *aiPane().speechModelCard(); }
};

TEST_F(SpeechModelCardTest, ShowsWhatIsInstalledAndTheChoiceReachesTheRecogniser) {
    SpeechModelCard& shown = card();
    EXPECT_TRUE(visibleIn(&shown, shown));
    // Asserted, since the rows below are read by index.
    ASSERT_EQ(shown.modelPicker()->count(), 3);
    EXPECT_EQ(shown.modelPicker()->itemText(0), "Fast · whisper-tiny");
    EXPECT_EQ(shown.modelPicker()->itemText(1), "Balanced · whisper-base");
    EXPECT_EQ(shown.modelPicker()->itemText(2), "Best · whisper-small");
    // Balanced is the default.
    EXPECT_EQ(shown.modelPicker()->currentIndex(), 1);
    EXPECT_EQ(speechModelRepo(), "openai/whisper-base");

    const std::int64_t bytes = ml::installedModelBytes("openai/whisper-tiny");
    // The weights alone are 3,000,000 bytes and each other file adds the 2 bytes of "{}", so the
    // total lies just above and still shows as 3 MB.
    EXPECT_GT(bytes, 3'000'000);
    EXPECT_EQ(shown.stateLabel(0)->text(), "Installed · 3 MB");
    // The hub here serves nothing for this model, so the size cannot have been asked from it.
    EXPECT_EQ(shown.stateLabel(1)->text(), "Not installed · 295 MB to download on first use");
    EXPECT_EQ(shown.stateLabel(2)->text(), "Not installed · 971 MB to download on first use");
    EXPECT_TRUE(shown.removeButton(0)->isEnabled());
    EXPECT_FALSE(shown.removeButton(1)->isEnabled());

    // One step up chooses Fast: stored, and the recogniser hears with it.
    shown.modelPicker()->setFocus();
    // From Balanced at index 1 up to Fast at index 0.
    QTest::keyClick(shown.modelPicker(), Qt::Key_Up);
    settle();
    EXPECT_EQ(settings().speechModel(), "openai/whisper-tiny");
    // Read from the stored defaults as well, so the choice is not held only by the settings
    // object.
    EXPECT_EQ(settings().defaults().text("speechModel"), "openai/whisper-tiny");
    EXPECT_EQ(speechModelRepo(), "openai/whisper-tiny");
    // A change made elsewhere shows in the picker.
    settings().setSpeechModel("openai/whisper-small");
    settle();
    // Best is not installed, yet it can be chosen; its files are wanted only at first use.
    EXPECT_EQ(shown.modelPicker()->currentIndex(), 2);
    EXPECT_EQ(speechModelRepo(), "openai/whisper-small");
}

TEST_F(SpeechModelCardTest, RemovesAModelOnlyAfterTheQuestion) {
    SpeechModelCard& shown = card();
    // The answers are used in order: the first click is refused, the second accepted.
    desktop.questionAnswers = {false, true};
    shown.removeButton(0)->click();
    settle();
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].text,
              "Remove the Fast speech model (3 MB) from this computer? It downloads again the "
              "next time it is needed.");
    EXPECT_EQ(desktop.questions[0].acceptLabel, "Remove");
    // The refusal must leave the files complete in the cache.
    EXPECT_TRUE(ml::localModelFiles("openai/whisper-tiny", speechModelFiles()));

    shown.removeButton(0)->click();
    settle();
    EXPECT_EQ(ml::localModelFiles("openai/whisper-tiny", speechModelFiles()), std::nullopt);
    EXPECT_EQ(ml::installedModelBytes("openai/whisper-tiny"), 0);
    // The size is now that of the real model, 155 MB, not the 3 MB just removed.
    EXPECT_EQ(shown.stateLabel(0)->text(), "Not installed · 155 MB to download on first use");
    EXPECT_FALSE(shown.removeButton(0)->isEnabled());
}

TEST_F(SpeechModelCardTest, OwnFolderIsLookedInBeforeTheCache) {
    SpeechModelCard& shown = card();
    EXPECT_EQ(shown.folderLabel()->text(), "None");
    EXPECT_FALSE(visibleIn(shown.clearFolderButton(), shown));

    testing::ScratchFolder mine;
    // The user's folder holds one subfolder per model, named by the part of the repo after the
    // slash: "openai/whisper-base" is looked for in "whisper-base". Files of just "{}" are enough,
    // as the lookup does not read them as a model.
    for (const std::string& file : speechModelFiles()) mine.write("whisper-base/" + file, "{}");
    // The answer is the parent folder, not the model's own.
    desktop.panelAnswers.push_back({mine.path()});
    shown.chooseFolderButton()->click();
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].directories);
    EXPECT_EQ(settings().speechModelFolder(), mine.path().string());
    EXPECT_EQ(shown.folderLabel()->text().toStdString(), mine.path().string());
    EXPECT_EQ(shown.stateLabel(1)->text(), "In your own folder");
    // Balanced was never put in the cache, so this path can come only from the chosen folder.
    EXPECT_EQ(ml::localModelFiles("openai/whisper-base", speechModelFiles()),
              mine / "whisper-base");
    EXPECT_TRUE(visibleIn(shown.clearFolderButton(), shown));

    // With the folder forgotten only the cache is left to look in, and Balanced is not there.
    shown.clearFolderButton()->click();
    settle();
    EXPECT_EQ(settings().speechModelFolder(), "");
    EXPECT_EQ(shown.folderLabel()->text(), "None");
    EXPECT_EQ(ml::localModelFiles("openai/whisper-base", speechModelFiles()), std::nullopt);
    EXPECT_EQ(shown.stateLabel(1)->text(), "Not installed · 295 MB to download on first use");
}

}  // namespace
}  // namespace pelmora

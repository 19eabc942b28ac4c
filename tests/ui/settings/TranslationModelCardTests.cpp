// The AI pane's translation model card on a cache our client filled from a loopback hub: what
// each model takes, the choice reaching the translator, and removal after the question.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "platform/language/NeuralTranslation.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"
#include "state/AppSettings.h"
#include "ui/settings/ModelCardFixture.h"
#include "ui/settings/TranslationModelCard.h"

namespace pelmora {
namespace {

// Installs a small checkpoint as the Fast model and works the translation card on the AI pane, by
// keyboard for the choice and by click for the removal. Results are read both from the card and
// from what lies behind it: the settings, translationModelRepo() and the files in the cache.
// settle() comes between each action and its checks.
class TranslationModelCardTest : public testing::ModelCardTest {
protected:
    // The base set-up goes first; the fetch then has to finish before a test makes the card, which
    // shows the model as installed from the start.
    void SetUp() override {
        ModelCardTest::SetUp();
        // A small stand-in checkpoint under the Fast model's name.
        installStandIn("google-t5/t5-small", ml::t5CheckpointFiles(), 2'000'000, 7);
    }
    // Opens a new settings window on each call, so a test keeps the reference it gets.
    TranslationModelCard& card() { return *aiPane().translationModelCard(); }
};

TEST_F(TranslationModelCardTest, ShowsWhatIsInstalledAndTheChoiceReachesTheTranslator) {
    TranslationModelCard& shown = card();
    EXPECT_TRUE(visibleIn(&shown, shown));
    ASSERT_EQ(shown.modelPicker()->count(), 2);
    EXPECT_EQ(shown.modelPicker()->itemText(0), "Fast · t5-small");
    EXPECT_EQ(shown.modelPicker()->itemText(1), "Best · t5-base");
    // Fast is the default.
    EXPECT_EQ(shown.modelPicker()->currentIndex(), 0);
    EXPECT_EQ(translationModelRepo(), "google-t5/t5-small");
    // 2,000,000 bytes of weights and a few bytes of other files, shown as 2 MB.
    EXPECT_EQ(shown.stateLabel(0)->text(), "Installed · 2 MB");
    EXPECT_EQ(shown.stateLabel(1)->text(), "Not installed · 892 MB to download on first use");
    EXPECT_TRUE(shown.removeButton(0)->isEnabled());
    EXPECT_FALSE(shown.removeButton(1)->isEnabled());

    shown.modelPicker()->setFocus();
    // From Fast at index 0 down to Best at index 1, which may be chosen although it is not
    // installed.
    QTest::keyClick(shown.modelPicker(), Qt::Key_Down);
    settle();
    EXPECT_EQ(settings().translationModel(), "google-t5/t5-base");
    EXPECT_EQ(settings().defaults().text("translationModel"), "google-t5/t5-base");
    EXPECT_EQ(translationModelRepo(), "google-t5/t5-base");
    // Set past the card, so the picker has to follow the settings and not only its own keys.
    settings().setTranslationModel("google-t5/t5-small");
    settle();
    EXPECT_EQ(shown.modelPicker()->currentIndex(), 0);
    EXPECT_EQ(translationModelRepo(), "google-t5/t5-small");
}

TEST_F(TranslationModelCardTest, RemovesAModelOnlyAfterTheQuestion) {
    TranslationModelCard& shown = card();
    // One answer for each click below: first a refusal, then consent.
    desktop.questionAnswers = {false, true};
    shown.removeButton(0)->click();
    settle();
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].text,
              "Remove the Fast translation model (2 MB) from this computer? It downloads again "
              "the next time it is needed.");
    // Still found after the refusal, so the click alone removes nothing.
    EXPECT_TRUE(ml::localModelFiles("google-t5/t5-small", ml::t5CheckpointFiles()));

    shown.removeButton(0)->click();
    settle();
    EXPECT_EQ(ml::localModelFiles("google-t5/t5-small", ml::t5CheckpointFiles()), std::nullopt);
    // The label goes back to the real model's download size, 243 MB, whatever the removed files
    // took.
    EXPECT_EQ(shown.stateLabel(0)->text(), "Not installed · 243 MB to download on first use");
    EXPECT_FALSE(shown.removeButton(0)->isEnabled());
}

}  // namespace
}  // namespace pelmora

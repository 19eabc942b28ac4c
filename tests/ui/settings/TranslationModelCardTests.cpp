// The AI pane's translation model card on a cache our client filled from a loopback hub: what
// each model takes, the choice reaching the translator, and removal after the question.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "platform/ScratchFolder.h"
#include "platform/language/NeuralTranslation.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"
#include "state/AppSettings.h"
#include "support/HubTestServer.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/TranslationModelCard.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

class TranslationModelCardTest : public testing::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // A small stand-in checkpoint under the Fast model's name, fetched by our client.
        for (const std::string& file : ml::t5CheckpointFiles())
            hub_.addFile("google-t5/t5-small", file,
                         {file == "model.safetensors" ? testing::randomBytes(2'000'000, 7) : "{}",
                          file == "model.safetensors"});
        ml::ensureModelFiles("google-t5/t5-small", ml::t5CheckpointFiles());
    }

    TranslationModelCard& card() {
        SettingsView& view = window();
        view.setTab("ai");
        settle();
        return *paneOf<AISettings>(view).translationModelCard();
    }
    AppSettings& settings() { return app->getSettings(); }

    testing::HubTestServer hub_;
    ScratchFolder cache_;
    ScopedEnvironment cacheVariable_{"HF_HUB_CACHE", cache_.path().string()};
    ScopedEnvironment endpoint_{"HF_ENDPOINT", hub_.url()};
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
    EXPECT_EQ(shown.stateLabel(0)->text(), "Installed · 2 MB");
    EXPECT_EQ(shown.stateLabel(1)->text(), "Not installed · 892 MB to download on first use");
    EXPECT_TRUE(shown.removeButton(0)->isEnabled());
    EXPECT_FALSE(shown.removeButton(1)->isEnabled());

    shown.modelPicker()->setFocus();
    QTest::keyClick(shown.modelPicker(), Qt::Key_Down);
    settle();
    EXPECT_EQ(settings().translationModel(), "google-t5/t5-base");
    EXPECT_EQ(settings().defaults().text("translationModel"), "google-t5/t5-base");
    EXPECT_EQ(translationModelRepo(), "google-t5/t5-base");
    settings().setTranslationModel("google-t5/t5-small");
    settle();
    EXPECT_EQ(shown.modelPicker()->currentIndex(), 0);
    EXPECT_EQ(translationModelRepo(), "google-t5/t5-small");
}

TEST_F(TranslationModelCardTest, RemovesAModelOnlyAfterTheQuestion) {
    TranslationModelCard& shown = card();
    desktop.questionAnswers = {false, true};
    shown.removeButton(0)->click();
    settle();
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].text,
              "Remove the Fast translation model (2 MB) from this computer? It downloads again "
              "the next time it is needed.");
    EXPECT_TRUE(ml::localModelFiles("google-t5/t5-small", ml::t5CheckpointFiles()));

    shown.removeButton(0)->click();
    settle();
    EXPECT_EQ(ml::localModelFiles("google-t5/t5-small", ml::t5CheckpointFiles()), std::nullopt);
    EXPECT_EQ(shown.stateLabel(0)->text(), "Not installed · 243 MB to download on first use");
    EXPECT_FALSE(shown.removeButton(0)->isEnabled());
}

}  // namespace
}  // namespace pelmora

// The AI pane's writing model card on a cache our client filled from a loopback hub: what each
// model takes, the choice reaching the writer, and removal after the question.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "cloud/WritingModelChoice.h"
#include "platform/ScratchFolder.h"
#include "platform/ml/chat/ChatModel.h"
#include "platform/ml/hub/ModelHub.h"
#include "state/AppSettings.h"
#include "support/HubTestServer.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/WritingModelCard.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

constexpr const char* kFast = "HuggingFaceTB/SmolLM2-135M-Instruct";

class WritingModelCardTest : public testing::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // A small stand-in checkpoint under the Fast model's name, fetched by our client.
        for (const std::string& file : ml::chatCheckpointFiles())
            hub_.addFile(kFast, file,
                         {file == "model.safetensors" ? testing::randomBytes(3'000'000, 5) : "{}",
                          file == "model.safetensors"});
        ml::ensureModelFiles(kFast, ml::chatCheckpointFiles());
    }

    WritingModelCard& card() {
        SettingsView& view = window();
        view.setTab("ai");
        settle();
        return *paneOf<AISettings>(view).writingModelCard();
    }
    AppSettings& settings() { return app->getSettings(); }

    testing::HubTestServer hub_;
    ScratchFolder cache_;
    ScopedEnvironment cacheVariable_{"HF_HUB_CACHE", cache_.path().string()};
    ScopedEnvironment endpoint_{"HF_ENDPOINT", hub_.url()};
};

TEST_F(WritingModelCardTest, ShowsWhatIsInstalledAndTheChoiceReachesTheWriter) {
    WritingModelCard& shown = card();
    EXPECT_TRUE(visibleIn(&shown, shown));
    ASSERT_EQ(shown.modelPicker()->count(), 3);
    EXPECT_EQ(shown.modelPicker()->itemText(0), "Fast · SmolLM2-135M-Instruct");
    EXPECT_EQ(shown.modelPicker()->accessibleName(), "Writing model");
    // Balanced is the default.
    EXPECT_EQ(shown.modelPicker()->currentIndex(), 1);
    EXPECT_EQ(shown.stateLabel(0)->text(), "Installed · 3 MB");
    EXPECT_EQ(shown.stateLabel(2)->text(), "Not installed · 3430 MB to download on first use");
    EXPECT_TRUE(shown.removeButton(0)->isEnabled());
    EXPECT_FALSE(shown.removeButton(1)->isEnabled());
    EXPECT_EQ(shown.removeButton(0)->accessibleName(), "Remove the Fast writing model");

    shown.modelPicker()->setFocus();
    QTest::keyClick(shown.modelPicker(), Qt::Key_Up);
    settle();
    EXPECT_EQ(settings().writingModel(), kFast);
    EXPECT_EQ(writingModelRepo(), kFast);
    // A model the settings no longer offer shows as the default the writer falls back to.
    settings().setWritingModel("someone/unknown-model");
    settle();
    EXPECT_EQ(shown.modelPicker()->currentIndex(), 1);
}

TEST_F(WritingModelCardTest, RemovesAModelOnlyAfterTheQuestion) {
    WritingModelCard& shown = card();
    desktop.questionAnswers = {false, true};
    shown.removeButton(0)->click();
    settle();
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].text,
              "Remove the Fast writing model (3 MB) from this computer? It downloads again the "
              "next time it is needed.");
    EXPECT_TRUE(ml::localModelFiles(kFast, ml::chatCheckpointFiles()));

    shown.removeButton(0)->click();
    settle();
    EXPECT_EQ(ml::localModelFiles(kFast, ml::chatCheckpointFiles()), std::nullopt);
    EXPECT_EQ(shown.stateLabel(0)->text(), "Not installed · 272 MB to download on first use");
    EXPECT_FALSE(shown.removeButton(0)->isEnabled());
}

}  // namespace
}  // namespace pelmora

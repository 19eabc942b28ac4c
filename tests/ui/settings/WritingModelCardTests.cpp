// The AI pane's writing model card on a cache our client filled from a loopback hub: what each
// model takes, the choice reaching the writer, and removal after the question.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "cloud/WritingModelChoice.h"
#include "platform/ml/chat/ChatModel.h"
#include "platform/ml/hub/ModelHub.h"
#include "state/AppSettings.h"
#include "ui/settings/ModelCardFixture.h"
#include "ui/settings/WritingModelCard.h"

namespace pelmora {
namespace {

constexpr const char* kFast = "HuggingFaceTB/SmolLM2-135M-Instruct";

class WritingModelCardTest : public testing::ModelCardTest {
protected:
    void SetUp() override {
        ModelCardTest::SetUp();
        // A small stand-in checkpoint under the Fast model's name.
        installStandIn(kFast, ml::chatCheckpointFiles(), 3'000'000, 5);
    }
    WritingModelCard& card() { return *aiPane().writingModelCard(); }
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

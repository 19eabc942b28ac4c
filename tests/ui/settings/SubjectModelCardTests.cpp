// The AI pane's subject model card on a cache our client filled from a loopback hub: what the
// detector takes, and its removal only after the question.

#include <gtest/gtest.h>

#include <QLabel>

#include "platform/ScratchFolder.h"
#include "platform/ml/hub/ModelHub.h"
#include "platform/vision/SubjectDetector.h"
#include "support/HubTestServer.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/SubjectModelCard.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

class SubjectModelCardTest : public testing::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // A small stand-in checkpoint under the detector's name, fetched by our client.
        for (const std::string& file : SubjectDetector::modelFiles())
            hub_.addFile(SubjectDetector::kModelRepo, file,
                         {file == "model.safetensors" ? testing::randomBytes(2'000'000, 3) : "{}",
                          file == "model.safetensors"});
    }

    SubjectModelCard& card() {
        SettingsView& view = window();
        view.setTab("ai");
        settle();
        return *paneOf<AISettings>(view).subjectModelCard();
    }

    testing::HubTestServer hub_;
    ScratchFolder cache_;
    ScopedEnvironment cacheVariable_{"HF_HUB_CACHE", cache_.path().string()};
    ScopedEnvironment endpoint_{"HF_ENDPOINT", hub_.url()};
};

TEST_F(SubjectModelCardTest, ShowsWhatIsInstalledAndRemovesItOnlyAfterTheQuestion) {
    SubjectModelCard& shown = card();
    EXPECT_TRUE(visibleIn(&shown, shown));
    EXPECT_EQ(shown.stateLabel()->text(), "Not installed · 167 MB to download on first use");
    EXPECT_FALSE(shown.removeButton()->isEnabled());

    SubjectDetector::install({}, nullptr);
    EXPECT_TRUE(SubjectDetector::installed());
    shown.refresh();
    EXPECT_EQ(shown.stateLabel()->text(), "Installed · 2 MB");
    ASSERT_TRUE(shown.removeButton()->isEnabled());

    desktop.questionAnswers = {false, true};
    shown.removeButton()->click();
    settle();
    ASSERT_EQ(desktop.questions.size(), 1u);
    EXPECT_EQ(desktop.questions[0].text,
              "Remove the subject model (2 MB) from this computer? It downloads again the next "
              "time it is needed.");
    EXPECT_TRUE(SubjectDetector::installed());
    shown.removeButton()->click();
    settle();
    EXPECT_FALSE(SubjectDetector::installed());
    EXPECT_EQ(shown.stateLabel()->text(), "Not installed · 167 MB to download on first use");
    EXPECT_FALSE(shown.removeButton()->isEnabled());
}

// Without a network the install says what to do, and nothing is half-written.
TEST_F(SubjectModelCardTest, AFailedInstallSaysWhatToDo) {
    ScopedEnvironment nowhere{"HF_ENDPOINT", "http://127.0.0.1:9"};
    try {
        SubjectDetector::install({}, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("facebook/detr-resnet-50"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(SubjectDetector::installed());
}

}  // namespace
}  // namespace pelmora

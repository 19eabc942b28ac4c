// The AI pane's subject model card on a cache our client filled from a loopback hub: what the
// detector takes, and its removal only after the question.

#include <gtest/gtest.h>

#include <QLabel>

#include "platform/ml/hub/ModelHub.h"
#include "platform/vision/SubjectDetector.h"
#include "ui/settings/ModelCardFixture.h"
#include "ui/settings/SubjectModelCard.h"

namespace pelmora {
namespace {

class SubjectModelCardTest : public testing::ModelCardTest {
protected:
    void SetUp() override {
        ModelCardTest::SetUp();
        // A small stand-in checkpoint under the detector's name, served but not yet fetched.
        serveStandIn(SubjectDetector::kModelRepo, SubjectDetector::modelFiles(), 2'000'000, 3);
    }
    SubjectModelCard& card() { return *aiPane().subjectModelCard(); }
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
    testing::ScopedEnvironment nowhere{"HF_ENDPOINT", "http://127.0.0.1:9"};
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

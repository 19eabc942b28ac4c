// The montage's AI studio panel on a real editor in the main window: the model picker and its
// lengths, native sound, cost and fallback; the aspect asked for; a shot from the generation
// service's stand-in (the full-size phone clip) placed at the end of the timeline; a selected
// picture sent as a PNG data URL of at most 1536 px; a failure; and a shot that ends after the
// editor closed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>

#include "cloud/AIModels.h"
#include "editor/ProjectEditor.h"
#include "templates/TrendTemplates.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"
#include "ui/montage/AIStudioPanel.h"
#include "ui/montage/GenerationPanelsFixture.h"
#include "ui/montage/PanelBusyRow.h"
#include "ui/montage/PanelTextBox.h"
#include "ui/shell/PendingCard.h"

namespace pelmora {
namespace {

// Tests of the studio panel against a real editor and a scripted generation service. Each test
// opens the montage first and then takes the panel, because panel() shows it for the open editor.
// From there the tests act through the panel's own widgets and read the outcome in four places:
// the panel's state, the main track, the toast and the requests that `fal` recorded. The status
// names given to `fal` hold a job in progress or let it finish, so a test can look at the panel in
// between.
class AIStudioPanelTest : public testing::GenerationPanelsTest {
protected:
    AIStudioPanel& panel() { return shown<AIStudioPanel>(MontagePanel::ai); }
    // Picks a model by the id kept as the item's data. setCurrentIndex does not emit activated,
    // which Qt reserves for a choice made by the user, so the signal is sent by hand to stand for
    // one. An id that is not in the list gives -1, and the ASSERT then leaves this helper but not
    // the calling test.
    void choose(AIStudioPanel& shown, const std::string& id) {
        const int index = shown.modelPicker()->findData(QString::fromStdString(id));
        ASSERT_GE(index, 0) << id;
        shown.modelPicker()->setCurrentIndex(index);
        emit shown.modelPicker()->activated(index);
        settle();
    }
    // Looks the track up anew at each call, so a condition polled in runUntil sees the project as
    // it is at that moment.
    const Track& mainTrack() {
        const Timeline& timeline = editor().getProject().timeline;
        return timeline.tracks[timeline.findMainTrackIndex()];
    }
};

TEST_F(AIStudioPanelTest, ModelsLengthsSoundAndCostFollowThePicker) {
    useKey();
    openMontage();
    AIStudioPanel& shown = panel();
    // Seedance 1.5 by default, 5 s, which it does not offer: no segment chosen.
    EXPECT_EQ(shown.modelID(), "seedance-1.5");
    EXPECT_EQ(shown.modelPicker()->currentText().toStdString(), "Seedance 1.5 · Budget");
    EXPECT_EQ(shown.modelPicker()->count(), 7);
    EXPECT_EQ(shown.duration(), 5);
    ASSERT_TRUE(shown.lengthPicker());
    EXPECT_EQ(shown.lengthPicker()->count(), 3);
    EXPECT_EQ(shown.lengthPicker()->selected(), -1);
    EXPECT_EQ(shown.blurbLabel()->text().toStdString(), "Multi-shot with sound, the best value.");
    EXPECT_TRUE(shown.soundSwitch()->isVisibleTo(&shown));
    // The key is already in place, so it is the empty prompt that holds the button off; the three
    // spaces set next are enough to turn it on.
    EXPECT_FALSE(shown.generateButton()->isEnabled());
    shown.setPrompt(QStringLiteral("   "));
    EXPECT_TRUE(shown.generateButton()->isEnabled());  // spaces count as text

    // One model with the length it should start on; both prices are for a shot of exactly that
    // length.
    struct Row {
        const char* id;
        int firstLength;
        bool sound;
        double withSound;
        double withoutSound;
    };
    // The order matters for the lengths: from the 5 s at the start the rows lead through 5, 4, 8
    // and 5, so from the second row on a length left over from the row before fails. Kling at 5 s
    // comes to 0.63 with sound and 0.42 without, while Seedance costs 0.208 either way.
    const Row rows[] = {{"kling-3", 5, true, 0.126 * 5, 0.084 * 5},
                        {"seedance-1.5", 4, true, 0.052 * 4, 0.052 * 4},
                        {"veo-3.1-fast", 8, true, 1.2, 0.8},
                        {"wan-2.5", 5, false, 0.5, 0.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        choose(shown, row.id);
        EXPECT_EQ(shown.duration(), row.firstLength);
        EXPECT_EQ(shown.lengthPicker()->selected(), 0);
        EXPECT_EQ(shown.lengthPicker()->item(0).title.toStdString(), std::to_string(row.firstLength) + " s");
        EXPECT_EQ(shown.soundSwitch()->isVisibleTo(&shown), row.sound);
        // The result of find is used without a check, so an id added to the table has to be one
        // that AIModel knows.
        const AIModel model = *AIModel::find(row.id);
        EXPECT_NEAR(AIStudioPanel::shotCost(model, shown.duration(), true), row.withSound, 1e-9);
        EXPECT_NEAR(AIStudioPanel::shotCost(model, shown.duration(), false), row.withoutSound, 1e-9);
    }
    // Veo 3.1 Fast for 8 s: 1.20 $ with the key, 480 credits without one.
    choose(shown, "veo-3.1-fast");
    EXPECT_EQ(shown.costLabel()->text().toStdString(), "≈ 1.20 $");
    shown.setAudio(false);
    EXPECT_EQ(shown.costLabel()->text().toStdString(), "≈ 0.80 $");
    // Dropping the key moves the label from dollars to credits. Sound is turned back on before the
    // label is read, so the 480 credits stand for the 1.20 $ shot and not for the 0.80 $ one.
    app->getGenerator().setOverrideFalKey(std::nullopt);
    shown.setAudio(true);
    EXPECT_EQ(shown.costLabel()->text().toStdString(), "480 credits");
    // A length chosen on the picker.
    choose(shown, "kling-3");
    QTest::mouseClick(shown.lengthPicker(), Qt::LeftButton, {},
                      shown.lengthPicker()->segmentRect(2).center().toPoint());
    EXPECT_EQ(shown.duration(), 15);

    // Other kinds: a voice row by the character, a picture its price.
    const AIModel voice = AIModel::voices()[0];
    // The 8 passed as the length does not enter the expected price here or for the picture below:
    // a voice gives usd / 1000 and a picture usd as it stands.
    EXPECT_NEAR(AIStudioPanel::shotCost(voice, 8, true), voice.usd / 1000, 1e-12);
    const AIModel picture = AIModel::images()[0];
    EXPECT_NEAR(AIStudioPanel::shotCost(picture, 8, true), picture.usd, 1e-12);
    // A square is treated like a wide picture: 1080 x 1080 asks for 16:9, and of these three sizes
    // only the one taller than it is wide gives 9:16.
    for (const auto& [size, aspect] : std::vector<std::pair<Size, std::string>>{
             {{1080, 1920}, "9:16"}, {{1080, 1080}, "16:9"}, {{1920, 1080}, "16:9"}})
        EXPECT_EQ(AIStudioPanel::aspectFor(size), aspect);
}

TEST_F(AIStudioPanelTest, AnUnknownModelInTheSettingsUsesSeedanceWithNoChosenOption) {
    // Written before the montage opens, so the panel starts out from the unknown id instead of
    // being switched to it.
    app->getSettings().setVideoModel("abc");
    openMontage();
    AIStudioPanel& shown = panel();
    // The picker has no entry for "abc" and shows none, while model() and the blurb, lengths and
    // sound that hang on it use the fallback.
    EXPECT_EQ(shown.modelPicker()->currentIndex(), -1);
    EXPECT_EQ(shown.model().id, "seedance-1.5");
    EXPECT_EQ(shown.blurbLabel()->text().toStdString(), "Multi-shot with sound, the best value.");
    EXPECT_EQ(shown.lengthPicker()->count(), 3);
    EXPECT_TRUE(shown.soundSwitch()->isVisibleTo(&shown));
    EXPECT_EQ(app->getSettings().videoModel(), "abc");  // not written back
}

TEST_F(AIStudioPanelTest, AShotLandsAtTheEndAndTheSelectedPictureStartsOneAsAPng) {
    useKey();
    ProjectEditor& opened = openMontage();
    AIStudioPanel& shown = panel();
    returnClip();
    // Holds the job in progress, so that the busy row, the disabled button and the pending card
    // can be checked before the shot arrives.
    fal.setStatusNames({"IN_PROGRESS"});
    EXPECT_FALSE(shown.animateButton()->isVisibleTo(&shown));
    shown.setPrompt(QStringLiteral("a drone over the sea"));
    shown.generateButton()->click();
    EXPECT_EQ(shown.busyRow()->text().toStdString(), "Generating (1 to 3 min)…");
    EXPECT_FALSE(shown.generateButton()->isEnabled());
    runUntil([&] { return shown.pendingCards().size() == 1; });
    fal.setStatusNames({"COMPLETED"});
    // The montage starts with two clips on the main track, so the third is the shot.
    runUntil([&] { return mainTrack().clips.size() == 3; });
    EXPECT_EQ(toastText(), "AI shot added at the end of the timeline");
    EXPECT_EQ(toastStyle(), Toast::Style::ai);
    EXPECT_EQ(opened.getUndoName(), "Add to video");
    const Clip& shot = mainTrack().clips.back();
    EXPECT_DOUBLE_EQ(shot.start, 4);
    // The clip gets the length of the video that came back, about 2 s, and not the length chosen
    // on the panel; the tolerance leaves room for the file's exact duration.
    EXPECT_NEAR(shot.duration, 2, 0.05);
    EXPECT_FALSE(shown.busy());
    const Json sent = Json::parse(fal.submissions().back().body);
    EXPECT_EQ(sent.at("prompt"), "a drone over the sea");
    EXPECT_EQ(sent.at("aspect_ratio"), "9:16");
    // A shot from text alone must carry no picture, which sets this request apart from the one
    // made by the animate button below.
    EXPECT_EQ(fal.submissions().back().body.find("data:image"), std::string::npos);

    // A picture of 3000 x 2000 as a selected clip: the prompt is filled, the picture sent.
    const auto file = scratch / "big.png";
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(QColor(30, 160, 90));
    ASSERT_TRUE(big.save(QString::fromStdString(file.string())));
    const std::vector<Asset> imported = app->getLibrary().importFiles({file}, AssetOrigin::imported());
    ASSERT_EQ(imported.size(), 1u);
    opened.addAssetClip(imported[0], 0.0, false);
    settle();
    ASSERT_TRUE(shown.animateButton()->isVisibleTo(&shown));
    // Emptied first, so that the text found in the box afterwards can only have come from the
    // animate button.
    shown.setPrompt({});
    shown.animateButton()->click();
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.submissions().size() == 2; }));
    EXPECT_EQ(shown.promptBox()->toPlainText().toStdString(), "subtle cinematic motion, slow camera push-in");
    const std::string body = fal.submissions().back().body;
    const std::size_t at = body.find("data:image/png;base64,");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = body.find('"', at);
    // 22 is the length of "data:image/png;base64,". Base64 contains no quote, so the next quote in
    // the JSON body ends the picture.
    const std::string encoded = body.substr(at + 22, end - at - 22);
    const QImage sentPicture = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(encoded)), "PNG");
    ASSERT_FALSE(sentPicture.isNull());
    // The longer side is brought down to 1536 and the other follows in proportion: 3000 to 1536 is
    // a factor of 0.512, and 2000 x 0.512 is 1024.
    EXPECT_EQ(sentPicture.width(), 1536);
    EXPECT_EQ(sentPicture.height(), 1024);
    // Lets the second shot finish while the panel and the editor still exist.
    runUntil([&] { return !shown.busy(); });
}

TEST_F(AIStudioPanelTest, AFailureIsToldAndAShotEndingAfterTheEditorClosedIsOnlyKept) {
    openMontage();
    AIStudioPanel& shown = panel();
    // No key and no account: the generation centre's own message.
    shown.setPrompt(QStringLiteral("waves"));
    shown.generateButton()->click();
    runUntil([&] { return !shown.busy(); });
    EXPECT_EQ(toastStyle(), Toast::Style::error);
    EXPECT_FALSE(toastText().empty());
    EXPECT_EQ(mainTrack().clips.size(), 2u);
    EXPECT_FALSE(shown.busyRow()->isVisible());

    useKey();
    returnClip();
    fal.setStatusNames({"IN_PROGRESS"});
    // Removes the error of the first attempt, so the check at the end speaks for the second shot
    // alone.
    app->setToast(std::nullopt);
    shown.generateButton()->click();
    // The request has to be out before the editor closes, or there would be no shot left to
    // finish. A count of 1 also shows that the attempt without a key did not reach the service.
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.submissions().size() == 1; }));
    // Taken while the editor is open; afterwards the id is what finds the saved project.
    const Uuid projectID = editor().getProject().id;
    const std::size_t assets = app->getLibrary().assets().size();
    app->closeEditor();
    settle();
    // The job may finish only now, when there is no editor to receive its clip; the library gains
    // the asset all the same.
    fal.setStatusNames({"COMPLETED"});
    runUntil([&] { return app->getLibrary().assets().size() == assets + 1; });
    // Late work gets its chance to raise a toast or change the project before the checks that
    // neither happened.
    testing::drainBackgroundWork();
    EXPECT_FALSE(app->getToast());
    const std::optional<Project> saved = readSaved(projectID);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->timeline.tracks[saved->timeline.findMainTrackIndex()].clips.size(), 2u);
}

TEST_F(AIStudioPanelTest, TrendingTemplateRowsLeadToTheTemplatesSection) {
    openMontage();
    AIStudioPanel& shown = panel();
    std::vector<QString> names;
    // Templates without a row on the panel are skipped, so the list below checks both which ones
    // are offered and their order.
    for (const TrendTemplate& entry : TrendTemplate::builtIns()) {
        auto* row = shown.findChild<QAbstractButton*>(QString::fromStdString("studioTemplate." + entry.id));
        if (row) names.push_back(row->text());
    }
    EXPECT_EQ(names, (std::vector<QString>{"Switch on the drop", "Did you know…?", "Before / After",
                                           "3 moments"}));
    auto* first = shown.findChild<QAbstractButton*>("studioTemplate.switch");
    ASSERT_TRUE(first);
    first->click();
    settle();
    EXPECT_FALSE(app->getEditor());
    EXPECT_EQ(app->getSection(), HomeSection::templates);
}

}  // namespace
}  // namespace pelmora

// Remove BG pressed while the subject model is not on this computer: the model comes from a
// loopback hub speaking the hub's interface into a cache of the test's own, its progress and
// Cancel in the button that asked, and the cut runs when the download ends however it ends.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <QBuffer>
#include <QImage>

#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "platform/vision/FirstUseFetch.h"
#include "platform/vision/SubjectDetector.h"
#include "platform/vision/SubjectMasker.h"
#include "platform/vision/SubjectModels.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/HubTestServer.h"
#include "ui/design/ImageControls.h"
#include "ui/design/ToolbarButton.h"
#include "ui/design/ToolbarFixture.h"
#include "ui/image/ImageEditPanel.h"
#include "ui/shell/SubjectModelGate.h"

namespace pelmora {
namespace {

using testing::makeImageLayer;

std::string flatPNG() {
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

QString progressText(double fraction) {
    return QString::fromStdString(SubjectModels::downloadingText(fraction) + SubjectModelGate::cancelSuffix);
}

// How the download ends, and what follows.
enum class End { fetched, cancelled, noNetwork, viewClosed };
struct Case {
    End end;
    bool installedAfter;
    bool cutRuns;
};

class SubjectModelGateTest : public testing::ToolbarTest {
protected:
    void SetUp() override {
        ToolbarTest::SetUp();
        // Small stand-in checkpoints under the models' names, served but not yet fetched.
        for (const auto& [repo, files, bytes] :
             {std::tuple{SubjectDetector::kModelRepo, SubjectDetector::modelFiles(), std::size_t(200'000)},
              std::tuple{SubjectMasker::kModelRepo, SubjectMasker::modelFiles(), std::size_t(300'000)}})
            for (const std::string& file : files)
                hub_.addFile(repo, file,
                             {file == "model.safetensors" ? testing::randomBytes(bytes, 7) : "{}",
                              file == "model.safetensors"});
        // The real cut, as the application installs it.
        ImageControls::setBackgroundRemover([](ProjectEditor& editor, const Uuid& id, std::function<void()> done) {
            removeBackground(editor, id, std::move(done));
        });
    }
    void TearDown() override {
        hub_.releaseDownloads();
        EXPECT_TRUE(testing::runEventsUntil([] { return !SubjectModelGate::isBusy(); }));
        ImageControls::setBackgroundRemover({});
        ToolbarTest::TearDown();
    }

    // A grey picture: no subject for any finder, so the cut ends with its toast.
    void openFlatPicture() {
        const std::optional<Asset> asset = app->getLibrary().addData(flatPNG(), AssetKind::image, "Grey", "png",
                                                                     AssetOrigin::imported(), {});
        ASSERT_TRUE(asset);
        openWith({makeImageLayer({{0, 0}, {240, 180}}, ImageContent{asset->id}),
                  testing::makeShapeLayer({{300, 0}, {50, 50}})});
        select({0});
        toolbar();
    }
    ToolbarButton* button() { return control<ToolbarButton>("backgroundButton"); }
    // A click as the person makes it; what follows is delivered by the caller.
    void press() {
        ToolbarButton* b = button();
        testing::click(b, QRectF(b->rect()).center());
    }
    bool toastSays(std::string_view message) { return app->getToast() && app->getToast()->message == message; }
    static bool installed() { return SubjectModels::installed(SubjectModels::Kind::still); }

    void run(const Case& c);

    testing::HubTestServer hub_;
    testing::ScratchFolder cache_;
    testing::ScopedEnvironment cacheVariable_{"HF_HUB_CACHE", cache_.path().string()};
    testing::ScopedEnvironment endpoint_{"HF_ENDPOINT", hub_.url()};
};

void SubjectModelGateTest::run(const Case& c) {
    std::optional<testing::ScopedEnvironment> nowhere;
    if (c.end == End::noNetwork) nowhere.emplace("HF_ENDPOINT", "http://127.0.0.1:9");
    ASSERT_FALSE(installed());
    openFlatPicture();
    ASSERT_EQ(button()->text(), "Remove BG");
    const int restingWidth = button()->width();
    // The detector's weights pass, the segmenter's wait until the test lets them go.
    const bool held = c.end == End::cancelled || c.end == End::viewClosed;
    if (held) hub_.holdDownloads(1);

    press();
    EXPECT_EQ(button()->text(), progressText(0));
    EXPECT_EQ(button()->accessibleName(), SubjectModelGate::cancelName);
    settle();
    EXPECT_TRUE(history().empty());
    if (held) {
        hub_.waitForHeldDownload();
        // The detector's share of the download, once its weights are in.
        EXPECT_TRUE(testing::runEventsUntil([&] { return button()->text() == progressText(166.6 / (166.6 + 375.0)); }))
            << button()->text().toStdString();
        EXPECT_EQ(button()->text(), "Downloading the subject model… 30 % · Cancel");
        // The button and its bar grow to show it whole.
        settle();
        EXPECT_GT(button()->width(), restingWidth);
        EXPECT_GE(button()->width(), button()->sizeHint().width());
        testing::saveShot(grab(*button()), "subject-model-download-button");
    }
    if (c.end == End::cancelled) {
        press();
        // Answered at once, while the download winds down.
        EXPECT_TRUE(testing::runEventsUntil([&] { return toastSays(kNoSubjectMessage); }));
        EXPECT_EQ(button()->text(), "Remove BG");
        // Nothing fetches the model in the background after a Cancel.
        EXPECT_TRUE(FirstUseFetch::held());
    }
    if (c.end == End::viewClosed) {
        // Another layer selected: the toolbar's image controls go.
        select({1});
        EXPECT_FALSE(control<ImageControls>("imageControls"));
    }
    hub_.releaseDownloads();
    ASSERT_TRUE(testing::runEventsUntil([] { return !SubjectModelGate::isBusy(); }));
    settle();
    EXPECT_EQ(installed(), c.installedAfter);
    if (c.cutRuns) {
        EXPECT_TRUE(testing::runEventsUntil([&] { return toastSays(kNoSubjectMessage); }));
        if (ToolbarButton* b = button()) EXPECT_EQ(b->text(), "Remove BG");
    } else {
        EXPECT_FALSE(app->getToast());
    }
    EXPECT_TRUE(history().empty());
}

TEST_F(SubjectModelGateTest, FetchedTheCutRunsWithTheModelThere) { run({End::fetched, true, true}); }

TEST_F(SubjectModelGateTest, CancelledTheClassicalFinderAnswersAtOnce) { run({End::cancelled, false, true}); }

TEST_F(SubjectModelGateTest, WithoutANetworkTheClassicalFinderAnswers) { run({End::noNetwork, false, true}); }

TEST_F(SubjectModelGateTest, AClosedViewIsNotActedOn) { run({End::viewClosed, true, false}); }

// A panel with a line of its own for the work under way: the progress shows there, the tile
// that asked reads "Cancel", and the tile's title comes back however the download ends.
TEST_F(SubjectModelGateTest, ThePhotoEditorShowsTheDownloadInItsBusyLineAndItsTileCancels) {
    openFlatPicture();
    editor().setImageEditLayerID(layer(0).id);
    settle();
    auto& panel = make<ImageEditPanel>(editor());
    show(panel, {ImageEditPanel::width, 1400});
    auto* tile = panel.findChild<QAbstractButton*>("tile-Magic layers");
    ASSERT_TRUE(tile);
    ASSERT_EQ(tile->text(), "Magic layers");
    hub_.holdDownloads(1);

    testing::click(tile, QRectF(tile->rect()).center());
    EXPECT_EQ(tile->text(), "Cancel");
    EXPECT_EQ(panel.busyLabel()->text().toStdString(), SubjectModels::downloadingText(0));
    hub_.waitForHeldDownload();
    EXPECT_TRUE(testing::runEventsUntil([&] {
        return panel.busyLabel()->text().toStdString() == "Downloading the subject model… 30 %";
    })) << panel.busyLabel()->text().toStdString();
    EXPECT_TRUE(panel.busyLabel()->isVisible());

    testing::click(tile, QRectF(tile->rect()).center());
    EXPECT_EQ(tile->text(), "Magic layers");
    // The split runs without the model: a grey picture has no subject to split off.
    EXPECT_TRUE(testing::runEventsUntil([&] { return toastSays(ProjectEditor::splitFailedMessage); }));
    EXPECT_FALSE(panel.busy());
    EXPECT_TRUE(history().empty());
    hub_.releaseDownloads();
    ASSERT_TRUE(testing::runEventsUntil([] { return !SubjectModelGate::isBusy(); }));
    EXPECT_FALSE(installed());
}

// The download ends just after the person moved on to another picture, before the panel let
// go of the tile that asked: the picture now edited is not the one asked for, so nothing is cut.
TEST_F(SubjectModelGateTest, APictureEditedOnlyAfterTheAskIsNotCut) {
    const std::optional<Asset> asset = app->getLibrary().addData(flatPNG(), AssetKind::image, "Grey", "png",
                                                                 AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    openWith({makeImageLayer({{0, 0}, {240, 180}}, ImageContent{asset->id}),
              makeImageLayer({{300, 0}, {240, 180}}, ImageContent{asset->id})});
    editor().setImageEditLayerID(layer(0).id);
    settle();
    auto& panel = make<ImageEditPanel>(editor());
    show(panel, {ImageEditPanel::width, 1400});
    auto* tile = panel.findChild<QAbstractButton*>("tile-Remove BG");
    ASSERT_TRUE(tile);
    hub_.holdDownloads(1);
    testing::click(tile, QRectF(tile->rect()).center());
    hub_.waitForHeldDownload();

    // The download finishes with no events handled, so its end waits in the queue ahead of
    // the panel's rebuild for the other picture.
    hub_.releaseDownloads();
    for (int i = 0; i < 500 && !installed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(installed());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    editor().setImageEditLayerID(layer(1).id);
    ASSERT_TRUE(testing::runEventsUntil([] { return !SubjectModelGate::isBusy(); }));
    settle();
    EXPECT_FALSE(app->getToast());
    EXPECT_FALSE(panel.busy());
    EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace pelmora

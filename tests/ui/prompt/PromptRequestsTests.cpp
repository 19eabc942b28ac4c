// Requests sent from the prompt bar against the generation service's queue stand-in on
// 127.0.0.1 (real PNG, MP4 and M4A files): where each result lands, its undo entry and toast,
// the projects home requests make, failures, the order of results, and results that come back
// after their project was closed.

#include <gtest/gtest.h>

#include "editor/ProjectEditor.h"
#include "ui/prompt/PromptBarFixture.h"
#include "ui/prompt/PromptOptions.h"
#include "ui/prompt/PromptRequests.h"

namespace pelmora {
namespace {

using testing::PromptBarTest;

class PromptRequestsTest : public PromptBarTest {
protected:
    // Opens a new project of `size` in a workspace.
    ProjectEditor& openSized(Size size, Workspace workspace, const std::string& name = "Trip") {
        CanvasFormat format{"custom", "Custom", size, "square", workspace == Workspace::montage};
        Project project = Project::create(format, name);
        project.workspace = workspace;
        app->openEditor(std::move(project));
        settle();
        return *app->getEditor();
    }
    const Track& mainTrack() {
        const Timeline& timeline = editor().getProject().timeline;
        return timeline.tracks[timeline.findMainTrackIndex()];
    }
    ProjectEditor& editor() { return *app->getEditor(); }
    static std::optional<Uuid> assetOf(const Layer& layer) { return layer.content.getAssetID(); }
};

TEST_F(PromptRequestsTest, PicturesAndStickersLandInTheDesign) {
    ProjectEditor& editor = openSized({1080, 1920}, Workspace::design);
    PromptBarModel& design = bar(PromptPlace::design);

    // A sticker: a 378 square centred on the 1080 × 1920 page, named after the picture.
    returnPicture(512, 512);
    send(design, PromptMode::element, "  retro rocket ");
    EXPECT_EQ(design.running().front().label, "Sticker: retro rocket");
    finish(design);
    auto [path, body] = lastSubmission();
    EXPECT_EQ(path, "fal-ai/gpt-image-2");
    // A square with a clear background.
    EXPECT_EQ(body["image_size"], "square_hd");
    EXPECT_EQ(body["background"], "transparent");
    const auto& layers = editor.getCurrentDesign().layers;
    ASSERT_FALSE(layers.empty());
    const Layer& sticker = layers.back();
    EXPECT_EQ(sticker.frame, (Rect{{351, 771}, {378, 378}}));
    const std::optional<Asset> stickerAsset = app->getLibrary().findAsset(*assetOf(sticker));
    ASSERT_TRUE(stickerAsset);
    EXPECT_EQ(sticker.name, stickerAsset->name);
    EXPECT_EQ(editor.getUndoName(), "AI sticker");
    EXPECT_EQ(toastText(), PromptRequests::stickerShared);
    EXPECT_EQ(toastStyle(), Toast::Style::ai);
    settings->setShareToCommunity(false);
    send(design, PromptMode::element, "neon heart");
    finish(design);
    EXPECT_EQ(toastText(), PromptRequests::imageCreated);

    // Pictures: the page's own shape fills the page, another is fitted; the aspect asked
    // for is the page's.
    struct Case {
        Size picture;
        bool fills;
    };
    for (const Case& c : {Case{{1080, 1920}, true}, Case{{1024, 1024}, false}}) {
        returnPicture(static_cast<int>(c.picture.width), static_cast<int>(c.picture.height));
        send(design, PromptMode::image, "a red fox");
        finish(design);
        EXPECT_EQ(lastSubmission().second["aspect_ratio"], "9:16");
        const Layer& layer = editor.getCurrentDesign().layers.back();
        EXPECT_EQ(editor.getUndoName(), "Add image");
        const bool covers = layer.frame.size.width >= 1080 && layer.frame.size.height >= 1920;
        EXPECT_EQ(covers, c.fills) << c.picture.width;
        EXPECT_EQ(toastText(), PromptRequests::imageCreated);
    }
}

TEST_F(PromptRequestsTest, ResultsLandOnTheMontageAtThePlayhead) {
    ProjectEditor& editor = openSized({1080, 1920}, Workspace::montage);
    PromptBarModel& montage = bar(PromptPlace::montage);

    returnPicture(1080, 1920);
    send(montage, PromptMode::image, "a red fox");
    finish(montage);
    ASSERT_EQ(mainTrack().clips.size(), 1u);
    EXPECT_TRUE(mainTrack().clips[0].layer.isImageLayer());
    EXPECT_EQ(editor.getUndoName(), "Add to video");

    // A sticker goes over the video as an overlay at the playhead.
    editor.setPlayhead(1.5);
    returnPicture(512, 512);
    send(montage, PromptMode::element, "retro rocket");
    finish(montage);
    EXPECT_EQ(editor.getUndoName(), "Add overlay");
    bool overlay = false;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (track.kind == TrackKind::overlay && std::abs(clip.start - 1.5) < 1e-9) overlay = true;
    EXPECT_TRUE(overlay);

    // The full-size phone clip: a shot in the montage.
    returnClip();
    send(montage, PromptMode::video, "a drone over the sea");
    finish(montage);
    auto [path, body] = lastSubmission();
    EXPECT_EQ(path, "fal-ai/bytedance/seedance/v1.5/pro/text-to-video");
    EXPECT_EQ(body["aspect_ratio"], "9:16");
    EXPECT_EQ(body["duration"], "4");
    EXPECT_EQ(toastText(), PromptRequests::shotAdded);
    EXPECT_EQ(editor.getUndoName(), "Add to video");
    ASSERT_EQ(mainTrack().clips.size(), 2u);
    const auto videos = std::count_if(mainTrack().clips.begin(), mainTrack().clips.end(),
                                      [](const Clip& c) { return c.layer.content.is<LayerContent::Video>(); });
    EXPECT_EQ(videos, 1);

    // Voice at the playhead, music at 0 whatever the playhead.
    returnSound();
    editor.setPlayhead(0.5);
    send(montage, PromptMode::voice, "Welcome back");
    finish(montage);
    EXPECT_EQ(toastText(), PromptRequests::voiceReady);
    EXPECT_EQ(editor.getUndoName(), "Add sound");
    send(montage, PromptMode::music, "calm lo-fi");
    finish(montage);
    EXPECT_EQ(toastText(), PromptRequests::musicAdded);
    std::vector<double> soundStarts;
    for (const Track& track : editor.getProject().timeline.tracks)
        if (track.kind == TrackKind::audio)
            for (const Clip& clip : track.clips) soundStarts.push_back(clip.start);
    std::sort(soundStarts.begin(), soundStarts.end());
    EXPECT_EQ(soundStarts, (std::vector<double>{0.0, 0.5}));
    // The default voice setting speaks with Charlotte.
    bool charlotte = false;
    for (const auto& sent : fal.submissions())
        if (sent.body.find("Charlotte") != std::string::npos) charlotte = true;
    EXPECT_TRUE(charlotte);
}

TEST_F(PromptRequestsTest, AVideoSentFromTheDesignGoesToTheEndOfTheTimeline) {
    openSized({1920, 1080}, Workspace::design);
    PromptBarModel& design = bar(PromptPlace::design);
    returnClip();
    send(design, PromptMode::video, "waves at dawn");
    finish(design);
    EXPECT_EQ(lastSubmission().second["aspect_ratio"], "16:9");
    EXPECT_EQ(toastText(), PromptRequests::videoAdded);
    EXPECT_EQ(mainTrack().clips.size(), 1u);
}

TEST_F(PromptRequestsTest, HomeRequestsMakeAProjectOfTheResolvedFormat) {
    PromptBarModel& home = bar(PromptPlace::homeMain);
    struct Case {
        std::string aspect;
        PromptMode mode;
        std::string formatID;
        Workspace workspace;
        std::string asked;
    };
    const Case cases[] = {
        {"auto", PromptMode::image, "square", Workspace::design, "1:1"},
        {"auto", PromptMode::video, "square", Workspace::montage, "9:16"},
        {"16:9", PromptMode::video, "youtube", Workspace::montage, "16:9"},
        {"4:5", PromptMode::video, "post", Workspace::montage, "9:16"},
        {"9:16", PromptMode::image, "story", Workspace::design, "9:16"},
    };
    for (const Case& c : cases) {
        if (app->getEditor()) app->closeEditor();
        settle();
        home.setAspect(c.aspect);
        if (c.mode == PromptMode::video) {
            returnClip();
        } else {
            returnPicture(64, 64);
        }
        send(home, c.mode, "a lighthouse");
        // The project is open before the job ends.
        ASSERT_TRUE(app->getEditor()) << c.aspect;
        EXPECT_EQ(app->getEditor()->getProject().format.id, c.formatID);
        EXPECT_EQ(app->getEditor()->getWorkspace(), c.workspace);
        finish(home);
        EXPECT_EQ(lastSubmission().second["aspect_ratio"], c.asked) << c.aspect;
    }
    // A voice with no project open places nothing and still says it is ready.
    app->closeEditor();
    settle();
    returnSound();
    send(home, PromptMode::voice, "Hello there");
    finish(home);
    EXPECT_FALSE(app->getEditor());
    EXPECT_EQ(toastText(), PromptRequests::voiceReady);
}

TEST_F(PromptRequestsTest, RefusedJobsShowTheirMessageAndLeaveTheRunningLine) {
    ProjectEditor& editor = openSized({1080, 1920}, Workspace::montage);
    PromptBarModel& montage = bar(PromptPlace::montage);
    const Project before = editor.getProject();
    for (int status : {401, 422}) {
        fal.setSubmitAnswer(testing::FalTestServer::Answer{status, R"({"detail":"Refused by the queue"})"});
        send(montage, PromptMode::video, "a storm");
        finish(montage);
        EXPECT_EQ(toastStyle(), Toast::Style::error) << status;
        EXPECT_FALSE(toastText().empty());
        EXPECT_TRUE(montage.running().empty());
        EXPECT_EQ(editor.getProject(), before);
    }
    // No way to run at all: the account's hint, nothing sent.
    fal.setSubmitAnswer(std::nullopt);
    app->getGenerator().setOverrideFalKey(std::nullopt);
    const std::size_t sent = fal.submissions().size();
    send(montage, PromptMode::image, "a red fox");
    finish(montage);
    EXPECT_EQ(toastStyle(), Toast::Style::error);
    EXPECT_EQ(fal.submissions().size(), sent);
}

TEST_F(PromptRequestsTest, AFailedRequestGivesItsTextBackAndTakesBackTheProjectItMade) {
    // The queue refuses every request: each failure comes back after the bar took its text.
    fal.setSubmitAnswer(testing::FalTestServer::Answer{401, R"({"detail":"Refused by the queue"})"});
    ProjectEditor& editor = openSized({1080, 1920}, Workspace::montage);
    PromptBarModel& montage = bar(PromptPlace::montage);
    send(montage, PromptMode::video, "cut the silences");
    EXPECT_EQ(montage.text(), "");
    finish(montage);
    EXPECT_EQ(toastStyle(), Toast::Style::error);
    EXPECT_EQ(montage.text(), "cut the silences");
    // Typed again meanwhile: the failed text goes on a line above what is there now.
    montage.setText("a storm");
    ASSERT_TRUE(montage.submit());
    montage.setText("and thunder");
    finish(montage);
    EXPECT_EQ(montage.text(), "a storm\nand thunder");
    const Uuid kept = editor.getProject().id;
    app->closeEditor();
    settle();

    // From the home screen: the project made for the result goes again, the text stays.
    PromptBarModel& home = bar(PromptPlace::homeMain);
    const std::size_t projects = app->getProjects().getSummaries().size();
    send(home, PromptMode::image, "a lighthouse");
    ASSERT_TRUE(app->getEditor());
    const Uuid made = app->getEditor()->getProject().id;
    finish(home);
    settle();
    EXPECT_FALSE(app->getEditor());
    EXPECT_EQ(home.text(), "a lighthouse");
    EXPECT_EQ(app->getProjects().getSummaries().size(), projects);
    EXPECT_FALSE(app->getProjects().load(made));
    EXPECT_TRUE(app->getProjects().load(kept));

    // A project the user changed meanwhile stays open as it is.
    send(home, PromptMode::image, "a harbour");
    ASSERT_TRUE(app->getEditor());
    const Uuid touched = app->getEditor()->getProject().id;
    app->getEditor()->renameProject("Harbour");
    finish(home);
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().id, touched);
}

TEST_F(PromptRequestsTest, TwoRequestsArePlacedInTheOrderTheyFinish) {
    ProjectEditor& editor = openSized({1080, 1080}, Workspace::design);
    PromptBarModel& design = bar(PromptPlace::design);
    returnPicture(64, 64);
    // The first request waits longer than the second.
    fal.setJobStatusNames("r1", {"IN_PROGRESS", "IN_PROGRESS", "IN_PROGRESS", "COMPLETED"});
    fal.setJobStatusNames("r2", {"COMPLETED"});
    // The first waits for its first status request before the second is sent, so it asks first.
    const std::size_t waiting = clock.countPending();
    send(design, PromptMode::image, "red fox");
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return fal.submissions().size() == 1 && clock.countPending() > waiting; }));
    send(design, PromptMode::image, "blue whale");
    ASSERT_EQ(design.running().size(), 2u);
    EXPECT_EQ(design.running()[0].label, "Image: red fox");
    EXPECT_EQ(design.running()[1].label, "Image: blue whale");
    // The clock moves only once the second is sent and waiting too (or done): a slow
    // submission would otherwise let the first poll through all its answers before it.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        return fal.submissions().size() == 2 &&
               (clock.countPending() > waiting + 1 || design.running().size() == 1);
    }));
    finish(design);
    std::vector<std::string> names;
    for (const Layer& layer : editor.getCurrentDesign().layers)
        if (layer.isImageLayer()) names.push_back(layer.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Blue whale", "Red fox"}));
}

TEST_F(PromptRequestsTest, AResultForAClosedProjectStaysInTheLibraryAndTheFileKeepsTheNewEdit) {
    ProjectEditor& first = openSized({1080, 1920}, Workspace::montage, "Kept");
    const Uuid id = first.getProject().id;
    PromptBarModel& montage = bar(PromptPlace::montage);
    returnPicture(64, 64);
    fal.setStatusNames({"IN_PROGRESS"});
    send(montage, PromptMode::image, "a red fox");
    ASSERT_TRUE(testing::runEventsUntil([&] { return clock.countPending() > 0; }));
    // Closed, opened again and edited while the job runs.
    app->closeEditor();
    settle();
    app->openProject(id);
    settle();
    ProjectEditor& second = *app->getEditor();
    second.renameProject("Edited meanwhile");
    advance(2);
    testing::drainBackgroundWork();
    const std::size_t assets = app->getLibrary().assets().size();
    fal.setStatusNames({"COMPLETED"});
    finish(montage);
    advance(2);
    testing::drainBackgroundWork();
    EXPECT_EQ(app->getLibrary().assets().size(), assets + 1);
    EXPECT_EQ(toastText(), PromptRequests::imageCreated);
    const std::optional<Project> saved = readSaved(id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Edited meanwhile");
    for (const Track& track : saved->timeline.tracks) EXPECT_TRUE(track.clips.empty());
    EXPECT_EQ(app->getEditor()->getProject().timeline.computeDuration(), 0);
}

TEST(PromptReference, APictureIsReadAtMost1536OnItsLongerSide) {
    testing::ScratchFolder scratch;
    const auto file = scratch / "wide.jpg";
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "JPEG", 90));
    const std::optional<std::string> png = PromptRequests::makeReferencePNG(file);
    ASSERT_TRUE(png);
    const QImage read = QImage::fromData(reinterpret_cast<const uchar*>(png->data()),
                                         static_cast<int>(png->size()), "PNG");
    EXPECT_EQ(read.size(), QSize(1536, 1024));
    EXPECT_FALSE(PromptRequests::makeReferencePNG(scratch / "missing.jpg"));
}

}  // namespace
}  // namespace pelmora

// The one-step starts run as a tile runs them, the open panel answered through the recorded
// desktop with files made here: what each makes, the order of its steps, and what it leaves
// alone when the project it started on is closed or replaced while it waits.

#include "ui/frame/QuickStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QImage>

#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "platform/ui/Symbols.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/SpeechFixtures.h"
#include "support/SubjectPictures.h"
#include "support/ui/UiTest.h"
#include "ui/home/HomeView.h"
#include "ui/prompt/ProminentPromptBar.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/prompt/PromptField.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// "go forward ten meters" under a 25 fps picture, made once for the program.
const fs::path& voiceMovieAt25() {
    // Both statics live until the program ends, so later tests reuse the one encoded movie. The
    // folder is declared first because the lambda that builds the path writes into it.
    static testing::ScratchFolder folder;
    static const fs::path movie = [] {
        const fs::path out = folder / "Walk.mp4";
        // The raw speech has no header, so its sample format, rate and channel count stand before
        // its -i. The test picture has no end of its own; -shortest stops the movie where the
        // speech stops.
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 "
            "-f s16le -ar 16000 -ac 1 -i '" +
            (testing::speechTestData / "goforward.raw").string() +
            "' -shortest -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
            out.string() + "'";
        // EXPECT and not ASSERT, since a fatal check needs a function returning void and this
        // lambda returns a path. After a failed encode the path is kept all the same, and later
        // calls do not try again.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }();
    return movie;
}

// Tests queue the panel's answer, perform a start, then run events until the result shows, because
// the starts go on working after perform returns. A check made right after the editor appears sees
// the state before the slower steps.
class QuickStartTest : public testing::UiTest {
protected:
    // Qt picks the file format from the extension in `name`, so the name must carry one, such as
    // "Ball.png". The returned path goes on to the panel as its answer.
    fs::path writePicture(const std::string& name, const QImage& picture) {
        const fs::path file = scratch / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string())));
        return file;
    }
    // Runs a start whose open panel answers `file`.
    void performWith(QuickStart start, const fs::path& file) {
        // Queued before the start runs, so the answer is waiting when the panel opens. The inner
        // braces are the list of files picked in one panel, here a single file.
        desktop.panelAnswers.push_back({file});
        QuickStarts::perform(start, *app);
    }
    // Callers assert on the result before they dereference getEditor(), which is null until the
    // start has opened its project.
    bool waitForEditor() {
        return testing::runEventsUntil([&] { return app->getEditor() != nullptr; });
    }
    // No toast reads as an empty string, so a comparison with a message fails or passes normally
    // instead of reading an empty optional.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
    // Names of the applied steps, oldest first: the first step is at index 0 and the latest at
    // back().
    static std::vector<std::string> history(const ProjectEditor& editor) {
        return editor.getHistory().applied;
    }
};

// The eleven rows are the six montage tiles and the five design tiles, with no tile in both lists.
// A new start needs a row here and a place in the expected lists below.
TEST_F(QuickStartTest, EachTileShowsItsTextsAndColoursAndEachHomeModeItsTiles) {
    const struct {
        QuickStart start;
        std::string_view title, subtitle, symbol;
        RGBA first, second;
    } rows[] = {
        {QuickStart::editPhoto,
         "Edit a photo",
         "Retouch, filters, adjustments",
         "camera.filters",
         {1.0, 0.62, 0.3},
         {0.925, 0.337, 0.8}},
        {QuickStart::removeBackground,
         "Remove background",
         "One click, on this computer",
         "person.crop.rectangle",
         {0.133, 0.827, 0.933},
         {0.231, 0.51, 0.965}},
        {QuickStart::magicLayers,
         "Magic layers",
         "Subject and scene, split",
         "square.3.layers.3d",
         {0.37, 0.82, 1.0},
         {0.545, 0.361, 0.965}},
        {QuickStart::carousel,
         "Carousel",
         "Slides for Instagram, TikTok",
         "rectangle.split.3x1",
         {1.0, 0.45, 0.4},
         {0.925, 0.337, 0.8}},
        {QuickStart::autoCaptions,
         "Auto captions",
         "Word-by-word, any language",
         "captions.bubble",
         {1.0, 0.84, 0.3},
         {1.0, 0.55, 0.2}},
        {QuickStart::transcribe,
         "Transcribe",
         "The text of any video or audio",
         "text.quote",
         {0.133, 0.827, 0.933},
         {0.2, 0.83, 0.6}},
        {QuickStart::rushCut,
         "Cut my footage",
         "Claude keeps your best takes",
         "scissors",
         {0.2, 0.83, 0.6},
         {0.133, 0.827, 0.933}},
        {QuickStart::aiImage,
         "AI image",
         "Describe it, get it",
         "photo.badge.plus",
         {0.925, 0.337, 0.8},
         {0.545, 0.361, 0.965}},
        {QuickStart::aiVideo,
         "AI video",
         "Kling, Veo, Seedance",
         "film.stack",
         {0.545, 0.361, 0.965},
         {0.231, 0.51, 0.965}},
        {QuickStart::voiceOver,
         "AI voice-over",
         "ElevenLabs or your voice",
         "waveform",
         {0.4, 0.9, 0.75},
         {0.2, 0.83, 0.6}},
        {QuickStart::factory,
         "Video factory",
         "Batch videos, schedule YouTube",
         "square.stack.3d.forward.dottedline",
         {1.0, 0.45, 0.45},
         {1.0, 0.62, 0.3}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(getTitle(row.start), row.title);
        EXPECT_EQ(getSubtitle(row.start), row.subtitle);
        EXPECT_EQ(getSymbol(row.start), row.symbol);
        // Every symbol draws.
        EXPECT_TRUE(findSymbolGlyph(row.symbol)) << row.symbol;
        // The title is streamed because a colour mismatch alone would not tell which tile failed.
        EXPECT_EQ(getColors(row.start)[0], row.first) << row.title;
        EXPECT_EQ(getColors(row.start)[1], row.second) << row.title;
    }
    using Q = QuickStart;
    // Vectors compare element by element, so the order of the tiles is checked as well as the
    // choice.
    EXPECT_EQ(QuickStarts::forWorkspace(Workspace::montage),
              (std::vector<Q>{Q::autoCaptions, Q::transcribe, Q::rushCut, Q::aiVideo, Q::voiceOver,
                              Q::factory}));
    // The design and 3D workspaces share one list, so a change to either alone fails here.
    for (Workspace other : {Workspace::design, Workspace::scene3D}) {
        EXPECT_EQ(QuickStarts::forWorkspace(other),
                  (std::vector<Q>{Q::carousel, Q::removeBackground, Q::magicLayers, Q::editPhoto,
                                  Q::aiImage}));
    }
    // The tiles whose views are not built are not offered, and come back once installed.
    EXPECT_EQ(QuickStarts::offeredTiles(Workspace::montage),
              (std::vector<Q>{Q::autoCaptions, Q::transcribe, Q::rushCut, Q::aiVideo, Q::voiceOver,
                              Q::factory}));
    EXPECT_EQ(QuickStarts::offeredTiles(Workspace::design),
              (std::vector<Q>{Q::carousel, Q::removeBackground, Q::magicLayers, Q::editPhoto,
                              Q::aiImage}));
}

TEST_F(QuickStartTest, EditPhotoOpensABigPictureNoLargerThan4096InThePhotoEditor) {
    // Turned on first so that the check after the start proves that the start itself turns it off.
    app->setShowsCreate(true);
    performWith(QuickStart::editPhoto,
                writePicture("Canyon.png", testing::makeFlatPicture(6000, 4000)));
    EXPECT_FALSE(app->getShowsCreate());
    ASSERT_TRUE(waitForEditor());
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_FALSE(desktop.panels[0].multiple);
    ASSERT_EQ(desktop.panels[0].filters.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].filters[0].starts_with("Pictures"));
    ProjectEditor& editor = *app->getEditor();
    EXPECT_EQ(editor.getProject().name, "Canyon");
    EXPECT_EQ(editor.getProject().format.id, "photo");
    // The longer side is brought down to 4096 and the other keeps the ratio: 4000 × 4096 / 6000 =
    // 2730.67, rounded to 2731.
    EXPECT_EQ(editor.getCurrentDesign().size, (Size{4096, 2731}));
    ASSERT_EQ(editor.getCurrentDesign().layers.size(), 1u);
    // The photo editor is open on the very layer that holds the picture, the only one in the
    // design.
    EXPECT_EQ(editor.getImageEditLayerID(), editor.getCurrentDesign().layers[0].id);
}

TEST_F(QuickStartTest, RemoveBackgroundClosesThePhotoEditorAndCutsTheSubjectOut) {
    performWith(QuickStart::removeBackground,
                writePicture("Ball.png", testing::makeDiscPicture({})));
    ASSERT_TRUE(waitForEditor());
    ProjectEditor& editor = *app->getEditor();
    ASSERT_EQ(editor.getCurrentDesign().layers.size(), 1u);
    const Uuid layer = editor.getCurrentDesign().layers[0].id;
    // Checked before the cut-out is awaited: the photo editor is already closed while the subject
    // is still being found. The same check after the wait shows that finishing does not open it
    // again.
    EXPECT_FALSE(editor.getImageEditLayerID());
    ASSERT_TRUE(testing::runEventsUntil([&] { return isCutOut(editor, layer); }));
    // The cut is held as a mask on the layer.
    EXPECT_TRUE(editor.getCurrentDesign().layers[0].mask.has_value());
    EXPECT_FALSE(editor.getImageEditLayerID());
    EXPECT_EQ(history(editor).back(), "Remove background");
    EXPECT_EQ(toastText(), kBackgroundRemovedMessage);
}

TEST_F(QuickStartTest, AutoCaptionsMatchesTheFrameRateThenCaptionsTheSpeech) {
    performWith(QuickStart::autoCaptions, voiceMovieAt25());
    ASSERT_TRUE(waitForEditor());
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].filters[0].starts_with("Movies"));
    std::shared_ptr<ProjectEditor> editor = app->shareEditor();
    EXPECT_EQ(editor->getWorkspace(), Workspace::montage);
    // The new timeline still has 30 fps here, since the movie's own rate has not been applied yet.
    // No events may run between the wait above and this check.
    EXPECT_EQ(editor->getProject().timeline.fps, 30);
    ASSERT_TRUE(testing::runEventsUntil([&] { return !editor->listCaptionClips().empty(); }));
    const std::vector<std::string> entries = history(*editor);
    ASSERT_GE(entries.size(), 3u);
    // The rate must be matched before any caption is added, so the first two steps are fixed and
    // the captions come third or later.
    EXPECT_EQ(entries[0], "Add to video");
    EXPECT_EQ(entries[1], "Frame rate");
    EXPECT_EQ(editor->getProject().timeline.fps, 25);
    EXPECT_EQ(editor->getMontagePanel(), MontagePanel::captions);
    // Clips can be in the timeline while captioning is still marked busy, so the words are read
    // only once that mark is gone.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !editor->getCaptionsBusy(); }));
    // Karaoke captions of at most five words.
    std::string words;
    for (const Clip& caption : editor->listCaptionClips()) {
        const auto* content = caption.layer.content.get<LayerContent::Caption>();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->preset, CaptionPreset::karaoke);
        EXPECT_LE(content->words.size(), 5u);
        for (const CaptionWord& word : content->words) words += word.text + " ";
    }
    // One clear word of "go forward ten meters" is enough; the whole sentence is not demanded of
    // the speech recognition.
    EXPECT_NE(words.find("forward"), std::string::npos) << words;
}

TEST_F(QuickStartTest, OpenFileWithAMovieLeavesThePanelAndMakesNoCaptions) {
    desktop.panelAnswers.push_back({voiceMovieAt25()});
    QuickStarts::openFile(*app);
    ASSERT_TRUE(waitForEditor());
    std::shared_ptr<ProjectEditor> editor = app->shareEditor();
    // Matching the frame rate is the last step expected here, unlike the captions start, which
    // goes on from this point.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor->getProject().timeline.fps == 25; }));
    // Without letting leftover work finish, the checks for no captions would pass merely because
    // they ran too early.
    testing::drainBackgroundWork();
    settle();
    // The whole history is compared, so any extra step fails the test.
    EXPECT_EQ(history(*editor), (std::vector<std::string>{"Add to video", "Frame rate"}));
    EXPECT_EQ(editor->getMontagePanel(), MontagePanel::media);
    EXPECT_TRUE(editor->listCaptionClips().empty());
    EXPECT_FALSE(editor->getCaptionsBusy());
}

TEST_F(QuickStartTest, TranscribingAPictureSaysItHasNoSound) {
    // The recorded panel hands back the picture although the filters offer only movies and sounds,
    // so the start has to cope with a file that has no sound.
    desktop.panelAnswers.push_back({writePicture("Still.png", testing::makeFlatPicture(40, 30))});
    QuickStarts::perform(QuickStart::transcribe, *app);
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getToast().has_value(); }));
    EXPECT_EQ(toastText(), QuickStarts::noSoundMessage);
    EXPECT_FALSE(app->getTranscriptRequest());
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_EQ(desktop.panels[0].filters.size(), 2u);  // movies and sounds
}

// The project a start made is closed or replaced while the start still waits: nothing more
// happens to it, nor to the project open now.
TEST_F(QuickStartTest, WorkFinishingAfterItsProjectWasClosedOrReplacedActsOnNothing) {
    // The frame rate is read while the project closes.
    performWith(QuickStart::autoCaptions, voiceMovieAt25());
    ASSERT_TRUE(waitForEditor());
    // The shared pointer keeps the closed project's editor alive, so its state can still be read
    // after closeEditor().
    std::shared_ptr<ProjectEditor> probed = app->shareEditor();
    const Uuid probedID = probed->getProject().id;
    app->closeEditor();
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(probed->getProject().timeline.fps, 30);
    EXPECT_EQ(probed->getMontagePanel(), MontagePanel::media);
    // The saved project is read too, so a late change of rate that reached only the disk would
    // also be caught.
    ASSERT_TRUE(readSaved(probedID));
    EXPECT_EQ(readSaved(probedID)->timeline.fps, 30);
    EXPECT_FALSE(app->getEditor());

    // The subject is cut out while another project replaces this one.
    app->setToast(std::nullopt);
    // The old toast is cleared first, so the message checked below can only come from this part.
    performWith(QuickStart::removeBackground,
                writePicture("Ball.png", testing::makeDiscPicture({})));
    ASSERT_TRUE(waitForEditor());
    std::shared_ptr<ProjectEditor> cut = app->shareEditor();
    const Uuid layer = cut->getCurrentDesign().layers.at(0).id;
    // Opened before any more events are awaited, so the cut-out is still unfinished when its
    // project is replaced.
    ProjectEditor& other = openProject("Other");
    testing::drainBackgroundWork();
    settle();
    EXPECT_FALSE(isCutOut(*cut, layer));
    EXPECT_FALSE(cut->getCurrentDesign().layers[0].mask);
    EXPECT_NE(toastText(), kBackgroundRemovedMessage);
    EXPECT_TRUE(other.getHistory().applied.empty());

    // The captions are being heard while another project replaces this one.
    performWith(QuickStart::autoCaptions, voiceMovieAt25());
    // The editor from the part above may still be open at first, and it is not captioning; waiting
    // for the busy mark finds the new project, and finds it while the speech is being heard.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return app->getEditor() && app->getEditor()->getCaptionsBusy().has_value(); }));
    std::shared_ptr<ProjectEditor> heard = app->shareEditor();
    app->setToast(std::nullopt);
    // A montage project could take captions, so its empty clip list shows that the late result was
    // dropped and not put into the project now open.
    ProjectEditor& next = openProject("Next", Workspace::montage);
    testing::drainBackgroundWork();
    settle();
    EXPECT_TRUE(heard->listCaptionClips().empty());
    EXPECT_TRUE(next.listCaptionClips().empty());
    EXPECT_TRUE(next.getHistory().applied.empty());
    EXPECT_FALSE(next.getCaptionsBusy());
    EXPECT_FALSE(app->getToast());
}

TEST_F(QuickStartTest, TheAIStartsCloseTheProjectAndOpenTheHomeBarInTheirMode) {
    MainWindow& window = mainWindow();
    const struct {
        QuickStart start;
        PromptMode mode;
        Workspace homeMode;
    } rows[] = {{QuickStart::aiVideo, PromptMode::video, Workspace::montage},
                {QuickStart::aiImage, PromptMode::image, Workspace::design},
                {QuickStart::voiceOver, PromptMode::voice, Workspace::montage}};
    for (const auto& row : rows) {
        ProjectEditor& editor = openProject("Draft");
        const Uuid id = editor.getProject().id;
        // The new name shows that closing saves the latest change: it is read back from the saved
        // project after the start has closed the editor.
        editor.renameProject("Draft kept");
        QuickStarts::perform(row.start, *app);
        settle();
        EXPECT_FALSE(app->getEditor());
        ASSERT_TRUE(readSaved(id));
        EXPECT_EQ(readSaved(id)->name, "Draft kept");
        EXPECT_EQ(app->getSection(), HomeSection::home);
        EXPECT_EQ(app->getHomeMode(), row.homeMode);
        ASSERT_TRUE(app->getComposerRequest());
        EXPECT_EQ(app->getComposerRequest()->mode, row.mode);
        auto* bar = window.findChild<ProminentPromptBar*>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->model().mode(), row.mode);
        // Focus may sit on the field or on a widget inside it. isAncestorOf() is false for the
        // field itself, hence the separate hasFocus(), and focusWidget() is null when nothing has
        // focus, hence the guard.
        ASSERT_TRUE(testing::runEventsUntil(
            [&] {
                settle();
                return bar->field()->hasFocus() ||
                       (QApplication::focusWidget() &&
                        bar->field()->isAncestorOf(QApplication::focusWidget()));
            },
            std::chrono::seconds(5)));
    }
}

}  // namespace
}  // namespace pelmora

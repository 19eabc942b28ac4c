// The one-step starts after a file is chosen, run on a real application model: a picture, a
// movie or anything else opened as a project, and a file sent to the transcript sheet.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <QImage>

#include "appmodel/AppModelFixture.h"
#include "appmodel/QuickStartSteps.h"
#include "editor/ProjectEditor.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/SubjectPictures.h"

namespace pelmora::testing {
namespace {

// Pages no longer than 4096 on either side keep the picture's size, and longer ones shrink by one
// factor for both sides. 6000 x 4000 shrinks by 4096 / 6000, so the height 2730.67 is rounded to
// 2731; 1000 x 9000 gives a width of 455.1, rounded to 455. A zero or NaN side yields the 1080 x
// 1080 page.
TEST(QuickStartSteps, APhotoPageIsNeverEnlargedAndAtMost4096ALongSide) {
    const struct {
        double width, height, pageWidth, pageHeight;
    } rows[] = {{800, 600, 800, 600}, {8192, 1024, 4096, 512}, {1000, 9000, 455, 4096},
                {0, 500, 1080, 1080}, {NAN, 10, 1080, 1080},   {4096, 4096, 4096, 4096}, {6000, 4000, 4096, 2731},
                {1200, 800, 1200, 800}};
    for (const auto& row : rows) {
        // The pairs are compared exactly, which works because the expected sides are whole
        // numbers.
        EXPECT_EQ(QuickStarts::photoPageSize(row.width, row.height),
                  std::make_pair(row.pageWidth, row.pageHeight))
            << row.width << " x " << row.height;
    }
}

// GoogleTest builds a new fixture for each TEST_F, so an editor, toast or transcript request left
// by one test can't satisfy another test's wait.
class QuickStartStepsTest : public AppModelTest {
protected:
    // Uses EXPECT and not ASSERT because a fatal assertion can't return from a function with a
    // return value; a failed save is reported and the path is still returned.
    std::filesystem::path writePicture(const std::string& name, int width, int height) {
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        const std::filesystem::path file = scratch / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string())));
        return file;
    }
    std::filesystem::path writeText(const std::string& name, const std::string& text) {
        const std::filesystem::path file = scratch / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(file) << text;
        return file;
    }
    // Without a toast this gives an empty text, so a comparison with an expected message fails
    // instead of reading an empty optional.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
    // The steps copy and probe off the main thread: the project comes once they are back.
    bool waitForEditor() {
        return runEventsUntil([&] { return app->getEditor() != nullptr; });
    }
    bool waitForToast() {
        return runEventsUntil([&] { return app->getToast().has_value(); });
    }
};

TEST_F(QuickStartStepsTest, APictureBecomesAPhotoProjectWithItsLayerInTheImageEditor) {
    // The long side, 5000, shrinks to 4096 and the height to 100 * 4096 / 5000 = 81.92, which is
    // rounded to the 82 expected below.
    QuickStarts::openFileAsProject(writePicture("Harbour.png", 5000, 100), *app);
    ASSERT_TRUE(waitForEditor());
    ProjectEditor* editor = app->getEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getProject().name, "Harbour");
    EXPECT_EQ(editor->getWorkspace(), Workspace::design);
    const Design& page = editor->getCurrentDesign();
    EXPECT_EQ(page.size, (Size{4096, 82}));
    // Fatal, because the checks below index the first layer.
    ASSERT_EQ(page.layers.size(), 1u);
    // Set equality demands that the new layer is selected and nothing else is.
    EXPECT_EQ(editor->getSelection(), std::set<Uuid>{page.layers[0].id});
    EXPECT_EQ(editor->getImageEditLayerID(), page.layers[0].id);
}

TEST_F(QuickStartStepsTest, MagicLayersSplitsTheNewPhoto) {
    const std::filesystem::path file = scratch / "Ball.png";
    ASSERT_TRUE(makeDiscPicture({}).save(QString::fromStdString(file.string())));
    QuickStarts::openPhoto(file, QuickStart::magicLayers, *app);
    ASSERT_TRUE(waitForEditor());
    ProjectEditor* editor = app->getEditor();
    // The editor can be there before the picture has been split, so a second wait runs until both
    // layers have arrived. The page is fetched again on each check, and the reference below is
    // taken only after the wait.
    ASSERT_TRUE(runEventsUntil([&] { return editor->getCurrentDesign().layers.size() == 2; }));
    const Design& page = editor->getCurrentDesign();
    // Both names start with the file name without its extension. The scene comes first and the
    // subject second, and the subject ends up as the one selected layer.
    EXPECT_EQ(page.layers[0].name, "Ball · scene");
    EXPECT_EQ(page.layers[1].name, "Ball · subject");
    EXPECT_EQ(editor->getSelection(), std::set<Uuid>{page.layers[1].id});
    EXPECT_EQ(editor->getHistory().applied.back(), "Magic layers");
}

TEST_F(QuickStartStepsTest, AMovieBecomesAMontageAtItsOwnFrameRate) {
    QuickStarts::openFileAsProject(MediaFixtures::get("rate-24.mp4"), *app);
    ASSERT_TRUE(waitForEditor());
    ProjectEditor* editor = app->getEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getWorkspace(), Workspace::montage);
    const Timeline& timeline = editor->getProject().timeline;
    ASSERT_EQ(timeline.tracks[timeline.findMainTrackIndex()].clips.size(), 1u);
    // The frame rate is checked only once the background work has finished, and it is read through
    // the app again, not through the timeline reference taken earlier.
    drainBackgroundWork();
    EXPECT_EQ(app->getEditor()->getProject().timeline.fps, 24);
}

TEST_F(QuickStartStepsTest, FilesThatCannotBeReadOpenNothingAndSaySo) {
    // Building the table also writes its files. A text file gets the picture message as well: what
    // isn't a movie is tried as a picture. The last row is a valid picture, which fails only
    // because it has no sound to transcribe.
    const struct {
        std::filesystem::path file;
        std::string_view message;
        bool transcribe;
    } rows[] = {
        {writeText("broken.png", "not a picture"), QuickStarts::pictureFailedMessage, false},
        {writeText("notes.txt", "words"), QuickStarts::pictureFailedMessage, false},
        {writePicture("still.png", 8, 8), QuickStarts::noSoundMessage, true},
    };
    for (const auto& row : rows) {
        // The first two rows expect the same message, so a toast left from one row would end the
        // next row's wait at once and pass its text check.
        app->setToast(std::nullopt);
        if (row.transcribe)
            QuickStarts::transcribeFileAsset(row.file, *app);
        else
            QuickStarts::openFileAsProject(row.file, *app);
        EXPECT_TRUE(waitForToast()) << row.file;
        EXPECT_EQ(toastText(), row.message) << row.file;
        // The app is shared by the rows, so an editor opened by one row would show up in the later
        // ones too.
        EXPECT_FALSE(app->getEditor()) << row.file;
        EXPECT_FALSE(app->getTranscriptRequest()) << row.file;
    }
}

TEST_F(QuickStartStepsTest, ASoundGoesToTheTranscriptSheetAsAnAsset) {
    QuickStarts::transcribeFileAsset(MediaFixtures::get("tone.wav"), *app);
    ASSERT_TRUE(runEventsUntil([&] { return app->getTranscriptRequest().has_value(); }));
    // Gives null when the request's source holds another alternative, hence the fatal check before
    // the id is read.
    const auto* asset =
        std::get_if<TranscriptRequest::Source::Asset>(&app->getTranscriptRequest()->source.value);
    ASSERT_TRUE(asset);
    // The request carries only an id, so the sound must already be in the library for the id to
    // lead anywhere.
    EXPECT_TRUE(app->getLibrary().findAsset(asset->id));
}

}  // namespace
}  // namespace pelmora::testing

// The export sheet and its runs on a real editor: the choices shown, the names and folders
// asked for through the desktop's panels, the pages and montages written, and what reads them
// (ffprobe, gifsicle, Pillow).

#include "ui/frame/ExportSheet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>

#include "editor/ProjectEditor.h"
#include "platform/ui/FileManagerAvailability.h"
#include "support/EventLoopWait.h"
#include "support/MediaReadback.h"
#include "support/ui/UiProbes.h"
#include "support/ui/UiTest.h"
#include "ui/frame/EditorTopBar.h"
#include "ui/frame/EditorView.h"
#include "ui/frame/ExportChip.h"
#include "ui/frame/ExportRun.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Theme.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// What a command printed on its standard output.
std::string runCommand(const std::string& command) {
    // Runs the command through the shell, with `pclose` as the deleter so that the pipe is closed
    // on the way out. The exit status is dropped and standard error isn't captured, so a command
    // that fails shows up as empty or short output, which the caller's comparison then catches.
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    // `fread` gives 0 at the end of the output, which ends the loop. Appending exactly `n` bytes
    // keeps a short last read from bringing along what an earlier read left in the buffer.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    return out;
}

// Reads in binary so that bytes compare exactly, zero bytes included. A file that can't be opened
// reads as an empty string.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Single quotes keep spaces and dollar signs in the path from being read by the shell; the path
// itself must hold no single quote.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// ffprobe's word on the first stream: "codec_name codec_tag_string width height".
std::string probe(const std::filesystem::path& file) {
    // ffprobe prints one bare value per line and `tr` turns each line end into a space, so the
    // result ends in a space too: "h264 avc1 1280 720 ". Expected strings need that last space.
    return runCommand("ffprobe -v error -select_streams 0 -show_entries "
                      "stream=codec_name,codec_tag_string,width,height -of "
                      "default=noprint_wrappers=1:nokey=1 " + quoted(file) + " | tr '\\n' ' '");
}

// A clip of one flat colour needs no media file, and it brings no sound, which the audio export
// test relies on.
Clip colourClip(const RGBA& colour, const Rect& frame, double start, double duration) {
    Clip clip;
    clip.layer.content = LayerContent::color(Fill::color(colour));
    clip.layer.frame = frame;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// The kind and the detail are the same for every finding made here; tests tell findings apart by
// weight, time and title. Without clips, the finding points at a time alone.
VideoCheck finding(VideoCheck::Weight weight, double time, std::string title,
                   std::vector<Uuid> clips = {}) {
    VideoCheck check;
    check.kind = VideoCheck::Kind::offFrame;
    check.weight = weight;
    check.time = time;
    check.clips = std::move(clips);
    check.title = std::move(title);
    check.detail = "Detail";
    return check;
}

// Opens small projects in a real window and drives the export sheet through its own buttons.
// Answers for the file panels are queued on `desktop` before the click that asks for them; with
// nothing queued, the panel counts as cancelled.
class ExportSheetTest : public testing::UiTest {
protected:
    // The reviewer is static, so it would outlast the test that set it, and that one captures the
    // test's locals by reference. It is cleared before the base class takes its own things down.
    void TearDown() override {
        ExportChecks::setReviewer({});
        testing::UiTest::TearDown();
    }
    // Brings the main window to the front unless a sheet is open, in which case activation is left
    // as it is. The wait is checked with EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    EditorView& view() {
        if (QApplication::activeWindow() != &mainWindow() && !view_shown_sheet()) {
            mainWindow().activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&mainWindow(), 3000));
        }
        // Dereferenced without a check, so a project must be open by now and the window's content
        // must be an `EditorView`.
        return *qobject_cast<EditorView*>(mainWindow().rootView()->contentView());
    }
    // Looks the view up by itself instead of through `view()`, which calls this method and would
    // recurse. It also accepts a window whose content isn't an editor and answers false.
    bool view_shown_sheet() {
        auto* v = qobject_cast<EditorView*>(mainWindow().rootView()->contentView());
        return v && v->exportSheet();
    }
    ProjectEditor& editor() { return *app->getEditor(); }
    // Opens the sheet when none is showing, otherwise returns the open one. The reference is good
    // while that sheet stays open: after a close, call this again instead of using the old one.
    ExportSheet& sheet() {
        if (!view().exportSheet()) {
            view().setShowsExport(true);
            settle();
        }
        return *view().exportSheet();
    }
    // The run is reached through the view, not the sheet, so it can still be asked once the sheet
    // has closed.
    ExportRun& run() { return view().exportRun(); }
    std::string toast() { return app->getToast() ? app->getToast()->message : std::string(); }

    // A project of small pages (cheap to render), opened in the window.
    ProjectEditor& openPages(const std::string& name, int pages, Size size = {80, 60},
                             Workspace workspace = Workspace::design) {
        Project project = makeProject(name);
        project.format.size = size;
        project.workspace = workspace;
        // Copied out before the list is emptied below, as a template for the pages.
        Design page = project.designs.at(0);
        page.size = size;
        // Opaque red, so that a test can tell a kept background (red) from a dropped one (alpha
        // 0).
        page.background = Fill::color(RGBA{1, 0, 0, 1});
        project.designs = {};
        for (int i = 0; i < pages; ++i) {
            // The pages are copies of one template, so each needs an id of its own.
            page.id = Uuid::random();
            project.designs.push_back(page);
        }
        app->openEditor(std::move(project));
        settle();
        mainWindow();
        return editor();
    }

    // A montage of `size` holding one grey clip of `length` seconds.
    ProjectEditor& openMontage(double length, Size size = {160, 90}) {
        // Starts from a one-page project and swaps in the timeline without an undo step, so the
        // editor's history stays empty for tests that look at it.
        ProjectEditor& ed = openPages("Reel", 1, size, Workspace::montage);
        ed.applyWithoutUndo([&](Project& p) {
            Track track;
            track.kind = TrackKind::video;
            track.isMain = true;
            // A length of 0 leaves the main track without clips, which is how a test gets an empty
            // montage. Otherwise the clip starts at 0 and covers the whole frame.
            if (length > 0) track.clips.push_back(colourClip({0.5, 0.5, 0.5, 1}, {{0, 0}, size}, 0, length));
            p.timeline.tracks = {track};
            p.timeline.fps = 30;
        });
        return ed;
    }

    // Exports the montage in a format to a file of the scratch folder; waits for the end.
    std::filesystem::path exportMontage(const QString& format, const std::string& file,
                                        const QString& resolution = "720p",
                                        const QString& codec = "H.264") {
        // Goes through the sheet as a user would. Resolution and codec are set for MP4 alone,
        // since the sheet hides those pickers for the other formats; for them the two arguments
        // have no effect.
        ExportSheet& s = sheet();
        testing::click(s.movieFormatPicker()->segment(format), s.movieFormatPicker()->segment(format)->rect().center());
        if (format == "MP4 video") {
            s.resolutionPicker()->segment(resolution)->click();
            s.codecPicker()->segment(codec)->click();
        }
        const std::filesystem::path path = scratch / file;
        desktop.saveAnswers.push_back(path);
        // Taken before the click, because `isRunning()` is false both before the export starts and
        // after it ends. A higher run number together with not running means that this export has
        // ended, even if it was too quick to be seen running. A run that ends in an error counts
        // as well.
        const std::uint64_t before = run().runNumber();
        testing::click(s.exportButton(), s.exportButton()->rect().center());
        EXPECT_TRUE(testing::runEventsUntil([&] { return run().runNumber() > before && !run().isRunning(); },
                                            std::chrono::seconds(120)));
        settle();
        return path;
    }
};

// Walks the same sheet through a single page, two pages, a montage and an empty montage, closing
// it between projects so that each one gets a newly opened sheet.
TEST_F(ExportSheetTest, TheChoicesFollowTheWorkspaceAndTheFormat) {
    // Design exports pages (3D would too, but the window shows the montage in its place until
    // its view is built); the montage exports the video.
    for (Workspace workspace : {Workspace::design}) {
        openPages("Poster", 1).setWorkspace(workspace);
        settle();
        ExportSheet& s = sheet();
        EXPECT_EQ(s.titleLabel()->text(), "Export design");
        EXPECT_EQ(s.exportButton()->text(), "Export");
        ASSERT_TRUE(s.formatPicker());
        EXPECT_EQ(s.formatPicker()->labels(), (std::vector<QString>{"PNG", "JPG", "Photoshop (.psd)"}));
        EXPECT_EQ(s.scalePicker()->labels(), (std::vector<QString>{"×0.5", "×1", "×2", "×3"}));
        EXPECT_FALSE(s.movieFormatPicker());
        struct Row {
            const char* format;
            bool transparentShown;
        };
        // PNG comes last so that the transparency toggle has to come back after JPG and Photoshop
        // have hidden it.
        for (Row row : {Row{"JPG", false}, Row{"Photoshop (.psd)", false}, Row{"PNG", true}}) {
            s.formatPicker()->segment(row.format)->click();
            EXPECT_EQ(s.transparentToggle()->isVisible(), row.transparentShown) << row.format;
        }
        EXPECT_FALSE(s.allPagesToggle()->isVisible());
        s.closeButton()->click();
        settle();
        EXPECT_FALSE(view().showsExport());
    }
    openPages("Deck", 2);
    EXPECT_TRUE(sheet().allPagesToggle()->isVisible());
    EXPECT_EQ(sheet().allPagesToggle()->text(), "All pages (2)");
    sheet().reject();
    settle();

    openMontage(12.5);
    ExportSheet& s = sheet();
    EXPECT_EQ(s.titleLabel()->text(), "Export video");
    EXPECT_EQ(s.exportButton()->text(), "Export video");
    // The digits after the dot are frames, not hundredths: 12.5 s at 30 fps is 12 whole seconds
    // and 0.5 × 30 = 15 frames, hence 0:12.15.
    EXPECT_EQ(s.lengthLabel()->text(), "Length 0:12.15 · 30 fps");
    EXPECT_TRUE(s.checks()) << "the window's montage review looks before every export";
    struct Row {
        const char* format;
        const char* note;
    };
    // A null note stands for a format that shows no note. MP4 is last, so the resolution and codec
    // pickers must reappear after two formats that hide them.
    for (Row row : {Row{"GIF", ExportSheet::gifNote}, Row{"Audio only", ExportSheet::soundNote},
                    Row{"MP4 video", nullptr}}) {
        s.movieFormatPicker()->segment(row.format)->click();
        EXPECT_EQ(s.noteLabel()->isVisible(), row.note != nullptr) << row.format;
        if (row.note) {
            EXPECT_EQ(s.noteLabel()->text(), row.note);
        }
        EXPECT_EQ(s.resolutionPicker()->isVisible(), row.note == nullptr);
        EXPECT_EQ(s.codecPicker()->isVisible(), row.note == nullptr);
    }
    EXPECT_EQ(s.resolutionPicker()->labels(), (std::vector<QString>{"720p", "1080p", "2K", "4K"}));
    EXPECT_EQ(s.resolutionPicker()->value(), "1080p");
    EXPECT_EQ(s.codecPicker()->value(), "H.264");
    s.reject();
    settle();
    // No clips at all: the label still reads as a length of zero.
    openMontage(0);
    EXPECT_EQ(sheet().lengthLabel()->text(), "Length 0:00.00 · 30 fps");
}

TEST_F(ExportSheetTest, TheCheckBoxesReadClearlyInTheThemesColours) {
    openPages("Deck", 2);
    ExportSheet& s = sheet();
    // Sum of the differences in red, green and blue, from 0 for the same colour to 765 for black
    // against white. Alpha is left out.
    const auto distance = [](QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
               std::abs(qBlue(a) - b.blue());
    };
    for (QCheckBox* toggle : {s.transparentToggle(), s.allPagesToggle()}) {
        SCOPED_TRACE(toggle->text().toStdString());
        auto* box = qobject_cast<CheckBox*>(toggle);
        ASSERT_TRUE(box);
        const QRectF square = box->boxRect();
        // Grabs the box anew at each call, so the pixel shows the state set just before.
        const auto pixelAt = [&](QPoint at) { return box->grab().toImage().pixel(at); };
        // The box's leftmost pixel column, and a pixel inside clear of the tick.
        const QPoint edge(static_cast<int>(square.left()), static_cast<int>(square.center().y()));
        const QPoint inside(static_cast<int>(square.left()) + 3, static_cast<int>(square.top()) + 3);
        // Off: a border that stands out of the sheet, far more than a hairline would.
        toggle->setChecked(false);
        // More than 150 over three channels is an average of over 50 levels per channel.
        EXPECT_GT(distance(pixelAt(edge), Theme::panel()), 150);
        // On: the accent fills the box.
        toggle->setChecked(true);
        EXPECT_LT(distance(pixelAt(inside), Theme::accent()), 40);
        // The title in the primary text colour: its brightest pixel is nearly it.
        const QImage image = box->grab().toImage();
        // Starts above the largest possible distance of 765, so the first pixel looked at lowers
        // it; if the loops saw no pixel, the check below would fail. The nearest pixel is taken
        // because the edges of the letters blend into the background.
        int nearest = 999;
        for (int y = 0; y < image.height(); ++y)
            for (int x = static_cast<int>(square.right()) + 4; x < image.width(); ++x)
                nearest = std::min(nearest, distance(image.pixel(x, y), Theme::textPrimary()));
        EXPECT_LT(nearest, 40);
        // Off again, so the saved shot shows both boxes unchecked.
        toggle->setChecked(false);
    }
    testing::saveShot(grab(s), "export-sheet-check-boxes");
}

// Covers sizes that don't halve evenly and progress just short of the end, where rounding would
// show a wrong number.
TEST_F(ExportSheetTest, ThePixelSizeCutsTowardZeroAndTheProgressReadsInWholePercents) {
    struct Row {
        Size page;
        const char* scale;
        const char* expected;
    };
    // 1081 × 0.5 is 540.5 and reads 540, where rounding up would give 541. The other rows come out
    // whole.
    for (Row row : {Row{{1080, 1350}, "×0.5", "540 × 675 px"}, Row{{1081, 1920}, "×0.5", "540 × 960 px"},
                    Row{{1080, 1920}, "×3", "3240 × 5760 px"}, Row{{1080, 1920}, "×1", "1080 × 1920 px"}}) {
        openPages("Size", 1, row.page);
        sheet().scalePicker()->segment(row.scale)->click();
        EXPECT_EQ(sheet().sizeLabel()->text(), row.expected);
        // Closed in each round, so the next page size is read by a sheet opened for the new
        // project.
        sheet().reject();
        settle();
    }
    EXPECT_EQ(ExportSheet::makeProgressLabel(0), "Rendering… 0%");
    // 99.9% is cut to 99, so the label doesn't claim 100% before the end; a full 1 reads "Done"
    // instead of a number.
    EXPECT_EQ(ExportSheet::makeProgressLabel(0.999), "Rendering… 99%");
    EXPECT_EQ(ExportSheet::makeProgressLabel(1), "Done");
}

TEST_F(ExportSheetTest, PagesGoToNamedFilesAndTheCaptionOnlyBesideSeveralPages) {
    // The slash in the name would split it into a folder and a file, so the files below are
    // expected under "Ads-Spring". Twelve pages take the numbering across two digits: 01, 09, 10,
    // 12.
    ProjectEditor& ed = openPages("Ads/Spring", 12);
    ed.applyWithoutUndo([](Project& p) { p.social = SocialPost{"Spring is here", {"sale"}}; });
    ExportSheet& s = sheet();
    s.formatPicker()->segment("JPG")->click();
    s.allPagesToggle()->setChecked(true);
    const std::filesystem::path folder = scratch / "out";
    std::filesystem::create_directories(folder);
    // With all pages on, the sheet asks for a folder, and this is the answer the panel will give.
    desktop.panelAnswers.push_back({folder});
    s.exportButton()->click();
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].directories);
    EXPECT_EQ(desktop.panels[0].prompt, "Export Here");
    for (int i = 1; i <= 12; ++i) {
        const auto file = folder / fmt::format("Ads-Spring {:02d}.jpg", i);
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    // The caption file holds the post's text followed by one line end.
    EXPECT_EQ(readText(folder / "Ads-Spring caption.txt"),
              SocialPost({"Spring is here", {"sale"}}).makeText() + "\n");
    // For several pages the result is the folder, not one of its files, and that is what the file
    // manager is asked to reveal below.
    EXPECT_EQ(run().result(), folder);
    EXPECT_EQ(s.progressLabel()->text(), "Done");
    EXPECT_TRUE(s.showInFileManagerButton()->isVisible());
    // With a file manager the desktop answers; without one (offscreen, nothing on the bus)
    // the sheet also shows where the files are.
    FileManagerAvailability::setOverride(true);
    s.showInFileManagerButton()->click();
    EXPECT_EQ(desktop.revealedItems, std::vector<std::filesystem::path>{folder});
    EXPECT_FALSE(s.whereLabel()->isVisible());
    FileManagerAvailability::setOverride(false);
    s.showInFileManagerButton()->click();
    // The override is static, so it is taken off for the tests that follow.
    FileManagerAvailability::setOverride(std::nullopt);
    // The desktop is asked the second time as well; the label comes in addition to the request,
    // not in its place.
    EXPECT_EQ(desktop.revealedItems.size(), 2u);
    EXPECT_TRUE(s.whereLabel()->isVisible());
    EXPECT_EQ(s.whereLabel()->text().toStdString(),
              std::string(FileManagerAvailability::noFileManagerText) + folder.string());
    EXPECT_FALSE(s.errorLabel()->isVisible());

    // A cancelled panel starts nothing and takes the way to the last file away.
    s.exportButton()->click();
    settle();
    EXPECT_FALSE(run().result());
    EXPECT_FALSE(s.showInFileManagerButton()->isVisible());
    EXPECT_FALSE(s.whereLabel()->isVisible());

    // One page: a file of its own, never a caption; the toggle doesn't decide, the pages do.
    ed.applyWithoutUndo([](Project& p) {
        // The braces copy the first page before the assignment replaces the list. The social text
        // stays in the project, so the caption file missing further down is due to the page count.
        p.designs = {p.designs.at(0)};
    });
    settle();
    s.reject();
    settle();
    // A newly opened sheet: the JPG picked on the previous one isn't carried over, as the
    // suggested ".png" name shows.
    ExportSheet& single = sheet();
    const std::filesystem::path file = scratch / "one" / "Ads-Spring.png";
    std::filesystem::create_directories(file.parent_path());
    desktop.saveAnswers.push_back(file);
    single.exportButton()->click();
    settle();
    ASSERT_FALSE(desktop.savePanels.empty());
    EXPECT_EQ(desktop.savePanels.back().suggestedName, "Ads-Spring.png");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "Ads-Spring caption.txt"));
    EXPECT_EQ(run().result(), file);
}

// The same project and the same toggle go through both formats, so the format alone accounts for
// the difference.
TEST_F(ExportSheetTest, TransparencyIsForPNGOnlyAndPillowSeesIt) {
    openPages("Clear", 1, {40, 30});
    ExportSheet& s = sheet();
    s.transparentToggle()->setChecked(true);
    const auto png = scratch / "clear.png";
    desktop.saveAnswers.push_back(png);
    s.exportButton()->click();
    settle();
    ASSERT_TRUE(std::filesystem::exists(png));
    const std::string pixel = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" +
                              png.string() + "').convert('RGBA'); print(im.size, im.getpixel((5, 5)))\"";
    // The page has an opaque red background, so an alpha of 0 shows that it was left out. The size
    // is that of the page itself, as no other scale was picked.
    EXPECT_EQ(runCommand(pixel), "(40, 30) (0, 0, 0, 0)\n");

    // The toggle kept, the format switched to JPG: the page keeps its red background.
    s.formatPicker()->segment("JPG")->click();
    const auto jpg = scratch / "clear.jpg";
    desktop.saveAnswers.push_back(jpg);
    s.exportButton()->click();
    settle();
    const std::string rgb = runCommand("/usr/bin/python3 -c \"from PIL import Image; r, g, b = Image.open('" +
                                       jpg.string() + "').convert('RGB').getpixel((20, 15)); "
                                       "print(r > 240 and g < 16 and b < 16)\"");
    // JPEG is lossy, so red is tested with a margin instead of as exactly (255, 0, 0). The pixel
    // is the middle of the 40 × 30 page.
    EXPECT_EQ(rgb, "True\n");
}

TEST_F(ExportSheetTest, MoviesAreReadByFFprobe) {
    openMontage(1);
    struct Row {
        const char* codec;
        const char* expected;
    };
    // The 160 × 90 montage comes out at 1280 × 720, so the size follows the picker and not the
    // project. The tag is checked beside the codec because HEVC in an MP4 can also be tagged hev1.
    for (Row row : {Row{"H.264", "h264 avc1 1280 720 "}, Row{"HEVC", "hevc hvc1 1280 720 "}}) {
        const auto file = exportMontage("MP4 video", std::string("movie-") + row.codec + ".mp4", "720p", row.codec);
        // gtest evaluates the streamed message when the check fails, so the error is dereferenced
        // just when there is one.
        EXPECT_FALSE(run().error()) << *run().error();
        EXPECT_EQ(probe(file), row.expected);
        const auto boxes = testing::topLevelBoxes(file);
        // Compares positions in the file: `moov` is the index and `mdat` the media data. If `moov`
        // were missing, its position would be the number of boxes, which is never below that of
        // `mdat`, and the check would fail.
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the movie starts playing before it is all read";
        EXPECT_EQ(sheet().progressLabel()->text(), "Done");
        EXPECT_EQ(run().result(), file);
    }
    ASSERT_FALSE(desktop.savePanels.empty());
    // The suggestion comes from the project's name, "Reel", not from the names the files were
    // saved under.
    EXPECT_EQ(desktop.savePanels.back().suggestedName, "Reel.mp4");
}

TEST_F(ExportSheetTest, AGIFLoopsForeverAndSoundlessMontagesSaySo) {
    openMontage(1.5, {1280, 720});
    const auto gif = exportMontage("GIF", "loop.gif");
    ASSERT_FALSE(run().error()) << *run().error();
    const std::string info = runCommand("gifsicle --info " + quoted(gif));
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    EXPECT_NE(info.find("18 images"), std::string::npos) << info;  // ⌊12 × 1.5⌋
    // The pattern stops after the width because the height doesn't come out whole: 720 × 540 /
    // 1280 = 303.75.
    EXPECT_NE(info.find("logical screen 540x"), std::string::npos) << info;

    // The montage holds a single colour clip, so the run starts and ends with an error. The
    // helper's wait still finishes, since the failed run has a number of its own.
    const auto m4a = exportMontage("Audio only", "sound.m4a");
    ASSERT_TRUE(run().error());
    EXPECT_EQ(*run().error(), "This video has no sound to export");
    EXPECT_TRUE(sheet().errorLabel()->isVisible());
    EXPECT_FALSE(sheet().progressBar()->isVisible());
    // The GIF made just before had set a result; the failed run has cleared it.
    EXPECT_FALSE(run().result());
}

// Follows one export from a cancelled panel through closing and reopening the sheet to a late
// report, to show that its state lives with the editor's view.
TEST_F(ExportSheetTest, OneExportPerEditorThatOutlivesItsSheet) {
    openMontage(1);
    ExportSheet& s = sheet();
    s.resolutionPicker()->segment("720p")->click();
    // A cancelled panel starts nothing.
    s.exportButton()->click();
    settle();
    // Run numbers start at 0 and a cancelled panel uses none up.
    EXPECT_EQ(run().runNumber(), 0u);
    EXPECT_FALSE(s.progressBar()->isVisible());

    desktop.saveAnswers.push_back(scratch / "later.mp4");
    s.exportButton()->click();
    // The panel answers from the event loop; the export starts then.
    ASSERT_TRUE(testing::runEventsUntil([&] { return run().isRunning() || run().runNumber() > 0; }));
    const std::size_t panels = desktop.savePanels.size();
    // The checks inside hold just while the export is under way, so they are skipped if it has
    // ended. The same question is asked again below, after events have had time to run.
    if (run().isRunning()) {
        EXPECT_TRUE(view().exportSheet()->progressBar()->isVisible());
        EXPECT_FALSE(view().exportSheet()->exportButton()->isEnabled());
        // Return does nothing while it runs.
        testing::keyClick(view().exportSheet(), Qt::Key_Return);
        EXPECT_EQ(desktop.savePanels.size(), panels);
        // Closed and opened again: the sheet shows the export under way.
        view().setShowsExport(false);
        settle();
        if (run().isRunning()) {
            view().setShowsExport(true);
            settle();
            EXPECT_TRUE(view().exportSheet()->progressBar()->isVisible());
            view().setShowsExport(false);
            settle();
        }
    }
    // Both paths above leave the sheet closed if the export was still running, which the toast
    // below depends on.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !run().isRunning(); }, std::chrono::seconds(120)));
    settle();
    // It ended with no sheet open: a toast says so.
    EXPECT_EQ(toast(), "Exported later.mp4");
    EXPECT_TRUE(std::filesystem::exists(scratch / "later.mp4"));
    // A report arriving after the end changes nothing.
    run().reportProgress(run().runNumber(), 0.3);
    // The late report carries the right run number, so it is turned down because the run has
    // ended, not because it belongs to another one. Progress stays at 1 instead of falling to 0.3.
    EXPECT_EQ(run().progress(), 1.0);
}

TEST_F(ExportSheetTest, CancelStopsTheExportAndKeepsTheEarlierFile) {
    // Long enough that the export is still under way when Cancel comes.
    openMontage(120, {1280, 720});
    for (const QString format : {QString("MP4 video"), QString("GIF")}) {
        const std::filesystem::path folder = scratch / ("cancel-" + format.toStdString());
        std::filesystem::create_directories(folder);
        const std::filesystem::path file =
            folder / (format == "GIF" ? "Reel.gif" : "Reel.mp4");
        // An earlier export of the same kind (its signature), which the cancelled one keeps.
        const std::string earlier =
            format == "GIF" ? std::string("GIF89a an earlier export")
                            : std::string("\0\0\0\x14" "ftypisom\0\0\0\0isom", 20) + "an earlier export";
        // The MP4 signature is built with an explicit length of 20 because it contains zero bytes,
        // at which a plain C string would stop. Its literal is split after `\x14` because the `f`
        // of "ftyp" is a hex digit and would be read as part of the escape.
        std::ofstream(file, std::ios::binary) << earlier;
        // On the second round this is the sheet still open from the first, so the GIF also shows
        // that a cancelled export leaves it ready for another.
        ExportSheet& s = sheet();
        EXPECT_FALSE(s.cancelButton()->isVisible()) << "nothing to cancel yet";
        s.movieFormatPicker()->segment(format)->click();
        desktop.saveAnswers.push_back(file);
        const std::uint64_t before = run().runNumber();
        s.exportButton()->click();
        // Waits for progress above 0, so Cancel comes once rendering has got somewhere and not
        // merely after the start. Progress has no value when idle, hence the fallback to 0.
        ASSERT_TRUE(testing::runEventsUntil(
            [&] { return run().isRunning() && run().progress().value_or(0) > 0; },
            std::chrono::seconds(60)));
        settle();
        ASSERT_TRUE(s.cancelButton()->isVisible());
        EXPECT_FALSE(s.exportButton()->isEnabled());
        // A second export never starts on top of this one.
        run().startMontage("mp4", editor().getProject(), folder / "second.mp4", ExportSettings{});
        EXPECT_EQ(run().runNumber(), before + 1);

        testing::click(s.cancelButton(), s.cancelButton()->rect().center());
        ASSERT_TRUE(testing::runEventsUntil([&] { return !run().isRunning(); },
                                            std::chrono::seconds(30)));
        settle();
        // The earlier file is untouched and nothing of the new one is left.
        EXPECT_EQ(readText(file), earlier) << format.toStdString();
        // Lists the whole folder instead of testing for known names, so a temporary file under
        // whatever name would be found too.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{file.filename().string()}) << format.toStdString();
        // An idle sheet: no bar, no error, nothing to show, Export ready, no toast.
        EXPECT_FALSE(run().progress());
        EXPECT_FALSE(run().error());
        EXPECT_FALSE(run().result());
        EXPECT_FALSE(s.progressBar()->isVisible());
        EXPECT_FALSE(s.errorLabel()->isVisible());
        EXPECT_FALSE(s.showInFileManagerButton()->isVisible());
        EXPECT_FALSE(s.cancelButton()->isVisible());
        EXPECT_TRUE(s.exportButton()->isEnabled());
        EXPECT_EQ(toast(), "");
    }
}

// Goes round twice between sheet and chip: closed by Escape, then by the close button, and brought
// back by a click on the chip each time. One of the two is visible while the export runs, not
// both.
TEST_F(ExportSheetTest, AClosedSheetLeavesAChipThatBringsItBack) {
    openMontage(120, {1280, 720});
    // The chip belongs to the top bar, so this pointer is used for the whole test while sheets
    // open and close.
    ExportChip* chip = view().topBar()->exportChip();
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->isVisible());
    const std::filesystem::path file = scratch / "chip.mp4";
    desktop.saveAnswers.push_back(file);
    sheet().exportButton()->click();
    // The export must still be running at each step below, which is why the montage is two minutes
    // long and the test waits for the first progress.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return run().isRunning() && run().progress().value_or(0) > 0; },
        std::chrono::seconds(60)));
    settle();
    // The sheet shows the export, not the chip.
    EXPECT_FALSE(chip->isVisible());
    // Escape closes the sheet; the export goes on and the chip shows how far it is.
    testing::keyClick(view().exportSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view().showsExport());
    ASSERT_TRUE(run().isRunning());
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(chip->text().startsWith("Rendering… ")) << chip->text().toStdString();
    // The chip has to fit within the bar's height, not be cut off at its top or bottom.
    EXPECT_GE(chip->geometry().top(), 0);
    EXPECT_LE(chip->geometry().bottom(), view().topBar()->height());
    testing::saveShot(view().topBar()->grab().toImage(), "export-chip-top-bar");

    // A click on the chip opens the sheet on the export under way.
    testing::click(chip, chip->rect().center());
    settle();
    ASSERT_TRUE(view().showsExport());
    EXPECT_FALSE(chip->isVisible());
    // Taken anew, as the sheet that started the export was closed by Escape.
    ExportSheet& s = *view().exportSheet();
    EXPECT_TRUE(s.progressBar()->isVisible());
    EXPECT_TRUE(s.cancelButton()->isVisible());
    EXPECT_FALSE(s.exportButton()->isEnabled());

    // Closed by its × this time, then stopped from the sheet the chip brings back.
    testing::click(s.closeButton(), s.closeButton()->rect().center());
    settle();
    EXPECT_TRUE(chip->isVisible());
    testing::click(chip, chip->rect().center());
    settle();
    ASSERT_TRUE(view().showsExport());
    view().exportSheet()->cancelButton()->click();
    ASSERT_TRUE(testing::runEventsUntil([&] { return !run().isRunning(); },
                                        std::chrono::seconds(30)));
    settle();
    EXPECT_FALSE(chip->isVisible());
    // There was no earlier file at this path, so after the cancel there must be none.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(view().exportSheet()->exportButton()->isEnabled());
}

// Passes the findings in directly, so no review has to run and the widget can be shown without the
// sheet.
TEST_F(ExportSheetTest, TheGivenChecksShowByWeightAndFoldPastFour) {
    openMontage(2);
    using W = VideoCheck::Weight;
    struct Row {
        std::vector<VideoCheck> list;
        const char* summary;  // none when hidden
        int rows;
        const char* toggle;   // none when absent
    };
    std::vector<VideoCheck> six = {finding(W::fix, 1, "a"),  finding(W::fix, 2, "b"),
                                   finding(W::look, 1, "c"), finding(W::look, 2, "d"),
                                   finding(W::look, 3, "e"), finding(W::look, 4, "f")};
    // The last five of the six, with the remaining "fix" turned into "look" on the next line, so
    // that this list has nothing to fix.
    std::vector<VideoCheck> five(six.begin() + 1, six.end());
    five[0].weight = W::look;
    // Four findings fit without folding; five show four and "1 more", six show four and "2 more".
    // With both weights present the summary counts those to fix: six findings, two of them "fix",
    // read "2 to fix".
    const Row rows[] = {
        {{}, nullptr, 0, nullptr},
        {std::vector<VideoCheck>(six.begin() + 2, six.end()), "4 to look at", 4, nullptr},
        {five, "5 to look at", 4, "1 more"},
        {six, "2 to fix", 4, "2 more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list.size());
        auto& checks = make<ExportChecks>(editor(), [](const VideoCheck&) {}, row.list);
        show(checks, {440, 480});
        EXPECT_FALSE(checks.spinner()->isVisible());
        EXPECT_EQ(checks.summaryLabel()->isVisible(), row.summary != nullptr);
        if (row.summary) {
            EXPECT_EQ(checks.summaryLabel()->text(), row.summary);
        }
        EXPECT_EQ(checks.nothingLabel()->isVisible(), row.list.empty());
        // Each finding shown has its own Show button, so their number is the number of rows: at
        // most four while folded, the full list once unfolded.
        EXPECT_EQ(checks.showButtons().size(), static_cast<std::size_t>(row.rows));
        EXPECT_EQ(checks.toggleButton()->isVisible(), row.toggle != nullptr);
        if (row.toggle) {
            EXPECT_EQ(checks.toggleButton()->text(), row.toggle);
            checks.toggleButton()->click();
            settle();
            EXPECT_TRUE(checks.scrollArea()->isVisible());
            EXPECT_EQ(checks.scrollArea()->height(), ExportChecks::scrollHeight);
            EXPECT_EQ(checks.showButtons().size(), row.list.size());
            EXPECT_EQ(checks.toggleButton()->text(), "Show fewer");
        }
    }
    // Times are cut to whole seconds and don't go below zero: 7.4 reads 0:07 and -2 reads 0:00.
    auto& timed = make<ExportChecks>(editor(), [](const VideoCheck&) {},
                                     std::vector<VideoCheck>{finding(W::look, 7.4, "x"), finding(W::look, -2, "y")});
    show(timed, {440, 200});
    ASSERT_EQ(timed.showButtons().size(), 2u);
    EXPECT_EQ(timed.showButtons()[0]->toolTip(), "Go to 0:07 in the editor");
    EXPECT_EQ(timed.showButtons()[1]->toolTip(), "Go to 0:00 in the editor");
}

TEST_F(ExportSheetTest, ShowGoesToTheFindingAndAnOlderReviewIsDropped) {
    // Holds the callbacks of reviews that were asked for, so the test decides when each one
    // finishes and in which order.
    std::vector<std::function<void(std::vector<VideoCheck>)>> pending;
    ProjectEditor& ed = openMontage(4);
    // In place of the window's own review.
    ExportChecks::setReviewer([&](const Project&, std::function<void(std::vector<VideoCheck>)> done) {
        pending.push_back(std::move(done));
    });
    const Uuid clip = ed.getProject().timeline.tracks.at(0).clips.at(0).id;
    ExportSheet& s = sheet();
    ASSERT_TRUE(s.checks());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(s.checks()->lookingLabel()->isVisible());
    // An edit while it looks: a second review; the first one finishing last is not shown.
    ed.renameProject("Reel 2");
    settle();
    ASSERT_EQ(pending.size(), 2u);
    // The newer review answers first with one finding, then the older one with two. If the late
    // answer were taken, the list would have two entries titled "old".
    pending[1]({finding(VideoCheck::Weight::fix, 2.5, "Words off screen", {clip})});
    pending[0]({finding(VideoCheck::Weight::look, 1, "old"), finding(VideoCheck::Weight::look, 2, "old")});
    settle();
    // Both are ASSERTs because the lines after them dereference the list and its first entry.
    ASSERT_TRUE(s.checks()->list());
    ASSERT_EQ(s.checks()->list()->size(), 1u);
    EXPECT_EQ(s.checks()->list()->front().title, "Words off screen");
    EXPECT_EQ(s.checks()->summaryLabel()->text(), "1 to fix");

    // Show moves the playhead to the finding's time, selects its clips and closes the sheet.
    s.checks()->showButtons().at(0)->click();
    settle();
    EXPECT_DOUBLE_EQ(ed.getPlayhead(), 2.5);
    EXPECT_EQ(ed.getSelectedClips(), std::set<Uuid>{clip});
    EXPECT_FALSE(view().showsExport());
    // Going to a finding isn't an edit: the rename is the one undo step, as moving the playhead
    // and selecting clips add none.
    EXPECT_TRUE(ed.getHistory().applied == std::vector<std::string>{"Rename"});
}

}  // namespace
}  // namespace pelmora

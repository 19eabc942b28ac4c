// Page pictures from the layer renderer: project thumbnails and carousel exports.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <fstream>
#include <sstream>

#include "editor/EditorFixture.h"
#include "platform/ScratchFolder.h"
#include "state/ProjectStore.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::drainBackgroundWork;
using testing::EditorTest;

class PagePicturesTest : public EditorTest {
protected:
    // Builds one page per size, and the colours repeat when there are fewer of them than pages, so
    // at least one is needed. The white dot spans a quarter of the width and height at the top
    // left, which gives each picture a spot that differs from its background.
    static Project withPages(const std::string& name, const std::vector<Size>& sizes,
                             const std::vector<RGBA>& colors) {
        Project project = makeProject(name);
        project.designs.clear();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Design page;
            page.name = "Slide " + std::to_string(i + 1);
            page.size = sizes[i];
            page.background = Fill::color(colors[i % colors.size()]);
            Layer dot;
            dot.name = "Dot";
            dot.content = LayerContent::color(Fill::color({1, 1, 1, 1}));
            dot.frame = {{0, 0}, {sizes[i].width / 4, sizes[i].height / 4}};
            page.layers = {dot};
            project.designs.push_back(page);
        }
        return project;
    }
    // Turns the export's callback into a return value. The callback writes to a local variable, so
    // background work has to be drained before this returns. The scale of 0.1 makes a 1080 page
    // 108 pixels wide.
    ProjectEditor::CarouselExport exportPages(ProjectEditor& editor, const fs::path& folder,
                                              const std::string& format) {
        std::optional<ProjectEditor::CarouselExport> result;
        editor.exportCarouselPages(folder, format, 0.1,
                                   [&](ProjectEditor::CarouselExport r) { result = r; });
        drainBackgroundWork();
        EXPECT_TRUE(result);
        return result ? *result : ProjectEditor::CarouselExport{};
    }
    static QColor colorAt(const fs::path& file, int x, int y) {
        const QImage image(QString::fromStdString(file.string()));
        // A missing or unreadable file fails here with its path, and the invalid colour returned
        // then spares the pixel access.
        EXPECT_FALSE(image.isNull()) << file;
        return image.isNull() ? QColor() : QColor(image.pixel(x, y));
    }
    // Allows 6 steps per channel because JPEG compression shifts even flat colours a little.
    static bool nearColor(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
               std::abs(a.blue() - b.blue()) <= 6;
    }
};

TEST_F(PagePicturesTest, ThumbnailsOfTheFirstPageAreSavedAtTheirSize) {
    struct Row {
        Size page;
        QSize pixels;
    };
    // The longer side becomes 480 pixels, for small pages too: 1080 by 1920 shrinks by 4 to 270 by
    // 480, and 200 by 100 grows to 480 by 240.
    for (const Row& row : {Row{{1080, 1920}, {270, 480}}, Row{{200, 100}, {480, 240}}}) {
        ProjectEditor& editor = open(withPages("Thumb", {row.page}, {{1, 0, 0, 1}}));
        editor.save();
        // The thumbnail is written in the background, so reading it before this could find no
        // file.
        drainBackgroundWork();
        const QImage saved(QString::fromStdString(
            ProjectStore::makeThumbnailURL(editor.getProject().id).string()));
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.size(), row.pixels);
        // The dot's quarter is white, the rest the red background.
        EXPECT_TRUE(nearColor(saved.pixel(2, 2), Qt::white));
        EXPECT_TRUE(nearColor(saved.pixel(saved.width() - 3, saved.height() - 3), Qt::red));
    }
}

TEST_F(PagePicturesTest, CarouselPagesAreWrittenAndReplaced) {
    testing::ScratchFolder scratchFolder;
    // Neither folder exists yet; the export has to create both levels.
    const fs::path folder = scratchFolder / "out" / "deeper";
    // The colon and the slash can't stay in a file name, so the expected names have a hyphen for
    // each.
    Project project = withPages("Tips: 5/7", {{1080, 1080}, {1080, 1080}, {1080, 1080}},
                                {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
    project.social = SocialPost{"  Hello\n", {"a", "b"}};
    ProjectEditor& editor = open(project);

    const ProjectEditor::CarouselExport jpg = exportPages(editor, folder, "jpg");
    ASSERT_FALSE(jpg.error) << *jpg.error;
    // Three pages and the caption, which comes last in the list.
    ASSERT_EQ(jpg.files.size(), 4u);
    EXPECT_EQ(jpg.files[0], folder / "Tips- 5-7 01.jpg");
    EXPECT_EQ(jpg.files[2], folder / "Tips- 5-7 03.jpg");
    EXPECT_EQ(jpg.files[3], folder / "Tips- 5-7 caption.txt");
    // The dot covers 108 / 4 = 27 pixels, so (80, 80) shows the background and (5, 5) the dot.
    EXPECT_TRUE(nearColor(colorAt(jpg.files[1], 80, 80), Qt::green));
    EXPECT_TRUE(nearColor(colorAt(jpg.files[1], 5, 5), Qt::white));
    std::ifstream text(jpg.files[3]);
    std::stringstream caption;
    caption << text.rdbuf();
    // The text is trimmed, and the tags follow after an empty line, each with a # in front.
    EXPECT_EQ(caption.str(), "Hello\n\n#a #b\n");

    // "JPG" is not "jpg": PNG. Exporting again replaces the pictures.
    editor.editProject("Background", [](Project& p) {
        p.designs.mutableAt(0).background = Fill::color({1, 1, 0, 1});
    });
    const ProjectEditor::CarouselExport png = exportPages(editor, folder, "JPG");
    ASSERT_FALSE(png.error);
    EXPECT_EQ(png.files[0], folder / "Tips- 5-7 01.png");
    EXPECT_TRUE(nearColor(colorAt(png.files[0], 80, 80), Qt::yellow));
    // The first page's jpg was red before the edit, so yellow here shows that the existing file
    // was overwritten.
    const ProjectEditor::CarouselExport again = exportPages(editor, folder, "jpg");
    EXPECT_TRUE(nearColor(colorAt(again.files[0], 80, 80), Qt::yellow));

    // An empty post writes no caption file.
    editor.setCarouselCaption("  ", {});
    EXPECT_EQ(exportPages(editor, scratchFolder / "empty", "png").files.size(), 3u);
    EXPECT_FALSE(fs::exists(scratchFolder / "empty" / "Tips- 5-7 caption.txt"));
}

TEST_F(PagePicturesTest, APageThatCannotBeDrawnStopsTheExportWithItsNumber) {
    testing::ScratchFolder scratchFolder;
    // The second page has no area, so it can't be drawn, while its neighbours can.
    ProjectEditor& editor =
        open(withPages("Broken", {{100, 100}, {0, 0}, {100, 100}}, {{1, 0, 0, 1}}));
    const ProjectEditor::CarouselExport result = exportPages(editor, scratchFolder.path(), "png");
    ASSERT_TRUE(result.error);
    // The message counts pages from 1, as the file names do.
    EXPECT_EQ(*result.error, "Page 2 couldn't be rendered.");
    EXPECT_TRUE(fs::exists(scratchFolder / "Broken 01.png"));  // written before it stays
    EXPECT_FALSE(fs::exists(scratchFolder / "Broken 03.png"));

    // A folder that cannot be made: the file system's error, nothing written.
    const fs::path blocked = scratchFolder / "file";
    // An ordinary file takes the place of the parent folder, so "sub" can't be created below it.
    std::ofstream(blocked) << "x";
    EXPECT_TRUE(exportPages(editor, blocked / "sub", "png").error);
}

}  // namespace
}  // namespace pelmora

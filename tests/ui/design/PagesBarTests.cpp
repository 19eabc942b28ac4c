// The pages bar on a real editor: its parts for the pages and post a project has, its
// actions and their undo names, the zoom read-outs and slider, and the thumbnails: rendered
// off the main thread only for the pages that changed, the page's fill where there is no
// picture, and a render that ends after its thumbnail, bar or editor is gone changing nothing.
// Then the post caption's pop-over: how the hashtags are read back, when it saves, and
// "Copy".

#include "ui/design/PagesBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/design/CaptionButton.h"
#include "ui/design/PageThumb.h"
#include "ui/design/QuietSymbolButton.h"

namespace pelmora {
namespace {

Layer pagesBarShape(const char* name, Rect frame) {
    return ProjectEditor::makePlainLayer(name, LayerContent::shape(ShapeContent(ShapeKind::rectangle)),
                                         frame);
}

class PagesBarTest : public testing::UiTest {
protected:
    // A project of `pages` pages, each with a shape, the page at `current` current.
    ProjectEditor& openPages(int pages, int current = 0, bool post = false) {
        ProjectEditor& ed = openProject("Carousel");
        ed.applyWithoutUndo([&](Project& p) {
            Design& first = p.designs.mutableAt(0);
            first.layers.push_back(pagesBarShape("Card", {{100, 100}, {400, 300}}));
            for (int i = 1; i < pages; ++i) {
                Design page = p.designs[0];
                page.id = Uuid::random();
                page.name = "Page " + std::to_string(i + 1);
                p.designs.push_back(page);
            }
            if (post) p.social = SocialPost{"Summer", {"travel"}};
        });
        ed.setCurrentDesignID(ed.getProject().designs[static_cast<std::size_t>(current)].id);
        return ed;
    }
    PagesBar& showBar(ProjectEditor& ed) {
        PagesBar& bar = show(make<PagesBar>(ed), QSize(1000, PagesBar::barHeight));
        renderAll();
        return bar;
    }
    void renderAll() {
        testing::drainBackgroundWork();
        settle();
        testing::drainBackgroundWork();
        settle();
    }
    static void clickOn(QWidget* widget) {
        testing::click(widget, QRect(QPoint(0, 0), widget->size()).center());
        settle();
    }
};

TEST_F(PagesBarTest, ThePartsFollowThePagesAndThePost) {
    struct Row {
        const char* name;
        int pages;
        int current;
        bool post;
        const char* counter;
        bool video;
    };
    const Row rows[] = {
        {"one page", 1, 0, false, "1/1", false},
        {"two pages", 2, 1, false, "2/2", true},
        {"five pages with a post", 5, 1, true, "2/5", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectEditor& ed = openPages(row.pages, row.current, row.post);
        PagesBar& bar = showBar(ed);
        EXPECT_EQ(bar.counter()->text(), row.counter);
        EXPECT_EQ(bar.videoButton()->isVisible(), row.video);
        EXPECT_EQ(bar.captionButton()->isVisible(), row.post);
        ASSERT_EQ(bar.thumbs().size(), static_cast<std::size_t>(row.pages));
        for (int i = 0; i < row.pages; ++i) {
            EXPECT_EQ(bar.thumbs()[static_cast<std::size_t>(i)]->index(), i);
            EXPECT_EQ(bar.thumbs()[static_cast<std::size_t>(i)]->isSelected(), i == row.current);
        }
        // Without a post the parts close up: the counter follows the strip's buttons.
        EXPECT_EQ(bar.videoButton()->toolTip(),
                  "All the pages as a video: one after the other, each for as long as it takes to read");
    }
}

TEST_F(PagesBarTest, ActionsMakeTheirEditsAndTheRefusedDeleteSaysWhy) {
    ProjectEditor& ed = openPages(3, 1);
    PagesBar& bar = showBar(ed);
    // Add after the second of three: the new page is the third and current.
    clickOn(bar.addButton());
    EXPECT_EQ(ed.getUndoName(), "Add page");
    EXPECT_EQ(ed.findCurrentDesignIndex(), 2u);
    EXPECT_EQ(bar.counter()->text(), "3/4");
    EXPECT_EQ(bar.addButton()->toolTip(), "Add a page");

    // A thumbnail's click: its page, nothing selected, no entry.
    ed.setSelection({ed.getProject().designs[0].layers[0].id});
    const std::size_t depth = ed.getUndoStack().size();
    clickOn(bar.thumbs()[0]);
    EXPECT_EQ(ed.getCurrentDesignID(), ed.getProject().designs[0].id);
    EXPECT_TRUE(ed.getSelection().empty());
    EXPECT_EQ(ed.getUndoStack().size(), depth);

    // The menu: its items in order, then each.
    const Uuid first = ed.getProject().designs[0].id;
    QMenu* menu = bar.makePageMenu(first);
    QStringList titles;
    for (QAction* item : menu->actions()) titles << item->text();
    EXPECT_EQ(titles, (QStringList{"Duplicate Page", "Send to Video", "Delete Page"}));
    menu->actions()[0]->trigger();
    settle();
    EXPECT_EQ(ed.getUndoName(), "Duplicate page");
    EXPECT_EQ(ed.getProject().designs.size(), 5u);
    EXPECT_EQ(bar.thumbs().size(), 5u);
    const Uuid copy = ed.getCurrentDesignID();
    bar.makePageMenu(copy)->actions()[2]->trigger();
    settle();
    EXPECT_EQ(ed.getUndoName(), "Delete page");
    EXPECT_EQ(bar.thumbs().size(), 4u);
    EXPECT_FALSE(bar.thumb(copy));

    // A page the video shows is not deleted: the toast says why.
    bar.makePageMenu(first)->actions()[1]->trigger();
    settle();
    EXPECT_EQ(ed.getWorkspace(), Workspace::montage);
    ed.setWorkspace(Workspace::design);
    app->setToast(std::nullopt);
    bar.makePageMenu(first)->actions()[2]->trigger();
    settle();
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, ProjectEditor::pageUsedInVideoMessage);
    EXPECT_TRUE(bar.thumb(first));
    EXPECT_EQ(ed.getProject().designs.size(), 4u);

    // "Video": the pages laid out in the montage.
    clickOn(bar.videoButton());
    EXPECT_EQ(ed.getUndoName(), "Pages to video");

    // The only page is never deleted.
    ProjectEditor& single = openPages(1);
    PagesBar& alone = showBar(single);
    alone.makePageMenu(single.getProject().designs[0].id)->actions()[2]->trigger();
    settle();
    EXPECT_EQ(single.getProject().designs.size(), 1u);
    EXPECT_EQ(alone.counter()->text(), "1/1");
}

TEST_F(PagesBarTest, ZoomReadsTruncatedAndOnlyTheUsersSliderMovesWriteIt) {
    ProjectEditor& ed = openPages(1);
    PagesBar& bar = showBar(ed);
    const struct {
        double zoom;
        const char* shown;
    } rows[] = {{0.05, "5%"}, {3.0, "300%"}, {0.999, "99%"}, {0.35, "35%"}, {5.0, "500%"}};
    for (const auto& row : rows) {
        ed.setZoom(row.zoom);
        settle();
        EXPECT_EQ(bar.percent()->text(), row.shown) << row.zoom;
        // Following the editor writes nothing back (5 stays 5 beyond the slider's end).
        EXPECT_EQ(ed.getZoom(), row.zoom);
    }
    EXPECT_EQ(bar.zoomSlider()->value(), bar.zoomSlider()->maximum());
    // The user's move writes the zoom.
    bar.zoomSlider()->setValue(0);
    settle();
    EXPECT_DOUBLE_EQ(ed.getZoom(), PagesBar::minZoom);
    EXPECT_EQ(bar.percent()->text(), "5%");
    // Fit asks the canvas once per press.
    const std::int64_t request = ed.getFitRequest();
    clickOn(bar.fitButton());
    EXPECT_EQ(ed.getFitRequest(), request + 1);
    EXPECT_EQ(bar.fitButton()->toolTip(), "Zoom to fit (Ctrl+0)");
    EXPECT_EQ(ed.getUndoStack().size(), 0u);
}

TEST_F(PagesBarTest, AnEditRendersOnlyItsPagesThumbnailAndTheStripStays) {
    ProjectEditor& ed = openPages(3);
    PagesBar& bar = showBar(ed);
    for (PageThumb* thumb : bar.thumbs()) {
        EXPECT_EQ(thumb->rendersStarted(), 1u);
        ASSERT_TRUE(thumb->image());
        EXPECT_EQ(std::max(thumb->image()->width(), thumb->image()->height()), 120);
    }
    const int builds = bar.stripBuilds();
    const Uuid second = ed.getProject().designs[1].id;
    ed.setCurrentDesignID(second);
    ed.setSelection({ed.getCurrentDesign().layers[0].id});
    ed.updateDesign("Move", [](Layer& l) { l.frame.origin.x += 40; });
    renderAll();
    const std::vector<PageThumb*> thumbs = bar.thumbs();
    EXPECT_EQ(thumbs[0]->rendersStarted(), 1u);
    EXPECT_EQ(thumbs[1]->rendersStarted(), 2u);
    EXPECT_EQ(thumbs[2]->rendersStarted(), 1u);
    EXPECT_EQ(bar.stripBuilds(), builds);
    // A burst of changes while one render runs is followed by one render of the last value.
    for (int i = 0; i < 10; ++i) ed.updateDesign("Move", [](Layer& l) { l.frame.origin.x += 1; });
    renderAll();
    EXPECT_LE(thumbs[1]->rendersStarted(), 4u);
    EXPECT_EQ(thumbs[1]->rendersStarted(), thumbs[1]->rendersFinished());
    EXPECT_EQ(thumbs[1]->design(), ed.getProject().designs[1]);
}

TEST_F(PagesBarTest, APageWithoutAPictureShowsItsFill) {
    const RGBA red{0.9, 0.1, 0.1, 1};
    struct Row {
        const char* name;
        Size size;
        bool picture;
    };
    const Row rows[] = {{"empty page", {0, 0}, false},
                        {"20000 px page", {20000, 20000}, true},
                        {"a sliver", {20000, 0.0001}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Design page;
        page.size = row.size;
        page.background = Fill::color(red);
        const std::optional<QImage> picture = PageThumb::render(page, RenderScope{});
        EXPECT_EQ(picture.has_value(), row.picture);
        if (picture) EXPECT_LT(std::max(picture->width(), picture->height()), 20000);
        PageThumb& thumb = show(make<PageThumb>(page, 0, false), QSize(46, 46));
        thumb.setDesign(page, RenderScope{});
        renderAll();
        EXPECT_EQ(thumb.image().has_value(), row.picture);
        const QImage shot = grab(thumb);
        EXPECT_TRUE(testing::colourNear(testing::colourAt(shot, QPoint(shot.width() * 3 / 4, shot.height() / 4)),
                                        QColor::fromRgbF(0.9f, 0.1f, 0.1f), 12));
    }
}

TEST_F(PagesBarTest, ARenderEndingAfterItsThumbnailBarOrEditorIsGoneChangesNothing) {
    for (const char* gone : {"thumbnail", "bar", "editor"}) {
        SCOPED_TRACE(gone);
        ProjectEditor& ed = openPages(2);
        auto* bar = new PagesBar(ed);
        bar->resize(900, PagesBar::barHeight);
        bar->show();
        settle();
        // Renders are running now; then their owner goes.
        if (std::string(gone) == "thumbnail") {
            ed.deletePage(ed.getProject().designs[1].id);
            settle();
            EXPECT_EQ(bar->thumbs().size(), 1u);
        } else if (std::string(gone) == "bar") {
            delete bar;
            bar = nullptr;
        } else {
            app->closeEditor();
            settle();
        }
        testing::drainBackgroundWork();
        settle();
        if (bar) {
            for (PageThumb* thumb : bar->thumbs()) EXPECT_TRUE(thumb->image());
            delete bar;
        }
    }
}

// --- The caption -------------------------------------------------------------------------------

TEST_F(PagesBarTest, TheHashtagsAreReadBackCleaned) {
    struct Row {
        const char* name;
        std::string tags;
        std::vector<std::string> read;
    };
    const Row rows[] = {
        {"capitals and repeats", "#Travel, #travel food", {"travel", "food"}},
        {"nine separators",
         "a b,c\nd\ve\ff\rg\xC2\x85h\xE2\x80\xA8i\xE2\x80\xA9j",
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"ten tags keep eight", "#1 #2 #3 #4 #5 #6 #7 #8 #9 #10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"punctuation only", "#!! #ok", {"ok"}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SocialPost post = CaptionButton::readPost("  Hello\n", row.tags);
        EXPECT_EQ(post.caption, "  Hello\n");
        EXPECT_EQ(post.hashtags, row.read);
    }
    // Nine separators part ten pieces (the tenth dropped by the limit of eight, above).
    for (const char* pair : {"h\xE2\x80\xA8i", "i\xE2\x80\xA9j"})
        EXPECT_EQ(CaptionButton::readPost("", pair).hashtags.size(), 2u) << pair;
    EXPECT_EQ(CaptionButton::tagsText({"love", "travel"}), "#love #travel");
}

TEST_F(PagesBarTest, ThePopoverSavesOnceWhenItClosesAndCopiesThePost) {
    ProjectEditor& ed = openPages(2, 0, true);
    PagesBar& bar = showBar(ed);
    CaptionButton& button = *bar.captionButton();
    EXPECT_EQ(button.toolTip(), "The text and hashtags that go under the post");
    // Opened and closed untouched: no entry.
    clickOn(&button);
    ASSERT_TRUE(button.shows());
    EXPECT_EQ(button.popover()->captionField()->toPlainText(), "Summer");
    EXPECT_EQ(button.popover()->tagsField()->text(), "#travel");
    button.popover()->close();
    settle();
    EXPECT_EQ(ed.getUndoStack().size(), 0u);

    // Typed into and closed: one "Caption".
    clickOn(&button);
    QTest::keyClicks(button.popover()->tagsField(), ", #Food");
    button.popover()->captionField()->setPlainText("\n Beach day \n");
    button.popover()->close();
    settle();
    EXPECT_EQ(ed.getUndoStack().size(), 1u);
    EXPECT_EQ(ed.getUndoName(), "Caption");
    ASSERT_TRUE(ed.getProject().social);
    EXPECT_EQ(ed.getProject().social->caption, "\n Beach day \n");
    EXPECT_EQ(ed.getProject().social->hashtags, (std::vector<std::string>{"travel", "food"}));

    // An undo elsewhere shows on the next opening.
    ed.undo();
    clickOn(&button);
    EXPECT_EQ(button.popover()->tagsField()->text(), "#travel");
    button.popover()->tagsField()->setText("#travel #sea");
    // "Copy" saves, fills the clipboard with the trimmed post and says so; the pop-over stays.
    clickOn(button.popover()->copyButton());
    EXPECT_TRUE(button.shows());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Caption copied");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Summer\n\n#travel #sea");
    EXPECT_EQ(ed.getProject().social->hashtags, (std::vector<std::string>{"travel", "sea"}));
    const std::size_t depth = ed.getUndoStack().size();
    button.popover()->close();
    settle();
    EXPECT_EQ(ed.getUndoStack().size(), depth);

    // An empty post copies an empty text and still says so.
    ed.setCarouselCaption("", {});
    clickOn(&button);
    app->setToast(std::nullopt);
    clickOn(button.popover()->copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Caption copied");
    button.popover()->close();
    settle();

    // Without a post there is no button.
    ed.applyWithoutUndo([](Project& p) { p.social.reset(); });
    settle();
    EXPECT_FALSE(button.isVisible());
}

}  // namespace
}  // namespace pelmora

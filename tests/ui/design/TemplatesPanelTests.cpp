// The templates panel on a real application model and editor: the live filter over names and
// tags, the previews rendered off the main thread at the project's size, a click laying a
// template out on the current page (one undo entry), and previews that finish after their
// panel is gone.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "templates/DesignTemplates.h"
#include "ui/design/TemplateThumb.h"
#include "ui/design/TemplatesPanel.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/kit/Controls.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

std::vector<std::string> shownNames(const TemplatesPanel& panel) {
    std::vector<std::string> names;
    for (const TemplateThumb* card : panel.shownCards()) names.push_back(card->entry().name);
    return names;
}

class TemplatesPanelTest : public testing::UiTest {
protected:
    // The order matters: renders still running on the shared thread pool end first, then settle()
    // lets what they sent arrive on the main thread, and only then does the base class tear down.
    // The slot is erased because the registry is shared between tests, and a factory left there
    // would reach the next one. Erasing a slot that was not filled does nothing.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        settle();
        WorkspaceSlots::installed().panels.erase(DesignPanel::templates);
        UiTest::TearDown();
    }
    ProjectEditor& openSized(Size size) {
        app->openEditor(Project::create(CanvasFormat{"custom", "Custom", size, "square", false},
                                        "Templates"));
        settle();
        return *app->getEditor();
    }
    // Hidden cards are passed over, so a card that is filtered out cannot hold up a wait. The
    // answer is therefore also true when no card is visible, which is why callers show the panel
    // first.
    static bool previewsDone(const TemplatesPanel& panel) {
        for (const TemplateThumb* card : panel.cards())
            if (card->isVisible() && !card->image()) return false;
        return true;
    }
};

TEST_F(TemplatesPanelTest, TheSearchNarrowsByNameAndTagsWhileTyped) {
    openSized({1080, 1920});
    auto& panel = make<TemplatesPanel>(*app->getEditor());
    show(panel, {330, 720});
    const std::vector<std::string> all = {"Shock thumbnail", "Quote",   "Galaxy launch",
                                          "Before / After",  "Top 3",   "50% off",
                                          "Minimal",         "Did you know\u2026?"};
    struct Case {
        std::string query;
        std::vector<std::string> shown;
    };
    // The cases run on one panel, each query replacing the last, so cards hidden by one case have
    // to come back in the next. "PROMO" and "post" occur in none of the names they find, so those
    // matches come from tags, and "did" finds "Did you know" despite the capital.
    const std::vector<Case> cases = {
        {"", all},
        {"PROMO", {"Galaxy launch", "50% off"}},
        {"post", {"Quote", "Minimal"}},
        {"did", {"Did you know\u2026?"}},
        // One space: the names and tags holding a space.
        {" ", {"Shock thumbnail", "Galaxy launch", "Before / After", "Top 3", "50% off",
               "Did you know\u2026?"}},
        {"zebra", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("query '" + c.query + "'");
        panel.setQuery(c.query);
        settle();
        EXPECT_EQ(shownNames(panel), c.shown);
        // Counted over cards(), not shownCards(), so the widgets' own visibility is checked and
        // not just the list the panel reports.
        int visible = 0;
        for (const TemplateThumb* card : panel.cards()) visible += card->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, static_cast<int>(c.shown.size()));
        EXPECT_TRUE(panel.tipLabel()->isVisible());
    }
    // Typed into the field, the list follows the text.
    QLineEdit* field = panel.searchField()->field();
    field->clear();
    QTest::keyClicks(field, "sale");
    settle();
    EXPECT_EQ(panel.query(), "sale");
    EXPECT_EQ(shownNames(panel), (std::vector<std::string>{"50% off"}));
    EXPECT_EQ(panel.tipLabel()->text().toStdString(), std::string(TemplatesPanel::tip));
}

TEST_F(TemplatesPanelTest, PreviewsFitIn260PixelsAtTheProjectsSize) {
    struct Case {
        Size size;
        QSize pixels;
    };
    // The longer side becomes 260 pixels and the other keeps the proportion: 1080 x 260 / 1920 =
    // 146.25, so 146 by 260, while a square page gives 260 by 260.
    for (const Case& c : {Case{{1080, 1920}, {146, 260}}, Case{{1080, 1080}, {260, 260}}}) {
        for (const DesignTemplate& entry : DesignTemplate::all()) {
            SCOPED_TRACE(entry.id);
            const std::optional<QImage> picture = TemplateThumb::render(entry, c.size);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->size(), c.pixels);
            // Drawn: the page's opaque background with more than one colour on it.
            const QColor corner = picture->pixelColor(0, 0);
            EXPECT_EQ(corner.alpha(), 255);
            // Every second pixel each way is sampled, 73 x 130 = 9490 of them for the tall
            // picture, and more than 50 must differ from the corner.
            int differing = 0;
            for (int y = 0; y < picture->height(); y += 2)
                for (int x = 0; x < picture->width(); x += 2)
                    differing += picture->pixelColor(x, y) != corner ? 1 : 0;
            EXPECT_GT(differing, 50);
        }
    }
    // The panel's cards render at the project's size, off the main thread.
    openSized({1080, 1920});
    auto& panel = make<TemplatesPanel>(*app->getEditor());
    show(panel, {330, 1400});
    ASSERT_TRUE(testing::runEventsUntil([&] { return previewsDone(panel); }));
    // previewsDone() ignores hidden cards, but this loop dereferences the image of each card. No
    // query is set here, so no card is filtered out of the wait above.
    for (const TemplateThumb* card : panel.cards()) EXPECT_EQ(card->image()->size(), QSize(146, 260));
    // The minimal card shows its white page in the plate.
    const QImage shot = grab(panel);
    const TemplateThumb* minimal = panel.cards()[6];
    // The shot is of the whole panel, so the card's origin is mapped into panel coordinates.
    // Stopping at plateHeight leaves out whatever the card holds below its plate.
    const QRect plate(minimal->mapTo(&panel, QPoint(0, 0)),
                      QSize(minimal->width(), TemplateThumb::plateHeight));
    EXPECT_GT(testing::countNear(shot, Qt::white, 4, plate), 3000);
    testing::saveShot(shot, "templates-panel");
}

TEST_F(TemplatesPanelTest, UsingATemplateOnAnotherSizedPageKeepsThePageAndUndoesInOneStep) {
    ProjectEditor& editor = openSized({1080, 1920});
    // This page is square while the project is 1080 by 1920, so a layout made for the wrong one of
    // the two sizes shows in the frames below. Its name, duration and guides are values the
    // template has to leave alone.
    Design second;
    second.name = "Square page";
    second.size = {1080, 1080};
    second.duration = 7;
    second.guides = std::vector<PageGuide>{PageGuide{Uuid::random(), PageGuide::Axis::vertical, 300}};
    editor.editProject("Add page", [&](Project& p) { p.designs.push_back(second); });
    editor.setCurrentDesignID(second.id);
    const Layer note = editor.addText("Old", TextStyle{}, std::nullopt);
    ASSERT_EQ(editor.getSelection(), std::set<Uuid>{note.id});
    // A copy, taken after the set-up edits, so the undo at the end has to bring back the old text
    // as well. The entry count is read here too, which leaves the click as the one edit it can
    // grow by.
    const Design before = editor.getCurrentDesign();
    const std::size_t entries = editor.getHistory().applied.size();

    auto& panel = make<TemplatesPanel>(editor);
    show(panel, {330, 1400});
    TemplateThumb* minimal = panel.cards()[6];
    ASSERT_EQ(minimal->entry().id, "minimal");
    EXPECT_EQ(minimal->toolTip(), "Replaces the page (Ctrl+Z to undo)");
    // The card was laid out at the project's size; the click uses the page's own.
    EXPECT_EQ(minimal->canvasSize(), (Size{1080, 1920}));
    QTest::mouseClick(minimal, Qt::LeftButton, {}, QPoint(40, 40));
    settle();

    const Design& page = editor.getCurrentDesign();
    EXPECT_EQ(page.id, second.id);
    EXPECT_EQ(page.name, "Square page");
    EXPECT_EQ(page.size, (Size{1080, 1080}));
    EXPECT_DOUBLE_EQ(page.duration, 7);
    EXPECT_EQ(page.guides, second.guides);
    EXPECT_EQ(page.background, Fill::color(RGBA::fromHexValue(0xFFFFFF)));
    ASSERT_EQ(page.layers.size(), 2u);
    EXPECT_EQ(page.layers[0].name, "Title");
    EXPECT_EQ(page.layers[1].name, "Point");
    // With both sides 1080 the frame is x 86.4, y 108 and 86.4 by 86.4. On a page 1920 high, a y
    // of 0.1 of the height would be 192.
    EXPECT_EQ(page.layers[1].frame, (Rect{{0.08 * 1080, 0.1 * 1080}, {0.08 * 1080, 0.08 * 1080}}));
    // The title's box is fitted to its two lines.
    EXPECT_NE(page.layers[0].frame.size.height, 0.28 * 1080);
    EXPECT_TRUE(editor.getSelection().empty());
    EXPECT_EQ(editor.getHistory().applied.size(), entries + 1);
    EXPECT_EQ(editor.getHistory().applied.back(), "Use template");
    // The first page is untouched.
    EXPECT_EQ(editor.getProject().designs[0].layers.size(), 0u);

    editor.undo();
    EXPECT_EQ(editor.getCurrentDesign(), before);
}

TEST_F(TemplatesPanelTest, PreviewsFinishingAfterThePanelIsGoneChangeNothing) {
    ProjectEditor& editor = openSized({1080, 1920});
    const Project project = editor.getProject();
    const EditorHistory history = editor.getHistory();
    {
        // A local object in its own block, not made with make(), so the panel and its cards are
        // destroyed at the closing brace. There is no settle() inside, because the eight renders
        // must still count as running when the panel goes.
        TemplatesPanel panel(editor);
        panel.resize(330, 1400);
        panel.show();
        int running = 0;
        for (const TemplateThumb* card : panel.cards()) running += card->isRendering() ? 1 : 0;
        EXPECT_EQ(running, 8);
    }
    // The renders end and their results reach the main thread after the cards are gone.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_EQ(editor.getProject(), project);
    EXPECT_EQ(editor.getHistory(), history);
    EXPECT_TRUE(editor.getSelection().empty());
}

TEST_F(TemplatesPanelTest, TheWorkspaceShowsThePanelAtTheSmallestWindow) {
    // The slot is filled before the project opens and the panel is chosen, so the factory is there
    // when the workspace needs it.
    WorkspaceSlots::installed().panels[DesignPanel::templates] = &TemplatesPanel::make;
    ProjectEditor& editor = openSized({1080, 1920});
    editor.setPanel(DesignPanel::templates);
    MainWindow& window = mainWindow();
    window.resize(MainWindow::smallestSize);
    settle();
    auto* panel = window.findChild<TemplatesPanel*>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(testing::runEventsUntil([&] { return previewsDone(*panel); }));
    settle();
    const QImage shot = grab(window);
    testing::saveShot(shot, "templates-panel-in-window");
    // The two columns of cards fit the panel's width.
    const TemplateThumb* second = panel->shownCards()[1];
    // QRect::right() is x + width - 1, and the box is in panel coordinates. In a panel 330 wide
    // the second card may reach 316 at most.
    const QRect box(second->mapTo(panel, QPoint(0, 0)), second->size());
    EXPECT_LE(box.right(), panel->width() - 14);
}

}  // namespace
}  // namespace pelmora

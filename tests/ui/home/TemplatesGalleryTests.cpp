// The home screen's sections and its templates on a real application model: the section
// column, the gallery in both modes, the trend and design cards (what they show, the panel
// they open, the projects they make) and the rows with "See all".

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <fstream>

#include "editor/ProjectEditor.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "templates/TemplateStore.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/frame/QuickStart.h"
#include "ui/home/DesignTemplateCard.h"
#include "ui/home/HomeSectionColumn.h"
#include "ui/home/HomeSectionView.h"
#include "ui/home/HomeView.h"
#include "ui/home/TemplateCard.h"
#include "ui/home/TemplatesGallery.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// Each test gets a template store in its scratch folder and one home screen around it. The screen
// is built at the first call of home(), so a test can set the section and mode on the app
// beforehand and see the screen start from them.
class TemplatesGalleryTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        store.emplace(scratch / "templates.json");
        // A copy of a built-in with its own id and the isMine flag. It gives the trend gallery a
        // ninth card, at index 8 after the eight built-ins, and it is the one card whose menu
        // offers deletion.
        TrendTemplate mine = TrendTemplate::builtIns()[5];
        mine.id = "mine-1";
        mine.name = "My own cut";
        mine.isMine = true;
        store->setMine({mine});
    }
    void TearDown() override {
        // The home screen was given a pointer to the store, so the store goes only after the base
        // tear-down has run.
        UiTest::TearDown();
        store.reset();
    }
    // A home screen on the test's store, with a factory screen that is a plain view.
    HomeView& home() {
        // Built once per test: later calls return the same screen, so resizes and clicks add up on
        // one view.
        if (!home_) {
            // The object name is how a test recognises the factory page without needing a real
            // factory screen.
            home_ = &make<HomeView>(*app, nullptr, &*store, [](AppModel&, QWidget* parent) {
                auto* plain = new QWidget(parent);
                plain->setObjectName("plainFactory");
                return plain;
            });
            show(*home_, QSize(1280, 860));
        }
        return *home_;
    }
    TemplatesGallery& gallery() { return *home().gallery(); }
    // Returns a copy, so a test may change it freely. An unknown id records a failure but doesn't
    // stop the test, which goes on with an empty template.
    static TrendTemplate builtIn(const std::string& id) {
        for (const TrendTemplate& t : TrendTemplate::builtIns())
            if (t.id == id) return t;
        ADD_FAILURE() << id;
        return {};
    }
    // Writes a small one-colour image that can be imported. QImage picks the file format from the
    // suffix of the name, so the name must end in one it can write.
    std::filesystem::path picture(const std::string& name) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        const auto path = scratch / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return path;
    }
    // No toast and a toast with an empty message both read as "".
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }

    std::optional<TemplateStore> store;
    HomeView* home_ = nullptr;
};

TEST_F(TemplatesGalleryTest, TheSectionColumnShowsHomeTemplatesAndTheFactory) {
    HomeSectionColumn& column = *home().sectionColumn();
    std::vector<QString> titles;
    // The titles are collected in the order of sections(), so a changed order fails as well as a
    // changed name.
    for (HomeSection s : HomeSectionColumn::sections()) titles.push_back(column.button(s)->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Home", "Templates", "Video Factory", "Brand kit",
                                            "Settings"}));
    EXPECT_EQ(home().currentPage(), home().homePage());
    EXPECT_TRUE(column.button(HomeSection::home)->isCurrent());

    testing::click(column.button(HomeSection::templates),
                   column.button(HomeSection::templates)->rect().center());
    settle();
    EXPECT_EQ(app->getSection(), HomeSection::templates);
    EXPECT_EQ(home().currentPage(), home().gallery());
    EXPECT_TRUE(column.button(HomeSection::templates)->isCurrent());

    testing::click(column.button(HomeSection::factory), column.button(HomeSection::factory)->rect().center());
    settle();
    // Stops the test here if there is no factory screen. It exists only while its section is
    // shown, as the end of the test checks.
    ASSERT_TRUE(home().factoryScreen());
    EXPECT_EQ(home().currentPage()->objectName(), "plainFactory");
    // Sections not listed show Home, and leaving the factory ends its screen.
    app->setSection(HomeSection::media);
    settle();
    EXPECT_EQ(home().currentPage(), home().homePage());
    EXPECT_FALSE(home().factoryScreen());
    EXPECT_TRUE(column.button(HomeSection::home)->isCurrent());
}

// The screen is first built below, with section and mode already set, so the first half checks
// what it reads from the model at the start. The switch and the change to 3D then check that it
// follows later changes.
TEST_F(TemplatesGalleryTest, TheGalleryFollowsTheHomeMode) {
    app->setSection(HomeSection::templates);
    app->setHomeMode(Workspace::montage);
    settle();
    EXPECT_EQ(gallery().titleLabel()->text(), "Trending templates");
    EXPECT_EQ(gallery().subtitleLabel()->text(), TemplatesGallery::trendSubtitle);
    // Eight built-ins in their own order, then the user's own template.
    ASSERT_EQ(gallery().trendCards().size(), 9u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(gallery().trendCards()[i]->entry().id, TrendTemplate::builtIns()[i].id);
    EXPECT_EQ(gallery().trendCards()[8]->entry().name, "My own cut");
    EXPECT_TRUE(gallery().designCards().empty());
    testing::saveShot(grab(home()), "templates-montage");

    // The gallery's switch changes the home mode of the whole screen.
    QAbstractButton* design = gallery().modeSwitch()->segmentButton(Workspace::design);
    ASSERT_TRUE(design);
    testing::click(design, design->rect().center());
    settle();
    EXPECT_EQ(app->getHomeMode(), Workspace::design);
    EXPECT_EQ(gallery().titleLabel()->text(), "Design templates");
    EXPECT_EQ(gallery().subtitleLabel()->text(), TemplatesGallery::designSubtitle);
    ASSERT_EQ(gallery().designCards().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(gallery().designCards()[i]->entry().id, DesignTemplate::all()[i].id);
    EXPECT_TRUE(gallery().trendCards().empty());
    // The switch has no segment for 3D, yet the home mode can still be 3D. The gallery then shows
    // the design templates, as checked next.
    EXPECT_FALSE(gallery().modeSwitch()->segmentButton(Workspace::scene3D));
    app->setHomeMode(Workspace::scene3D);
    settle();
    EXPECT_EQ(gallery().titleLabel()->text(), "Design templates");
    EXPECT_EQ(gallery().designCards().size(), 8u);
}

// Works out the grid a second time from the room and compares it with the real cards. With 1050 of
// room in montage, (1050 + 20) / (250 + 20) gives 3 columns. Even columns would be (1050 - 40) /
// 3, about 336, so they stop at 320. The grid then uses 3 × 320 + 40 = 1000, leaving 25 on either
// side.
TEST_F(TemplatesGalleryTest, GalleryColumnsGrowOnlyToTheirMostAndTheGridIsCentred) {
    struct Mode {
        Workspace workspace;
        TemplatesGallery::ColumnRange range;
        int gap;
    };
    const Mode modes[] = {{Workspace::montage, {250, 320}, 20},
                          {Workspace::design, {170, 220}, 16}};
    app->setSection(HomeSection::templates);
    for (const Mode& mode : modes) {
        app->setHomeMode(mode.workspace);
        settle();
        int capped = 0;
        // A step of 23 gives 27 widths, from 1000 to 1598, that fall unevenly around the points
        // where a column is added.
        for (int width = 1000; width <= 1600; width += 23) {
            SCOPED_TRACE(::testing::Message() << int(mode.workspace) << " at " << width);
            home().resize(width, 860);
            settle();
            // Only the current mode has cards, so one of the two loops adds nothing and the list
            // holds the grid on show.
            std::vector<QWidget*> cards;
            for (QWidget* card : gallery().trendCards()) cards.push_back(card);
            for (QWidget* card : gallery().designCards()) cards.push_back(card);
            ASSERT_GE(cards.size(), 8u);
            // The room is that of the cards' parent, not of the window, which also holds the
            // section column.
            const int room = cards[0]->parentWidget()->width();
            const int columns = std::max(1, (room + mode.gap) / (mode.range.min + mode.gap));
            const double even = double(room - mode.gap * (columns - 1)) / columns;
            // Cut down to whole pixels, because the card width is compared exactly.
            const int expected = int(std::min(even, double(mode.range.max)));
            if (even > mode.range.max) ++capped;
            const double used = columns * std::min(even, double(mode.range.max)) + mode.gap * (columns - 1);
            EXPECT_EQ(cards[0]->width(), expected);
            EXPECT_LE(cards[0]->width(), mode.range.max);
            // As much room on either side of the grid.
            EXPECT_NEAR(cards[0]->x(), (room - used) / 2.0, 1.5);
            const QWidget* last = cards[std::size_t(columns - 1)];
            // The right edge gathers the rounding of several columns, so it gets a pixel more
            // tolerance than the left.
            EXPECT_NEAR(room - (last->x() + last->width()), (room - used) / 2.0, 2.5);
            // The last card expected in the first row must share its y. An earlier wrap would put
            // it lower.
            EXPECT_EQ(last->y(), cards[0]->y());
        }
        // The widths passed through some where even columns would be wider than the most.
        EXPECT_GT(capped, 0);
    }
    home().resize(1180, 860);
    app->setHomeMode(Workspace::montage);
    settle();
    testing::saveShot(grab(home()), "templates-columns-capped");
}

TEST_F(TemplatesGalleryTest, TrendCardsShowTheirSkyShotsAndLength) {
    // A seed of 0 or a null summary means that the value isn't checked for that row. The message
    // is checked for all of them, with singular and plural wording.
    struct Row {
        const char* id;
        std::uint32_t seed;
        const char* summary;
        const char* message;
    };
    const Row rows[] = {
        {"switch", 2480955249u, "2 shots · 15 s", "Choose 2 videos or photos for “Switch on the drop”"},
        {"pov", 1462987074u, "1 shot · 7 s", "Choose 1 video or photo for “POV”"},
        {"beat8", 0, "9 shots · 7 s", "Choose 9 videos or photos for “8 beats”"},
        {"dump", 0, "10 shots · 5 s", "Choose 10 videos or photos for “Photo dump”"},
        {"tuto", 0, nullptr, "Choose 3 videos or photos for “3-step tutorial”"},
    };
    for (const Row& row : rows) {
        const TrendTemplate t = builtIn(row.id);
        if (row.summary) EXPECT_EQ(TemplateCard::makeSummary(t), row.summary) << row.id;
        EXPECT_EQ(TemplateCard::makePanelMessage(t), row.message) << row.id;
        TemplateCard card(*app, *store, t);
        if (row.seed) EXPECT_EQ(card.sky().seed, row.seed) << row.id;
        EXPECT_FLOAT_EQ(card.sky().intensity, 0.9f);
        EXPECT_FLOAT_EQ(card.sky().milkyWay, 0.f);
    }
    // Bars as long as the shots: 7.2 : 7.8 for the switch, ten equal for the dump, and at
    // least 3 wide however short the shot.
    const std::vector<double> bars = TemplateCard::makeBarWidths(builtIn("switch"), 240);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[0] / bars[1], 7.2 / 7.8, 1e-9);
    EXPECT_NEAR(bars[0], 7.2 * (240 - 4) / 15.0, 1e-9);
    const std::vector<double> dump = TemplateCard::makeBarWidths(builtIn("dump"), 240);
    ASSERT_EQ(dump.size(), 10u);
    for (double w : dump) EXPECT_DOUBLE_EQ(w, dump[0]);
    TrendTemplate uneven = builtIn("pov");
    // By its share the first bar would be about 0.04 wide (0.01 s of 60.01 s), so the lower limit
    // decides.
    uneven.slotList = {{0.01, "blink", std::nullopt}, {60, "long", std::nullopt}};
    EXPECT_DOUBLE_EQ(TemplateCard::makeBarWidths(uneven, 240)[0], 3.0);

    // The drawn strip: two bars of the switch card in the white of the strip.
    app->setSection(HomeSection::templates);
    app->setHomeMode(Workspace::montage);
    settle();
    TemplateCard* card = gallery().trendCards()[0];
    ASSERT_EQ(card->entry().id, "switch");
    EXPECT_EQ(card->summaryLabel()->text(), "2 shots · 15 s");
    const QImage shot = grab(*card->preview());
    // The row to scan lies 6 above the strip's lower padding, where it crosses the bars.
    const int y = TemplateCard::previewHeight - int(TemplateCard::stripPadding) - 6;
    // Counts the changes from dark to bright along that row. A bar counts once however wide it is,
    // and two bars count as two only if something darker lies between them.
    int runs = 0;
    bool inBar = false;
    for (int x = 0; x < shot.width(); ++x) {
        const bool bright = QColor(shot.pixel(x, y)).lightness() > 150;
        if (bright && !inBar) ++runs;
        inBar = bright;
    }
    EXPECT_EQ(runs, 2);
}

TEST_F(TemplatesGalleryTest, HoverOutlinesTheCardAndOnlyOwnTemplatesCanBeDeleted) {
    app->setSection(HomeSection::templates);
    app->setHomeMode(Workspace::montage);
    settle();
    TemplateCard* builtInCard = gallery().trendCards()[0];
    testing::mouseMove(builtInCard, QPointF(40, 40));
    settle();
    EXPECT_TRUE(builtInCard->isHovering());
    const QImage hovered = grab(*builtInCard->preview());
    // Looks only at the top three pixel rows of the preview, where the outline runs, so accent
    // colour further down can't pass for it.
    EXPECT_GT(testing::countNear(hovered, Theme::accent(), 40, QRect(0, 0, hovered.width(), 3)), 20);
    QEvent leave(QEvent::Leave);
    // sendEvent delivers at once, so the hover can be checked without settling.
    QCoreApplication::sendEvent(builtInCard, &leave);
    EXPECT_FALSE(builtInCard->isHovering());

    auto texts = [](QMenu* menu) {
        std::vector<QString> out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out.push_back(a->text());
        return out;
    };
    // The menu comes back without being shown, and the test deletes it.
    QMenu* menu = builtInCard->makeContextMenu();
    EXPECT_EQ(texts(menu), (std::vector<QString>{"Use"}));
    delete menu;
    TemplateCard* own = gallery().trendCards()[8];
    menu = own->makeContextMenu();
    ASSERT_EQ(texts(menu), (std::vector<QString>{"Use", "Delete template"}));
    // Delete is the last action, as the line above has just made sure.
    menu->actions().back()->trigger();
    delete menu;
    // After this the gallery has one card fewer, so own may point to a deleted card and isn't used
    // again.
    settle();
    EXPECT_TRUE(store->getMine().empty());
    EXPECT_EQ(gallery().trendCards().size(), 8u);
}

TEST_F(TemplatesGalleryTest, ATrendCardMakesAMontageFromThePickedFiles) {
    app->setSection(HomeSection::templates);
    app->setHomeMode(Workspace::montage);
    settle();
    // Cancelled: nothing.
    TemplateCard* switchCard = gallery().trendCards()[0];
    // No answer is queued for the panel, which counts as a cancel. The panel is still recorded, so
    // its title, prompt and multiple choice can be read.
    testing::click(switchCard, QPointF(60, 60));
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_EQ(desktop.panels[0].title, "Choose 2 videos or photos for “Switch on the drop”");
    EXPECT_EQ(desktop.panels[0].prompt, "Create");
    EXPECT_TRUE(desktop.panels[0].multiple);
    settle();
    EXPECT_FALSE(app->getEditor());

    // One answer is the whole list of files picked in one panel. It must be queued before the
    // panel opens.
    desktop.panelAnswers.push_back({picture("one.png"), picture("two.png")});
    switchCard->chooseMedia();
    // The project arrives later through the event loop. The wait is an ASSERT because the editor
    // is dereferenced right after it.
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getEditor() != nullptr; }));
    // A reference into the editor's project, so it is read only before closeEditor().
    const Project& made = app->getEditor()->getProject();
    EXPECT_EQ(made.workspace, Workspace::montage);
    EXPECT_EQ(toastText(), std::string(TemplateCard::musicPrefix) + *builtIn("switch").musicHint);
    // The whole text is spelled out too, since the line above would also pass if prefix or hint
    // changed.
    EXPECT_EQ(toastText(), "Add your music: A trending sound with a drop around 7 s");
    // The project is in the project store as well as in the editor.
    EXPECT_TRUE(app->getProjects().load(made.id).has_value());
    app->closeEditor();
    settle();

    // Nothing importable: no project, no message.
    app->setToast(std::nullopt);
    std::ofstream(scratch / "notes.txt") << "text";
    gallery().trendCards()[5]->createProject({scratch / "notes.txt"});
    settle();
    // That no editor opened means something only once the import has finished. Without this the
    // check could pass too early.
    testing::drainBackgroundWork();
    settle();
    EXPECT_FALSE(app->getEditor());
    EXPECT_EQ(toastText(), "");
    // POV has no music hint: no toast.
    TemplateCard* pov = nullptr;
    for (TemplateCard* c : gallery().trendCards())
        if (c->entry().id == "pov") pov = c;
    ASSERT_TRUE(pov);
    pov->createProject({picture("three.png")});
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getEditor() != nullptr; }));
    EXPECT_EQ(toastText(), "");
}

TEST_F(TemplatesGalleryTest, DesignCardsRenderTheirPagesAndMakeInstagramPosts) {
    app->setSection(HomeSection::templates);
    app->setHomeMode(Workspace::design);
    settle();
    const std::vector<DesignTemplateCard*> cards = gallery().designCards();
    ASSERT_EQ(cards.size(), 8u);
    // The pictures are rendered in the background, so all eight must be there before any image()
    // is read.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        return std::all_of(cards.begin(), cards.end(), [](auto* c) { return c->image().has_value(); });
    }));
    for (DesignTemplateCard* card : cards) {
        // The longer side is 360 and the width 288, so the height is 360. That is 4:5, the same
        // shape as a 1080 × 1350 post.
        EXPECT_EQ(std::max(card->image()->width(), card->image()->height()), 360);
        EXPECT_EQ(card->image()->width(), 288);
    }
    testing::saveShot(grab(home()), "templates-design");
    // Whatever the template's tags (the "sale" one is a story), a 1080 × 1350 post.
    DesignTemplateCard* sale = cards[5];
    ASSERT_EQ(sale->entry().id, "sale");
    // One click is enough here: a design template needs no media, so no panel has to be answered.
    testing::click(sale, QPointF(40, 40));
    settle();
    ASSERT_TRUE(app->getEditor());
    const Project& made = app->getEditor()->getProject();
    EXPECT_EQ(made.format.id, "post");
    EXPECT_EQ(made.format.size, (Size{1080, 1350}));
    EXPECT_EQ(made.workspace, Workspace::design);
    EXPECT_EQ(made.name, "50% off");
    ASSERT_EQ(made.designs.size(), 1u);
    EXPECT_EQ(made.designs[0].name, "Promo");
    EXPECT_FALSE(made.designs[0].layers.empty());
}

TEST_F(TemplatesGalleryTest, HomeRowsSeeAllOpensTheGalleryInTheSameMode) {
    app->setHomeMode(Workspace::montage);
    settle();
    // The type of the row depends on the mode. The cast gives null for the other type, so it also
    // checks that the right row is there.
    auto* trend = qobject_cast<TrendRow*>(home().templatesRow());
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->section()->titleLabel()->text(), "Trending templates");
    EXPECT_FALSE(trend->section()->subtitleLabel());
    EXPECT_EQ(trend->cards().size(), 9u);
    EXPECT_EQ(trend->cards()[0]->width(), TrendRow::cardWidth);
    ASSERT_TRUE(trend->section()->actionButton());
    EXPECT_EQ(trend->section()->actionButton()->text(), "See all");
    testing::saveShot(grab(home()), "home-with-trend-row");

    app->setHomeMode(Workspace::design);
    settle();
    // The row is asked for again, since the change of mode put one of another type in its place.
    auto* design = qobject_cast<DesignTemplatesRow*>(home().templatesRow());
    ASSERT_TRUE(design);
    EXPECT_EQ(design->section()->titleLabel()->text(), "Design templates");
    EXPECT_EQ(design->cards().size(), 8u);
    EXPECT_EQ(design->cards()[0]->width(), DesignTemplatesRow::cardWidth);
    EXPECT_TRUE(design->isVisible());
    QAbstractButton* seeAll = design->section()->actionButton();
    ASSERT_TRUE(seeAll->isVisible());
    testing::click(seeAll, seeAll->rect().center());
    settle();
    EXPECT_EQ(app->getSection(), HomeSection::templates);
    EXPECT_EQ(app->getHomeMode(), Workspace::design);
    EXPECT_EQ(home().currentPage(), home().gallery());
}

TEST_F(TemplatesGalleryTest, TheFactoryTileOpensTheVideoFactory) {
    // With a project open, the tile has to close the editor as well as change the section. No home
    // screen is built, so this checks the model alone.
    openProject("Trip", Workspace::montage);
    QuickStarts::perform(QuickStart::factory, *app);
    settle();
    EXPECT_FALSE(app->getEditor());
    EXPECT_EQ(app->getSection(), HomeSection::factory);
    EXPECT_TRUE(QuickStarts::isOffered(QuickStart::factory));
}

}  // namespace
}  // namespace pelmora

/*
 * Drives the home screen, the create overlay with its open-file shelf, the brand kit page and the
 * embedded settings through the app's main window, then checks what the app model, the open editor
 * and the stored files say. The tests follow one path: send a click, key or drop, call settle() so
 * that the widgets catch up, then read the result. Work that ends later, such as thumbnails or
 * opening a picture or movie, is awaited with runEventsUntil. The fixtures look up views through
 * the main window on each call, so a view has to be showing before its accessor is used.
 */
#include "ui/home/HomeView.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractButton>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>

#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "templates/Formats.h"
#include "render/FillPainter.h"
#include "support/MediaFixtures.h"
#include "ui/frame/ModeSwitch.h"
#include "ui/frame/QuickStart.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/OpenFileShelf.h"
#include "ui/home/ProjectGrid.h"
#include "ui/home/QuickActionKey.h"
#include "ui/prompt/ProminentPromptBar.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/kit/Theme.h"
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <nlohmann/json.hpp>
#include "render/ImageEncoders.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "ui/home/BrandKitView.h"
#include "ui/home/HomeSectionColumn.h"
#include "ui/kit/Controls.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/SettingsFixture.h"

namespace pelmora {
namespace {

// Both accessors cast the window's current child and dereference it without a check: home() needs
// the home as content view, so not an open editor, and create() needs the overlay to be showing.
// Neither keeps the view, so a call made after a change of screen finds the new one.
class HomeTest : public testing::UiTest {
protected:
    HomeView& home() { return *qobject_cast<HomeView*>(mainWindow().rootView()->contentView()); }
    CreateOverlay& create() {
        return *qobject_cast<CreateOverlay*>(mainWindow().rootView()->createOverlay());
    }
    // A saved project with a picture: a red square in its upper half.
    Project saveProject(const std::string& name) {
        Project project = makeProject(name);
        QImage picture(160, 160, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.fill(QColor(220, 30, 30));
        // The picture is handed over with the project, which is where the grid's thumbnails in the
        // test below come from. The project is returned so that a test can compare its id.
        EXPECT_TRUE(app->getProjects().save(project, picture));
        return project;
    }
};

TEST_F(HomeTest, SavedProjectsShowWithThumbnailsAndOpenOnAClick) {
    const Project first = saveProject("Beach day");
    const Project second = saveProject("Launch teaser");
    ProjectGrid* grid = home().grid();
    ASSERT_EQ(grid->projects().size(), 2u);
    EXPECT_EQ(grid->projects()[0].name, "Launch teaser");  // newest first
    // Thumbnails arrive while events run, not with the grid itself, so a grab taken before both
    // are there could miss the red that is counted below.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return grid->hasThumbnail(first.id) && grid->hasThumbnail(second.id); }));
    settle();
    const QImage shown = grab(*grid);
    testing::saveShot(grab(mainWindow()), "home-with-projects");
    // With the newest first, card 1 is the older project, "Beach day"; that is why the click on it
    // further down expects first.id.
    const QRect card = grid->cardRect(1).toAlignedRect();
    // Only the upper strip of the card holds the picture, so the count is limited to it and
    // colours in the caption below can't help the check pass.
    const QRect picture(card.left(), card.top(), card.width(), int(ProjectGrid::thumbnailHeight));
    EXPECT_GT(testing::countNear(shown, QColor(220, 30, 30), 16, picture), 5000);
    EXPECT_FALSE(home().findChild<QLabel*>()->isVisible() &&
                 home().findChild<QLabel*>()->text() == HomeView::emptyMessage);

    testing::click(grid, grid->cardRect(1).center());
    settle();
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().id, first.id);
}

TEST_F(HomeTest, CreateOverlayListsTheWorkspacesCategoriesAndMakesProjects) {
    // Opened by its button here, where other tests call showCreate, so the button's own link to
    // the model is covered too.
    testing::click(home().createButton(), home().createButton()->rect().center());
    settle();
    ASSERT_TRUE(app->getShowsCreate());
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::forYou);
    std::vector<QString> titles;
    for (QAbstractButton* b : create().categoryButtons()) titles.push_back(b->text());
    EXPECT_EQ(titles, (std::vector<QString>{"For you", "Social media", "Photo", "Print",
                                            "Presentations", "Brand", "Custom size",
                                            "Open a picture"}));
    ASSERT_EQ(create().formatCards().size(), 6u);
    testing::saveShot(grab(mainWindow()), "create-for-you");

    // Print, then its business card.
    testing::click(create().categoryButtons()[3], {20, 19});
    // Entry 3 of the titles above, counted from 0, is "Print". The format cards change with the
    // category, so they are asked for again after this.
    settle();
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::print);
    ASSERT_EQ(create().formatCards().size(), 4u);
    QAbstractButton* card = create().formatCards()[1];
    EXPECT_EQ(card->text(), "Business card");
    testing::click(card, card->rect().center());
    settle();
    EXPECT_FALSE(app->getShowsCreate());
    ASSERT_TRUE(app->getEditor());
    // The project takes the size of the card that was clicked, in the order width, height.
    EXPECT_EQ(app->getEditor()->getProject().format.size, (Size{1050, 600}));
    EXPECT_EQ(app->getEditor()->getWorkspace(), Workspace::design);
}

TEST_F(HomeTest, CustomSizesAndClosingTheOverlay) {
    // The mode is set first because two later results depend on it: the overlay lists five
    // categories instead of the eight of the test above, and the custom project opens in the
    // montage workspace.
    app->setHomeMode(Workspace::montage);
    mainWindow();
    app->showCreate(CreateCategory::custom);
    settle();
    EXPECT_EQ(create().categoryButtons().size(), 5u);
    ASSERT_TRUE(create().widthField());
    create().widthField()->setValue(640);
    create().heightField()->setValue(99999);  // held to the largest side
    // Read back at once, without settle(): the field itself holds the value to its range. The
    // height is then set to 360, so the project below is 640 by 360 and not as tall as the limit.
    EXPECT_EQ(create().heightField()->value(), CreateOverlay::largestSide);
    create().heightField()->setValue(360);
    testing::saveShot(grab(mainWindow()), "create-custom");
    testing::click(create().createCustomButton(), create().createCustomButton()->rect().center());
    settle();
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().format.size, (Size{640, 360}));
    EXPECT_EQ(app->getEditor()->getWorkspace(), Workspace::montage);

    // Two rounds, first with the close button and then with Escape. Each one opens the overlay
    // again, since the round before has closed it, and create() may be called only once the check
    // below has found it.
    for (const bool byKey : {false, true}) {
        app->showCreate(CreateCategory::importFile);
        settle();
        ASSERT_TRUE(mainWindow().rootView()->createOverlay());
        if (byKey)
            testing::keyClick(&create(), Qt::Key_Escape);
        else
            testing::click(create().closeButton(), create().closeButton()->rect().center());
        settle();
        EXPECT_FALSE(app->getShowsCreate());
    }
}

// Keeps the tiles' order, so comparing with an expected list checks which starts are offered and
// also where each one stands.
std::vector<QuickStart> tileActions(HomeView& view) {
    std::vector<QuickStart> actions;
    for (QuickActionKey* tile : view.tiles()) actions.push_back(tile->action());
    return actions;
}

TEST_F(HomeTest, TheModeSwitchSetsTheHomeModeAndItsRowOfTiles) {
    app->setHomeMode(Workspace::design);
    MainWindow& window = mainWindow();
    // The smallest window is the hardest case for the row: the tiles must still end inside it,
    // which is checked for each tile below.
    window.resize(MainWindow::smallestSize);
    settle();
    ModeSwitch* modes = home().modeSwitch();
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->mode(), Workspace::design);
    // The switch gives no button for a mode it doesn't offer, so 3D scenes can't be picked from
    // here.
    EXPECT_FALSE(modes->segmentButton(Workspace::scene3D));
    using Q = QuickStart;
    EXPECT_EQ(tileActions(home()), (std::vector<Q>{Q::carousel, Q::removeBackground,
                                                   Q::magicLayers, Q::editPhoto, Q::aiImage}));
    // The row: 114 wide, 10 apart, under the prompt bar, each tile on its own gradient.
    const QImage shown = grab(window);
    testing::saveShot(shown, "home-design-tiles");
    const std::vector<QuickActionKey*>& tiles = home().tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        QuickActionKey* tile = tiles[i];
        // The grab is of the whole window, so each tile's corner is mapped to window coordinates
        // before its pixels are looked up.
        const QRect box(tile->mapTo(&window, QPoint(0, 0)), tile->size());
        EXPECT_EQ(box.width(), QuickActionKey::tileWidth);
        // The - 1 lets a tile touch the bar without overlapping it: for a bar at y 100 and 50
        // high, a top of 150 passes, being above 149, and 149 fails.
        EXPECT_GT(box.top(), home().promptBar()->mapTo(&window, QPoint(0, 0)).y() +
                                 home().promptBar()->height() - 1);
        EXPECT_LE(box.bottom(), window.height());
        if (i > 0) {
            // Measured from left edge to left edge, so one width and one gap: 114 + 10 = 124.
            EXPECT_EQ(box.left() - tiles[i - 1]->mapTo(&window, QPoint(0, 0)).x(),
                      QuickActionKey::tileWidth + HomeView::tileSpacing);
        }
        // Near the top-left and bottom-right corners, the gradient's two ends.
        const auto colours = getColors(tile->action());
        // Each patch is 6 by 6 pixels, and one pixel within 40 of the expected colour is enough.
        // The slack is needed because the patches lie a little inside the corners, where the
        // gradient has already begun to move from its end colour.
        const QRect start(box.left() + 3, box.top() + 38, 6, 6);
        const QRect end(box.right() - 14, box.bottom() - 12, 6, 6);
        EXPECT_GT(testing::countNear(shown, toQColor(colours[0]), 40, start), 0) << i;
        EXPECT_GT(testing::countNear(shown, toQColor(colours[1]), 40, end), 0) << i;
    }

    testing::click(modes->segmentButton(Workspace::montage),
                   modes->segmentButton(Workspace::montage)->rect().center());
    settle();
    EXPECT_EQ(app->getHomeMode(), Workspace::montage);
    // The mode is also written to the defaults as text, not just held in the model.
    EXPECT_EQ(defaults.text(AppModel::homeModeKey), std::optional<std::string>("montage"));
    EXPECT_EQ(modes->mode(), Workspace::montage);
    EXPECT_EQ(tileActions(home()), (std::vector<Q>{Q::autoCaptions, Q::transcribe, Q::rushCut,
                                                   Q::aiVideo, Q::voiceOver, Q::factory}));
    testing::saveShot(grab(window), "home-montage-tiles");

    // A tile runs its start: the bar opens in video mode.
    QuickActionKey* aiVideo = home().tiles()[3];
    // The tiles were asked for again after the switch: index 3 is now aiVideo, while in the design
    // row it was editPhoto.
    testing::click(aiVideo, aiVideo->rect().center());
    settle();
    // Stops the test here if there is no request, because the next line dereferences it.
    ASSERT_TRUE(app->getComposerRequest());
    EXPECT_EQ(app->getComposerRequest()->mode, PromptMode::video);
    EXPECT_EQ(window.findChild<ProminentPromptBar*>()->model().mode(), PromptMode::video);
}

class CreateShelfTest : public HomeTest {
protected:
    OpenFileShelf& shelf() {
        // Each call shows the import category again, so a test can ask for the shelf after the
        // overlay was closed or the editor left, and should use the reference it gets from the
        // latest call.
        app->showCreate(CreateCategory::importFile);
        settle();
        EXPECT_TRUE(create().openFileShelf());
        return *create().openFileShelf();
    }
    // Drags the files over the shelf and drops them, as the window system delivers it.
    void drop(const std::vector<std::filesystem::path>& files) {
        OpenFileShelf& target = shelf();
        // The drag events only point to this data and don't own it. It can live on the stack
        // because sendEvent delivers them before it returns.
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& file : files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        data.setUrls(urls);
        const QPoint at = target.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        // This holds for unfit files as well, since the refusal test below uses the same helper:
        // the shelf takes the drag of any file tested here and turns it down only at the drop.
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(target.isTargeted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &dropped);
        settle();
    }
    std::filesystem::path writeFile(const std::string& name, const std::string& text) {
        const std::filesystem::path file = scratch / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the text is on disk before the path is returned.
        std::ofstream(file) << text;
        return file;
    }
};

TEST_F(CreateShelfTest, TheButtonTakesTheWayOfOpenFile) {
    mainWindow();
    app->setHomeMode(Workspace::design);
    QAbstractButton* button = shelf().chooseButton();
    EXPECT_EQ(create().openFileButton(), button);
    testing::saveShot(grab(mainWindow()), "create-open-file-shelf");
    // A cancelled panel changes nothing.
    testing::click(button, button->rect().center());
    settle();
    // No answer was queued for this panel, which counts as cancelling it. The click must still
    // have opened exactly one.
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_EQ(desktop.panels[0].filters.size(), 2u);  // pictures and movies
    EXPECT_FALSE(app->getEditor());
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 160, 90));
    const std::filesystem::path file = scratch / "Dunes.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    // Queued before the click, so that the next panel returns this file as the user's choice.
    desktop.panelAnswers.push_back({file});
    button = shelf().chooseButton();
    testing::click(button, button->rect().center());
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getEditor() != nullptr; }));
    EXPECT_FALSE(app->getShowsCreate());
    // The name is the file's without its extension: "Dunes.png" gives "Dunes". The design takes
    // the picture's own 300 by 200.
    EXPECT_EQ(app->getEditor()->getProject().name, "Dunes");
    EXPECT_EQ(app->getEditor()->getCurrentDesign().size, (Size{300, 200}));
}

TEST_F(CreateShelfTest, ADroppedPictureOrMovieOpensItsProject) {
    mainWindow();
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(60, 120, 200));
    const std::filesystem::path png = scratch / "Lake.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
    drop({png});
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getEditor() != nullptr; }));
    EXPECT_FALSE(app->getShowsCreate());
    EXPECT_EQ(app->getEditor()->getWorkspace(), Workspace::design);
    EXPECT_EQ(app->getEditor()->getCurrentDesign().size, (Size{320, 240}));
    // A dropped picture opens with a layer already chosen for image editing, not just placed in
    // the design.
    EXPECT_TRUE(app->getEditor()->getImageEditLayerID());
    // The first editor has to go before the second drop; otherwise the wait for a non-null editor
    // would succeed at once on the picture's project.
    app->closeEditor();
    settle();

    app->setHomeMode(Workspace::montage);
    drop({testing::MediaFixtures::get("rate-24.mp4")});
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getEditor() != nullptr; }));
    // Holds shared ownership, so the editor stays alive while the waits below run events.
    std::shared_ptr<ProjectEditor> editor = app->shareEditor();
    EXPECT_EQ(editor->getWorkspace(), Workspace::montage);
    // The editor exists before the movie has been read; the timeline takes over the movie's 24
    // frames per second later, so this needs a wait of its own.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor->getProject().timeline.fps == 24; }));
    // The checks below are that nothing happened, which means little while work is still running.
    // Draining it first gives a late caption the chance to show up.
    testing::drainBackgroundWork();
    settle();
    // No task: the panel and the captions stay as they were.
    EXPECT_EQ(editor->getMontagePanel(), MontagePanel::media);
    EXPECT_TRUE(editor->listCaptionClips().empty());
}

TEST_F(CreateShelfTest, AnythingElseDroppedSaysWhyAndImportsNothing) {
    mainWindow();
    const std::filesystem::path notes = writeFile("notes.txt", "words");
    const std::filesystem::path folder = scratch / "Footage";
    std::filesystem::create_directories(folder);
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::filesystem::path png = scratch / "Dot.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
    // One row for each kind of refusal. The first two messages start with the dropped name in
    // curly quotes, the third names no file. Its picture and movie are kinds the shelf accepts one
    // at a time, so only their number is the reason.
    const struct {
        std::vector<std::filesystem::path> files;
        std::string message;
    } rows[] = {
        {{notes}, "\u201cnotes.txt\u201d" + std::string(OpenFileShelf::otherFileMessage)},
        {{folder}, "\u201cFootage\u201d" + std::string(OpenFileShelf::folderMessage)},
        {{png, testing::MediaFixtures::get("rate-24.mp4")},
         std::string(OpenFileShelf::severalFilesMessage)},
    };
    for (const auto& row : rows) {
        // Clears the message of the round before, so that a drop which says nothing can't pass on
        // an old toast.
        app->setToast(std::nullopt);
        drop(row.files);
        // An import started by mistake would end in the background, so it is given time to finish
        // before the library and the editor are checked for being empty.
        testing::drainBackgroundWork();
        settle();
        ASSERT_TRUE(app->getToast()) << row.message;
        EXPECT_EQ(app->getToast()->message, row.message);
        EXPECT_EQ(app->getToast()->style, Toast::Style::error);
        EXPECT_FALSE(app->getEditor());
        EXPECT_TRUE(app->getLibrary().assets().empty());
        EXPECT_TRUE(app->getShowsCreate());
    }
}

}  // namespace
}  // namespace pelmora

// The home column's Brand kit and Settings sections in the real window: every member of the
// kit edited through the brand store (and brand.json), and the settings' tabs as a page.

namespace pelmora {
namespace {

// The brand tests must call brandPage() before press(), since press() looks for the scroll area
// inside that page.
class HomeBrandAndSettingsTest : public testing::SettingsTest {
protected:
    HomeView& home() { return *qobject_cast<HomeView*>(mainWindow().rootView()->contentView()); }

    // Goes to the page as a user would, by the column's button, and checks that the model's
    // section and the page shown agree before handing the page out.
    BrandKitView& brandPage() {
        testing::click(home().sectionColumn()->button(HomeSection::brand),
                       home().sectionColumn()->button(HomeSection::brand)->rect().center());
        settle();
        EXPECT_EQ(app->getSection(), HomeSection::brand);
        EXPECT_TRUE(home().brandPage());
        EXPECT_EQ(home().currentPage(), home().brandPage());
        return *home().brandPage();
    }

    // Puts encoded PNG bytes straight into the library, without a file or a panel, so that the
    // logo picker has pictures to offer.
    Asset addPicture(const std::string& name) {
        QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(20, 200, 90));
        const std::optional<Asset> asset = app->getLibrary().addData(
            *encodePNG(picture), AssetKind::image, name, "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return *asset;
    }

    // Reads the store's file afresh on each call, so a comparison with it shows that the change
    // was written and not merely kept in memory.
    BrandKit keptOnDisk() {
        return readJsonFile<BrandKit>(app->getBrand().url());
    }

    template <class T>
    static T readJsonFile(const std::filesystem::path& path) {
        // A file that isn't valid JSON makes parse throw, which fails the running test instead of
        // giving an empty kit.
        return nlohmann::json::parse(testing::readFile(path)).get<T>();
    }

    // Clicks a control of the page where it is shown, scrolled into sight first.
    void press(QAbstractButton* button) {
        // Leaves only this helper, not the calling test, which goes on with its own checks after
        // the failure is recorded.
        ASSERT_TRUE(button);
        if (auto* scroll = home().brandPage()->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(button);
        // Scrolling moves the button, so the move is let through before the click is sent.
        settle();
        testing::click(button, button->rect().center());
        settle();
    }
};

TEST_F(HomeBrandAndSettingsTest, TheColumnListsBrandKitAndSettingsAfterTheFactory) {
    const std::vector<HomeSection> expected = {HomeSection::home, HomeSection::templates,
                                               HomeSection::factory, HomeSection::brand,
                                               HomeSection::settings};
    EXPECT_EQ(HomeSectionColumn::sections(), expected);
    EXPECT_EQ(home().sectionColumn()->button(HomeSection::brand)->text(), "Brand kit");
    EXPECT_EQ(home().sectionColumn()->button(HomeSection::settings)->text(), "Settings");
    // Set on the model and not by a click: the column must follow a change of section that comes
    // from elsewhere.
    app->setSection(HomeSection::brand);
    settle();
    EXPECT_TRUE(home().sectionColumn()->button(HomeSection::brand)->isCurrent());
}

TEST_F(HomeBrandAndSettingsTest, NameAndHandleAreStoredAsTypedAndFontsAsPicked) {
    BrandKitView& page = brandPage();
    // Selected first, so that the typing replaces the name already there. The spaces at both ends
    // must then survive in the kit, on disk and in the field, as nothing is trimmed.
    page.nameField()->selectAll();
    QTest::keyClicks(page.nameField(), "  A  ");
    settle();
    EXPECT_EQ(app->getBrand().getKit().name, "  A  ");
    EXPECT_EQ(keptOnDisk().name, "  A  ");
    EXPECT_EQ(page.nameField()->text(), "  A  ");

    QTest::keyClicks(page.handleField(), "@me");
    settle();
    EXPECT_EQ(app->getBrand().getKit().handle, "@me");
    page.handleField()->selectAll();
    QTest::keyClick(page.handleField(), Qt::Key_Backspace);
    settle();
    // The empty handle is no handle.
    EXPECT_EQ(app->getBrand().getKit().handle, std::nullopt);

    page.headingFontPicker()->setFocus();
    // One step down goes from entry 0 to entry 1, the first real font. Entry 0 stands for no font,
    // so the step back up must leave the kit without one, not with the entry's text.
    QTest::keyClick(page.headingFontPicker(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(app->getBrand().getKit().headingFont);
    EXPECT_EQ(QString::fromStdString(*app->getBrand().getKit().headingFont),
              page.headingFontPicker()->itemText(1));
    QTest::keyClick(page.headingFontPicker(), Qt::Key_Up);
    settle();
    EXPECT_EQ(app->getBrand().getKit().headingFont, std::nullopt);

    // A kit changed elsewhere shows at once.
    app->getBrand().setBodyFont("Futura");
    settle();
    EXPECT_EQ(page.bodyFontPicker()->currentText(), "Futura");
}

TEST_F(HomeBrandAndSettingsTest, ColorsAreAddedChangedAndRemovedAndAThirteenthLeavesTwelve) {
    BrandKitView& page = brandPage();
    QTest::keyClicks(page.colorField(), "#5ED1FF");
    press(page.addColorButton());
    ASSERT_EQ(app->getBrand().getKit().colors.size(), 1u);
    EXPECT_EQ(app->getBrand().getKit().colors[0].makeHexString(), "#5ED1FF");
    ASSERT_EQ(page.colorWells().size(), 1u);
    EXPECT_EQ(page.colorWells()[0]->toolTip(), "Brand color #5ED1FF");

    QTest::keyClicks(page.colorField(), "not a colour");
    press(page.addColorButton());
    EXPECT_EQ(app->getBrand().getKit().colors.size(), 1u);
    // Refused text leaves the kit as it was and is answered by the note beside the field.
    EXPECT_EQ(page.colorNote()->text(), "Type a color as #RRGGBB.");

    std::vector<RGBA> twelve;
    // Twelve different greys, from 0x101010 for i = 0 to 0xC0C0C0 for i = 11. As no two are equal,
    // comparing the lists later shows exactly which one was removed.
    for (int i = 0; i < 12; ++i) twelve.push_back(RGBA::fromHexValue(0x101010u * (i + 1)));
    app->getBrand().updateKit([&](BrandKit& kit) { kit.colors = twelve; });
    settle();
    ASSERT_EQ(page.colorWells().size(), 12u);
    // Removes whatever the refused entry left, so the next text is a valid color by itself and the
    // full kit is the only reason to turn it down.
    page.colorField()->clear();
    QTest::keyClicks(page.colorField(), "#ABCDEF");
    press(page.addColorButton());
    // The whole list is compared, not just its length: a new color must not push out an old one
    // either.
    EXPECT_EQ(app->getBrand().getKit().colors, twelve);
    EXPECT_EQ(keptOnDisk().colors.size(), 12u);
    EXPECT_EQ(page.colorNote()->text(), "A kit keeps 12 colors.");

    // Index 1 is 0x202020. The other eleven must stay in their order.
    press(page.colorRemoveButtons()[1]);
    std::vector<RGBA> eleven = twelve;
    eleven.erase(eleven.begin() + 1);
    EXPECT_EQ(app->getBrand().getKit().colors, eleven);
    EXPECT_EQ(page.colorWells().size(), 11u);
}

TEST_F(HomeBrandAndSettingsTest, LogosComeFromLibraryPicturesAndATwiceListedOneGoesAtOnce) {
    const Asset mark = addPicture("Mark");
    const Asset other = addPicture("Other");
    BrandKitView& page = brandPage();
    EXPECT_TRUE(page.logoTiles().empty());
    QComboBox* picker = page.logoPicker();
    ASSERT_EQ(picker->count(), 3);  // the prompt and the two pictures
    // Above 0, because entry 0 is the prompt and findText gives -1 for a missing text.
    EXPECT_GT(picker->findText("Mark"), 0);
    // Noted before the key press, because picking changes the list. The test doesn't assume in
    // which order the two pictures are listed; it works out the expected id from this text.
    const QString last = picker->itemText(picker->count() - 1);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_End);
    settle();
    ASSERT_EQ(app->getBrand().getKit().logos.size(), 1u);
    EXPECT_EQ(app->getBrand().getKit().logos[0], last == "Mark" ? mark.id : other.id);
    ASSERT_EQ(page.logoTiles().size(), 1u);
    // A logo is offered only once.
    EXPECT_EQ(page.logoPicker()->count(), 2);

    // A kit listing one logo twice shows both entries; one removal drops them all.
    app->getBrand().updateKit([&](BrandKit& kit) { kit.logos = {mark.id, other.id, mark.id}; });
    // The change was made in the store, not on the page, so the tiles need this to catch up.
    settle();
    ASSERT_EQ(page.logoTiles().size(), 3u);
    // Tile 0 is Mark, which is also entry 2. Removal goes by the picture and not by the position,
    // so three entries become one, Other.
    press(page.logoRemoveButtons()[0]);
    EXPECT_EQ(app->getBrand().getKit().logos, std::vector<Uuid>{other.id});
    EXPECT_EQ(keptOnDisk().logos, std::vector<Uuid>{other.id});
    EXPECT_EQ(page.logoTiles().size(), 1u);
    // The removed picture can be picked again.
    EXPECT_GE(page.logoPicker()->findText("Mark"), 1);
}

TEST_F(HomeBrandAndSettingsTest, SettingsShowTheTabsAndPanesAsAPageOfTheHome) {
    // Has to be set before the settings section is first opened, as the home uses it to make that
    // page.
    HomeView::setSettingsMaker([this](AppModel& model, QWidget* parent) -> QWidget* {
        return new SettingsView(SettingsView::Embedded{}, model, bridge(), youtube(), parent);
    });
    // The maker is shared by all home views and holds this test's pointer. A destructor clears it
    // even when an ASSERT returns early, so no later test can call it after this one is gone.
    struct Reset {
        ~Reset() { HomeView::setSettingsMaker({}); }
    } reset;
    QAbstractButton* button = home().sectionColumn()->button(HomeSection::settings);
    testing::click(button, button->rect().center());
    settle();
    auto* settings = qobject_cast<SettingsView*>(home().settingsPage());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isEmbedded());
    // The view has to sit inside the home as a child, not open a window of its own.
    EXPECT_FALSE(settings->isWindow());
    EXPECT_EQ(home().currentPage(), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->tab(), "account");
    SettingsTabButton* ai = settings->tabButton("ai");
    ASSERT_TRUE(ai);
    testing::click(ai, ai->rect().center());
    settle();
    EXPECT_EQ(settings->tab(), "ai");
    EXPECT_TRUE(qobject_cast<AISettings*>(settings->pane()));
    testing::saveShot(grab(mainWindow()), "home-settings");

    // Leaving and coming back keeps the page.
    app->setSection(HomeSection::home);
    settle();
    app->setSection(HomeSection::settings);
    settle();
    // The same object as before, not a new one like it, which is why the chosen tab is still
    // there.
    EXPECT_EQ(home().settingsPage(), settings);
    EXPECT_EQ(settings->tab(), "ai");
}

}  // namespace
}  // namespace pelmora

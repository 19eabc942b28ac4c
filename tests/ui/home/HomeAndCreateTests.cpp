#include "ui/home/HomeView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QSpinBox>

#include "platform/ScratchFolder.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "templates/Formats.h"
#include "ui/home/CreateOverlay.h"
#include "ui/home/ProjectGrid.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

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
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return grid->hasThumbnail(first.id) && grid->hasThumbnail(second.id); }));
    settle();
    const QImage shown = grab(*grid);
    testing::saveShot(grab(mainWindow()), "home-with-projects");
    const QRect card = grid->cardRect(1).toAlignedRect();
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
    settle();
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::print);
    ASSERT_EQ(create().formatCards().size(), 4u);
    QAbstractButton* card = create().formatCards()[1];
    EXPECT_EQ(card->text(), "Business card");
    testing::click(card, card->rect().center());
    settle();
    EXPECT_FALSE(app->getShowsCreate());
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().format.size, (Size{1050, 600}));
    EXPECT_EQ(app->getEditor()->getWorkspace(), Workspace::design);
}

TEST_F(HomeTest, CustomSizesAndClosingTheOverlay) {
    app->setHomeMode(Workspace::montage);
    mainWindow();
    app->showCreate(CreateCategory::custom);
    settle();
    EXPECT_EQ(create().categoryButtons().size(), 5u);
    ASSERT_TRUE(create().widthField());
    create().widthField()->setValue(640);
    create().heightField()->setValue(99999);  // held to the largest side
    EXPECT_EQ(create().heightField()->value(), CreateOverlay::largestSide);
    create().heightField()->setValue(360);
    testing::saveShot(grab(mainWindow()), "create-custom");
    testing::click(create().createCustomButton(), create().createCustomButton()->rect().center());
    settle();
    ASSERT_TRUE(app->getEditor());
    EXPECT_EQ(app->getEditor()->getProject().format.size, (Size{640, 360}));
    EXPECT_EQ(app->getEditor()->getWorkspace(), Workspace::montage);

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

TEST_F(HomeTest, OpenAPictureTakesTheWayOfOpenFile) {
    mainWindow();
    app->setHomeMode(Workspace::design);
    app->showCreate(CreateCategory::importFile);
    settle();
    ASSERT_TRUE(create().openFileButton());
    // A cancelled panel changes nothing.
    testing::click(create().openFileButton(), create().openFileButton()->rect().center());
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_FALSE(app->getEditor());
    testing::ScratchFolder scratch;
    const std::filesystem::path file = scratch / "Dunes.png";
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 160, 90));
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    desktop.panelAnswers.push_back({file});
    app->showCreate(CreateCategory::importFile);
    settle();
    testing::click(create().openFileButton(), create().openFileButton()->rect().center());
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getEditor() != nullptr; }));
    EXPECT_FALSE(app->getShowsCreate());
    EXPECT_EQ(app->getEditor()->getProject().name, "Dunes");
    EXPECT_EQ(app->getEditor()->getCurrentDesign().size, (Size{300, 200}));
    EXPECT_EQ(app->getEditor()->getCurrentDesign().layers.size(), 1u);
}

}  // namespace
}  // namespace pelmora

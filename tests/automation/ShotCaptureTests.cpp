// Pictures of the window and of single views: which window is the main one, the transparency
// test, a dialog drawn into the window's picture, a view drawn upright at twice its size, and
// the shot files with their lines.

#include <gtest/gtest.h>

#include <sstream>

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "appmodel/AppModelFixture.h"
#include "automation/OffscreenWindow.h"
#include "automation/ShotCapture.h"
#include "automation/ShotSession.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

// Red above, blue below: shows whether a picture came out upright.
class TwoBands : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), height() / 2), Qt::red);
        // The lower band takes whatever the halving leaves, so an odd height has no unpainted row:
        // 301 gives 150 red rows and 151 blue.
        painter.fillRect(QRect(0, height() / 2, width(), height() - height() / 2), Qt::blue);
    }
};

class Filled : public QWidget {
public:
    Filled(QColor colour, QWidget* parent = nullptr, Qt::WindowFlags flags = {})
        : QWidget(parent, flags), colour_(colour) {}

protected:
    // The unnamed painter lives to the end of this statement, so painting has ended before the
    // handler returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

class ShotCaptureTest : public testing::AppModelTest {
protected:
    // Each call makes a new session, but all of them write to the same stream, so the text of two
    // sessions in one test adds up in the order of their shots.
    std::shared_ptr<ShotSession> session(const std::filesystem::path& folder) {
        return std::make_shared<ShotSession>(*app, folder, lines, clock, false);
    }
    void runToEnd(Task<void> task) {
        bool done = false;
        // A failed task still sets the flag, so the wait ends and the failure is reported as
        // itself, not as a timeout.
        startTask<void>(std::move(task), [&](TaskResult<void> result) {
            EXPECT_FALSE(result.failed());
            done = true;
        });
        // Each check moves the fixture's clock on by 0.1 s, so a pause the task takes on that
        // clock passes within a few turns of the event loop: half a second needs about five
        // checks.
        ASSERT_TRUE(testing::runEventsUntil([&] {
            clock.advanceSeconds(0.1);
            return done;
        }));
    }
    std::ostringstream lines;
};

TEST_F(ShotCaptureTest, TheMainWindowIsWiderThan400Points) {
    Filled window(Qt::green);
    window.resize(400, 300);
    window.show();
    // The limit is strict: at exactly 400 the visible window is not taken, and one point more is
    // enough.
    EXPECT_NE(Shots::findMainWindow(nullptr), &window);
    window.resize(401, 300);
    EXPECT_EQ(Shots::findMainWindow(nullptr), &window);
    Filled panel(Qt::gray, nullptr, Qt::Tool);
    panel.resize(900, 300);
    panel.show();
    EXPECT_EQ(Shots::findMainWindow(nullptr), &window);
    window.hide();
    // The tool panel is still showing here and is 900 wide, so a null result proves it is refused
    // for its kind, not merely because the other window was found first.
    EXPECT_EQ(Shots::findMainWindow(nullptr), nullptr);
}

TEST_F(ShotCaptureTest, ThreeTransparentSamplePointsOfNineMakeAPictureMostlyTransparent) {
    QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    picture.setPixel(30, 30, 0);
    picture.setPixel(50, 70, 0);
    // Off the sample grid: not counted.
    picture.setPixel(40, 40, 0);
    // Pixel value 0 has no alpha, so two sample points are clear by now, one short of the limit;
    // the pixel at (70, 50) makes the third.
    EXPECT_FALSE(Shots::isMostlyTransparent(picture));
    picture.setPixel(70, 50, 0);
    EXPECT_TRUE(Shots::isMostlyTransparent(picture));
    // A null image has no pixels to sample and counts as mostly transparent.
    EXPECT_TRUE(Shots::isMostlyTransparent(QImage()));
}

TEST_F(ShotCaptureTest, AWindowModalDialogShowsInTheWindowsPicture) {
    Filled window(Qt::green);
    window.setGeometry(100, 100, 600, 400);
    window.show();
    auto* dialog = new QDialog(&window);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFixedSize(200, 100);
    dialog->setAutoFillBackground(true);
    QPalette colours = dialog->palette();
    colours.setColor(QPalette::Window, Qt::magenta);
    dialog->setPalette(colours);
    dialog->show();
    // The move comes after show() because a dialog without a set position is placed by Qt when it
    // is shown. From (300, 250) its 200 by 100 area holds the point (350, 280) read below, while
    // (50, 50) stays outside.
    dialog->move(window.mapToGlobal(QPoint(300, 250)));
    const QImage picture = Shots::grabWindow(&window);
    ASSERT_EQ(picture.size(), QSize(600, 400) * window.devicePixelRatio());
    EXPECT_EQ(picture.pixelColor(350, 280), QColor(Qt::magenta));
    EXPECT_EQ(picture.pixelColor(50, 50), QColor(Qt::green));
    delete dialog;
}

// The off-screen run's window stands off every screen: a sheet opened from deep inside it is
// centred over it (Qt alone would pull it back onto a screen, out of the window's picture).
TEST_F(ShotCaptureTest, ASheetOverTheOffscreenWindowShowsInItsPicture) {
    auto* content = new Filled(Qt::green);
    OffscreenWindow window(QRect(-20000, -20000, 800, 500), content);
    window.show();
    auto* sheet = new QDialog(content);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(300, 120);
    sheet->setAutoFillBackground(true);
    QPalette colours = sheet->palette();
    colours.setColor(QPalette::Window, Qt::magenta);
    sheet->setPalette(colours);
    sheet->open();
    // The centres may differ by 2 in all, counting both axes, because halving sizes to whole
    // points rounds.
    EXPECT_LE((sheet->frameGeometry().center() - window.geometry().center()).manhattanLength(), 2);
    const QImage picture = Shots::grabWindow(&window);
    ASSERT_EQ(picture.size(), QSize(800, 500) * window.devicePixelRatio());
    const qreal scale = window.devicePixelRatio();
    // Centred in 800 by 500, the 300 by 120 sheet covers about x 250 to 550 and y 190 to 310. The
    // points (260, 200) and (240, 250) lie 10 either side of its left edge, and (400, 180) lies 10
    // above its top.
    EXPECT_EQ(picture.pixelColor(QPoint(400, 250) * scale), QColor(Qt::magenta));
    EXPECT_EQ(picture.pixelColor(QPoint(260, 200) * scale), QColor(Qt::magenta));
    EXPECT_EQ(picture.pixelColor(QPoint(240, 250) * scale), QColor(Qt::green));
    EXPECT_EQ(picture.pixelColor(QPoint(400, 180) * scale), QColor(Qt::green));
    delete sheet;
}

TEST_F(ShotCaptureTest, AViewOf400By300PointsIsWrittenUprightAt800By600) {
    testing::ScratchFolder folder;
    runToEnd(Shots::captureView(session(folder.path()), new TwoBands, "view", QSize(400, 300), 0));
    const std::filesystem::path file = folder / "view.png";
    // The whole text is compared, so a second line or a size given in points, 400x300, would fail.
    EXPECT_EQ(lines.str(), "SHOT " + file.string() + " 800x600\n");
    const QImage written(QString::fromStdString(file.string()));
    ASSERT_EQ(written.size(), QSize(800, 600));
    // The bands meet at row 300 of 600, so rows 10 and 590 lie far from the seam, and an
    // upside-down picture would swap their colours.
    EXPECT_EQ(written.pixelColor(400, 10), QColor(Qt::red));
    EXPECT_EQ(written.pixelColor(400, 590), QColor(Qt::blue));
    // The capture's own window is gone.
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(window->isVisible());
}

TEST_F(ShotCaptureTest, AShotThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    testing::ScratchFolder folder;
    const auto blocker = folder.write("blocker", "a file where the folder should be");
    QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    // The parent of this folder is an ordinary file, so the folder cannot be created. The next
    // call has a usable folder but a null picture, so each failure has a single cause.
    EXPECT_FALSE(Shots::writeShot(*session(blocker / "shots"), picture, "01-home"));
    EXPECT_FALSE(Shots::writeShot(*session(folder.path()), QImage(), "empty"));
    EXPECT_EQ(lines.str(), "SHOT failed 01-home\nSHOT failed empty\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.png"));

    lines.str("");
    // This test shows no window, so there is nothing to picture. The task itself must still end
    // normally, as runToEnd checks; the failure appears only in the printed line.
    runToEnd(Shots::snapWindow(session(folder.path()), "no-window", 0.5));
    EXPECT_EQ(lines.str(), "SHOT failed no-window\n");
}

}  // namespace
}  // namespace pelmora

// The update card on the model's update check, fed by a release feed on 127.0.0.1: hidden
// without a release, the texts of one, "Download" and "Not now", and its place on the home
// screen.

#include "ui/shell/UpdateCard.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QCoreApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include "appmodel/SharedUpdateCenter.h"
#include "cloud/UpdateCenter.h"
#include "state/AppSettings.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"
#include "support/ui/UiTest.h"
#include "ui/home/HomeView.h"

namespace pelmora {
namespace {

// Runs the real update check against a local HTTP server, so the card is tested from release feed
// to screen. SetUp() registers one handler and points the cloud address at it. A test calls
// offer() to swap the JSON, run a check and wait for it to end, then reads the card's labels and
// buttons, the opened addresses and the stored defaults. The JSON is shared with the server's
// handler, so both sides take the mutex.
class UpdateCardTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The handler reads the body anew on each request, so one registration serves several
        // offers in a test.
        feed_.server().Get("/linux/latest.json",
                           [this](const httplib::Request&, httplib::Response& response) {
                               std::lock_guard lock(mutex_);
                               response.set_content(body_, "application/json");
                           });
        feed_.start();
        app->getSettings().setCloudURL(feed_.url());
    }
    void offer(std::string body) {
        {
            // The lock must end before the check starts: the handler takes the same mutex, and
            // holding it through the wait would keep the answer from coming.
            std::lock_guard lock(mutex_);
            body_ = std::move(body);
        }
        bool done = false;
        // The result is ignored: this waits only for the check to end, and the tests read its
        // outcome from the card.
        updateCenterOf(*app).check(true, [&](auto) { done = true; });
        ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
        settle();
    }
    UpdateCenter& updates() { return updateCenterOf(*app); }

private:
    testing::HttpTestServer feed_;
    std::mutex mutex_;
    std::string body_;
};

TEST_F(UpdateCardTest, NoReleaseNoSpaceAndTheTextsOfOne) {
    QWidget& host = make<QWidget>();
    auto* layout = new QVBoxLayout(&host);
    // Without margins or spacing, the label's y is exactly the room the card takes, 0 while it is
    // hidden.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* card = new UpdateCard(updates(), &host);
    card->setFixedWidth(240);
    layout->addWidget(card);
    auto* below = new QLabel("below", &host);
    layout->addWidget(below);
    layout->addStretch(1);
    show(host, {300, 400});
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(below->y(), 0);

    // The application version belongs to the whole process, so it is put back below for the tests
    // that follow.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("1.0");
    // Notes made only of blanks count as none, so the detail line falls back to the installed
    // version.
    offer(R"({"version": "9.0", "url": "https://127.0.0.1/get/9.0", "notes": "  \n "})");
    EXPECT_TRUE(card->isVisible());
    EXPECT_GT(below->y(), 0);
    EXPECT_EQ(card->titleLabel()->text(), "Pelmora 9.0 is here");
    EXPECT_EQ(card->detailLabel()->text(), "You have 1.0.");
    EXPECT_EQ(card->closeButton()->toolTip(), "Not now");
    EXPECT_EQ(card->closeButton()->accessibleName(), "Not now");
    QCoreApplication::setApplicationVersion(version);

    offer(R"({"version": "9.1", "url": "https://127.0.0.1/get/9.1", "notes": "Faster export"})");
    EXPECT_EQ(card->titleLabel()->text(), "Pelmora 9.1 is here");
    EXPECT_EQ(card->detailLabel()->text(), "Faster export");

    // "Download" opens the address and leaves the card; the close button dismisses it.
    card->downloadButton()->click();
    EXPECT_EQ(desktop.openedURLs, std::vector<std::string>{"https://127.0.0.1/get/9.1"});
    EXPECT_TRUE(card->isVisible());
    card->closeButton()->click();
    settle();
    EXPECT_FALSE(card->isVisible());
    // The dismissal is stored as the version's text, here 9.1.
    EXPECT_EQ(defaults.text(UpdateCenter::dismissedKey), "9.1");
    EXPECT_EQ(below->y(), 0);
}

TEST_F(UpdateCardTest, TheHomeScreensSidebarShowsTheCard) {
    MainWindow& main = mainWindow();
    auto* home = main.findChild<HomeView*>();
    ASSERT_TRUE(home);
    auto* card = home->findChild<UpdateCard*>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isVisible());
    // The application version is left as it is here, hence the high 99.0.
    offer(R"({"version": "99.0", "url": "https://127.0.0.1/get"})");
    EXPECT_TRUE(card->isVisible());
    // The card's left edge, in the home view's coordinates, must lie in the right half: past 600
    // in a view 1200 wide.
    EXPECT_GT(card->mapTo(home, QPoint(0, 0)).x(), home->width() / 2);
    testing::saveShot(grab(main), "home-update-card");
}

}  // namespace
}  // namespace pelmora

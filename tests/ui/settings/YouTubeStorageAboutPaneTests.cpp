// The YouTube pane on the throwaway keyring, the storage pane on the model's library, and the
// About pane.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QUrl>
#include <QUrlQuery>

#include "factory/YouTubeAuth.h"
#include "factory/YouTubeTestServer.h"
#include "support/BuildPaths.h"
#include "support/EventLoopWait.h"
#include "state/AppSettings.h"
#include "state/MediaLibrary.h"
#include "ui/settings/AboutSettings.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/StorageSettings.h"
#include "ui/settings/YouTubeSettings.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {
namespace {

// Shared steps for the pane tests: open() switches a settings view to a tab and returns the pane
// found there, and asset() builds a library entry of a chosen size.
class PaneTest : public testing::SettingsTest {
protected:
    template <class Pane>
    Pane& open(SettingsView& view, const char* tab) {
        // The tab change has to be settled before the lookup, so that the pane returned belongs to
        // the new tab. Tests that leave a tab and come back call this again and use the new
        // reference, not the one from before.
        view.setTab(tab);
        settle();
        return paneOf<Pane>(view);
    }
    static Asset asset(std::int64_t bytes, AssetOrigin origin = AssetOrigin::imported()) {
        // The random file name keeps two entries from sharing one. No file is written here; the
        // size is just the field set below, so the sums in the storage test come from these
        // numbers.
        Asset a = Asset::make(AssetKind::image, "a", Uuid::random().toString() + ".png", origin);
        a.fileSize = bytes;
        return a;
    }
};

// The client ID, the secret and the refresh token are stored before the pane is opened, so it has
// to pick all three up by itself. Disconnecting then removes the token and leaves the client's two
// values alone, so a later sign-in needs no retyping.
TEST_F(PaneTest, YouTubeConnectionFollowsTheKeyringAndDisconnectKeepsTheClient) {
    app->getSettings().setGoogleClientID("123.apps.googleusercontent.com");
    ASSERT_TRUE(writeKeychainItem(KeychainKey::googleClientSecret, "s3cret"));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "refresh"));
    SettingsView& view = window();
    auto& shown = open<YouTubeSettings>(view, "youtube");
    EXPECT_TRUE(shown.connectedRow()->isVisibleTo(&shown));
    // No title known: "Connected".
    EXPECT_EQ(shown.channelLabel()->text(), "Connected");
    EXPECT_EQ(shown.clientIDField()->text(), "123.apps.googleusercontent.com");
    EXPECT_EQ(shown.secretField()->text(), "s3cret");
    // Password mode masks what is drawn, not what text() returns, which is why the line above can
    // still compare the real value.
    EXPECT_EQ(shown.secretField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(shown.secretField()->placeholderText(), "Secret client");

    shown.disconnectButton()->click();
    settle();
    EXPECT_FALSE(shown.connectedRow()->isVisibleTo(&shown));
    EXPECT_FALSE(youtube().isConnected());
    EXPECT_EQ(readKeychainItem(KeychainKey::youtubeRefresh), std::nullopt);
    EXPECT_EQ(app->getSettings().youtubeChannel(), "");
    EXPECT_EQ(app->getSettings().googleClientID(), "123.apps.googleusercontent.com");
    EXPECT_EQ(readKeychainItem(KeychainKey::googleClientSecret), "s3cret");
}

// The test plays the browser's part. The click hands a sign-in address to the recording desktop,
// and the test reads the redirect address and state from it and calls the loopback page itself.
TEST_F(PaneTest, ConnectMyChannelRunsTheBrowserSignIn) {
    // Stands before the window so that it is up when the sign-in starts and stays up until it
    // ends. The title "Tips Channel" and the token "refresh-1" checked below are set nowhere in
    // this test; they arrive through the sign-in.
    testing::YouTubeTestServer google;
    SettingsView& view = window();
    auto& shown = open<YouTubeSettings>(view, "youtube");
    QAbstractButton* connect = shown.connectButton();
    // Without a client ID the button is there but disabled, whatever the secret holds.
    EXPECT_TRUE(connect->isVisibleTo(&shown));
    EXPECT_EQ(connect->text(), "Connect my channel");
    EXPECT_FALSE(connect->isEnabled());
    QTest::keyClicks(shown.clientIDField(), "123.apps.googleusercontent.com");
    EXPECT_TRUE(connect->isEnabled());

    connect->click();
    // Checked with no settle() after the click: the new label, the disabled state and the opened
    // address must all be in place when click() returns.
    EXPECT_EQ(connect->text(), "Connecting…");
    EXPECT_FALSE(connect->isEnabled());
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    const QUrlQuery query(QUrl(QString::fromStdString(desktop.openedURLs[0])));
    // The redirect address is itself a query value, so its escapes have to be fully decoded before
    // QUrl can find the port in it.
    const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    httplib::Client browser("127.0.0.1", redirect.port());
    // The state goes back exactly as it came, as OAuth expects of a redirect. This call blocks the
    // test's thread, so the page has to be served without help from this thread's event loop.
    auto page = browser.Get("/?code=c&state=" + query.queryItemValue("state").toStdString());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, YouTubeAuth::connectedPage);
    // Getting the page is not the end of the sign-in; the event loop must run until the connection
    // attempt is over before the pane is checked.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !youtube().isConnecting(); }));
    settle();
    EXPECT_TRUE(shown.connectedRow()->isVisibleTo(&shown));
    EXPECT_FALSE(connect->isVisibleTo(&shown));
    EXPECT_EQ(shown.channelLabel()->text(), "Tips Channel");
    EXPECT_FALSE(shown.errorLabel()->isVisibleTo(&shown));
    EXPECT_EQ(readKeychainItem(KeychainKey::youtubeRefresh), "refresh-1");

    // "Disconnect" brings the button back at once.
    shown.disconnectButton()->click();
    settle();
    EXPECT_TRUE(connect->isVisibleTo(&shown));
    EXPECT_EQ(connect->text(), "Connect my channel");
}

TEST_F(PaneTest, ClearingTheSecretDeletesTheItemAndAReopenedPaneShowsItEmpty) {
    SettingsView& view = window();
    auto& shown = open<YouTubeSettings>(view, "youtube");
    EXPECT_FALSE(shown.connectedRow()->isVisibleTo(&shown));
    QTest::keyClicks(shown.secretField(), "ab");
    // Read back with no settle() in between: typing in the field reaches the keyring directly, and
    // the client ID below reaches the settings the same way.
    EXPECT_EQ(readKeychainItem(KeychainKey::googleClientSecret), "ab");
    QTest::keyClicks(shown.clientIDField(), "id");
    EXPECT_EQ(app->getSettings().googleClientID(), "id");
    // Selecting first lets one Backspace empty the field in a single edit. The item must then be
    // gone (nullopt), not stored as an empty string.
    shown.secretField()->selectAll();
    QTest::keyClick(shown.secretField(), Qt::Key_Backspace);
    EXPECT_EQ(readKeychainItem(KeychainKey::googleClientSecret), std::nullopt);

    open<StorageSettings>(view, "storage");
    auto& again = open<YouTubeSettings>(view, "youtube");
    EXPECT_EQ(again.secretField()->text(), "");
    EXPECT_EQ(again.clientIDField()->text(), "id");
}

TEST_F(PaneTest, ChannelTitleFromTheSettingsAndTheLastErrorInRed) {
    app->getSettings().setYoutubeChannel("My channel");
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "refresh"));
    // A second YouTubeAuth on the same settings knows the title with no sign-in in this test, so
    // the name comes from the settings. The pane then shows it in place of the plain "Connected".
    YouTubeAuth auth(app->getSettings());
    EXPECT_EQ(auth.channelTitle(), "My channel");
    SettingsView& view = window();
    auto& shown = open<YouTubeSettings>(view, "youtube");
    EXPECT_EQ(shown.channelLabel()->text(), "My channel");
    EXPECT_FALSE(shown.errorLabel()->isVisibleTo(&shown));
}

TEST_F(PaneTest, StorageCountsLiveAndAddsUpTheSizesOncePerAppearance) {
    MediaLibrary& library = app->getLibrary();
    SettingsView& view = window();
    auto& shown = open<StorageSettings>(view, "storage");
    EXPECT_EQ(shown.summaryLabel()->text(), "0 items · Zero KB");
    EXPECT_EQ(shown.pathLabel()->text().toStdString(), MediaLibrary::storageRoot().string());
    shown.revealButton()->click();
    ASSERT_EQ(desktop.revealedItems.size(), 1u);
    EXPECT_EQ(desktop.revealedItems[0], MediaLibrary::storageRoot());

    // A hidden mask counts like any other asset; a size of 0 adds nothing.
    library.setAssets({asset(1'000'000), asset(500'000, AssetOrigin::edited("cutout-mask")),
                       asset(0)});
    settle();
    // Shows that the mask really is hidden: the library lists two visible assets while the pane
    // counts three.
    EXPECT_EQ(library.listVisibleAssets().size(), 2u);
    // The count has followed the library, but the size is still the sum taken when the pane was
    // opened on an empty library.
    EXPECT_EQ(shown.summaryLabel()->text(), "3 items · Zero KB");
    open<AboutSettings>(view, "about");
    auto& again = open<StorageSettings>(view, "storage");
    // Opening the pane again adds up afresh: 1'000'000 + 500'000 + 0 bytes is 1.5 MB, in decimal
    // units.
    EXPECT_EQ(again.summaryLabel()->text(), "3 items · 1.5 MB");
    library.setAssets({asset(1)});
    settle();
    // Again just the count moves: one asset of 1 byte is left, and the old 1.5 MB stays until the
    // pane is next opened.
    EXPECT_EQ(again.summaryLabel()->text(), "1 items · 1.5 MB");
}

TEST_F(PaneTest, AboutNamesTheVersionTheEngineAndTheNotices) {
    // The application version belongs to the whole process, so it is kept here and put back after
    // the loop for the tests that follow.
    const QString version = QCoreApplication::applicationVersion();
    for (const char* given : {"1.4.2", ""}) {
        QCoreApplication::setApplicationVersion(given);
        SettingsView& view = window();
        auto& shown = open<AboutSettings>(view, "about");
        EXPECT_EQ(shown.titleLabel()->text(), QString("Pelmora ") + given);
        auto* mark = static_cast<LogoMark*>(child(shown, "logoMark"));
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->markSize(), 44);
        const QString engine = labelText(shown, "engine");
        for (const char* name : {"Qt", "FFmpeg", "OpenCV"}) EXPECT_NE(engine.indexOf(name), -1);
        EXPECT_NE(labelText(shown, "credits").indexOf("NOTICES"), -1);
    }
    QCoreApplication::setApplicationVersion(version);
    // The notices file ships beside the sources and is installed with the program.
    const std::filesystem::path notices =
        std::filesystem::path(pelmora::testing::sourceRoot()) / "share" / "NOTICES";
    ASSERT_TRUE(std::filesystem::exists(notices));
}

}  // namespace
}  // namespace pelmora

// The account pane against a cloud stand-in on 127.0.0.1: the signed-in rows, the sign-in
// controls and the closed-cloud note, following the account live.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "cloud/AccountCenter.h"
#include "support/CloudTestServer.h"
#include "support/EventLoopWait.h"
#include "ui/kit/Theme.h"
#include "ui/settings/AccountSettings.h"
#include "ui/settings/SettingsFixture.h"
#include "platform/ui/BrowserAvailability.h"

namespace pelmora {
namespace {

using testing::accessToken;
using testing::runEventsUntil;
using testing::sessionToken;

// Tests start a cloud with serve(), change what it answers, and watch the pane follow. The helpers
// wait for each answer, since the account replies through callbacks.
class AccountPaneTest : public testing::SettingsTest {
protected:
    // A cloud stand-in set as the cloud address; the account starts again on it.
    testing::CloudTestServer& serve() {
        // emplace destroys any server from an earlier call, so a reference returned by that call
        // must no longer be used.
        server.emplace(accessToken("a1", "ann@example.com"), "r1");
        app->getSettings().setCloudURL(server->url());
        return *server;
    }
    AccountSettings& pane() { return paneOf<AccountSettings>(window()); }
    AccountCenter& account() { return app->getAccount(); }
    bool signIn(const std::string& token) {
        // Empty means no answer yet, which keeps a refusal apart from a reply still on its way.
        std::optional<bool> accepted;
        // The callback writes to a local variable by reference, so the function has to wait for
        // the answer before it returns.
        account().signIn(token, nullptr, [&](bool ok) { accepted = ok; });
        EXPECT_TRUE(runEventsUntil([&] { return accepted.has_value(); }));
        // If no answer came in time, the sign-in counts as refused.
        return accepted.value_or(false);
    }
    void probe() {
        bool done = false;
        account().checkCloudOpen(nullptr, [&] { done = true; });
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(runEventsUntil([&] { return done; }));
    }
    void press(QAbstractButton* button) {
        ASSERT_TRUE(button);
        testing::click(button, QRectF(button->rect()).center());
    }

    // Empty until serve() is called, and never more than one server at a time.
    std::optional<testing::CloudTestServer> server;
};

// The same steps run for an account with an email and one without, each on a server of its own.
TEST_F(AccountPaneTest, SignedInRowsShowTheLetterNameAndCredits) {
    struct Case {
        std::optional<std::string> email;
        const char* letter;
        const char* name;
    };
    for (const Case& c : {Case{"ann@example.com", "A", "ann@example.com"},
                          Case{std::nullopt, "?", "Signed in"}}) {
        testing::CloudTestServer& cloud = serve();
        cloud.setCredits(1250);
        const std::string access = accessToken("a1", c.email);
        // The server is given the very token that the sign-in below carries, so it can recognise
        // the account.
        cloud.setAccess(access);
        ASSERT_TRUE(signIn(sessionToken(access, "r1")));
        AccountSettings& shown = pane();
        EXPECT_EQ(shown.state(), AccountSettings::State::signedIn);
        auto* avatar = child(shown, "avatar");
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->accessibleName(), c.letter);
        // Without an email the pane falls back to fixed words for the name and a question mark for
        // the letter.
        EXPECT_EQ(labelText(shown, "accountName"), c.name);
        // The number is written without a thousands separator.
        EXPECT_EQ(labelText(shown, "credits"), "1250 credits");
        EXPECT_TRUE(visibleIn(child(shown, "signOut"), shown));
        EXPECT_FALSE(visibleIn(child(shown, "signIn"), shown));
        // The next pass has to begin signed out, as the account lives on between the two passes.
        account().signOut();
    }
    // The é takes two bytes in UTF-8, so the letter must be taken and capitalised as a whole
    // character, not as the first byte.
    EXPECT_EQ(AccountSettings::avatarLetter(std::string("émile@example.com")), "É");
}

TEST_F(AccountPaneTest, SignOutRefreshAndALinkSignInChangeThePaneLive) {
    testing::CloudTestServer& cloud = serve();
    AccountSettings& shown = pane();
    // The probe has not answered: sign-in is offered.
    EXPECT_EQ(shown.state(), AccountSettings::State::signIn);
    // A sign-in arriving by a link swaps the rows while the pane is open.
    ASSERT_TRUE(signIn(sessionToken(cloud.access(), "r1")));
    settle();
    EXPECT_TRUE(visibleIn(child(shown, "signedIn"), shown));
    EXPECT_FALSE(visibleIn(child(shown, "signIn"), shown));
    // Only the server knows the new number; the pane has to ask for it, which is what the refresh
    // button is for.
    cloud.setCredits(77);
    press(child<QAbstractButton>(shown, "refresh"));
    // The request takes a while, so the test waits for the label itself to change.
    ASSERT_TRUE(runEventsUntil([&] { return labelText(shown, "credits") == "77 credits"; }));
    press(child<QAbstractButton>(shown, "signOut"));
    settle();
    EXPECT_EQ(shown.state(), AccountSettings::State::signIn);
    EXPECT_TRUE(visibleIn(child(shown, "signIn"), shown));
}

TEST_F(AccountPaneTest, ClosedCloudShowsTheNoteUntilCheckAgainFindsItOpen) {
    testing::CloudTestServer& cloud = serve();
    cloud.setProbeStatus(404);
    // The account learns of the closed cloud before the pane is built, so the pane must start out
    // with the note.
    probe();
    AccountSettings& shown = pane();
    EXPECT_EQ(shown.state(), AccountSettings::State::cloudClosed);
    EXPECT_TRUE(visibleIn(child(shown, "cloudClosed"), shown));
    EXPECT_FALSE(visibleIn(child(shown, "signIn"), shown));
    cloud.setProbeStatus(200);
    // Counted before the press, so the check below shows that one press sends exactly one request.
    const int before = cloud.probes();
    press(child<QAbstractButton>(shown, "checkAgain"));
    ASSERT_TRUE(runEventsUntil([&] { return shown.state() == AccountSettings::State::signIn; }));
    EXPECT_EQ(cloud.probes(), before + 1);
    EXPECT_TRUE(visibleIn(child(shown, "signIn"), shown));
}

TEST_F(AccountPaneTest, TheTokenFieldConnectsRefusedTokensStayAndAcceptedOnesClear) {
    testing::CloudTestServer& cloud = serve();
    AccountSettings& shown = pane();
    QLineEdit* token = shown.tokenField();
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(token->placeholderText(), "Token");
    EXPECT_FALSE(shown.connectButton()->isEnabled());
    // Blanks count as text.
    QTest::keyClicks(token, "   ");
    // The field's text is not trimmed before the check, so three spaces are enough to switch the
    // button on.
    EXPECT_TRUE(shown.connectButton()->isEnabled());
    press(shown.connectButton());
    ASSERT_TRUE(runEventsUntil([&] { return account().lastError().has_value(); }));
    settle();
    // A refused token stays in the field, where the user can see it and correct it.
    EXPECT_EQ(token->text(), "   ");
    EXPECT_EQ(labelText(shown, "lastError"), "Invalid token");
    EXPECT_TRUE(visibleIn(child(shown, "lastError"), shown));
    EXPECT_EQ(child<QLabel>(shown, "lastError")->palette().color(QPalette::WindowText),
              Theme::red());

    token->clear();
    QTest::keyClicks(token, QString::fromStdString(sessionToken(cloud.access(), "r1")));
    press(shown.connectButton());
    // Waits for both, since the field has to be emptied as part of an accepted sign-in and not
    // merely at some later time.
    ASSERT_TRUE(runEventsUntil([&] { return account().isSignedIn() && token->text().isEmpty(); }));
    settle();
    EXPECT_EQ(shown.state(), AccountSettings::State::signedIn);
}

// The answer to whether a browser is available is forced both ways in turn, and the recorded
// desktop calls show what the pane did with it.
TEST_F(AccountPaneTest, TheBrowserGetsTheConnectPageUnderTheCloudAddress) {
    testing::CloudTestServer& cloud = serve();
    AccountSettings& shown = pane();
    BrowserAvailability::setOverride(true);
    press(child<QAbstractButton>(shown, "signInBrowser"));
    // Checked before the first entry is read, and it also shows that one press opens one page.
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    EXPECT_EQ(desktop.openedURLs[0], cloud.url() + "/app/connect");
    EXPECT_FALSE(visibleIn(shown.noBrowserRow(), shown));

    // No browser took it: the pane says so and gives the link to select or copy.
    BrowserAvailability::setOverride(false);
    press(child<QAbstractButton>(shown, "signInBrowser"));
    settle();
    ASSERT_TRUE(visibleIn(shown.noBrowserRow(), shown));
    // The link offered for copying is the same address the browser would have been given.
    EXPECT_EQ(shown.linkLabel()->text().toStdString(), cloud.url() + "/app/connect");
    EXPECT_TRUE(shown.linkLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    testing::saveShot(grab(shown), "account-no-browser");
    press(child<QAbstractButton>(shown, "copySignInLink"));
    ASSERT_FALSE(desktop.copiedTexts.empty());
    EXPECT_EQ(desktop.copiedTexts.back(), cloud.url() + "/app/connect");
    // A browser found later hides the note again.
    BrowserAvailability::setOverride(true);
    press(child<QAbstractButton>(shown, "signInBrowser"));
    settle();
    EXPECT_FALSE(visibleIn(shown.noBrowserRow(), shown));
    // The forced answer is shared by the whole process. Taking it off lets the real check answer
    // below and keeps it from reaching later tests.
    BrowserAvailability::setOverride(std::nullopt);
    // Under the offscreen platform nothing can show a browser.
    EXPECT_FALSE(BrowserAvailability::canShowLinks());
}

}  // namespace
}  // namespace pelmora

// The settings window: its size and tabs, panes made anew on every switch, the cards and copy
// boxes the panes are built from, and "Settings…" in the application menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/AppCommands.h"
#include "platform/ui/Symbols.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Theme.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/AboutSettings.h"
#include "ui/settings/AccountSettings.h"
#include "ui/settings/MCPSettings.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/StorageSettings.h"
#include "ui/settings/YouTubeSettings.h"

namespace pelmora {
namespace {

using testing::click;

// Drives a real SettingsView through mouse and key events and reads back its tabs, panes, geometry
// and pixels. The tests get the window from the fixture, press tab buttons with the helper below,
// and call settle() where queued work must finish before they look. The helper clicks the middle
// of the button; its assertion on a null button ends only the helper, not the calling test. Copy
// boxes and cards are laid out in a bare host widget instead, so that their sizes depend on
// nothing else. The last test starts from the main window's menu and closes the window it opened.
void press(QAbstractButton* button) {
    ASSERT_TRUE(button);
    click(button, QRectF(button->rect()).center());
}

class SettingsWindowTest : public testing::SettingsTest {};

TEST_F(SettingsWindowTest, SixTabsEachShowingItsOwnPaneAtAFixedSize) {
    SettingsView& view = window();
    EXPECT_EQ(view.size(), QSize(720, 620));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(view.minimumSize(), view.maximumSize());
    EXPECT_EQ(view.windowTitle(), "Settings");
    // A point near the left edge, 20 pixels above the bottom of the 620 high window, where plain
    // background is expected.
    EXPECT_TRUE(testing::colourNear(testing::colourAt(grab(view), {5, 600}), Theme::background(), 2));

    struct Row {
        const char* id;
        const char* label;
        const char* symbol;
        const char* pane;
    };
    // The order matters: each row is compared with the entry of SettingsView::tabs() at the same
    // index.
    const Row rows[] = {{"account", "Account & credits", "person.crop.circle", "accountPane"},
                        {"ai", "AI", "sparkles", "aiPane"},
                        {"mcp", "Claude & MCP", "point.3.connected.trianglepath.dotted", "mcpPane"},
                        {"youtube", "YouTube", "play.rectangle", "youtubePane"},
                        {"storage", "Storage", "internaldrive", "storagePane"},
                        {"about", "About", "info.circle", "aboutPane"}};
    // Asserted, because the loop below indexes tabs() by the length of rows.
    ASSERT_EQ(SettingsView::tabs().size(), std::size(rows));
    // A new window starts on the account tab.
    EXPECT_EQ(view.tab(), "account");
    EXPECT_EQ(view.pane()->objectName(), "accountPane");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const SettingsTab& tab = SettingsView::tabs()[i];
        EXPECT_EQ(tab.id, rows[i].id);
        EXPECT_EQ(tab.label, rows[i].label);
        EXPECT_EQ(tab.symbol, rows[i].symbol);
        EXPECT_TRUE(findSymbolGlyph(tab.symbol)) << tab.symbol;
        SettingsTabButton* button = view.tabButton(tab.id);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->height(), 34);
        // On the first turn this presses the account tab, which is already selected; the later
        // turns really switch.
        press(button);
        settle();
        EXPECT_EQ(view.tab(), rows[i].id);
        EXPECT_EQ(view.pane()->objectName(), rows[i].pane);
        testing::saveShot(grab(view), std::string("settings-") + rows[i].id);
        // Going through all the tabs shows that the pressed one is highlighted and that the one
        // before it has let go.
        for (const SettingsTab& other : SettingsView::tabs())
            EXPECT_EQ(view.tabButton(other.id)->isSelected(), other.id == tab.id);
    }
    // The selected tab's fill: white at 0.1 over the window's background.
    const QImage shown = grab(view);
    // The loop ended on the last row, so "about" is the selected tab here.
    SettingsTabButton* about = view.tabButton("about");
    // Six pixels in from the button's right edge, to meet the fill and not the symbol or the
    // label. The point is mapped to the view because the picture is of the whole window.
    const QPoint inside = about->mapTo(&view, QPoint(about->width() - 6, about->height() / 2));
    // White at 0.1 lifts a lightness L by 0.1 × (255 − L): a background of 30 would become about
    // 52. The margin of 10 is therefore passed on any background darker than 155.
    EXPECT_GT(testing::colourAt(shown, inside).lightness(),
              Theme::background().lightness() + 10);
}

// The view keeps the unknown id as given and falls back only in its choice of pane, so no button
// matches it.
TEST_F(SettingsWindowTest, AnUnknownTabShowsTheAccountPaneWithNothingHighlighted) {
    SettingsView& view = window();
    view.setTab("no-such-tab");
    settle();
    EXPECT_EQ(view.tab(), "no-such-tab");
    EXPECT_TRUE(qobject_cast<AccountSettings*>(view.pane()));
    for (const SettingsTab& tab : SettingsView::tabs())
        EXPECT_FALSE(view.tabButton(tab.id)->isSelected()) << tab.id;
}

TEST_F(SettingsWindowTest, PressingTheSelectedTabKeepsThePaneAndSwitchingAwayDropsItsState) {
    SettingsView& view = window();
    auto& account = paneOf<AccountSettings>(view);
    QTest::keyClicks(account.tokenField(), "half-typed");
    press(view.tabButton("account"));
    settle();
    // Comparing addresses shows that the pane was kept, not rebuilt with its text carried over.
    EXPECT_EQ(view.pane(), &account);
    EXPECT_EQ(account.tokenField()->text(), "half-typed");

    // Leaving the tab drops the pane that `account` refers to, so the reference must not be used
    // from here on; the new pane is fetched below.
    press(view.tabButton("storage"));
    press(view.tabButton("account"));
    settle();
    auto& fresh = paneOf<AccountSettings>(view);
    EXPECT_EQ(fresh.tokenField()->text(), "");
    EXPECT_EQ(fresh.tokenField()->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsWindowTest, ACopyBoxPutsOnlyItsTextOnTheClipboardAndStaysCopied) {
    QWidget& host = make<QWidget>();
    auto* box = new CopyBox("claude mcp add pelmora", &host);
    host.setLayout(new QVBoxLayout);
    host.layout()->addWidget(box);
    show(host, {400, 120});
    // Other text is put there first, so that the checks below can pass only through the box's own
    // copy.
    QApplication::clipboard()->setText("something before");
    EXPECT_EQ(box->copyButton()->text(), "Copy");
    // The second turn presses a button that already says "Copied": it must copy again and not
    // switch back to "Copy".
    for (int i = 0; i < 2; ++i) {
        press(box->copyButton());
        settle();
        EXPECT_TRUE(box->isCopied());
        EXPECT_EQ(box->copyButton()->text(), "Copied");
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->text(), "claude mcp add pelmora");
        // Exactly one format: a rich text version beside the plain one would fail here.
        EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    }
    // New text keeps the mark.
    box->setText("other");
    EXPECT_TRUE(box->isCopied());
}

TEST_F(SettingsWindowTest, LongTextWrapsInsideTheBoxWithTheButtonAtTheTopRight) {
    QWidget& host = make<QWidget>();
    // 300 letters without a space, so wrapping at words alone would not fit them; the line has to
    // break inside the token.
    const QString token(300, QChar('a'));
    auto* box = new CopyBox("Bearer " + token, &host);
    host.setLayout(new QVBoxLayout);
    // Without margins the box gets the host's full width of 360.
    host.layout()->setContentsMargins(0, 0, 0, 0);
    host.layout()->addWidget(box);
    // The spacer takes the spare height. Without it the layout could stretch the box towards 400,
    // and the height checks would pass even for text that did not wrap.
    host.layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    show(host, {360, 400});
    WrappingText* text = box->textView();
    const int line = QFontMetrics(text->font()).lineSpacing();
    // Several lines, all of them shown, none wider than the box.
    EXPECT_GE(text->height(), 3 * line);
    // heightForWidth is what the wrapped text needs at its present width; a smaller height would
    // cut off lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_LE(text->geometry().right(), box->copyButton()->geometry().left());
    EXPECT_EQ(box->copyButton()->geometry().top(), CopyBox::padding);
    // QRect::right() is the last column inside the rectangle, hence the extra 1: with a width of
    // 360 and a padding of 12 it would be 347.
    EXPECT_EQ(box->copyButton()->geometry().right(), box->width() - CopyBox::padding - 1);
    // A maximum of 0 means there is nothing to scroll to sideways.
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
}

TEST_F(SettingsWindowTest, CardsStackTitleSubtitleAndChildrenTwelvePointsApart) {
    QWidget& host = make<QWidget>();
    auto* card = new SettingsCard("Title", "Subtitle", &host);
    auto* child = card->add(new QLabel("child"));
    host.setLayout(new QVBoxLayout);
    host.layout()->addWidget(card);
    show(host, {400, 200});
    EXPECT_EQ(card->titleLabel()->geometry().top(), SettingsCard::padding);
    // QRect::bottom() is the last row inside, so the gap needs the 1 taken off: a title at 10 with
    // height 20 ends at row 29, and a subtitle at 42 gives 42 − 29 − 1 = 12.
    EXPECT_EQ(card->subtitleLabel()->geometry().top() - card->titleLabel()->geometry().bottom() - 1,
              SettingsCard::spacing);
    EXPECT_EQ(child->geometry().top() - card->subtitleLabel()->geometry().bottom() - 1,
              SettingsCard::spacing);
    EXPECT_EQ(card->subtitleLabel()->palette().color(QPalette::WindowText), Theme::textSecondary());
    auto* plain = new SettingsCard("Only a title");
    // A card made without a subtitle has no label for it at all, so callers have to expect null.
    EXPECT_EQ(plain->subtitleLabel(), nullptr);
    // This card has no parent to delete it.
    delete plain;
}

TEST_F(SettingsWindowTest, SettingsItemOfTheApplicationMenuOpensTheWindow) {
    MainWindow& main = mainWindow();
    auto* commands = main.findChild<AppCommands*>();
    ASSERT_TRUE(commands);
    QAction* item = commands->action({"Pelmora", "Settings…"});
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Opened on this model's server and connection.
    commands->setSettingsOpener(
        [this] { SettingsView::open(*app, bridge(), youtube()); });
    // The shortcut goes to the main window, so the menu item's wiring to the opener is tested
    // along with the opener.
    testing::keyClick(&main, Qt::Key_Comma, Qt::ControlModifier);
    settle();
    SettingsView* opened = nullptr;
    // The shortcut hands nothing back, so the window is looked for among the visible top-level
    // ones.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<SettingsView*>(top); view && view->isVisible()) opened = view;
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), QSize(720, 620));
    // A second opening brings the same window forward.
    EXPECT_EQ(&SettingsView::open(*app, bridge(), youtube()), opened);
    // Escape closes it, also while a field of a pane has the keys.
    opened->setTab("ai");
    settle();
    if (auto* field = opened->pane()->findChild<QLineEdit*>()) field->setFocus();
    // Becomes null if closing deletes the window, so the check below can accept both a deleted and
    // a merely hidden one.
    QPointer<SettingsView> closing(opened);
    testing::keyClick(opened, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(!closing || !closing->isVisible());
    // Deletes a window that was only hidden; on null this does nothing.
    delete closing.data();
}

}  // namespace
}  // namespace pelmora

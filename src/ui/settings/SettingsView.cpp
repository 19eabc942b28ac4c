/*
 * Builds a sidebar of tab buttons beside a scroll area that holds one pane at a time, either as a
 * window of its own or embedded in a page. Both constructors end in the same build step, which
 * reads the embedded flag, so that flag must be set beforehand. A click on a button passes its id
 * on; the old pane is then retired, a new one is made for that id, and the buttons' selected marks
 * are brought in line. The model, bridge and YouTube objects are held by reference and handed to
 * the panes that need them, so they must outlive the view. The shared window is tracked by a
 * guarded pointer that empties when closing destroys it.
 */
#include "ui/settings/SettingsView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "state/Keychain.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/AboutSettings.h"
#include "ui/settings/AccountSettings.h"
#include "ui/settings/MCPSettings.h"
#include "ui/settings/StorageSettings.h"
#include "ui/settings/YouTubeSettings.h"

namespace pelmora {

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString qtext(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

QFont tabFont(bool selected) {
    return makeInterfaceFont(13, selected ? QFont::DemiBold : QFont::Normal);
}

}  // namespace

// --- SettingsTabButton -----------------------------------------------------------------------

SettingsTabButton::SettingsTabButton(const SettingsTab& tab, QWidget* parent)
    : QAbstractButton(parent), tab_(tab) {
    // The id becomes the object name, while the label serves as both the visible text and the
    // accessible name.
    setText(qtext(tab.label));
    setAccessibleName(qtext(tab.label));
    setObjectName(qtext(tab.id));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsTabButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize SettingsTabButton::sizeHint() const {
    // Measured in the heavier selected font whatever the state, so selecting a tab does not change
    // its size. The extra 24 makes room for the symbol and the gap after it: with a 13 pixel font
    // that is 15.6 + 8 = 23.6.
    const QFontMetricsF metrics(tabFont(true));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * horizontalPadding +
                                       24)),
            rowHeight};
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (selected_) painter.fillPath(makeSquircle(bounds, radius), whiteAt(0.1));
    const QFont font = tabFont(selected_);
    const double glyph = interfacePixelSize(font) * 1.2;
    // Centred vertically: in a row 34 high a glyph of 15.6 starts at 9.2. It ends at 12 + 15.6 =
    // 27.6, so the label starts at 35.6, and in a button 220 wide it has 172.4 left before the
    // right padding. Longer text is elided.
    const QRectF symbol(horizontalPadding, (bounds.height() - glyph) / 2, glyph, glyph);
    drawSymbol(painter, tab_.symbol, symbol, Theme::textPrimary());
    painter.setFont(font);
    painter.setPen(Theme::textPrimary());
    const QRectF label(symbol.right() + 8, 0, bounds.width() - symbol.right() - 8 - horizontalPadding,
                       bounds.height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, label.width()));
}

// --- SettingsView ----------------------------------------------------------------------------

const std::vector<SettingsTab>& SettingsView::tabs() {
    // The ids tie the buttons to makePane, which compares against the same strings. "account" has
    // no branch there and is reached through the final else, so a tab added here without its own
    // branch would show the account pane. The fields are views of string literals, which last for
    // the whole run.
    static const std::vector<SettingsTab> list = {
        {"account", "Account & credits", "person.crop.circle"},
        {"ai", "AI", "sparkles"},
        {"mcp", "Claude & MCP", "point.3.connected.trianglepath.dotted"},
        {"youtube", "YouTube", "play.rectangle"},
        {"storage", "Storage", "internaldrive"},
        {"about", "About", "info.circle"},
    };
    return list;
}

SettingsView::SettingsView(AppModel& app, AgentBridge& bridge, YouTubeAuth& youtube,
                           QWidget* parent)
    : QWidget(parent), app_(app), bridge_(bridge), youtube_(youtube) {
    // Makes this a top-level window even when a parent is given.
    setWindowFlag(Qt::Window);
    setWindowTitle("Settings");
    setObjectName("settings");
    setFixedSize(windowWidth, windowHeight);
    // Escape closes the window, as it does every other sheet and panel of the application.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window scope lets Escape work whichever child of the window has the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    build();
}

SettingsView::SettingsView(Embedded, AppModel& app, AgentBridge& bridge, YouTubeAuth& youtube,
                           QWidget* parent)
    : QWidget(parent), app_(app), bridge_(bridge), youtube_(youtube), embedded_(true) {
    setObjectName("settingsPage");
    build();
}

void SettingsView::build() {
    QPalette palette = Theme::makePalette();
    palette.setColor(QPalette::WindowText, Theme::textPrimary());
    setPalette(palette);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sidebar = new QWidget(this);
    // The padding is added on both sides: 220 + 2 × 30 = 280, which leaves 440 of the 720 wide
    // window for the scroll area.
    sidebar->setFixedWidth(sidebarWidth + 2 * sidebarPadding);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(sidebarPadding, sidebarPadding, sidebarPadding, sidebarPadding);
    side->setSpacing(4);
    QFont titleFont = makeInterfaceFont(32, QFont::DemiBold);
    // Only the family and its fallback are replaced; the size and weight set by makeInterfaceFont
    // stay.
    titleFont.setFamily("Noto Serif");
    titleFont.setStyleHint(QFont::Serif);
    QLabel* title = makeLabel("Settings", titleFont, Theme::textPrimary(), sidebar);
    title->setObjectName("settingsTitle");
    title->setContentsMargins(0, 0, 0, 14);
    side->addWidget(title);
    for (const SettingsTab& tab : tabs()) {
        auto* button = new SettingsTabButton(tab, sidebar);
        // The lambda holds its own QString copy of the id, so it does not depend on the loop
        // variable.
        connect(button, &QAbstractButton::clicked, this,
                [this, id = qtext(tab.id)] { setTab(id); });
        buttons_.push_back(button);
        side->addWidget(button);
    }
    side->addStretch(1);
    layout->addWidget(sidebar, 0, Qt::AlignTop);
    // A page takes its height from the view around it, so the sidebar is pinned to the window's
    // height only in the window.
    if (!embedded_) sidebar->setFixedHeight(windowHeight);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("settingsScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the column's width, and so the wrapping, between short
    // and long panes.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(panePadding, panePadding, panePadding, panePadding);
    column_->setSpacing(paneSpacing);
    // This stretch stays last: panes are inserted at index 0, above it, so a short pane sits at
    // the top instead of being spread over the height.
    column_->addStretch(1);
    scroll_->setWidget(content);
    // Repeated because setWidget turns the automatic background fill on again.
    content->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);

    // The first tab is chosen anew for every window.
    tab_ = "account";
    // The first pane is placed directly, since setTab returns at once when the id equals tab_.
    pane_ = makePane(tab_);
    column_->insertWidget(0, pane_);
    for (SettingsTabButton* button : buttons_)
        button->setSelected(qtext(button->tab().id) == tab_);
}

void SettingsView::setTab(const QString& id) {
    if (id == tab_) return;
    tab_ = id;
    for (SettingsTabButton* button : buttons_)
        button->setSelected(qtext(button->tab().id) == tab_);
    // The old pane goes with its state; the new one starts afresh.
    if (pane_) {
        // Taken out of the layout first, so the new pane gets the place to itself, and hidden
        // because deletion waits for the event loop. Deferring it also lets a signal handler of
        // the old pane finish if the change of tab began there.
        column_->removeWidget(pane_);
        pane_->hide();
        pane_->deleteLater();
    }
    pane_ = makePane(tab_);
    column_->insertWidget(0, pane_);
    // A widget given to a parent that is already visible starts hidden, so it has to be shown
    // explicitly.
    pane_->show();
    // The scroll position belongs to the area, not the pane, and would otherwise carry over from
    // the previous tab.
    scroll_->verticalScrollBar()->setValue(0);
}

QWidget* SettingsView::makePane(const QString& id) {
    QWidget* pane = nullptr;
    if (id == "ai") {
        pane = new AISettings(app_);
    } else if (id == "mcp") {
        pane = new MCPSettings(app_, bridge_);
    } else if (id == "youtube") {
        // The secret is read from the keychain each time this pane is made; a missing item becomes
        // an empty string.
        pane = new YouTubeSettings(app_, youtube_,
                                   QString::fromStdString(
                                       readKeychainItem(KeychainKey::googleClientSecret).value_or("")));
    } else if (id == "storage") {
        pane = new StorageSettings(app_);
    } else if (id == "about") {
        pane = new AboutSettings;
    } else {
        pane = new AccountSettings(app_);
    }
    // The panes are created without a parent. Adopting them here, under the scrolled content,
    // means they are destroyed with the view if no change of tab removes them first.
    pane->setParent(scroll_->widget());
    return pane;
}

// Returns null for an id that no button carries, so callers must check.
SettingsTabButton* SettingsView::tabButton(std::string_view id) const {
    for (SettingsTabButton* button : buttons_)
        if (button->tab().id == id) return button;
    return nullptr;
}

void SettingsView::paintEvent(QPaintEvent*) {
    // In a page the view behind shows through.
    if (embedded_) return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

SettingsView& SettingsView::open(AppModel& app, AgentBridge& bridge, YouTubeAuth& youtube) {
    // Becomes null when the window is deleted on close, so the next call builds a fresh one. While
    // a window exists it is reused, and the arguments matter only when one is created.
    static QPointer<SettingsView> window;
    if (!window) {
        window = new SettingsView(app, bridge, youtube);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The window goes with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

}  // namespace pelmora

/*
 * Builds the rows for all three account states up front, then shows one group at a time. The
 * buttons call the account centre and leave the rows alone; the centre's change signals lead to
 * refresh(), which reads everything again and picks the visible group through state(). The sign-in
 * link and the token field stand outside that loop: a click on the browser button fills the one,
 * the user's typing the other. The second card, about what is free, is fixed text.
 */
#include "ui/settings/AccountSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "cloud/AccountCenter.h"
#include "platform/ui/BrowserAvailability.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/settings/SettingsCard.h"

namespace pelmora {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The round avatar with the account's letter.
class Avatar : public QWidget {
public:
    static constexpr int side = 44;
    explicit Avatar(QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }
    // refresh() calls this on every account signal, a change of credits included, so an unchanged
    // letter returns before any repaint. The accessible name follows the letter because the widget
    // only paints it and has no text a screen reader could find.
    void setLetter(const QString& letter) {
        if (letter_ == letter) return;
        letter_ = letter;
        setAccessibleName(letter);
        update();
    }
    const QString& letter() const { return letter_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(QPointF(0, 0), QPointF(side, side));
        // Only the colour stops come from the theme; the direction is the diagonal from (0, 0) to
        // (44, 44) given above.
        fill.setStops(Theme::blueVioletGradient().stops());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(makeInterfaceFont(18, QFont::Bold));
        painter.setPen(Theme::textPrimary());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

// The returned widget owns its layout, and callers reach it through layout(). That returns a plain
// QLayout, which has no addStretch(), hence the casts back to QHBoxLayout further down.
QWidget* row(QWidget* parent, int spacing) {
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QWidget* column(QWidget* parent, int spacing) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

}  // namespace

// Every widget is made here once and lives as long as the pane through its Qt parents. The account
// is held by reference, so the account centre must outlive the pane.
AccountSettings::AccountSettings(AppModel& app, QWidget* parent)
    : QWidget(parent), account_(app.getAccount()) {
    setObjectName("accountPane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* card = new SettingsCard(
        "Pelmora account",
        "Editing, design and on-device AI are free. Your account is for cloud AI generations "
        "(credits) and sharing.",
        this);
    layout->addWidget(card);

    // Signed in: the avatar, the name and credits, "Refresh"; then "Sign out".
    signedIn_ = column(card, SettingsCard::spacing);
    signedIn_->setObjectName("signedIn");
    QWidget* who = row(signedIn_, 14);
    avatar_ = new Avatar(who);
    avatar_->setObjectName("avatar");
    who->layout()->addWidget(avatar_);
    QWidget* names = column(who, 2);
    name_ = makeLabel({}, makeInterfaceFont(14, QFont::DemiBold), Theme::textPrimary(), names);
    name_->setObjectName("accountName");
    credits_ = makeLabel({}, Theme::body(), Theme::textSecondary(), names);
    credits_->setObjectName("credits");
    names->layout()->addWidget(name_);
    names->layout()->addWidget(credits_);
    who->layout()->addWidget(names);
    // Takes the spare width, so that the names stay beside the avatar and "Refresh" sits at the
    // right edge.
    static_cast<QHBoxLayout*>(who->layout())->addStretch(1);
    auto* refreshButton = new GlassButton("Refresh", who);
    refreshButton->setObjectName("refresh");
    who->layout()->addWidget(refreshButton);
    connect(refreshButton, &QAbstractButton::clicked, this, [this] { account_.refreshWallet(this); });
    signedIn_->layout()->addWidget(who);
    QWidget* out = row(signedIn_, 8);
    auto* signOut = new GlassButton("Sign out", out);
    signOut->setObjectName("signOut");
    out->layout()->addWidget(signOut);
    static_cast<QHBoxLayout*>(out->layout())->addStretch(1);
    // The rows are not switched here: that happens in refresh(), once the account signals the
    // change.
    connect(signOut, &QAbstractButton::clicked, this, [this] { account_.signOut(); });
    signedIn_->layout()->addWidget(out);
    card->add(signedIn_);

    // Not signed in, the cloud usable: the browser, or a pasted token.
    signInRows_ = column(card, SettingsCard::spacing);
    signInRows_->setObjectName("signIn");
    auto* browser = new PrimaryButton("Sign in with your browser", signInRows_);
    browser->setObjectName("signInBrowser");
    // The link is asked for once per click, so the browser and the label get the same one. The
    // label is filled even when a browser is there, but its row appears only if links cannot be
    // shown. That is judged anew at each click, so a row shown earlier goes away again once a
    // browser is available.
    connect(browser, &QAbstractButton::clicked, this, [this] {
        const std::string url = account_.connectURL();
        Desktop::openURL(url);
        link_->setText(QString::fromStdString(url));
        noBrowser_->setVisible(!BrowserAvailability::canShowLinks());
    });
    QWidget* browserRow = row(signInRows_, 0);
    browserRow->layout()->addWidget(browser);
    static_cast<QHBoxLayout*>(browserRow->layout())->addStretch(1);
    signInRows_->layout()->addWidget(browserRow);
    // No browser to take the link: say so, and give the link to open elsewhere.
    noBrowser_ = column(signInRows_, 6);
    noBrowser_->setObjectName("noBrowser");
    noBrowser_->layout()->addWidget(makeWrappingLabel(
        QString::fromUtf8(noBrowserText.data(), int(noBrowserText.size())), Theme::caption(),
        Theme::amber(), noBrowser_));
    QWidget* linkRow = row(noBrowser_, 8);
    link_ = makeWrappingLabel({}, Theme::caption(), Theme::textPrimary(), linkRow);
    link_->setObjectName("signInLink");
    link_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    linkRow->layout()->addWidget(link_);
    auto* copyLink = new GlassButton("Copy link", linkRow);
    copyLink->setObjectName("copySignInLink");
    // Copies what the label holds, the link of the latest click. The row stays hidden until a
    // click has filled the label, so there is no empty link to copy from view.
    connect(copyLink, &QAbstractButton::clicked, this,
            [this] { Desktop::copyText(link_->text().toStdString()); });
    linkRow->layout()->addWidget(copyLink);
    noBrowser_->layout()->addWidget(linkRow);
    noBrowser_->hide();
    signInRows_->layout()->addWidget(noBrowser_);
    signInRows_->layout()->addWidget(makeWrappingLabel(
        "Or paste a sign-in token (website → Settings → “Connect the app”):", Theme::caption(),
        Theme::textSecondary(), signInRows_));
    QWidget* tokenRow = row(signInRows_, 8);
    token_ = new QLineEdit(tokenRow);
    token_->setObjectName("token");
    token_->setPlaceholderText("Token");
    // A token lets its holder sign in, so it is masked on screen like a password.
    token_->setEchoMode(QLineEdit::Password);
    token_->setAccessibleName("Token");
    tokenRow->layout()->addWidget(token_);
    connect_ = new GlassButton("Connect", tokenRow);
    connect_->setObjectName("connect");
    // The field starts empty and textChanged fires only on a change, so the first disabled state
    // has to be set by hand.
    connect_->setEnabled(false);
    tokenRow->layout()->addWidget(connect_);
    // Blanks count as text: the account service decides what a token is.
    connect(token_, &QLineEdit::textChanged, this,
            [this](const QString& typed) { connect_->setEnabled(!typed.isEmpty()); });
    connect(connect_, &QAbstractButton::clicked, this, &AccountSettings::submitToken);
    signInRows_->layout()->addWidget(tokenRow);
    card->add(signInRows_);

    // The cloud closed: a note and "Check again".
    closedRows_ = column(card, SettingsCard::spacing);
    closedRows_->setObjectName("cloudClosed");
    closedRows_->layout()->addWidget(makeSymbolLabel(
        "cloud",
        "Pelmora's cloud opens soon: accounts, credits and AI generation without a key of your "
        "own.",
        Theme::body(), Theme::textPrimary(), closedRows_));
    closedRows_->layout()->addWidget(makeWrappingLabel(
        "Until then everything on this computer is free, and you can generate with your own fal "
        "or Anthropic key (AI, on the left). Signing in will appear here by itself.",
        Theme::caption(), Theme::textSecondary(), closedRows_));
    QWidget* checkRow = row(closedRows_, 0);
    auto* check = new GlassButton("Check again", checkRow);
    check->setObjectName("checkAgain");
    checkRow->layout()->addWidget(check);
    static_cast<QHBoxLayout*>(checkRow->layout())->addStretch(1);
    connect(check, &QAbstractButton::clicked, this, [this] { account_.checkCloudOpen(this); });
    closedRows_->layout()->addWidget(checkRow);
    card->add(closedRows_);

    // Belongs to the card and not to one of the three groups, so an error can show in whichever
    // state the account is.
    error_ = makeWrappingLabel({}, Theme::caption(), Theme::red(), card);
    error_->setObjectName("lastError");
    card->add(error_);

    auto* free = new SettingsCard("Free, forever", {}, this);
    QWidget* list = column(free, 6);
    for (const char* line :
         {"Design, layers, adjustments, filters, masks, brushes, healing",
          "Multitrack video editing, transitions, animated text, 4K export",
          "Background removal, auto captions, silence removal (on this computer)",
          "Voice-overs with on-device voices",
          "Your projects and media stay on this computer: no storage fees"})
        list->layout()->addWidget(
            makeSymbolLabel("checkmark", line, Theme::body(), Theme::textSecondary(), list));
    free->add(list);
    layout->addWidget(free);

    // The braced list needs every signal to have the same member pointer type, or auto cannot be
    // deduced; a signal with other parameters needs a connect of its own.
    for (auto changed : {&AccountCenter::emailChanged, &AccountCenter::creditsChanged,
                         &AccountCenter::isSignedInChanged, &AccountCenter::lastErrorChanged,
                         &AccountCenter::cloudIsOpenChanged})
        connect(&account_, changed, this, &AccountSettings::refresh);
    // Must stay last: it writes to widgets of all three groups, and before this call none of the
    // groups has been hidden.
    refresh();
}

// The order matters. A signed-in user keeps the account rows even while the cloud is not usable;
// only without a sign-in does the cloud decide between the sign-in rows and the closed note.
AccountSettings::State AccountSettings::state() const {
    if (account_.isSignedIn()) return State::signedIn;
    if (account_.isCloudUsable()) return State::signIn;
    return State::cloudClosed;
}

// An address starting with "ana" gives "A". A character outside the basic plane, such as U+1F600,
// takes two QChars: the length becomes 2 and left() keeps the pair whole, where a length of 1
// would leave half a character to draw. The size check comes first, so a single QChar is never
// taken for a pair.
QString AccountSettings::avatarLetter(const std::optional<std::string>& email) {
    if (!email || email->empty()) return "?";
    const QString address = QString::fromStdString(*email);
    // The first character, a pair of surrogates included.
    const qsizetype length = address.size() > 1 && address.at(0).isHighSurrogate() ? 2 : 1;
    return address.left(length).toUpper();
}

// Fills the labels of hidden groups too, so a group is already up to date when it appears. It only
// reads the account and may run any number of times.
void AccountSettings::refresh() {
    const State now = state();
    signedIn_->setVisible(now == State::signedIn);
    signInRows_->setVisible(now == State::signIn);
    closedRows_->setVisible(now == State::cloudClosed);
    // The member is a plain QWidget because Avatar is known only inside this source file. The cast
    // holds as long as the constructor puts nothing but an Avatar there.
    static_cast<Avatar*>(avatar_)->setLetter(avatarLetter(account_.email()));
    // The account may be signed in without an e-mail to show; the name then reads "Signed in" and
    // the avatar "?".
    name_->setText(account_.email() ? text(*account_.email()) : QString("Signed in"));
    credits_->setText(QString::number(account_.credits()) + " credits");
    const auto& error = account_.lastError();
    error_->setText(error ? text(*error) : QString());
    // Hidden as well as emptied, because a layout leaves out hidden widgets while an empty label
    // would still take its spacing.
    error_->setVisible(error.has_value());
}

// Sends the text exactly as typed, blanks included. The answer may come after the pane is gone, so
// the callback holds the field through a QPointer, which turns null with it, and does not touch
// the pane itself. Clearing the field after success also disables "Connect" again, through
// textChanged.
void AccountSettings::submitToken() {
    const std::string typed = token_->text().toStdString();
    QPointer<QLineEdit> field(token_);
    account_.signIn(typed, this, [field](bool accepted) {
        // A refused token stays in the field for the user to correct.
        if (accepted && field) field->clear();
    });
}

}  // namespace pelmora

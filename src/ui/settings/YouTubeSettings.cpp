/*
 * Builds the pane's two cards and keeps them in step with YouTubeAuth and AppSettings. Clicks and
 * edits go out to those two and to the keyring, and do not change the channel card themselves. The
 * change signals come back to refresh(), which reads the whole state again and sets visibility,
 * texts and the button's state from it.
 */
#include "ui/settings/YouTubeSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "factory/YouTubeAuth.h"
#include "state/AppSettings.h"
#include "state/Keychain.h"
#include "platform/core/Task.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/settings/SettingsCard.h"

namespace pelmora {

namespace {
QString text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

YouTubeSettings::YouTubeSettings(AppModel& app, YouTubeAuth& youtube, const QString& secret,
                                 QWidget* parent)
    : QWidget(parent), settings_(app.getSettings()), youtube_(youtube) {
    setObjectName("youtubePane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* channel = new SettingsCard(
        "YouTube channel",
        "So the Factory can schedule your videos. Pelmora uploads each video as private with a "
        "date, and YouTube publishes it on its own, even with this computer off.",
        this);
    connected_ = new QWidget(channel);
    connected_->setObjectName("connected");
    auto* row = new QHBoxLayout(connected_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QWidget* seal = makeSymbolLabel("checkmark.seal.fill", {}, Theme::body(), Theme::green(),
                                    connected_);
    // The text label inside the composite is found by its object name, so makeSymbolLabel must
    // give it a child called "symbolText". It is renamed right after, so a later search has to use
    // "channelTitle".
    channel_ = seal->findChild<QLabel*>("symbolText");
    channel_->setObjectName("channelTitle");
    row->addWidget(seal, 1);
    disconnect_ = new GlassButton("Disconnect", connected_);
    disconnect_->setObjectName("disconnect");
    // The row is not hidden here: that happens in refresh(), once YouTubeAuth reports the change.
    connect(disconnect_, &QAbstractButton::clicked, this, [this] { youtube_.disconnect(); });
    row->addWidget(disconnect_);
    channel->add(connected_);
    connect_ = new PrimaryButton("Connect my channel", channel);
    connect_->setObjectName("connectChannel");
    connect(connect_, &QAbstractButton::clicked, this, [this] { startTask(youtube_.connect()); });
    // The stretch beside the button takes the spare width, so the button is not pulled across the
    // card. refresh() hides this whole row, not the button alone.
    auto* connectRow = new QWidget(channel);
    auto* connectLayout = new QHBoxLayout(connectRow);
    connectLayout->setContentsMargins(0, 0, 0, 0);
    connectLayout->addWidget(connect_);
    connectLayout->addStretch(1);
    connectRow_ = connectRow;
    channel->add(connectRow);
    error_ = makeWrappingLabel({}, Theme::caption(), Theme::red(), channel);
    error_->setObjectName("lastError");
    channel->add(error_);
    layout->addWidget(channel);

    auto* client = new SettingsCard(
        "Google client ID",
        "Once, for free: console.cloud.google.com → new project → enable “YouTube Data API v3” → "
        "Credentials → OAuth client ID of type “Desktop app”. Paste the ID and secret here.",
        this);
    // Selectable, so that the console's address can be copied out of the text.
    client->subtitleLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    clientID_ = new QLineEdit(text(settings_.googleClientID()), client);
    clientID_->setObjectName("clientID");
    clientID_->setPlaceholderText("Client ID (….apps.googleusercontent.com)");
    clientID_->setAccessibleName("Client ID");
    // textEdited fires for the user's typing but not for setText, so the handler below that copies
    // the setting into the field does not write it back again.
    connect(clientID_, &QLineEdit::textEdited, this,
            [this](const QString& id) { settings_.setGoogleClientID(id.toStdString()); });
    client->add(clientID_);
    secret_ = new QLineEdit(secret, client);
    secret_->setObjectName("clientSecret");
    secret_->setPlaceholderText("Secret client");
    secret_->setAccessibleName("Secret client");
    secret_->setEchoMode(QLineEdit::Password);
    // Only the user's edits are written: the pane opening writes nothing.
    connect(secret_, &QLineEdit::textEdited, this, [](const QString& typed) {
        writeKeychainItem(KeychainKey::googleClientSecret,
                          typed.isEmpty() ? std::nullopt
                                          : std::optional<std::string>(typed.toStdString()));
    });
    client->add(secret_);
    client->add(makeWrappingLabel(
        "YouTube's limit: 100 uploads a day per Google project. The Factory stops cleanly at the "
        "limit and resumes the next day.",
        Theme::caption(), Theme::textSecondary(), client));
    layout->addWidget(client);

    // One slot serves the four signals because refresh() reads everything afresh, whichever came
    // first. The braced list compiles only while the signals share one signature.
    for (auto changed : {&YouTubeAuth::channelTitleChanged, &YouTubeAuth::isConnectingChanged,
                         &YouTubeAuth::lastErrorChanged, &YouTubeAuth::connectionChanged})
        connect(&youtube_, changed, this, &YouTubeSettings::refresh);
    connect(&settings_, &AppSettings::googleClientIDChanged, this, [this] {
        // The setting also changes while the user types in this very field. Setting the same text
        // again would send the cursor to the end in the middle of an edit, so only a differing
        // value, set elsewhere, is copied in.
        if (clientID_->text().toStdString() != settings_.googleClientID())
            clientID_->setText(text(settings_.googleClientID()));
        // An emptied or newly filled client ID switches the connect button off or on.
        refresh();
    });
    // Comes last: the widget pointers that refresh() uses have no value until the code above has
    // set them.
    refresh();
}

void YouTubeSettings::refresh() {
    const bool connected = youtube_.isConnected();
    connected_->setVisible(connected);
    connectRow_->setVisible(!connected);
    connect_->setText(youtube_.isConnecting() ? QString("Connecting…") : QString("Connect my channel"));
    connect_->setEnabled(!youtube_.isConnecting() && !settings_.googleClientID().empty());
    // "Connecting…" and "Connect my channel" differ in width, so the layout is told to ask for the
    // size hint again.
    connect_->updateGeometry();
    // A connection can be there without a known title; the row then reads "Connected".
    channel_->setText(youtube_.channelTitle() ? text(*youtube_.channelTitle())
                                              : QString("Connected"));
    const auto& error = youtube_.lastError();
    error_->setText(error ? text(*error) : QString());
    error_->setVisible(error.has_value());
}

}  // namespace pelmora

#pragma once
// The "YouTube" pane: whether the channel is connected (the keyring decides) with its
// "Disconnect", or "Connect my channel" ("Connecting…" while the browser sign-in runs, disabled
// then and without a client ID), the connection's last error, and the user's own Google client: its ID (a
// setting) and secret (a keyring item, written at every keystroke, removed when emptied).

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace pelmora {

class AppModel;
class AppSettings;
class YouTubeAuth;

class YouTubeSettings : public QWidget {
    Q_OBJECT

public:
    // `secret` is the keyring's client secret as the pane opens (empty without one).
    YouTubeSettings(AppModel& app, YouTubeAuth& youtube, const QString& secret,
                    QWidget* parent = nullptr);

    QWidget* connectedRow() const { return connected_; }
    QLabel* channelLabel() const { return channel_; }
    QAbstractButton* disconnectButton() const { return disconnect_; }
    QAbstractButton* connectButton() const { return connect_; }
    QLabel* errorLabel() const { return error_; }
    QLineEdit* clientIDField() const { return clientID_; }
    QLineEdit* secretField() const { return secret_; }

private:
    void refresh();

    AppSettings& settings_;
    YouTubeAuth& youtube_;
    QWidget* connected_;
    QLabel* channel_;
    QAbstractButton* disconnect_;
    QAbstractButton* connect_;
    QWidget* connectRow_;
    QLabel* error_;
    QLineEdit* clientID_;
    QLineEdit* secret_;
};

}  // namespace pelmora

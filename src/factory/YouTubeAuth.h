#pragma once
// The connection to the user's YouTube channel: the long-lived refresh token in the keyring
// (item "youtubeRefresh"), the access token in memory only, and the channel's title in the
// settings. Connected means the keyring holds the refresh token. Main thread only; observers
// are told of a field only when its value changed.

#include <optional>
#include <string>

#include <QObject>

namespace pelmora {

class AppSettings;

class YouTubeAuth : public QObject {
    Q_OBJECT

public:
    // The title starts as the `youtubeChannel` setting when that is not empty.
    explicit YouTubeAuth(AppSettings& settings, QObject* parent = nullptr);

    // The one connection of the process, on the shared settings; made on first use.
    static YouTubeAuth& shared();

    // True while the keyring holds a refresh token (its value is not looked at).
    bool isConnected() const;
    const std::optional<std::string>& channelTitle() const { return channelTitle_; }
    bool isConnecting() const { return isConnecting_; }
    const std::optional<std::string>& lastError() const { return lastError_; }

    // Forgets the connection: the refresh token's item goes, the access token and the title
    // are cleared and the `youtubeChannel` setting becomes empty; the last error stays.
    void disconnect();

signals:
    void channelTitleChanged();
    void isConnectingChanged();
    void lastErrorChanged();
    // The keyring's refresh token came or went through this object.
    void connectionChanged();

private:
    void setChannelTitle(std::optional<std::string> title);
    void setIsConnecting(bool connecting);
    void setLastError(std::optional<std::string> error);

    AppSettings& settings_;
    std::optional<std::string> channelTitle_;
    bool isConnecting_ = false;
    std::optional<std::string> lastError_;
    std::optional<std::string> accessToken_;
};

}  // namespace pelmora

#include "factory/YouTubeAuth.h"

#include "state/AppSettings.h"
#include "state/Keychain.h"

namespace pelmora {

YouTubeAuth::YouTubeAuth(AppSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    if (!settings_.youtubeChannel().empty()) channelTitle_ = settings_.youtubeChannel();
}

YouTubeAuth& YouTubeAuth::shared() {
    static auto* auth = new YouTubeAuth(AppSettings::shared());
    return *auth;
}

bool YouTubeAuth::isConnected() const {
    return readKeychainItem(KeychainKey::youtubeRefresh).has_value();
}

void YouTubeAuth::disconnect() {
    writeKeychainItem(KeychainKey::youtubeRefresh, std::nullopt);
    accessToken_.reset();
    setChannelTitle(std::nullopt);
    settings_.setYoutubeChannel("");
    emit connectionChanged();
}

void YouTubeAuth::setChannelTitle(std::optional<std::string> title) {
    if (channelTitle_ == title) return;
    channelTitle_ = std::move(title);
    emit channelTitleChanged();
}

void YouTubeAuth::setIsConnecting(bool connecting) {
    if (isConnecting_ == connecting) return;
    isConnecting_ = connecting;
    emit isConnectingChanged();
}

void YouTubeAuth::setLastError(std::optional<std::string> error) {
    if (lastError_ == error) return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

}  // namespace pelmora

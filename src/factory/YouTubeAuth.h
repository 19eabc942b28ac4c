#pragma once
// The connection to the user's YouTube channel: the long-lived refresh token in the keyring
// (item "youtubeRefresh"), the access token in memory only, and the channel's title in the
// settings. Connected means the keyring holds the refresh token. Main thread only; observers
// are told of a field only when its value changed.
//
// Signing in is Google's authorisation-code flow for installed applications: a PKCE challenge
// (S256), a random state, the browser for the consent page, and a redirect to a loopback server
// of our own on 127.0.0.1. Tokens are never written to a log.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include "agent/LocalHTTPServer.h"
#include "model/Date.h"
#include "model/Json.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

namespace pelmora {

class AppSettings;

// Hands the browser redirect's result from the loopback server's thread to the waiting sign-in.
struct CodeBox {
    std::mutex lock;
    std::optional<std::string> code;
    std::optional<std::string> error;
};

class YouTubeAuth : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view noClientIDMessage =
        "Enter your Google client ID first (Settings → YouTube).";
    static constexpr std::string_view expiredMessage = "YouTube sign-in expired.";
    static constexpr std::string_view refusedPrefix = "Sign-in refused: ";
    static constexpr std::string_view noRefreshTokenMessage =
        "Google didn't return a long-lived access token.";
    static constexpr std::string_view notConnectedMessage = "Connect your YouTube channel.";
    static constexpr std::string_view sessionExpiredMessage =
        "YouTube session expired, please reconnect.";
    static constexpr std::string_view keyringRefusedMessage =
        "The keyring didn't keep the YouTube sign-in.";
    static constexpr std::string_view busyMessage = "A YouTube sign-in is already under way.";
    static constexpr std::string_view connectedPage =
        "<html><body style='font-family:-apple-system;background:#070A1B;color:#EEF;text-align:"
        "center;padding-top:80px'><h2>✦ YouTube is connected to Pelmora</h2><p>You can close "
        "this tab.</p></body></html>";
    static constexpr std::string_view cancelledPage = "<html><body>Sign-in cancelled.</body></html>";
    static constexpr std::string_view uploadScope = "https://www.googleapis.com/auth/youtube.upload";
    static constexpr std::string_view readonlyScope =
        "https://www.googleapis.com/auth/youtube.readonly";
    // How long the sign-in waits for the browser, and how often it looks.
    static constexpr double codeTimeLimit = 300;
    static constexpr double codePollInterval = 0.3;

    // The title starts as the `youtubeChannel` setting when that is not empty. Waits run on
    // `scheduler`, requests go through `http` (the shared client when none).
    explicit YouTubeAuth(AppSettings& settings, Scheduler& scheduler = Scheduler::main(),
                         HttpClient* http = nullptr, QObject* parent = nullptr);
    ~YouTubeAuth() override;

    // The one connection of the process, on the shared settings; made on first use.
    static YouTubeAuth& shared();

    // True while the keyring holds a refresh token (its value is not looked at).
    bool isConnected() const;
    const std::optional<std::string>& channelTitle() const { return channelTitle_; }
    bool isConnecting() const { return isConnecting_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    // When the access token stops being used (the distant past without one).
    Date accessExpiry() const { return accessExpiry_; }

    // Signs in through the browser; every failure ends in `lastError`. A second call while
    // one runs is refused with a message in `lastError`, and the one under way goes on.
    Task<void> connect();

    // Forgets the connection: the refresh token's item goes, the access token and the title
    // are cleared and the `youtubeChannel` setting becomes empty; the last error stays.
    void disconnect();

    // An access token good for at least the next minute, refreshed from the keyring's refresh
    // token when needed. Throws AIError, or the transport's error.
    Task<std::string> validAccessToken();

    // GET of `url` with a 60 s time-out and the bearer token.
    static HttpRequest makeAuthorizedRequest(const std::string& url, const std::string& token);

    // `length` characters drawn uniformly from the 66 unreserved characters of RFC 7636.
    static std::string makeRandomString(std::size_t length);
    // The S256 challenge of a verifier: Base64url of its SHA-256, without padding.
    static std::string makeCodeChallenge(std::string_view verifier);
    // The consent page's address with its nine query items in order.
    static std::string makeAuthorizationURL(const std::string& clientID,
                                            const std::string& redirectURI,
                                            const std::string& challenge, const std::string& state);
    // The loopback server's answer to any request of the browser.
    static LocalHTTPServer::Response handleRedirect(const LocalHTTPServer::Request& request,
                                                    const std::string& expectedState,
                                                    CodeBox& box);
    // Form-encoded key=value pairs: values with every byte but ASCII letters and digits
    // percent-encoded (upper-case hex).
    static std::string formEncode(const std::map<std::string, std::string>& fields);

signals:
    void channelTitleChanged();
    void isConnectingChanged();
    void lastErrorChanged();
    // The keyring's refresh token came or went through this object.
    void connectionChanged();

private:
    Task<std::string> waitForCode(std::shared_ptr<CodeBox> box);
    Task<Json> postForm(std::map<std::string, std::string> fields);
    Task<void> loadChannel();
    void stopServer();

    void setChannelTitle(std::optional<std::string> title);
    void setIsConnecting(bool connecting);
    void setLastError(std::optional<std::string> error);

    AppSettings& settings_;
    Scheduler& scheduler_;
    HttpClient* http_;
    std::optional<std::string> channelTitle_;
    bool isConnecting_ = false;
    std::optional<std::string> lastError_;
    std::optional<std::string> accessToken_;
    Date accessExpiry_{-62135596800.0};
    std::unique_ptr<LocalHTTPServer> server_;
    // Ends the sign-in's waits when the object goes.
    CancelToken cancel_ = makeCancelToken();
};

}  // namespace pelmora

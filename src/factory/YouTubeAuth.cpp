/*
 * Signs in to Google through the desktop browser with OAuth's authorization code flow and PKCE,
 * and supplies access tokens for YouTube calls. connect starts a loopback server, opens the
 * consent page and polls a shared box until the redirect has left a code or an error there; it
 * then trades the code for tokens and fetches the channel title. The refresh token lives in the
 * keychain and alone decides whether the user counts as connected. The access token stays in
 * memory with its expiry, and validAccessToken renews it through the same postForm that the
 * sign-in uses.
 */
#include "factory/YouTubeAuth.h"

#include <openssl/sha.h>

#include "model/AIError.h"
#include "platform/core/Pause.h"
#include "platform/core/SecureRandom.h"
#include "platform/net/AwaitHttp.h"
#include "platform/net/Base64.h"
#include "platform/net/Endpoints.h"
#include "platform/net/UrlParts.h"
#include "platform/ui/Desktop.h"
#include "state/AppSettings.h"
#include "state/Keychain.h"

namespace pelmora {

namespace {

// The 66 characters that a PKCE verifier may contain; none needs escaping in a URL.
constexpr std::string_view kUnreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// The paths joined to these bases begin with a slash, so one left here would double it.
std::string withoutTrailingSlash(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Now plus Google's "expires_in" less a minute, or 3540 s without a usable number.
Date expiryFrom(const Json& answer) {
    const auto in = answer.find("expires_in");
    // The minute taken off keeps a token from being handed out just before it lapses: 3600 gives
    // 3540. A value under 60 gives a time already past, so the next request fetches a new token.
    const double seconds =
        in != answer.end() && in->is_number() ? in->get<double>() - 60 : 3540;
    return Date{Date::now().secondsSince1970 + seconds};
}

// Reads a member as text; one that is absent, null or of another type gives nullopt. The object
// must be a JSON object, as postForm's results are.
std::optional<std::string> textMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

YouTubeAuth::YouTubeAuth(AppSettings& settings, Scheduler& scheduler, HttpClient* http,
                         QObject* parent)
    : QObject(parent), settings_(settings), scheduler_(scheduler), http_(http) {
    if (!settings_.youtubeChannel().empty()) channelTitle_ = settings_.youtubeChannel();
}

// Signals the token that the sign-in wait and the HTTP calls hold, then closes the redirect server
// if a sign-in is still open.
YouTubeAuth::~YouTubeAuth() {
    cancel_->cancel();
    stopServer();
}

YouTubeAuth& YouTubeAuth::shared() {
    static auto* auth = new YouTubeAuth(AppSettings::shared());
    return *auth;
}

bool YouTubeAuth::isConnected() const {
    return readKeychainItem(KeychainKey::youtubeRefresh).has_value();
}

std::string YouTubeAuth::makeRandomString(std::size_t length) {
    std::string out;
    out.reserve(length);
    // The largest multiple of 66 below 2^32: draws above it are thrown away, so no character
    // is likelier than another.
    constexpr std::uint64_t range = kUnreserved.size();
    constexpr std::uint64_t limit = (std::uint64_t{1} << 32) / range * range;
    while (out.size() < length) {
        const std::uint64_t draw = secureRandom32();
        // 66 goes into 2^32 with 4 left over, so limit is 4294967292 and only the top four values
        // are drawn again.
        if (draw >= limit) continue;
        out += kUnreserved[draw % range];
    }
    return out;
}

// The S256 challenge of PKCE: SHA-256 of the verifier in the URL form of Base64, without padding.
// The 32-byte digest makes 44 Base64 characters, of which the last is a padding sign, so the
// result has 43.
std::string YouTubeAuth::makeCodeChallenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    std::string text = encodeBase64(
        std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
    std::string out;
    for (char c : text) {
        if (c == '+') out += '-';
        else if (c == '/') out += '_';
        else if (c != '=') out += c;
    }
    return out;
}

std::string YouTubeAuth::makeAuthorizationURL(const std::string& clientID,
                                              const std::string& redirectURI,
                                              const std::string& challenge,
                                              const std::string& state) {
    const std::string base =
        withoutTrailingSlash(Endpoints::fromEnvironment().googleAuth) + "/o/oauth2/v2/auth";
    // Offline access together with the consent prompt makes Google issue a refresh token even to a
    // user who agreed before; connect fails without one. The state comes back in the redirect and
    // is checked in handleRedirect.
    const std::vector<QueryItem> items{
        {"client_id", clientID},
        {"redirect_uri", redirectURI},
        {"response_type", "code"},
        {"scope", std::string(uploadScope) + " " + std::string(readonlyScope)},
        {"code_challenge", challenge},
        {"code_challenge_method", "S256"},
        {"access_type", "offline"},
        {"prompt", "consent"},
        {"state", state},
    };
    return urlWithQuery(base, items).value_or(base);
}

// Answers a request to the loopback server and leaves the result in the box for waitForCode. Only
// a request with our state counts: with a code it gets the connected page, while a browser's icon
// request, which carries no state, changes nothing.
LocalHTTPServer::Response YouTubeAuth::handleRedirect(const LocalHTTPServer::Request& request,
                                                      const std::string& expectedState,
                                                      CodeBox& box) {
    const auto state = request.query.find("state");
    const bool stateMatches = state != request.query.end() && state->second == expectedState;
    const auto code = request.query.find("code");
    if (stateMatches && code != request.query.end()) {
        std::lock_guard<std::mutex> hold(box.lock);
        box.code = code->second;
        return LocalHTTPServer::Response::text(connectedPage);
    }
    // A refusal counts only from the page our own request led to: anything else that reaches
    // the port (another page, a forged link) is ignored.
    const auto error = request.query.find("error");
    if (stateMatches && error != request.query.end()) {
        std::lock_guard<std::mutex> hold(box.lock);
        box.error = error->second;
    }
    return LocalHTTPServer::Response::text(cancelledPage);
}

// Writes key=value pairs joined by &, escaping every byte of a value other than ASCII letters and
// digits: "a b/c" becomes a%20b%2Fc. Keys go in as they are, so they must need no escaping.
std::string YouTubeAuth::formEncode(const std::map<std::string, std::string>& fields) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out += '&';
        out += key;
        out += '=';
        for (unsigned char c : value) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (plain) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 0xF];
            }
        }
    }
    return out;
}

HttpRequest YouTubeAuth::makeAuthorizedRequest(const std::string& url, const std::string& token) {
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = std::chrono::seconds(60);
    request.carriesSecret = true;
    request.headers = {{"Authorization", "Bearer " + token}};
    return request;
}

Task<void> YouTubeAuth::connect() {
    const std::string clientID = settings_.googleClientID();
    if (clientID.empty()) {
        setLastError(std::string(noClientIDMessage));
        co_return;
    }
    // Each sign-in has its own server and box: a second one would take the port's place and
    // leave the first waiting for nothing.
    if (isConnecting_) {
        setLastError(std::string(busyMessage));
        co_return;
    }
    // Once this is set, each handled failure below has to clear it again, or later attempts would
    // be refused as busy.
    setIsConnecting(true);
    const std::string verifier = makeRandomString(64);
    const std::string challenge = makeCodeChallenge(verifier);
    const std::string state = makeRandomString(24);
    // Shared by the server's handler and waitForCode, so it lives as long as either holds it. The
    // handler captures no pointer to this object.
    auto box = std::make_shared<CodeBox>();
    server_ = std::make_unique<LocalHTTPServer>(
        [state, box](LocalHTTPServer::Request request) {
            return handleRedirect(request, state, *box);
        });
    std::uint16_t port = 0;
    try {
        // Port 0 lets the system pick a free one. The server has to listen before the browser
        // opens, as the port is part of the redirect address.
        port = server_->start(0);
    } catch (const std::exception& e) {
        stopServer();
        setLastError(std::string(e.what()));
        setIsConnecting(false);
        co_return;
    }
    const std::string redirectURI = "http://127.0.0.1:" + std::to_string(port);
    Desktop::openURL(makeAuthorizationURL(clientID, redirectURI, challenge, state));

    std::string code;
    try {
        auto waited = waitForCode(box);
        code = co_await waited;
    } catch (const std::exception& e) {
        stopServer();
        setLastError(std::string(e.what()));
        setIsConnecting(false);
        co_return;
    }
    stopServer();

    try {
        const std::optional<std::string> secret = readKeychainItem(KeychainKey::googleClientSecret);
        std::map<std::string, std::string> fields;
        fields["code"] = code;
        fields["client_id"] = clientID;
        fields["client_secret"] = secret.value_or(std::string());
        // Google compares this with the address in the authorization request, so both must be the
        // same string.
        fields["redirect_uri"] = redirectURI;
        fields["grant_type"] = "authorization_code";
        fields["code_verifier"] = verifier;
        auto posted = postForm(std::move(fields));
        const Json answer = co_await posted;
        const std::optional<std::string> refresh = textMember(answer, "refresh_token");
        if (!refresh) throw AIError(std::string(noRefreshTokenMessage));
        writeKeychainItem(KeychainKey::youtubeRefresh, *refresh);
        // A keyring that answers yet keeps nothing would leave a sign-in that reads as done.
        if (readKeychainItem(KeychainKey::youtubeRefresh) != refresh)
            throw AIError(std::string(keyringRefusedMessage));
        emit connectionChanged();
        // If the answer had no access token this stays empty, and validAccessToken, called from
        // loadChannel, gets one with the refresh token just stored.
        accessToken_ = textMember(answer, "access_token");
        accessExpiry_ = expiryFrom(answer);
    } catch (const std::exception& e) {
        setLastError(std::string(e.what()));
        setIsConnecting(false);
        co_return;
    }
    // loadChannel swallows its own failures: a missing title doesn't undo the sign-in.
    auto loaded = loadChannel();
    co_await loaded;
    setLastError(std::nullopt);
    setIsConnecting(false);
}

// Looks in the box at each codePollInterval until a code, an error or the time limit turns up. The
// code is tested before the error, so it wins when both are set.
Task<std::string> YouTubeAuth::waitForCode(std::shared_ptr<CodeBox> box) {
    const Scheduler::Clock::time_point start = scheduler_.now();
    const CancelToken cancel = cancel_;
    while (true) {
        if (scheduler_.now() - start >= seconds(codeTimeLimit))
            throw AIError(std::string(expiredMessage));
        std::optional<std::string> code, error;
        {
            // Both values are copied out under the lock, which is released before the pause; held
            // across co_await, it would block the handler.
            std::lock_guard<std::mutex> hold(box->lock);
            code = box->code;
            error = box->error;
        }
        if (code) co_return *code;
        if (error) throw AIError(std::string(refusedPrefix) + *error);
        auto wait = pause(scheduler_, seconds(codePollInterval), cancel);
        co_await wait;
    }
}

// Returns the JSON object of a 200 answer and throws Google's error_description for any other
// status. A body that isn't a JSON object becomes an empty one, so callers must check for the
// token they need.
Task<Json> YouTubeAuth::postForm(std::map<std::string, std::string> fields) {
    HttpRequest request;
    request.method = "POST";
    request.url = withoutTrailingSlash(Endpoints::fromEnvironment().googleToken) + "/token";
    request.timeout = std::chrono::seconds(60);
    request.carriesSecret = true;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = formEncode(fields);
    auto sent = awaitHttp(http_ ? *http_ : HttpClient::shared(), std::move(request), cancel_);
    const HttpResponse answer = co_await sent;
    Json object = Json::object();
    try {
        Json parsed = json::parse(answer.body);
        if (parsed.is_object()) object = std::move(parsed);
    } catch (...) {
    }
    if (answer.status == 200) co_return object;
    throw AIError(textMember(object, "error_description").value_or("Google error"));
}

// Best effort: on a failed token, request or parse it returns quietly and the earlier title stays.
Task<void> YouTubeAuth::loadChannel() {
    std::string token;
    try {
        auto asked = validAccessToken();
        token = co_await asked;
    } catch (...) {
        co_return;
    }
    std::optional<HttpResponse> answer;
    try {
        auto sent = awaitHttp(
            http_ ? *http_ : HttpClient::shared(),
            makeAuthorizedRequest(withoutTrailingSlash(Endpoints::fromEnvironment().youtubeAPI) +
                                      "/youtube/v3/channels?part=snippet&mine=true",
                                  token),
            cancel_);
        answer = co_await sent;
    } catch (...) {
        co_return;
    }
    std::optional<std::string> title;
    try {
        const Json reply = json::parse(answer->body);
        const Json& items = reply.at("items");
        if (items.is_array() && !items.empty() && items[0].is_object())
            title = textMember(items[0].at("snippet"), "title");
    } catch (...) {
    }
    if (!title) co_return;
    setChannelTitle(*title);
    settings_.setYoutubeChannel(*title);
}

// The cached token serves until its expiry, which already has the minute taken off. After that the
// refresh token buys a new one and is itself left as stored. Throws when the keychain holds no
// refresh token or Google's answer has no access token.
Task<std::string> YouTubeAuth::validAccessToken() {
    if (accessToken_ && Date::now() < accessExpiry_) co_return *accessToken_;
    const std::optional<std::string> refresh = readKeychainItem(KeychainKey::youtubeRefresh);
    if (!refresh) throw AIError(std::string(notConnectedMessage));
    const std::optional<std::string> secret = readKeychainItem(KeychainKey::googleClientSecret);
    std::map<std::string, std::string> fields;
    fields["refresh_token"] = *refresh;
    fields["client_id"] = settings_.googleClientID();
    fields["client_secret"] = secret.value_or(std::string());
    fields["grant_type"] = "refresh_token";
    auto posted = postForm(std::move(fields));
    const Json answer = co_await posted;
    const std::optional<std::string> access = textMember(answer, "access_token");
    if (!access) throw AIError(std::string(sessionExpiredMessage));
    accessToken_ = access;
    accessExpiry_ = expiryFrom(answer);
    co_return *access;
}

void YouTubeAuth::disconnect() {
    writeKeychainItem(KeychainKey::youtubeRefresh, std::nullopt);
    // Without the token the old expiry no longer matters, since validAccessToken needs both.
    accessToken_.reset();
    setChannelTitle(std::nullopt);
    settings_.setYoutubeChannel("");
    emit connectionChanged();
}

// May be called with no server open, also twice: reset leaves a null pointer that the test skips.
void YouTubeAuth::stopServer() {
    if (server_) server_->stop();
    server_.reset();
}

void YouTubeAuth::setChannelTitle(std::optional<std::string> title) {
    if (channelTitle_ == title) return;
    // The member changes before the signal, so a slot that reads it sees the new value; an equal
    // value sends no signal. setIsConnecting and setLastError keep the same order.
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

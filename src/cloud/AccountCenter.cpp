/*
 * Restores, opens and ends the user's cloud session, and works out the addresses that requests go
 * to. A pasted or stored token is decoded into two tokens, kept in memory and in the keyring, and
 * followed by a reading of the credits. Observed fields change through setters that compare first
 * and signal afterwards, except in the constructor, which fills them directly. Addresses come from
 * the setting, the environment or the built-in endpoint, in that order, and are remembered per
 * path.
 */
#include "cloud/AccountCenter.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QMetaObject>
#include <QUrl>

#include "model/Json.h"
#include "model/UnicodeText.h"
#include "platform/net/Base64.h"
#include "platform/net/Endpoints.h"
#include "state/Keychain.h"

namespace pelmora {
namespace {

// Steps 1-4 of reading a token part: base64url (or standard) text, padded or not, holding a
// JSON object.
std::optional<nlohmann::json> decodeJsonObject(std::string_view text) {
    // Brings the text to the one form handed to the decoder: '-' and '_' become '+' and '/', and
    // '=' fills the length up to a multiple of four. Ten characters get two of them. Text already
    // in standard form passes unchanged.
    std::string standard(text);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    while (standard.size() % 4 != 0) standard.push_back('=');
    const std::optional<std::string> bytes = decodeBase64(standard);
    if (!bytes) return std::nullopt;
    std::optional<Json> j = json::tryParse(*bytes);
    // Arrays, numbers and the like are refused here because the callers look up keys straight
    // away.
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// The numeric form must be four whole parts from 0 to 255 with 127 in front. A test on the
// beginning alone would also accept a name such as "127.0.0.1.example.org", which splits into six
// parts and may belong to another machine.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == QStringLiteral("::1")) return true;
    const QStringList parts = host.split('.');
    if (parts.size() != 4 || parts[0] != QStringLiteral("127")) return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        // An empty or non-numeric part fails the conversion, so "127.0..1" is refused.
        if (!ok || n < 0 || n > 255) return false;
    }
    return true;
}

// An absolute https URL, or an http URL of this machine: the only bases tokens may go to.
std::optional<QUrl> acceptableBase(std::string_view text) {
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                   QUrl::StrictMode);
    // Relative text such as "pricing" can parse as a valid URL but has no host, so validity alone
    // isn't enough.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https")) return url;
    if (scheme == QStringLiteral("http") && isLoopbackHost(url.host())) return url;
    return std::nullopt;
}

}  // namespace

AccountCenter::AccountCenter(AppSettings& settings, UserDefaults& defaults, HttpClient& http,
                             QObject* parent)
    : QObject(parent), settings_(settings), defaults_(defaults), http_(http) {
    // Stays empty when nothing was stored, which isCloudUsable treats differently from a stored
    // false.
    cloudIsOpen_ = defaults_.boolean(cloudIsOpenKey);
    if (const auto stored = readKeychainItem(KeychainKey::cloudSession)) {
        // A stored value that doesn't decode stays where it is, signed out.
        if (const auto session = decodeSession(*stored)) {
            // The fields are set without the setters: nobody can be connected to the signals of an
            // object still under construction.
            takeSession(*session);
            isSignedIn_ = true;
            email_ = emailFromToken(session->accessToken);
            // Queued, so the request starts from the event loop when the constructor has returned.
            later([this] { refreshWallet(); });
        }
    }
}

AccountCenter::~AccountCenter() = default;

AccountCenter& AccountCenter::shared() {
    // Never released: it lives as long as the process.
    static AccountCenter* const account =
        new AccountCenter(AppSettings::shared(), UserDefaults::standard(), HttpClient::shared());
    return *account;
}

// --- Session tokens --------------------------------------------------------------------------

std::optional<CloudSession> AccountCenter::decodeSession(std::string_view token) {
    const auto j = decodeJsonObject(token);
    if (!j) return std::nullopt;
    const auto access = j->find("accessToken");
    const auto refresh = j->find("refreshToken");
    // The tests for a missing key come first, since an end iterator must not be dereferenced.
    // Further keys in the object are ignored.
    if (access == j->end() || refresh == j->end() || !access->is_string() || !refresh->is_string())
        return std::nullopt;
    return CloudSession{access->get<std::string>(), refresh->get<std::string>()};
}

std::optional<std::string> AccountCenter::emailFromToken(std::string_view accessToken) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Splits at the dots and skips empty parts. For "a.b.c" the dots are found at 1 and 3, then
    // the missing third one is taken as the size, 5; `start` becomes 6 and the loop ends with
    // three parts. Without the min() the last part would be cut with npos, and `start` would wrap
    // round to 0.
    while (start <= accessToken.size()) {
        const std::size_t dot = std::min(accessToken.find('.', start), accessToken.size());
        if (dot > start) parts.push_back(accessToken.substr(start, dot - start));
        start = dot + 1;
    }
    // Fewer than two parts means there is no payload to read. A token without an address still
    // signs in; signIn then leaves the e-mail empty.
    if (parts.size() < 2) return std::nullopt;
    const auto payload = decodeJsonObject(parts[1]);
    if (!payload) return std::nullopt;
    const auto email = payload->find("email");
    if (email == payload->end() || !email->is_string()) return std::nullopt;
    return email->get<std::string>();
}

std::string AccountCenter::encodeSession(const CloudSession& session) {
    const nlohmann::json j = {{"accessToken", session.accessToken},
                              {"refreshToken", session.refreshToken}};
    // The counterpart of decodeSession. dump() throws if a token isn't valid UTF-8.
    std::string text = encodeBase64(j.dump());
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    // The padding can go because decodeJsonObject restores it from the length.
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

// --- Addresses -------------------------------------------------------------------------------

std::string AccountCenter::chooseCloudBaseURL(std::string_view setting, std::string_view fallback) {
    // The first candidate that passes wins. An empty setting is no valid URL and falls through to
    // the next, as does a plain http one that names another machine.
    for (std::string_view candidate : {setting, fallback, Endpoints::builtInCloud})
        if (const auto url = acceptableBase(candidate))
            return url->toString(QUrl::FullyEncoded).toStdString();
    return std::string(Endpoints::builtInCloud);
}

std::string AccountCenter::cloudBaseURL() const {
    return chooseCloudBaseURL(settings_.cloudURL(), Endpoints::fromEnvironment().cloud);
}

std::string AccountCenter::cloudAddress(std::string_view path) const {
    // Worked out once per path while the setting and the environment stay as they were: the
    // URL parsing would otherwise be a good part of a request's own time.
    const std::string& setting = settings_.cloudURL();
    const char* variable = std::getenv(Endpoints::cloudVariable);
    const std::string_view environment = variable ? variable : "";
    AddressMemo& memo = addresses_;
    // Entries hold for one pair of setting and environment, so a change of either empties the map.
    // The size limit keeps paths with changing parts from piling up: the map can reach 65 entries,
    // and the next call starts it afresh.
    if (memo.setting != setting || memo.environment != environment || memo.byPath.size() > 64) {
        memo.setting = setting;
        memo.environment = environment;
        memo.byPath.clear();
    }
    // The map's std::less<> lets a string_view be looked up without building a string first.
    const auto known = memo.byPath.find(path);
    if (known != memo.byPath.end()) return known->second;
    std::string address = workOutAddress(path);
    memo.byPath.emplace(std::string(path), address);
    return address;
}

std::string AccountCenter::workOutAddress(std::string_view path) const {
    QUrl url(QString::fromStdString(cloudBaseURL()));
    // Exactly one slash joins the two: a base path of "", "/v2" or "/v2/" with "pricing" gives
    // "/pricing" or "/v2/pricing". The path passed in must not begin with a slash, or there would
    // be two.
    QString p = url.path();
    if (!p.endsWith('/')) p += '/';
    p += QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    url.setPath(p);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool AccountCenter::isCloudUsable() const {
    // A closed cloud doesn't shut out someone who is signed in. Signed out, an unknown state
    // counts as open, and only a known false gives false.
    return isSignedIn_ || cloudIsOpen_.value_or(true);
}

std::string AccountCenter::generateHint() const {
    return isCloudUsable()
               ? "Sign in to Pelmora (Settings \xE2\x86\x92 Account) or add your fal key to "
                 "generate."
               : "Pelmora's cloud opens soon. To generate now, add your own fal key in Settings "
                 "\xE2\x86\x92 AI.";
}

// Unlike generateHint, these begin in lower case and have no full stop, so they read as part of a
// longer sentence.
std::string AccountCenter::claudeAccessHint() const {
    return isCloudUsable()
               ? "sign in to Pelmora or add an Anthropic key (Settings \xE2\x86\x92 AI)"
               : "add an Anthropic key in Settings \xE2\x86\x92 AI (Pelmora's cloud opens soon)";
}

// --- Observed fields -------------------------------------------------------------------------

void AccountCenter::setEmail(std::optional<std::string> v) {
    // The comparison has to come before the move, which empties `v`. The signal comes last so that
    // a listener reading the field gets the new value.
    if (v == email_) return;
    email_ = std::move(v);
    emit emailChanged();
}

void AccountCenter::setCredits(std::int64_t v) {
    if (v == credits_) return;
    credits_ = v;
    emit creditsChanged();
}

void AccountCenter::setIsSignedIn(bool v) {
    if (v == isSignedIn_) return;
    isSignedIn_ = v;
    emit isSignedInChanged();
}

void AccountCenter::setLastError(std::optional<std::string> v) {
    if (v == lastError_) return;
    lastError_ = std::move(v);
    emit lastErrorChanged();
}

void AccountCenter::setCloudIsOpen(std::optional<bool> v) {
    // Both sides are optional, so going from unknown to open or closed counts as a change.
    if (v == cloudIsOpen_) return;
    cloudIsOpen_ = v;
    emit cloudIsOpenChanged();
}

void AccountCenter::takeSession(const CloudSession& session) {
    // Sets the tokens alone. `isSignedIn_` and the signals are left to the caller, which may have
    // to store the session first.
    accessToken_ = session.accessToken;
    refreshToken_ = session.refreshToken;
}

void AccountCenter::later(std::function<void()> work) {
    // A queued call waits for the event loop even on the same thread, and is dropped if this
    // object is destroyed first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// --- Account operations ----------------------------------------------------------------------

void AccountCenter::signIn(std::string_view token, QObject* context,
                           std::function<void(bool)> done) {
    // A QPointer is null both for a destroyed context and for one never given, so `hasContext` is
    // kept beside it. Without it a completion passed with no context would never run.
    QPointer<QObject> guard(context);
    auto finish = [guard, hasContext = context != nullptr, done = std::move(done)](bool ok) {
        if (done && (!hasContext || guard)) done(ok);
    };
    // decodeSession accepts no white space, so the trimming has to come first.
    const std::string trimmed(trimWhitespaceAndNewlines(token));
    const auto session = decodeSession(trimmed);
    if (!session) {
        setLastError(std::string(invalidTokenMessage));
        later([finish] { finish(false); });
        return;
    }
    takeSession(*session);
    // A keyring that refuses leaves the session in use for this run only.
    writeKeychainItem(KeychainKey::cloudSession, trimmed);
    // The tokens are in place before this signal, so a listener that starts a cloud request at
    // once already has them.
    setIsSignedIn(true);
    setEmail(emailFromToken(session->accessToken));
    // The wallet's completion carries no result: true says that the token was accepted, not that
    // the credits could be read.
    refreshWallet(this, [finish] { finish(true); });
}

void AccountCenter::signOut() {
    writeKeychainItem(KeychainKey::cloudSession, std::nullopt);
    // Both tokens go before the signal below, so a listener told of the sign-out finds none left.
    accessToken_.reset();
    refreshToken_.reset();
    setIsSignedIn(false);
    setEmail(std::nullopt);
    setCredits(0);
}

void AccountCenter::checkCloudOpen(QObject* context, std::function<void()> done) {
    HttpRequest r{.method = "HEAD",
                  .url = connectURL(),
                  .headers = {{"User-Agent", std::string(userAgent)}},
                  .connectTimeout = probeTimeout,
                  .timeout = probeTimeout};
    QPointer<QObject> guard(context);
    http_.send(
        std::move(r), this,
        [this, guard, hasContext = context != nullptr, done = std::move(done)](HttpResult result) {
            // A failed transfer says nothing about the service, so the last known state stays in
            // memory and in the defaults.
            if (result.ok()) {
                const int status = result.get().status;
                const bool open = status >= 200 && status <= 399;
                setCloudIsOpen(open);
                defaults_.setBoolean(cloudIsOpenKey, open);
            }
            // Runs with or without an answer and doesn't say which; the caller reads
            // getCloudIsOpen() for the state.
            if (done && (!hasContext || guard)) done();
        });
}

}  // namespace pelmora

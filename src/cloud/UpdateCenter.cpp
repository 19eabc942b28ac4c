/*
 * Asks the cloud service's feed which release is current and decides whether it should be offered.
 * An answer runs from check through parseRelease, which drops a release that is not newer or whose
 * download lies elsewhere, and on to setAvailable, which stores it and signals the change. The
 * helpers above the class turn version texts into numbers and a feed body into a parsed object,
 * and they report bad input as none instead of throwing. The time of the last check, the release
 * on offer and the version stored by dismiss together decide whether a check sends a request and
 * whether its result is shown.
 */
#include "cloud/UpdateCenter.h"

#include <charconv>
#include <limits>
#include <vector>

#include <QCoreApplication>
#include <QUrl>

#include "cloud/AccountCenter.h"
#include "model/Json.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"

namespace pelmora {

namespace {

// Splits at the dots: "1.2" gives "1", then "2", and the loop ends once start has moved past the
// end. Empty parts are skipped and take no place, so "1..2" reads as 1, 2 and an empty text gives
// no parts.
std::vector<long long> versionParts(std::string_view text) {
    std::vector<long long> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        std::string_view part = text.substr(start, dot - start);
        if (!part.empty()) {
            // An optional sign, then digits and nothing else; anything else, or an overflow, is 0.
            long long value = 0;
            std::string_view digits = part;
            bool negative = false;
            if (digits.front() == '+' || digits.front() == '-') {
                negative = digits.front() == '-';
                digits.remove_prefix(1);
            }
            long long read = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), read);
            // The whole part must have been read: "3-beta" stops after the 3 and so counts as 0,
            // as does a lone sign.
            if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size())
                value = negative ? -read : read;
            parts.push_back(value);
        }
        start = dot + 1;
    }
    return parts;
}

// Only the view shrinks; the copy comes last, so the result does not depend on the text passed in.
// A text of blanks alone comes back empty, which parseRelease takes as no notes.
std::string trimmedNotes(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// A feed body with its text "version"; none when the body is not a JSON object naming one.
struct UpdateFeed {
    Json body;
    std::string version;
};
// The parsed body is kept beside the version because parseRelease goes on to read "url" and
// "notes" from it. Malformed JSON makes the parser throw, and here that becomes none.
std::optional<UpdateFeed> readUpdateFeed(std::string_view body) {
    UpdateFeed feed;
    try {
        feed.body = json::parse(body);
    } catch (...) {
        return std::nullopt;
    }
    if (!feed.body.is_object()) return std::nullopt;
    const auto version = feed.body.find("version");
    if (version == feed.body.end() || !version->is_string()) return std::nullopt;
    feed.version = version->get<std::string>();
    return feed;
}

// The version a feed body names; none when the body is not a JSON object with a text "version".
std::optional<std::string> updateFeedVersion(std::string_view body) {
    std::optional<UpdateFeed> feed = readUpdateFeed(body);
    if (!feed) return std::nullopt;
    return std::move(feed->version);
}

}  // namespace

// Holds the three services by reference, so they must outlive this object.
UpdateCenter::UpdateCenter(AccountCenter& account, UserDefaults& defaults, HttpClient& http,
                           QObject* parent)
    : QObject(parent), account_(account), defaults_(defaults), http_(http) {}

std::string UpdateCenter::currentVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? std::string("0") : version.toStdString();
}

// The first differing part decides, and a missing part counts as 0: "1.10" is newer than "1.9",
// while "1.2" and "1.2.0" are equal and neither is newer.
bool UpdateCenter::isNewer(std::string_view candidate, std::string_view current) {
    const std::vector<long long> a = versionParts(candidate), b = versionParts(current);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const long long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

// The version is tested before the download, so none can mean "not newer" as well as "newer but
// unusable"; check tells the two apart by reading the version again.
std::optional<UpdateCenter::Release> UpdateCenter::parseRelease(std::string_view body,
                                                                std::string_view current,
                                                                std::string_view baseURL) {
    const std::optional<UpdateFeed> read = readUpdateFeed(body);
    if (!read || !isNewer(read->version, current)) return std::nullopt;
    const Json& feed = read->body;
    const std::string& versionText = read->version;
    const auto url = feed.find("url");
    if (url == feed.end() || !url->is_string()) return std::nullopt;
    const QUrl base(QString::fromStdString(std::string(baseURL)), QUrl::StrictMode);
    const QUrl reference(QString::fromStdString(url->get<std::string>()), QUrl::StrictMode);
    if (!base.isValid() || !reference.isValid()) return std::nullopt;
    // A relative "url" is completed from the base address and an absolute one stands as it is, so
    // the checks below look at the final address.
    const QUrl download = base.resolved(reference);
    const QString baseHost = base.host(QUrl::FullyDecoded).toLower();
    const QString host = download.host(QUrl::FullyDecoded).toLower();
    if (download.scheme() != "https" || host.isEmpty() || baseHost.isEmpty()) return std::nullopt;
    // The dot put before the base host keeps whole labels together: with base example.com,
    // dl.example.com passes and notexample.com does not.
    if (host != baseHost && !host.endsWith("." + baseHost)) return std::nullopt;
    Release release;
    release.version = versionText;
    release.url = download.toString(QUrl::FullyEncoded).toStdString();
    const auto notes = feed.find("notes");
    if (notes != feed.end() && notes->is_string()) {
        std::string text = trimmedNotes(notes->get<std::string>());
        if (!text.empty()) release.notes = std::move(text);
    }
    return release;
}

void UpdateCenter::setAvailable(std::optional<Release> release) {
    // Equality covers version, address and notes, so the signal is sent for changed notes too but
    // not for a repeated identical answer.
    if (available_ == release) return;
    available_ = std::move(release);
    emit availableChanged();
}

void UpdateCenter::check(bool force, std::function<void(Outcome)> done) {
    const auto now = std::chrono::steady_clock::now();
    // The first check of a run has no earlier time and goes through. The clock is a steady one, so
    // changing the system time does not alter the wait.
    if (!force && lastCheck_ && now - *lastCheck_ <= throttle) {
        // Answered from the event loop, as a request would be.
        QMetaObject::invokeMethod(
            this, [this, done = std::move(done)] { if (done) done(Outcome{available_}); },
            Qt::QueuedConnection);
        return;
    }
    // Set before the request goes out, so a check that fails also starts the 20 hours.
    lastCheck_ = now;
    // Copied now and captured below, so the download is compared with the base address read when
    // the request was made.
    const std::string baseURL = account_.cloudBaseURL();
    HttpRequest request;
    request.url = account_.cloudAddress(feedPath);
    request.timeout = timeout_;
    request.connectTimeout = timeout_;
    request.headers = {{"User-Agent", "Pelmora-Mac/" + currentVersion()},
                       {"Cache-Control", "no-cache"}};
    // A feed is a few hundred bytes; a large answer is not one.
    request.maxAnswerBytes = 1024 * 1024;
    http_.send(std::move(request), this,
               [this, force, baseURL, done = std::move(done)](HttpResult result) {
                   Outcome outcome;
                   std::optional<Release>& release = outcome.release;
                   if (result.ok() && result.get().status == 200) {
                       const std::string& body = result.get().body;
                       release = parseRelease(body, currentVersion(), baseURL);
                       // Only a feed naming a version that is not newer says "latest".
                       const std::optional<std::string> version = updateFeedVersion(body);
                       // Running 1.4, a feed naming 1.4 is no failure, but one naming 1.5 without
                       // a usable download is.
                       outcome.failed = !release && (!version || isNewer(*version, currentVersion()));
                   } else {
                       outcome.failed = true;
                   }
                   if (!release) {
                       if (force) setAvailable(std::nullopt);
                   } else if (force || defaults_.text(dismissedKey) != release->version) {
                       setAvailable(release);
                   }
                   if (done) done(std::move(outcome));
               });
}

void UpdateCenter::dismiss() {
    // The version has to be stored before the next line clears it. With nothing available, the
    // earlier dismissal stays.
    if (available_) defaults_.set(dismissedKey, DefaultsValue{available_->version});
    setAvailable(std::nullopt);
}

}  // namespace pelmora

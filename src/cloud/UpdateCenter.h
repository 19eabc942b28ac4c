#pragma once
// The check for a newer version of the application on the cloud service: the feed
// "linux/latest.json" under the cloud base address (this platform's releases), at most once in 20 hours within a run unless
// forced. A newer release is kept in `available` (the update card shows it); nothing is
// downloaded. Main thread only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

namespace pelmora {

class AccountCenter;
class HttpClient;
class UserDefaults;

class UpdateCenter : public QObject {
    Q_OBJECT

public:
    struct Release {
        std::string version;              // as the feed gives it
        std::string url;                  // absolute, https, on the cloud's host or below it
        std::optional<std::string> notes;  // trimmed, never empty
        bool operator==(const Release&) const = default;
    };

    // What a check came to: a newer release; or none, from a feed that answered that nothing is
    // newer, or `failed` when the feed could not be reached or read (a transfer failure, a
    // status other than 200, a body that is not a feed, a newer version without a usable
    // download). No answer is never "the latest".
    struct Outcome {
        std::optional<Release> release;
        bool failed = false;
    };

    static constexpr std::string_view dismissedKey = "updateDismissed";
    static constexpr std::string_view feedPath = "linux/latest.json";
    static constexpr std::chrono::seconds throttle{72000};
    static constexpr std::chrono::milliseconds timeout{12'000};

    UpdateCenter(AccountCenter& account, UserDefaults& defaults, HttpClient& http,
                 QObject* parent = nullptr);

    const std::optional<Release>& available() const { return available_; }
    // How long a request may take (12 s unless set).
    void setTimeout(std::chrono::milliseconds limit) { timeout_ = limit; }

    // Asks the feed (unless unforced and the last check is 20 hours old or less, which answers
    // `available` at once) and completes on the main thread with the newer release or none.
    // Every failure (transport, status, unreadable feed) completes with none, marked failed; a
    // forced check then also clears `available`. `done` is dropped when this object goes first.
    void check(bool force, std::function<void(Outcome)> done = {});
    // Remembers the available version as dismissed and clears `available`.
    void dismiss();

    // The application's own version: the application's version text (the build's project
    // version, set at start-up), "0" when it has none.
    static std::string currentVersion();
    // The release the feed body describes, when it is newer than `current` and its download
    // lies on the base address's host (or a subdomain) over https.
    static std::optional<Release> parseRelease(std::string_view body, std::string_view current,
                                               std::string_view baseURL);
    // Dotted versions compared part by part as whole numbers (unreadable parts count 0).
    static bool isNewer(std::string_view candidate, std::string_view current);

signals:
    void availableChanged();

private:
    void setAvailable(std::optional<Release> release);

    AccountCenter& account_;
    UserDefaults& defaults_;
    HttpClient& http_;
    std::optional<Release> available_;
    std::chrono::milliseconds timeout_ = timeout;
    std::optional<std::chrono::steady_clock::time_point> lastCheck_;
};

}  // namespace pelmora

#pragma once
// The user's account on the cloud service: the session and its keeping, e-mail, credits, the
// last account error and whether the service is open; and the frame every cloud request goes
// through (headers, one token refresh and retry on 401, the texts of failures).
//
// Main thread only. Asynchronous operations take an optional `context` (an object of the
// calling thread) and a completion: the completion runs later on this object's thread, never
// inside the call, and is dropped when the context was destroyed first. Observers are told
// of a field only when its value changed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <nlohmann/json_fwd.hpp>

#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Outcome.h"
#include "state/AppSettings.h"

namespace pelmora {

// The two tokens of a session.
struct CloudSession {
    std::string accessToken;
    std::string refreshToken;
    bool operator==(const CloudSession&) const = default;
};

// A handle on one cloud operation (with its retry). Cancelling stops the transfer under way;
// the completion then runs with the transport layer's cancellation.
class CloudCall {
public:
    struct Flow;
    CloudCall() = default;
    explicit CloudCall(std::shared_ptr<Flow> flow) : flow_(std::move(flow)) {}
    void cancel();

private:
    std::shared_ptr<Flow> flow_;
};

class AccountCenter : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view cloudIsOpenKey = "cloudIsOpen";
    static constexpr std::string_view invalidTokenMessage = "Invalid token";
    static constexpr std::string_view signInMessage = "Sign in to your Pelmora account.";
    static constexpr std::string_view notEnoughCreditsPrefix = "Not enough credits. ";
    static constexpr std::string_view userAgent = "Pelmora-Mac/3";
    static constexpr std::string_view sourceApp = "pelmora";
    static constexpr std::chrono::milliseconds requestTimeout{60'000};
    static constexpr std::chrono::milliseconds probeTimeout{12'000};
    // Cloud answers are JSON objects; anything larger is not one the application reads.
    static constexpr std::size_t maxAnswerBytes = 32 * 1024 * 1024;

    using JsonCompletion = std::function<void(Outcome<nlohmann::json>)>;
    using TextCompletion = std::function<void(Outcome<std::string>)>;

    // Starts from the stored session (keyring item "cloudSession") and the stored
    // "cloudIsOpen"; with a session, a credits refresh follows from the event loop.
    AccountCenter(AppSettings& settings, UserDefaults& defaults, HttpClient& http,
                  QObject* parent = nullptr);
    ~AccountCenter() override;

    // The one instance, on the shared settings, the standard defaults and the shared client.
    static AccountCenter& shared();

    // --- Observed state --------------------------------------------------------------------
    const std::optional<std::string>& email() const { return email_; }
    std::int64_t credits() const { return credits_; }
    bool isSignedIn() const { return isSignedIn_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    std::optional<bool> getCloudIsOpen() const { return cloudIsOpen_; }
    // Not observed: the session's tokens.
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    const std::optional<std::string>& refreshToken() const { return refreshToken_; }

    // --- Session tokens --------------------------------------------------------------------
    // base64url or standard base64, padded or not, of a JSON object with the strings
    // "accessToken" and "refreshToken"; none for anything else (white space included).
    static std::optional<CloudSession> decodeSession(std::string_view token);
    // The "email" string of the access token's payload (its second non-empty dotted part);
    // the signature is not checked.
    static std::optional<std::string> emailFromToken(std::string_view accessToken);
    // The stored form of a session: its JSON in base64url without padding.
    static std::string encodeSession(const CloudSession& session);

    // --- Addresses -------------------------------------------------------------------------
    // `setting` when it is an https URL, or an http URL of a loopback host; else `fallback`
    // under the same rule; else the built-in endpoint. Tokens never travel in the clear.
    static std::string chooseCloudBaseURL(std::string_view setting, std::string_view fallback);
    // The base of every cloud address, from the `cloudURL` setting (read at every use), else
    // the cloud endpoint of the environment, else the built-in one.
    std::string cloudBaseURL() const;
    // The base with a relative path appended ("api/v1/video/wallet").
    std::string cloudAddress(std::string_view path) const;
    std::string connectURL() const { return cloudAddress("app/connect"); }
    std::string pricingURL() const { return cloudAddress("pricing"); }

    // Signed in, or the cloud not known to be closed.
    bool isCloudUsable() const;
    std::string generateHint() const;
    std::string claudeAccessHint() const;

    // --- Account operations ----------------------------------------------------------------
    // Signs in from a pasted or linked token (blanks and line breaks around it ignored):
    // keeps and stores the session, then refreshes the credits before completing with true.
    // An unreadable token sets "Invalid token" and completes with false; the session held
    // before stays.
    void signIn(std::string_view token, QObject* context = nullptr,
                std::function<void(bool)> done = {});
    // Forgets the session (and its stored item); `lastError` and `cloudIsOpen` stay.
    void signOut();
    // HEAD of the connect page: 200 to 399 means open, another status closed; the answer is
    // kept in `cloudIsOpen` and the defaults. Without an answer nothing changes.
    void checkCloudOpen(QObject* context = nullptr, std::function<void()> done = {});

    // --- The request frame -----------------------------------------------------------------
    // A JSON request to a cloud path. Fails with AIError (the text the user sees) when
    // signed out or refused; transport failures pass through as HttpTransportError. A 401
    // runs one token refresh (shared with every call meeting 401 meanwhile) and one retry
    // with the same idempotency key.
    CloudCall request(std::string path, std::string method,
                      std::optional<nlohmann::json> body,
                      std::optional<std::string> idempotencyKey = std::nullopt,
                      QObject* context = nullptr, JsonCompletion done = {});
    // The same with a body already written as compact JSON text.
    CloudCall requestEncoded(std::string path, std::string method, std::string body,
                             std::optional<std::string> idempotencyKey = std::nullopt,
                             QObject* context = nullptr, JsonCompletion done = {});
    // A multipart upload of one file; completes with the uploaded asset's URL.
    CloudCall upload(std::string data, std::string contentType, std::string filename,
                     QObject* context = nullptr, TextCompletion done = {});
    // Replaces the session from the refresh token; false when there is none, when the
    // service refused (which signs out) or when it could not be reached (session kept).
    void refreshSession(QObject* context = nullptr, std::function<void(bool)> done = {});
    // Reads the credits into `credits` and clears `lastError`, or sets `lastError` to the
    // failure's text. Nothing when signed out. One read at a time: a call made while one runs
    // starts when it ends, so an older answer never lands after a newer one.
    void refreshWallet(QObject* context = nullptr, std::function<void()> done = {});

    // The multipart body of an upload, byte for byte.
    static std::string multipartBody(std::string_view boundary, std::string_view data,
                                     std::string_view contentType, std::string_view filename);

signals:
    void emailChanged();
    void creditsChanged();
    void isSignedInChanged();
    void lastErrorChanged();
    void cloudIsOpenChanged();

private:
    struct RefreshOutcome {
        bool refreshed = false;
        std::exception_ptr transportError;  // set when the service could not be reached
    };
    struct JsonFlow;
    struct UploadFlow;

    void setEmail(std::optional<std::string> v);
    void setCredits(std::int64_t v);
    void setIsSignedIn(bool v);
    void setLastError(std::optional<std::string> v);
    void setCloudIsOpen(std::optional<bool> v);
    void takeSession(const CloudSession& session);

    // Runs `work` from the event loop, never inside the caller.
    void startNextWalletRead();
    void later(std::function<void()> work);
    void sendJson(const std::shared_ptr<JsonFlow>& flow);
    void sendUpload(const std::shared_ptr<UploadFlow>& flow);
    // After a 401 to `sentToken`: retry at once when the session changed meanwhile, else
    // join the one refresh under way (or start it).
    void afterUnauthorized(const std::string& sentToken, std::function<void(RefreshOutcome)> next);
    void startRefresh();
    void finishRefresh(RefreshOutcome outcome);
    std::string workOutAddress(std::string_view path) const;

    AppSettings& settings_;
    UserDefaults& defaults_;
    HttpClient& http_;

    std::optional<std::string> email_;
    std::int64_t credits_ = 0;
    bool isSignedIn_ = false;
    std::optional<std::string> lastError_;
    std::optional<std::string> accessToken_;
    std::optional<std::string> refreshToken_;
    std::optional<bool> cloudIsOpen_;

    std::vector<std::function<void(RefreshOutcome)>> refreshWaiters_;
    bool walletReading_ = false;
    std::vector<std::function<void()>> walletQueue_;  // reads asked for while one runs

    // The cloud addresses of the paths asked for, under one setting and environment.
    struct AddressMemo {
        std::string setting;
        std::string environment;
        std::map<std::string, std::string, std::less<>> byPath;
    };
    mutable AddressMemo addresses_;
};

}  // namespace pelmora

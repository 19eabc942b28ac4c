#pragma once
// An account on its own defaults file and settings, the throwaway keyring, and a cloud
// stand-in on 127.0.0.1; helpers that wait for completions by running the event loop.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QObject>

#include "cloud/AccountCenter.h"
#include "platform/ScratchFolder.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"
#include "support/CloudTestServer.h"
#include "support/EventLoopWait.h"

namespace pelmora::testing {

// Counts the emissions of one signal.
template <class Signal>
std::shared_ptr<int> countSignals(AccountCenter* object, Signal signal) {
    // Shared between the caller and the connection, so the number can still be read after the
    // account, and the connection with it, is gone.
    auto count = std::make_shared<int>(0);
    QObject::connect(object, signal, [count] { ++*count; });
    return count;
}

class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        // The lock is taken before the stored session is touched, because the keyring is shared
        // with other tests.
        lock_.emplace();
        ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, std::nullopt));
    }
    void TearDown() override {
        // The account goes first, so nothing it stores can follow the clearing below. Without the
        // lock SetUp stopped early, and the keyring is left alone.
        account.reset();
        if (lock_) writeKeychainItem(KeychainKey::cloudSession, std::nullopt);
    }

    // A cloud stand-in accepting this session, set as the `cloudURL` setting.
    CloudTestServer& serve(const std::string& access = accessToken("a1", "ann@example.com"),
                           const std::string& refresh = "r1") {
        server.emplace(access, refresh);
        settings.setCloudURL(server->url());
        return *server;
    }
    // A new account, as the next launch makes it.
    AccountCenter& start() {
        account.reset();
        account.emplace(settings, defaults, http);
        return *account;
    }
    // Lets queued work (a start's credits refresh) run to its end.
    void settle() {
        // The refresh is queued, not called, so it starts after the events already waiting; its
        // callback then marks the end of that work.
        bool done = false;
        QMetaObject::invokeMethod(
            &*account, [&] { account->refreshWallet(nullptr, [&] { done = true; }); },
            Qt::QueuedConnection);
        ASSERT_TRUE(runEventsUntil([&] { return done; }));
    }
    bool signIn(const std::string& token) {
        std::optional<bool> result;
        account->signIn(token, nullptr, [&](bool ok) { result = ok; });
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        // False stands for a refused sign-in and for no answer at all; in the second case the
        // expectation above has failed too.
        return result.value_or(false);
    }
    Outcome<nlohmann::json> request(std::string path, std::string method = "GET",
                                    std::optional<nlohmann::json> body = std::nullopt,
                                    std::optional<std::string> key = std::nullopt) {
        std::optional<Outcome<nlohmann::json>> result;
        account->request(std::move(path), std::move(method), std::move(body), std::move(key),
                         nullptr, [&](Outcome<nlohmann::json> r) { result = std::move(r); });
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return result ? *result : Outcome<nlohmann::json>::fail(std::runtime_error("no answer"));
    }
    Outcome<std::string> upload(std::string data, std::string type, std::string name) {
        std::optional<Outcome<std::string>> result;
        account->upload(std::move(data), std::move(type), std::move(name), nullptr,
                        [&](Outcome<std::string> r) { result = std::move(r); });
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return result ? *result : Outcome<std::string>::fail(std::runtime_error("no answer"));
    }
    void refreshWallet() {
        bool done = false;
        account->refreshWallet(nullptr, [&] { done = true; });
        ASSERT_TRUE(runEventsUntil([&] { return done; }));
    }
    void checkCloudOpen() {
        bool done = false;
        account->checkCloudOpen(nullptr, [&] { done = true; });
        ASSERT_TRUE(runEventsUntil([&] { return done; }));
    }
    std::optional<std::string> storedSession() {
        return readKeychainItem(KeychainKey::cloudSession);
    }

    ScratchFolder scratch;
    // No environment endpoint: the setting or the built-in host decide.
    ScopedEnvironment endpoint_{Endpoints::cloudVariable, std::nullopt};
    // Declared in order of need: the defaults use the scratch folder, the settings use the
    // defaults, and the account is built from settings, defaults and http. Destruction runs in
    // reverse, so the account never outlives them.
    UserDefaults defaults{scratch / "defaults.json"};
    AppSettings settings{defaults};
    HttpClient http;
    std::optional<CloudTestServer> server;
    std::optional<AccountCenter> account;

private:
    std::optional<KeyringLock> lock_;
};

}  // namespace pelmora::testing

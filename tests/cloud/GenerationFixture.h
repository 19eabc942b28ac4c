#pragma once
// A generation centre on a fresh data folder with its own settings and account, a queue
// stand-in reached through PELMORA_FAL_URL, a cloud stand-in for the signed-in route, and a
// clock that moves only when the test says so. Helpers start jobs and drive them to their end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/GenerationCenter.h"
#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "platform/core/Scheduler.h"
#include "platform/secrets/TestKeyring.h"
#include "state/DataFolderTest.h"
#include "state/Keychain.h"
#include "support/CloudTestServer.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"

namespace pelmora::testing {

// A job started from the test, its outcome once it ended.
template <class T>
using Running = std::shared_ptr<std::optional<TaskResult<T>>>;

template <class T>
Running<T> startJob(Task<T> task) {
    auto result = std::make_shared<std::optional<TaskResult<T>>>();
    startTask<T>(std::move(task), [result](TaskResult<T> r) { *result = std::move(r); });
    return result;
}

// The failure's text, or "" when the task gave a value.
template <class T>
std::string failureText(const TaskResult<T>& r) {
    return r.failed() ? GenerationCenter::describeFailure(r.error()) : std::string();
}

// Progress reports as they were made.
struct Reports {
    std::shared_ptr<std::vector<std::pair<std::string, double>>> list =
        std::make_shared<std::vector<std::pair<std::string, double>>>();
    GenerationProgress reporter() const {
        return [list = list](const std::string& text, double f) { list->emplace_back(text, f); };
    }
    std::vector<std::pair<std::string, double>> operator*() const { return *list; }
};

class GenerationTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        if (hasTestKeyring()) {
            lock_.emplace();
            ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, std::nullopt));
            ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, std::nullopt));
        }
        settings.emplace(defaults);
        account.emplace(*settings, defaults, http);
        library.emplace();
        center.emplace(*library, *settings, *account, http, clock);
    }
    void TearDown() override {
        center.reset();
        library.reset();
        account.reset();
        if (lock_) {
            writeKeychainItem(KeychainKey::fal, std::nullopt);
            writeKeychainItem(KeychainKey::cloudSession, std::nullopt);
        }
    }

    // The own-key route, without touching the keyring.
    void useKey(std::string key = "k-123") { center->setOverrideFalKey(std::move(key)); }

    // Signs the account in on a cloud stand-in (needs the throwaway keyring).
    CloudTestServer& signIn() {
        cloud.emplace(accessToken("a1", "ann@example.com"), "r1");
        settings->setCloudURL(cloud->url());
        bool done = false;
        account->signIn(sessionToken(accessToken("a1", "ann@example.com"), "r1"), nullptr,
                        [&](bool) { done = true; });
        EXPECT_TRUE(runEventsUntil([&] { return done; }));
        EXPECT_TRUE(account->isSignedIn());
        return *cloud;
    }

    // Lets the job run until it ends or waits on the clock.
    template <class T>
    bool settle(const Running<T>& job, std::size_t waitsBefore = 0) {
        return runEventsUntil(
            [&] { return job->has_value() || clock.countPending() > waitsBefore; });
    }
    // What `f` gives while a plain file stands where the media folder should be, so that no
    // result can be written (whatever the user's rights).
    template <class F>
    auto withoutMediaFolder(F f) {
        MediaLibrary::ensureFolders();
        const std::filesystem::path media = MediaLibrary::storageRoot() / "Media";
        const std::filesystem::path away = MediaLibrary::storageRoot() / "Media.away";
        std::filesystem::rename(media, away);
        { std::ofstream(media) << "not a folder"; }
        auto result = f();
        std::filesystem::remove(media);
        std::filesystem::rename(away, media);
        return result;
    }

    // The model path and the body of the last submission.
    std::pair<std::string, nlohmann::json> lastSubmission() {
        const auto sent = fal.submissions();
        if (sent.empty()) return {};
        return {sent.back().path.substr(1), nlohmann::json::parse(sent.back().body)};
    }
    // Runs a job with the own key to its end and gives its result with the price it recorded.
    template <class T>
    std::pair<TaskResult<T>, double> runPriced(Task<T> task) {
        const double before = settings->spentUSD();
        TaskResult<T> result = finish(startJob(std::move(task)));
        return {std::move(result), settings->spentUSD() - before};
    }

    // Drives the job to its end, moving the clock `step` seconds whenever it waits.
    template <class T>
    TaskResult<T> finish(const Running<T>& job, double step = 4) {
        for (int turns = 0; !job->has_value() && turns < 2000; ++turns) {
            EXPECT_TRUE(settle(job));
            if (!job->has_value()) clock.advanceSeconds(step);
        }
        EXPECT_TRUE(job->has_value());
        return job->has_value() ? std::move(**job) : TaskResult<T>{};
    }

    ScopedEnvironment config_{"XDG_CONFIG_HOME", (scratch / "config").string()};
    ScopedEnvironment cloudEndpoint_{Endpoints::cloudVariable, std::nullopt};
    FalTestServer fal;
    ScopedEnvironment falEndpoint_{Endpoints::falVariable, fal.url()};
    UserDefaults defaults{scratch / "config" / "defaults.json"};
    HttpClient http;
    ManualScheduler clock;
    std::optional<CloudTestServer> cloud;
    std::optional<AppSettings> settings;
    std::optional<AccountCenter> account;
    std::optional<MediaLibrary> library;
    std::optional<GenerationCenter> center;

private:
    std::optional<KeyringLock> lock_;
};

}  // namespace pelmora::testing

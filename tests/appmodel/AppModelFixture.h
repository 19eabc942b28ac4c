#pragma once
// An application model on a fresh data folder, its own user-defaults file and a clock that
// moves only when the test says so.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThreadPool>

#include "appmodel/AppModel.h"
#include "platform/core/Scheduler.h"
#include "state/DataFolderTest.h"

namespace pelmora::testing {

// Counts the emissions of one signal.
template <class Object, class Signal>
std::shared_ptr<int> countSignals(Object* object, Signal signal) {
    auto count = std::make_shared<int>(0);
    QObject::connect(object, signal, [count] { ++*count; });
    return count;
}

// Counts the queued calls delivered on the main thread while it lives.
class DeliveredCalls : public QObject {
public:
    DeliveredCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// Lets background work finish and delivers what it sent back to the main thread, until what
// was delivered starts no more (a save's outcome starts its thumbnail). A task started by a
// delivered call can end before the pool is asked whether it is busy, its answer queued but
// not yet delivered: a round that delivered a call is followed by another (at most 50 such).
inline void drainBackgroundWork() {
    const DeliveredCalls delivered;
    int rounds = 0;
    bool deliveredSome = false;
    do {
        const int before = delivered.count();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        deliveredSome = delivered.count() > before && ++rounds < 50;
    } while (deliveredSome || QThreadPool::globalInstance()->activeThreadCount() > 0);
}

// Holds the store's background project writes at their start until released, as a slow disk
// would; counts the writes that began.
class HeldWrites {
public:
    explicit HeldWrites(ProjectStore& store) : store_(store) {
        store.setWriteGate([state = state_](const Uuid&) {
            std::unique_lock lock(state->mutex);
            ++state->begun;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return !state->held; });
        });
    }
    ~HeldWrites() {
        release();
        store_.setWriteGate({});
    }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;

    // Blocks until `count` writes have begun.
    void waitForBegun(int count) {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->begun >= count; });
    }
    int begun() const {
        std::lock_guard lock(state_->mutex);
        return state_->begun;
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->held = false;
        state_->changed.notify_all();
    }
    // Lets the writes go from another thread once `count` have begun, while the main thread
    // is busy waiting for them.
    std::thread releaseOnceBegun(int count) {
        return std::thread([this, count] {
            waitForBegun(count);
            release();
        });
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        int begun = 0;
        bool held = true;
    };
    ProjectStore& store_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class AppModelTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        settings.emplace(defaults);
        account.emplace(*settings, defaults, HttpClient::shared());
        start();
    }
    void TearDown() override {
        drainBackgroundWork();
        app.reset();
    }

    // A new model on the same data folder and defaults, as the next launch makes it.
    void start() {
        app.reset();
        app.emplace(defaults, &*settings, &*account, &clock);
    }

    std::filesystem::path defaultsFile() const { return scratch / "config" / "defaults.json"; }
    std::filesystem::path projectFile(const Uuid& id) const {
        return root() / "Projects" / (id.toString() + ".json");
    }
    std::optional<Project> readSaved(const Uuid& id) { return app->getProjects().load(id); }
    // Makes every project write fail: a file stands where the projects folder should be.
    void breakProjectsFolder() {
        std::filesystem::remove_all(root() / "Projects");
        std::ofstream(root() / "Projects") << "not a folder";
    }
    // Makes recovery copies impossible too, as a read-only data folder would (the tests may
    // run as a user whom permissions don't stop).
    void breakRecoveryFolder() {
        std::filesystem::remove_all(ProjectStore::makeRecoveryFolderURL());
        std::ofstream(ProjectStore::makeRecoveryFolderURL()) << "not a folder";
    }
    // The recovery copies written so far.
    std::vector<std::filesystem::path> recoveryCopies() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(ProjectStore::makeRecoveryFolderURL(), error))
            files.push_back(entry.path());
        return files;
    }
    void repairProjectsFolder() {
        std::filesystem::remove(root() / "Projects");
        std::filesystem::create_directories(root() / "Projects");
    }

    // The format of a design project: a square post.
    static Project makeProject(const std::string& name = "Trip") {
        CanvasFormat format{"square", "Square post", {1080, 1080}, "square", false};
        return Project::create(format, name);
    }

    ScopedEnvironment config_{"XDG_CONFIG_HOME", (scratch / "config").string()};
    // Whatever session the keyring holds, the account never reaches out past this machine.
    ScopedEnvironment cloud_{Endpoints::cloudVariable, "http://127.0.0.1:9"};
    UserDefaults defaults{defaultsFile()};
    std::optional<AppSettings> settings;
    std::optional<AccountCenter> account;
    ManualScheduler clock;
    std::optional<AppModel> app;
};

}  // namespace pelmora::testing

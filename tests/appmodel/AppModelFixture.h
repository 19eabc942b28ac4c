#pragma once
// An application model on a fresh data folder, its own user-defaults file and a clock that
// moves only when the test says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QThreadPool>

#include "appmodel/AppModel.h"
#include "editor/Scheduler.h"
#include "state/DataFolderTest.h"

namespace pelmora::testing {

// Counts the emissions of one signal.
template <class Object, class Signal>
std::shared_ptr<int> countSignals(Object* object, Signal signal) {
    auto count = std::make_shared<int>(0);
    QObject::connect(object, signal, [count] { ++*count; });
    return count;
}

// Lets background work finish and delivers what it sent back to the main thread.
inline void drainBackgroundWork() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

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

#pragma once
// An application model on a throwaway data folder and defaults file, for benchmarks that
// measure the editor and the stores. Its clock never moves, so no save runs unless asked for.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/core/Scheduler.h"

namespace pelmora::bench {

class BenchApp {
public:
    BenchApp() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "pelmora-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        ::setenv("PELMORA_HOME", (folder_ / "Pelmora").c_str(), 1);
        defaults_.emplace(folder_ / "defaults.json");
        settings_.emplace(*defaults_);
        account_.emplace(*settings_, *defaults_, HttpClient::shared());
        app_.emplace(*defaults_, &*settings_, &*account_, &clock_);
    }
    ~BenchApp() {
        app_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;

    ProjectEditor& open(const Project& project) {
        app_->openEditor(project);
        return *app_->getEditor();
    }
    AppModel& app() { return *app_; }
    ProjectEditor& editor() { return *app_->getEditor(); }
    UserDefaults& defaults() { return *defaults_; }

private:
    std::filesystem::path folder_;
    ManualScheduler clock_;
    std::optional<UserDefaults> defaults_;
    std::optional<AppSettings> settings_;
    std::optional<AccountCenter> account_;
    std::optional<AppModel> app_;
};

}  // namespace pelmora::bench
